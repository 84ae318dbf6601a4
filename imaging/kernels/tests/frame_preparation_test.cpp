/*
 * Runs made-up colour and depth frames through the pyramid functions and compares the results with
 * values worked out by hand from the scene. Preparation::run chains the stages in order: grey and
 * depth levels, clamping, derived gradients, flags and focus data, then packed texels. All stages
 * work on one PyramidResources record, so each reads what the earlier ones left there. Later tests
 * fill that record by hand or call single stages, to reach tiny levels, refusals and range limits
 * that a full frame does not produce.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <memory>

#include "core/PerThreadStackBufferAllocator.h"
#include "imaging/DepthHoleFilling.h"
#include "imaging/kernels/FramePyramids.h"
#include "imaging/kernels/tests/KernelTestSupport.h"
#include "imaging/pyramids/PyramidResources.h"
#include "sensors/SensorPropertiesFactory.h"

// A synthetic frame through the whole frame preparation, checked level by
// level, and frames of the sensor sizes that build completely.

using namespace kernel_tests;

namespace {

// An even column, so the step falls between two level-2 pixels: 400 / 2 = 200 is the first column
// on the near side.
constexpr int kStepColumn = 400;
// Start and side are multiples of 4, so the hole covers whole pixels at levels 2 and 3 and its
// missing pixels can be counted exactly there.
const ImageRef kHole(100, 100);
constexpr int kHoleSide = 20;

// A tilted plane, 300 mm nearer right of a vertical step, with a square hole
// and scattered single missing pixels.
CVD::Image<unsigned short> syntheticDepth(ImageRef size)
{
    CVD::Image<unsigned short> depth(size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            // Whole millimetres, so the slope is a staircase and gradients can differ slightly
            // from the ideal plane. With the step taken off, a 640 x 480 frame spans 900 to 1318
            // and a 1280 x 720 frame reaches 1518.
            int value = 1000 + x / 2 + y / 4;
            if (x >= kStepColumn)
                value -= 300;
            const bool inHole = x >= kHole.x && x < kHole.x + kHoleSide && y >= kHole.y && y < kHole.y + kHoleSide;
            // No two of these pixels touch, even diagonally: neighbour offsets change the sum by
            // 7, 13, 20 or 6, none a multiple of 101. A 2 x 2 block outside the hole therefore
            // misses at most one value and still has others to average.
            const bool speckle = (x * 7 + y * 13) % 101 == 0;
            depth[ImageRef(x, y)] = inHole || speckle ? 0 : static_cast<unsigned short>(value);
        }
    return depth;
}

// Red rises with x and green with y. On 1280 x 720 frames both pass 255 and wrap round in the
// cast; at 640 x 480 they peak at 159 and 239. Blue stays at 100, so no pixel equals the key
// colour that turns into invalid grey.
CVD::Image<CVD::Rgb<unsigned char>> syntheticColour(ImageRef size)
{
    CVD::Image<CVD::Rgb<unsigned char>> colour(size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            colour[ImageRef(x, y)] = CVD::Rgb<unsigned char>(static_cast<unsigned char>(x / 4),
                                                             static_cast<unsigned char>(y / 2), 100);
    return colour;
}

// The record outlives a run, so a second run on the same object meets the buffers of the first.
// FocusDepth relies on this.
struct Preparation {
    PerThreadStackBufferAllocator allocator;
    std::unique_ptr<SensorProperties> properties = createSensorProperties(kSensorRealsenseD435);
    PyramidResources record;
    float meanDepth = 0.0f;
    float clampedMeanDepth = 0.0f;

    // The order matters: clamping changes depths and their counts, so it has to come before the
    // derived images, and packing copies from the levels and gradients that must exist by then.
    void run(const CVD::Image<CVD::Rgb<unsigned char>>& colour, const CVD::Image<unsigned short>& depth, int parts,
             ThreadPool* pool)
    {
        CVD::buildGreyPyramidFromColour(record, colour, 2, &allocator, false, false, true);
        CVD::rebuildDepthPyramid(record, depth, 2, &allocator, &meanDepth, false, false, parts, pool);
        // The range of 300 to 4000 contains every synthetic depth, so clamping removes nothing
        // here and both mean depths should agree.
        CVD::clampDepthPyramid(record, 4000, 300, parts, pool, &clampedMeanDepth);
        CVD::buildPyramids(record, &allocator, pool);
        // The size of level 0, twice the camera frame: 640 x 480 gives 1280 x 960, and level L is
        // that shifted right by L, so level 2 is 320 x 240. Packing refuses a base that does not
        // fit the weight image.
        const ImageRef base(depth.size().x * 2, depth.size().y * 2);
        CVD::packPyramidTexels(record, *properties, base, parts, pool);
    }
};

// Counts missing depths independently of the record, as a check on its own statistics.
int zerosOf(const CVD::SubImage<unsigned short>& image)
{
    int zeros = 0;
    for (int y = 0; y < image.size().y; ++y)
        for (int x = 0; x < image.size().x; ++x)
            zeros += image[ImageRef(x, y)] == 0;
    return zeros;
}

TEST(FramePreparation, ASyntheticFrameIsPreparedLevelByLevel)
{
    const ImageRef camera(640, 480);
    Preparation prepared;
    prepared.run(syntheticColour(camera), syntheticDepth(camera), 2, &sharedPool());
    const PyramidResources& r = prepared.record;

    for (int level = 0; level < 10; ++level) {
        SCOPED_TRACE(level);
        // Six levels, from 320 x 240 at level 2 to 10 x 7 at level 7. The next would be 5 x 3 and
        // is not built.
        const bool built = level >= 2 && level <= 7;
        // Shifting drops remainders just as repeated halving does: at level 7, 480 >> 6 is 7.
        const ImageRef size = built ? ImageRef(640 >> (level - 1), 480 >> (level - 1)) : ImageRef();
        EXPECT_EQ(r.depthLevels[level].size(), size);
        EXPECT_EQ(r.greyLevels[level].size(), size);
        EXPECT_EQ(r.flagLevels[level].size(), size);
        EXPECT_EQ(r.depthGradientLevels[level].size(), size);
        if (!built) {
            // An absent level counts as wholly invalid, not as free of missing pixels.
            EXPECT_EQ(r.invalidFraction[level], 1.0f);
            continue;
        }
        EXPECT_EQ(r.packedDGMLevels[level].size(), size);
        EXPECT_EQ(r.packedGGLevels[level].size(), size);
        // The statistics describe the level as it is.
        const int zeros = zerosOf(r.depthLevels[level]);
        EXPECT_EQ(r.invalidCount[level], zeros);
        EXPECT_FLOAT_EQ(r.invalidFraction[level], static_cast<float>(zeros) / (size.x * size.y));
        // Texels carry the planes they were packed from.
        const ImageRef probe(size.x / 3, size.y / 3);
        EXPECT_EQ(r.packedDGMLevels[level][probe].depth, r.depthLevels[level][probe]);
        EXPECT_EQ(r.packedDGMLevels[level][probe].gradientX, r.depthGradientLevels[level][probe][0]);
        EXPECT_EQ(r.packedGGLevels[level][probe].grey, r.greyLevels[level][probe]);
        EXPECT_EQ(r.packedGGLevels[level][probe].gradientX, r.greyGradientLevels[level][probe][0]);
    }
    // Level 2 halves the camera image: the 20 x 20 hole leaves 10 x 10 holes,
    // single missing pixels are averaged over by their blocks.
    EXPECT_EQ(r.invalidCount[2], 100);
    // The hole is 20 / 4 = 5 pixels wide at level 3, hence 25. A level-7 pixel spans 64 camera
    // pixels, more than the hole, so valid depth around it fills the block.
    EXPECT_EQ(r.invalidCount[3], 25);
    EXPECT_EQ(r.invalidCount[7], 0);

    // On the plane, away from the step and the hole, the depth gradient is
    // twice the slope per level pixel: 0.5 mm per camera pixel across, 0.25
    // down, a level-L pixel spanning 2^(L - 1) camera pixels.
    for (int level = 2; level <= 5; ++level) {
        // Camera position (250, 350) stays clear of the step at 400 and of the hole even at level
        // 5, where a pixel and its neighbours span columns 224 to 271.
        const ImageRef onPlane(250 >> (level - 1), 350 >> (level - 1));
        const auto gradient = r.depthGradientLevels[level][onPlane];
        // At level 2 this expects 2 across and 1 down, at level 5 16 and 8. The tolerance of 1
        // absorbs the rounding to whole millimetres.
        EXPECT_NEAR(gradient[0], 1 << (level - 1), 1) << level;
        EXPECT_NEAR(gradient[1], 1 << (level - 2), 1) << level;
        // The first flag marks a depth edge, the second a pixel without a usable gradient. Plain
        // sloping surface sets neither.
        EXPECT_EQ(r.flagLevels[level][onPlane][0], 0) << level;
        EXPECT_EQ(r.flagLevels[level][onPlane][1], 0) << level;
    }
    // The step is an edge at the finest level; the hole has no gradients.
    EXPECT_EQ(r.flagLevels[2][ImageRef(kStepColumn / 2, 200)][0], 1);
    // At level 2 the hole covers 50 to 59 both ways, so this pixel and its direct neighbours have
    // no depth.
    EXPECT_EQ(r.flagLevels[2][ImageRef(55, 55)][1], 1);
    // Grey: green rises by 1 every 2 rows.
    EXPECT_GT(r.greyGradientLevels[2][ImageRef(60, 100)][1], 0);

    // Mean depths: the level nearest 70 pixels (10 x 7) holds the plane's
    // average, about 1000 + 320 / 2 + 240 / 4 less the step's share.
    EXPECT_NEAR(prepared.meanDepth, prepared.clampedMeanDepth, 0.5f);
    // The step lowers 240 of 640 columns by 300, about 112 on average. Seven rows of 64 camera
    // pixels cover only 448 rows, so the mean comes to about 1103, close above this bound.
    EXPECT_GT(prepared.meanDepth, 1100.0f);
    EXPECT_LT(prepared.meanDepth, 1250.0f);
    EXPECT_GT(r.focusDepth, 1000.0f);
    EXPECT_LT(r.focusDepth, 1300.0f);
    EXPECT_EQ(r.focusWeightImage.size(), ImageRef(40, 30));
    // The grey pyramid holds the same levels.
    EXPECT_EQ(r.greyPyramid.getImageAtLevel(4)[ImageRef(7, 7)], r.greyLevels[4][ImageRef(7, 7)]);
}

TEST(FramePreparation, TheSensorFrameSizesBuildCompletely)
{
    for (ImageRef camera : {ImageRef(640, 480), ImageRef(1280, 720)}) {
        SCOPED_TRACE(camera.x);
        Preparation prepared;
        ASSERT_NO_THROW(prepared.run(syntheticColour(camera), syntheticDepth(camera), 4, &sharedPool()));
        int levels = 0;
        for (int level = 0; level < 10; ++level)
            levels += prepared.record.packedDGMLevels[level].size().x > 0;
        // A 1280 x 720 frame has one level more: level 8 is 10 x 5, while the smaller frame
        // reaches 10 pixels across at level 7.
        EXPECT_EQ(levels, camera.x == 640 ? 6 : 7);
    }
}

// The grey and depth levels of a frame from level 2 up, without the derived
// images.
void prepareFramePyramidLevelsOnly(PyramidResources& record, ImageRef size, BufferAllocator& allocator)
{
    CVD::buildGreyPyramidFromColour(record, syntheticColour(size), 2, &allocator, false, false, true);
    CVD::rebuildDepthPyramid(record, syntheticDepth(size), 2, &allocator, nullptr, false, false, 1, nullptr);
}

template <typename T>
bool sameFramePyramidLevelBytes(const CVD::Image<T>& a, const CVD::Image<T>& b)
{
    // Sizes must agree first, since the loop below reads both images with the extent of a. Two
    // empty images count as equal, which covers levels that neither record built.
    if (a.size() != b.size())
        return false;
    // Compared row by row because the stride may exceed the width, and bytes between rows carry no
    // pixels.
    for (int y = 0; y < a.size().y; ++y)
        if (std::memcmp(a.data() + std::ptrdiff_t(y) * a.stride(), b.data() + std::ptrdiff_t(y) * b.stride(),
                        sizeof(T) * std::size_t(a.size().x)) != 0)
            return false;
    return true;
}

// A user that reads the derived images only from some level up gets there
// the bytes of the full build, on frames whose levels halve with and without
// remainders, with and without a pool; below that level nothing is left.
TEST(FramePreparation, DerivedLevelsFromALaterLevelHoldTheBytesOfTheFullBuild)
{
    // 640 x 480 halves evenly down to 20 x 15, while 98 x 74 is already odd at level 2 with 49 x
    // 37. Starting at 0 must equal the full build, and 10 lies past the coarsest level of these
    // frames.
    for (ImageRef size : {ImageRef(640, 480), ImageRef(1280, 720), ImageRef(202, 150), ImageRef(98, 74)})
        for (int firstDerived : {0, 3, 4, 6, 10})
            for (ThreadPool* pool : {static_cast<ThreadPool*>(nullptr), &sharedPool()}) {
                SCOPED_TRACE(std::to_string(size.x) + " x " + std::to_string(size.y) + ", from level " +
                             std::to_string(firstDerived) + (pool ? ", pool" : ", no pool"));
                PerThreadStackBufferAllocator allocator;
                // Two fresh records with the same input, so a difference can only come from the
                // last argument of buildPyramids, and an empty level was not emptied from older
                // content.
                PyramidResources full, lean;
                prepareFramePyramidLevelsOnly(full, size, allocator);
                prepareFramePyramidLevelsOnly(lean, size, allocator);
                CVD::buildPyramids(full, &allocator, pool);
                CVD::buildPyramids(lean, &allocator, pool, firstDerived);
                for (int level = 0; level < PyramidResources::kLevels; ++level) {
                    SCOPED_TRACE("level " + std::to_string(level));
                    if (level >= firstDerived) {
                        EXPECT_TRUE(sameFramePyramidLevelBytes(full.greyGradientLevels[level], lean.greyGradientLevels[level]));
                        EXPECT_TRUE(sameFramePyramidLevelBytes(full.depthGradientLevels[level], lean.depthGradientLevels[level]));
                        EXPECT_TRUE(sameFramePyramidLevelBytes(full.flagLevels[level], lean.flagLevels[level]));
                    } else {
                        EXPECT_EQ(lean.greyGradientLevels[level].size(), ImageRef());
                        EXPECT_EQ(lean.depthGradientLevels[level].size(), ImageRef());
                        EXPECT_EQ(lean.flagLevels[level].size(), ImageRef());
                    }
                }
                // The focus depth may not depend on where the derived levels start, even when none
                // of the frame's levels is derived. Comparing bytes demands the same bits, not
                // just a close value.
                EXPECT_EQ(std::memcmp(&full.focusDepth, &lean.focusDepth, sizeof(float)), 0);
            }
}

TEST(FramePreparation, LevelsDownToTwoByOnePixelBuildWithoutGradients)
{
    // Depth levels 2 to 9 of a 640 x 480 camera, each half of the one before,
    // down to 5 x 3 and 2 x 1 pixels.
    PerThreadStackBufferAllocator allocator;
    PyramidResources record;
    CVD::Image<unsigned short> level(ImageRef(320, 240));
    CVD::Image<unsigned short> depth = syntheticDepth(ImageRef(640, 480));
    CVD::halfSampleDepth(depth, 0, 100000, level);
    for (int l = 2; l < 10; ++l) {
        // Levels are set by hand because the normal build of a 640 x 480 frame ends at 10 x 7.
        record.depthLevels[l] = level;
        record.greyLevels[l] = CVD::Image<unsigned short>(level.size(), 128);
        CVD::Image<unsigned short> next(ImageRef(level.size().x / 2, level.size().y / 2));
        // Halving 2 x 1 after level 9 gives a height of 0, and there is nothing to sample into.
        if (next.size().x > 0 && next.size().y > 0)
            CVD::halfSampleDepth(level, 0, 100000, next);
        level = next;
    }
    ASSERT_EQ(record.depthLevels[9].size(), ImageRef(2, 1));
    ASSERT_NO_THROW(CVD::buildPyramids(record, &allocator, &sharedPool()));
    {
        // With 2 x 1 pixels no position has neighbours on both sides in either direction, so
        // gradients fall back to zero.
        const int l = 9;
        const ImageRef size = record.depthLevels[l].size();
        EXPECT_EQ(record.flagLevels[l].size(), size);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                EXPECT_EQ(record.depthGradientLevels[l][ImageRef(x, y)], TooN::makeVector<short>(0, 0));
                EXPECT_EQ(record.greyGradientLevels[l][ImageRef(x, y)], TooN::makeVector<short>(0, 0));
                // The flag tells a missing gradient from a truly flat surface, which would also
                // read zero.
                EXPECT_EQ(record.flagLevels[l][ImageRef(x, y)][1], 1);
            }
    }
    // 5 x 3 still has gradients in its middle row.
    EXPECT_EQ(record.flagLevels[8].size(), ImageRef(5, 3));
    EXPECT_EQ(record.focusWeightImage.size(), ImageRef(40, 30));
}

TEST(FramePreparation, RefusesDepthLevelsWithoutTenPixels)
{
    PerThreadStackBufferAllocator allocator;
    PyramidResources record;
    // Nine pixels, one short of the ten needed, and the only depth level in the record.
    record.depthLevels[3] = CVD::Image<unsigned short>(ImageRef(3, 3), 1000);
    striped_tests::expectInternalError(CVD::frame_pyramid_lines::kNoUsableDepthLevel,
                                       [&] { CVD::buildPyramids(record, &allocator, nullptr); });
    // The refusal comes before this level's flag image is created.
    EXPECT_EQ(record.flagLevels[3].size(), ImageRef());
}

TEST(FramePreparation, PackingRefusesWeightsOfAnotherSize)
{
    Preparation prepared;
    // This run succeeds and leaves weights that suit a base of 1280 x 960. Only the base changes
    // in the call below.
    prepared.run(syntheticColour(ImageRef(640, 480)), syntheticDepth(ImageRef(640, 480)), 1, nullptr);
    striped_tests::expectInternalError(CVD::frame_pyramid_lines::kWeightImageSize, [&] {
        CVD::packPyramidTexels(prepared.record, *prepared.properties, ImageRef(640, 480), 1, nullptr);
    });
}

TEST(ClampDepthPyramid, ClearsDepthsOutsideTheRangeAndRecounts)
{
    PyramidResources record;
    // One value just outside and one exactly on each limit, to show that both limits belong to the
    // range.
    record.depthLevels[2] = imageOf<unsigned short>(4, 1, {4001, 299, 4000, 300});
    // A mean no depth could give, so an untouched output can be recognised.
    float mean = -1.0f;
    CVD::clampDepthPyramid(record, 0, 0, 1, nullptr, &mean);
    EXPECT_EQ(mean, -1.0f);  // no range: nothing happens
    EXPECT_EQ(record.invalidCount[2], 0);
    CVD::clampDepthPyramid(record, 4000, 300, 1, nullptr, &mean);
    EXPECT_EQ(record.invalidCount[2], 2);
    EXPECT_EQ(record.invalidFraction[2], 0.5f);
    // Only 4000 and 300 remain, and cleared pixels do not enter the mean: (4000 + 300) / 2 = 2150.
    EXPECT_EQ(mean, 2150.0f);
}

TEST(GreyPyramidFromColour, TheKeyColourBecomesInvalidGrey)
{
    PerThreadStackBufferAllocator allocator;
    PyramidResources record;
    CVD::Image<CVD::Rgb<unsigned char>> colour(ImageRef(64, 48), CVD::Rgb<unsigned char>(245, 59, 229));
    CVD::buildGreyPyramidFromColour(record, colour, 1, &allocator, false, false, false);
    EXPECT_EQ(record.greyLevels[1][ImageRef(5, 5)], 0xFFFF);
    // A level-3 pixel gathers 4 x 4 level-1 pixels, all invalid here, so the marker must survive
    // halving and not turn into ordinary grey.
    EXPECT_EQ(record.greyLevels[3][ImageRef(2, 2)], 0xFFFF);
}

TEST(FocusDepth, IsRenderedOncePerFrameSize)
{
    const ImageRef camera(640, 480);
    Preparation prepared;
    prepared.run(syntheticColour(camera), syntheticDepth(camera), 1, nullptr);
    // The address stands for the rendered image: if the second frame of the same size gets the
    // same buffer, the weights were kept and not allocated anew.
    const unsigned char* weights = prepared.record.focusWeightImage.data();
    prepared.run(syntheticColour(camera), syntheticDepth(camera), 1, nullptr);
    EXPECT_EQ(prepared.record.focusWeightImage.data(), weights);
}

} // namespace
