/*
 * Pins down the exact arithmetic of the image helpers used in calibration: border filling, halving
 * and pyramids, element-wise operations, a high-frequency measure and resampling of point images.
 * The inputs are tiny images whose results can be worked out by hand. Several destinations are
 * prefilled with a recognisable value, so that pixels an operation must leave alone can be checked
 * as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/GSException.h"
#include "core/PerThreadStackBufferAllocator.h"
#include "imaging/Image.h"
#include "imaging/SerialPixelOperations.h"
#include "imaging/kernels/IntensityPyramids.h"
#include "sensors/calibration/processing/CalibrationImageOps.h"

using CVD::ImageRef;
using calibration_ops::Point;

TEST(CalibrationImageOps, FillImageBorderSetsRowBandsThenColumnBandsBetweenThem)
{
    CVD::Image<unsigned short> image(ImageRef(10, 10), 5);
    // A band of width 0 changes nothing, even with all four side bits set.
    calibration_ops::fillImageBorder(image, 0, 0, 15);
    EXPECT_EQ(image[ImageRef(0, 0)], 5);
    // The bits 8 and 2 together select the top rows and the left columns; the other two sides keep
    // 5.
    calibration_ops::fillImageBorder(image, 9, 3, 8 | 2);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(image[ImageRef(x, y)], (y < 3 || x < 3) ? 9 : 5) << x << "," << y;
}

TEST(CalibrationImageOps, DoubleHalfSamplingAndPyramidKeepExactMeans)
{
    CVD::Image<double> source(ImageRef(5, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            source[ImageRef(x, y)] = x + 10.0 * y + 0.1;
    // The destination is one column and one row larger than the halved 5 x 3 source, and -1 marks
    // what was not written.
    CVD::Image<double> half(ImageRef(3, 2), -1.0);
    EXPECT_TRUE(CVD::halfSampleMean<double>(source, half, 0));
    // The first block holds 0.1, 1.1, 10.1 and 11.1, with the mean 22.4 / 4 = 5.6.
    EXPECT_DOUBLE_EQ(half[ImageRef(0, 0)], 5.6);
    EXPECT_DOUBLE_EQ(half[ImageRef(1, 0)], 7.6);
    // The odd last column and row are dropped.
    EXPECT_EQ(half[ImageRef(2, 0)], -1.0);
    EXPECT_EQ(half[ImageRef(0, 1)], -1.0);

    CVD::Image<double> image(ImageRef(8, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            image[ImageRef(x, y)] = 1000.0 * y + x;
    SimpleImagePyramid<double> pyramid;
    // The numbering starts at the given level 1, which holds the image at full size; levels 2 and
    // 3 are 4 x 2 and 2 x 1.
    calibration_ops::buildDoublePyramid(image, 1, pyramid);
    EXPECT_EQ(pyramid.getImageAtLevel(1).size(), ImageRef(8, 4));
    EXPECT_DOUBLE_EQ(pyramid.getImageAtLevel(1)[ImageRef(7, 3)], 3007.0);
    // This pixel covers x = 2, 3 and y = 2, 3: (2002 + 2003 + 3002 + 3003) / 4 = 2502.5.
    EXPECT_DOUBLE_EQ(pyramid.getImageAtLevel(2)[ImageRef(1, 1)], 2502.5);
    // Here the block is x = 4 ... 7 and y = 0 ... 3, so the mean is 1000 x 1.5 + 5.5.
    EXPECT_DOUBLE_EQ(pyramid.getImageAtLevel(3)[ImageRef(1, 0)], 1505.5);
}

TEST(CalibrationImageOps, ElementWiseArithmetic)
{
    CVD::Image<unsigned short> depth(ImageRef(2, 1), 1000);
    CVD::Image<float> accumulated(ImageRef(2, 1), 1.0f);
    // With the last argument true the scaled value is added to the destination: 1 + 1000 x 0.5 =
    // 501.
    CVD::scaleImage(depth, 0.5f, accumulated, true);
    EXPECT_EQ(accumulated[ImageRef(0, 0)], 501.0f);

    // Float images with a double factor are scaled in double precision.
    CVD::Image<float> f(ImageRef(1, 1), 16777215.0f);
    CVD::scaleImage(f, 1.0 / 3.0, f, false);
    EXPECT_EQ(f[ImageRef(0, 0)], static_cast<float>(16777215.0 / 3.0));

    CVD::Image<double> a(ImageRef(2, 2), 10.0), b(ImageRef(3, 1), 4.0);
    // The sizes differ and b is both operand and result. Where the images overlap the result is 10
    // - 4 - 1 = 5; column 2 lies beyond a and keeps its 4.
    calibration_ops::subtractImage<double>(a, b, b, 1);
    EXPECT_EQ(b[ImageRef(0, 0)], 5.0);
    EXPECT_EQ(b[ImageRef(2, 0)], 4.0);

    CVD::Image<float> values(ImageRef(3, 1));
    values[ImageRef(0, 0)] = -2.0f;
    values[ImageRef(1, 0)] = 7.0f;
    values[ImageRef(2, 0)] = std::numeric_limits<float>::quiet_NaN();
    calibration_ops::maxWithConstant<float>(values, 0.0f, values);
    EXPECT_EQ(values[ImageRef(0, 0)], 0.0f);
    EXPECT_EQ(values[ImageRef(1, 0)], 7.0f);
    // A NaN compares false with every number, so the order of the operands decides what a maximum
    // returns. The NaN has to survive here instead of turning into 0.
    EXPECT_TRUE(std::isnan(values[ImageRef(2, 0)]));
}

TEST(CalibrationImageOps, HighFrequencyRmsMeasuresWhatTheBoxMeanRemoves)
{
    PerThreadStackBufferAllocator allocator;
    CVD::Image<double> flat(ImageRef(20, 10), 3.5);
    EXPECT_NEAR(calibration_ops::highFrequencyRms(flat, 5, 2, &allocator), 0.0, 1e-12);
    // Alternating columns: the 2 x 2 box mean (columns x - 1 and x) is 0,
    // except in column 0, whose replicated left neighbour equals it.
    CVD::Image<double> stripes(ImageRef(20, 10));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            stripes[ImageRef(x, y)] = (x % 2) ? 1.0 : -1.0;
    const double rms = calibration_ops::highFrequencyRms(stripes, 2, 1, &allocator);
    // Column 0 contributes 10 residuals of 0, and the other 190 of the 200 pixels contribute
    // residuals of size 1.
    EXPECT_NEAR(rms, std::sqrt(190.0 / 200.0), 1e-12);
}

TEST(CalibrationImageOps, PointResamplingSamplesCentresAndRespectsInvalidPoints)
{
    CVD::Image<Point> source(ImageRef(4, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            source[ImageRef(x, y)] = TooN::makeVector(float(x), float(y), 1.0f);
    CVD::Image<Point> same(ImageRef(4, 3));
    // At equal sizes the sampling positions fall on the source pixels, so the result must repeat
    // the source. A half-pixel error in the mapping would show as an offset of 0.5.
    calibration_ops::resamplePointImage(source, same, true, nullptr);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_NEAR(same[ImageRef(x, y)][0], x, 1e-3f);
            EXPECT_NEAR(same[ImageRef(x, y)][1], y, 1e-3f);
        }

    const Point invalid = TooN::makeVector(0.0f, 0.0f, 0.0f);
    source[ImageRef(2, 1)] = invalid;
    // The invalid neighbour has zero weight at (1, 0) and still wins.
    const Point p = calibration_ops::bilinearPointUnlessInvalid(source, invalid, 1.0f, 0.0f);
    EXPECT_EQ(p[2], 0.0f);
    // Plain interpolation ignores the neighbour with zero weight and returns the valid z of 1.
    EXPECT_EQ(calibration_ops::bilinearPoint(source, 1.0f, 0.0f)[2], 1.0f);

    CVD::Image<Point> thin(ImageRef(1, 5));
    // A destination only one pixel wide is refused with an exception.
    EXPECT_THROW(calibration_ops::resamplePointImage(source, thin, true, nullptr), GSInternalException);
}
