#include <gtest/gtest.h>

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include <cmath>
#include <tuple>

#include "imaging/kernels/AlignmentResiduals.h"
#include "imaging/kernels/OuterProducts.h"
#include "imaging/kernels/ResidualClassification.h"
#include "imaging/kernels/ResidualStatistics.h"
#include "imaging/kernels/WarpValidity.h"
#include "imaging/kernels/tests/KernelTestSupport.h"

// The values the alignment and optimisation kernels must produce on small
// hand-made inputs, including the limits where a plain reading of the
// formulas would overflow, wrap or divide by zero.

using namespace kernel_tests;
using CVD::FlagPixel;
using Gradient = TooN::Vector<2, short>;

namespace {

template <typename T>
void fillAll(CVD::SubImage<T>& image, T value)
{
    for (int y = 0; y < image.size().y; ++y)
        for (int x = 0; x < image.size().x; ++x)
            image[ImageRef(x, y)] = value;
}

FlagPixel flags(unsigned char c0, unsigned char c1)
{
    return TooN::makeVector<unsigned char>(c0, c1);
}

TEST(SampleDepthBilinear, InterpolatesOnlyBetweenFullNeighbourhoods)
{
    auto depth = imageOf<unsigned short>(4, 4, {0, 0, 0, 0,  //
                                                0, 100, 200, 0, //
                                                0, 300, 400, 0, //
                                                0, 0, 0, 0});
    EXPECT_EQ(CVD::sampleDepthBilinear(depth, 1.5f, 1.5f), 250);
    // Holes among the four: the nearest pixel, else the first valid one.
    auto sparse = imageOf<unsigned short>(3, 3, {0, 700, 0, 800, 0, 0, 0, 0, 0});
    EXPECT_EQ(CVD::sampleDepthBilinear(sparse, 0.4f, 0.4f), 700);
    auto corner = imageOf<unsigned short>(3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 900});
    EXPECT_EQ(CVD::sampleDepthBilinear(corner, 1.5f, 1.5f), 900);
    // The right and lower margins, negative and not-a-number positions.
    CVD::Image<unsigned short> flat(ImageRef(5, 4), 1000);
    EXPECT_EQ(CVD::sampleDepthBilinear(flat, 5 - 1.0005f, 1.0f), 0);
    EXPECT_EQ(CVD::sampleDepthBilinear(flat, 5 - 1.002f, 1.0f), 1000);
    EXPECT_EQ(CVD::sampleDepthBilinear(flat, -0.0001f, 1.0f), 0);
    EXPECT_EQ(CVD::sampleDepthBilinear(flat, NAN, 1.0f), 0);
    EXPECT_EQ(CVD::sampleDepthBilinear(flat, 1.0f, NAN), 0);
}

TEST(MarkWarpFoldOver, FlagsFoldsAndTheUndifferencedBorderOnly)
{
    const ImageRef size(6, 5);
    CVD::Image<TooN::Vector<2, float>> identity(size), mirrored(size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            identity[ImageRef(x, y)] = TooN::makeVector<float>(x, y);
            mirrored[ImageRef(x, y)] = TooN::makeVector<float>(-x, y);
        }
    CVD::Image<TooN::Vector<4, float>> jacobian(size);
    CVD::Image<FlagPixel> mask(size, flags(0, 0));
    int folds = -1;
    CVD::markWarpFoldOver(identity, jacobian, mask, 1, size, folds, ImageRef(0, 0), 1, nullptr);
    EXPECT_EQ(folds, 0);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            EXPECT_EQ(mask[ImageRef(x, y)][1], (x == size.x - 1 || y == size.y - 1) ? 1 : 0) << x << "," << y;

    fillAll(mask, flags(0, 0));
    CVD::markWarpFoldOver(mirrored, jacobian, mask, 1, size, folds, ImageRef(0, 0), 1, nullptr);
    EXPECT_EQ(folds, (size.x - 1) * (size.y - 1));
    CVD::markWarpFoldOver(mirrored, jacobian, mask, 1, size, folds, ImageRef(0, 0), 1, nullptr);
    EXPECT_EQ(folds, 0) << "pixels flagged already are not counted again";
}

