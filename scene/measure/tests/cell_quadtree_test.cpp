/*
 * Tests the cell quadtree by building it from small rasters, or by setting single leaves, and
 * reading the cells back. Most raster tests go through treeOf, which fixes the origin, cell size
 * and wrap flags, and expectCoverageMatches, which compares the whole square with the raster. Node
 * counts show whether equal blocks merged. The remaining tests call reset and leafAt directly to
 * check array growth, refused arguments and coordinates near the limits of 32-bit integers.
 */
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "scene/measure/CellQuadtree.h"

namespace {

// Pixels are given row by row, and there must be at least width * height of them, as the index is
// not checked.
CVD::Image<unsigned char> rasterOf(int width, int height, const std::vector<unsigned char>& pixels)
{
    CVD::Image<unsigned char> image(CVD::ImageRef(width, height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image[CVD::ImageRef(x, y)] = pixels[static_cast<std::size_t>(y * width + x)];
    return image;
}

CellQuadtree treeOf(const CVD::Image<unsigned char>& image)
{
    CellQuadtree tree;
    tree.buildFromImage(image, -100.0, 50.0, 5.0, 5.0, true, false);
    return tree;
}

// Every raster pixel reads back as covered exactly where it was 1.
void expectCoverageMatches(const CellQuadtree& tree, const CVD::Image<unsigned char>& image)
{
    // Starts at 0, so it suits trees whose square begins there, as those from treeOf do. The
    // square can be larger than the raster; cells beyond the raster must read 0.
    for (int y = 0; y < tree.y1; ++y)
        for (int x = 0; x < tree.x1; ++x) {
            const bool inside = x < image.size().x && y < image.size().y;
            const unsigned char expected = inside ? image[CVD::ImageRef(x, y)] : 0;
            EXPECT_EQ(tree.payloadAt(x, y), expected) << x << ", " << y;
        }
}

struct SquareCase {
    int width, height, side;
};

TEST(CellQuadtree, SquareIsTheSmallestPowerOfTwoOfAtLeastTwo)
{
    // The longer side decides: 5 x 2 needs a side of 8 and 2 x 9 a side of 16. An empty raster
    // still gets a side of 2.
    const SquareCase cases[] = {{0, 0, 2}, {1, 1, 2}, {2, 2, 2}, {3, 3, 4}, {5, 2, 8}, {2, 9, 16}};
    for (const SquareCase& c : cases) {
        const CellQuadtree tree = treeOf(CVD::Image<unsigned char>(CVD::ImageRef(c.width, c.height), 1));
        EXPECT_EQ(tree.x1, c.side) << c.width << " x " << c.height;
        EXPECT_EQ(tree.y1, c.side);
        EXPECT_EQ(tree.centreX, c.side / 2);
    }
    const CellQuadtree tree = treeOf(CVD::Image<unsigned char>(CVD::ImageRef(2, 2), 0));
    EXPECT_EQ(tree.originX, -100.0);
    EXPECT_EQ(tree.originY, 50.0);
    EXPECT_TRUE(tree.wrapX);
    EXPECT_FALSE(tree.wrapY);
}

TEST(CellQuadtree, UniformSquareCollapsesIntoTheRoot)
{
    const CellQuadtree covered = treeOf(CVD::Image<unsigned char>(CVD::ImageRef(8, 8), 1));
    // Four 1 x 1 leaves merge into a 2 x 2 block, those into 4 x 4, and those into the 8 x 8 root,
    // which leaves one node.
    EXPECT_EQ(covered.nodeCount, 1u);
    EXPECT_EQ(covered.payload[0], 1);
    const CellQuadtree empty = treeOf(CVD::Image<unsigned char>(CVD::ImageRef(8, 8), 0));
    EXPECT_EQ(empty.nodeCount, 1u);
    EXPECT_EQ(empty.payload[0], 0);
}

TEST(CellQuadtree, MixedBlocksStayWhereTheyStoppedMerging)
{
    // A covered 2 x 2 block merges once; the lone pixel stays a finest leaf.
    const CVD::Image<unsigned char> image = rasterOf(4, 4, {1, 1, 0, 0,
                                                            1, 1, 0, 1,
                                                            0, 0, 0, 0,
                                                            0, 0, 0, 0});
    const CellQuadtree tree = treeOf(image);
    expectCoverageMatches(tree, image);
    // Root, the merged quadrant, and the lone pixel's quadrant and leaf.
    EXPECT_EQ(tree.nodeCount, 4u);
}

TEST(CellQuadtree, CutOffBlocksOfAnOddRasterNeverMerge)
{
    // The square has side 4, so the 2 x 2 block at column 2 would need column 3, which the raster
    // lacks. Merging it would make (3, 0) read as covered.
    const CVD::Image<unsigned char> image(CVD::ImageRef(3, 2), 1);
    const CellQuadtree tree = treeOf(image);
    expectCoverageMatches(tree, image);
    // The last column's block is cut off: its pixels are finest leaves.
    EXPECT_EQ(tree.payloadAt(2, 0), 1);
    EXPECT_EQ(tree.payloadAt(3, 0), 0);
    EXPECT_EQ(tree.payloadAt(0, 3), 0);
}

TEST(CellQuadtree, ArraysGrowByTheChunkAndOutsideIsRefused)
{
    CellQuadtree tree;
    // A growth chunk of 0 is refused, since the arrays could never grow.
    EXPECT_THROW(tree.reset(0, 0, 16, 16, 0, 0), GSInternalException);
    tree.reset(0, 0, 16, 16, 0, 3);
    EXPECT_EQ(tree.nodes.size(), 3u);
    // Depth 4 in a square of side 16 reaches a single cell, so four nodes are added below the
    // root, 5 in all. The arrays grow from 3 entries by one chunk of 3 to 6.
    tree.leafAt(15, 15, 4) = 1;
    EXPECT_EQ(tree.nodeCount, 5u);
    EXPECT_EQ(tree.nodes.size(), 6u);
    EXPECT_EQ(tree.payload.size(), 6u);
    EXPECT_EQ(tree.payloadAt(15, 15), 1);
    EXPECT_EQ(tree.payloadAt(14, 15), 0);
    EXPECT_THROW(tree.leafAt(16, 0, 1), GSInternalException);
    EXPECT_THROW(tree.leafAt(0, -1, 1), GSInternalException);
    // The refused calls must not leave nodes behind.
    EXPECT_EQ(tree.nodeCount, 5u);

    tree.reset(0, 0, 4, 4, 1, 8, 0);
    EXPECT_EQ(tree.nodes.size(), 1u);
    // Depth 0 stops at the root, which still holds the initial payload 1 passed to reset.
    EXPECT_EQ(tree.leafAt(3, 3, 0), 1);
}

TEST(CellQuadtree, RandomRastersReadBackExactly)
{
    // The fixed seed gives the same rasters on each run, so a failure can be repeated.
    unsigned state = 7;
    for (const auto& size : {CVD::ImageRef(13, 7), CVD::ImageRef(32, 32), CVD::ImageRef(1, 9)}) {
        CVD::Image<unsigned char> image(size, 0);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                state = state * 1103515245u + 12345u;
                // Covered blobs: a quarter-plane plus noise, so some blocks merge.
                image[CVD::ImageRef(x, y)] = (x < size.x / 2 && y < size.y / 2) || ((state >> 16) % 5 == 0);
            }
        // A separate pixel-by-pixel copy serves as the reference, so a build that altered its
        // input would show up below.
        CVD::Image<unsigned char> original(size, 0);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                original[CVD::ImageRef(x, y)] = image[CVD::ImageRef(x, y)];
        expectCoverageMatches(treeOf(image), original);
        // The caller's raster is left as it was.
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                ASSERT_EQ(image[CVD::ImageRef(x, y)], original[CVD::ImageRef(x, y)]);
    }
}

} // namespace

// Squares at either end of the 32-bit range split where they should: the
// centre of two large corners must not wrap around.
TEST(CellQuadtree, SquaresAtTheEndsOfTheIntegerRangeSplitWithoutOverflow)
{
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    const struct {
        std::int32_t x0, x1;
    } squares[] = {{kMax - 16, kMax}, {kMin, kMin + 16}};
    for (const auto& square : squares) {
        SCOPED_TRACE(std::to_string(square.x0) + ".." + std::to_string(square.x1));
        CellQuadtree tree;
        tree.reset(square.x0, square.x0, square.x1, square.x1, 0, 8);
        // The expected centre is computed in 64 bits: for the upper square the sum of the corners
        // exceeds the 32-bit range, while the centre itself, kMax - 8, fits.
        EXPECT_EQ(tree.centreX, static_cast<std::int32_t>((std::int64_t(square.x0) + square.x1) / 2));
        const std::int32_t inside = square.x1 - 2;
        tree.leafAt(inside, inside, 4) = 1;
        EXPECT_EQ(tree.payloadAt(inside, inside), 1);
        EXPECT_EQ(tree.payloadAt(square.x0, square.x0), 0);
        // The side of a leaf at depth 4 is 16 >> 4 = 1, so exactly one cell must count as covered.
        const std::int64_t side = (std::int64_t(square.x1) - square.x0) >> 4;
        EXPECT_EQ(tree.coveredCellCount(), side * side);
    }
}
