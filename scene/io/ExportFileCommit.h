#pragma once

#include <cstdio>
#include <string>

#include "platform/CrashSafeFile.h"

// An export file written beside its target under a temporary name and renamed
// over the target only when complete: a failed or cancelled export leaves no
// half-written target (and an earlier file of that name untouched). Exports
// write gigabytes in small pieces, so the bytes go through a large stdio
// buffer onto the crash-safe replacement's descriptor.
class ExportFileCommit {
public:
    explicit ExportFileCommit(std::string target);
    ~ExportFileCommit();  // removes the temporary file unless committed
    ExportFileCommit(const ExportFileCommit&) = delete;
    ExportFileCommit& operator=(const ExportFileCommit&) = delete;

    const std::string& temporaryPath() const { return replacement_.temporaryPath(); }

    void write(const void* data, std::size_t size);
    void write(const std::string& text) { write(text.data(), text.size()); }
    // Moves the write position, for formats that fill in a header last.
    void seekTo(long offset);
    // Flushes, syncs and closes (a full disk raises here at the latest),
    // then renames over the target. Throws GSUserException on any failure.
    void commit();

private:
    [[noreturn]] void fail(const char* what, int error);

    platform::PendingFileReplacement replacement_;
    std::FILE* file_ = nullptr; // owns a duplicate of the replacement's descriptor
};
