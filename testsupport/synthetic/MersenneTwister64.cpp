#include "testsupport/synthetic/MersenneTwister64.h"

#include <cstring>

#include "testsupport/synthetic/ProcessorDispatch.h"

namespace synthetic {

// Named, so that in a batch of files compiled as one its short names meet
// no other file's.
namespace mersenne_lanes {

// The standard's parameters of mt19937_64.
constexpr std::size_t kN = MersenneTwister64::kStateSize;
constexpr std::size_t kM = 156;
constexpr std::uint64_t kMatrix = 0xb5026f5aa96619e9ULL;
constexpr std::uint64_t kUpper = 0xffffffff80000000ULL;
constexpr std::uint64_t kLower = 0x7fffffffULL;

// Four words in GCC's vector extension: one AVX register in the AVX2 build
// of twistAndTemper, two SSE2 halves in the portable one. Vectors go by
// reference: the calling convention of one passed by value differs between
// the two.
using Words = std::uint64_t __attribute__((vector_size(32)));

[[gnu::always_inline]] inline void load(const std::uint64_t* p, Words& words) { std::memcpy(&words, p, sizeof words); }

[[gnu::always_inline]] inline void store(std::uint64_t* p, const Words& words) { std::memcpy(p, &words, sizeof words); }

// The recurrence for word i, from words i and i + 1 and the word m places
// on (taken modulo n, and already new when that wraps round).
template <typename T>
[[gnu::always_inline]] inline void twist(const T& word, const T& next, const T& far, T& result)
{
    const T y = (word & kUpper) | (next & kLower);
    // 0 - (y & 1) is all ones where the low bit is set.
    result = far ^ (y >> 1) ^ ((0 - (y & 1)) & kMatrix);
}

template <typename T>
[[gnu::always_inline]] inline void temper(const T& word, T& z)
{
    z = word;
    z ^= (z >> 29) & 0x5555555555555555ULL;
    z ^= (z << 17) & 0x71d67fffeda60000ULL;
    z ^= (z << 37) & 0xfff7eee000000000ULL;
    z ^= z >> 43;
}

// Words 0 to n - m - 1 read only old words; words n - m on read new words m
// places back, all of them written by the first loop; the last reads the new
// first word. So four neighbours never depend on one another.
[[gnu::always_inline]] inline void twistAndTemperBody(std::uint64_t* x, std::uint64_t* out)
{
    Words word, next, far, result;
    for (std::size_t i = 0; i < kN - kM; i += 4) {
        load(x + i, word);
        load(x + i + 1, next);
        load(x + i + kM, far);
        twist(word, next, far, result);
        store(x + i, result);
    }
    for (std::size_t i = kN - kM; i < kN - 4; i += 4) {
        load(x + i, word);
        load(x + i + 1, next);
        load(x + i + kM - kN, far);
        twist(word, next, far, result);
        store(x + i, result);
    }
    for (std::size_t i = kN - 4; i < kN; ++i)
        twist(x[i], x[(i + 1) % kN], x[i + kM - kN], x[i]);
    for (std::size_t i = 0; i < kN; i += 4) {
        load(x + i, word);
        temper(word, result);
        store(out + i, result);
    }
}

__attribute__((target("avx2"))) void twistAndTemperAvx2(std::uint64_t* x, std::uint64_t* out)
{
    twistAndTemperBody(x, out);
}

void twistAndTemperPortable(std::uint64_t* x, std::uint64_t* out) { twistAndTemperBody(x, out); }

} // namespace mersenne_lanes

static void twistAndTemper(std::uint64_t* x, std::uint64_t* out)
{
    static const auto chosen =
        chooseForProcessor(&mersenne_lanes::twistAndTemperAvx2, &mersenne_lanes::twistAndTemperPortable);
    chosen(x, out);
}

MersenneTwister64::MersenneTwister64(std::uint64_t seed)
{
    state_[0] = seed;
    for (std::size_t i = 1; i < kStateSize; ++i)
        state_[i] = 6364136223846793005ULL * (state_[i - 1] ^ (state_[i - 1] >> 62)) + i;
}

void MersenneTwister64::regenerate()
{
    twistAndTemper(state_.data(), tempered_.data());
    next_ = 0;
}

} // namespace synthetic
