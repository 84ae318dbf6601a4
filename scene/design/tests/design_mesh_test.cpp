/*
 * Pins down how an indexed triangle mesh becomes a flat-shaded one, in which each corner owns its
 * vertex and carries its triangle's normal. Two tests fill the arrays by hand, call makeFaceted,
 * which rewrites the mesh in place, and compare the arrays. The last uses that path as its
 * reference: facetedSinglePrecision must equal makeFaceted followed by toSinglePrecision.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "scene/design/DesignMesh.h"

namespace {

DesignMesh singleTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    DesignMesh mesh;
    mesh.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    mesh.faceIndices = {a, b, c};
    return mesh;
}

TEST(DesignMesh, FacetNormalFollowsTheIndexOrder)
{
    DesignMesh mesh = singleTriangle(0, 1, 2);
    mesh.boxMin = TooN::makeVector(0.0, 0.0, 0.0);
    mesh.indexGroups.push_back({{1, 0, 0, 1}, 0, 3});
    mesh.makeFaceted();
    // With a = (0,0,0), b = (1,0,0) and c = (0,1,0), the product (b - a) x (c - a) points to +z;
    // the normal expected here is its opposite.
    EXPECT_EQ(mesh.normals, (std::vector<double>{0, 0, -1, 0, 0, -1, 0, 0, -1}));
    EXPECT_EQ(mesh.faceIndices, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_TRUE(mesh.boxMin.has_value());
    EXPECT_EQ(mesh.indexGroups.size(), 1u);

    DesignMesh swapped = singleTriangle(0, 2, 1);
    swapped.makeFaceted();
    EXPECT_EQ(swapped.normals, (std::vector<double>{0, 0, 1, 0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(swapped.vertices, (std::vector<double>{0, 0, 0, 0, 1, 0, 1, 0, 0}));
}

TEST(DesignMesh, SharedVerticesSplitAndOddCasesStayDefined)
{
    DesignMesh quad;
    quad.vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    quad.normals = {9, 9, 9};
    quad.faceIndices = {0, 1, 2, 0, 2, 3, 1};
    quad.makeFaceted();
    EXPECT_EQ(quad.vertexCount(), 6u); // the trailing index is dropped
    EXPECT_EQ(quad.normals.size(), 18u);

    DesignMesh degenerate;
    degenerate.vertices = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    degenerate.faceIndices = {0, 1, 2};
    degenerate.makeFaceted();
    // The points are collinear, so the cross product is zero and has no direction. A NaN from
    // normalising it would fail this comparison.
    for (const double component : degenerate.normals)
        EXPECT_EQ(component, 0.0);

    DesignMesh empty;
    empty.vertices = {1, 2, 3};
    empty.makeFaceted();
    EXPECT_TRUE(empty.vertices.empty());
    EXPECT_TRUE(empty.normals.empty());
}

// The reader facets straight into single precision: the result is the one
// of faceting in double and then rounding, bit for bit, for coordinates that
// do not round evenly, a degenerate triangle and a trailing index.
TEST(DesignMesh, FacetingIntoSinglePrecisionEqualsFacetingThenRounding)
{
    DesignMesh mesh;
    // Near 1e7 neighbouring floats are 1 apart, so 1e7 + 0.3 rounds to 1e7. Normals taken from
    // rounded coordinates could therefore differ from those taken in double.
    mesh.vertices = {0.1, 1.0 / 3.0, 1e7 + 0.3, -2.7, 5e-4, 1e7, 1234.5678, -0.3, 1e7 - 1.0 / 7.0,
                     1.0,  1.0,       1.0,       2.0,  2.0,  2.0};
    // 13 indices give four triangles; 3, 4, 3 names a vertex twice and has no area.
    mesh.faceIndices = {0, 1, 2, 2, 0, 1, 3, 4, 3, 1, 2, 4, 0};
    mesh.indexGroups.push_back({{0.5f, 0.25f, 1.0f, 1.0f}, 0, 12});
    mesh.updateBounds();

    const PrimitiveDetectionResult direct = mesh.facetedSinglePrecision();
    DesignMesh faceted = mesh;
    faceted.makeFaceted();
    const PrimitiveDetectionResult reference = faceted.toSinglePrecision();
    EXPECT_EQ(direct.vertices, reference.vertices);
    EXPECT_EQ(direct.normals, reference.normals);
    EXPECT_EQ(direct.faceIndices, reference.faceIndices);
    EXPECT_EQ(direct.indexGroups, reference.indexGroups);
    ASSERT_TRUE(direct.boxMin && direct.boxMax);
    EXPECT_EQ(*direct.boxMin, *reference.boxMin);
    EXPECT_EQ(*direct.boxMax, *reference.boxMax);
    EXPECT_EQ(direct.vertexCount(), 12u);
}

} // namespace
