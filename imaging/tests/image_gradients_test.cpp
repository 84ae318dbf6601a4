#include <gtest/gtest.h>

#include <TooN/TooN.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/ThreadPool.h"
#include "imaging/Image.h"
#include "imaging/ImageGradients.h"
#include "imaging/tests/StripedTestSupport.h"

using namespace striped_tests;
using CVD::ImageRef;

namespace {

using Gradient = TooN::Vector<2, short>;
using Flags = TooN::Vector<2, unsigned char>;

CVD::Image<unsigned short> depthOf(ImageRef size, std::initializer_list<unsigned short> rowMajor)
{
    CVD::Image<unsigned short> image(size);
    std::copy(rowMajor.begin(), rowMajor.end(), image.data());
    return image;
}

struct Gradients {
    CVD::Image<Gradient> gradient;
    CVD::Image<unsigned char> mask;

    Gradients(const CVD::Image<unsigned short>& source, ImageRef size, ImageRef offset = ImageRef())
        : gradient(size, TooN::makeVector<short>(-99, -99)), mask(size, 7)
    {
        CVD::computeDepthGradients(source, gradient, 0, mask, offset, 1, nullptr);
    }
    short x(int column, int row) const { return gradient[ImageRef(column, row)][0]; }
    short y(int column, int row) const { return gradient[ImageRef(column, row)][1]; }
    int maskAt(int column, int row) const { return mask[ImageRef(column, row)]; }
};

// Rows of three with invalid value 0; a single row has no vertical
// neighbours, so its middle mask comes from the horizontal test.
TEST(DepthGradientsTest, HorizontalDifferencesAroundInvalidNeighbours)
{
    struct Case {
        unsigned short left, centre, right;
        short gradient;
        int mask;
    };
    const Case cases[] = {
        {10, 0, 30, 20, 0},       // centre invalid: still a central difference
        {10, 20, 0, 20, 0},       // right invalid: one-sided, doubled
        {0, 20, 0, 0, 1},         // both neighbours invalid
        {10, 0, 0, -20, 1},       // centre and right invalid
        {100, 50, 40, -60, 0},    // plain
        {65000, 1, 100, 636, 0},  // 16-bit arithmetic wraps: 100 - 65000
        {65000, 1, 0, 1074, 0},   // wrapped, then doubled in 16 bits
    };
    for (const Case& c : cases) {
        const Gradients g(depthOf(ImageRef(3, 1), {c.left, c.centre, c.right}), ImageRef(3, 1));
        EXPECT_EQ(g.x(1, 0), c.gradient) << c.left << " " << c.centre << " " << c.right;
        EXPECT_EQ(g.maskAt(1, 0), c.mask) << c.left << " " << c.centre << " " << c.right;
        EXPECT_EQ(g.x(0, 0), c.gradient);  // border columns repeat their neighbour
        EXPECT_EQ(g.x(2, 0), c.gradient);
        EXPECT_EQ(g.maskAt(0, 0), 7);  // and keep their mask
        EXPECT_EQ(g.y(1, 0), 0);       // no rows around: no y gradient
    }
}

TEST(DepthGradientsTest, TopAndBottomRowsTakeTheYGradientOfTheRowNextToThem)
{
    const Gradients g(depthOf(ImageRef(3, 3), {10, 10, 0,  //
                                               20, 0, 20,  //
                                               30, 30, 0}),
                      ImageRef(3, 3));
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(g.y(0, row), 20) << row;
        EXPECT_EQ(g.y(1, row), 20) << row;
        EXPECT_EQ(g.y(2, row), 0) << row;
    }
    // The middle row's mask is the vertical test's, the others the horizontal one's.
    EXPECT_EQ(g.maskAt(0, 1), 0);
    EXPECT_EQ(g.maskAt(1, 1), 0);
    EXPECT_EQ(g.maskAt(2, 1), 1);
    EXPECT_EQ(g.maskAt(1, 0), 0);
    EXPECT_EQ(g.maskAt(0, 0), 7);
    EXPECT_EQ(g.maskAt(1, 2), 0);
}

TEST(DepthGradientsTest, RowsAtAnOffsetEqualThoseRowsOfTheWholeImage)
{
    std::mt19937 rng(5);
    CVD::Image<unsigned short> source(ImageRef(9, 7));
    for (int i = 0; i < 63; ++i)
        source.data()[i] = randomDepth(rng);
    const Gradients whole(source, ImageRef(9, 7));
    for (int first : {0, 2, 4}) {
        const Gradients part(source, ImageRef(9, 3), ImageRef(0, first));
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 9; ++column) {
                EXPECT_EQ(part.x(column, row), whole.x(column, first + row));
                EXPECT_EQ(part.y(column, row), whole.y(column, first + row));
                if (column > 0 && column < 8) {
                    EXPECT_EQ(part.maskAt(column, row), whole.maskAt(column, first + row));
                }
            }
    }
}

