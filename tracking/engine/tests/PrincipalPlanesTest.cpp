/*
 * Checks principalPlanesFrom on hand-made planes, then analyzePrincipalPlanes on a live engine.
 * The first two tests need no engine: they pass in weighted planes and an up direction, and read
 * back three planes and a frame. The fixture tests install a detector that finds nothing, so the
 * analysis takes its fallback and the stored planes, pose and box can be predicted. The detector
 * maker is set through a free function rather than on the fixture, so each test that installs one
 * removes it again after the analysis.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/GSException.h"
#include "tracking/engine/PrincipalPlanes.h"
#include "tracking/engine/tests/LiveTrackingSupport.h"

using namespace engine;

namespace {

// The normal is stored as given, without being scaled to unit length, so callers pass unit
// vectors. The point may be any point on the plane.
DetectedPlane plane(TooN::Vector<3, double> normal, TooN::Vector<3, double> point, double weight)
{
    DetectedPlane p;
    p.normal = normal;
    p.point = point;
    p.weight = weight;
    return p;
}

TEST(PrincipalPlanes, ThreePerpendicularPlanesSpanTheFrameAtTheirIntersection)
{
    // Floor y = 1000 (camera y points down), walls x = -500 and z = 3000.
    const std::vector<DetectedPlane> detected = {
        plane(TooN::makeVector(1.0, 0.0, 0.0), TooN::makeVector(-500.0, 0.0, 0.0), 5.0),
        plane(TooN::makeVector(0.0, -1.0, 0.0), TooN::makeVector(0.0, 1000.0, 0.0), 3.0),
        plane(TooN::makeVector(0.0, 0.0, 1.0), TooN::makeVector(0.0, 0.0, 3000.0), 4.0),
    };
    // All cameras upright: the floor, though lighter, becomes the z axis.
    const PrincipalResult r = principalPlanesFrom(detected, TooN::makeVector(0.0, 1.0, 0.0));
    ASSERT_EQ(r.planes.size(), 3u);
    const TooN::Vector<3, double> origin = r.frame.get_translation();
    // With one axis-aligned plane per axis, (-500, 1000, 3000) is the only point lying on all
    // three.
    EXPECT_NEAR(origin[0], -500.0, 1e-2);
    EXPECT_NEAR(origin[1], 1000.0, 1e-2);
    EXPECT_NEAR(origin[2], 3000.0, 1e-2);
    const TooN::Matrix<3, 3, double> m = r.frame.get_rotation().get_matrix();
    const TooN::Vector<3, float>& u1 = r.planes[0].normal;
    EXPECT_NEAR(u1[1], 1.0f, 1e-6) << "the stored normal is the negated detected one";
    // The frame's third column is the first plane's normal, so the plane chosen as upright sets
    // the z axis.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(m(i, 2), u1[i], 1e-6);
    // a = u1 x u2 points along u3; b = u1 x a.
    const TooN::Vector<3, double> a = m.T()[0], b = m.T()[1];
    const TooN::Vector<3, float>& u3 = r.planes[2].normal;
    // Both vectors have unit length, so a product near 1 also fixes the sign: an axis pointing the
    // opposite way would give about -1.
    EXPECT_GT(a[0] * u3[0] + a[1] * u3[1] + a[2] * u3[2], 0.99);
    const TooN::Vector<3, double> u1d = TooN::makeVector(double(u1[0]), double(u1[1]), double(u1[2]));
    // z cross x gives y, so this holds only for a right-handed frame.
    EXPECT_LT(TooN::norm(b - (u1d ^ a)), 1e-6);
}

TEST(PrincipalPlanes, NearWallsMergeAndFarOnesStayApart)
{
    const TooN::Vector<3, double> y = TooN::makeVector(0.0, 1.0, 0.0);
    // The second wall is parallel to the first, gap away from it and lighter, so the gap alone
    // decides whether three or four distinct planes remain.
    const auto walls = [&](double gap) {
        return std::vector<DetectedPlane>{
            plane(TooN::makeVector(1.0, 0.0, 0.0), TooN::makeVector(0.0, 0.0, 0.0), 2.0),
            plane(TooN::makeVector(1.0, 0.0, 0.0), TooN::makeVector(gap, 0.0, 0.0), 1.0),
            plane(TooN::makeVector(0.0, 1.0, 0.0), TooN::makeVector(0.0, 0.0, 0.0), 1.5),
            plane(TooN::makeVector(0.0, 0.0, 1.0), TooN::makeVector(0.0, 0.0, 0.0), 1.2),
        };
    };
    const PrincipalResult merged = principalPlanesFrom(walls(50.0), y);
    ASSERT_EQ(merged.planes.size(), 3u);
    // The merged wall's offset is the weighted mean of -0 and -50.
    bool found = false;
    for (const PlaneRecord& p : merged.planes)
        if (std::fabs(p.normal[0]) > 0.9f) {
            // (2 * 0 + 1 * -50) / 3 is about -16.67, so the heavier wall pulls the result towards
            // itself.
            EXPECT_NEAR(p.offset, -50.0f / 3.0f, 1e-3);
            found = true;
        }
    EXPECT_TRUE(found);
    const PrincipalResult apart = principalPlanesFrom(walls(150.0), y);
    ASSERT_EQ(apart.planes.size(), 3u) << "the parallel wall is never chosen";
    for (const PlaneRecord& p : apart.planes) {
        if (std::fabs(p.normal[0]) > 0.9f) {
            // Offset 0 belongs to the wall of weight 2; the one of weight 1 would show 150 in
            // size.
            EXPECT_NEAR(p.offset, 0.0f, 1e-3);
        }
    }

    // Two walls only: the axis planes and the identity.
    const PrincipalResult two = principalPlanesFrom({walls(150.0)[0], walls(150.0)[2]}, y);
    ASSERT_EQ(two.planes.size(), 3u);
    EXPECT_FLOAT_EQ(two.planes[0].normal[2], 1.0f);
    EXPECT_FLOAT_EQ(two.planes[1].normal[0], 1.0f);
    // The logarithm of the identity is the zero six-vector, so one norm covers both rotation and
    // translation.
    EXPECT_LT(TooN::norm(two.frame.ln()), 1e-12);
}

// Reports itself prepared only once prepare has run, and leaves the plane list untouched, so the
// analysis sees no detections.
struct NoPlanes : PrimitiveDetector {
    bool prepared = false;
    bool isPrepared() const override { return prepared; }
    void prepare(TarnOperator&, bool, bool) override { prepared = true; }
    void appendPlanes(int, std::vector<DetectedPlane>&) override {}
};

class PrincipalAnalysis : public livetest::LiveEngineTest {};

TEST_F(PrincipalAnalysis, EmptySceneStoresAxisPlanesAndTheEmptyBox)
{
    installPrimitiveDetectorMaker(nullptr);
    EXPECT_THROW(engine->analyzePrincipalPlanes(), GSInternalException) << "no detector, no invented planes";
    EXPECT_FALSE(scene().mPrincipalPlanes.hasPlanes());

    installPrimitiveDetectorMaker([] { return std::make_shared<NoPlanes>(); });
    // Cleared first so that the flag found set at the end can only come from the analysis.
    engine->setSceneModified(false);
    engine->analyzePrincipalPlanes();
    installPrimitiveDetectorMaker(nullptr);
    const PrincipalPlaneAnalysis& r = scene().mPrincipalPlanes;
    ASSERT_EQ(r.planes.size(), 3u);
    EXPECT_FLOAT_EQ(r.planes[0].values[2], 1.0f);
    EXPECT_LT(TooN::norm(r.pose.ln()), 1e-12);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(r.groupA[i], 0.0f);
        // groupA is the centre and groupB the half-size, so the empty box runs from 0 + 1e10 down
        // to 0 - 1e10, its low side above its high side.
        EXPECT_FLOAT_EQ(r.groupB[i], -1e10f);
    }
    EXPECT_TRUE(engine->isSceneModified());
    EXPECT_FALSE(engine->busyState().isBusy());
}

TEST_F(PrincipalAnalysis, TheBoxHoldsTheFirstKeyFramesPoints)
{
    livetest::Room small(1, synthetic::NoiseLevel::None);
    engine->postRequest(EngineRequest::StartNewModel);
    step(small.frame(0));
    ASSERT_EQ(engine->numQuinces(), 1);
    // Finding no planes keeps the frame at the identity, which lets the box be checked in camera
    // coordinates.
    installPrimitiveDetectorMaker([] { return std::make_shared<NoPlanes>(); });
    engine->analyzePrincipalPlanes();
    installPrimitiveDetectorMaker(nullptr);
    const PrincipalPlaneAnalysis& r = scene().mPrincipalPlanes;
    // Identity frame: the box is in the first camera's coordinates, in front
    // of it and within the sensor's reach.
    const float nearZ = r.groupA[2] - r.groupB[2];
    const float farZ = r.groupA[2] + r.groupB[2];
    EXPECT_GT(nearZ, 20.0f);
    EXPECT_LT(farZ, 6000.0f);
    // Half-sizes above 100 mean the box spans more than 200 across and down; the empty box's -1e10
    // would fail here.
    EXPECT_GT(r.groupB[0], 100.0f);
    EXPECT_GT(r.groupB[1], 100.0f);
}

} // namespace
