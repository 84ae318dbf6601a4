#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>

#include "core/PerThreadStackBufferAllocator.h"
#include "imaging/kernels/DepthOutlierFilter.h"
#include "imaging/kernels/IntensityPyramids.h"
#include "imaging/Histograms.h"
#include "imaging/kernels/tests/KernelTestSupport.h"
#include "imaging/pyramids/SimpleImagePyramid.h"

using namespace kernel_tests;

namespace {

using Levels = std::array<CVD::Image<unsigned short>, 10>;

TEST(BuildIntensityPyramid, A640x480SourceBuildsSixLevelsAndAveragesLevelSix)
{
    PerThreadStackBufferAllocator allocator;
    CVD::Image<unsigned short> grey(ImageRef(640, 480), 0);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            grey[ImageRef(x, y)] = static_cast<unsigned short>(x < 320 ? 40 : 200);
    Levels levels;
    float mean = -1.0f;
    EXPECT_EQ(CVD::buildIntensityPyramid(grey, -1, 0, 0, false, false, &allocator, levels.data(), 10, &mean, nullptr,
                                         nullptr),
              6);
    EXPECT_EQ(levels[6].size(), ImageRef(10, 7));
    EXPECT_EQ(mean, 120.0f);
    EXPECT_EQ(levels[7].size(), ImageRef());
}

TEST(BuildIntensityPyramid, KeyPixelsStayOutOfEveryMean)
{
    PerThreadStackBufferAllocator allocator;
    CVD::Image<unsigned short> grey(ImageRef(64, 48), 100);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 33; ++x)
            grey[ImageRef(x, y)] = 65535;
    Levels levels;
    float mean = -1.0f;
    CVD::buildIntensityLevels(grey, 65535, 0, 0, false, false, &allocator, levels.data(), 10, &mean, nullptr, nullptr);
    EXPECT_EQ(levels[1][ImageRef(3, 3)], 65535);  // blocks of key pixels stay key
    EXPECT_EQ(levels[1][ImageRef(16, 3)], 100);   // the border block averages its real pixel
    EXPECT_EQ(mean, 100.0f);
}

TEST(BuildIntensityPyramid, SmoothingStaysBelow255AndKeepsKeys)
{
    PerThreadStackBufferAllocator allocator;
    for (int key : {-1, 65535}) {
        CVD::Image<unsigned short> grey(ImageRef(32, 24), 255);
        if (key >= 0)
            grey[ImageRef(5, 5)] = 65535;
        Levels levels;
        CVD::buildIntensityPyramid(grey, key, 0, 0, false, true, &allocator, levels.data(), 10, nullptr, nullptr,
                                   nullptr);
        EXPECT_EQ(levels[0][ImageRef(20, 20)], 254) << key;
        if (key >= 0) {
            EXPECT_EQ(levels[0][ImageRef(5, 5)], 65535);
        }
    }
}

TEST(BuildIntensityPyramid, TheSimplePyramidMatchesTheLevelArray)
{
    PerThreadStackBufferAllocator allocator;
    CVD::Image<unsigned short> grey(ImageRef(160, 120));
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            grey[ImageRef(x, y)] = static_cast<unsigned short>((x * 3 + y) % 256);
    Levels levels;
    CVD::Image<unsigned short> firstCopy;
    CVD::buildIntensityLevels(grey, 65535, 1, 2, true, false, &allocator, levels.data(), 10, nullptr, nullptr,
                              &firstCopy);
    SimpleImagePyramid<unsigned short> pyramid;
    CVD::buildSimpleIntensityPyramidAllocating(grey, 65535, 1, 2, true, false, &allocator, pyramid, nullptr, nullptr,
                                               nullptr);
    EXPECT_EQ(pyramid.firstLevel(), 2);
    for (int level = 2; level <= 5; ++level)
        EXPECT_EQ(pyramid.getImageAtLevel(level)[ImageRef(3, 2)], levels[level][ImageRef(3, 2)]) << level;
    EXPECT_EQ(firstCopy.size(), ImageRef(80, 60));
    EXPECT_EQ(levels[1].data(), nullptr);
}

TEST(HalfSampleMean, TruncatesAndSaturatesInsteadOfWrapping)
{
    const auto source = imageOf<unsigned short>(4, 2, {1, 2, 40000, 40000, 2, 2, 40000, 40000});
    CVD::Image<unsigned short> destination(ImageRef(2, 1), 0);
    CVD::halfSampleMean<unsigned short>(source, destination, 0);
    EXPECT_EQ(destination[ImageRef(0, 0)], 1);
    EXPECT_EQ(destination[ImageRef(1, 0)], 16383);  // 65535 / 4, not a wrapped small sum
}