TEST(ResidualNormalisation, TableOfValues)
{
    struct Case {
        const char* what;
        unsigned short depth;
        short residual;
        int expected;
    };
    const Case normalised[] = {{"too near", 99, 5, 250}, {"at 100 mm", 100, -20, 100},
                               {"capped", 1000, 600, 250}, {"truncated", 1000, 3, 1}, {"no depth", 0, 3, 250}};
    for (const Case& c : normalised) {
        auto depth = imageOf<unsigned short>(1, 1, {c.depth});
        auto residual = imageOf<short>(1, 1, {c.residual});
        CVD::Image<FlagPixel> mask(ImageRef(1, 1), flags(0, 0));
        CVD::Image<short> out(ImageRef(1, 1), -1);
        CVD::depthNormalisedResidual(depth, residual, mask, out, 1, 1, nullptr);
        EXPECT_EQ(out[ImageRef(0, 0)], c.expected) << c.what;
    }

    struct Weighted {
        short gx, gy;
        int c;
        int expected;
    };
    // d 1000, r 100, focal 500: g 0.5 -> 62.5 / 1.25; with c 400 damped by
    // 0.16; with g 10 the divisor is 11.
    const Weighted weighted[] = {{2, 0, 0, 50}, {2, 0, 400, 8}, {10, -30, 0, 5}};
    for (const Weighted& c : weighted) {
        auto depth = imageOf<unsigned short>(1, 1, {1000});
        auto residual = imageOf<short>(1, 1, {100});
        auto gradients = imageOf<Gradient>(1, 1, {TooN::makeVector<short>(c.gx, c.gy)});
        CVD::Image<FlagPixel> mask(ImageRef(1, 1), flags(0, 0));
        CVD::Image<short> out(ImageRef(1, 1), -1);
        CVD::weightedResidualLevel(depth, gradients, residual, mask, out, 1, 500.0f, c.c, nullptr, 0,
                                   ImageRef(0, 0), 1, nullptr);
        EXPECT_EQ(out[ImageRef(0, 0)], c.expected) << c.gx << " " << c.gy << " " << c.c;
    }

    auto depth = imageOf<unsigned short>(3, 1, {1000, 99, 1000});
    auto residual = imageOf<short>(3, 1, {-20, 1, 30000});
    CVD::Image<FlagPixel> mask(ImageRef(3, 1), flags(0, 0));
    CVD::Image<short> out(ImageRef(3, 1), -1);
    CVD::depthScaledResidual(depth, residual, mask, out, 1, 500, nullptr, 0, ImageRef(0, 0), 1, nullptr);
    EXPECT_EQ(out[ImageRef(0, 0)], 5);
    EXPECT_EQ(out[ImageRef(1, 0)], 255);
    EXPECT_EQ(out[ImageRef(2, 0)], 255);
}

TEST(ResidualNormalisation, BlockMaskSkipsWholeBlocks)
{
    const ImageRef size(8, 1);
    CVD::Image<unsigned short> depth(size, 1000);
    CVD::Image<short> residual(size, 100);
    CVD::Image<Gradient> gradients(size, TooN::makeVector<short>(0, 0));
    CVD::Image<FlagPixel> mask(size, flags(0, 0));
    auto blocks = imageOf<unsigned char>(2, 1, {0, 1});
    CVD::Image<short> out(size, -7);
    CVD::weightedResidualLevel(depth, gradients, residual, mask, out, 1, 500.0f, 0, &blocks, 2, ImageRef(0, 0), 1,
                               nullptr);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(out[ImageRef(x, 0)], x < 4 ? 62 : -7) << x;
    CVD::depthScaledResidual(depth, residual, mask, out, 1, 500, &blocks, 2, ImageRef(0, 0), 1, nullptr);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(out[ImageRef(x, 0)], x < 4 ? 25 : 255) << x;
}

