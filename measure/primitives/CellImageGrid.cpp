/*
 * Paints metric squares into a sparse raster and copies the occupied part into one contiguous
 * image. paintSquare() turns the square's corners into cell and pixel indices, lets ensureCell()
 * enlarge the grid, then allocates the touched cells and fills them; flatten() reads the slots
 * without changing them. The slots are raw pointers, so ownedCellCount has to match the non-null
 * ones: paintSquare() raises it, clear() lowers it and assign() hands it over.
 */
#include "measure/primitives/CellImageGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "core/InternalError.h"

namespace {

// One axis of the grid: a metric coordinate's pixel, a pixel's cell and its
// place within the cell.
struct AxisIndex {
    std::int32_t cell;
    std::int32_t pixel;
};

AxisIndex axisIndexOf(double coordinate, double origin, double pixelSize, std::int32_t cellPixels)
{
    const auto pixel = static_cast<std::int32_t>(std::floor((coordinate - origin) / pixelSize));
    // A floor division, since plain integer division rounds towards zero and would put pixels just
    // left of the origin into cell 0. With 8 pixels per cell, pixel -1 gives cell -((1 + 7) / 8) =
    // -1 and place -1 + 8 = 7; pixel -8 gives cell -1, place 0.
    const std::int32_t cell = pixel >= 0 ? pixel / cellPixels : -((-pixel + cellPixels - 1) / cellPixels);
    return {cell, pixel - cell * cellPixels};
}

// Signed number of cells to add: positive at the high end, negative at the low end. For size 3,
// index 5 gives 3 and index -2 gives -2; for size 0, index 0 gives 1, which is how an empty grid
// starts.
std::int32_t growthOnAxis(std::int32_t index, std::int32_t size, bool wraps)
{
    if (wraps)
        return 0;
    if (index >= size)
        return index + 1 - size;
    if (index < 0)
        return index;
    return 0;
}

// On a wrapping axis of 4 cells, -1 gives 3 and 9 gives 5 % 4 = 1.
std::int32_t wrappedIndex(std::int32_t index, std::int32_t size, bool wraps)
{
    if (!wraps)
        return index;
    if (index < 0)
        index += size;
    else if (index >= size)
        index -= size;
    return index % size;
}

bool withinCap(double coordinate, double h)
{
    return std::isfinite(coordinate) && std::abs(coordinate) + h <= CellImageGrid::kMaxMetricExtent;
}

} // namespace

// The cell counts are clamped because the slots are built before the body can reject a negative
// count.
CellImageGrid::CellImageGrid(std::int32_t cellsX, std::int32_t cellsY, std::int32_t cellPixelsX,
                             std::int32_t cellPixelsY, double metricPixelSizeX, double metricPixelSizeY,
                             double metricOriginX, double metricOriginY, bool wrapsX, bool wrapsY)
    : cells(CVD::ImageRef(std::max(cellsX, 0), std::max(cellsY, 0)), nullptr),
      cellWidth(cellPixelsX),
      cellHeight(cellPixelsY),
      pixelSizeX(metricPixelSizeX),
      pixelSizeY(metricPixelSizeY),
      originX(metricOriginX),
      originY(metricOriginY),
      wrapX(wrapsX),
      wrapY(wrapsY)
{
    // A cell count of zero is accepted, as ensureCell() can add the first cells later. Cell and
    // pixel sizes are divisors in axisIndexOf() and so must be above zero.
    const bool sizesPositive = cellsX >= 0 && cellsY >= 0 && cellPixelsX > 0 && cellPixelsY > 0;
    const bool layoutFinite = std::isfinite(metricOriginX) && std::isfinite(metricOriginY) &&
                              std::isfinite(metricPixelSizeX) && std::isfinite(metricPixelSizeY) &&
                              metricPixelSizeX > 0 && metricPixelSizeY > 0;
    if (!sizesPositive || !layoutFinite)
        GS_RAISE_INTERNAL_ERROR("A cell grid needs positive sizes and a finite layout", __LINE__);
}

CellImageGrid::~CellImageGrid()
{
    try {
        clear();
    } catch (...) {
        // clear() has reported the miscount; a destructor must not throw.
    }
}

