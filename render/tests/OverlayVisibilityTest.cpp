/*
 * Checks which overlay items SceneRenderer reports as hidden behind the rendered surface, and how
 * a point is picked from rendered depth. The fixture builds a plane as a packed depth texture,
 * places measurements, annotations, box corners and axes before or behind it, runs
 * updateOverlayVisibility and reads the flags back from the scene. The records are shared
 * pointers, so a test keeps its own handle to what the pass changes. Flags carry over from one
 * pass to the next, which makes the order of passes within a test matter.
 */
#include <GL/glew.h>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

#include "render/RenderedDepthPick.h"
#include "render/tests/OverlayTestSupport.h"
#include "render/tests/RenderTestSupport.h"
#include "scene/Scene.h"
#include "sensors/LinearCamera.h"
#include "scene/annotations/SceneAnnotation.h"

namespace {

using Vec3 = TooN::Vector<3, double>;

// A 64 x 48 view looking down +z from the origin at a plane 1000 mm away,
// whose packed plain depth is the target's second attachment.
class OverlayVisibilityTest : public rendertest::GlTest {
protected:
    // The base fixture comes first because the renderer's set-up makes GL calls; TearDown undoes
    // the two in reverse.
    void SetUp() override
    {
        rendertest::GlTest::SetUp();
        renderer.startView(kSize);
        planeAt(1000.0);
    }
    void TearDown() override
    {
        renderer.releaseGL();
        rendertest::GlTest::TearDown();
    }
    // Each call makes a new texture and points the target at it, so a test can swap the surface
    // between two queries. A depth of 0 stands for no surface.
    void planeAt(double depth)
    {
        const auto texels = rendertest::packedDepthTexels(depth, kSize.x, kSize.y);
        target.width = kSize.x;
        target.height = kSize.y;
        target.plainDepthTexture = rgba8(kSize.x, kSize.y, &texels);
    }
    // Uses the renderer's own camera and clip planes with the aspect ratio of the view, 64 / 48,
    // so the point is projected in the same geometry that the plane was set up for.
    int occlusion(const Vec3& point)
    {
        const double aspect = static_cast<double>(kSize.x) / kSize.y;
        const FrustumParameters frustum =
            renderer.viewCamera().frustumParameters(kSize, SceneRenderer::kNearPlane, SceneRenderer::kFarPlane, aspect);
        return renderer.testPointOcclusion(point, target, frustum, renderer.viewCameraMatrix(), 8, false);
    }
    std::shared_ptr<SceneMeasurementPointToPoint> addMeasurement(const Vec3& a, const Vec3& b)
    {
        auto m = std::make_shared<SceneMeasurementPointToPoint>();
        m->numPoints = 2;
        m->start = {float(a[0]), float(a[1]), float(a[2])};
        m->end = {float(b[0]), float(b[1]), float(b[2])};
        // The write access lasts until the function returns, so the set is free again before a
        // test starts the pass.
        GuardedValue<SceneMeasurementSet>::WriteAccess set(scene.mShared.measurements);
        set->measurements.push_back(m);
        return m;
    }
    std::shared_ptr<SceneAnnotation> addAnnotation(const Vec3& at)
    {
        auto a = std::make_shared<SceneAnnotation>(at);
        GuardedValue<SceneAnnotationSet>::WriteAccess set(scene.mShared.annotations);
        set->annotations.push_back(a);
        return a;
    }

    static constexpr CVD::ImageRef kSize{64, 48};
    rendertest::OverlayTestRenderer renderer;
    SceneRenderTarget target;
    Scene scene;
};

TEST_F(OverlayVisibilityTest, PointsAgainstAPlaneAt1000mm)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The tolerance behind the surface lies between 79 and 81 mm here. A point behind the camera
    // would project to the image centre if the sign of its depth were ignored, and a point on the
    // camera plane has no finite projection at all; both must count as not in view, which is
    // distinct from hidden.
    const struct {
        const char* name;
        Vec3 point;
        int expected;
    } cases[] = {
        {"on the surface", TooN::makeVector(0.0, 0.0, 1000.0), SceneRenderer::kVisible},
        {"79 mm behind", TooN::makeVector(0.0, 0.0, 1079.0), SceneRenderer::kVisible},
        {"81 mm behind", TooN::makeVector(0.0, 0.0, 1081.0), SceneRenderer::kHidden},
        {"in front, off-centre", TooN::makeVector(100.0, -50.0, 600.0), SceneRenderer::kVisible},
        {"non-finite", TooN::makeVector(nan, 0.0, 1000.0), SceneRenderer::kNotInView},
        {"behind the camera", TooN::makeVector(0.0, 0.0, -1000.0), SceneRenderer::kNotInView},
        {"outside the image", TooN::makeVector(5000.0, 0.0, 1000.0), SceneRenderer::kNotInView},
        {"on the camera plane", TooN::makeVector(10.0, 0.0, 0.0), SceneRenderer::kNotInView},
    };
    for (const auto& c : cases)
        EXPECT_EQ(occlusion(c.point), c.expected) << c.name;

