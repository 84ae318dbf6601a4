#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

// A sequence folder that cannot be read as it stands. The message names the
// file, relative to the folder, and the line of that file the fault is on (0
// when it concerns the file as a whole), so a user can find and mend it.
class SequenceFormatError : public std::runtime_error {
public:
    SequenceFormatError(std::string file, std::size_t line, const std::string& reason)
        : std::runtime_error(describe(file, line, reason)), file_(std::move(file)), line_(line), reason_(reason)
    {
    }

    const std::string& file() const { return file_; }
    std::size_t line() const { return line_; }
    const std::string& reason() const { return reason_; }

private:
    static std::string describe(const std::string& file, std::size_t line, const std::string& reason)
    {
        if (line == 0)
            return file + ": " + reason;
        return file + ":" + std::to_string(line) + ": " + reason;
    }

    std::string file_;
    std::size_t line_;
    std::string reason_;
};
