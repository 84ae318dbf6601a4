/*
 * Checks that the combined passes over the residuals give the same bits as the separate passes
 * they stand for. A random level is built once per case, the separate passes run on copies of it,
 * and the combined form then runs on the level itself or on a fresh copy. The first test varies
 * the number of bands and the terms switched on. The second also sets the reject flags within the
 * walk and repeats it on each vector path the processor supports. All passes work in place, so the
 * copies must be taken before anything runs.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>

#include "core/ThreadPool.h"
#include "imaging/CpuDispatch.h"
#include "imaging/ImageGradients.h"
#include "imaging/Image.h"
#include "imaging/kernels/ResidualStatistics.h"
#include "tracking/align/TileBrightness.h"
#include "tracking/align/UsedResiduals.h"

namespace {

using UsedMask = TooN::Vector<2, unsigned char>;
using UsedGradient = TooN::Vector<2, short>;
// Marks a missing residual. The random residuals stay within -300 to 300, so they never reach it
// by chance.
constexpr short kUsedTestInvalid = 0x7FFF;
constexpr unsigned char kUsedTestRejectKey = 1;

// The images of one evaluation after its flags are final.
struct ResidualLevel {
    // The constructor only gives the images their size; randomise or copyPixels must fill whatever
    // a pass is going to read.
    explicit ResidualLevel(CVD::ImageRef size)
        : reference(size), key(size), masks(size), photometric(size), normalised(size), intensityGradient(size),
          depthGradient(size)
    {
    }
    // The same seed and size give the same images within one build. With rejectEvery 5 a pixel is
    // rejected when a draw from 0 to 99 is a multiple of 5, so about one in five; 1 rejects every
    // pixel and 0 none.
    void randomise(unsigned seed, int rejectEvery)
    {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> grey(0, 255), residual(-300, 300), gradient(-32768, 32767), pick(0, 99);
        for (int y = 0; y < reference.size().y; ++y)
            for (int x = 0; x < reference.size().x; ++x) {
                const CVD::ImageRef at(x, y);
                reference[at] = pick(rng) < 3 ? 0xFFFF : static_cast<unsigned short>(grey(rng));
                key[at] = pick(rng) < 3 ? 0xFFFF : static_cast<unsigned short>(grey(rng));
                const bool rejected = rejectEvery > 0 && pick(rng) % rejectEvery == 0;
                // The value 2 is neither zero nor the reject key, so a pass that tests for any set
                // byte instead of the key itself gives a different result.
                const auto other = static_cast<unsigned char>(pick(rng) < 5 ? 2 : 0);
                masks[at] = TooN::makeVector<unsigned char>(pick(rng) < 10, rejected ? kUsedTestRejectKey : other);
                photometric[at] = pick(rng) < 4 ? kUsedTestInvalid : static_cast<short>(residual(rng));
                // Normalised residuals are kept from 0 to 250, apart from the marker for a missing
                // one.
                normalised[at] = pick(rng) < 2 ? kUsedTestInvalid : static_cast<short>(std::abs(residual(rng)) % 251);
                intensityGradient[at] = TooN::makeVector<short>(gradient(rng), gradient(rng));
                depthGradient[at] = TooN::makeVector<short>(gradient(rng), gradient(rng));
            }
    }

    CVD::Image<unsigned short> reference, key;
    CVD::Image<UsedMask> masks;
    CVD::Image<short> photometric, normalised;
    CVD::Image<UsedGradient> intensityGradient, depthGradient;
};

// The target must be at least as large as the source. Copying pixel by pixel makes no assumption
// about the row strides of the two.
template <typename T>
void copyPixels(const CVD::SubImage<T>& from, CVD::SubImage<T>& to)
{
    for (int y = 0; y < from.size().y; ++y)
        for (int x = 0; x < from.size().x; ++x)
            to[CVD::ImageRef(x, y)] = from[CVD::ImageRef(x, y)];
}

// Compares row by row, so the two images may have different strides. The assertion leaves only
// this helper, so the calling test goes on to its other comparisons.
template <typename T>
void expectSameBits(const CVD::SubImage<T>& a, const CVD::SubImage<T>& b, const char* what)
{
    for (int y = 0; y < a.size().y; ++y)
        ASSERT_EQ(std::memcmp(&a[CVD::ImageRef(0, y)], &b[CVD::ImageRef(0, y)], sizeof(T) * a.size().x), 0)
            << what << " in row " << y;
}

// The last pass over the residuals (tile means out, both root mean squares,
// gradients of used pixels halved) runs once over the rows, in bands. Every
// output must be that of the three passes it replaces (the tile compensation,
// then the residual kernel's root mean square over each residual), to the
// bit: with and without the photometric term and the tile means, in one band
// or several (more than rows, too), and with every pixel rejected.
TEST(UsedResiduals, OnePassInBandsEqualsTheThreePassesBitForBit)
{
    struct Case {
        const char* name;
        CVD::ImageRef size;
        bool photometricOn, tilesOn;
        int parts;
        int rejectEvery;  // 0: none by the test's own flag
    };
    // The sizes and band counts are chosen to split unevenly: 23 rows do not divide into 5 bands,
    // and 3 rows leave some of 8 bands with nothing to do.
    const Case cases[] = {
        {"finest tracking level, two bands", {160, 120}, true, true, 2, 5},
        {"coarse level, one band", {40, 30}, true, true, 1, 3},
        {"no photometric term", {80, 60}, false, false, 2, 4},
        {"photometric term without tile means", {80, 60}, true, false, 8, 7},
        {"odd size, more bands than threads", {37, 23}, true, true, 5, 2},
        {"more bands than rows", {20, 3}, true, true, 8, 3},
        {"every pixel rejected", {40, 30}, true, true, 2, 1},
    };
    ThreadPool pool(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResidualLevel level(c.size);
        level.randomise(31, c.rejectEvery);
        const rgbdAlign::TileGrid grid = rgbdAlign::tileGrid(0, 0, c.size);

        // The three passes.
        ResidualLevel expected(c.size);
        CVD::SubImage<short> expectedPhotometric = expected.photometric;
        CVD::SubImage<UsedGradient> expectedIntensityGradient = expected.intensityGradient;
        CVD::SubImage<UsedGradient> expectedDepthGradient = expected.depthGradient;
        copyPixels<short>(level.photometric, expectedPhotometric);
        copyPixels<UsedGradient>(level.intensityGradient, expectedIntensityGradient);
        copyPixels<UsedGradient>(level.depthGradient, expectedDepthGradient);
        if (c.photometricOn && c.tilesOn)
            rgbdAlign::compensateTileBrightness(level.reference, level.key, level.masks, grid, kUsedTestRejectKey,
                                                kUsedTestInvalid, expectedPhotometric);
        // The starting values of -1 cannot be a count or a root mean square, so a result that was
        // never written would show.
        int photometricSkipped = -1, geometricSkipped = -1;
        float photometricRms = -1.0f, geometricRms = -1.0f;
        // Without the photometric term the expected intensity gradients stay a plain copy, so the
        // combined pass must not halve them either, although it is handed the image.
        if (c.photometricOn)
            CVD::residualRms(level.masks, expectedPhotometric, expectedIntensityGradient, kUsedTestRejectKey, 1,
                             kUsedTestInvalid, photometricSkipped, photometricRms, nullptr);
        CVD::residualRms(level.masks, level.normalised, expectedDepthGradient, kUsedTestRejectKey, 1,
                         kUsedTestInvalid, geometricSkipped, geometricRms, nullptr);

        // The one pass.
        std::optional<rgbdAlign::TileMeans> tiles;
        if (c.photometricOn && c.tilesOn)
            tiles = rgbdAlign::tileBrightnessMeans(level.reference, level.key, level.masks, grid, kUsedTestRejectKey,
                                                   c.size);
        // An empty photometric image is how the term is switched off.
        rgbdAlign::UsedResidualImages images{level.masks,
                                             c.photometricOn ? CVD::SubImage<short>(level.photometric)
                                                             : CVD::SubImage<short>(),
                                             level.normalised, level.intensityGradient, level.depthGradient};
        rgbdAlign::ResidualRms photometric, geometric;
        // Works on level in place, so from here on level holds results and no longer the input.
        rgbdAlign::finishUsedResiduals(images, tiles ? &*tiles : nullptr, kUsedTestRejectKey, kUsedTestInvalid,
                                       photometric, geometric, c.parts, &pool, 2);

        expectSameBits<short>(level.photometric, expected.photometric, "photometric residuals");
        expectSameBits<UsedGradient>(level.intensityGradient, expected.intensityGradient, "intensity gradients");
        expectSameBits<UsedGradient>(level.depthGradient, expected.depthGradient, "depth gradients");
        EXPECT_EQ(geometric.skipped, geometricSkipped);
        // Comparing the bytes tells 0 from -0 and accepts equal NaN patterns, neither of which a
        // float comparison does.
        EXPECT_EQ(std::memcmp(&geometric.rms, &geometricRms, sizeof(float)), 0)
            << geometric.rms << " " << geometricRms;
        if (c.photometricOn) {
            EXPECT_EQ(photometric.skipped, photometricSkipped);
            EXPECT_EQ(std::memcmp(&photometric.rms, &photometricRms, sizeof(float)), 0)
                << photometric.rms << " " << photometricRms;
        }
        // Keeps the cases honest: with everything rejected the skip count must be the whole image,
        // and otherwise at least one pixel must have been used.
        if (c.rejectEvery == 1) {
            EXPECT_EQ(geometric.skipped, c.size.x * c.size.y);
        } else {
            EXPECT_LT(geometric.skipped, c.size.x * c.size.y);
        }
    }
}

// The walk that flags, takes the tile means and finishes a row of tiles at a
// time must give what the serial passes give (flags, tile means, residual
// root mean squares), to the bit, on every vector path: with and without the
// tile means and the photometric term, on grids whose last tiles take a
// remainder, with intensities whose differences pass the 16-bit range,
// residuals of -32768, gradients at both ends of their range and runs of
// rejected pixels.
TEST(UsedResiduals, FlagsTilesAndFinishInOneWalkEqualTheSerialPassesOnEveryPath)
{
    struct Case {
        const char* name;
        CVD::ImageRef size;
        bool photometricOn, tilesOn;
        short threshold;
    };
    // The threshold of -32768 is the lowest value a short can hold, so no residual can fall below
    // it. A width of 6 never fills a group of eight, which leaves the whole row to the code for
    // partial groups.
    const Case cases[] = {
        {"full level", {640, 480}, true, true, 60},
        {"tiles with remainders", {77, 53}, true, true, 30},
        {"no tile means", {45, 19}, true, false, 100},
        {"no photometric term", {45, 19}, false, false, 100},
        {"narrower than a vector", {6, 9}, true, true, 0},
        {"every residual flagged", {33, 17}, true, true, -32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResidualLevel level(c.size);
        // Starts from the ordinary random level; the loop below then overwrites some pixels with
        // extreme values.
        level.randomise(57, 9);
        std::mt19937 rng(5);
        // wide stops at 65534 because 65535 marks a missing intensity. A reference of 65534
        // against a key of 0 gives a difference far above 32767.
        std::uniform_int_distribution<int> pick(0, 99), wide(0, 65534);
        for (int y = 0; y < c.size.y; ++y)
            for (int x = 0; x < c.size.x; ++x) {
                const CVD::ImageRef at(x, y);
                if (pick(rng) < 10)
                    level.reference[at] = static_cast<unsigned short>(wide(rng));
                // -32768 has no positive counterpart in 16 bits, so it shows any step that negates
                // or takes a magnitude in that width.
                if (pick(rng) < 3)
                    level.photometric[at] = -32768;
                if (pick(rng) < 3)
                    level.normalised[at] = -32768;
                // One component at each end of the range, to meet the halving at both signs.
                if (pick(rng) < 4)
                    level.depthGradient[at] = TooN::makeVector<short>(-32768, 32767);
                // Whole runs of rejected pixels, as outside the overlap of two views.
                if (x >= 8 && x < 27 && y % 2 == 0)
                    level.masks[at][1] = kUsedTestRejectKey;
            }
        const rgbdAlign::TileGrid grid = rgbdAlign::tileGrid(0, 0, c.size);

        // The serial passes, on the portable path.
        ResidualLevel expected(c.size);
        CVD::SubImage<UsedMask> expectedMasks = expected.masks;
        CVD::SubImage<short> expectedPhotometric = expected.photometric;
        CVD::SubImage<UsedGradient> expectedIntensityGradient = expected.intensityGradient;
        CVD::SubImage<UsedGradient> expectedDepthGradient = expected.depthGradient;
        copyPixels<UsedMask>(level.masks, expectedMasks);
        copyPixels<short>(level.photometric, expectedPhotometric);
        copyPixels<UsedGradient>(level.intensityGradient, expectedIntensityGradient);
        copyPixels<UsedGradient>(level.depthGradient, expectedDepthGradient);
        // Both forms start their counter at 3, so one that adds to it and one that overwrites it
        // would disagree.
        int expectedFlagged = 3;
        rgbdAlign::ResidualRms expectedPhotometricRms, expectedGeometricRms;
        {
            // Holds the expected results to the portable code. The limit lasts until the end of
            // this block, before the loop sets one for each path.
            const CVD::simd::ScopedPathLimit portable(CVD::simd::Path::kPortable);
            // The flags come first, since the tile means and the root mean squares below leave out
            // the pixels rejected here. Taking the means earlier would include pixels that are
            // about to be flagged.
            CVD::thresholdResidualFlags(level.normalised, c.threshold, expectedMasks, kUsedTestRejectKey, 1,
                                        expectedFlagged, 1, nullptr);
            std::optional<rgbdAlign::TileMeans> tiles;
            if (c.tilesOn)
                tiles = rgbdAlign::tileBrightnessMeans(level.reference, level.key, expected.masks, grid,
                                                       kUsedTestRejectKey, c.size);
            rgbdAlign::UsedResidualImages images{expected.masks,
                                                 c.photometricOn ? expectedPhotometric : CVD::SubImage<short>(),
                                                 level.normalised, expected.intensityGradient,
                                                 expected.depthGradient};
            // Run in one part without a pool, so the expected values do not depend on how the rows
            // are split.
            rgbdAlign::finishUsedResiduals(images, tiles ? &*tiles : nullptr, kUsedTestRejectKey, kUsedTestInvalid,
                                           expectedPhotometricRms, expectedGeometricRms, 1, nullptr, 1);
        }

        for (const CVD::simd::Path path : CVD::simd::supportedPaths()) {
            SCOPED_TRACE(CVD::simd::pathName(path));
            const CVD::simd::ScopedPathLimit limit(path);
            // Each path needs its own copies, because the walk overwrites flags, residuals and
            // gradients. level itself stays as the common input.
            ResidualLevel walked(c.size);
            CVD::SubImage<UsedMask> masks = walked.masks;
            CVD::SubImage<short> photometric = walked.photometric;
            CVD::SubImage<UsedGradient> intensityGradient = walked.intensityGradient;
            CVD::SubImage<UsedGradient> depthGradient = walked.depthGradient;
            copyPixels<UsedMask>(level.masks, masks);
            copyPixels<short>(level.photometric, photometric);
            copyPixels<UsedGradient>(level.intensityGradient, intensityGradient);
            copyPixels<UsedGradient>(level.depthGradient, depthGradient);
            // The normalised residuals come from level in both forms without a copy, so the
            // comparison relies on neither of them changing these.
            rgbdAlign::UsedResidualImages images{walked.masks,
                                                 c.photometricOn ? photometric : CVD::SubImage<short>(),
                                                 level.normalised, walked.intensityGradient, walked.depthGradient};
            // Here the intensities and the grid are passed instead of finished means, because the
            // walk has to set the flags of a row of tiles before it can average them.
            const rgbdAlign::TileSources sources{level.reference, level.key, grid};
            int flagged = 3;
            rgbdAlign::ResidualRms photometricRms, geometricRms;
            rgbdAlign::flagAndFinishUsedResiduals(images, c.threshold, kUsedTestRejectKey, flagged,
                                                  c.tilesOn ? &sources : nullptr, kUsedTestRejectKey,
                                                  kUsedTestInvalid, photometricRms, geometricRms);
            EXPECT_EQ(flagged, expectedFlagged);
            expectSameBits<UsedMask>(walked.masks, expected.masks, "flags");
            expectSameBits<short>(walked.photometric, expected.photometric, "photometric residuals");
            expectSameBits<UsedGradient>(walked.intensityGradient, expected.intensityGradient, "intensity gradients");
            expectSameBits<UsedGradient>(walked.depthGradient, expected.depthGradient, "depth gradients");
            EXPECT_EQ(geometricRms.skipped, expectedGeometricRms.skipped);
            EXPECT_EQ(std::memcmp(&geometricRms.rms, &expectedGeometricRms.rms, sizeof(float)), 0);
            // The photometric results are compared only where that term was computed; the images
            // are compared in every case.
            if (c.photometricOn) {
                EXPECT_EQ(photometricRms.skipped, expectedPhotometricRms.skipped);
                EXPECT_EQ(std::memcmp(&photometricRms.rms, &expectedPhotometricRms.rms, sizeof(float)), 0);
            }
        }
    }
}

} // namespace