TEST(FilterDepthMultiScale, KeepsAFlatWallAndRemovesAFlyingPixel)
{
    PerThreadStackBufferAllocator allocator;
    SimpleImagePyramid<unsigned short> depthPyramid;
    SimpleImagePyramid<unsigned int> weightPyramid;
    CVD::Image<unsigned short> depth(ImageRef(640, 480), 1000);
    depth[ImageRef(300, 200)] = 700;
    for (int type : {0, 1}) {
        CVD::Image<unsigned short> frame(depth.size());
        std::copy_n(depth.data(), 640 * 480, frame.data());
        CVD::filterDepthMultiScale(frame, depthPyramid, weightPyramid, 4, 0.024f, type, &allocator, 4, &sharedPool(),
                                   nullptr);
        EXPECT_EQ(frame[ImageRef(300, 200)], 0) << type;
        EXPECT_EQ(frame[ImageRef(301, 200)], 1000);
        EXPECT_EQ(CVD::countNonZero<unsigned short>(frame), 640 * 480 - 1);
        // Level 0 of the pyramid is the depth before the removal.
        EXPECT_EQ(depthPyramid.getImageAtLevel(0)[ImageRef(300, 200)], 700);
        EXPECT_EQ(weightPyramid.getImageAtLevel(4)[ImageRef(3, 3)], 256u);
    }
}

TEST(FilterDepthMultiScale, StripedAndSerialRunsAgree)
{
    PerThreadStackBufferAllocator allocator;
    std::mt19937 rng(5);
    CVD::Image<unsigned short> depth(ImageRef(320, 240));
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            depth[ImageRef(x, y)] = striped_tests::randomDepth(rng);
    CVD::Image<unsigned short> serial(depth.size()), striped(depth.size());
    std::copy_n(depth.data(), 320 * 240, serial.data());
    std::copy_n(depth.data(), 320 * 240, striped.data());
    SimpleImagePyramid<unsigned short> dp1, dp2;
    SimpleImagePyramid<unsigned int> wp1, wp2;
    CVD::filterDepthMultiScale(serial, dp1, wp1, 3, 0.024f, 0, &allocator, 1, nullptr, nullptr);
    CVD::filterDepthMultiScale(striped, dp2, wp2, 3, 0.024f, 0, &allocator, 4, &sharedPool(), nullptr);
    EXPECT_EQ(0, std::memcmp(serial.data(), striped.data(), 320 * 240 * sizeof(unsigned short)));
}

TEST(FilterDepthMultiScale, RefusesUnknownTypesAndLevelsBeyondThePyramid)
{
    PerThreadStackBufferAllocator allocator;
    SimpleImagePyramid<unsigned short> depthPyramid;
    SimpleImagePyramid<unsigned int> weightPyramid;
    CVD::Image<unsigned short> depth(ImageRef(64, 48), 1000);
    striped_tests::expectInternalError(CVD::depth_outlier_lines::kBadRemovalType, [&] {
        CVD::filterDepthMultiScale(depth, depthPyramid, weightPyramid, 2, 0.02f, 2, &allocator, 1, nullptr, nullptr);
    });
    striped_tests::expectInternalError(CVD::depth_outlier_lines::kSupportedLevelMissing, [&] {
        CVD::filterDepthMultiScale(depth, depthPyramid, weightPyramid, 7, 0.02f, 0, &allocator, 1, nullptr, nullptr);
    });
    EXPECT_EQ(CVD::countNonZero<unsigned short>(depth), 64 * 48);

    // A one-pixel frame compares against its own level 0.
    CVD::Image<unsigned short> single(ImageRef(1, 1), 1000);
    CVD::filterDepthMultiScale(single, depthPyramid, weightPyramid, 0, 0.02f, 0, &allocator, 1, nullptr, nullptr);
    EXPECT_EQ(single[ImageRef(0, 0)], 1000);
}

// Pyramids whose depth at level k, (x, y) is 1000 k + 10 y + x, so that a
// result names the level and position it came from; every weight starts at
// `weight`.
struct TaggedPyramids {
    SimpleImagePyramid<unsigned short> depth;
    SimpleImagePyramid<unsigned int> weight;

    TaggedPyramids(ImageRef size, unsigned int initialWeight)
    {
        depth.allocate(size, 0);
        weight.allocate(size, 0);
        for (int k = 0; depth.hasLevel(k); ++k) {
            CVD::SubImage<unsigned short>& d = depth.getImageAtLevel(k);
            CVD::SubImage<unsigned int>& w = weight.getImageAtLevel(k);
            for (int y = 0; y < d.size().y; ++y)
                for (int x = 0; x < d.size().x; ++x) {
                    d[ImageRef(x, y)] = static_cast<unsigned short>(1000 * k + 10 * y + x);
                    w[ImageRef(x, y)] = initialWeight;
                }
        }
    }
    void setWeight(int level, ImageRef at, unsigned int value) { weight.getImageAtLevel(level)[at] = value; }
};