TEST(DepthGradientsTest, ImagesNarrowerOrLowerThanThreeStayInside)
{
    const Gradients narrow(depthOf(ImageRef(2, 4), {1, 2, 3, 4, 5, 6, 7, 8}), ImageRef(2, 4));
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 2; ++column)
            EXPECT_EQ(narrow.x(column, row), 0);
    EXPECT_EQ(narrow.y(0, 1), 4);  // (5 - 1), both neighbours valid

    const Gradients low(depthOf(ImageRef(4, 2), {1, 2, 3, 4, 5, 6, 7, 8}), ImageRef(4, 2));
    EXPECT_EQ(low.x(1, 0), 2);
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(low.y(column, 1), 0);
}

TEST(DepthGradientsTest, SizeErrors)
{
    const CVD::Image<unsigned short> source(ImageRef(8, 6), 100);
    CVD::Image<Gradient> gradient(ImageRef(8, 4));
    CVD::Image<unsigned char> mask(ImageRef(8, 4));
    CVD::Image<Gradient> narrower(ImageRef(7, 4));
    CVD::Image<unsigned char> narrowerMask(ImageRef(7, 4));
    expectInternalError(CVD::gradient_lines::kSourceWidth, [&] {
        CVD::computeDepthGradients(source, narrower, 0, narrowerMask, ImageRef(), 1, nullptr);
    });
    expectInternalError(CVD::gradient_lines::kSourceRows, [&] {
        CVD::computeDepthGradients(source, gradient, 0, mask, ImageRef(0, 3), 1, nullptr);
    });
    expectInternalError(CVD::gradient_lines::kSourceRows, [&] {
        CVD::computeDepthGradients(source, gradient, 0, mask, ImageRef(0, -1), 1, nullptr);
    });
    expectInternalError(CVD::gradient_lines::kGradientMaskSize, [&] {
        CVD::computeDepthGradients(source, gradient, 0, narrowerMask, ImageRef(), 1, nullptr);
    });
}

// ---------------------------------------------------------------------------
// Flags

TEST(FlagOperationsTest, MarkFlagsWhereBothOrsIntoOneComponent)
{
    CVD::Image<unsigned char> first(ImageRef(3, 1));
    CVD::Image<unsigned char> second(ImageRef(3, 1));
    CVD::Image<Flags> flags(ImageRef(3, 1), TooN::makeVector<unsigned char>(5, 2));
    const unsigned char a[] = {1, 1, 3};
    const unsigned char b[] = {0, 1, 1};
    std::memcpy(first.data(), a, 3);
    std::memcpy(second.data(), b, 3);
    CVD::markFlagsWhereBoth(first, second, flags, true, 1, nullptr);
    EXPECT_EQ(flags[ImageRef(0, 0)][1], 2);
    EXPECT_EQ(flags[ImageRef(1, 0)][1], 3);
    EXPECT_EQ(flags[ImageRef(2, 0)][1], 3);
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(flags[ImageRef(x, 0)][0], 5);
}

TEST(FlagOperationsTest, ThresholdCountsOnlyNewlyFlaggedPixels)
{
    CVD::Image<short> residual(ImageRef(4, 1));
    const short values[] = {10, 11, -20, 40};
    std::memcpy(residual.data(), values, sizeof values);
    CVD::Image<Flags> flags(ImageRef(4, 1), TooN::makeVector<unsigned char>(0, 0));
    flags[ImageRef(3, 0)][0] = 9;
    int counter = 0;
    CVD::thresholdResidualFlags(residual, 10, flags, 4, 0, counter, 1, nullptr);
    EXPECT_EQ(counter, 1);
    const int expected[] = {0, 4, 0, 4};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(flags[ImageRef(x, 0)][0], expected[x]) << x;
        EXPECT_EQ(flags[ImageRef(x, 0)][1], 0) << x;
    }
    expectInternalError(CVD::gradient_lines::kFlagComponent,
                        [&] { CVD::thresholdResidualFlags(residual, 10, flags, 4, 2, counter, 1, nullptr); });
}