    // A patch without surface leaves the point visible.
    planeAt(0.0);
    // At 5000 mm the point lies far behind the earlier plane, so the result shows that the new,
    // empty depth is being read.
    EXPECT_EQ(occlusion(TooN::makeVector(0.0, 0.0, 5000.0)), SceneRenderer::kVisible);
}

TEST_F(OverlayVisibilityTest, PassWritesTheFlagsOfTheSceneRecords)
{
    // The two ends straddle the tolerance, 81 mm and 79 mm behind the plane, so one measurement
    // shows that each end is judged separately.
    auto measurement = addMeasurement(TooN::makeVector(0.0, 0.0, 1081.0), TooN::makeVector(20.0, 0.0, 1079.0));
    auto behind = addAnnotation(TooN::makeVector(0.0, 10.0, 1200.0));
    auto leaving = addAnnotation(TooN::makeVector(90000.0, 0.0, 1000.0));
    leaving->hidden = false;
    {
        // The inner scope gives the lock up before the pass runs; a std::mutex is not recursive,
        // so a pass that locks it on this thread would otherwise hang.
        std::lock_guard<std::mutex> hold(scene.mDimensioning.mutex());
        scene.mDimensioning.hasBox = true;
        scene.mDimensioning.corners.fill({5000.0f, 0.0f, 1000.0f});  // out of view
        scene.mDimensioning.corners[0] = {0.0f, 0.0f, 900.0f};
        scene.mDimensioning.corners[1] = {0.0f, 0.0f, 1500.0f};
    }
    SceneRenderSettings settings;
    settings.axesCodeForVisibility = kCoordsGlobal;
    // Puts the tip of the z axis at (0, 0, 1081), just past the tolerance.
    settings.axisLength = 1081.0f;
    settings.centreOfInterestPick = true;

    renderer.updateOverlayVisibility(scene, target, settings);

    EXPECT_TRUE(measurement->endHidden[0]);
    EXPECT_TRUE(measurement->endChanged[0]);
    EXPECT_FALSE(measurement->endHidden[1]);
    EXPECT_FALSE(measurement->endChanged[1]);
    EXPECT_TRUE(behind->hidden);
    EXPECT_TRUE(behind->changed);
    // Leaving the view hides a label without announcing a change.
    EXPECT_TRUE(leaving->hidden);
    EXPECT_FALSE(leaving->changed);
    {
        GuardedValue<SceneAxisOcclusion>::ReadAccess axes(scene.mShared.axisOcclusion);
        // x and y tips lie on the camera plane (not in view); z is 81 mm behind.
        EXPECT_FALSE(axes->tipHidden[0]);
        EXPECT_FALSE(axes->tipHidden[1]);
        EXPECT_TRUE(axes->tipHidden[2]);
    }
    {
        std::lock_guard<std::mutex> hold(scene.mDimensioning.mutex());
        EXPECT_FALSE(scene.mDimensioning.cornerHidden[0]);
        EXPECT_TRUE(scene.mDimensioning.cornerHidden[1]);
        EXPECT_TRUE(scene.mDimensioning.cornerHidden[2]);  // out of view counts as hidden
    }
    {
        GuardedValue<SceneCentreOfInterest>::ReadAccess centre(scene.mShared.centreOfInterest);
        ASSERT_TRUE(centre->valid);
        // In an image of even size no pixel centre lies on the view axis, so x and y come out near
        // 0 but not exactly 0.
        EXPECT_NEAR(centre->point[0], 0.0, 20.0);
        EXPECT_NEAR(centre->point[1], 0.0, 20.0);
        EXPECT_NEAR(centre->point[2], 1000.0, 1.0);
    }

    // A second pass with nothing changed reports no change.
    renderer.updateOverlayVisibility(scene, target, settings);
    // The hidden flag keeps its value while the changed flag drops back to false: a change is
    // reported for the pass in which it happens.
    EXPECT_TRUE(measurement->endHidden[0]);
    EXPECT_FALSE(measurement->endChanged[0]);
    EXPECT_FALSE(behind->changed);
}

