#pragma once

#include <array>
#include <cstddef>
#include <string>

// Texts of log and error statements are kept in the binary XOR-scrambled with
// a one-byte key and unscrambled into a cached string on first use. Build one
// with GS_SCRAMBLED("text"): the scrambling runs at compile time, so the plain
// text never reaches the binary. Each holder is a local object of the code that
// uses it, so its cache needs no lock.

namespace scrambling {

inline constexpr unsigned char kKey = 0x5C;

// XORs count bytes of src with the key into dst. Works in blocks of 64 bytes
// when the ranges do not overlap and the count is large enough.
void unscrambleBytes(char* dst, const char* src, std::size_t count);

template <std::size_t N>
consteval std::array<char, N> scramble(const char (&text)[N + 1])
{
    std::array<char, N> stored{};
    for (std::size_t i = 0; i < N; ++i)
        stored[i] = static_cast<char>(static_cast<unsigned char>(text[i]) ^ kKey);
    return stored;
}

template <std::size_t N>
consteval std::array<char, N> scrambleFrom(const char* text)
{
    std::array<char, N> stored{};
    for (std::size_t i = 0; i < N; ++i)
        stored[i] = static_cast<char>(static_cast<unsigned char>(text[i]) ^ kKey);
    return stored;
}

// Source paths in error reports are named from the repository root. The
// compiler sees this header and every source through the same root (absolute,
// or relative to the build folder when the compiler cache rewrites paths), so
// the root is this header's own path less its repository-relative part.
consteval std::size_t sourceRootLength(const char* file)
{
    constexpr const char* self = __FILE__;
    constexpr std::size_t selfLength = sizeof(__FILE__) - 1;
    constexpr std::size_t relativeLength = sizeof("core/ScrambledText.h") - 1;
    constexpr std::size_t rootLength = selfLength - relativeLength;
    for (std::size_t i = 0; i < rootLength; ++i)
        if (file[i] != self[i])
            return 0;
    return rootLength;
}

} // namespace scrambling

// Length-independent view of a scrambled text, so that functions can take any
// ScrambledText<N>.
class ScrambledTextBase {
public:
    const std::string& str() const
    {
        if (cache_.empty() && size_ != 0) {
            std::string plain(size_, ' ');
            scrambling::unscrambleBytes(plain.data(), stored_, size_);
            cache_ = std::move(plain);
        }
        return cache_;
    }
    const char* c_str() const { return str().c_str(); }
    bool isUnscrambled() const { return !cache_.empty() || size_ == 0; }
    std::size_t size() const { return size_; }

protected:
    ScrambledTextBase(const char* stored, std::size_t size) : stored_(stored), size_(size) {}
    ScrambledTextBase(const ScrambledTextBase&) = delete;
    ScrambledTextBase& operator=(const ScrambledTextBase&) = delete;

private:
    const char* stored_;
    std::size_t size_;
    mutable std::string cache_;
};

// The scrambled bytes live in a base listed before ScrambledTextBase, so they
// are built before the base that keeps their address.
template <std::size_t N>
struct ScrambledBytes {
    std::array<char, N> bytes;
};

template <std::size_t N>
class ScrambledText : private ScrambledBytes<N>, public ScrambledTextBase {
public:
    explicit ScrambledText(const std::array<char, N>& stored)
        : ScrambledBytes<N>{stored}, ScrambledTextBase(this->bytes.data(), N)
    {
    }
};

#define GS_SCRAMBLED(literal) \
    ScrambledText<sizeof(literal) - 1>(scrambling::scramble<sizeof(literal) - 1>(literal))

// The current source file's path from the repository root, scrambled.
#define GS_SCRAMBLED_SOURCE_FILE()                                                                     \
    ([] {                                                                                              \
        constexpr std::size_t skip = ::scrambling::sourceRootLength(__FILE__);                         \
        return ScrambledText<sizeof(__FILE__) - 1 - skip>(                                             \
            ::scrambling::scrambleFrom<sizeof(__FILE__) - 1 - skip>(__FILE__ + skip));                 \
    }())
