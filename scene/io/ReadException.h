#pragma once

#include <cstdint>
#include <exception>

namespace slim_interface {

// Every failure of the native scan-file reader. The code indexes the reader
// messages (core/globals/ScanFileReaderMessages.h):
//   0 not a scan file (unknown tag)
//   1 stream error: the stream failed or ended early, a negative size, or a
//     size, count or length beyond the bytes its block holds
//   2 an unknown block larger than the rest of the file or than 64 MiB
//   3 a frame image that does not decode or a frame digest that does not match
//   4 a frame requested before the metadata was read
//   5 no frame at the requested index
//   8 anything else
// Messages never carry file contents or key material.
class ReadException : public std::exception {
public:
    std::int32_t code;

    explicit ReadException(std::int32_t errorCode) : code(errorCode) {}
    const char* what() const noexcept override;
};

} // namespace slim_interface
