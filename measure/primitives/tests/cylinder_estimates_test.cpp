/*
 * Checks cylinder estimation against synthetic columns of known radius and axis, first on a
 * triangle mesh and then from two sample lists. Each test seeds std::rand before anything else, so
 * draws from it repeat from run to run. The outcome is read from the return value, the cylinder
 * record and the result's vertices, which must agree on success and on failure.
 */
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "measure/primitives/CylinderEstimates.h"
#include "measure/primitives/tests/SyntheticSamples.h"

namespace {

using namespace PrimitiveDetection;
using namespace primitive_samples;

// A closed-side column of radius r about the z axis, `segments` facets
// around, wound so that the triangle normals point outwards.
TriangleMesh columnMesh(double radius, double height, int segments)
{
    TriangleMesh mesh;
    for (int i = 0; i < segments; ++i) {
        const double t = 2 * M_PI * i / segments;
        for (const double z : {-height / 2, height / 2}) {
            mesh.vertices.push_back(static_cast<float>(radius * std::cos(t)));
            mesh.vertices.push_back(static_cast<float>(radius * std::sin(t)));
            mesh.vertices.push_back(static_cast<float>(z));
        }
    }
    for (int i = 0; i < segments; ++i) {
        // Each segment owns two vertices, the lower at 2i and the upper at 2i + 1. The modulo
        // joins the last facet to the first: with 96 segments, i = 95 gives a = 190, b = 191, c =
        // 0, d = 1.
        const std::uint32_t a = 2 * i, b = 2 * i + 1, c = 2 * ((i + 1) % segments), d = c + 1;
        mesh.indices.insert(mesh.indices.end(), {a, c, d, a, d, b});
    }
    return mesh;
}

TEST(CylinderOnMesh, MeshedColumnGivesItsRadiusAxisAndInlierPoints)
{
    std::srand(21);
    const TriangleMesh mesh = columnMesh(150, 1200, 96);
    // On the ideal circle, not on a facet: the flat sides lie at most 150 * (1 - cos(pi / 96)),
    // about 0.08, inside it, well within the tolerances of 1 below.
    const Vec3 picked = TooN::makeVector(150 * std::cos(0.3), 150 * std::sin(0.3), 100.0);
    DetectedCylinder cylinder;
    PrimitiveDetectionResult result;
    // Stale indices, so that the check further down shows the call empties them.
    result.faceIndices = {1, 2, 3};
    ASSERT_TRUE(estimateCylinderOnMeshImpl(cylinder, result, picked, FacingFilter{}, mesh));
    EXPECT_TRUE(cylinder.valid);
    EXPECT_FALSE(cylinder.inward);
    EXPECT_NEAR(cylinder.radius, 150, 1);
    EXPECT_LT(angleBetweenDegrees(cylinder.axisDirection, TooN::makeVector(0.0, 0.0, 1.0)), 0.5);
    EXPECT_LT(distanceFromLine(cylinder.axisPoint, TooN::Zeros, TooN::makeVector(0.0, 0.0, 1.0)), 1);
    // Anchored level with the picked point.
    EXPECT_NEAR((cylinder.axisPoint - picked) * cylinder.axisDirection, 0, 1e-6);
    EXPECT_TRUE(result.faceIndices.empty());
    ASSERT_FALSE(result.vertices.empty());
    ASSERT_EQ(result.vertices.size() % 3, 0u);
    for (std::size_t i = 0; i < result.vertices.size(); i += 3)
        ASSERT_NEAR(std::hypot(result.vertices[i], result.vertices[i + 1]), 150, 1);
}

TEST(CylinderOnMesh, FlatMeshGivesNoEstimate)
{
    std::srand(22);
    TriangleMesh floor;
    // One square in two triangles with equal normals, so no pair of normals fixes an axis
    // direction.
    floor.vertices = {-1000, -1000, 0, 1000, -1000, 0, 1000, 1000, 0, -1000, 1000, 0};
    floor.indices = {0, 1, 2, 0, 2, 3};
    DetectedCylinder cylinder;
    PrimitiveDetectionResult result;
    EXPECT_FALSE(estimateCylinderOnMeshImpl(cylinder, result, TooN::Zeros, FacingFilter{}, floor));
    EXPECT_FALSE(cylinder.valid);
    EXPECT_TRUE(result.vertices.empty());
}

// The estimate sees a column; the wide samples see the same surface from the
// other side (normals towards the axis), so the refit keeps none of them.
TEST(CylinderFromSamples, RefitWithoutInliersLeavesTheCylinderInvalid)
{
    std::srand(23);
    const Vec3 axis = TooN::makeVector(0.0, 0.0, 1.0);
    const SampleList inner = cylinderSamples(TooN::Zeros, axis, 150, 0, 1.2, 250, 300, false, 0, 31);
    const SampleList outer = cylinderSamples(TooN::Zeros, axis, 150, 0, 1.2, 250, 300, true, 0, 32);
    DetectedCylinder cylinder;
    PrimitiveDetectionResult result;
    EXPECT_FALSE(estimateCylinderFromSamples(cylinder, result, inner, outer, TooN::makeVector(150.0, 0.0, 0.0)));
    EXPECT_FALSE(cylinder.valid);
    EXPECT_TRUE(result.vertices.empty());
}

} // namespace