void CellImageGrid::assign(CellImageGrid&& other)
{
    // Must come first: overwriting the slots would lose the pointers to this grid's own cells.
    clear();
    cells = std::move(other.cells);
    // The other grid must drop its pointers as well as its count, or later painting there would
    // write into cells that this grid now owns.
    other.cells = CVD::Image<CVD::Image<unsigned char>*>();
    ownedCellCount = std::exchange(other.ownedCellCount, 0);
    cellWidth = other.cellWidth;
    cellHeight = other.cellHeight;
    pixelSizeX = other.pixelSizeX;
    pixelSizeY = other.pixelSizeY;
    originX = other.originX;
    originY = other.originY;
    wrapX = other.wrapX;
    wrapY = other.wrapY;
}

bool CellImageGrid::ensureCell(std::int32_t cx, std::int32_t cy)
{
    const std::int32_t width = cells.size().x;
    const std::int32_t height = cells.size().y;
    if (cx >= 0 && cx < width && cy >= 0 && cy < height)
        return false;
    if (wrapX && wrapY)
        return false;
    const std::int32_t gx = growthOnAxis(cx, width, wrapX);
    const std::int32_t gy = growthOnAxis(cy, height, wrapY);
    // Existing cells keep their metric place because the slot shift and the origin move cancel
    // out. With gx = -2, 8-pixel cells and pixel size 0.5, old column 0 becomes column 2 and
    // originX moves by 8 * -2 * 0.5 = -8. Just the pointers move, so ownedCellCount stays as it
    // is.
    CVD::Image<CVD::Image<unsigned char>*> grown(CVD::ImageRef(width + std::abs(gx), height + std::abs(gy)), nullptr);
    const std::int32_t shiftX = gx < 0 ? -gx : 0;
    const std::int32_t shiftY = gy < 0 ? -gy : 0;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            grown[CVD::ImageRef(x + shiftX, y + shiftY)] = cells[CVD::ImageRef(x, y)];
    cells = grown;
    if (gx < 0)
        originX += static_cast<double>(cellWidth) * gx * pixelSizeX;
    if (gy < 0)
        originY += static_cast<double>(cellHeight) * gy * pixelSizeY;
    return true;
}

bool CellImageGrid::paintSquare(double x, double y, double h, unsigned char value)
{
    if (!std::isfinite(h) || h < 0 || !withinCap(x, h) || !withinCap(y, h))
        return false;
    auto corners = [&](AxisIndex& firstX, AxisIndex& firstY, AxisIndex& lastX, AxisIndex& lastY) {
        firstX = axisIndexOf(x - h, originX, pixelSizeX, cellWidth);
        firstY = axisIndexOf(y - h, originY, pixelSizeY, cellHeight);
        lastX = axisIndexOf(x + h, originX, pixelSizeX, cellWidth);
        lastY = axisIndexOf(y + h, originY, pixelSizeY, cellHeight);
    };
    AxisIndex firstX, firstY, lastX, lastY;
    corners(firstX, firstY, lastX, lastY);
    // Growth towards negative indices moves the origin, so the last corner
    // is looked at with indices recomputed after the first corner's growth;
    // with stale ones a square left of the grid would grow it twice.
    if (ensureCell(firstX.cell, firstY.cell))
        corners(firstX, firstY, lastX, lastY);
    if (ensureCell(lastX.cell, lastY.cell))
        corners(firstX, firstY, lastX, lastY);

    const CVD::ImageRef gridSize = cells.size();
    for (std::int32_t row = firstY.cell; row <= lastY.cell; ++row) {
        // Row and column stay unwrapped in the loops; the slot lookup alone wraps. A square over
        // columns 3 to 4 of a 4-cell wrapping axis thus paints slots 3 and 0.
        const std::int32_t cy = wrappedIndex(row, gridSize.y, wrapY);
        if (cy < 0 || cy >= gridSize.y)
            continue;
        // Inner cells are painted in full, edge cells from the first pixel or up to the last. With
        // 8-pixel cells, a span from pixel 6 to 18 covers 6-7 of cell 0, all of cell 1 and 0-1 of
        // cell 2.
        const std::int32_t pyBegin = row == firstY.cell ? firstY.pixel : 0;
        const std::int32_t pyEnd = row == lastY.cell ? lastY.pixel : cellHeight;
        for (std::int32_t column = firstX.cell; column <= lastX.cell; ++column) {
            const std::int32_t cx = wrappedIndex(column, gridSize.x, wrapX);
            if (cx < 0 || cx >= gridSize.x)
                continue;
            CVD::Image<unsigned char>*& cell = cells[CVD::ImageRef(cx, cy)];
            if (cell == nullptr) {
                cell = new CVD::Image<unsigned char>(CVD::ImageRef(cellWidth, cellHeight), 0);
                ++ownedCellCount;
            }
            const std::int32_t pxBegin = column == firstX.cell ? firstX.pixel : 0;
            const std::int32_t pxEnd = column == lastX.cell ? lastX.pixel : cellWidth;
            for (std::int32_t py = pyBegin; py < pyEnd; ++py)
                for (std::int32_t px = pxBegin; px < pxEnd; ++px)
                    (*cell)[CVD::ImageRef(px, py)] = value;
        }
    }
    return true;
}

