// The point-set routines of the box dimensioning: the rotation search on a
// turned rectangle, its tie rule, the truncating cells and the noise filter.

#include "measure/dimensioning/PointSetAlgorithms.h"

#include <cmath>

#include <gtest/gtest.h>

namespace dimensioning {
namespace {

constexpr float kPi = 3.14159265358979f;

// Points filling a 400 x 250 rectangle (10 mm grid) turned by `angle`.
std::vector<PlanarPoint> turnedRectangle(float angle)
{
    std::vector<PlanarPoint> points;
    const float c = std::cos(angle), s = std::sin(angle);
    for (float x = -200.0f; x <= 200.0f; x += 10.0f)
        for (float y = -125.0f; y <= 125.0f; y += 10.0f)
            points.push_back({c * x - s * y, s * x + c * y, 0.0f});
    return points;
}

TEST(PointSetAlgorithms, RotationSearchFindsTheRectanglesTurn)
{
    for (float angle : {0.3f, -0.2f, 0.05f}) {
        SCOPED_TRACE(angle);
        EXPECT_NEAR(searchPlanarRotation(turnedRectangle(angle), kPi / 360.0f), angle, kPi / 360.0f);
    }
}

TEST(PointSetAlgorithms, EmptyAndCoincidentSetsScoreEverythingAndStayAtZero)
{
    EXPECT_EQ(borderBandScore({}, 0.4f, 0.25f), 0u);
    EXPECT_EQ(searchPlanarRotation({}, kPi / 360.0f), 0.0f);
    const std::vector<PlanarPoint> same(7, PlanarPoint{3.0f, 4.0f, 0.0f});
    EXPECT_EQ(borderBandScore(same, 0.7f, 0.25f), 7u);
    EXPECT_EQ(searchPlanarRotation(same, kPi / 360.0f), 0.0f);
}

TEST(PointSetAlgorithms, EqualSideScoresAboveTheCentreMoveNegative)
{
    // A square turned by pi/4 is symmetric about the x axis, so both side
    // scores are equal and above the centre's; the rule takes the negative side.
    std::vector<PlanarPoint> square;
    for (float x = -100.0f; x <= 100.0f; x += 5.0f)
        for (float y = -100.0f; y <= 100.0f; y += 5.0f)
            square.push_back({(x - y) * 0.70710678f, (x + y) * 0.70710678f, 0.0f});
    ASSERT_EQ(borderBandScore(square, 0.3926991f, 0.25f), borderBandScore(square, -0.3926991f, 0.25f));
    ASSERT_GT(borderBandScore(square, 0.3926991f, 0.25f), borderBandScore(square, 0.0f, 0.25f));
    EXPECT_LT(searchPlanarRotation(square, kPi / 360.0f), 0.0f);
}

TEST(PointSetAlgorithms, CellsTruncateTowardsZeroAndAverageInKeyOrder)
{
    std::vector<PlanarPoint> means;
    cellMeans2D({{-5.0f, 1.0f, 0.0f}, {5.0f, 3.0f, 0.0f}, {25.0f, 0.0f, 0.0f}, {-15.0f, 0.0f, 0.0f}}, means, 10.0f);
    ASSERT_EQ(means.size(), 3u); // -0.5 s and +0.5 s share cell 0
    EXPECT_FLOAT_EQ(means[0][0], -15.0f);
    EXPECT_FLOAT_EQ(means[1][0], 0.0f);
    EXPECT_FLOAT_EQ(means[1][1], 2.0f);
    EXPECT_FLOAT_EQ(means[2][0], 25.0f);
}

// A 4 x 4 x 4 block of voxels (edge 10) with 8 points each.
std::vector<Point3> denseBlock()
{
    std::vector<Point3> points;
    for (int vx = 1; vx <= 4; ++vx)
        for (int vy = 1; vy <= 4; ++vy)
            for (int vz = 1; vz <= 4; ++vz)
                for (int k = 0; k < 8; ++k)
                    points.push_back({vx * 10.0f + 1.0f + k, vy * 10.0f + 2.0f, vz * 10.0f + 3.0f, 0.0f});
    return points;
}

TEST(PointSetAlgorithms, NoiseFilterDropsLoneVoxelsEvenDenseOnes)
{
    std::vector<Point3> points = denseBlock();
    const std::size_t block = points.size();
    for (int k = 0; k < 8; ++k) // a lone dense voxel far away
        points.push_back({500.0f + k, 500.0f, 500.0f, 0.0f});
    points.push_back({55.0f, 25.0f, 25.0f, 7.0f}); // sparse, next to the block: 9 dense neighbours
    points.push_back({300.0f, 25.0f, 25.0f, 0.0f}); // sparse and lone

    std::vector<Point3> out;
    voxelNeighbourFilter(points, out, 10.0f, 0.8f, 5, 2);
    ASSERT_EQ(out.size(), block + 1);
    for (const Point3& p : out)
        EXPECT_LT(p[0], 100.0f);
    // Voxel key order: the sparse neighbour's voxel (5, 2, 2) follows the block.
    EXPECT_EQ(out.back()[3], 7.0f);
}

TEST(PointSetAlgorithms, NoiseFilterKeepsInputOrderWithinAVoxelAndEmptyStaysEmpty)
{
    std::vector<Point3> out;
    voxelNeighbourFilter({}, out, 10.0f, 0.8f, 5, 2);
    EXPECT_TRUE(out.empty());
    std::vector<Point3> points = denseBlock();
    points.insert(points.begin(), {11.5f, 12.0f, 13.0f, 42.0f}); // first in voxel (1, 1, 1)
    voxelNeighbourFilter(points, out, 10.0f, 0.8f, 5, 2);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front()[3], 42.0f);
}

} // namespace
} // namespace dimensioning