// A pixel whose weight is below int(4^level * fraction + 0.5) takes the depth
// of the next coarser level with enough weight at its (clamped) position, and
// of the last of at most five gathered levels when none has.
TEST(FillDepthFromSupportedLevels, FallsBackToTheFirstSupportedCoarserLevel)
{
    // 40 x 30: level 2 is 10 x 7, level 3 5 x 3, level 4 2 x 1; level 5 has
    // no pixels, so levels 2 to 4 are gathered. At level 2 the support
    // needed is int(16 * 0.2 + 0.5) = 3, with fraction 0.1 it is 2.
    TaggedPyramids pyramids(ImageRef(40, 30), 3);
    pyramids.setWeight(2, ImageRef(0, 0), 2);
    pyramids.setWeight(2, ImageRef(2, 2), 2);
    pyramids.setWeight(3, ImageRef(1, 1), 2);
    pyramids.setWeight(2, ImageRef(9, 6), 0);
    pyramids.setWeight(3, ImageRef(4, 2), 0);
    pyramids.setWeight(4, ImageRef(1, 0), 0); // the last level is taken without support
    pyramids.setWeight(2, ImageRef(6, 1), 1);
    const struct {
        float fraction;
        ImageRef pixel;
        unsigned short expected;
    } cases[] = {
        {0.2f, {4, 4}, 2044},  // supported where it is
        {0.2f, {0, 0}, 3000},  // weight 2 < 3: level 3 at (0, 0)
        {0.1f, {0, 0}, 2000},  // weight 2 meets the lower need of 2
        {0.2f, {6, 1}, 3003},  // level 3 at (3, 0)
        {0.2f, {2, 2}, 4000},  // levels 2 and 3 short: level 4 at (0, 0)
        {0.2f, {9, 6}, 4001},  // level 3 read clamped to row 2, level 4 to (1, 0)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fraction << " at " << c.pixel.x << ", " << c.pixel.y);
        CVD::Image<unsigned short> out(ImageRef(10, 7), 0);
        CVD::fillDepthFromSupportedLevels(pyramids.depth, pyramids.weight, 2, c.fraction, out);
        EXPECT_EQ(out[c.pixel], c.expected);
    }

    // No support anywhere: at most five levels (1 to 5) are tried, never a sixth.
    TaggedPyramids unsupported(ImageRef(256, 256), 0);
    CVD::Image<unsigned short> out(ImageRef(128, 128), 0);
    CVD::fillDepthFromSupportedLevels(unsupported.depth, unsupported.weight, 1, 0.2f, out);
    EXPECT_EQ(out[ImageRef(0, 0)], 5000);
    EXPECT_EQ(out[ImageRef(127, 127)], 5077);
    EXPECT_EQ(out[ImageRef(40, 17)], 5000 + 10 * (17 >> 4) + (40 >> 4));
}

// The documented smoothing, written out plainly: a 3 x 3 box sum, vertical
// then horizontal, in which a pixel whose window meets a hole or the border
// keeps 3 times its own value.
void maskedBoxSumReference(CVD::Image<int>& image, const CVD::Image<unsigned char>& holes)
{
    const ImageRef size = image.size();
    const auto masked = [&](int x, int y) {
        return x < 0 || y < 0 || x >= size.x || y >= size.y || holes[ImageRef(x, y)] != 0;
    };
    CVD::Image<int> vertical(size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            if (masked(x, y - 1) || masked(x, y) || masked(x, y + 1))
                vertical[ImageRef(x, y)] = 3 * image[ImageRef(x, y)];
            else
                vertical[ImageRef(x, y)] =
                    image[ImageRef(x, y - 1)] + image[ImageRef(x, y)] + image[ImageRef(x, y + 1)];
        }
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            if (masked(x - 1, y) || masked(x, y) || masked(x + 1, y))
                image[ImageRef(x, y)] = 3 * vertical[ImageRef(x, y)];
            else
                image[ImageRef(x, y)] =
                    vertical[ImageRef(x - 1, y)] + vertical[ImageRef(x, y)] + vertical[ImageRef(x + 1, y)];
        }
}

int scaledBy81th(int value)
{
    return static_cast<int>(static_cast<float>(value) * (1.0f / 81.0f) + 0.5f);
}