TEST_F(OverlayVisibilityTest, MovingViewHidesLabelsWithoutReadingDepth)
{
    auto measurement = addMeasurement(TooN::makeVector(0.0, 0.0, 900.0), TooN::makeVector(20.0, 0.0, 900.0));
    auto annotation = addAnnotation(TooN::makeVector(0.0, 0.0, 900.0));
    {
        GuardedValue<SceneHiResShotSet>::WriteAccess shots(scene.mShared.hiResShots);
        shots->shots.emplace_back();
    }
    SceneRenderSettings settings;
    settings.frustumVisibility = true;
    settings.centreOfInterestPick = true;
    // The first pass, with the view at rest, gives the baseline: labels shown and a read count
    // above 0. Without it, an equal count after the second pass would prove nothing.
    renderer.updateOverlayVisibility(scene, target, settings);
    EXPECT_FALSE(measurement->endHidden[0]);
    EXPECT_FALSE(annotation->hidden);
    const std::uint64_t reads = renderer.occlusionPatchReads();
    ASSERT_GT(reads, 0u);

    settings.viewMoving = true;
    renderer.updateOverlayVisibility(scene, target, settings);
    EXPECT_EQ(renderer.occlusionPatchReads(), reads);
    EXPECT_TRUE(measurement->endHidden[0] && measurement->endHidden[1]);
    // The labels were shown before, so hiding them for the movement is announced as a change.
    EXPECT_TRUE(measurement->endChanged[0]);
    EXPECT_TRUE(annotation->hidden);
    EXPECT_TRUE(annotation->changed);
    GuardedValue<SceneHiResShotSet>::ReadAccess shots(scene.mShared.hiResShots);
    EXPECT_TRUE(shots->shots[0].isOccluded.load());
}

TEST(RenderedDepthPick, UnprojectsTheCentrePixelIntoTheScan)
{
    // A patch of zeros holds no surface, so the pick returns false.
    CVD::Image<unsigned short> patch(CVD::ImageRef(16, 16), 0);
    const CVD::ImageRef view(640, 480);
    Vec3 point;
    EXPECT_FALSE(pickPointInRenderedDepth(patch, 60.0f, TooN::SE3<double>(), 1000.0, 0.0f, point,
                                          CVD::ImageRef(312, 232), view));
    patch = CVD::Image<unsigned short>(CVD::ImageRef(16, 16), 2000);
    // The view camera is 500 mm along +x of the scan origin.
    const TooN::SE3<double> viewPose(TooN::SO3<double>(), TooN::makeVector(-500.0, 0.0, 0.0));
    ASSERT_TRUE(pickPointInRenderedDepth(patch, 60.0f, viewPose, 1000.0, 0.0f, point, CVD::ImageRef(312, 232), view));
    // Pixel (320, 240) lies half a pixel right and below the centre (319.5, 239.5).
    const double f = 320.0 / std::tan(M_PI / 6.0);
    // f is about 554.26, so half a pixel at depth 2000 is 0.5 / 554.26 * 2000 = 1.80 mm, and x is
    // about 501.80.
    EXPECT_NEAR(point[0], 500.0 + 0.5 / f * 2000.0, 1e-6);
    EXPECT_NEAR(point[1], 0.5 / f * 2000.0, 1e-6);
    EXPECT_NEAR(point[2], 2000.0, 1e-9);
    // Orthographic: lateral offsets scale with the orbit distance.
    ASSERT_TRUE(pickPointInRenderedDepth(patch, 60.0f, viewPose, 1000.0, 1.0f, point, CVD::ImageRef(312, 232), view));
    // The offset is now taken at the orbit distance of 1000 instead of the depth of 2000, which
    // halves it to about 0.90 mm.
    EXPECT_NEAR(point[0], 500.0 + 0.5 / f * 1000.0, 1e-6);
}

} // namespace
