#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "testsupport/synthetic/MersenneTwister64.h"
#include "testsupport/synthetic/Rounding.h"

namespace synthetic {

// roundToLong(offset + scale * s) for the samples s of NormalSampler(seed)'s
// next(), in the same order and to the same integer, for callers that keep
// only the rounded value (a noisy colour channel).
//
// Why: the logarithm, sine and cosine of every sample were a quarter of the
// time spent making a sequence. Here a batch of pairs is drawn at once and
// their samples approximated by polynomials, four lanes at a time; a sample
// whose approximate value falls within a safe margin of a rounding half is
// computed again exactly, so no rounded value can differ from the library's.
class RoundedNormalSampler {
public:
    // Bound on |approximate - exact| of one sample: the polynomials keep to
    // a few 1e-12, and the tests hold them to a thousandth of the bound.
    static constexpr double kSampleErrorBound = 1e-8;

    // |offset| must stay below 1e6 (the margin covers the rounding of the
    // sum up to there).
    RoundedNormalSampler(std::uint64_t seed, double scale);

    long nextRounded(double offset)
    {
        if (next_ == 2 * kPairs)
            refill();
        const std::size_t pair = next_ >> 1;
        const bool second = (next_ & 1) != 0;
        ++next_;
        const double x = offset + scale_ * (second ? sine_[pair] : cosine_[pair]);
        // The fraction as roundToLong splits it off; its halves are where
        // an error of the approximation could change the result.
        // No branch on either sign: they fall at random.
        const double fraction = x - static_cast<double>(static_cast<std::int64_t>(x));
        if (std::abs(std::abs(fraction) - 0.5) > margin_)
            return roundToLong(x);
        return roundExact(offset, pair, second);
    }

    // For tests: the margin around each rounding half within which a sample
    // is computed exactly (0.5 or more: always).
    void setMarginForTesting(double margin) { margin_ = margin; }

private:
    static constexpr std::size_t kPairs = 512;

    void refill();
    long roundExact(double offset, std::size_t pair, bool second) const;

    MersenneTwister64 engine_;
    double scale_;
    double margin_;
    std::size_t next_ = 2 * kPairs;
    std::array<double, kPairs> u1_{};
    std::array<double, kPairs> u2_{};
    std::array<double, kPairs> cosine_{};
    std::array<double, kPairs> sine_{};
};

// The approximate Box-Muller pairs of (u1[i], u2[i]), u1 in (0, 1] and u2 in
// [0, 1): radius times the cosine into first[i], times the sine into
// second[i], each within kSampleErrorBound of boxMullerPair's. All four
// spans have the same size, a multiple of four.
void approximateBoxMullerPairs(
    std::span<const double> u1, std::span<const double> u2, std::span<double> first, std::span<double> second);

} // namespace synthetic
