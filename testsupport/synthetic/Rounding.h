#pragma once

#include <cmath>
#include <cstdint>

namespace synthetic {

// std::lround and std::round without a library call for the values the
// renderer rounds (a pixel's colour, a depth in units), with the same result
// for every input: the generated images must not change by a single step.
// Below 2^52 a double's fraction splits off exactly; from there on every
// double is whole already. No branch on the fraction: noisy values fall on
// either side of a half at random, and a mispredicted branch costs more than
// the library call.
inline long roundToLong(double x)
{
    if (!(std::abs(x) < 0x1p52))
        return std::lround(x);
    const auto whole = static_cast<std::int64_t>(x);
    const double fraction = x - static_cast<double>(whole);
    return static_cast<long>(whole + (fraction >= 0.5) - (fraction <= -0.5));
}

inline double roundHalfAway(double x)
{
    if (!(std::abs(x) < 0x1p52))
        return std::round(x);
    // The sign keeps -0.0 for -0.5 < x <= -0.0, as std::round gives.
    return std::copysign(static_cast<double>(roundToLong(x)), x);
}

// std::fmod(x, 0.25) for x >= 0 without a library call. x * 4 and the
// multiple of 0.25 below x are exact, and so is their difference, the
// multiple lying within a factor two of x (or being 0): the very double
// fmod returns.
inline double remainderOfQuarter(double x)
{
    if (!(x < 0x1p52))
        return std::fmod(x, 0.25);
    const double quarters = static_cast<double>(static_cast<std::int64_t>(x * 4.0));
    return x - 0.25 * quarters;
}

} // namespace synthetic
