/*
 * Checks the kernels that add one neighbour's depth and colour terms to a key frame, pixel by
 * pixel, against values worked out by hand. PairImages owns the images and hands views of them to
 * its parameter block, so a pixel changed after construction still reaches the kernels. The depth
 * kernel adds into H and b, the colour kernel into W and S, and since these start at zero a single
 * run leaves one pair's terms. The later tests compare striped runs with a serial one and pin down
 * when a region is split between threads.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/GSException.h"
#include "core/ThreadPool.h"
#include "scene/optimisation/PairTermKernels.h"
#include "imaging/Image.h"
#include "sensors/SensorProperties.h"
#include "sensors/SensorPropertiesFactory.h"

namespace {

using CVD::Image;
using CVD::ImageRef;
using namespace scene_optimisation;

// The images of one key frame / neighbour pair, every pixel alike unless a
// test changes one.
struct PairImages {
    ImageRef size;
    // The third component is the reciprocal depth: 0.001 stands for 1000 mm.
    Image<TooN::Vector<3, float>> warped;
    Image<TooN::Vector<2, float>> rays;
    Image<short> residual;
    Image<TooN::Vector<2, short>> gradients;
    // A non-zero second component makes both kernels skip the pixel.
    Image<TooN::Vector<2, unsigned char>> flags;
    Image<unsigned char> confidence;
    Image<CVD::Rgb<unsigned char>> keyColour, warpedColour;
    Image<float> H, b, W;
    Image<TooN::Vector<3, float>> S;
    // p keeps the address of this member, so a PairImages has to stay where it was built; a test
    // may still change the pose in place before a run.
    TooN::SIM3<double> relative;
    std::unique_ptr<SensorProperties> sensor{createSensorProperties(0)};
    PoEstimationParameters p;

    explicit PairImages(ImageRef s)
        : size(s), warped(s, TooN::makeVector(0.15f, -0.25f, 0.001f)), rays(s, TooN::makeVector(0.1f, -0.2f)),
          residual(s, 10), gradients(s, TooN::makeVector<short>(4, -2)),
          flags(s, TooN::makeVector<unsigned char>(0, 0)), confidence(s, 255),
          keyColour(s, CVD::Rgb<unsigned char>(100, 120, 140)), warpedColour(s, CVD::Rgb<unsigned char>(110, 115, 150)),
          H(s, 0.0f), b(s, 0.0f), W(s, 0.0f), S(s, TooN::makeVector(0.0f, 0.0f, 0.0f))
    {
        p.warpedCoordinates = warped;
        p.unprojection = rays;
        p.depthResidual = residual;
        p.depthGradients = gradients;
        p.flags = flags;
        p.confidence = confidence;
        p.keyColour = keyColour;
        p.warpedColour = warpedColour;
        p.neighbourSize = s;
        p.neighbourCamera = {500.0f, 500.0f, 80.0f, 60.0f, 0.0f};
        p.relativePose = &relative;
        p.keySensor = sensor.get();
        // Mode 1 weights by the confidence image; with mode 0 the base weight is 1, as
        // NearRangeFalloff uses it.
        p.weightImageMode = 1;
        p.depthRatioSwitch = 0;
    }

    void depth(unsigned char threads = 1, ThreadPool* pool = nullptr)
    {
        accumulateDepthTerms(p, H, b, threads, pool, size, ImageRef(0, 0));
    }
    void colour(float keyOffset, float neighbourOffset, bool fixed, unsigned char threads = 1,
                ThreadPool* pool = nullptr)
    {
        accumulateColorTerms(p, W, S, keyOffset, neighbourOffset, fixed, threads, pool, size, ImageRef(0, 0));
    }
};

// Expects H = J * J * E and b = J * residual * E at the altered pixel, E being the squared weight.
// For the free neighbour that gives about 1.3225 and -11.5.
TEST(DepthTerms, PerPixelTable)
{
    // R = I, s = 1: a = 1, du = (0.1 - 0.15) / 1000, dv = (-0.2 + 0.25) / 1000,
    // G = (4, -2) * 500, so J = -0.1 - 0.05 - 1 = -1.15 at full confidence.
    const float c = 255.0f * 0.003921569f;
    // Spelled out: 2000 * -0.00005 = -0.1 and -1000 * 0.00005 = -0.05.
    const float J = -1.15f;
    struct Case {
        const char* name;
        bool fixed, depthRatio;
        short residual;
        bool skipped;
        float e; // the weight before squaring
    };
    // The predicted depth is 1000 mm, so a residual of 500 leaves 500 mm measured: q = 0.5, and
    // its square is the factor 0.25.
    const Case cases[] = {
        {"free neighbour", false, false, 10, false, c},
        {"fixed neighbour: 1000 times the weight", true, false, 10, false, 1000.0f * c},
        {"depth ratio, measured = predicted: q = 1", false, true, 0, false, 0.08643042f * c},
        {"depth ratio, measured = half predicted: q = 1/2", false, true, 500, false, 0.25f * 0.08643042f * c},
        {"skip key", false, false, 10, true, 0.0f},
    };
    for (const Case& k : cases) {
        PairImages pair(ImageRef(4, 3));
        pair.p.neighbourFixed = k.fixed;
        pair.p.depthRatioWeighting = k.depthRatio;
        pair.residual[ImageRef(2, 1)] = k.residual;
        if (k.skipped)
            pair.flags[ImageRef(2, 1)][1] = 1;
        pair.depth();
        const float E = k.e * k.e;
        // The tolerance scales with the expected value and is 0 for the skipped pixel, which must
        // therefore hold exactly 0.
        EXPECT_NEAR(pair.H[ImageRef(2, 1)], J * J * E, 1e-5 * J * J * E) << k.name;
        EXPECT_NEAR(pair.b[ImageRef(2, 1)], J * k.residual * E, 1e-5 * std::abs(J * k.residual * E)) << k.name;
    }
    PairImages noConfidence(ImageRef(4, 3));
    // Weight image mode 1 cannot do without confidences, so an empty view has to be refused.
    noConfidence.p.confidence = CVD::SubImage<unsigned char>();
    EXPECT_THROW(noConfidence.depth(), GSInternalException);
}

TEST(ColourTerms, PerPixelTable)
{
    struct Case {
        const char* name;
        bool fixed;
        bool keyedWarp, skipped;
        unsigned char confidence;
        float t;
    };
    const Case cases[] = {
        {"free neighbour: the confidence", false, false, false, 51, 0.2f},
        {"fixed neighbour: 10000, no confidence", true, false, false, 51, 10000.0f},
        {"warped key colour adds nothing", false, true, false, 255, 0.0f},
        {"skip key adds nothing", false, false, true, 255, 0.0f},
    };
    for (const Case& k : cases) {
        PairImages pair(ImageRef(4, 3));
        const ImageRef at(1, 2);
        pair.confidence[at] = k.confidence;
        // The colour (245, 59, 229) marks a pixel as keyed; its difference to the key frame must
        // not enter the sums, however large it is.
        if (k.keyedWarp)
            pair.warpedColour[at] = CVD::Rgb<unsigned char>(245, 59, 229);
        if (k.skipped)
            pair.flags[at][1] = 1;
        pair.colour(2.0f, -1.0f, k.fixed);
        // W takes the squared weight: confidence 51 gives t = 0.2, W = 0.04 and S = (0.28, -0.32,
        // 0.28).
        const float t2 = k.t * k.t;
        EXPECT_NEAR(pair.W[at], t2, 1e-6 * t2) << k.name;
        // (110 - 1) - (100 + 2), (115 - 1) - (120 + 2), (150 - 1) - (140 + 2)
        EXPECT_NEAR(pair.S[at][0], 7.0f * t2, 1e-6 * t2 * 7) << k.name;
        EXPECT_NEAR(pair.S[at][1], -8.0f * t2, 1e-6 * t2 * 8) << k.name;
        EXPECT_NEAR(pair.S[at][2], 7.0f * t2, 1e-6 * t2 * 7) << k.name;
    }
}

TEST(ColourTerms, NearRangeFalloff)
{
    PairImages pair(ImageRef(2, 1));
    pair.p.depthRatioSwitch = 1;
    pair.p.weightImageMode = 0; // base weight 1
    const float reference = pair.sensor->referenceDepthMm();
    pair.warped[ImageRef(0, 0)][2] = 1.0f / (0.7f * reference);       // at 0.7 of the reference depth
    pair.warped[ImageRef(1, 0)][2] = 1.0f / (1.4f * reference);       // twice as far
    pair.colour(0.0f, 0.0f, false);
    EXPECT_NEAR(pair.W[ImageRef(0, 0)], 1.0f, 1e-5);
    // At 1.4 of the reference depth the weight falls to (0.7 / 1.4)^2 = 0.25, and W holds its
    // square, 0.0625.
    EXPECT_NEAR(pair.W[ImageRef(1, 0)], 0.25f * 0.25f, 1e-5);
}

// Each pixel's terms depend on that pixel alone: stripes give the serial
// result bit for bit.
TEST(PairTerms, StripedEqualsSerial)
{
    ThreadPool pool(4);
    const auto run = [&](unsigned char threads) {
        PairImages pair(ImageRef(40, 30));
        pair.p.depthRatioWeighting = 1;
        pair.p.depthRatioSwitch = 1;
        // Without a rotation and a scale other than 1, parts of the depth derivative would drop
        // out of the comparison.
        pair.relative.get_rotation() = TooN::SO3<double>(TooN::makeVector(0.05, -0.02, 0.01));
        pair.relative.get_scale() = 1.01;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const ImageRef q(x, y);
                pair.warped[q] = TooN::makeVector(0.01f * x - 0.2f, 0.01f * y - 0.15f, 1.0f / (800.0f + 10 * x));
                pair.residual[q] = static_cast<short>((x * 7 + y * 3) % 41 - 20);
                pair.gradients[q] = TooN::makeVector<short>(static_cast<short>(x - 20), static_cast<short>(15 - y));
                // The largest value is 39 * 5 + 29 = 224, so the cast loses nothing.
                pair.confidence[q] = static_cast<unsigned char>(x * 5 + y);
                pair.flags[q][1] = (x + y) % 9 == 0 ? 1 : 0;
            }
        pair.depth(threads, &pool);
        pair.colour(1.5f, -0.5f, false, threads, &pool);
        std::vector<float> out;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const ImageRef q(x, y);
                out.insert(out.end(), {pair.H[q], pair.b[q], pair.W[q], pair.S[q][0], pair.S[q][2]});
            }
        return out;
    };
    const std::vector<float> serial = run(1);
    for (const unsigned char threads : {2, 4})
        EXPECT_EQ(run(threads), serial) << int(threads) << " stripes";
}

TEST(PairTerms, OnlyLargeRegionsAreSplit)
{
    ThreadPool pool(2);
    // Nine stripes are refused only where the region would be split.
    PairImages large(ImageRef(100, 100));
    EXPECT_THROW(large.depth(9, &pool), GSInternalException);
    EXPECT_THROW(large.colour(0.0f, 0.0f, false, 9, &pool), GSInternalException);
    // Either limit alone keeps a region whole: 40 x 25 has 25 rows but just 1000 pixels, 286 x 7
    // has 2002 pixels but just 7 rows.
    for (const ImageRef size : {ImageRef(40, 25), ImageRef(286, 7)}) {
        PairImages small(size);
        EXPECT_NO_THROW(small.depth(9, &pool)) << size.x << " x " << size.y;
        EXPECT_NO_THROW(small.colour(0.0f, 0.0f, false, 9, &pool)) << size.x << " x " << size.y;
    }
}

} // namespace