TEST(FlagOperationsTest, ParallelSizeRules)
{
    ThreadPool pool(2);
    CVD::Image<unsigned char> first(ImageRef(4, 4), 1);
    CVD::Image<unsigned char> second(ImageRef(4, 4), 1);
    CVD::Image<unsigned char> shorter(ImageRef(4, 3), 1);
    CVD::Image<Flags> flags(ImageRef(4, 4));
    CVD::Image<Flags> otherFlags(ImageRef(5, 4));
    CVD::Image<short> residual(ImageRef(4, 3), 1);
    int counter = 0;
    expectInternalError(CVD::gradient_lines::kFlagsFirstAndSecond,
                        [&] { CVD::markFlagsWhereBoth(first, shorter, flags, false, 2, &pool); });
    expectInternalError(CVD::gradient_lines::kFlagsAndSecond,
                        [&] { CVD::markFlagsWhereBoth(first, second, otherFlags, false, 2, &pool); });
    expectInternalError(CVD::gradient_lines::kResidualAndFlags,
                        [&] { CVD::thresholdResidualFlags(residual, 0, flags, 1, 0, counter, 2, &pool); });
}

// More parts than the threshold operation uses: 12 asked, 8 run, which an
// 8-row image allows.
TEST(FlagOperationsTest, ThresholdRunsInAtMostEightParts)
{
    ThreadPool pool(4);
    std::mt19937 rng(3);
    CVD::Image<short> residual(ImageRef(5, 8));
    for (int i = 0; i < 40; ++i)
        residual.data()[i] = static_cast<short>(rng() % 41 - 20);
    CVD::Image<Flags> serialFlags(ImageRef(5, 8), TooN::makeVector<unsigned char>(0, 0));
    CVD::Image<Flags> parallelFlags(ImageRef(5, 8), TooN::makeVector<unsigned char>(0, 0));
    int serialCount = 0;
    int parallelCount = 0;
    CVD::thresholdResidualFlags(residual, 3, serialFlags, 1, 1, serialCount, 1, nullptr);
    CVD::thresholdResidualFlags(residual, 3, parallelFlags, 1, 1, parallelCount, 12, &pool);
    EXPECT_EQ(parallelCount, serialCount);
    EXPECT_GT(serialCount, 0);
    EXPECT_EQ(std::memcmp(serialFlags.data(), parallelFlags.data(), 40 * sizeof(Flags)), 0);
}

// ---------------------------------------------------------------------------
// Striped runs equal the serial run

const ImageRef kGradientSize(37, 23);

std::vector<StripedCase> gradientCases()
{
    return {
        {"computeDepthGradients",
         [](const Run& run) {
             std::mt19937 rng(run.seed);
             Padded<unsigned short> source(kGradientSize, rng);
             source.fill(rng, randomDepth);
             Padded<Gradient> gradient(kGradientSize, rng);
             Padded<unsigned char> mask(kGradientSize, rng);
             CVD::computeDepthGradients(source.view(), gradient.view(), 0, mask.view(), ImageRef(), run.parts,
                                        run.pool);
             return joined({gradient.bytes(), mask.bytes()});
         }},
        {"markFlagsWhereBoth",
         [](const Run& run) {
             std::mt19937 rng(run.seed);
             Padded<unsigned char> first(kGradientSize, rng);
             Padded<unsigned char> second(kGradientSize, rng);
             Padded<Flags> flags(kGradientSize, rng);
             CVD::markFlagsWhereBoth(first.view(), second.view(), flags.view(), run.seed % 2 == 0, run.parts,
                                     run.pool);
             return flags.bytes();
         }},
        {"thresholdResidualFlags",
         [](const Run& run) {
             std::mt19937 rng(run.seed);
             Padded<short> residual(kGradientSize, rng);
             Padded<Flags> flags(kGradientSize, rng);
             flags.fill(rng, [](std::mt19937& r) {
                 return TooN::makeVector<unsigned char>(static_cast<unsigned char>(r() % 2),
                                                        static_cast<unsigned char>(r() % 2));
             });
             int counter = 5;
             CVD::thresholdResidualFlags(residual.view(), 1000, flags.view(), 3, 1, counter, run.parts, run.pool);
             Bytes bytes = flags.bytes();
             bytes.insert(bytes.end(), reinterpret_cast<unsigned char*>(&counter),
                          reinterpret_cast<unsigned char*>(&counter) + sizeof counter);
             return bytes;
         }},
    };
}

class StripedGradientOperation : public testing::TestWithParam<StripedCase> {};

TEST_P(StripedGradientOperation, EveryPartCountOnARealPoolEqualsTheSerialRun)
{
    ThreadPool pool(4);
    expectStripedEqualsSerial(GetParam(), pool);
}

INSTANTIATE_TEST_SUITE_P(GradientsAndFlags, StripedGradientOperation, testing::ValuesIn(gradientCases()), caseName);

} // namespace
