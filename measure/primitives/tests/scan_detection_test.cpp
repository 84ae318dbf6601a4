// Detection on a scan the way the program makes one: the studio sequence,
// with a real sensor's noise, through the engine's per-frame step, then the
// dominant planes and a plane picked on the table top.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include <TooN/sim3.h>

#include "measure/primitives/PrimitiveDetector.h"
#include "measure/primitives/KeyFrameLevel.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/synthetic/SyntheticSequence.h"
#include "tracking/engine/LiveTrackingRig.h"
#include "tracking/engine/SceneEngineAdapter.h"

namespace {

using Vec3 = TooN::Vector<3, double>;

double planeLineAngleDegrees(const Vec3& a, const Vec3& b)
{
    return std::acos(std::min(1.0, std::abs(TooN::unit(a) * TooN::unit(b)))) * 180 / M_PI;
}

class StudioScan : public ::testing::Test {
protected:
    static constexpr int kFrames = 120;

    StudioScan()
        : renderer_(options()), rig_(CVD::ImageRef(640, 480), CameraIntrinsics(525.0f, 525.0f, 319.5f, 239.5f), 2)
    {
    }
    void SetUp() override { PrimitiveDetection::installPrimitiveDetector(); }
    void TearDown() override
    {
        engine::installPrimitiveDetectorMaker(nullptr);
        // The process-wide parameters back to their start-up tolerance.
        PrimitiveDetection::PrimitiveDetector::setDetectionTolerance(0.5f);
    }

    static synthetic::SyntheticSequenceOptions options()
    {
        synthetic::SyntheticSequenceOptions o;
        o.scene = synthetic::SceneKind::Studio;
        o.frames = kFrames;
        o.noise = synthetic::NoiseLevel::Realistic;
        o.threads = 2;
        return o;
    }

    void scan()
    {
        for (int i = 0; i < kFrames; ++i)
            rig_.step(engine::processedFrame(renderer_.colourFrame(i), renderer_.depthFrame(i)));
    }

    // The scan's world is the first camera's frame, in millimetres.
    Vec3 toScan(const Vec3& worldMetres) const
    {
        return 1000.0 * (firstCamera().inverse() * worldMetres);
    }
    Vec3 directionToScan(const Vec3& world) const { return firstCamera().get_rotation().inverse() * world; }
    TooN::SE3<double> firstCamera() const { return renderer_.path().cameraToWorld(renderer_.frameTime(0)); }

    // A world point (metres) on the table top, away from its edges and from
    // the box and the vase standing on it.
    static bool onTheClearTop(const Vec3& p)
    {
        const bool top = p[0] > 0.4 && p[0] < 1.0 && p[1] > -0.4 && p[1] < 0.3 && std::abs(p[2] - 0.74) < 0.02;
        const bool box = p[0] > 0.4 && p[0] < 0.75 && p[1] > -0.35 && p[1] < 0.0;
        const bool vase = std::hypot(p[0] - 0.85, p[1] - 0.15) < 0.12;
        return top && !box && !vase;
    }

    synthetic::SyntheticRenderer renderer_;
    engine::LiveTrackingRig rig_;
};

TEST_F(StudioScan, PrincipalPlanesAndTheTableTop)
{
    scan();
    TarnOperator& engine = rig_.engine();
    ASSERT_GT(engine.numQuinces(), 3);

    engine.analyzePrincipalPlanes();
    const PrincipalPlaneAnalysis& principal = engine::sceneOf(engine.scene())->mPrincipalPlanes;
    ASSERT_EQ(principal.planes.size(), 3u);
    const std::array<Vec3, 3> roomAxes = {TooN::makeVector(0.0, 0.0, 1.0), TooN::makeVector(1.0, 0.0, 0.0),
                                          TooN::makeVector(0.0, 1.0, 0.0)};
    int floors = 0;
    for (const PrincipalPlaneAnalysis::Plane& plane : principal.planes) {
        const Vec3 normal = TooN::makeVector<double>(plane.values[0], plane.values[1], plane.values[2]);
        double best = 90;
        for (std::size_t a = 0; a < roomAxes.size(); ++a) {
            const double angle = planeLineAngleDegrees(normal, directionToScan(roomAxes[a]));
            best = std::min(best, angle);
            floors += a == 0 && angle < 1.0 ? 1 : 0;
        }
        EXPECT_LT(best, 1.0) << "a principal plane off the floor and the walls";
    }
    EXPECT_EQ(floors, 1) << "the floor is one of them";

    // A plane picked on the table top (0.74 m, in sight beside the box),
    // with the tools' tolerance.
    auto* detector = dynamic_cast<PrimitiveDetection::PrimitiveDetector*>(
        std::static_pointer_cast<engine::PrimitiveDetector>(engine.primitiveDetector).get());
    ASSERT_NE(detector, nullptr);
    detector->prepare(engine, true, true);
    PrimitiveDetection::PrimitiveDetector::setDetectionTolerance(0.75f);
    DetectedPlane top;
    PrimitiveDetectionResult mesh;
    float size = 0;
    detector->detectPlane(top, mesh, size, toScan(TooN::makeVector(0.6, 0.2, 0.74)),
                          directionToScan(TooN::makeVector(0.0, 0.0, -1.0)));
    ASSERT_TRUE(top.valid);
    EXPECT_LT(planeLineAngleDegrees(top.normal, directionToScan(TooN::makeVector(0.0, 0.0, 1.0))), 1.0);
    // The scan's own table top (its key frames' points there, wherever
    // tracking put them) lies on the plane.
    double offsetSum = 0;
    int points = 0;
    for (Quince* keyFrame : detector->keyFrames()) {
        const PrimitiveDetection::KeyFrameLevel level(*keyFrame, 2);
        const TooN::SIM3<double> toScanFrame = keyFrame->mPose.inverse();
        for (int y = 0; y < level.depth.size().y; y += 2)
            for (int x = 0; x < level.depth.size().x; x += 2) {
                const CVD::ImageRef pixel(x, y);
                const unsigned short d = level.depth[pixel];
                if (d < 20)
                    continue;
                const TooN::Vector<3, float> c = level.cameraPoint(pixel, d);
                const Vec3 scanPoint = toScanFrame * TooN::makeVector<double>(c[0], c[1], c[2]);
                if (!onTheClearTop(firstCamera() * (scanPoint / 1000.0)))
                    continue;
                offsetSum += top.normal * (scanPoint - top.point);
                ++points;
            }
    }
    ASSERT_GT(points, 1000);
    EXPECT_LT(std::abs(offsetSum / points), 3.0);
}

} // namespace
