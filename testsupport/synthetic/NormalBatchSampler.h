#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "testsupport/synthetic/MersenneTwister64.h"

namespace synthetic {

// The samples of NormalSampler(seed)'s next(), in the same order, for
// callers that keep only a rounded function of each (a noisy colour channel,
// a depth in whole units); optionally with the uniform number a caller draws
// by uniform() right after each sample, as the depth noise does.
//
// Why: the logarithm, sine and cosine of every sample were a quarter of the
// time spent making a sequence. Here a batch of pairs is drawn at once and
// their samples approximated by polynomials, four lanes at a time; a value
// that falls within a safe margin of a rounding half is computed again from
// the exact sample, so no rounded value can differ from the library's.
class NormalBatchSampler {
public:
    // Bound on |approximate - exact| of one sample: the polynomials keep to
    // a few 1e-12, and the tests hold them to a thousandth of the bound.
    static constexpr double kSampleErrorBound = 1e-8;

    enum class Draws { SamplesOnly, UniformAfterEachSample };

    NormalBatchSampler(std::uint64_t seed, Draws draws);

    // Moves on to the next sample.
    void advance()
    {
        if (next_ == 2 * kPairs)
            refill();
        current_ = next_++;
    }

    // f(s) of the current sample s, for an f that rounding ends, affine in s
    // with a slope of at most `slope` in size: f of the approximation, or of
    // the exact sample where that lies near a rounding half, so that
    // rounding the result gives the rounding of f(exact sample).
    template <typename F>
    double valueToRound(F f, double slope) const
    {
        const double value = f(current_ & 1 ? second_[current_ >> 1] : first_[current_ >> 1]);
        return nearRoundingHalf(value, slope) ? f(exact()) : value;
    }

    // The current sample, as NormalSampler gives it.
    double exact() const;

    // The uniform number drawn after the current sample (UniformAfterEachSample).
    double uniform() const { return uniforms_[current_]; }

private:
    static constexpr std::size_t kPairs = 512;

    // Within the sample's error, scaled by the slope, and the rounding of
    // the value's own arithmetic (a few units in its last place), with room
    // to spare, of a half. No branch on either sign: they fall at random.
    static bool nearRoundingHalf(double value, double slope)
    {
        if (!(std::abs(value) < 0x1p52))
            return true;
        const double margin = 4.0 * std::abs(slope) * kSampleErrorBound + std::abs(value) * 0x1p-48 + 1e-9;
        // The fraction as roundToLong and roundHalfAway split it off.
        const double fraction = value - static_cast<double>(static_cast<std::int64_t>(value));
        return std::abs(std::abs(fraction) - 0.5) <= margin;
    }

    void refill();

    MersenneTwister64 engine_;
    Draws draws_;
    std::size_t next_ = 2 * kPairs;
    std::size_t current_ = 0;
    std::array<double, kPairs> u1_{};
    std::array<double, kPairs> u2_{};
    std::array<double, kPairs> first_{};
    std::array<double, kPairs> second_{};
    std::array<double, 2 * kPairs> uniforms_{};
};

// The approximate Box-Muller pairs of (u1[i], u2[i]), u1 in (0, 1] and u2 in
// [0, 1): radius times the cosine into first[i], times the sine into
// second[i], each within kSampleErrorBound of boxMullerPair's. All four
// spans have the same size, a multiple of four.
void approximateBoxMullerPairs(
    std::span<const double> u1, std::span<const double> u2, std::span<double> first, std::span<double> second);

} // namespace synthetic
