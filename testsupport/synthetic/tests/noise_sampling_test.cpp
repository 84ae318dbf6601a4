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
#include "testsupport/synthetic/NormalBatchSampler.h"
#include "testsupport/synthetic/Rounding.h"

namespace {

using synthetic::NormalSampler;
using synthetic::NormalBatchSampler;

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

TEST(NormalBatchSampler, ApproximatePairsStayFarWithinTheirBound)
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
    EXPECT_LT(worst, NormalBatchSampler::kSampleErrorBound / 1000.0);

    std::vector<double> three(3);
    EXPECT_THROW(synthetic::approximateBoxMullerPairs(three, three, three, three), std::invalid_argument);
}

// Both kinds of draw, over several batches of pairs: the exact samples and
// the uniform numbers are NormalSampler's, bit for bit and in its order.
TEST(NormalBatchSampler, SamplesAndUniformsAreTheExactSamplersInItsOrder)
{
    using Draws = NormalBatchSampler::Draws;
    for (const Draws draws : {Draws::SamplesOnly, Draws::UniformAfterEachSample}) {
        for (const std::uint64_t seed : {1ULL, 7ULL, (1ULL << 40) + 3}) {
            NormalSampler reference(seed);
            NormalBatchSampler batched(seed, draws);
            int differences = 0;
            for (int i = 0; i < 5000; ++i) {
                batched.advance();
                differences += batched.exact() != reference.next();
                if (draws == Draws::UniformAfterEachSample)
                    differences += batched.uniform() != reference.uniform();
            }
            EXPECT_EQ(differences, 0) << "seed " << seed;
        }
    }
}

// Values of the samples as a noisy channel forms them (whole values from 0
// to 255, fractional and negative ones, several slopes), then values that
// put each exact sample on a rounding half or within a few units in the
// last place of one, where the approximation alone rounds about one in seven
// the wrong way: every rounding is that of the exact value.
TEST(NormalBatchSampler, ValuesToRoundRoundAsTheExactValuesDo)
{
    int differences = 0;
    for (const double slope : {0.3, 2.0, 25.0}) {
        NormalSampler reference(3);
        NormalBatchSampler batched(3, NormalBatchSampler::Draws::SamplesOnly);
        for (int i = 0; i < 100000; ++i) {
            const double offset = i % 3 == 0 ? static_cast<double>(i % 256) : (i % 3 == 1 ? 17.25 : -3.0 - i % 7);
            const auto value = [&](double sample) { return offset + slope * sample; };
            batched.advance();
            differences += synthetic::roundToLong(batched.valueToRound(value, slope)) !=
                           synthetic::roundToLong(value(reference.next()));
        }
    }
    EXPECT_EQ(differences, 0) << "away from the halves";

    NormalSampler reference(5);
    NormalSampler ahead(5);
    NormalBatchSampler batched(5, NormalBatchSampler::Draws::SamplesOnly);
    int onHalves = 0;
    for (int i = 0; i < 100000; ++i) {
        const double offset = ((i % 200) - 99.5) - 2.0 * ahead.next();
        const auto value = [&](double sample) { return offset + 2.0 * sample; };
        batched.advance();
        onHalves += synthetic::roundToLong(batched.valueToRound(value, 2.0)) !=
                    synthetic::roundToLong(value(reference.next()));
    }
    EXPECT_EQ(onHalves, 0) << "on the halves";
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

// The depth model's noise as the exact sampler gives it, one pixel after
// another: a render with misses, depths before and beyond the working range,
// grazing surfaces and steps (edges, where holes fall by chance), at two
// depth units.
TEST(DepthNoiseModel, NoisyDepthsAreTheExactSamplersRoundedWithTheSameHoles)
{
    synthetic::DepthRender render;
    render.size = CVD::ImageRef(41, 29);
    for (int y = 0; y < render.size.y; ++y)
        for (int x = 0; x < render.size.x; ++x) {
            const int cell = (x * 13 + y * 7) % 23;
            const double z = cell == 0 ? 0.0 : (cell == 1 ? 0.1 : (cell == 2 ? 7.0 : 0.6 + 0.11 * x + (y > 14 ? 1.3 : 0.0)));
            render.z.push_back(static_cast<float>(z));
            render.incidence.push_back(cell == 3 ? 0.1f : 0.9f);
        }
    const synthetic::DepthNoiseModel model = synthetic::DepthNoiseModel::realistic();
    const double minIncidence = std::cos(model.grazingAngleDegrees * 3.14159265358979323846 / 180.0);
    for (const double unitsPerMetre : {1000.0, 4000.0}) {
        NormalSampler random(9);
        CVD::Image<unsigned short> expected(render.size, 0);
        const auto at = [&](int x, int y) { return render.z[static_cast<std::size_t>(y * render.size.x + x)]; };
        for (int y = 0; y < render.size.y; ++y)
            for (int x = 0; x < render.size.x; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * render.size.x + x);
                double z = render.z[i];
                if (!(z > 0.0))
                    continue;
                const double noise = random.next();
                const double chance = random.uniform();
                if (z < model.minRange || z > model.maxRange || render.incidence[i] < minIncidence)
                    continue;
                bool edge = false;
                const int dx[4] = {1, -1, 0, 0};
                const int dy[4] = {0, 0, 1, -1};
                for (int k = 0; k < 4 && !edge; ++k) {
                    const int nx = x + dx[k];
                    const int ny = y + dy[k];
                    if (nx < 0 || ny < 0 || nx >= render.size.x || ny >= render.size.y)
                        continue;
                    const double other = at(nx, ny);
                    edge = !(other > 0.0) || std::abs(other - z) > model.edgeJumpRatio * z;
                }
                if (edge && chance < model.edgeHoleProbability)
                    continue;
                z += noise * (model.sigmaConstant + model.sigmaQuadratic * z * z);
                const double units = synthetic::roundHalfAway(z * unitsPerMetre);
                if (units >= 1.0 && units <= 65535.0)
                    expected[CVD::ImageRef(x, y)] = static_cast<unsigned short>(units);
            }
        const CVD::Image<unsigned short> noisy = model.apply(render, unitsPerMetre, 9);
        int differences = 0, holes = 0;
        for (int y = 0; y < render.size.y; ++y)
            for (int x = 0; x < render.size.x; ++x) {
                differences += noisy[CVD::ImageRef(x, y)] != expected[CVD::ImageRef(x, y)];
                holes += expected[CVD::ImageRef(x, y)] == 0;
            }
        EXPECT_EQ(differences, 0) << unitsPerMetre << " units a metre";
        // The render's misses, ranges and grazing cells, and edge holes besides.
        EXPECT_GT(holes, 4 * render.size.x * render.size.y / 23);
    }
}

} // namespace
