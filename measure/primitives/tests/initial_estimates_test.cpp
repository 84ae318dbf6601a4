/*
 * Tests the first guesses at a plane or cylinder from oriented, weighted samples, before any
 * refit. The plane and cylinder estimators get generated samples with known geometry, while
 * cylinderFromSamplePair is also checked alone on two hand-placed samples. Degenerate input must
 * come back as an invalid record instead of an exception. Tests that call the estimators seed
 * std::rand first, so draws from it repeat.
 */
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "measure/primitives/InitialEstimates.h"
#include "measure/primitives/tests/SyntheticSamples.h"

namespace {

using namespace PrimitiveDetection;
using namespace primitive_samples;

const Vec3 kUp = TooN::makeVector(0.0, 0.0, 1.0);

// An invalid plane must also be cleared: the normal is compared exactly with zero, so a leftover
// candidate fails.
void expectInvalidPlane(const PlaneParameters& plane)
{
    EXPECT_FALSE(plane.valid);
    EXPECT_EQ(plane.support, 0);
    EXPECT_EQ(plane.normal, TooN::makeVector(0.0, 0.0, 0.0));
}

TEST(InitialPlane, UnusableSamplesGiveAnInvalidPlane)
{
    std::srand(3);
    const SampleList wall = planeSamples(TooN::Zeros, kUp, 500, 200, 0, 1);
    expectInvalidPlane(estimateInitialPlane({}));
    // Two points are one short of the three that fix a plane.
    expectInvalidPlane(estimateInitialPlane(SampleList(wall.begin(), wall.begin() + 2)));

    SampleList line;
    // The points (5i, 2i, 0) are collinear, so any three of them span no area and give no normal,
    // although the samples carry a good one.
    for (int i = 0; i < 30; ++i)
        line.push_back({TooN::makeVector(5.0 * i, 2.0 * i, 0.0), kUp, 1.0});
    expectInvalidPlane(estimateInitialPlane(line));

    SampleList weightless = wall;
    for (PrimitiveSample& s : weightless)
        s.weight = 0;
    expectInvalidPlane(estimateInitialPlane(weightless));
}

// A wall seen from the front among clutter: the estimate lies on the wall,
// oriented like its samples' normals.
TEST(InitialPlane, FindsTheDominantPlaneOrientedLikeItsSamples)
{
    std::srand(5);
    const Vec3 normal = TooN::unit(TooN::makeVector(0.2, -1.0, 0.1));
    const Vec3 centre = TooN::makeVector(100.0, 900.0, 1200.0);
    // The second pass flips the wall's normals while its points stay in place, so the estimate's
    // sign has to come from the samples.
    for (const double side : {1.0, -1.0}) {
        SampleList samples = planeSamples(centre, normal, 600, 700, 0.5, 7);
        for (PrimitiveSample& s : samples)
            s.normal = side * s.normal;
        for (const PrimitiveSample& s : cylinderSamples(centre, kUp, 200, 0, 2 * M_PI, 600, 300, false, 0, 8))
            samples.push_back(s);
        // Mixes the clutter in among the wall's samples, so the result can't rest on the wall
        // coming first in the list.
        shuffleSamples(samples);
        const PlaneParameters plane = estimateInitialPlane(samples);
        ASSERT_TRUE(plane.valid);
        // 0.999 allows about 2.6 degrees, and a normal with the wrong sign gives about -1.
        EXPECT_GT(plane.normal * (side * normal), 0.999);
        EXPECT_LT(std::abs((plane.point - centre) * normal), 1.0);
        EXPECT_GE(plane.support, 650);
    }
}

TEST(CylinderPair, TwoOrientedSamplesGiveTheCylinderThroughThem)
{
    // Two points of a column of radius 150 about the z axis, 90 degrees apart.
    const auto pairOn = [](double radius, bool inside) {
        const Vec3 a = TooN::makeVector(1.0, 0.0, 0.0);
        const Vec3 b = TooN::makeVector(0.0, 1.0, 0.0);
        const double side = inside ? -1 : 1;
        // The heights differ on purpose: for radius 150 the points are (150, 0, 30) and (0, 150,
        // -80), so the line between them is not square to the axis. The cross product of the
        // normals (1, 0, 0) and (0, 1, 0) still gives (0, 0, 1), and going 150 back along each
        // normal reaches the z axis.
        return SampleList{{radius * a + 30.0 * kUp, side * a, 1.0}, {radius * b - 80.0 * kUp, side * b, 1.0}};
    };
    for (const bool inside : {false, true}) {
        const CylinderParameters cylinder = cylinderFromSamplePair(pairOn(150, inside), 0, 1);
        ASSERT_TRUE(cylinder.valid);
        EXPECT_NEAR(cylinder.radius, 150, 1e-3);
        EXPECT_EQ(cylinder.inward, inside);
        EXPECT_LT(distanceFromLine(cylinder.axisPoint, TooN::Zeros, kUp), 1e-3);
        EXPECT_LT(angleBetweenDegrees(cylinder.axisDirection, kUp), 1e-3);
        // A pair alone counts no supporters, so support stays 0 even when the cylinder is valid.
        EXPECT_EQ(cylinder.support, 0);
    }
    // A radius of 40 is refused, yet the computed value remains in the record.
    const CylinderParameters narrow = cylinderFromSamplePair(pairOn(40, false), 0, 1);
    EXPECT_FALSE(narrow.valid);
    EXPECT_NEAR(narrow.radius, 40, 1e-3);

    // The second normal leans by atan(0.3), about 16.7 degrees, and the pair is still refused.
    const SampleList parallel{{TooN::Zeros, kUp, 1.0}, {TooN::makeVector(100.0, 0.0, 0.0), TooN::unit(kUp + 0.3 * TooN::makeVector(1.0, 0.0, 0.0)), 1.0}};
    EXPECT_FALSE(cylinderFromSamplePair(parallel, 0, 1).valid);
    // The two faces of a thin wall: opposite normals meet nowhere.
    const SampleList opposite{{TooN::Zeros, kUp, 1.0}, {TooN::makeVector(100.0, 0.0, -10.0), -kUp, 1.0}};
    const CylinderParameters none = cylinderFromSamplePair(opposite, 0, 1);
    EXPECT_FALSE(none.valid);
    // Here no radius was found, unlike the narrow column, which keeps its 40.
    EXPECT_EQ(none.radius, 0);
}

TEST(InitialCylinder, UnusableSamplesGiveAnInvalidCylinder)
{
    std::srand(9);
    const SampleList column = cylinderSamples(TooN::Zeros, kUp, 150, 0, M_PI, 400, 300, false, 0, 4);
    const SampleList flat = planeSamples(TooN::Zeros, kUp, 500, 300, 0, 4);
    const SampleList thin = cylinderSamples(TooN::Zeros, kUp, 40, 0, M_PI, 400, 300, false, 0, 4);
    SampleList weightless = column;
    for (PrimitiveSample& s : weightless)
        s.weight = 0;
    // In turn: one sample where a pair is needed, normals that are all parallel, a column whose
    // true radius is refused, and a good column without weight.
    for (const SampleList& samples : {SampleList(column.begin(), column.begin() + 1), flat, thin, weightless}) {
        const CylinderParameters cylinder = estimateInitialCylinder(samples, TooN::makeVector(150.0, 0.0, 0.0));
        EXPECT_FALSE(cylinder.valid) << samples.size();
        EXPECT_EQ(cylinder.support, 0);
        EXPECT_EQ(cylinder.axisDirection, TooN::makeVector(0.0, 0.0, 0.0));
    }
}

TEST(InitialCylinder, InsideOfAPipeIsInwardOutsideOfAColumnIsNot)
{
    std::srand(13);
    const Vec3 axis = TooN::unit(TooN::makeVector(0.0, 0.2, 1.0));
    const Vec3 axisPoint = TooN::makeVector(-400.0, 100.0, 1800.0);
    for (const bool inside : {true, false}) {
        SCOPED_TRACE(inside);
        SampleList samples = cylinderSamples(axisPoint, axis, 150, 0.5, 2.5, 300, 800, inside, 0.5, 17);
        shuffleSamples(samples);
        Vec3 e1, e2;
        basisAcross(axis, e1, e2);
        // A point on the surface at 1.5 radians, midway between the limits 0.5 and 2.5 given to
        // the samples.
        const Vec3 picked = axisPoint + 150.0 * (std::cos(1.5) * e1 + std::sin(1.5) * e2);
        const CylinderParameters cylinder = estimateInitialCylinder(samples, picked);
        ASSERT_TRUE(cylinder.valid);
        EXPECT_EQ(cylinder.inward, inside);
        EXPECT_NEAR(cylinder.radius, 150, 5);
        EXPECT_LT(angleBetweenDegrees(cylinder.axisDirection, axis), 3);
        EXPECT_LT(distanceFromLine(cylinder.axisPoint, axisPoint, axis), 5);
        EXPECT_GT(cylinder.support, 0);
    }
}

} // namespace
