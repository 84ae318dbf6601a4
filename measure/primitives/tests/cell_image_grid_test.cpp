/*
 * Checks how a grid of separately held cell images paints squares, grows, wraps, flattens, hands
 * over its contents and reports errors. Most cases start from the same small grid and differ in
 * the wrap flags, then read single pixels back through a helper. Squares are given by centre, half
 * side and value in millimetres, so the expected cell and pixel follow from dividing the square's
 * edges by the pixel size and then by the cell size.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "measure/primitives/CellImageGrid.h"

namespace {

// 4 x 4 cells of 20 x 20 pixels of 5 mm, origin at (0, 0).
CellImageGrid smallGrid(bool wrapX, bool wrapY)
{
    // One cell covers 100 mm, so the grid starts out spanning 0 to 400 mm on both axes.
    return CellImageGrid(4, 4, 20, 20, 5.0, 5.0, 0.0, 0.0, wrapX, wrapY);
}

unsigned char pixelOf(const CellImageGrid& grid, int cx, int cy, int px, int py)
{
    // A cell with no image reads as 0, so an expected 0 does not tell an absent cell from an
    // unpainted pixel.
    const CVD::Image<unsigned char>* cell = grid.cells[CVD::ImageRef(cx, cy)];
    return cell == nullptr ? 0 : (*cell)[CVD::ImageRef(px, py)];
}

TEST(CellImageGrid, GrowsLeftWhenASquareStartsLeftOfTheOrigin)
{
    CellImageGrid grid = smallGrid(false, false);
    // From -0.3 pixel (-1.5 mm) to 3.7 pixels right of the origin.
    ASSERT_TRUE(grid.paintSquare(8.5, 52.5, 10.0, 1));
    // The new column goes in on the left, so the former column 0 is now column 1 and the origin
    // moves by one cell, 100 mm.
    EXPECT_EQ(grid.cells.size(), CVD::ImageRef(5, 4));
    EXPECT_EQ(grid.originX, -100.0);
    EXPECT_EQ(grid.originY, 0.0);
    EXPECT_EQ(pixelOf(grid, 0, 0, 18, 10), 0);
    EXPECT_EQ(pixelOf(grid, 0, 0, 19, 10), 1);
    EXPECT_EQ(pixelOf(grid, 1, 0, 2, 10), 1);
    EXPECT_EQ(pixelOf(grid, 1, 0, 3, 10), 0);   // the far edge is exclusive
    // Vertically the square runs from 42.5 to 62.5 mm, pixels 8.5 to 12.5, which paints rows 8 to
    // 11.
    EXPECT_EQ(pixelOf(grid, 1, 0, 2, 8), 1);
    EXPECT_EQ(pixelOf(grid, 1, 0, 2, 6), 0);
    EXPECT_EQ(grid.ownedCellCount, 2);

    // A square wholly left of the grid grows it by its own cells only.
    ASSERT_TRUE(grid.paintSquare(-150.0, 52.5, 10.0, 1));
    EXPECT_EQ(grid.cells.size(), CVD::ImageRef(6, 4));
    EXPECT_EQ(grid.originX, -200.0);
    // From the new origin at -200 the square covers 40 to 60 mm, hence pixels 8 to 11.
    EXPECT_EQ(pixelOf(grid, 0, 0, 7, 10), 0);
    EXPECT_EQ(pixelOf(grid, 0, 0, 8, 10), 1);
    EXPECT_EQ(pixelOf(grid, 0, 0, 11, 10), 1);
    EXPECT_EQ(pixelOf(grid, 0, 0, 12, 10), 0);
}

TEST(CellImageGrid, GrowsRightAndDownWithoutMovingTheOrigin)
{
    CellImageGrid grid = smallGrid(false, false);
    ASSERT_TRUE(grid.paintSquare(610.0, 410.0, 2.5, 3));
    // 607.5 mm is pixel 121.5, so column 6, pixel 1; 407.5 mm is pixel 81.5, so row 4, pixel 1.
    EXPECT_EQ(grid.cells.size(), CVD::ImageRef(7, 5));
    EXPECT_EQ(grid.originX, 0.0);
    EXPECT_EQ(pixelOf(grid, 6, 5 - 1, 1, 1), 3);
}

TEST(CellImageGrid, WrappingAxisContinuesInColumnZero)
{
    CellImageGrid grid = smallGrid(true, false);
    ASSERT_TRUE(grid.paintSquare(400.0, 50.0, 10.0, 1));
    EXPECT_EQ(grid.cells.size(), CVD::ImageRef(4, 4));
    // The square spans pixels 78 to 81: 78 and 79 end column 3, 80 and 81 carry on as pixels 0 and
    // 1 of column 0.
    EXPECT_EQ(pixelOf(grid, 3, 0, 18, 10), 1);
    EXPECT_EQ(pixelOf(grid, 3, 0, 17, 10), 0);
    EXPECT_EQ(pixelOf(grid, 0, 0, 1, 10), 1);
    EXPECT_EQ(pixelOf(grid, 0, 0, 2, 10), 0);
    // Left of the origin wraps to the last column.
    ASSERT_TRUE(grid.paintSquare(-2.5, 50.0, 2.5, 1));
    EXPECT_EQ(grid.cells.size(), CVD::ImageRef(4, 4));
    EXPECT_EQ(pixelOf(grid, 3, 0, 19, 9), 1);
    EXPECT_EQ(grid.originX, 0.0);

    CellImageGrid both = smallGrid(true, true);
    // With both axes wrapping, a cell outside the range is answered with false and adds no cells.
    EXPECT_FALSE(both.ensureCell(7, -3));
    EXPECT_EQ(both.cells.size(), CVD::ImageRef(4, 4));
}

TEST(CellImageGrid, RefusesNonFiniteAndFarSquaresWithoutGrowing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    CellImageGrid grid = smallGrid(false, false);
    // The last two squares are finite but reach out to 100006 and -100003 mm. The one accepted
    // further down reaches only to -99995.
    const double refused[][3] = {{nan, 10, 5}, {10, nan, 5}, {10, 10, nan}, {inf, 10, 5}, {10, -inf, 5},
                                 {10, 10, inf}, {100001, 10, 5}, {10, -99998, 5}};
    for (const auto& square : refused) {
        EXPECT_FALSE(grid.paintSquare(square[0], square[1], square[2], 1)) << square[0] << " " << square[1];
    }
    EXPECT_EQ(grid.cells.size(), CVD::ImageRef(4, 4));
    EXPECT_EQ(grid.ownedCellCount, 0);
    EXPECT_TRUE(grid.paintSquare(-99990, 10, 5, 1));
    EXPECT_EQ(grid.ownedCellCount, 1);
    // -99995 mm is pixel -19999, in column -1000, so a thousand columns are added while a single
    // cell gets an image.
    EXPECT_EQ(grid.cells.size().x, 4 + 1000);
}

TEST(CellImageGrid, FlattenSpansTheOccupiedCells)
{
    CellImageGrid grid = smallGrid(false, false);
    grid.flatten();
    EXPECT_EQ(grid.flattened.size(), CVD::ImageRef(0, 0));

    ASSERT_TRUE(grid.paintSquare(152.5, 252.5, 2.5, 1));   // cell (1, 2), pixel (10, 10)
    ASSERT_TRUE(grid.paintSquare(302.5, 102.5, 2.5, 2));   // cell (3, 1), pixel (0, 0)
    grid.flatten();
    // The occupied cells span columns 1 to 3 and rows 1 to 2, giving 3 * 20 by 2 * 20 pixels. The
    // first mark lands at (10, 20 + 10), the second at (2 * 20, 0).
    EXPECT_EQ(grid.flattened.size(), CVD::ImageRef(60, 40));
    EXPECT_EQ(grid.flattenedOriginX, 100.0);
    EXPECT_EQ(grid.flattenedOriginY, 100.0);
    EXPECT_EQ(grid.flattened[CVD::ImageRef(10, 30)], 1);
    EXPECT_EQ(grid.flattened[CVD::ImageRef(40, 0)], 2);
    int painted = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            painted += grid.flattened[CVD::ImageRef(x, y)] != 0;
    EXPECT_EQ(painted, 2);

    double x = 0, y = 0;
    // The flag selects the pixel centre: (20 + 10) * 5 = 150 mm is the pixel's left edge, and half
    // a pixel more gives 152.5.
    grid.cellToMetric(1, 2, 10, 10, true, x, y);
    EXPECT_EQ(x, 152.5);
    EXPECT_EQ(y, 252.5);
    grid.cellToMetric(1, 2, 10, 10, false, x, y);
    EXPECT_EQ(x, 150.0);
}

TEST(CellImageGrid, AssignTakesOverCellsAndLayout)
{
    CellImageGrid target = smallGrid(false, false);
    ASSERT_TRUE(target.paintSquare(10, 10, 2.5, 1));
    CellImageGrid source(8, 2, 10, 10, 2.0, 3.0, -7.0, -9.0, true, false);
    ASSERT_TRUE(source.paintSquare(1, 1, 2, 1));
    target.assign(std::move(source));
    EXPECT_EQ(target.cells.size(), CVD::ImageRef(8, 2));
    // The count is the source's own; the cell painted in the target beforehand is not added to it.
    EXPECT_EQ(target.ownedCellCount, 1);
    EXPECT_EQ(target.cellWidth, 10);
    EXPECT_EQ(target.pixelSizeY, 3.0);
    EXPECT_EQ(target.originX, -7.0);
    EXPECT_TRUE(target.wrapX);
    EXPECT_EQ(source.ownedCellCount, 0);
    EXPECT_EQ(source.cells.size(), CVD::ImageRef(0, 0));
}

TEST(CellImageGrid, ClearFailsOnACountAboveTheCellsHeld)
{
    CellImageGrid grid = smallGrid(false, false);
    ASSERT_TRUE(grid.paintSquare(10, 10, 2.5, 1));
    ASSERT_TRUE(grid.paintSquare(210, 10, 2.5, 1));
    // Claims three cells where two are held. The clear still empties both before it throws, which
    // leaves a count of 1.
    grid.ownedCellCount += 1;
    EXPECT_THROW(grid.clear(), GSInternalException);
    EXPECT_EQ(grid.ownedCellCount, 1);
    EXPECT_EQ(grid.cells[CVD::ImageRef(0, 0)], nullptr);
    EXPECT_EQ(grid.cells[CVD::ImageRef(2, 0)], nullptr);
    // Brings the count back in line with the emptied cells before the grid goes out of scope.
    grid.ownedCellCount = 0;
    EXPECT_THROW(CellImageGrid(0, 4, 0, 20, 5, 5, 0, 0, false, false), GSInternalException);
    EXPECT_THROW(CellImageGrid(4, 4, 20, 20, std::nan(""), 5, 0, 0, false, false), GSInternalException);
}

} // namespace
