#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace synthetic {

// The numbers of std::mt19937_64, one for one, for the samplers that draw
// millions of them a frame. The standard library's engine twists its state
// and tempers each number one word at a time; this one does both for all
// 312 words at once, four lanes at a time, and hands out the tempered words.
class MersenneTwister64 {
public:
    using result_type = std::uint64_t;
    static constexpr std::size_t kStateSize = 312;

    explicit MersenneTwister64(std::uint64_t seed);

    std::uint64_t operator()()
    {
        if (next_ == kStateSize)
            regenerate();
        return tempered_[next_++];
    }

    static constexpr std::uint64_t min() { return 0; }
    static constexpr std::uint64_t max() { return ~std::uint64_t{0}; }

private:
    void regenerate();

    std::array<std::uint64_t, kStateSize> state_{};
    std::array<std::uint64_t, kStateSize> tempered_{};
    std::size_t next_ = kStateSize;
};

} // namespace synthetic