TEST(RobustScale, MedianBasedScaleAndRms)
{
    CVD::Image<short> residuals(ImageRef(10, 10));
    for (int i = 0; i < 100; ++i)
        residuals[ImageRef(i % 10, i / 10)] = i < 50 ? 2 : (i < 80 ? 4 : 10);
    CVD::Image<FlagPixel> mask(residuals.size(), flags(0, 0));
    int histogram[CVD::kResidualHistogramEntries];
    float rms = 0, median = -1;
    const float scale = CVD::estimateResidualScale(residuals, mask, 1, 1, 32767, histogram, 2, 5, 255, 2.5f, false,
                                                   &rms, &median);
    EXPECT_NEAR(scale, 7.791f, 0.001f);
    EXPECT_NEAR(rms, std::sqrt(26.8f), 1e-4f);
    EXPECT_EQ(median, 2.0f);
    EXPECT_EQ(CVD::estimateResidualScale(residuals, mask, 1, 1, 32767, histogram, 2, 9, 8, 2.5f, false, &rms,
                                         &median),
              9.0f)
        << "lo wins over hi";

    // Median bin 1 gives a scale below lo.
    fillAll<short>(residuals, 1);
    EXPECT_EQ(CVD::estimateResidualScale(residuals, mask, 1, 1, 32767, histogram, 2, 5, 255, 2.5f, false, &rms,
                                         &median),
              5.0f);

    // As many samples as parameters: no estimate, median left alone.
    auto few = imageOf<short>(2, 1, {3, 32767});
    CVD::Image<FlagPixel> fewMask(few.size(), flags(0, 0));
    median = -3;
    EXPECT_EQ(CVD::estimateResidualScale(few, fewMask, 1, 1, 32767, histogram, 1, 5, 255, 2.5f, false, &rms, &median),
              0.0f);
    EXPECT_EQ(rms, 9999999.0f);
    EXPECT_EQ(median, -3.0f);
}

TEST(RobustScale, OutOfRangeResidualsStayInsideTheHistogram)
{
    auto residuals = imageOf<short>(4, 1, {-5, 300, 32000, 7});
    CVD::Image<FlagPixel> mask(residuals.size(), flags(0, 0));
    int guarded[CVD::kResidualHistogramEntries + 2];
    guarded[0] = guarded[CVD::kResidualHistogramEntries + 1] = 12345;
    float rms = 0, median = 0;
    CVD::estimateResidualScale(residuals, mask, 1, 1, 32767, guarded + 1, 1, 0, 255, 1.0f, true, &rms, &median);
    EXPECT_EQ(guarded[0], 12345);
    EXPECT_EQ(guarded[CVD::kResidualHistogramEntries + 1], 12345);
}

TEST(RobustOffsetSums, FadesBeyondTheThresholdAndDownWeightsMarkedPixels)
{
    // Absolute residuals: at T (weight 1), at 255 (weight 0), marked in
    // channel 0 (Y = 0.1, so Y^2 = 0.01), flagged (left out), invalid (left
    // out).
    auto signedR = imageOf<short>(5, 1, {-254, 255, 10, 3, 32767});
    auto absR = imageOf<short>(5, 1, {254, 255, 10, 3, 32767});
    auto mask = imageOf<FlagPixel>(5, 1, {flags(0, 0), flags(0, 0), flags(1, 0), flags(0, 1), flags(0, 0)});
    CVD::Image<unsigned char> mask2(ImageRef(5, 1), 0);
    double sumW = -1, sumWR = -1;
    CVD::robustOffsetSums(signedR, absR, mask, mask2, 1, 32767, 300.0f, sumW, sumWR, 1, nullptr);
    EXPECT_NEAR(sumW, 1.0 + 0.01, 1e-6);
    EXPECT_NEAR(sumWR, -254.0 + 10 * 0.01, 1e-4);
    // A negative scale means T = 0: the ramp starts at 0.
    auto one = imageOf<short>(1, 1, {51});
    CVD::Image<FlagPixel> clear(ImageRef(1, 1), flags(0, 0));
    CVD::Image<unsigned char> none(ImageRef(1, 1), 0);
    CVD::robustOffsetSums(one, one, clear, none, 1, 32767, -3.0f, sumW, sumWR, 1, nullptr);
    const double x = 1.0 - 51.0 / 255.0;
    EXPECT_NEAR(sumW, std::pow(x, 4), 1e-6);
}

TEST(ResidualRms, SkipsFlaggedAndRescalesVectors)
{
    auto residuals = imageOf<short>(3, 1, {3, 4, 100});
    auto mask = imageOf<FlagPixel>(3, 1, {flags(0, 0), flags(0, 0), flags(0, 1)});
    auto vectors = imageOf<Gradient>(3, 1, {TooN::makeVector<short>(7, -7), TooN::makeVector<short>(2, 2),
                                            TooN::makeVector<short>(9, 9)});
    int skipped = -1;
    float rms = 0;
    CVD::residualRms(mask, residuals, vectors, 1, 1, 32767, skipped, rms, nullptr);
    EXPECT_EQ(skipped, 1);
    EXPECT_NEAR(rms, std::sqrt(12.5f), 1e-5f);
    EXPECT_EQ(vectors[ImageRef(0, 0)], TooN::makeVector<short>(3, -4));
    EXPECT_EQ(vectors[ImageRef(2, 0)], TooN::makeVector<short>(9, 9));

    CVD::Image<FlagPixel> all(ImageRef(3, 1), flags(0, 1));
    CVD::residualRms(all, residuals, vectors, 1, 1, 32767, skipped, rms, nullptr);
    EXPECT_EQ(skipped, 3);
    EXPECT_EQ(rms, 100000000.0f);
}

