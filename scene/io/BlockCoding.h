#pragma once

// Little-endian encoding of block payloads: a writer that appends to a byte
// vector and a reader that never reads past the end of its block.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include <TooN/se3.h>
#include <TooN/sim3.h>

#include "scene/io/ReadException.h"

namespace scanfile {

static_assert(std::endian::native == std::endian::little, "the scan file is little-endian; add byte swapping");

class BlockWriter {
public:
    std::vector<std::uint8_t>& bytes() { return bytes_; }

    template <typename T>
    void put(T value)
    {
        static_assert(std::is_arithmetic_v<T>);
        const auto* raw = reinterpret_cast<const std::uint8_t*>(&value);
        bytes_.insert(bytes_.end(), raw, raw + sizeof(T));
    }
    void putBool(bool value) { put<std::uint8_t>(value ? 1 : 0); }
    void putRaw(const void* data, std::size_t count)
    {
        const auto* raw = static_cast<const std::uint8_t*>(data);
        bytes_.insert(bytes_.end(), raw, raw + count);
    }
    void putCount(std::size_t count);
    void putString(const std::string& text)
    {
        putCount(text.size());
        putRaw(text.data(), text.size());
    }
    void putBytes(std::span<const std::uint8_t> data)
    {
        putCount(data.size());
        putRaw(data.data(), data.size());
    }
    template <typename T, std::size_t N>
    void putArray(const std::array<T, N>& values)
    {
        for (const T& v : values)
            put(v);
    }
    void putSe3(const TooN::SE3<double>& pose);
    void putSim3(const TooN::SIM3<double>& pose);

private:
    std::vector<std::uint8_t> bytes_;
};

// Reads a block payload; running short of bytes, a count that cannot fit in
// what is left, or a length beyond it raise ReadException code 1.
class BlockReader {
public:
    explicit BlockReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t left() const { return bytes_.size() - at_; }
    std::size_t position() const { return at_; }
    bool atEnd() const { return at_ == bytes_.size(); }

    template <typename T>
    T get()
    {
        static_assert(std::is_arithmetic_v<T>);
        T value;
        std::memcpy(&value, take(sizeof(T)), sizeof(T));
        return value;
    }
    bool getBool() { return get<std::uint8_t>() != 0; }
    // A list's element count, refused unless that many elements of at least
    // `minElementBytes` each fit in the rest of the block.
    std::size_t getCount(std::size_t minElementBytes);
    std::string getString();
    std::vector<std::uint8_t> getBytes();
    std::span<const std::uint8_t> getRaw(std::size_t count) { return {take(count), count}; }
    template <typename T, std::size_t N>
    void getArray(std::array<T, N>& values)
    {
        for (T& v : values)
            v = get<T>();
    }
    TooN::SE3<double> getSe3();
    TooN::SIM3<double> getSim3();

private:
    const std::uint8_t* take(std::size_t count);

    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

} // namespace scanfile
