/*
 * Checks how a mesh is turned into weighted samples around a picked point, and in which sizes a
 * sample list is worked through. The mesh tests share a flat square, which gather passes to
 * gatherMeshSamples with the default parameters to fill an inner and an outer list. As the lists
 * come back shuffled, comparisons between gatherings go through sortedPoints.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "measure/primitives/PrimitiveSamples.h"

namespace {

using namespace PrimitiveDetection;
using Vec3 = TooN::Vector<3, double>;

TEST(SubsetSchedule, StartsAtFivePercentAndGrowsFourfoldToTheCap)
{
    // A size is listed only if four times it still fits the cap, which is the sample count or at
    // most 150000. For 400000, 5 percent is 20000 and 80000 fits, but 320000 would not, so 80000
    // gives way to 150000. For 10000 the start is 2500, not 500.
    const std::vector<std::pair<std::uint64_t, std::vector<std::uint64_t>>> cases = {
        {0, {0}},
        {1000, {1000}},
        {9000, {9000}},
        {10000, {2500, 10000}},
        {400000, {20000, 150000}},
        {1000000, {150000}},
    };
    for (const auto& [n, expected] : cases)
        EXPECT_EQ(makeSubsetSchedule(n), expected) << n;
}

// A 2 m square at z = 0 of two triangles wound so that their normal is +z.
TriangleMesh floorSquare()
{
    TriangleMesh mesh;
    mesh.vertices = {-1000, -1000, 0, 1000, -1000, 0, 1000, 1000, 0, -1000, 1000, 0};
    mesh.indices = {0, 1, 2, 0, 2, 3};
    return mesh;
}

// Makes lists comparable whatever their order. Values are compared exactly, without tolerance, and
// duplicates are kept; normals are left out.
std::vector<std::tuple<double, double, double, double>> sortedPoints(const SampleList& samples)
{
    std::vector<std::tuple<double, double, double, double>> points;
    for (const PrimitiveSample& s : samples)
        points.emplace_back(s.point[0], s.point[1], s.point[2], s.weight);
    std::sort(points.begin(), points.end());
    return points;
}

struct Gathering {
    SampleList inner;
    SampleList outer;
};

Gathering gather(const TriangleMesh& mesh, const FacingFilter& filter, const Vec3& picked = TooN::makeVector(100.0, 0.0, 30.0))
{
    Gathering g;
    gatherMeshSamples(picked, primitiveDetectionParameters, mesh, filter, true, g.inner, g.outer);
    return g;
}

// Both radii are three sigmas: 600 for 200 and 150 for 50. The pick floats 30 mm above the square,
// so the sphere cuts a slightly smaller disc, which lies wholly inside the square and should give
// about 2820 samples.
TEST(MeshSamples, InnerAndOuterListsHoldGaussianWeightedSamplesWithinTheirRadii)
{
    const Vec3 picked = TooN::makeVector(100.0, 0.0, 30.0);
    const Gathering g = gather(floorSquare(), FacingFilter{});
    // About one sample per 400 mm^2 of the disc of 600 mm.
    EXPECT_NEAR(static_cast<double>(g.outer.size()), M_PI * (600 * 600 - 30 * 30) / 400, 150);
    ASSERT_FALSE(g.inner.empty());
    for (const PrimitiveSample& s : g.outer) {
        const double d2 = (s.point - picked) * (s.point - picked);
        ASSERT_LE(d2, 600.0 * 600.0);
        ASSERT_NEAR(s.weight, std::exp(-d2 / (2 * 200.0 * 200.0)), 1e-12);
        ASSERT_EQ(s.normal, TooN::makeVector(0.0, 0.0, 1.0));
        ASSERT_EQ(s.point[2], 0.0);
    }
    for (const PrimitiveSample& s : g.inner) {
        const double d2 = (s.point - picked) * (s.point - picked);
        ASSERT_LT(d2, 150.0 * 150.0);
        ASSERT_NEAR(s.weight, std::exp(-d2 / (2 * 50.0 * 50.0)), 1e-12);
    }
}

TEST(MeshSamples, RepeatedGatheringsGiveTheSameSamplesInAnotherOrder)
{
    const Gathering first = gather(floorSquare(), FacingFilter{});
    const Gathering second = gather(floorSquare(), FacingFilter{});
    EXPECT_EQ(sortedPoints(first.outer), sortedPoints(second.outer));
    EXPECT_EQ(sortedPoints(first.inner), sortedPoints(second.inner));
    // Sample positions must not depend on earlier calls, but the shuffle must differ between them.
    // With thousands of samples an equal order by chance is out of the question.
    bool sameOrder = true;
    for (std::size_t i = 0; i < first.outer.size(); ++i)
        sameOrder = sameOrder && first.outer[i].point == second.outer[i].point;
    EXPECT_FALSE(sameOrder);
}

TEST(MeshSamples, FacingFilterDropsTrianglesTurnedAway)
{
    // The square's normal is +z, so a direction of -z meets its front and keeps every sample,
    // while +z meets its back.
    const FacingFilter towardsViewer{true, TooN::makeVector(0.0, 0.0, -1.0)};
    const FacingFilter awayFromViewer{true, TooN::makeVector(0.0, 0.0, 1.0)};
    EXPECT_EQ(gather(floorSquare(), towardsViewer).outer.size(), gather(floorSquare(), FacingFilter{}).outer.size());
    EXPECT_TRUE(gather(floorSquare(), awayFromViewer).outer.empty());
    // Far off the plane: the picked point is more than 600 mm from it.
    EXPECT_TRUE(gather(floorSquare(), FacingFilter{}, TooN::makeVector(0.0, 0.0, 601.0)).outer.empty());
}

TEST(MeshSamples, BrokenTrianglesAreSkippedWithoutDisturbingTheOthers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TriangleMesh broken = floorSquare();
    // A corner at NaN and a triangle indexing past the vertex list, first.
    broken.vertices.insert(broken.vertices.end(), {0, 0, nan, 5, 5, 5});
    // The valid triangle 3, 5, 2 comes third here but first in the clean mesh. Equal samples
    // therefore show that skipped triangles do not shift where later ones are sampled.
    broken.indices.insert(broken.indices.begin(), {0, 1, 4, 0, 1, 99, 3, 5, 2});
    TriangleMesh clean = floorSquare();
    clean.vertices.insert(clean.vertices.end(), {0, 0, nan, 5, 5, 5});
    clean.indices.insert(clean.indices.begin(), {3, 5, 2});
    EXPECT_EQ(sortedPoints(gather(broken, FacingFilter{}).outer), sortedPoints(gather(clean, FacingFilter{}).outer));
    EXPECT_FALSE(gather(broken, FacingFilter{}).outer.empty());
}

TEST(MeshSamples, InnerRadiusBeyondTheOuterIsAnInternalError)
{
    PrimitiveDetectionParameters parameters = primitiveDetectionParameters;
    // Three sigmas now make an inner radius of 900, beyond the outer 600. The change is made to a
    // copy, so other tests keep the shared parameters.
    parameters.innerSamples.sigma = 300;
    // Filled beforehand to show that the outer list is emptied even when the call throws.
    SampleList inner{PrimitiveSample{}}, outer{PrimitiveSample{}};
    EXPECT_THROW(gatherMeshSamples(TooN::Zeros, parameters, floorSquare(), FacingFilter{}, true, inner, outer),
                 GSInternalException);
    EXPECT_TRUE(outer.empty());
    // With the flag off the inner radius is not checked, so the same parameters pass.
    EXPECT_NO_THROW(gatherMeshSamples(TooN::Zeros, parameters, floorSquare(), FacingFilter{}, false, inner, outer));
    EXPECT_FALSE(outer.empty());
}

} // namespace