TEST(OcclusionsAndCells, CountsWeightsAndCellOffsets)
{
    auto normalised = imageOf<short>(3, 1, {50, 50, 50});
    auto residual = imageOf<short>(3, 1, {-1, 0, 5});
    auto depth = imageOf<unsigned short>(3, 1, {500, 500, 500});
    CVD::Image<FlagPixel> mask(ImageRef(3, 1), flags(0, 0));
    CVD::CountOcclusionsConfig config;
    config.minResidual = 10;
    config.negate = true;
    int count = -1;
    CVD::countOcclusions(normalised, residual, depth, mask, config, count, 1, nullptr);
    EXPECT_EQ(count, 1);
    config.weighted = true;
    config.weightNumerator = 1500;
    config.weightCap = 1.5f;
    CVD::countOcclusions(normalised, residual, depth, mask, config, count, 1, nullptr);
    EXPECT_EQ(count, 2);
    depth[ImageRef(0, 0)] = 0;
    CVD::countOcclusions(normalised, residual, depth, mask, config, count, 1, nullptr);
    EXPECT_EQ(count, 0);

    // Cells of a 2 x 1 grid over 4 x 1 pixels: differences -3 and -2 give -2;
    // an empty cell gives 0.
    auto a = imageOf<unsigned short>(4, 1, {1003, 1002, 0xFFFF, 500});
    auto b = imageOf<unsigned short>(4, 1, {1000, 1000, 7, 0xFFFF});
    CVD::Image<FlagPixel> cellMask(ImageRef(4, 1), flags(0, 0));
    CVD::Image<int> offsets(ImageRef(2, 1)), counts(ImageRef(2, 1));
    CVD::accumulateCellDepthOffsets(a, b, cellMask, 0xFFFF, 1, offsets, counts);
    EXPECT_EQ(offsets[ImageRef(0, 0)], -2);
    EXPECT_EQ(offsets[ImageRef(1, 0)], 0);
    auto difference = imageOf<short>(4, 1, {10, 0x7FFF, 10, 10});
    CVD::subtractCellOffsets(offsets, 0x7FFF, difference);
    EXPECT_EQ(difference[ImageRef(0, 0)], 12);
    EXPECT_EQ(difference[ImageRef(1, 0)], 0x7FFF);

    // A grid finer than the image: one-pixel cells, the rest stay empty.
    // Means round by +0.5 and truncation: -3 gives -2, -2 gives -1.
    CVD::Image<int> fine(ImageRef(8, 2)), fineCounts(ImageRef(8, 2));
    CVD::accumulateCellDepthOffsets(a, b, cellMask, 0xFFFF, 1, fine, fineCounts);
    EXPECT_EQ(fine[ImageRef(0, 0)], -2);
    EXPECT_EQ(fine[ImageRef(1, 0)], -1);
    EXPECT_EQ(fineCounts[ImageRef(7, 1)], 0);
    CVD::subtractCellOffsets(fine, 0x7FFF, difference);
    EXPECT_EQ(difference[ImageRef(0, 0)], 14);
}