void CellImageGrid::flatten()
{
    const CVD::ImageRef gridSize = cells.size();
    // Start values beyond both ends of the grid: the first occupied slot replaces all four, and a
    // lastColumn still at -1 means that none was found.
    std::int32_t firstColumn = gridSize.x, lastColumn = -1, firstRow = gridSize.y, lastRow = -1;
    for (std::int32_t y = 0; y < gridSize.y; ++y)
        for (std::int32_t x = 0; x < gridSize.x; ++x)
            if (cells[CVD::ImageRef(x, y)] != nullptr) {
                firstColumn = std::min(firstColumn, x);
                lastColumn = std::max(lastColumn, x);
                firstRow = std::min(firstRow, y);
                lastRow = std::max(lastRow, y);
            }
    if (lastColumn < 0) {
        // The flattened origin keeps its former value here, so it has a meaning just for a
        // non-empty image.
        flattened = CVD::Image<unsigned char>();
        return;
    }
    flattenedOriginX = firstColumn * cellWidth * pixelSizeX + originX;
    flattenedOriginY = firstRow * cellHeight * pixelSizeY + originY;
    // Zero-filled, because empty slots inside the occupied rectangle are skipped below and must
    // read as 0.
    flattened = CVD::Image<unsigned char>(
        CVD::ImageRef((lastColumn - firstColumn + 1) * cellWidth, (lastRow - firstRow + 1) * cellHeight), 0);
    for (std::int32_t y = firstRow; y <= lastRow; ++y)
        for (std::int32_t x = firstColumn; x <= lastColumn; ++x) {
            const CVD::Image<unsigned char>* cell = cells[CVD::ImageRef(x, y)];
            if (cell == nullptr)
                continue;
            const std::int32_t left = (x - firstColumn) * cellWidth;
            const std::int32_t top = (y - firstRow) * cellHeight;
            for (std::int32_t row = 0; row < cellHeight; ++row)
                std::memcpy(&flattened[CVD::ImageRef(left, top + row)], &(*cell)[CVD::ImageRef(0, row)],
                            static_cast<std::size_t>(cellWidth));
        }
}

void CellImageGrid::cellToMetric(std::int32_t cx, std::int32_t cy, std::int32_t px, std::int32_t py, bool centre,
                                 double& x, double& y) const
{
    const double c = centre ? 0.5 : 0.0;
    // Inverse of axisIndexOf(). Cell 2, pixel 3, with 8-pixel cells, pixel size 0.5 and origin 10,
    // gives (16 + 3) * 0.5 + 10 = 19.5, or 19.75 for the centre.
    x = (static_cast<double>(cx) * cellWidth + px + c) * pixelSizeX + originX;
    y = (static_cast<double>(cy) * cellHeight + py + c) * pixelSizeY + originY;
}

void CellImageGrid::clear()
{
    if (ownedCellCount == 0)
        return;
    const CVD::ImageRef gridSize = cells.size();
    for (std::int32_t y = 0; y < gridSize.y && ownedCellCount > 0; ++y)
        for (std::int32_t x = 0; x < gridSize.x && ownedCellCount > 0; ++x) {
            CVD::Image<unsigned char>*& cell = cells[CVD::ImageRef(x, y)];
            if (cell == nullptr)
                continue;
            delete cell;
            // The slot must be null again, so that later painting allocates a new image; grid size
            // and origin stay as they are.
            cell = nullptr;
            --ownedCellCount;
        }
    if (ownedCellCount != 0)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Cell grid counts cells it does not hold:", __LINE__,
                                       std::to_string(ownedCellCount));
}
