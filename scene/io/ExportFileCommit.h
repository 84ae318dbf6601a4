#pragma once

#include <cstdio>
#include <string>

// A file written beside its target under a temporary name and renamed over
// the target only when complete: a failed or cancelled export leaves no
// half-written target (and an earlier file of that name untouched).
class ExportFileCommit {
public:
    explicit ExportFileCommit(std::string target);
    ~ExportFileCommit();  // removes the temporary file unless committed
    ExportFileCommit(const ExportFileCommit&) = delete;
    ExportFileCommit& operator=(const ExportFileCommit&) = delete;

    std::FILE* file() { return file_; }
    const std::string& temporaryPath() const { return temporary_; }

    void write(const void* data, std::size_t size);
    void write(const std::string& text) { write(text.data(), text.size()); }
    // Flushes, syncs and closes (a full disk raises here at the latest),
    // then renames over the target. Throws GSUserException on any failure.
    void commit();

private:
    [[noreturn]] void fail(const char* what);

    std::string target_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};
