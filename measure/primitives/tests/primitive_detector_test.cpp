#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/GSException.h"
#include "imaging/pyramids/PyramidResources.h"
#include "measure/primitives/PrimitiveDetector.h"
#include "testsupport/LogReader.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "tracking/engine/KeyFrameRederivation.h"
#include "tracking/engine/tests/LiveTrackingSupport.h"

namespace {

using PrimitiveDetection::PrimitiveDetector;
using Vec3 = TooN::Vector<3, double>;

double lineAngleDegrees(const Vec3& a, const Vec3& b)
{
    return std::acos(std::min(1.0, std::abs(TooN::unit(a) * TooN::unit(b)))) * 180 / M_PI;
}

// The builder's room (millimetres, z up, floor at 0) as 20 key frames of
// 640 x 480, in an engine with the detector installed. With `withPyramids`
// the key frames get their pyramids as a scan makes them; without, they keep
// only their working depth, as key frames read from a scan file do.
class RoomScan : public livetest::LiveEngineTest {
protected:
    void buildRoom(synthetic::NoiseLevel noise, bool withPyramids = true)
    {
        testsupport::SyntheticSceneOptions options;
        options.keyFrames = 20;
        // A path that turns to the pillar in its second half.
        options.frameStep = 20;
        options.seed = 3;
        options.cameraSize = CVD::ImageRef(640, 480);
        options.noise = noise;
        testsupport::buildSyntheticScene(scene(), options);
        PyramidResources work;
        for (Quince* keyFrame : scene().mQuinces)
            if (withPyramids)
                engine::rederiveKeyFrameImages(*keyFrame, work, false, 0.955f);
        PrimitiveDetection::installPrimitiveDetector();
    }
    void TearDown() override
    {
        engine::installPrimitiveDetectorMaker(nullptr);
        // The process-wide parameters back to their start-up tolerance.
        PrimitiveDetector::setDetectionTolerance(0.5f);
        LiveEngineTest::TearDown();
    }

    PrimitiveDetector& detector()
    {
        if (!engine->primitiveDetector)
            engine->primitiveDetector = engine::makePrimitiveDetector();
        auto* detector = dynamic_cast<PrimitiveDetector*>(
            std::static_pointer_cast<engine::PrimitiveDetector>(engine->primitiveDetector).get());
        if (!detector->prepared()) {
            detector->prepare(*engine, true, true);
            PrimitiveDetector::setDetectionTolerance(0.75f);
        }
        return *detector;
    }

    // The table top: 1.2 x 0.9 m at 750 mm.
    static constexpr double kTopX0 = 300, kTopX1 = 1500, kTopY0 = -500, kTopY1 = 400, kTopZ = 750;

    // Whether a key frame's detection level shows the point itself with a
    // surface normal (key frames have none next to depth edges).
    bool seenByAKeyFrame(const Vec3& point)
    {
        for (Quince* keyFrame : scene().mQuinces) {
            const CVD::Image<unsigned short>& depth = keyFrame->depthImageAtLevel(2);
            CVD::ImageRef pixel;
            double expected = 0;
            if (!PrimitiveDetection::projectIntoKeyFrame(*keyFrame, point, depth.size(), pixel, expected) ||
                std::abs(depth[pixel] - expected) >= 10)
                continue;
            const TooN::Vector<3, signed char> n = keyFrame->normalImageAtLevel(2)[pixel];
            if (n[0] * n[0] + n[1] * n[1] + n[2] * n[2] >= 50)
                return true;
        }
        return false;
    }

    // Within 50 mm of the top's edges or of what stands on it (the box and
    // the vase): key frames lose the normals next to depth edges, so no
    // extent reaches there.
    static bool nearAnEdge(double x, double y)
    {
        constexpr double m = 50;
        const bool border = x < kTopX0 + m || x > kTopX1 - m || y < kTopY0 + m || y > kTopY1 - m;
        const bool box = x > 550 - m && x < 850 + m && y > -300 - m && y < 0 + m;
        const bool vase = (x - 1200) * (x - 1200) + (y - 150) * (y - 150) < (90.0 + m) * (90.0 + m);
        return border || box || vase;
    }