// On a frame full of holes the coarse levels are the weighted block means
// (exact here: every 4 x 4 block has one depth), smoothed from the comparison
// level on - twice for type 0, four times and rescaled for type 1 - without
// filling a hole or letting one bleed into its neighbours.
TEST(FilterDepthMultiScale, SmoothsTheCoarseLevelsAroundTheirHoles)
{
    constexpr int kSide = 80;
    const auto blockDepth = [](int bx, int by) { return 600 + 37 * bx + 53 * by + (bx * by % 7) * 11; };
    // A hole pattern: single missing pixels everywhere, and whole 4 x 4
    // blocks missing so that level 2 has holes of its own.
    const auto blockIsHole = [](int bx, int by) { return (bx * 3 + by * 5) % 7 == 0; };
    CVD::Image<unsigned short> depth(ImageRef(kSide, kSide));
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const bool pixelHole = (x * 7 + y * 3) % 5 == 0;
            depth[ImageRef(x, y)] =
                (pixelHole || blockIsHole(x / 4, y / 4)) ? 0 : static_cast<unsigned short>(blockDepth(x / 4, y / 4));
        }

    CVD::Image<int> level2(ImageRef(20, 20));
    CVD::Image<unsigned char> holes(ImageRef(20, 20));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool hole = blockIsHole(x, y);
            level2[ImageRef(x, y)] = hole ? 0 : blockDepth(x, y);
            holes[ImageRef(x, y)] = hole ? 1 : 0;
        }

    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        CVD::Image<int> expected(level2.size());
        std::copy_n(level2.data(), 400, expected.data());
        for (int pass = 0; pass < (type == 0 ? 2 : 4); ++pass)
            maskedBoxSumReference(expected, holes);
        for (int i = 0; i < 400; ++i) {
            int value = expected.data()[i];
            if (type == 1)
                value = scaledBy81th(value);
            expected.data()[i] = holes.data()[i] != 0 ? 0 : scaledBy81th(value);
        }

        PerThreadStackBufferAllocator allocator;
        SimpleImagePyramid<unsigned short> depthPyramid;
        SimpleImagePyramid<unsigned int> weightPyramid;
        CVD::Image<unsigned short> frame(depth.size());
        std::copy_n(depth.data(), kSide * kSide, frame.data());
        CVD::filterDepthMultiScale(frame, depthPyramid, weightPyramid, 1, 0.024f, type, &allocator, 1, nullptr,
                                   nullptr);
        const CVD::SubImage<unsigned short>& smoothed = depthPyramid.getImageAtLevel(2);
        const CVD::SubImage<unsigned int>& weights = weightPyramid.getImageAtLevel(2);
        int changed = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const ImageRef at(x, y);
                ASSERT_EQ(smoothed[at], expected[at]) << x << ", " << y;
                changed += smoothed[at] != level2[at] ? 1 : 0;
                if (blockIsHole(x, y)) {
                    EXPECT_EQ(weights[at], 0u);
                }
            }
        EXPECT_GT(changed, 20) << "the fixture must exercise the smoothing";
        // Level 1 lies below the comparison level: weighted means, unsmoothed.
        EXPECT_EQ(depthPyramid.getImageAtLevel(1)[ImageRef(2, 2)], blockDepth(1, 1));
        EXPECT_EQ(depthPyramid.getImageAtLevel(0)[ImageRef(5, 0)], depth[ImageRef(5, 0)]);
    }
}

} // namespace

namespace {

TEST(BuildIntensityLevelsFromColour, GreyIsTheWeightedMeanAndTheKeyColourIsKey)
{
    PerThreadStackBufferAllocator allocator;
    CVD::Image<CVD::Rgb<unsigned char>> colour(ImageRef(64, 48), CVD::Rgb<unsigned char>(10, 20, 50));
    colour[ImageRef(0, 0)] = CVD::Rgb<unsigned char>(245, 59, 229);
    Levels levels;
    levels[0] = CVD::Image<unsigned short>(ImageRef(4, 4), 1);
    const int last = CVD::buildIntensityLevelsFromColour(colour, CVD::Rgb<unsigned char>(245, 59, 229), 65535, 1, 2,
                                                         false, false, &allocator, levels.data(), 10, nullptr,
                                                         nullptr, nullptr);
    EXPECT_EQ(last, 4);  // 32 x 24, 16 x 12, 8 x 6
    EXPECT_EQ(levels[2][ImageRef(0, 0)], 25);  // (10 + 40 + 50) / 4; the key pixel is left out
    EXPECT_EQ(levels[0].data(), nullptr);       // below keepFrom: released
    EXPECT_EQ(allocator.chunks().front()->bufferCount(), 0u);
}

} // namespace
