#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/FileLog.h"
#include "testsupport/TempDir.h"

namespace testsupport {

// Deciphers a whole log file as one CFB-8 stream from the initialisation
// vector, as a reader of the log does.
std::string decipherLogFile(const std::string& path,
                            const FileLog::CipherSettings& settings = FileLog::CipherSettings::buildDefaults());

// A log file read again and again while a program appends to it (a test
// waiting for a line). Deciphering costs about 0.1 us a byte, so a test
// polling a log of a few megabytes would keep a core busy: each read
// deciphers only the bytes added since the last, which CFB-8 allows, since a
// byte's plain text depends only on the 16 cipher bytes before it. A file
// that no longer begins with the bytes read before (cut, rewritten) is read
// from its start again. The result is always what decipherLogFile returns.
class GrowingLogFile {
public:
    explicit GrowingLogFile(std::string path,
                            const FileLog::CipherSettings& settings = FileLog::CipherSettings::buildDefaults());

    // The whole file deciphered; empty while it does not exist.
    const std::string& read();

private:
    std::string path_;
    FileLog::CipherSettings settings_;
    std::string cipher_;
    std::string plain_;
};

// Splits deciphered records into lines without their newline.
std::vector<std::string> splitLines(const std::string& text);

// Points the process log at a fresh file for the life of the capture, so a
// test can read back what the code under test logged. The process cipher is
// already part-way through its stream, so the capture begins with a marker
// line that absorbs the bytes a mid-stream reader loses.
class ProcessLogCapture {
public:
    ProcessLogCapture();
    ~ProcessLogCapture();

    // The lines written since the capture began, stamps included.
    std::vector<std::string> lines() const;
    // The lines with their "%H:%M:%S\t" stamp removed.
    std::vector<std::string> texts() const;
    bool contains(std::string_view fragment) const;

private:
    TempDir dir_;
    std::string path_;
};

} // namespace testsupport