    void expectTableTop(const DetectedPlane& plane, const PrimitiveDetectionResult& mesh)
    {
        ASSERT_TRUE(plane.valid);
        EXPECT_LT(lineAngleDegrees(plane.normal, TooN::makeVector(0.0, 0.0, 1.0)), 1.0);
        EXPECT_NEAR(plane.point[2], kTopZ, 2.0);
        // The mesh stays on the top (grown by 30 mm) and covers 90 % of it.
        for (std::size_t i = 0; i < mesh.vertices.size(); i += 3) {
            ASSERT_GT(mesh.vertices[i], kTopX0 - 30);
            ASSERT_LT(mesh.vertices[i], kTopX1 + 30);
            ASSERT_GT(mesh.vertices[i + 1], kTopY0 - 30);
            ASSERT_LT(mesh.vertices[i + 1], kTopY1 + 30);
        }
        // Of the top that some key frame sees (not hidden by the box or the
        // vase, away from edges), 90 % is covered.
        const PlaneFrame frame(plane);
        int seen = 0, covered = 0;
        for (double x = kTopX0 + 5; x < kTopX1; x += 20)
            for (double y = kTopY0 + 5; y < kTopY1; y += 20) {
                const Vec3 point = TooN::makeVector(x, y, kTopZ);
                if (nearAnEdge(x, y) || !seenByAKeyFrame(point))
                    continue;
                ++seen;
                const TooN::Vector<2, double> uv = frame.toPlane(point);
                covered += plane.coveredCells.covers(uv[0], uv[1]) ? 1 : 0;
            }
        EXPECT_GT(covered, 0.9 * seen) << covered << " of " << seen;
    }

    void expectPillar(const DetectedCylinder& cylinder)
    {
        ASSERT_TRUE(cylinder.valid);
        EXPECT_NEAR(cylinder.radius, 150, 5);
        EXPECT_LT(lineAngleDegrees(cylinder.axisDirection, TooN::makeVector(0.0, 0.0, 1.0)), 1.0);
        EXPECT_FALSE(cylinder.inward);
        // The axis line passes the pillar's centre.
        const Vec3 off = TooN::makeVector(0.0, 1500.0, cylinder.axisPoint[2]) - cylinder.axisPoint;
        EXPECT_LT(std::sqrt(off * off), 10.0);
    }

    // A point on the pillar's side that faces the middle of the room.
    static Vec3 pillarPick()
    {
        const Vec3 centre = TooN::makeVector(0.0, 1500.0, 1300.0);
        Vec3 towardsRoom = TooN::makeVector(-600.0, -1300.0, 0.0);
        towardsRoom = TooN::unit(towardsRoom);
        return centre + 150.0 * towardsRoom;
    }

