#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

// A file named by outside input (a scan, a setting) opened for reading only
// when it is a regular file within a size bound: opened without blocking,
// so that a FIFO or a device there cannot hold the reader, and judged on the
// opened descriptor, so that the file checked is the file read.
namespace platform {

struct OpenedRegularFile {
    std::unique_ptr<std::istream> stream; // null when refused
    std::uint64_t size = 0;
    std::string problem; // why it was refused, for the user
};

OpenedRegularFile openRegularFile(const std::string& path, std::uint64_t maxBytes);

} // namespace platform