TEST(ResidualClassification, MarksCountsAndBoxes)
{
    struct Case {
        const char* what;
        short magnitude;
        short residual;
        FlagPixel before;
        bool negative;
        bool alsoChannel0;
        bool marked;
    };
    const Case cases[] = {
        {"above, positive", 11, 5, flags(0, 0), false, false, true},
        {"equal to threshold", 10, 5, flags(0, 0), false, false, false},
        {"zero residual", 11, 0, flags(0, 0), false, false, false},
        {"negative wanted", 11, -1, flags(0, 0), true, false, true},
        {"negative unwanted", 11, -1, flags(0, 0), false, false, false},
        {"marked before", 11, 5, flags(0, 1), false, false, false},
        {"channel 0 vetoes", 11, 5, flags(1, 0), false, true, false},
    };
    for (const Case& c : cases) {
        auto magnitude = imageOf<short>(1, 1, {c.magnitude});
        auto residual = imageOf<short>(1, 1, {c.residual});
        auto mask = imageOf<FlagPixel>(1, 1, {c.before});
        int count = -1;
        CVD::classifyResidualPixels(magnitude, residual, mask, 10, 1, c.alsoChannel0, c.negative, count, 1, nullptr);
        EXPECT_EQ(count, c.marked ? 1 : 0) << c.what;
        EXPECT_EQ(mask[ImageRef(0, 0)][1], c.marked || c.before[1] == 1 ? 1 : 0) << c.what;
    }

    CVD::Image<TooN::Vector<2, unsigned int>> coordinates(ImageRef(4, 3), TooN::makeVector(0u, 1u));
    coordinates[ImageRef(2, 1)] = TooN::makeVector(0u, 0u);
    CVD::Aabb2dInt box;
    CVD::unflaggedBoundingBox(coordinates, 1, box, ImageRef(0, 0), 1, nullptr);
    EXPECT_EQ(std::make_tuple(box.x0, box.y0, box.x1, box.y1), std::make_tuple(2, 1, 3, 2));
    CVD::Image<TooN::Vector<2, unsigned int>> none(ImageRef(4, 3), TooN::makeVector(0u, 1u));
    CVD::Aabb2dInt empty;
    CVD::unflaggedBoundingBox(none, 1, empty, ImageRef(0, 0), 1, nullptr);
    EXPECT_EQ(empty.x1, -999999998);
    EXPECT_GE(empty.x0, empty.x1);
}

TEST(CountNegativeOutliers, SaturatesAndHonoursBlocks)
{
    const ImageRef size(4, 2);
    CVD::Image<short> magnitude(size, 50), residual(size, -3);
    CVD::Image<FlagPixel> mask(size, flags(0, 0));
    mask[ImageRef(3, 1)] = flags(0, 1);
    CVD::Image<unsigned char> keys(size, 1), counts(size, 0);
    counts[ImageRef(2, 0)] = 255;
    auto blocks = imageOf<unsigned char>(2, 1, {1, 0});
    CVD::countNegativeOutliers(magnitude, residual, mask, keys, counts, 10, 1, &blocks, 1, ImageRef(0, 0), 1,
                               nullptr);
    EXPECT_EQ(counts[ImageRef(0, 0)], 0);
    EXPECT_EQ(counts[ImageRef(1, 1)], 0);
    EXPECT_EQ(counts[ImageRef(3, 0)], 1);
    EXPECT_EQ(counts[ImageRef(2, 0)], 255) << "a full counter stays full";
    EXPECT_EQ(counts[ImageRef(3, 1)], 0) << "flagged pixels are not counted";
}

TEST(DepthOffsetField, SamplesTheCoarseFieldAndSaturates)
{
    CVD::Image<float> offsets(ImageRef(4, 3), 0.0f);
    offsets[ImageRef(1, 0)] = 8;
    offsets[ImageRef(2, 0)] = 16;
    offsets[ImageRef(1, 1)] = 4;
    offsets[ImageRef(2, 1)] = 12;
    CVD::Image<unsigned char> cellMask(offsets.size(), 0);
    CVD::Image<unsigned short> depth(ImageRef(8, 6), 1000);
    depth[ImageRef(4, 2)] = 99;
    CVD::applyDepthOffsetField(offsets, cellMask, 1, 1, depth, 1, nullptr, ImageRef(0, 0));
    EXPECT_EQ(depth[ImageRef(3, 2)], 1007);
    EXPECT_EQ(depth[ImageRef(4, 2)], 0) << "below 100 mm";
    EXPECT_EQ(depth[ImageRef(0, 2)], 0) << "first column lies outside the field";
    EXPECT_EQ(depth[ImageRef(7, 2)], 0) << "last column lies outside the field";

    CVD::Image<float> huge(ImageRef(4, 3), 30000.0f), negative(ImageRef(4, 3), -5000.0f);
    CVD::Image<unsigned short> far(ImageRef(8, 6), 60000), near(ImageRef(8, 6), 1000);
    CVD::applyDepthOffsetField(huge, cellMask, 1, 1, far, 1, nullptr, ImageRef(0, 0));
    CVD::applyDepthOffsetField(negative, cellMask, 1, 1, near, 1, nullptr, ImageRef(0, 0));
    EXPECT_EQ(far[ImageRef(3, 2)], 65535);
    EXPECT_EQ(near[ImageRef(3, 2)], 0);

    cellMask[ImageRef(2, 1)] = 1;
    CVD::Image<unsigned short> masked(ImageRef(8, 6), 1000);
    CVD::applyDepthOffsetField(offsets, cellMask, 1, 1, masked, 1, nullptr, ImageRef(0, 0));
    EXPECT_EQ(masked[ImageRef(3, 2)], 0);

    auto first = imageOf<unsigned char>(4, 1, {0, 1, 5, 0});
    auto second = imageOf<unsigned char>(4, 1, {0, 9, 9, 0});
    CVD::Image<unsigned char> out(ImageRef(4, 1), 7);
    CVD::markExceedingBytes(first, second, out, 1, 1, nullptr);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(out[ImageRef(x, 0)], (x == 1 || x == 2) ? 1 : 0) << x;
}

