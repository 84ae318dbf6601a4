// Projection of scene points and segments into a 640 x 480 key frame that
// looks along +z from the origin: where they land, when the key frame's own
// surface hides a point, and how segments are clipped.

#include <gtest/gtest.h>

#include <optional>

#include "ui/targets/QuinceProjection.h"
#include "ui/targets/tests/FlatKeyFrames.h"

namespace {

using quince_test::makeFlatKeyFrame;

TooN::Vector<3, double> scenePoint(double x, double y, double z)
{
    return TooN::makeVector(x, y, z);
}

struct OcclusionCase {
    unsigned short surfaceDepth;
    double pointDepth;
    bool checkOcclusion;
    bool occluded;
};

TEST(QuinceProjection, APointIsHiddenOnlyWellBehindAMeasuredSurface)
{
    const OcclusionCase cases[] = {
        {1000, 1010.0, true, false},  // 10 mm behind: still on the surface
        {1000, 1011.0, true, true},
        {1000, 1011.0, false, false},  // not asked for
        {1, 2000.0, true, false},      // a depth of 1 is no surface
        {0, 2000.0, true, false},      // no depth at all
    };
    for (const OcclusionCase& c : cases) {
        const auto keyFrame = makeFlatKeyFrame(TooN::SIM3<double>(), c.surfaceDepth);
        const QuinceProjector projector(*keyFrame);
        const QuinceProjection seen = projector.projectPoint(scenePoint(0, 0, c.pointDepth), c.checkOcclusion);
        SCOPED_TRACE(c.surfaceDepth);
        SCOPED_TRACE(c.pointDepth);
        EXPECT_TRUE(seen.isSeen());
        EXPECT_FLOAT_EQ(seen.x, 319.0f / 640.0f);
        EXPECT_FLOAT_EQ(seen.y, 239.0f / 480.0f);
        EXPECT_EQ(seen.isOccluded, c.occluded);
    }
}

TEST(QuinceProjection, PointsBehindTheCameraOrOutsideThePyramidAreNotSeen)
{
    const auto keyFrame = makeFlatKeyFrame(TooN::SIM3<double>(), 1000);
    const QuinceProjector projector(*keyFrame);
    EXPECT_FALSE(projector.projectPoint(scenePoint(0, 0, -1000), true).isSeen());
    EXPECT_FALSE(projector.projectPoint(scenePoint(0, 0, 0), true).isSeen());
    EXPECT_FALSE(projector.projectPoint(scenePoint(700, 0, 1000), true).isSeen());  // W / 2f = 0.64
    EXPECT_TRUE(projector.projectPoint(scenePoint(0, 0, 1e-5), true).isSeen());
    // A depth image at its last column takes the pixel itself.
    EXPECT_EQ(surfaceDepthAt(keyFrame->mDepth, 0.999f, 0.5f), std::optional<float>(1000.0f));
    EXPECT_FALSE(surfaceDepthAt(keyFrame->mDepth, 1.0f, 0.5f));
}

struct SegmentCase {
    const char* what;
    TooN::Vector<3, float> a, b;
    std::optional<QuinceSegment> line;
};

TEST(QuinceProjection, SegmentsAreClippedToWhatTheKeyFrameSees)
{
    const auto keyFrame = makeFlatKeyFrame(TooN::SIM3<double>(), 1000);
    const QuinceProjector projector(*keyFrame);
    const float cx = 319.0f / 640.0f;
    const float cy = 239.0f / 480.0f;
    const SegmentCase cases[] = {
        {"inside, unchanged",
         TooN::makeVector(-100.0f, -100.0f, 1000.0f),
         TooN::makeVector(100.0f, 48.0f, 1000.0f),
         QuinceSegment{cx - 50.0f / 640, cy - 50.0f / 480, cx + 50.0f / 640, cy + 24.0f / 480}},
        {"both ends left of the image", TooN::makeVector(-1000.0f, 0.0f, 1000.0f),
         TooN::makeVector(-2000.0f, 10.0f, 1000.0f), std::nullopt},
        {"across the image beyond its top edge", TooN::makeVector(-2000.0f, -1000.0f, 1000.0f),
         TooN::makeVector(2000.0f, -1000.0f, 1000.0f), std::nullopt},
        {"wholly behind the camera", TooN::makeVector(0.0f, 0.0f, -1.0f), TooN::makeVector(10.0f, 0.0f, -5.0f),
         std::nullopt},
        // The part in front runs from the centre down to the bottom edge.
        {"crossing the camera plane", TooN::makeVector(0.0f, 0.0f, 1000.0f),
         TooN::makeVector(0.0f, 100.0f, -1000.0f), QuinceSegment{cx, cy, cx, 479.0f / 480.0f}},
        // Through the camera centre: the part in front lies on one ray, a
        // single image point. Cut by the side planes alone it would end in
        // the centre itself, which has no image point.
        {"through the camera centre", TooN::makeVector(100.0f, 0.0f, 1000.0f),
         TooN::makeVector(-100.0f, 0.0f, -1000.0f), QuinceSegment{cx + 50.0f / 640, cy, cx + 50.0f / 640, cy}},
    };
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QuinceSegment> line = projector.projectSegment(c.a, c.b);
        ASSERT_EQ(line.has_value(), c.line.has_value());
        if (!line)
            continue;
        EXPECT_NEAR(line->x, c.line->x, 1e-4);
        EXPECT_NEAR(line->y, c.line->y, 1e-4);
        EXPECT_NEAR(line->x2, c.line->x2, 1e-4);
        EXPECT_NEAR(line->y2, c.line->y2, 1e-4);
    }
}

TEST(QuinceProjection, UnitSquareClippingCutsAtTheEdges)
{
    TooN::Vector<2, float> p = TooN::makeVector(-0.5f, 0.5f);
    TooN::Vector<2, float> q = TooN::makeVector(0.5f, 1.5f);
    ASSERT_TRUE(clipSegmentToUnitSquare(p, q));
    EXPECT_NEAR(p[0], 0.0f, 1e-6);
    EXPECT_NEAR(p[1], 1.0f, 1e-6);
    EXPECT_NEAR(q[0], 0.0f, 1e-6);
    EXPECT_NEAR(q[1], 1.0f, 1e-6);

    p = TooN::makeVector(-0.5f, 2.0f);
    q = TooN::makeVector(1.5f, 1.5f);
    EXPECT_FALSE(clipSegmentToUnitSquare(p, q));
}

} // namespace
