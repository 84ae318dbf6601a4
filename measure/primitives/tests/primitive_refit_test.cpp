/*
 * Checks the refit of planes and cylinders to weighted samples, starting from a wrong guess and
 * comparing with the surface the samples were made from. The recovery tests shift and tilt that
 * start with turned, then call refitPrimitive, which changes the parameters in place and fills a
 * list of indices into the samples. The failure tests pin down when the parameters stay untouched
 * and when they lose their valid flag. The last two tests cover helpers:
 * cylinderMovedFromReference, which needs a reference stored by cylinderRefitWeights first, and
 * cylinderSurfaceOffset.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "measure/primitives/PrimitiveRefit.h"
#include "measure/primitives/tests/SyntheticSamples.h"
#include "testsupport/LogReader.h"

namespace {

using namespace PrimitiveDetection;
using namespace primitive_samples;

// Rotates d towards the first basis vector across it. The angle is right only for a d of unit
// length, because cosine and sine weigh d against e1; the final unit call cannot repair that.
Vec3 turned(const Vec3& d, double degrees)
{
    Vec3 e1, e2;
    basisAcross(d, e1, e2);
    const double t = degrees * M_PI / 180;
    return TooN::unit(std::cos(t) * d + std::sin(t) * e1);
}

PlaneParameters planeThrough(const Vec3& point, const Vec3& normal)
{
    PlaneParameters plane;
    plane.valid = true;
    plane.point = point;
    plane.normal = normal;
    return plane;
}

// Noisy samples with a band of clutter 300 mm off the plane; the refit starts
// 8 degrees and 25 mm off. Normals near -z take the flipped frame.
TEST(PlaneRefit, RecoversTheSurfaceAndIgnoresClutter)
{
    for (const double z : {0.6, -0.9999, -1.0}) {
        SCOPED_TRACE(z);
        // The factors 0.3 and 0.95 do not quite give a unit vector (0.6 yields a length of about
        // 0.998), hence the unit call. At -1.0 both side components vanish and the normal is
        // exactly -z.
        const Vec3 normal = TooN::unit(TooN::makeVector(0.3 * std::sqrt(1 - z * z), 0.95 * std::sqrt(1 - z * z), z));
        const Vec3 centre = TooN::makeVector(800.0, -200.0, 1500.0);
        SampleList samples = planeSamples(centre, normal, 1000, 6000, 2.0, 11);
        // Taken before the clutter is added, so that the inlier count can be compared with the
        // number of true plane samples.
        const std::size_t onPlane = samples.size();
        for (const PrimitiveSample& s : planeSamples(centre + 300.0 * normal, normal, 1000, 2000, 0, 12))
            samples.push_back(s);
        shuffleSamples(samples);
        PlaneParameters plane = planeThrough(centre + 25.0 * normal, turned(normal, 8));
        std::vector<std::uint64_t> inliers;
        ASSERT_TRUE(refitPrimitive(plane, samples, &inliers));
        EXPECT_TRUE(plane.valid);
        EXPECT_LT(angleBetweenDegrees(plane.normal, normal), 0.1);
        // The start is only 8 degrees off, so the refit must not hand back the opposite normal.
        EXPECT_GT(plane.normal * normal, 0);
        // Only the distance along the normal counts, since the plane's point may slide within the
        // plane.
        EXPECT_LT(std::abs((plane.point - centre) * normal), 0.5);
        EXPECT_EQ(inliers.size(), onPlane);
        double weightSum = 0;
        // The indices refer to the shuffled list. The right count together with every point lying
        // within 3 mm of the true plane shows that no clutter, 300 mm away, was kept.
        for (const std::uint64_t k : inliers) {
            ASSERT_LT(std::abs((samples[k].point - centre) * normal), 3.0);
            weightSum += samples[k].weight;
        }
        // All kept samples sit in the full-weight band of the final plane.
        EXPECT_NEAR(plane.support, weightSum, 1e-6 * weightSum);
    }
}

// Finding no inlier leaves the start usable: point, normal and valid flag survive, unlike after a
// degenerate solve. Samples 500 mm off the plane and an empty list must behave alike.
TEST(PlaneRefit, NoInlierFailsAndKeepsThePlane)
{
    const Vec3 normal = TooN::makeVector(0.0, 0.0, 1.0);
    const SampleList far = planeSamples(TooN::makeVector(0.0, 0.0, 500.0), normal, 400, 300, 0, 3);
    const PlaneParameters start = planeThrough(TooN::Zeros, normal);
    for (const SampleList& samples : {far, SampleList{}}) {
        PlaneParameters plane = start;
        testsupport::ProcessLogCapture capture;
        EXPECT_FALSE(refitPrimitive(plane, samples));
        EXPECT_TRUE(capture.contains("refitPrimitive(plane): No inliers."));
        EXPECT_EQ(plane.point, start.point);
        EXPECT_EQ(plane.normal, start.normal);
        EXPECT_TRUE(plane.valid);
    }
}

// Samples all on one line leave the plane's tilt undetermined: the solve
// divides by zero, and the refit must not hand on NaN as a valid plane.
TEST(PlaneRefit, DegenerateSolveFailsAndInvalidatesThePlane)
{
    SampleList line;
    for (int i = 0; i < 50; ++i)
        line.push_back({TooN::makeVector(10.0 * i, 0.0, 0.0), TooN::makeVector(0.0, 0.0, 1.0), 1.0});
    // The start lies 1 mm above the line, so there is something to correct, yet turning the plane
    // about the x axis changes no sample's distance.
    PlaneParameters plane = planeThrough(TooN::makeVector(0.0, 0.0, 1.0), TooN::makeVector(0.0, 0.0, 1.0));
    testsupport::ProcessLogCapture capture;
    EXPECT_FALSE(refitPrimitive(plane, line));
    EXPECT_FALSE(plane.valid);
    EXPECT_TRUE(std::isfinite(plane.normal[0]) && std::isfinite(plane.point[2]));
}

// Stores the axis as given, without normalising it; later tests rely on this to start from an axis
// of length 2 and from a zero axis.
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

// A half-visible column and the inside of a pipe, each started 15 mm,
// 6 degrees and 20 mm of radius off.
TEST(CylinderRefit, RecoversAxisAndRadiusOutsideAndInside)
{
    const Vec3 axis = TooN::unit(TooN::makeVector(0.1, 1.0, 0.05));
    const Vec3 axisPoint = TooN::makeVector(300.0, 0.0, 2000.0);
    for (const bool inside : {false, true}) {
        SCOPED_TRACE(inside);
        // The angles 0 to pi cover half the circumference, so the radius and the axis position
        // must be told apart from one side only.
        SampleList samples = cylinderSamples(axisPoint, axis, 150, 0, M_PI, 800, 5000, inside, 1.0, 21);
        Vec3 e1, e2;
        basisAcross(axis, e1, e2);
        CylinderParameters cylinder = cylinderAlong(axisPoint + 15.0 * e1, turned(axis, 6), 170, inside);
        std::vector<std::uint64_t> inliers;
        ASSERT_TRUE(refitPrimitive(cylinder, samples, &inliers));
        EXPECT_TRUE(cylinder.valid);
        EXPECT_EQ(cylinder.inward, inside);
        EXPECT_NEAR(cylinder.radius, 150, 0.5);
        EXPECT_LT(angleBetweenDegrees(cylinder.axisDirection, axis), 0.2);
        // Measured from the true line and not from axisPoint, because the fitted point may lie
        // anywhere along the axis.
        EXPECT_LT(distanceFromLine(cylinder.axisPoint, axisPoint, axis), 0.5);
        EXPECT_NEAR(std::sqrt(cylinder.axisDirection * cylinder.axisDirection), 1.0, 1e-12);
        EXPECT_GT(inliers.size(), 4500u);
    }
}

// The side of the surface decides the weights: a column refitted as if it
// were a pipe keeps no sample.
TEST(CylinderRefit, WrongSideKeepsNoInlierAndFewSamplesChangeNothing)
{
    const Vec3 axis = TooN::makeVector(0.0, 0.0, 1.0);
    const SampleList column = cylinderSamples(TooN::Zeros, axis, 150, 0, 2 * M_PI, 500, 400, false, 0, 5);
    CylinderParameters asPipe = cylinderAlong(TooN::makeVector(0.0, 0.0, 40.0), axis, 150, true);
    // The stale entry shows that the refit empties the list even when it keeps nothing. Unlike for
    // a plane, having no inlier is reported as success here.
    std::vector<std::uint64_t> inliers{7};
    EXPECT_TRUE(refitPrimitive(asPipe, column, &inliers));
    EXPECT_TRUE(inliers.empty());

    const SampleList six(column.begin(), column.begin() + 6);
    // Six samples are too few to change the fit, so the radius stays 170. The axis is still
    // normalised from length 2, and the axis point moves along it to the spot nearest the origin:
    // (1, 2, 40) becomes (1, 2, 0).
    CylinderParameters cylinder = cylinderAlong(TooN::makeVector(1.0, 2.0, 40.0), 2.0 * axis, 170, false);
    EXPECT_TRUE(refitPrimitive(cylinder, six, &inliers));
    EXPECT_EQ(cylinder.radius, 170);
    EXPECT_EQ(cylinder.axisDirection, axis);
    EXPECT_EQ(cylinder.axisPoint, TooN::makeVector(1.0, 2.0, 0.0));
    EXPECT_TRUE(inliers.empty());
}

// A zero axis has no direction: normalising it gives NaN, which must not
// pass on as a valid cylinder.
TEST(CylinderRefit, NonFiniteFitFailsAndInvalidatesTheCylinder)
{
    // The samples themselves are a good half column, so the failure can come only from the zero
    // axis.
    const SampleList column = cylinderSamples(TooN::Zeros, TooN::makeVector(0.0, 0.0, 1.0), 150, 0, M_PI, 500, 100,
                                              false, 0, 5);
    CylinderParameters cylinder = cylinderAlong(TooN::Zeros, TooN::Zeros, 150, false);
    testsupport::ProcessLogCapture capture;
    EXPECT_FALSE(refitPrimitive(cylinder, column));
    EXPECT_FALSE(cylinder.valid);
}

TEST(CylinderRefit, WeightsAreRenewedOnlyAfterLargeMoves)
{
    CylinderWeightState state;
    const CylinderFitParameters reference{TooN::Zeros, TooN::makeVector(0.0, 0.0, 1.0), 150};
    // Without a stored reference nothing counts as moved, not even a shift of 500 mm.
    EXPECT_FALSE(cylinderMovedFromReference(state, CylinderFitParameters{TooN::makeVector(500.0, 0.0, 0.0),
                                                                         reference.axisDirection, 150}));
    const SampleList none;
    // Called with no samples just to store the reference in the state; the cases below are
    // measured against it.
    cylinderRefitWeights(state, reference, none, 0, nullptr);
    struct MoveCase {
        Vec3 point;
        Vec3 axis;
        double radius;
        bool moved;
    };
    // The shift across the axis and the change of radius are added: 40 + 30 = 70 is still
    // tolerated, 50 + 30 = 80 is not, and neither is 80 of radius alone. The 900 along the axis
    // does not count. The tilt limit lies between 19 and 21 degrees, and a reversed axis counts as
    // a move.
    const MoveCase cases[] = {
        {TooN::makeVector(40.0, 0.0, 900.0), reference.axisDirection, 180, false},   // 40 + 30 along the axis
        {TooN::makeVector(50.0, 0.0, 0.0), reference.axisDirection, 180, true},      // 50 + 30
        {TooN::Zeros, reference.axisDirection, 230, true},
        {TooN::Zeros, turned(reference.axisDirection, 19), 150, false},
        {TooN::Zeros, turned(reference.axisDirection, 21), 150, true},
        {TooN::Zeros, -reference.axisDirection, 150, true},
    };
    for (const MoveCase& c : cases)
        EXPECT_EQ(cylinderMovedFromReference(state, CylinderFitParameters{c.point, c.axis, c.radius}), c.moved)
            << c.point << c.axis << c.radius;
}

// The offset is the distance from the axis minus the radius, here 200 - 150 = 50, whichever side
// is the surface. Only the direction flips with inward.
TEST(CylinderSurfaceOffset, SignedOffsetAndSideDependentDirection)
{
    CylinderParameters cylinder = cylinderAlong(TooN::makeVector(0.0, 0.0, 10.0), TooN::makeVector(0.0, 0.0, 1.0), 150,
                                                false);
    const Vec3 outside = TooN::makeVector(0.0, 200.0, 50.0);
    SurfaceOffset offset = cylinderSurfaceOffset(cylinder, outside);
    EXPECT_NEAR(offset.offset, 50, 1e-5);
    EXPECT_EQ(offset.direction, TooN::makeVector(0.0, 1.0, 0.0));
    cylinder.inward = true;
    offset = cylinderSurfaceOffset(cylinder, outside);
    EXPECT_NEAR(offset.offset, 50, 1e-5);
    EXPECT_EQ(offset.direction, TooN::makeVector(0.0, -1.0, 0.0));
    // On the axis the offset is 0 - 150, and no radial direction exists, so the direction is the
    // zero vector and not NaN.
    offset = cylinderSurfaceOffset(cylinder, TooN::makeVector(0.0, 0.0, 70.0));
    EXPECT_EQ(offset.offset, -150);
    EXPECT_EQ(offset.direction, TooN::makeVector(0.0, 0.0, 0.0));
}

} // namespace
