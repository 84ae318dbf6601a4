#pragma once

#include <cmath>
#include <cstdint>

#include "testsupport/synthetic/MersenneTwister64.h"

namespace synthetic {

// The two uniform numbers of a Box-Muller pair, from two draws of the
// engine: u1 in (0, 1] keeps the logarithm finite; u2 in [0, 1).
inline double openUnitInterval(std::uint64_t draw) { return (static_cast<double>(draw >> 11) + 1.0) * 0x1.0p-53; }
inline double halfOpenUnitInterval(std::uint64_t draw) { return static_cast<double>(draw >> 11) * 0x1.0p-53; }

// The pair of standard normal samples of (u1, u2): radius times the cosine,
// then radius times the sine. One definition, so that every sampler gives
// the same numbers.
struct NormalPair {
    double first;
    double second;
};
inline NormalPair boxMullerPair(double u1, double u2)
{
    const double radius = std::sqrt(-2.0 * std::log(u1));
    const double angle = 2.0 * 3.14159265358979323846 * u2;
    return {radius * std::cos(angle), radius * std::sin(angle)};
}

// Standard normal samples from std::mt19937_64 by the Box-Muller transform.
// std::normal_distribution may differ between standard libraries; this one
// gives the same numbers everywhere the engine and libm agree, which keeps
// equal settings producing byte-identical sequences.
class NormalSampler {
public:
    explicit NormalSampler(std::uint64_t seed) : engine_(seed) {}

    double next()
    {
        if (haveSpare_) {
            haveSpare_ = false;
            return spare_;
        }
        const double u1 = openUnitInterval(engine_());
        const double u2 = halfOpenUnitInterval(engine_());
        const NormalPair pair = boxMullerPair(u1, u2);
        spare_ = pair.second;
        haveSpare_ = true;
        return pair.first;
    }

    // Uniform in [0, 1).
    double uniform() { return halfOpenUnitInterval(engine_()); }

    MersenneTwister64& engine() { return engine_; }

private:
    MersenneTwister64 engine_;
    double spare_ = 0.0;
    bool haveSpare_ = false;
};

// Mixes several values into one seed, so every frame and stream draws from
// its own independent stream whatever order the frames are made in.
inline std::uint64_t mixSeed(std::uint64_t a, std::uint64_t b, std::uint64_t c = 0)
{
    auto splitmix = [](std::uint64_t x) {
        x += 0x9e3779b97f4a7c15ULL;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
        return x ^ (x >> 31);
    };
    return splitmix(splitmix(splitmix(a) ^ b) ^ c);
}

} // namespace synthetic
