#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <istream>
#include <string>

// Little-endian reading of calibration files, which come from outside the
// program: every read is checked against a limit (the end of the file or of
// the block being read) before anything is read or allocated, so a count or
// size in the file can never make the reader reserve memory for data that is
// not there or run into the next block.
class CalibrationByteReader {
public:
    static_assert(std::endian::native == std::endian::little, "calibration files are read on little-endian hosts");

    // The limit starts at the end of the stream.
    explicit CalibrationByteReader(std::istream& in);

    std::istream& stream() { return in_; }
    // Absolute stream position; -1 once the stream has failed.
    std::int64_t position() const;
    std::int64_t streamEnd() const { return streamEnd_; }
    std::int64_t limit() const { return limit_; }
    // Bytes between the position and the limit; 0 once the stream has failed.
    std::int64_t bytesLeft() const;

    // Narrows (or widens, up to the stream end) the readable region.
    void setLimit(std::int64_t absoluteLimit);

    bool readInt32(std::int32_t& value) { return readRaw(&value, 4); }
    bool readUInt32(std::uint32_t& value) { return readRaw(&value, 4); }
    bool readFloat(float& value) { return readRaw(&value, 4); }
    bool readDouble(double& value) { return readRaw(&value, 8); }
    template <std::size_t N>
    bool readFloats(std::array<float, N>& values)
    {
        return readRaw(values.data(), 4 * N);
    }
    // Reads `count` bytes when that many remain before the limit; otherwise
    // reads nothing and answers false.
    bool readRaw(void* destination, std::int64_t count);
    // Text of `count` bytes, cut at the first zero byte.
    bool readText(std::int64_t count, std::string& text);
    bool skip(std::int64_t count);
    bool seek(std::int64_t absolutePosition);

private:
    std::istream& in_;
    std::int64_t streamEnd_ = 0;
    std::int64_t limit_ = 0;
};

// A rotation taken from a row-major 4 x 4 matrix of float64: its upper-left
// 3 x 3 block with the rows made orthonormal in order (Gram-Schmidt).
std::array<double, 9> orthonormalisedRotation(const std::array<double, 16>& matrix);
