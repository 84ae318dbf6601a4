/*
 * Pins the pixel arithmetic of depth picking: how windows are cut at the image border, which pixel
 * wins a weighted pick, and when a click outside the image throws or merely finds nothing.
 */
#include <gtest/gtest.h>

#include "core/GSException.h"
#include "ui/annotations/DepthPicking.h"

using CVD::ImageRef;

TEST(DepthPicking, ClippingKeepsThePartInsideTheImage)
{
    const ImageRef vga(640, 480);
    // The second argument is a half size: 3 - 10 to 3 + 10 is -7 to 13, and cutting at 0 leaves 14
    // pixels.
    EXPECT_EQ(clipWindowToImage(ImageRef(3, 3), ImageRef(10, 10), vga), (ClippedRect{ImageRef(0, 0), ImageRef(14, 14)}));
    EXPECT_EQ(clipWindowToImage(ImageRef(635, 100), ImageRef(10, 10), vga),
              (ClippedRect{ImageRef(625, 90), ImageRef(15, 21)}));
    EXPECT_EQ(clipRectToImage(ImageRef(-30, 5), ImageRef(10, 10), vga), (ClippedRect{ImageRef(-30, 5), ImageRef(0, 0)}))
        << "a rectangle that misses keeps its origin";
    EXPECT_EQ(clipRectToImage(ImageRef(640, 0), ImageRef(10, 10), vga), (ClippedRect{ImageRef(640, 0), ImageRef(0, 0)}));

    CVD::Image<unsigned short> depth(ImageRef(8, 6), 0);
    // Pixel (5, 4) is (1, 1) in a view starting at (4, 3); the stride stays that of the full
    // image.
    depth[ImageRef(5, 4)] = 77;
    const CVD::SubImage<unsigned short> view = depthSubImage(depth, ImageRef(4, 3), ImageRef(3, 2));
    EXPECT_EQ(view.size(), ImageRef(3, 2));
    EXPECT_EQ(view.stride(), 8);
    EXPECT_EQ(view[ImageRef(1, 1)], 77);
}

TEST(DepthPicking, WeightedPickFavoursNearPixelsAndNearerSurfaces)
{
    CVD::Image<unsigned short> depth(ImageRef(40, 40), 0);
    ImageRef out(-1, -1);
    // Five pixels from the click is inside the window, so only the depth rules it out.
    depth[ImageRef(25, 25)] = 19;  // below the valid depth: never picked
    EXPECT_FALSE(pickWeightedDepthPixel(depth, ImageRef(20, 20), out));
    EXPECT_EQ(out, ImageRef(-1, -1)) << "nothing is written on false";

    // The same distance: the nearer surface wins.
    depth[ImageRef(22, 20)] = 1000;
    depth[ImageRef(18, 20)] = 900;
    ASSERT_TRUE(pickWeightedDepthPixel(depth, ImageRef(20, 20), out));
    EXPECT_EQ(out, ImageRef(18, 20));
    // Right beside the click, 1000 mm outweighs 900 mm two pixels away:
    // 1/2 x 0.81 > 1/5.
    depth[ImageRef(21, 20)] = 1000;
    ASSERT_TRUE(pickWeightedDepthPixel(depth, ImageRef(20, 20), out));
    EXPECT_EQ(out, ImageRef(21, 20));
}

TEST(DepthPicking, AWindowOffTheTopLeftIsACallersFault)
{
    CVD::Image<unsigned short> depth(ImageRef(40, 40), 500);
    ImageRef out;
    // The window reaches 10 pixels: -11 + 10 = -1 misses the image, while -10 + 10 = 0 below still
    // touches pixel 0.
    EXPECT_THROW(pickWeightedDepthPixel(depth, ImageRef(-11, 5), out), GSInternalException);
    EXPECT_THROW(pickWeightedDepthPixel(depth, ImageRef(5, -11), out), GSInternalException);
    EXPECT_FALSE(pickWeightedDepthPixel(depth, ImageRef(51, 20), out)) << "off the far side: nothing found";
    ASSERT_TRUE(pickWeightedDepthPixel(depth, ImageRef(-10, -10), out)) << "the window's corner still touches";
    EXPECT_EQ(out, ImageRef(0, 0));
}
