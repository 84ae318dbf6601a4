/*
 * Drives the camera view through drags, wheel steps and touches, and compares the resulting poses
 * with hand-computed geometry. The first call of a drag or finger sets its anchor and later calls
 * move it; the live pose already includes the pending gesture, and a commit or the end of the
 * touch makes it permanent. Poses map world to camera, so the helpers invert them to get back to
 * world points. Pans and two-finger gestures need intrinsics set first, while rotation, zoom and
 * wheel work without them.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "ui/sceneview/camera/VirtualSphereCameraView.h"

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;

// Focal length 500 px with the principal point at (400, 300), the middle of the 800 x 600 view.
// worldUnder has the same numbers written out and must change with them.
TooN::Matrix<3> viewIntrinsics()
{
    return TooN::Data(500.0, 0.0, 400.0, 0.0, 500.0, 300.0, 0.0, 0.0, 1.0);
}

VirtualSphereCameraView::Parameters viewParameters()
{
    VirtualSphereCameraView::Parameters parameters;
    parameters.viewportWidth = 800;
    parameters.viewportHeight = 600;
    // A fixed radius gives round angles: 100 px from the centre is asin(100 / 200) = 30 degrees.
    parameters.sphereRadius = 200.0;
    return parameters;
}

// Pixel of a world point seen by the camera pose.
TooN::Vector<2> project(const TooN::SE3<double>& cameraPose, const TooN::Vector<3>& world)
{
    const TooN::Vector<3> p = viewIntrinsics() * (cameraPose * world);
    return TooN::makeVector(p[0] / p[2], p[1] / p[2]);
}

// World point at the given camera depth under a pixel.
TooN::Vector<3> worldUnder(const TooN::SE3<double>& cameraPose, double x, double y, double depth)
{
    // The ray has z = 1, so depth counts along the viewing axis, not along the slanted ray.
    const TooN::Vector<3> ray = TooN::makeVector((x - 400.0) / 500.0, (y - 300.0) / 500.0, 1.0);
    return cameraPose.inverse() * (depth * ray);
}

// The turn between two camera poses, as an axis times angle.
TooN::Vector<3> turnBetween(const TooN::SE3<double>& before, const TooN::SE3<double>& after)
{
    return (after.get_rotation() * before.get_rotation().inverse()).ln();
}

} // namespace

TEST(VirtualSphereCameraView, RotateDragsTurnAboutTheCentreOfInterest)
{
    struct Case
    {
        bool lock;
        ViewPixel from, to;
        TooN::Vector<3> expectedTurn;
    };
    // The locked quarter roll is expected as 90 degrees, not 180, so the rotation gain of 2
    // applies only to the free turn.
    const Case cases[] = {
        // Half a radius from the centre: 30 degrees on the sphere, twice with the gain.
        {false, {400, 300}, {500, 300}, TooN::makeVector(0.0, -60.0 * kDegree, 0.0)},
        // Locked: straight outward is no turn, right-of-centre to above a quarter roll.
        {true, {450, 300}, {550, 300}, TooN::makeVector(0.0, 0.0, 0.0)},
        {true, {500, 300}, {400, 200}, TooN::makeVector(0.0, 0.0, -90.0 * kDegree)},
        // Locked and starting at the sphere centre: no direction, no turn (and no NaN).
        {true, {400, 300}, {500, 300}, TooN::makeVector(0.0, 0.0, 0.0)},
    };
    for (const Case& c : cases) {
        VirtualSphereCameraView view(viewParameters());
        view.state().lockViewAxis = c.lock;
        const TooN::SE3<double> before = view.cameraPose();
        const TooN::Vector<3> centre = view.centerOfInterest();
        view.dragRotate(c.from);
        view.dragRotate(c.to);
        view.commitDrags();
        const TooN::Vector<3> turn = turnBetween(before, view.cameraPose());
        for (int i = 0; i < 3; ++i) {
            ASSERT_FALSE(std::isnan(turn[i]));
            // Magnitudes are compared, so a case fixes the axis and the angle but not the sense of
            // the turn.
            EXPECT_NEAR(std::abs(turn[i]), std::abs(c.expectedTurn[i]), 1e-6) << c.to.x << "," << c.to.y;
        }
        EXPECT_LT(TooN::norm(view.centerOfInterest() - centre), 1e-9);
        EXPECT_FALSE(view.isInteracting());
    }
}

TEST(VirtualSphereCameraView, PanMovesPointsAtTheCentreDepthByThePixelsDragged)
{
    VirtualSphereCameraView view(viewParameters());
    EXPECT_NO_THROW(view.dragRotate(ViewPixel{400, 300})) << "a rotation needs no intrinsics";
    view.dragPan(ViewPixel{300, 250});
    view.dragPan(ViewPixel{340, 250});
    // The drags above are still pending, so this is the state before them. The failed commit must
    // leave its pose as it was.
    const VirtualSphereCameraView::ViewState committed = view.state();
    EXPECT_THROW(view.cameraPose(), exceptions::NoCameraIntrinsicsSet);
    EXPECT_THROW(view.commitDrags(), exceptions::NoCameraIntrinsicsSet);
    EXPECT_LT(TooN::norm(TooN::SE3<double>::ln(view.state().pose * committed.pose.inverse())), 1e-12);

    view.setViewCamera(viewIntrinsics(), 800, 600);
    // The point must lie at the centre's depth, since only there does a pan match the pixels: 40
    // px at depth 2000 is 40 * 2000 / 500 = 160 units. The failed pan must also be gone by now;
    // were it still pending from x = 300, this pose would already be shifted and the point would
    // end at 300 instead of 340.
    const TooN::Vector<3> point = worldUnder(view.cameraPose(), 300, 250, view.viewScale());
    view.dragPan(ViewPixel{300, 250});
    view.dragPan(ViewPixel{340, 250});
    view.dragPan(ViewPixel{900, 250}); // outside the view: ignored
    const TooN::Vector<2> seen = project(view.cameraPose(), point);
    EXPECT_NEAR(seen[0], 340.0, 1e-6);
    EXPECT_NEAR(seen[1], 250.0, 1e-6);
}

TEST(VirtualSphereCameraView, ZoomBelowTheMinimumPushesTheCentreOfInterestOrStops)
{
    for (const bool pushThrough : {true, false}) {
        VirtualSphereCameraView::Parameters parameters = viewParameters();
        parameters.pushThrough = pushThrough;
        VirtualSphereCameraView view(parameters);
        view.setDistance(60.0);
        const TooN::Vector<3> centre = view.centerOfInterest();
        const TooN::Vector<3> cameraBefore = view.cameraPose().inverse().get_translation();
        view.dragZoom(100.0);
        view.dragZoom(80.0); // 20 px up at speed 150 over 100 px: asks for 30
        view.commitDrags();
        // The wanted distance of 60 - 30 = 30 is below the minimum of 50 in both modes. Pushing
        // through moves the centre forward by the missing 20, so the camera advances 10 + 20 = 30.
        EXPECT_DOUBLE_EQ(view.viewScale(), 50.0);
        const double moved = TooN::norm(view.centerOfInterest() - centre);
        EXPECT_NEAR(moved, pushThrough ? 20.0 : 0.0, 1e-9) << pushThrough;
        if (pushThrough) {
            const TooN::Vector<3> cameraAfter = view.cameraPose().inverse().get_translation();
            EXPECT_NEAR(TooN::norm(cameraAfter - cameraBefore), 30.0, 1e-9) << "the camera came 30 nearer";
        }
    }
}

TEST(VirtualSphereCameraView, WheelStepsScaleWithTheClampedDistance)
{
    struct Case
    {
        double distance;
        double delta;
        double expected;
    };
    // The handler passes the negated wheel delta: -120 is one notch away from the user.
    for (const Case& c : {Case{2000.0, -120.0, 1700.0}, Case{10000.0, -120.0, 9100.0}, Case{100.0, -120.0, 77.5},
                          Case{2000.0, 120.0, 2300.0}}) {
        // One notch is 15% of the distance clamped to 150..6000: 300 at 2000, 900 at 10000 (from
        // 6000) and 22.5 at 100 (from 150). The wheel acts at once and leaves no pending drag.
        VirtualSphereCameraView view(viewParameters());
        view.setDistance(c.distance);
        view.wheel(c.delta);
        EXPECT_DOUBLE_EQ(view.viewScale(), c.expected) << c.distance;
        EXPECT_FALSE(view.isInteracting());
    }
}

TEST(VirtualSphereCameraView, TwoFingersPinchAndRollAroundTheFirstFinger)
{
    struct Case
    {
        ViewPixel finger0From, finger0To, finger1From, finger1To;
        double distanceChange;
        double roll;
    };
    // Q = max(2000, 600): spread to twice the span comes Q/2 nearer; a quarter turn rolls 90 degrees.
    const Case cases[] = {
        {{300, 300}, {200, 300}, {500, 300}, {600, 300}, -1000.0, 0.0},
        {{400, 300}, {400, 300}, {500, 300}, {400, 400}, 0.0, 90.0 * kDegree},
    };
    for (const Case& c : cases) {
        VirtualSphereCameraView::Parameters parameters = viewParameters();
        // Without smoothing the stored fingers land exactly on the given pixels. With the default
        // 0.4, a move from 300 to 200 would only reach 260.
        parameters.touchSmoothing = 1.0;
        VirtualSphereCameraView view(parameters);
        view.setViewCamera(viewIntrinsics(), 800, 600);
        const TooN::SE3<double> before = view.cameraPose();
        // Depth 2000 is the starting distance, so the tracked point lies in the plane of the
        // centre of interest.
        const TooN::Vector<3> underFinger0 = worldUnder(before, c.finger0From.x, c.finger0From.y, 2000.0);
        view.touchPointMoved(1, c.finger0From);
        view.touchPointMoved(2, c.finger1From);
        view.touchPointMoved(1, c.finger0To);
        view.touchPointMoved(2, c.finger1To);
        const TooN::SE3<double> live = view.cameraPose();
        EXPECT_NEAR(view.viewScale() - 2000.0, c.distanceChange, 1e-6);
        EXPECT_NEAR(TooN::norm(turnBetween(before, live)), c.roll, 1e-6);
        const TooN::Vector<2> seen = project(live, underFinger0);
        EXPECT_NEAR(seen[0], c.finger0To.x, 1e-6) << "the point under the first finger stays under it";
        EXPECT_NEAR(seen[1], c.finger0To.y, 1e-6);
        view.touchEnded();
        EXPECT_FALSE(view.isInteracting());
        EXPECT_LT(TooN::norm(TooN::SE3<double>::ln(view.cameraPose() * live.inverse())), 1e-9)
            << "ending the touch keeps the live pose";
    }
}

TEST(VirtualSphereCameraView, TwoFingersWithoutIntrinsicsThrowAndTheSphereFollowsTheViewSize)
{
    VirtualSphereCameraView view(viewParameters());
    view.touchPointMoved(1, ViewPixel{100, 100});
    view.touchPointMoved(2, ViewPixel{200, 100});
    // Adding the second finger does not throw; the missing intrinsics show only when the pose is
    // computed.
    EXPECT_THROW(view.cameraPose(), exceptions::NoCameraIntrinsicsSet);

    view.setViewCamera(viewIntrinsics(), 1920, 1080);
    // The new view size replaces the configured radius of 200: sqrt(1920² + 1080²) / 2 is about
    // 1101.45.
    EXPECT_NEAR(view.sphereRadius(), 1101.45, 0.01) << "half the diagonal";
}

TEST(VirtualSphereCameraView, HomeDistanceIsClampedForTheViewButNotForTheHomePose)
{
    VirtualSphereCameraView::Parameters parameters = viewParameters();
    parameters.homeDistance = 20.0;
    VirtualSphereCameraView view(parameters);
    // Leaves a zoom pending, so the check below shows that going home drops it.
    view.dragZoom(0.0);
    view.resetToHome();
    EXPECT_FALSE(view.isInteracting());
    EXPECT_DOUBLE_EQ(view.viewScale(), 50.0);
    EXPECT_DOUBLE_EQ(view.homeCameraPose().get_translation()[2], 20.0);
}

TEST(VirtualSphereCameraView, FlyTargetCentresThePointAndKeepsTheCameraDepth)
{
    VirtualSphereCameraView view(viewParameters());
    const TooN::Vector<3> point = TooN::makeVector(100.0, -50.0, -300.0);
    const auto [pose, distance] = view.flyTargetForPoint(point);
    // The home pose is the identity, so the camera sits at z = -2000 and the point at depth 2000 -
    // 300 = 1700. Taking that as the new distance lets the camera slide sideways without changing
    // its z.
    EXPECT_DOUBLE_EQ(distance, 1700.0);
    const TooN::Vector<3> inCamera = pose * point;
    EXPECT_NEAR(inCamera[0], 0.0, 1e-9);
    EXPECT_NEAR(inCamera[1], 0.0, 1e-9);
    EXPECT_NEAR((pose.inverse().get_translation() - view.cameraPose().inverse().get_translation())[2], 0.0, 1e-9);
}