TEST(OuterProducts, SumsTheChosenBlock)
{
    const float first[8] = {1, 2, 3, 4, 5, 6, 99, 99};
    const float second[8] = {1, 0, 0, 0, 0, 1, 99, 99};
    TooN::Matrix<7, 7, double> result;
    CVD::accumulateOuterProducts(first, second, ImageRef(1, 1), 8, result, CVD::kPoseAlignDof6, 1, nullptr);
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j) {
            const double expected = (i < 6 && (j == 0 || j == 5)) ? first[i] : 0.0;
            EXPECT_EQ(result[i][j], expected) << i << "," << j;
        }
    CVD::accumulateOuterProducts(first, second, ImageRef(1, 1), 8, result, static_cast<CVD::PoseAlignDof>(5), 1,
                                 nullptr);
    EXPECT_EQ(TooN::norm_fro(result), 0.0);
}

} // namespace

#include "core/ThreadSafeBufferAllocator.h"

namespace {

TEST(ResetAllocatorBuffer, GivesBackAndTakesAgain)
{
    BufferAllocator* allocator = &ThreadSafeBufferAllocator::instance();
    CVD::AllocatorBuffer<int> histogram;
    histogram.allocator = allocator;
    CVD::resetAllocatorBuffer(histogram, CVD::kResidualHistogramEntries, allocator, 16, -1);
    ASSERT_NE(histogram.data, nullptr);
    EXPECT_EQ(histogram.count, 512u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(histogram.data) % 16, 0u);
    histogram.data[511] = 5;
    CVD::resetAllocatorBuffer(histogram, 0, allocator, 16, -1);
    EXPECT_EQ(histogram.data, nullptr);
    EXPECT_EQ(histogram.count, 0u);
    EXPECT_EQ(histogram.allocator, allocator);
    CVD::resetAllocatorBuffer(histogram, 8, allocator, 16, -1);
    EXPECT_EQ(histogram.count, 8u);
    CVD::releaseAllocatorBuffer(histogram);
    EXPECT_EQ(histogram.data, nullptr);
}

} // namespace

#include <random>
#include <vector>

namespace {

TEST(OuterProducts, RowSumsInSinglePrecisionRowsInDouble)
{
    // The reference: each row summed element by element in float, record by
    // record, then added to the double result.
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    const ImageRef size(13, 5);
    for (CVD::PoseAlignDof dof : {CVD::kPoseAlignDof3, CVD::kPoseAlignDof6, CVD::kPoseAlignDof7}) {
        const int recordFloats = dof == CVD::kPoseAlignDof3 ? 4 : 8;
        const int stride = size.x * recordFloats + 3;
        std::vector<float> first(static_cast<std::size_t>(stride * size.y)), second(first.size());
        for (std::size_t i = 0; i < first.size(); ++i) {
            first[i] = u(rng);
            second[i] = u(rng);
        }
        TooN::Matrix<7, 7, double> expected = TooN::Zeros;
        for (int y = 0; y < size.y; ++y)
            for (int i = 0; i < dof; ++i)
                for (int j = 0; j < dof; ++j) {
                    float row = 0.0f;
                    for (int r = 0; r < size.x; ++r)
                        row += first[y * stride + r * recordFloats + i] * second[y * stride + r * recordFloats + j];
                    expected[i][j] += static_cast<double>(row);
                }
        TooN::Matrix<7, 7, double> result;
        CVD::accumulateOuterProducts(first.data(), second.data(), size, stride, result, dof, 1, nullptr);
        for (int i = 0; i < 7; ++i)
            for (int j = 0; j < 7; ++j)
                EXPECT_EQ(result[i][j], expected[i][j]) << dof << ": " << i << "," << j;
    }
}

} // namespace
