#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include "imaging/Image.h"
#include "testsupport/synthetic/DepthNoiseModel.h"
#include "testsupport/synthetic/MersenneTwister64.h"
#include "testsupport/synthetic/NormalSampler.h"
#include "testsupport/synthetic/RoundedNormalSampler.h"
#include "testsupport/synthetic/Rounding.h"

namespace {

using synthetic::NormalSampler;
using synthetic::RoundedNormalSampler;

// Seeds at the ends of the range, the standard's default and a few more;
// enough numbers for thirty twists of the state.
TEST(MersenneTwister64, GivesTheStandardEnginesNumbers)
{
    for (const std::uint64_t seed : {0ULL, 1ULL, 5489ULL, 0x9e3779b97f4a7c15ULL, ~0ULL}) {
        std::mt19937_64 standard(seed);
        synthetic::MersenneTwister64 ours(seed);
        int differences = 0;
        for (int i = 0; i < 10000; ++i)
            differences += ours() != standard();
        EXPECT_EQ(differences, 0) << "seed " << seed;
    }
}

// Uniform numbers where the approximations are most likely to part from the
// library: the ends of both intervals, the logarithm's switch of octave
// around sqrt(1/2) and powers of two, the quarter turns of the angle; then
// numbers from the engine, as the samplers draw them.
void edgeAndDrawnUniforms(std::vector<double>& u1, std::vector<double>& u2)
{
    const std::vector<double> ends1 = {0x1p-53, 0x1p-52, 0x1p-30, 0.5, std::nextafter(0.5, 0.0), std::sqrt(0.5),
        std::nextafter(std::sqrt(0.5), 1.0), std::nextafter(std::sqrt(0.5), 0.0), 0.999999, std::nextafter(1.0, 0.0),
        1.0};
    const std::vector<double> ends2 = {0.0, 0x1p-53, 0.125, 0.25, std::nextafter(0.25, 0.0), 0.375, 0.5, 0.625, 0.75,
        std::nextafter(0.75, 1.0), 0.875, std::nextafter(1.0, 0.0)};
    for (const double a : ends1)
        for (const double b : ends2) {
            u1.push_back(a);
            u2.push_back(b);
        }
    std::mt19937_64 engine(11);
    while (u1.size() < 400000 || u1.size() % 4 != 0) {
        u1.push_back(synthetic::openUnitInterval(engine()));
        u2.push_back(synthetic::halfOpenUnitInterval(engine()));
    }
}

TEST(RoundedNormalSampler, ApproximatePairsStayFarWithinTheirBound)
{
    std::vector<double> u1, u2;
    edgeAndDrawnUniforms(u1, u2);
    std::vector<double> first(u1.size()), second(u1.size());
    synthetic::approximateBoxMullerPairs(u1, u2, first, second);
    double worst = 0.0;
    for (std::size_t i = 0; i < u1.size(); ++i) {
        const synthetic::NormalPair exact = synthetic::boxMullerPair(u1[i], u2[i]);
        worst = std::max({worst, std::abs(first[i] - exact.first), std::abs(second[i] - exact.second)});
    }
    // The margin around each rounding half rests on this bound.
    EXPECT_LT(worst, RoundedNormalSampler::kSampleErrorBound / 1000.0);

    std::vector<double> three(3);
    EXPECT_THROW(synthetic::approximateBoxMullerPairs(three, three, three, three), std::invalid_argument);
}

// Offsets as a noisy channel gives them (whole values from 0 to 255),
// fractional and negative ones; scales below, at and well above the colour
// model's.
TEST(RoundedNormalSampler, RoundsEverySampleAsTheExactSamplerDoes)
{
    for (const std::uint64_t seed : {1ULL, 7ULL, (1ULL << 40) + 3}) {
        for (const double scale : {0.3, 2.0, 25.0}) {
            NormalSampler exact(seed);
            RoundedNormalSampler rounded(seed, scale);
            int differences = 0;
            for (int i = 0; i < 200000; ++i) {
                const double offset = i % 3 == 0 ? static_cast<double>(i % 256) : (i % 3 == 1 ? 17.25 : -3.0 - i % 7);
                const long expected = synthetic::roundToLong(offset + scale * exact.next());
                differences += rounded.nextRounded(offset) != expected;
            }
            EXPECT_EQ(differences, 0) << "seed " << seed << ", scale " << scale;
        }
    }
}

// Each offset puts its sample's exact value on a rounding half, or within a
// few units in the last place of one, where the approximation alone rounds
// about one in seven the wrong way.
TEST(RoundedNormalSampler, SamplesOnARoundingHalfAreComputedExactly)
{
    for (const bool alwaysExact : {false, true}) {
        const double scale = 2.0;
        NormalSampler exact(5);
        NormalSampler ahead(5);
        RoundedNormalSampler rounded(5, scale);
        if (alwaysExact)
            rounded.setMarginForTesting(0.5);
        int differences = 0;
        for (int i = 0; i < 100000; ++i) {
            const double half = (i % 200) - 99.5;
            const double offset = half - scale * ahead.next();
            const long expected = synthetic::roundToLong(offset + scale * exact.next());
            differences += rounded.nextRounded(offset) != expected;
        }
        EXPECT_EQ(differences, 0) << (alwaysExact ? "every sample exact" : "the sampler's own margin");
    }
}

// The colour model's noise, channel by channel in the image's order, as the
// exact sampler gives it: an odd width, so that pairs of samples span rows,
// and values at both ends, where the result clips.
TEST(ColourNoiseModel, NoisyChannelsAreTheExactSamplersRoundedAndClipped)
{
    const auto pattern = [] {
        CVD::Image<CVD::Rgb<unsigned char>> image(CVD::ImageRef(37, 23));
        for (int y = 0; y < image.size().y; ++y)
            for (int x = 0; x < image.size().x; ++x) {
                const auto v = static_cast<unsigned char>((x * 7 + y * 11) % 256);
                image[CVD::ImageRef(x, y)]
                    = CVD::Rgb<unsigned char>(v, x % 2 == 0 ? 0 : 255, static_cast<unsigned char>(255 - v));
            }
        return image;
    };
    CVD::Image<CVD::Rgb<unsigned char>> image = pattern();
    CVD::Image<CVD::Rgb<unsigned char>> expected = pattern();
    const synthetic::ColourNoiseModel model = synthetic::ColourNoiseModel::realistic();
    NormalSampler random(42);
    const auto perturb = [&](unsigned char& value) {
        value = static_cast<unsigned char>(
            std::clamp(synthetic::roundToLong(value + model.sigma * random.next()), 0L, 255L));
    };
    for (int y = 0; y < expected.size().y; ++y)
        for (int x = 0; x < expected.size().x; ++x) {
            CVD::Rgb<unsigned char>& pixel = expected[CVD::ImageRef(x, y)];
            perturb(pixel.red);
            perturb(pixel.green);
            perturb(pixel.blue);
        }
    model.apply(image, 42);
    int differences = 0;
    for (int y = 0; y < image.size().y; ++y)
        for (int x = 0; x < image.size().x; ++x)
            differences += !(image[CVD::ImageRef(x, y)] == expected[CVD::ImageRef(x, y)]);
    EXPECT_EQ(differences, 0);
}

} // namespace
