/*
 * Checks the filling of holes in integer images and the estimation of a shift between two images.
 * Holes are pixels that hold a key value; the image is halved repeatedly with a weight per pixel,
 * and coarser levels then supply the missing values. The shift estimate samples one image at a
 * trial shift, masks the samples that fall outside, and takes Gauss-Newton steps on what is left.
 * Small hand-made images give exact expectations, and a smooth pattern with a known shift tests
 * the whole iteration.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "sensors/calibration/processing/HoleFillingPyramid.h"
#include "sensors/calibration/processing/ShiftEstimation.h"

using namespace calibration_ops;

namespace {

// Marks a pixel without a value. As the largest int it would spoil a mean or overflow a sum if it
// were ever averaged as a number.
constexpr int kKey = INT_MAX;

CVD::Image<int> filledWith(CVD::ImageRef size, int value)
{
    return CVD::Image<int>(size, value);
}

} // namespace

TEST(HoleFilling, WeightedHalfSampling)
{
    // Values 10 (weight 1) and 20 (weight 3) with two keys: 70 / 4 = 17.5 -> 18, weight 4.
    CVD::Image<int> values(CVD::ImageRef(3, 2));
    CVD::Image<unsigned int> weights(CVD::ImageRef(3, 2), 1u);
    values[CVD::ImageRef(0, 0)] = 10;
    values[CVD::ImageRef(1, 0)] = kKey;
    values[CVD::ImageRef(0, 1)] = kKey;
    values[CVD::ImageRef(1, 1)] = 20;
    values[CVD::ImageRef(2, 0)] = 5; // the odd column is dropped
    weights[CVD::ImageRef(1, 1)] = 3;
    // Works in place: both images hold the halved result afterwards, and the new weight is the sum
    // of the weights of the valid pixels.
    halfSampleIntWeighted(values, kKey, weights);
    EXPECT_EQ(values[CVD::ImageRef(0, 0)], 18);
    EXPECT_EQ(weights[CVD::ImageRef(0, 0)], 4u);

    // Negative halves go away from zero too; an all-key block stays key with weight 0.
    CVD::Image<int> negative(CVD::ImageRef(4, 2), kKey);
    CVD::Image<unsigned int> ones(CVD::ImageRef(4, 2), 1u);
    negative[CVD::ImageRef(0, 0)] = -3;
    negative[CVD::ImageRef(1, 0)] = -4;
    halfSampleIntWeighted(negative, kKey, ones);
    // The mean of -3 and -4 is -3.5, which becomes -4.
    EXPECT_EQ(negative[CVD::ImageRef(0, 0)], -4);
    EXPECT_EQ(negative[CVD::ImageRef(1, 0)], kKey);
    EXPECT_EQ(ones[CVD::ImageRef(1, 0)], 0u);
}

TEST(HoleFilling, PyramidLevelsHoldMeansOfValidPixels)
{
    CVD::Image<int> image = filledWith(CVD::ImageRef(9, 5), kKey);
    image[CVD::ImageRef(0, 0)] = 100;
    image[CVD::ImageRef(3, 3)] = 200;
    SimpleImagePyramid<int> pyramid;
    buildIntPyramidWeighted(image, 0, kKey, pyramid);
    EXPECT_EQ(pyramid.getImageAtLevel(1).size(), CVD::ImageRef(4, 2));
    // Level 1 holds 100 and 200 in two different pixels, each with weight 1 from a single valid
    // pixel, so level 2 gives 300 / 2 = 150.
    EXPECT_EQ(pyramid.getImageAtLevel(2)[CVD::ImageRef(0, 0)], 150);
    // Level 2 is 2 x 1; halving it again would leave no row.
    EXPECT_FALSE(pyramid.hasLevel(3));
}

TEST(HoleFilling, FillsOnlyKeyedPixels)
{
    // Left half 1000, right half 3000, a hole in each half and a keyed odd column.
    CVD::Image<int> image(CVD::ImageRef(17, 8));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 17; ++x)
            image[CVD::ImageRef(x, y)] = x < 8 ? 1000 : 3000;
    // The hole covers exactly one 2 x 2 block, so its pixel on the next level is keyed as well and
    // the value has to come from two levels up. The single hole at (12, 5) finds valid neighbours
    // one level up.
    for (int y = 2; y < 4; ++y)
        for (int x = 2; x < 4; ++x)
            image[CVD::ImageRef(x, y)] = kKey;
    image[CVD::ImageRef(12, 5)] = kKey;
    // Column 16 is dropped when 17 columns are halved, so it has no coarse pixel of its own and
    // takes the value of the last one.
    for (int y = 0; y < 8; ++y)
        image[CVD::ImageRef(16, y)] = kKey;

    for (bool smooth : {false, true}) {
        // The output starts empty; the function gives it its size.
        CVD::Image<int> out;
        fillHolesFromPyramid(image, kKey, out, smooth);
        EXPECT_EQ(out[CVD::ImageRef(2, 2)], 1000) << smooth;
        EXPECT_EQ(out[CVD::ImageRef(12, 5)], 3000) << smooth;
        EXPECT_EQ(out[CVD::ImageRef(16, 3)], 3000) << smooth;
        EXPECT_EQ(out[CVD::ImageRef(7, 0)], 1000) << smooth; // valid pixels keep their value
    }

    // A hole whose coarse neighbourhood still holds keys: the smoothed
    // filling averages valid values only and never overflows toward the key.
    CVD::Image<int> sparse = filledWith(CVD::ImageRef(32, 32), kKey);
    // With one valid pixel in 32 x 32, the far corner gets its value only from the coarsest level,
    // after five halvings.
    sparse[CVD::ImageRef(0, 0)] = 500;
    CVD::Image<int> inPlace = sparse;
    fillHolesFromPyramid(inPlace, kKey, inPlace, true);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(inPlace[CVD::ImageRef(x, y)], 500) << x << " " << y;

    // No valid pixel at all: the key everywhere, with or without smoothing.
    CVD::Image<int> empty = filledWith(CVD::ImageRef(6, 6), kKey);
    CVD::Image<int> out;
    fillHolesFromPyramid(empty, kKey, out, true);
    EXPECT_EQ(out[CVD::ImageRef(3, 3)], kKey);
}

TEST(HoleFilling, NearestEnlargementRepeatsOddEdges)
{
    CVD::Image<int> source(CVD::ImageRef(2, 2));
    source[CVD::ImageRef(0, 0)] = 1;
    source[CVD::ImageRef(1, 0)] = 2;
    source[CVD::ImageRef(0, 1)] = 3;
    source[CVD::ImageRef(1, 1)] = 4;
    CVD::Image<double> destination(CVD::ImageRef(5, 5), -1.0);
    // Four of the five rows and columns come from doubling 2 x 2. The fifth repeats the last
    // source pixel, so (4, 1) takes source (1, 0) = 2.
    upsampleNearest2x(source, destination, 0);
    EXPECT_EQ(destination[CVD::ImageRef(3, 3)], 4.0);
    EXPECT_EQ(destination[CVD::ImageRef(4, 1)], 2.0);
    EXPECT_EQ(destination[CVD::ImageRef(1, 4)], 3.0);
    EXPECT_EQ(destination[CVD::ImageRef(4, 4)], 4.0);

    CVD::Image<int> target(CVD::ImageRef(2, 1), kKey);
    target[CVD::ImageRef(1, 0)] = 9;
    CVD::Image<double> values(CVD::ImageRef(2, 1), -2.7);
    // Returns the number of pixels replaced. The conversion to int cuts off the fraction, so -2.7
    // becomes -2, unlike the rounding in the halving.
    EXPECT_EQ(replaceKeyedPixels(kKey, target, values), 1);
    EXPECT_EQ(target[CVD::ImageRef(0, 0)], -2);
    EXPECT_EQ(target[CVD::ImageRef(1, 0)], 9);
}

TEST(ShiftEstimation, GradientAndShiftedSampling)
{
    CVD::Image<double> ramp(CVD::ImageRef(5, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            ramp[CVD::ImageRef(x, y)] = 3.0 * x + 10.0 * y * y;
    CVD::Image<Gradient> gradient(CVD::ImageRef(5, 4));
    ASSERT_TRUE(centralDifferenceGradient(ramp, gradient));
    // The difference f(x + 1) - f(x - 1) is not divided by 2: a slope of 3 gives 6. Column 0 has
    // no left neighbour and also gives 6, the value of the column next to it.
    EXPECT_EQ(gradient[CVD::ImageRef(0, 0)][0], 6.0);
    EXPECT_EQ(gradient[CVD::ImageRef(4, 2)][0], 6.0);
    EXPECT_EQ(gradient[CVD::ImageRef(2, 1)][1], 40.0);
    // Row 0 repeats row 1, with 10 x (4 - 0) = 40, and row 3 repeats row 2, with 10 x (9 - 1) =
    // 80.
    EXPECT_EQ(gradient[CVD::ImageRef(2, 0)][1], 40.0);
    EXPECT_EQ(gradient[CVD::ImageRef(2, 3)][1], 80.0);
    CVD::Image<Gradient> wrongSize(CVD::ImageRef(4, 4));
    EXPECT_FALSE(centralDifferenceGradient(ramp, wrongSize));

    struct Case {
        float sx;
        double expected; // at destination (2, 0) of the row ramp 3x
        unsigned char leftMask, rightMask;
    } cases[] = {
        {-0.25f, 5.25, 1, 0}, // fx = -1, ax = 0.75: 0.75 x 6 + 0.25 x 3
        {-1.0f, 3.0, 1, 0},   // fx = -2, ax = 1: the sample at px + 1
        {0.5f, 7.5, 0, 1},
    };
    // The sample is read at x + sx: for -0.25 destination 2 reads position 1.75, where the ramp is
    // 5.25. Destination 0 would read -0.25, outside the image, and is masked.
    for (const Case& c : cases) {
        CVD::Image<double> out(CVD::ImageRef(5, 1), -7.0);
        // The 9 is neither 0 nor 1, so the mask has to be written for valid pixels too.
        CVD::Image<unsigned char> mask(CVD::ImageRef(5, 1), 9);
        CVD::SubImage<double> row = ramp.sub_image(CVD::ImageRef(0, 0), CVD::ImageRef(5, 2));
        resampleShiftedWithMask(row, c.sx, 0.0f, out, mask);
        EXPECT_DOUBLE_EQ(out[CVD::ImageRef(2, 0)], c.expected) << c.sx;
        EXPECT_EQ(mask[CVD::ImageRef(0, 0)], c.leftMask) << c.sx;
        EXPECT_EQ(mask[CVD::ImageRef(4, 0)], c.rightMask) << c.sx;
        if (c.leftMask) {
            EXPECT_EQ(out[CVD::ImageRef(0, 0)], -7.0) << c.sx; // masked pixels keep their value
        }
    }
}

TEST(ShiftEstimation, IterationRecoversAKnownShift)
{
    const CVD::ImageRef size(40, 30);
    const auto pattern = [](double x, double y) { return 100.0 * std::sin(x * 0.3) * std::cos(y * 0.25); };
    CVD::Image<double> a(size), b(size);
    const double shiftX = 0.6, shiftY = -0.4, offset = 5.0;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            a[CVD::ImageRef(x, y)] = pattern(x, y);
            // Reading b at x + shiftX gives a(x) plus the offset, so the iteration should end with
            // sx = shiftX.
            b[CVD::ImageRef(x, y)] = pattern(x - shiftX, y - shiftY) + offset;
        }
    CVD::Image<Gradient> gradientB(size), movedGradient(size);
    centralDifferenceGradient(b, gradientB);
    CVD::Image<double> moved(size);
    CVD::Image<unsigned char> mask(size);
    double sx = 0, sy = 0, estimatedOffset = 0, meanSquare = -1;
    for (int iteration = 0; iteration < 15; ++iteration) {
        resampleShiftedWithMask(b, static_cast<float>(sx), static_cast<float>(sy), moved, mask);
        // The gradient is computed once and moved by the same shift as the image, so the two stay
        // aligned and the mask written here equals the one before.
        resampleShiftedWithMask(gradientB, static_cast<float>(sx), static_cast<float>(sy), movedGradient, mask);
        double dx = 0, dy = 0;
        // Masked pixels of the moved image still hold values of an earlier pass, so the step must
        // leave them out by means of the mask.
        if (!shiftGaussNewtonStep(a, moved, mask, movedGradient, 1.005, estimatedOffset, dx, dy, meanSquare))
            break;
        // The step is subtracted, and the next pass samples the original b again at the total
        // shift, so interpolation blur does not build up.
        sx -= dx;
        sy -= dy;
    }
    EXPECT_NEAR(sx, shiftX, 0.05);
    EXPECT_NEAR(sy, shiftY, 0.05);
    EXPECT_NEAR(estimatedOffset, offset, 0.5);

    // A constant image, or one masked entirely, gives no step.
    CVD::Image<double> flat(size, 3.0);
    CVD::Image<Gradient> flatGradient(size);
    centralDifferenceGradient(flat, flatGradient);
    CVD::Image<unsigned char> open(size, 0);
    double keep = 1.5, dx = 9, dy = 9, ms = 0;
    // Without any gradient the equations have no unique solution. The call returns false, sets the
    // step to 0 and leaves the offset estimate as it was.
    EXPECT_FALSE(shiftGaussNewtonStep(a, flat, open, flatGradient, 1.005, keep, dx, dy, ms));
    EXPECT_EQ(keep, 1.5);
    EXPECT_EQ(dx, 0.0);
    // A shift of 100 moves every sample out of the 40 pixel wide image, so the mask leaves nothing
    // to estimate from.
    resampleShiftedWithMask(b, 100.0f, 0.0f, moved, mask);
    EXPECT_FALSE(shiftGaussNewtonStep(a, moved, mask, gradientB, 1.005, keep, dx, dy, ms));
}
