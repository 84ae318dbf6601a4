#include "testsupport/synthetic/NormalBatchSampler.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "testsupport/synthetic/NormalSampler.h"
#include "testsupport/synthetic/ProcessorDispatch.h"

namespace synthetic {

// Named, so that in a batch of files compiled as one its short names meet
// no other file's.
namespace noise_lanes {

// Four lanes in GCC's vector extension: one AVX register in the AVX2 build
// of approximateBoxMullerPairs, two SSE2 halves in the portable one. Only the
// approximations run in lanes; the exact samples stay scalar library calls.
// The helpers take and give vectors by reference: the calling convention of
// a vector passed by value differs between the two.
using Lanes = double __attribute__((vector_size(32)));
using Bits = std::uint64_t __attribute__((vector_size(32)));
using Ints = std::int64_t __attribute__((vector_size(32)));

[[gnu::always_inline]] inline void load(const double* p, Lanes& v) { std::memcpy(&v, p, sizeof v); }

[[gnu::always_inline]] inline void store(double* p, const Lanes& v) { std::memcpy(p, &v, sizeof v); }

// ln u for u in [2^-53, 1]: u = m 2^e with m in [sqrt(1/2), sqrt(2)), and
// ln m = 2 artanh(s), s = (m - 1) / (m + 1), |s| < 0.172, by its series to
// s^15 (the first term left out is below 1.2e-14). Near u = 1 the result
// keeps its relative accuracy, which the radius sqrt(-2 ln u) needs there.
[[gnu::always_inline]] inline void logarithm(const Lanes& u, Lanes& result)
{
    // Casts between vector types of one size keep the bits.
    const Bits bits = (Bits)u;
    Ints exponent = ((Ints)bits >> 52) - 1023;
    Lanes m = (Lanes)((bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL);
    const Ints above = m > 1.4142135623730951;
    m = above ? m * 0.5 : m;
    exponent -= above; // the mask is -1 where true
    // The exponent, within [-53, 0], as a double: its bits under 2^52's.
    const Lanes e = (Lanes)(((Bits)exponent + 1024) | 0x4330000000000000ULL) - (0x1p52 + 1024.0);
    const Lanes s = (m - 1.0) / (m + 1.0);
    const Lanes s2 = s * s;
    Lanes series = s2 * (2.0 / 15.0) + 2.0 / 13.0;
    series = series * s2 + 2.0 / 11.0;
    series = series * s2 + 2.0 / 9.0;
    series = series * s2 + 2.0 / 7.0;
    series = series * s2 + 2.0 / 5.0;
    series = series * s2 + 2.0 / 3.0;
    series = series * s2 + 2.0;
    result = e * 0.6931471805599453 + s * series;
}

// Cosine and sine of 2 pi u for u in [0, 1): reduced by the nearest quarter
// turn (pi / 2 in two parts) to |r| <= pi / 4, then Taylor polynomials to
// r^13 and r^12 (the first terms left out are below 3e-14 and 5e-13).
[[gnu::always_inline]] inline void cosineAndSine(const Lanes& u, Lanes& cosine, Lanes& sine)
{
    const Lanes angle = (2.0 * 3.14159265358979323846) * u;
    const Lanes shifted = angle * 0.6366197723675814 + 0x1.8p52;
    const Lanes quarters = shifted - 0x1.8p52;
    const Bits quadrant = (Bits)shifted & 3;
    const Lanes r = (angle - quarters * 1.5707963267948966) - quarters * 6.123233995736766e-17;
    const Lanes r2 = r * r;
    Lanes sr = r2 * (1.0 / 6227020800.0) - 1.0 / 39916800.0;
    sr = sr * r2 + 1.0 / 362880.0;
    sr = sr * r2 - 1.0 / 5040.0;
    sr = sr * r2 + 1.0 / 120.0;
    sr = sr * r2 - 1.0 / 6.0;
    sr = r + (r * r2) * sr;
    Lanes cr = r2 * (1.0 / 479001600.0) - 1.0 / 3628800.0;
    cr = cr * r2 + 1.0 / 40320.0;
    cr = cr * r2 - 1.0 / 720.0;
    cr = cr * r2 + 1.0 / 24.0;
    cr = cr * r2 - 0.5;
    cr = 1.0 + r2 * cr;
    // Quadrant q turns (cos r, sin r) by q quarter turns.
    const Ints swap = (quadrant & 1) != 0;
    const Ints negateCosine = ((quadrant + 1) & 2) != 0;
    const Ints negateSine = (quadrant & 2) != 0;
    const Lanes c = swap ? sr : cr;
    const Lanes s = swap ? cr : sr;
    cosine = negateCosine ? -c : c;
    sine = negateSine ? -s : s;
}

using Spans = void (*)(std::span<const double>, std::span<const double>, std::span<double>, std::span<double>);

[[gnu::always_inline]] inline void approximateBoxMullerPairsBody(std::span<const double> u1,
                                                                 std::span<const double> u2,
                                                                 std::span<double> first, std::span<double> second)
{
    const std::size_t count = u1.size();
    for (std::size_t i = 0; i < count; i += 4) {
        Lanes uniform, cosine, sine, logs;
        load(&u2[i], uniform);
        cosineAndSine(uniform, cosine, sine);
        load(&u1[i], uniform);
        logarithm(uniform, logs);
        // One instruction a lane; the vector extension has no square root.
        const Lanes radius = {
            std::sqrt(-2.0 * logs[0]), std::sqrt(-2.0 * logs[1]), std::sqrt(-2.0 * logs[2]), std::sqrt(-2.0 * logs[3])};
        store(&first[i], radius * cosine);
        store(&second[i], radius * sine);
    }
}

__attribute__((target("avx2"))) void approximateBoxMullerPairsAvx2(std::span<const double> u1,
                                                                   std::span<const double> u2,
                                                                   std::span<double> first, std::span<double> second)
{
    approximateBoxMullerPairsBody(u1, u2, first, second);
}

void approximateBoxMullerPairsPortable(std::span<const double> u1, std::span<const double> u2,
                                       std::span<double> first, std::span<double> second)
{
    approximateBoxMullerPairsBody(u1, u2, first, second);
}

} // namespace noise_lanes

void approximateBoxMullerPairs(std::span<const double> u1, std::span<const double> u2, std::span<double> first,
                               std::span<double> second)
{
    const std::size_t count = u1.size();
    if (u2.size() != count || first.size() != count || second.size() != count || count % 4 != 0)
        throw std::invalid_argument("approximateBoxMullerPairs: spans of one size, a multiple of four");
    static const noise_lanes::Spans chosen = chooseForProcessor<noise_lanes::Spans>(
        &noise_lanes::approximateBoxMullerPairsAvx2, &noise_lanes::approximateBoxMullerPairsPortable);
    chosen(u1, u2, first, second);
}

NormalBatchSampler::NormalBatchSampler(std::uint64_t seed, Draws draws) : engine_(seed), draws_(draws) {}

void NormalBatchSampler::refill()
{
    // The engine's numbers in the order NormalSampler draws them: a pair's
    // two, then (for the depth noise) the uniform after each of its samples.
    for (std::size_t i = 0; i < kPairs; ++i) {
        u1_[i] = openUnitInterval(engine_());
        u2_[i] = halfOpenUnitInterval(engine_());
        if (draws_ == Draws::UniformAfterEachSample) {
            uniforms_[2 * i] = halfOpenUnitInterval(engine_());
            uniforms_[2 * i + 1] = halfOpenUnitInterval(engine_());
        }
    }
    approximateBoxMullerPairs(u1_, u2_, first_, second_);
    next_ = 0;
}

double NormalBatchSampler::exact() const
{
    const NormalPair pair = boxMullerPair(u1_[current_ >> 1], u2_[current_ >> 1]);
    return current_ & 1 ? pair.second : pair.first;
}

} // namespace synthetic
