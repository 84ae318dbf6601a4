#include <gtest/gtest.h>

#include "core/GSException.h"
#include "scene/annotations/DepthPicking.h"

using CVD::ImageRef;

TEST(DepthPicking, ClippingKeepsThePartInsideTheImage)
{
    const ImageRef vga(640, 480);
    EXPECT_EQ(clipWindowToImage(ImageRef(3, 3), ImageRef(10, 10), vga), (ClippedRect{ImageRef(0, 0), ImageRef(14, 14)}));
    EXPECT_EQ(clipWindowToImage(ImageRef(635, 100), ImageRef(10, 10), vga),
              (ClippedRect{ImageRef(625, 90), ImageRef(15, 21)}));
    EXPECT_EQ(clipRectToImage(ImageRef(-30, 5), ImageRef(10, 10), vga), (ClippedRect{ImageRef(-30, 5), ImageRef(0, 0)}))
        << "a rectangle that misses keeps its origin";
    EXPECT_EQ(clipRectToImage(ImageRef(640, 0), ImageRef(10, 10), vga), (ClippedRect{ImageRef(640, 0), ImageRef(0, 0)}));

    CVD::Image<unsigned short> depth(ImageRef(8, 6), 0);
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
    EXPECT_THROW(pickWeightedDepthPixel(depth, ImageRef(-11, 5), out), GSInternalException);
    EXPECT_THROW(pickWeightedDepthPixel(depth, ImageRef(5, -11), out), GSInternalException);
    EXPECT_FALSE(pickWeightedDepthPixel(depth, ImageRef(51, 20), out)) << "off the far side: nothing found";
    ASSERT_TRUE(pickWeightedDepthPixel(depth, ImageRef(-10, -10), out)) << "the window's corner still touches";
    EXPECT_EQ(out, ImageRef(0, 0));
}

TEST(DepthPicking, ClosestPickWeighsDistanceByTheFactor)
{
    CVD::Image<unsigned short> depth(ImageRef(40, 40), 0);
    ImageRef out(-1, -1);
    depth[ImageRef(20, 20)] = 19;
    EXPECT_FALSE(pickClosestDepthPixel(depth, ImageRef(20, 20), out, 0.2f));
    // 1 / 1.8 at distance 2 loses to 1 / 1.2 at distance 1.
    depth[ImageRef(22, 20)] = 900;
    depth[ImageRef(20, 21)] = 900;
    ASSERT_TRUE(pickClosestDepthPixel(depth, ImageRef(20, 20), out, 0.2f));
    EXPECT_EQ(out, ImageRef(20, 21));
    // Equal weights: the first pixel row by row stays.
    depth[ImageRef(20, 19)] = 900;
    ASSERT_TRUE(pickClosestDepthPixel(depth, ImageRef(20, 20), out, 0.2f));
    EXPECT_EQ(out, ImageRef(20, 19));
}

TEST(DepthPicking, ClosestPickWindowOffTheTopLeftIsACallersFault)
{
    CVD::Image<unsigned short> depth(ImageRef(40, 40), 500);
    ImageRef out;
    EXPECT_THROW(pickClosestDepthPixel(depth, ImageRef(-11, 5), out, 0.2f), GSInternalException);
    EXPECT_FALSE(pickClosestDepthPixel(depth, ImageRef(51, 20), out, 0.2f));
}

// A view of 64 x 48 pixels (focal length 50, principal point (31.5, 23.5))
// looking at the plane z = 1000 in its own frame; the patch is the 21 x 21
// window around view pixel (40, 30).
class RenderedDepthPick : public ::testing::Test {
protected:
    RenderedDepthPick() : patch_(ImageRef(21, 21), 1000)
    {
        viewPose_ = TooN::SE3<double>(TooN::SO3<double>(TooN::makeVector(0.1, -0.2, 0.3)),
                                      TooN::makeVector(5.0, -40.0, 300.0));
    }
    // The scene point of a point in the view's camera frame.
    TooN::Vector<3, double> scenePoint(const TooN::Vector<3, double>& inCamera) const
    {
        return viewPose_.inverse() * inCamera;
    }
    static double distance(const TooN::Vector<3, float>& a, const TooN::Vector<3, double>& b)
    {
        return norm(TooN::makeVector<double>(a[0], a[1], a[2]) - b);
    }

    CVD::Image<unsigned short> patch_;
    TooN::SE3<double> viewPose_;
    const ImageRef offset_{30, 20};
    const ImageRef view_{64, 48};
};

TEST_F(RenderedDepthPick, PerspectivePickLandsOnTheProjectedPoint)
{
    // Pixel (40, 30) at depth 1000: ((40 - 31.5) / 50, (30 - 23.5) / 50) x 1000.
    const TooN::Vector<3, double> expected = scenePoint(TooN::makeVector(170.0, 130.0, 1000.0));
    TooN::Vector<3, float> out;
    ASSERT_TRUE(pickPointInRenderedDepth(patch_, ImageRef(10, 10), 50.0f, viewPose_, 0.0, false, out, offset_, view_));
    EXPECT_LT(distance(out, expected), 1.0);
}

TEST_F(RenderedDepthPick, OrthographicPickUsesTheScaledFrustum)
{
    // Frustum at 1000 / 150 times near 150: left -0.63, right 0.65, bottom
    // -0.49, top 0.47 (x 1000); pixel (40, 30) lies at 40 / 64 and 30 / 48.
    const double x = -630.0 + 40.0 / 64.0 * 1280.0, y = -490.0 + 30.0 / 48.0 * 960.0;
    const TooN::Vector<3, double> expected = scenePoint(TooN::makeVector(x, y, 1000.0));
    TooN::Vector<3, float> out;
    ASSERT_TRUE(pickPointInRenderedDepth(patch_, ImageRef(10, 10), 50.0f, viewPose_, 1000.0, true, out, offset_, view_));
    EXPECT_LT(distance(out, expected), 1.0);

    // Without a view size the patch is the view.
    ASSERT_TRUE(pickPointInRenderedDepth(patch_, ImageRef(10, 10), 50.0f, viewPose_, 0.0, false, out, ImageRef(0, 0),
                                         ImageRef(0, 0)));
    EXPECT_LT(distance(out, scenePoint(TooN::makeVector(0.0, 0.0, 1000.0))), 1.0);

    CVD::Image<unsigned short> empty(ImageRef(21, 21), 0);
    EXPECT_FALSE(pickPointInRenderedDepth(empty, ImageRef(10, 10), 50.0f, viewPose_, 0.0, false, out, offset_, view_));
}

TEST_F(RenderedDepthPick, PointsAroundAPickStayInsideTheRadius)
{
    std::vector<TooN::Vector<3, float>> points(3);
    patch_[ImageRef(10, 0)] = 0; // no depth: never collected
    collectPointsAroundPick(patch_, 50.0f, false, viewPose_, 0.0, ImageRef(10, 10), offset_, view_, points);
    // Radius: the corner's distance over sqrt(2), 10 pixels (200 mm at
    // 1000 mm); the patch corners lie beyond it.
    const TooN::Vector<3, double> centre = scenePoint(TooN::makeVector(170.0, 130.0, 1000.0));
    ASSERT_FALSE(points.empty());
    for (const auto& p : points)
        EXPECT_LT(distance(p, centre), 10.0 * 1000.0 / 50.0 + 1e-3);
    EXPECT_LT(points.size(), 21u * 21u);
}
