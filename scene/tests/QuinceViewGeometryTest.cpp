/*
 * Checks the geometric questions a key frame answers: whether boxes, quads and other views meet
 * its frustum, what depth lies at a point, and how far views overlap. Frame gives each test a key
 * frame with a 640 x 480 camera and a half-size depth of 1000 mm throughout. Its pose takes world
 * points into the camera; with the default identity the two coordinate systems coincide. Cases lie
 * on both sides of a limit where there is one, and a depth image that is needed but absent has to
 * cause an exception, not a plain false.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <TooN/sim3.h>

#include "core/GSException.h"
#include "core/ThreadSafeBufferAllocator.h"
#include "scene/Quince.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"
#include "sensors/SensorPropertiesFactory.h"

namespace {

using CVD::ImageRef;

struct Frame {
    // Has to be declared before helper, whose initialiser uses it: members are initialised in the
    // order of declaration.
    std::shared_ptr<BasicCamera> camera =
        std::make_shared<LinearCamera>(ImageRef(640, 480), std::vector<float>{525.0f, 525.0f, 319.5f, 239.5f});
    std::shared_ptr<BasicCameraHelper> helper = std::make_shared<LinearCameraHelper>(camera);
    std::unique_ptr<Quince> q;

    explicit Frame(const TooN::SIM3<double>& pose = TooN::SIM3<double>())
    {
        q = std::make_unique<Quince>(pose);
        q->mCamera = camera;
        q->mSourceCamera = camera;
        q->mSourceCameraHelper = helper;
        q->mSensorProperties = std::shared_ptr<SensorProperties>(createSensorProperties(0));
        q->mDepth = CVD::Image<unsigned short>(ImageRef(320, 240), 1000);
    }
};

TEST(QuinceViewGeometry, BoxesInFrontAreVisibleBehindAreNot)
{
    Frame f;
    TooN::SIM3<double> inFront;
    // The translation places one corner of the box and the sizes extend it in the positive
    // directions. This box spans -100 to 100 around the optical axis, at depths from 1000 to 1200.
    inFront.get_translation() = TooN::makeVector(-100.0, -100.0, 1000.0);
    EXPECT_TRUE(f.q->frustumIntersectsBox(inFront, 200, 200, 200));
    TooN::SIM3<double> behind;
    behind.get_translation() = TooN::makeVector(-100.0, -100.0, -1000.0);
    EXPECT_FALSE(f.q->frustumIntersectsBox(behind, 200, 200, 200));
    // A long thin box crossing the image from behind the camera.
    TooN::SIM3<double> crossing;
    // The box reaches from z = -500 to z = 1500. Half its corners are behind the camera, which
    // must not be enough to reject it.
    crossing.get_translation() = TooN::makeVector(0.0, 0.0, -500.0);
    EXPECT_TRUE(f.q->frustumIntersectsBox(crossing, 10, 10, 2000));
}

TEST(QuinceViewGeometry, SelectionQuadVisibility)
{
    // The key frame sits 1000 mm along x: world points move by its pose.
    TooN::SIM3<double> pose;
    // World x = 1000 becomes x = 0 in the camera, so that is where the visible quad is centred.
    pose.get_translation() = TooN::makeVector(-1000.0, 0.0, 0.0);
    Frame f(pose);
    const auto quad = [](double x, double z, double half) {
        return std::array<TooN::Vector<3, double>, 4>{
            TooN::makeVector(x - half, -half, z), TooN::makeVector(x + half, -half, z),
            TooN::makeVector(x + half, half, z), TooN::makeVector(x - half, half, z)};
    };
    EXPECT_TRUE(f.q->selectionQuadVisible(quad(1000.0, 800.0, 50.0)));
    // In the camera this quad is centred at x = -1000, which projects to about 525 * -1000 / 800 +
    // 319.5 = -337, left of the image.
    EXPECT_FALSE(f.q->selectionQuadVisible(quad(0.0, 800.0, 50.0)));    // far off to the side
    EXPECT_FALSE(f.q->selectionQuadVisible(quad(1000.0, -800.0, 50.0))); // behind
    // Only the second triangle reaches the image: the quad still counts.
    const std::array<TooN::Vector<3, double>, 4> skew{
        TooN::makeVector(2500.0, 0.0, 500.0), TooN::makeVector(2600.0, 0.0, 500.0),
        TooN::makeVector(2600.0, 100.0, 500.0), TooN::makeVector(1000.0, 0.0, 500.0)};
    // In the camera the x values are 1500, 1600, 1600 and 0. At z = 500 the first three project to
    // column 1894.5 or beyond, the last one to 319.5, the middle of the image.
    EXPECT_TRUE(f.q->selectionQuadVisible(skew));
}

// A view as the crop tool hands it: its pose and a projection to the
// view's own pixels (1000 x 600). A key frame counts as visible when its
// frustum reaches anywhere into that image, not only its corner at pixel 0.
TEST(QuinceViewGeometry, FrustumVisibleInAViewOfPixels)
{
    TooN::Matrix<4, 4, float> toPixels = TooN::Zeros;
    toPixels(0, 0) = toPixels(1, 1) = 600.0f;
    toPixels(0, 2) = 499.5f;
    toPixels(1, 2) = 299.5f;
    // Rows 2 and 3 both return z, so dividing by the last component gives u = 600 * x / z + 499.5
    // and v = 600 * y / z + 299.5.
    toPixels(2, 2) = toPixels(3, 2) = 1.0f;
    const ImageRef viewSize(1000, 600);
    // Key frames by their camera's place and turn in the view's frame.
    const auto cameraAt = [](const TooN::Vector<3, double>& centre, const TooN::Vector<3, double>& turn) {
        // Place and turn describe the way from the camera into the view's frame. A key frame pose
        // goes the other way, hence the inverse.
        return TooN::SIM3<double>(TooN::SO3<double>(turn), centre, 1.0).inverse();
    };
    struct Case {
        const char* what;
        TooN::SIM3<double> pose;
        bool visible;
    };
    // The view sees sideways up to about x = 0.83 z, so it meets the axis of the camera at x =
    // 2000 from z = 2400 on. Once that camera looks right, its leftmost ray is still some 59
    // degrees off the view's axis, while the view ends at about 40, and the two never meet.
    const Case cases[] = {
        {"where the view is", TooN::SIM3<double>(), true},
        {"2 m to the right, looking the same way", cameraAt(TooN::makeVector(2000.0, 0.0, 0.0), TooN::Zeros), true},
        {"1 m down and ahead, turned right", cameraAt(TooN::makeVector(0.0, 1000.0, 1500.0), TooN::makeVector(0.0, 0.5, 0.0)), true},
        {"2 m to the right, looking right", cameraAt(TooN::makeVector(2000.0, 0.0, 0.0), TooN::makeVector(0.0, M_PI / 2, 0.0)), false},
        {"behind, looking back", cameraAt(TooN::makeVector(0.0, 0.0, -500.0), TooN::makeVector(0.0, M_PI, 0.0)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frame f(c.pose);
        EXPECT_EQ(f.q->frustumVisibleInView(TooN::SIM3<double>(), toPixels, viewSize, 100000.0f), c.visible);
    }
}

TEST(QuinceViewGeometry, UserChessCornerBoundsAndDepth)
{
    Frame f;
    // Column 319 is already refused and 318.99 accepted: the limit is the half width less one,
    // itself excluded.
    f.q->addUserChessCorner(320 - 1.0f, 100);
    EXPECT_TRUE(f.q->mChessCorners.empty());
    f.q->addUserChessCorner(320 - 1.01f, 100);
    ASSERT_EQ(f.q->mChessCorners.size(), 1u);
    const TargetObservation& c = f.q->mChessCorners[0];
    EXPECT_EQ(c.manual, 1);
    EXPECT_EQ(c.last, 1);
    EXPECT_EQ(c.score, 1.0f);
    EXPECT_FLOAT_EQ(c.Z, 1000.0f);
    f.q->mDepth[ImageRef(50, 50)] = 0;
    f.q->mDepth[ImageRef(51, 50)] = 0;
    f.q->mDepth[ImageRef(50, 51)] = 0;
    f.q->mDepth[ImageRef(51, 51)] = 0;
    // The four pixels around (50.5, 50.5) hold no depth, so no point can be formed and the corner
    // is not added.
    f.q->addUserChessCorner(50.5f, 50.5f);
    EXPECT_EQ(f.q->mChessCorners.size(), 1u);
}

TEST(QuinceViewGeometry, DepthAtWorldPoint)
{
    Frame f;
    float depth = 0;
    TooN::Vector<3, double> camera;
    EXPECT_TRUE(f.q->depthAtWorldPoint(TooN::makeVector(0.0, 0.0, 800.0), depth, camera));
    // The wall's measured depth is returned, not the 800 of the point that was asked for.
    EXPECT_EQ(depth, 1000.0f);
    EXPECT_FALSE(f.q->depthAtWorldPoint(TooN::makeVector(0.0, 0.0, -800.0), depth, camera));
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            f.q->mDepth[ImageRef(x, y)] = 0;
    // A depth of 0 means no measurement, which is an ordinary false.
    EXPECT_FALSE(f.q->depthAtWorldPoint(TooN::makeVector(0.0, 0.0, 800.0), depth, camera));
    Quince empty{TooN::SIM3<double>()};
    EXPECT_THROW(empty.depthAtWorldPoint(TooN::makeVector(0.0, 0.0, 800.0), depth, camera), GSInternalException);
}

TEST(QuinceViewGeometry, CountDepthAtMost)
{
    Frame f;
    f.q->mDepth[ImageRef(3, 3)] = 0;
    f.q->mDepth[ImageRef(4, 3)] = 999;
    // The limit is inclusive and a pixel without depth counts too: 0 and 999 make two, the others
    // are at 1000.
    EXPECT_EQ(f.q->countDepthAtMost(1, 999, nullptr), 2);
    CVD::Image<unsigned short> level0(ImageRef(4, 4), 5);
    // Level 0 is not taken from the key frame but from the image passed in, so the same call
    // without one throws.
    EXPECT_EQ(f.q->countDepthAtMost(0, 5, &level0), 16);
    EXPECT_THROW(f.q->countDepthAtMost(0, 5, nullptr), GSInternalException);
    EXPECT_THROW(f.q->countDepthAtMost(9, 5, nullptr), GSInternalException);
    EXPECT_THROW(f.q->countDepthAtMost(2, 5, nullptr), GSInternalException);  // empty level
}

TEST(QuinceViewGeometry, OverlapWithFrameNeedsTheCoarseLevel)
{
    Frame f;
    CVD::Image<unsigned short> depth(ImageRef(40, 30), 1000);
    CVD::Image<TooN::Vector<2, float>> map(ImageRef(40, 30), TooN::makeVector(0.0f, 0.0f));
    CVD::Image<unsigned char> scratch(ImageRef(40, 30), 0);
    // The images passed in agree in size, 40 x 30, but the key frame itself has only its 320 x 240
    // depth.
    EXPECT_THROW(f.q->viewOverlapWithFrame(depth, TooN::SIM3<double>(), map, scratch), GSInternalException);
}

TEST(QuinceOverlapNeighbours, FrustaThatDoNotMeetTieAtZero)
{
    // Two key frames looking in opposite directions from far apart.
    Frame a;
    TooN::SIM3<double> away;
    // Half a turn about y together with this translation puts the second camera at z = -100000,
    // looking along -z. The first looks along +z from the origin, so their views have nothing in
    // common.
    away.get_rotation() = TooN::SO3<double>(TooN::makeVector(0.0, M_PI, 0.0));
    away.get_translation() = TooN::makeVector(0.0, 0.0, -100000.0);
    Frame b(away);
    ThreadSafeBufferAllocator allocator;
    // One threshold below and one above the bonus of 0.01: the same pair is linked in the first
    // pass and dropped in the second.
    for (const float threshold : {0.005f, 0.02f}) {
        std::vector<std::vector<std::pair<int, float>>> neighbours;
        std::vector<std::vector<float>> scores;
        buildOverlapNeighbourLists({a.q.get(), b.q.get()}, neighbours, scores, allocator, threshold);
        ASSERT_EQ(neighbours.size(), 2u);
        // The earlier key frame takes the later one with the tie bonus 0.01.
        if (threshold < 0.01f) {
            ASSERT_EQ(neighbours[0].size(), 1u);
            EXPECT_EQ(neighbours[0][0].first, 1);
            EXPECT_FLOAT_EQ(scores[0][0], 0.01f);
        } else {
            EXPECT_TRUE(neighbours[0].empty());
        }
        // The bonus goes one way only, so the later key frame does not list the earlier one at
        // either threshold.
        EXPECT_TRUE(neighbours[1].empty());
    }
}

} // namespace
