// Push-pull hole filling of view depth.

#include "measure/fillvolume/DepthHoleFilling.h"

#include <gtest/gtest.h>

namespace fillvolume {
namespace {

// Runs the filling with 0 as the key that marks a hole, into a separate target of the same size,
// so the source stays as the test made it.
CVD::Image<unsigned short> filled(const CVD::Image<unsigned short>& source)
{
    CVD::Image<unsigned short> target(source.size());
    fillHolesByPyramid(source, 0, target, true);
    return target;
}

// Averaging valid pixels of one value can only give that value, so a key of 0 leaking into an
// average would show up as something below 1234. The sizes cover even, odd and very small images.
TEST(DepthHoleFilling, HolesInAConstantTakeTheConstant)
{
    for (const CVD::ImageRef size : {CVD::ImageRef(16, 12), CVD::ImageRef(17, 13), CVD::ImageRef(5, 3)}) {
        SCOPED_TRACE(size.x);
        CVD::Image<unsigned short> depth(size, 1234);
        depth[CVD::ImageRef(1, 1)] = 0;
        depth[CVD::ImageRef(size.x - 1, size.y - 1)] = 0; // odd sizes: the last column and row
        depth[CVD::ImageRef(size.x / 2, 0)] = 0;
        const CVD::Image<unsigned short> out = filled(depth);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                ASSERT_EQ(out[CVD::ImageRef(x, y)], 1234) << x << ", " << y;
    }
}

// With no valid pixel there is nothing to fill from, so the zeros remain. In an image one row high
// the hole also stays, although its neighbours are valid.
TEST(DepthHoleFilling, AllKeyStaysAndOneRowIsOnlyCopied)
{
    const CVD::Image<unsigned short> empty(CVD::ImageRef(8, 8), 0);
    const CVD::Image<unsigned short> stillEmpty = filled(empty);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(stillEmpty[CVD::ImageRef(x, y)], 0);

    CVD::Image<unsigned short> row(CVD::ImageRef(6, 1), 500);
    row[CVD::ImageRef(2, 0)] = 0;
    const CVD::Image<unsigned short> copied = filled(row);
    EXPECT_EQ(copied[CVD::ImageRef(2, 0)], 0);
    EXPECT_EQ(copied[CVD::ImageRef(3, 0)], 500);
}

TEST(DepthHoleFilling, ValidPixelsStayAndHolesTakeNearbyValues)
{
    CVD::Image<unsigned short> depth(CVD::ImageRef(32, 32), 1000);
    for (int y = 0; y < 32; ++y)
        for (int x = 16; x < 32; ++x)
            depth[CVD::ImageRef(x, y)] = 1100;
    // Both holes lie well away from the step between columns 15 and 16, so each has a single depth
    // around it and the expected value is exact.
    depth[CVD::ImageRef(4, 4)] = 0;
    depth[CVD::ImageRef(27, 20)] = 0;
    const CVD::Image<unsigned short> out = filled(depth);
    EXPECT_EQ(out[CVD::ImageRef(4, 4)], 1000);
    EXPECT_EQ(out[CVD::ImageRef(27, 20)], 1100);
    EXPECT_EQ(out[CVD::ImageRef(15, 3)], 1000); // valid pixels keep their value, even at the step
    EXPECT_EQ(out[CVD::ImageRef(16, 3)], 1100);
}

TEST(DepthHoleFilling, HalfSamplingWeighsByValidPixels)
{
    CVD::Image<unsigned short> image(CVD::ImageRef(4, 2), 0);
    image[CVD::ImageRef(0, 0)] = 100;
    image[CVD::ImageRef(1, 1)] = 201;
    CVD::Image<unsigned int> weights(CVD::ImageRef(4, 2), 1u);
    // The views refer to the pixels of the images, so the halved result is read back from the
    // images' own top left corner.
    CVD::SubImage<unsigned short> view = image;
    CVD::SubImage<unsigned int> weightView = weights;
    // Each 2 x 2 block becomes one pixel. The left block has two valid pixels, 100 and 201, giving
    // 150.5, rounded up, and weight 2; its zeros add no weight although theirs started at 1. The
    // right block has none, so value and weight are both 0.
    halfSampleValidWeighted(view, 0, weightView);
    EXPECT_EQ(image[CVD::ImageRef(0, 0)], 151); // round(301 / 2)
    EXPECT_EQ(weights[CVD::ImageRef(0, 0)], 2u);
    EXPECT_EQ(image[CVD::ImageRef(1, 0)], 0);
    EXPECT_EQ(weights[CVD::ImageRef(1, 0)], 0u);
}

} // namespace
} // namespace fillvolume
