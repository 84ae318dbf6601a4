/*
 * Checks plane and cylinder frames, and the parameter records they are built from, against
 * geometry worked out separately in the tests. The helpers fill records by hand; a frame is
 * constructed from a record, and points pass through toPlane or toCylinder and back through
 * toWorld. Expected positions come from dot products with the normal or axis, so an error that
 * cancels out between the two directions of a frame still shows. The last test needs no frame and
 * exercises anchorAt on the records alone.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "scene/measure/PrimitiveFrames.h"

namespace {

using Vec3 = TooN::Vector<3, double>;

// The normal is stored as given, without normalising, so a test can pass a zero, NaN or overlong
// vector on purpose.
PlaneParameters planeThrough(const Vec3& point, const Vec3& normal)
{
    PlaneParameters plane;
    plane.valid = true;
    plane.point = point;
    plane.normal = normal;
    return plane;
}

CylinderParameters cylinderAlong(const Vec3& axisPoint, const Vec3& axis, double radius, bool inward)
{
    CylinderParameters cylinder;
    cylinder.valid = true;
    cylinder.axisPoint = axisPoint;
    cylinder.axisDirection = axis;
    cylinder.radius = radius;
    cylinder.inward = inward;
    return cylinder;
}

// Because 0.6² + 0.8² = 1, the result has unit length for z in [-1, 1]; beyond that range the root
// is NaN. At z = -0.9995 the part across z is about 0.032, at z = ±1 it is 0.
Vec3 unitWithZ(double z)
{
    const double across = std::sqrt(1 - z * z);
    return TooN::makeVector(across * 0.6, across * 0.8, z);
}

// A tolerance of 0 demands equal components, and a NaN fails at any tolerance.
void expectNear(const Vec3& actual, const Vec3& expected, double tolerance)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// The frame must map +z onto the normal on both sides of the flip threshold
// (-0.999), where the direct construction degenerates, and stay a rotation.
TEST(PlaneFrame, ThirdAxisIsTheNormalOnBothSidesOfTheFlip)
{
    const Vec3 point = TooN::makeVector(1200.0, -350.0, 80.0);
    // -0.9995 lies just past the threshold and -0.9985 just short of it, so both constructions run
    // close to where they meet.
    for (const double z : {1.0, -1.0, -0.9995, -0.9985, 0.3}) {
        SCOPED_TRACE(z);
        const Vec3 normal = unitWithZ(z);
        const PlaneFrame frame(planeThrough(point, normal));
        const TooN::Matrix<3, 3, float> r = frame.planeToWorld.get_rotation().get_matrix();
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(r[i][2], normal[i], 2e-6);
        // R times its transpose is the identity when the rows have unit length and are
        // perpendicular to one another.
        const TooN::Matrix<3, 3, float> shouldBeIdentity = r * r.T();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(shouldBeIdentity[i][j], i == j ? 1.0 : 0.0, 1e-6);
        // The transforms are single precision: a tenth of a micrometre at 1.2 m.
        const TooN::Vector<2, double> origin = frame.toPlane(point);
        // Near 1200 neighbouring floats are 2^-13, about 1.2e-4, apart, so the limit leaves room
        // for little more than one rounding step.
        EXPECT_NEAR(origin[0], 0, 2e-4);
        EXPECT_NEAR(origin[1], 0, 2e-4);
    }
}

TEST(PlaneFrame, NormalsAlongZGiveIdentityOrHalfTurnAboutX)
{
    const TooN::Matrix<3, 3, float> up =
        PlaneFrame(planeThrough(TooN::Zeros, TooN::makeVector(0.0, 0.0, 1.0))).planeToWorld.get_rotation().get_matrix();
    const TooN::Matrix<3, 3, float> down =
        PlaneFrame(planeThrough(TooN::Zeros, TooN::makeVector(0.0, 0.0, -1.0))).planeToWorld.get_rotation().get_matrix();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Exact comparison is intended: at the poles no rounding may creep in, and the
            // downward normal must give diag(1, -1, -1).
            EXPECT_EQ(up[i][j], i == j ? 1.0f : 0.0f);
            EXPECT_EQ(down[i][j], i == j ? (i == 0 ? 1.0f : -1.0f) : 0.0f);
        }
}

TEST(PlaneFrame, RoundTripGivesTheFootOnThePlane)
{
    const Vec3 normal = TooN::unit(TooN::makeVector(0.2, -0.5, 0.8));
    const PlaneFrame frame(planeThrough(TooN::makeVector(500.0, 200.0, -40.0), normal));
    const Vec3 p = TooN::makeVector(730.0, -120.0, 310.0);
    const TooN::Vector<2, double> uv = frame.toPlane(p);
    const Vec3 foot = frame.toWorld(uv[0], uv[1]);
    // The foot is p less its signed distance along the normal. Here p - point is (230, -320, 350),
    // which puts p about 504 from the plane, so a dropped projection would show clearly.
    expectNear(foot, p - normal * ((p - frame.parameters.point) * normal), 1e-3);
}

TEST(CylinderFrame, RoundTripGivesTheNearestSurfacePointAndTheSeamLiesOpposite)
{
    const Vec3 axis = TooN::unit(TooN::makeVector(0.1, 0.2, 1.0));
    const CylinderFrame frame(cylinderAlong(TooN::makeVector(100.0, 50.0, 0.0), axis, 150.0, false));
    const Vec3 p = TooN::makeVector(400.0, -90.0, 700.0);
    const TooN::Vector<2, double> arcHeight = frame.toCylinder(p);
    const Vec3 surface = frame.toWorld(arcHeight[0], arcHeight[1]);
    const Vec3 q = p - frame.parameters.axisPoint;
    // Removing the part of q along the axis leaves the direction from the axis to p; at length 150
    // it ends on the surface at the same height as p.
    const Vec3 radial = q - axis * (q * axis);
    expectNear(surface, frame.parameters.axisPoint + axis * (q * axis) + TooN::unit(radial) * 150.0, 1e-3);
    EXPECT_NEAR(arcHeight[1], q * axis, 1e-3);

    // The frame's x axis is arc 0; straight opposite it the arc is near +-pi r.
    const TooN::Matrix<3, 3, float> r = frame.cylinderToWorld.get_rotation().get_matrix();
    const Vec3 xAxis = TooN::makeVector<double>(r[0][0], r[1][0], r[2][0]);
    // The arc jumps from +pi r to -pi r here, and rounding decides which side the point falls on.
    // The check therefore takes the absolute value, about 471.24.
    const double farSide = frame.toCylinder(frame.parameters.axisPoint - xAxis * 150.0 + axis * 10.0)[0];
    EXPECT_NEAR(std::abs(farSide), M_PI * 150.0, 1e-2);
}

TEST(CylinderFrame, SurfaceNormalPointsTowardsTheAxisWhenInward)
{
    const Vec3 axisPoint = TooN::makeVector(0.0, 0.0, 0.0);
    const Vec3 axis = TooN::makeVector(0.0, 1.0, 0.0);
    for (const bool inward : {false, true}) {
        const CylinderFrame frame(cylinderAlong(axisPoint, axis, 200.0, inward));
        const double arc = 0.7 * 200.0;
        const Vec3 surface = frame.toWorld(arc, 30.0);
        // The axis is the y axis through the origin, so dropping y from the surface point leaves
        // the outward direction. The height of 30 must not influence the normal.
        const Vec3 outwards = TooN::unit(TooN::makeVector(surface[0], 0.0, surface[2]));
        expectNear(frame.surfaceNormalAt(arc), inward ? Vec3(-outwards) : outwards, 1e-6);
    }
}

// A broken record (NaN direction) must give NaN coordinates, not abort in
// the rotation type's orthonormality check.
TEST(PrimitiveFrames, NonFiniteDirectionsGiveNonFiniteCoordinates)
{
    const double nan = std::nan("");
    const Vec3 p = TooN::makeVector(1.0, 2.0, 3.0);
    for (const Vec3& direction : {TooN::makeVector(nan, 0.0, 1.0), TooN::makeVector(0.0, 0.0, -nan)}) {
        // Constructing the frame is part of the check, since an abort in there would end the whole
        // test program.
        const PlaneFrame plane(planeThrough(TooN::Zeros, direction));
        EXPECT_TRUE(std::isnan(plane.toPlane(p)[0]));
        EXPECT_TRUE(std::isnan(plane.toWorld(1, 2)[2]));
        const CylinderFrame cylinder(cylinderAlong(TooN::Zeros, direction, 100, false));
        EXPECT_TRUE(std::isnan(cylinder.toCylinder(p)[1]));
        EXPECT_TRUE(std::isnan(cylinder.toWorld(10, 20)[0]));
    }
    // A zero direction has no component across z: the identity.
    const PlaneFrame zero(planeThrough(TooN::makeVector(0.0, 0.0, 5.0), TooN::Zeros));
    // With the identity rotation the plane's point (0, 0, 5) shifts z alone, so the x of p comes
    // through as exactly 1.
    EXPECT_EQ(zero.toPlane(p)[0], 1.0);
}

TEST(PrimitiveParameters, AnchorMovesToTheFootAndLeavesInvalidRecordsAlone)
{
    const Vec3 q = TooN::makeVector(10.0, 20.0, 30.0);
    // The normal has length 2 on purpose: anchorAt has to normalise it as well as move the point.
    // The foot of q = (10, 20, 30) on the plane z = 5 is (10, 20, 5).
    PlaneParameters plane = planeThrough(TooN::makeVector(0.0, 0.0, 5.0), TooN::makeVector(0.0, 0.0, 2.0));
    plane.anchorAt(q);
    expectNear(plane.normal, TooN::makeVector(0.0, 0.0, 1.0), 0);
    expectNear(plane.point, TooN::makeVector(10.0, 20.0, 5.0), 1e-12);

    // For a cylinder the anchor slides along the axis: x and y stay at 1 and z takes the 30 of q.
    // Radius and side must survive.
    CylinderParameters cylinder = cylinderAlong(TooN::makeVector(1.0, 1.0, -4.0), TooN::makeVector(0.0, 0.0, 3.0), 60, true);
    cylinder.anchorAt(q);
    expectNear(cylinder.axisDirection, TooN::makeVector(0.0, 0.0, 1.0), 0);
    expectNear(cylinder.axisPoint, TooN::makeVector(1.0, 1.0, 30.0), 1e-12);
    EXPECT_EQ(cylinder.radius, 60);
    EXPECT_TRUE(cylinder.inward);

    // The normal of length 4 would shrink to 1 if anchoring ran on an invalid record, so it
    // reveals a change that the point alone might not.
    PlaneParameters invalidPlane = plane;
    invalidPlane.valid = false;
    invalidPlane.normal = TooN::makeVector(0.0, 0.0, 4.0);
    invalidPlane.anchorAt(TooN::makeVector(99.0, 99.0, 99.0));
    expectNear(invalidPlane.normal, TooN::makeVector(0.0, 0.0, 4.0), 0);
    expectNear(invalidPlane.point, plane.point, 0);
    CylinderParameters invalidCylinder = cylinder;
    invalidCylinder.valid = false;
    invalidCylinder.anchorAt(TooN::makeVector(99.0, 99.0, 99.0));
    expectNear(invalidCylinder.axisPoint, cylinder.axisPoint, 0);
}

} // namespace