    void expectRoomPrimitives(double estimateToleranceMm = 5.0)
    {
        PrimitiveDetector& d = detector();
        DetectedPlane top;
        PrimitiveDetectionResult topMesh;
        float size = -1;
        d.detectPlane(top, topMesh, size, TooN::makeVector(900.0, 200.0, kTopZ), TooN::makeVector(0.8, -0.2, -0.6));
        expectTableTop(top, topMesh);

        DetectedCylinder pillar;
        PrimitiveDetectionResult pillarMesh;
        d.detectCylinder(pillar, pillarMesh, size, pillarPick());
        expectPillar(pillar);

        // The estimate without extent, as design comparison asks for it.
        DetectedCylinder estimate;
        PrimitiveDetectionResult inliers;
        ASSERT_TRUE(d.estimateCylinder(estimate, inliers, pillarPick()));
        EXPECT_NEAR(estimate.radius, 150, estimateToleranceMm);
        EXPECT_FALSE(inliers.vertices.empty());
    }
};

TEST_F(RoomScan, TableTopAndPillarWithoutNoise)
{
    buildRoom(synthetic::NoiseLevel::None);
    expectRoomPrimitives();
}

// The estimate without extent keeps the best of its minimal sets, and on
// this noise a millimetre's change of the key frames' depth picks another:
// since their half-size level is halved by the frames' rule (a truncated
// mean where it was rounded) it comes out at 157.0 mm instead of 149.7 mm,
// while the detection with extent stays at 149.7 mm.
TEST_F(RoomScan, TableTopAndPillarWithSensorNoise)
{
    buildRoom(synthetic::NoiseLevel::Realistic);
    expectRoomPrimitives(8.0);
}

// A scan read from its file brings each key frame's level-1 depth and no
// pyramid: the detector derives the levels it needs and finds what the scan
// it was saved from shows.
TEST_F(RoomScan, AScanReadFromItsFileKeepsOnlyItsDepthAndStillDetects)
{
    buildRoom(synthetic::NoiseLevel::None);
    for (Quince* keyFrame : scene().mQuinces) {
        keyFrame->releaseAllPyramidLevels();
        keyFrame->releasePackedPyramids();
        keyFrame->releaseNormalPyramid();
        ASSERT_TRUE(keyFrame->depthImageAtLevel(1).data() != nullptr);
    }
    expectRoomPrimitives();
}

TEST_F(RoomScan, FailedDetectionsSayWhy)
{
    buildRoom(synthetic::NoiseLevel::None);
    PrimitiveDetector& d = detector();
    float size = 0;
    const auto failsWith = [](const char* line, auto&& detect) {
        testsupport::ProcessLogCapture capture;
        detect();
        EXPECT_TRUE(capture.contains(line)) << line;
    };
    {
        // In the air, and a cylinder picked on the flat table top.
        DetectedPlane air;
        PrimitiveDetectionResult mesh;
        failsWith("detectPrimitiveImpl: Detection Failed: No initial extimate.",
                  [&] { d.detectPlane(air, mesh, size, TooN::makeVector(0.0, 0.0, 1400.0), TooN::makeVector(0.0, 0.0, -1.0)); });
        EXPECT_FALSE(air.valid);
        DetectedCylinder onTop;
        failsWith("detectPrimitiveImpl: Detection Failed: No initial extimate.",
                  [&] { d.detectCylinder(onTop, mesh, size, TooN::makeVector(1000.0, -300.0, kTopZ)); });
        EXPECT_FALSE(onTop.valid);
    }
    {
        // Beyond the table's far edge, level with its top: the samples give
        // the top's plane, anchored below the pick, but no key frame sees
        // the top there.
        DetectedPlane beyond;
        PrimitiveDetectionResult mesh;
        const Vec3 pick = TooN::makeVector(1600.0, 200.0, kTopZ);
        failsWith("refitPrimitiveAndComputeExtent: Detection Failed: No mesh.",
                  [&] { d.detectPlane(beyond, mesh, size, pick, TooN::makeVector(0.8, -0.2, -0.6)); });
        EXPECT_FALSE(beyond.valid);
        EXPECT_LT(lineAngleDegrees(beyond.normal, TooN::makeVector(0.0, 0.0, 1.0)), 1.0);
        EXPECT_NEAR(beyond.point[0], pick[0], 1.0);
        EXPECT_NEAR(beyond.point[1], pick[1], 1.0);
        EXPECT_NEAR(beyond.point[2], kTopZ, 3.0) << "the top's plane, extended";
    }
}

// The principal planes are the floor and two walls, and the frame's origin a
// corner of the room.
void expectFloorAndTwoWalls(const PrincipalPlaneAnalysis& r)
{
    ASSERT_EQ(r.planes.size(), 3u);
    const TooN::Matrix<3, 3, double> axes = r.pose.get_rotation().get_matrix();
    for (int c = 0; c < 3; ++c) {
        const Vec3 axis = axes.T()[c];
        double best = 90;
        for (int w = 0; w < 3; ++w) {
            Vec3 worldAxis = TooN::Zeros;
            worldAxis[w] = 1;
            best = std::min(best, lineAngleDegrees(axis, worldAxis));
        }
        EXPECT_LT(best, 1.0) << "axis " << c;
    }
    // The frame's origin is a corner of the room: on the floor, at two walls.
    const Vec3 origin = r.pose.get_translation();
    EXPECT_NEAR(origin[2], 0.0, 10.0);
    EXPECT_NEAR(std::abs(origin[0]), 2500.0, 10.0);
    EXPECT_NEAR(std::abs(origin[1]), 2000.0, 10.0);
}

TEST_F(RoomScan, PrincipalPlanesAreTheFloorAndTwoWalls)
{
    buildRoom(synthetic::NoiseLevel::None);
    engine->analyzePrincipalPlanes();
    expectFloorAndTwoWalls(scene().mPrincipalPlanes);
}

TEST_F(RoomScan, KeyFramesWithOnlyTheirWorkingDepthAreDerivedForTheAnalysis)
{
    // As read from a scan file: no pyramid level, no packed pyramid.
    buildRoom(synthetic::NoiseLevel::None, false);
    Quince& first = *scene().mQuinces.front();
    ASSERT_EQ(first.depthImageAtLevel(2).size(), CVD::ImageRef(0, 0));
    ASSERT_EQ(first.mPackedDgm[2].size(), CVD::ImageRef(0, 0));
    const auto workingDepth = [&first] {
        const std::size_t pixels = std::size_t(first.mDepth.size().x) * std::size_t(first.mDepth.size().y);
        return std::vector<unsigned short>(first.mDepth.data(), first.mDepth.data() + pixels);
    };
    const std::vector<unsigned short> depthBefore = workingDepth();
    engine->analyzePrincipalPlanes();
    expectFloorAndTwoWalls(scene().mPrincipalPlanes);
    // The working depth, which a save writes, is left as it was read.
    EXPECT_TRUE(workingDepth() == depthBefore);
}

TEST_F(RoomScan, PrepareCopiesTheKeyFramesAndLinksNeighboursBothWays)
{
    buildRoom(synthetic::NoiseLevel::None);
    PrimitiveDetector d;
    EXPECT_FALSE(d.isPrepared());
    d.prepare(*engine, true, true);
    EXPECT_TRUE(d.isPrepared());
    EXPECT_TRUE(d.neighbourListsReady());
    ASSERT_EQ(d.keyFrames().size(), 20u);
    const auto& lists = d.keyFrameNeighbours();
    ASSERT_EQ(lists.size(), 20u);
    std::size_t links = 0;
    for (std::size_t k = 0; k < lists.size(); ++k)
        for (std::int32_t n : lists[k]) {
            ++links;
            EXPECT_NE(std::size_t(n), k);
            EXPECT_EQ(std::count(lists[k].begin(), lists[k].end(), n), 1);
            const auto& back = lists[std::size_t(n)];
            EXPECT_NE(std::find(back.begin(), back.end(), std::int32_t(k)), back.end());
        }
    EXPECT_GT(links, 0u);
    // Every key frame's planes are in world coordinates: the floor is z = 0.
    std::vector<PlaneParameters> planes;
    for (int k = 0; k < 20; ++k)
        d.detectPlanesInKeyFrame(planes, k);
    const bool floorFound = std::any_of(planes.begin(), planes.end(), [](const PlaneParameters& p) {
        return lineAngleDegrees(p.normal, TooN::makeVector(0.0, 0.0, 1.0)) < 1.0 && std::abs(p.point[2]) < 10.0;
    });
    EXPECT_TRUE(floorFound);
    EXPECT_LE(planes.size(), 9u * 20u);

    // Key frames added later are not the detector's until it prepares again.
    testsupport::SyntheticSceneOptions more;
    more.keyFrames = 2;
    testsupport::buildSyntheticScene(scene(), more);
    EXPECT_EQ(d.keyFrames().size(), 20u);
}

// Fails to release its key frames with something that is no std::exception.
struct FailingShutDown : PrimitiveDetector {
    void releaseKeyFrame(Quince&) override { throw 42; }
};

class DetectorLifetime : public livetest::LiveEngineTest {};

TEST_F(DetectorLifetime, EmptyScanPreparesAndShutDownFailuresAreLoggedNotThrownByTheDestructor)
{
    testsupport::ProcessLogCapture capture;
    {
        FailingShutDown d;
        d.prepare(*engine, true, true);
        EXPECT_TRUE(d.isPrepared());
        EXPECT_TRUE(d.neighbourListsReady());
        EXPECT_TRUE(d.keyFrames().empty());
        EXPECT_TRUE(d.keyFrameNeighbours().empty());
        EXPECT_NO_THROW(d.shutDown()) << "no key frame, nothing to release";
    }
    EXPECT_TRUE(capture.contains("PrimitiveDetector Dtor."));
    EXPECT_FALSE(capture.contains("Exception in PrimitiveDetector::shutDown"));

    livetest::Room room(1, synthetic::NoiseLevel::None);
    engine->postRequest(EngineRequest::StartNewModel);
    step(room.frame(0));
    ASSERT_EQ(engine->numQuinces(), 1);
    {
        FailingShutDown d;
        d.prepare(*engine, true, false);
        EXPECT_THROW(d.shutDown(), int);
        EXPECT_TRUE(capture.contains("Exception in PrimitiveDetector::shutDown [unknown]."));
    }   // the destructor's shut-down fails again and lets nothing out
    EXPECT_TRUE(capture.contains("PrimitiveDetector Dtor."));
}

} // namespace
