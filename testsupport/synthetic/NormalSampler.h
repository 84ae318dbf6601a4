#pragma once

#include <cmath>
#include <cstdint>
#include <random>

namespace synthetic {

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
        // u1 in (0, 1] keeps the logarithm finite; u2 in [0, 1).
        const double u1 = (static_cast<double>(engine_() >> 11) + 1.0) * 0x1.0p-53;
        const double u2 = static_cast<double>(engine_() >> 11) * 0x1.0p-53;
        const double radius = std::sqrt(-2.0 * std::log(u1));
        const double angle = 2.0 * 3.14159265358979323846 * u2;
        spare_ = radius * std::sin(angle);
        haveSpare_ = true;
        return radius * std::cos(angle);
    }

    // Uniform in [0, 1).
    double uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

    std::mt19937_64& engine() { return engine_; }

private:
    std::mt19937_64 engine_;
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
