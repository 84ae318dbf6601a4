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
    for (const double component : degenerate.normals)
        EXPECT_EQ(component, 0.0);

    DesignMesh empty;
    empty.vertices = {1, 2, 3};
    empty.makeFaceted();
    EXPECT_TRUE(empty.vertices.empty());
    EXPECT_TRUE(empty.normals.empty());
}

} // namespace
