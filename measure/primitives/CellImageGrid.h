#pragma once

#include <cstdint>

#include "imaging/Image.h"

// The raster laid over a primitive's unrolled surface while its extent is
// found: a sparse grid of square byte images (cells) in metric primitive
// coordinates, allocated only where something is painted. A non-wrapping axis
// grows when a square falls outside it; a wrapping axis (the arc around a
// cylinder) has a fixed number of cells and wraps its indices.
//
// Painting is refused for squares with non-finite coordinates or reaching
// beyond kMaxMetricExtent from the primitive's origin: such a square comes
// from a broken fit, and growing the grid to it would exhaust memory.
class CellImageGrid {
public:
    // 100 m, in the grid's millimetres.
    static constexpr double kMaxMetricExtent = 100000.0;

    // A grid of cellsX x cellsY cell slots, none allocated. Sizes must be
    // positive and the metric layout finite (internal error otherwise).
    CellImageGrid(std::int32_t cellsX, std::int32_t cellsY, std::int32_t cellPixelsX, std::int32_t cellPixelsY,
                  double metricPixelSizeX, double metricPixelSizeY, double metricOriginX, double metricOriginY,
                  bool wrapsX, bool wrapsY);
    CellImageGrid(const CellImageGrid&) = delete;
    CellImageGrid& operator=(const CellImageGrid&) = delete;
    ~CellImageGrid();

    // Deletes this grid's cells, then takes over the other's cells, count and
    // layout; the other is left without cells.
    void assign(CellImageGrid&& other);

    // Makes room for cell (cx, cy): false when it is already inside or both
    // axes wrap; otherwise enlarges the grid on the non-wrapping axes (moving
    // the origin when it grows towards negative indices) and returns true.
    bool ensureCell(std::int32_t cx, std::int32_t cy);
    // Writes the value into every pixel of the half-open square of half size
    // h around metric (x, y), allocating cells as needed. False, with the grid
    // unchanged, for a refused square (see above).
    bool paintSquare(double x, double y, double h, unsigned char value);
    // Copies the allocated cells into `flattened`, spanning the occupied rows
    // and columns; an empty image when no cell exists.
    void flatten();
    // The metric position of a pixel of a cell (its corner, or its centre).
    void cellToMetric(std::int32_t cx, std::int32_t cy, std::int32_t px, std::int32_t py, bool centre, double& x,
                      double& y) const;
    // Deletes all owned cells. An owned count left over afterwards is an
    // internal error (the remaining cells stay counted).
    void clear();

    CVD::Image<CVD::Image<unsigned char>*> cells;
    std::int32_t cellWidth;
    std::int32_t cellHeight;
    CVD::Image<unsigned char> flattened;
    double flattenedOriginX = 0;
    double flattenedOriginY = 0;
    double pixelSizeX;
    double pixelSizeY;
    double originX;
    double originY;
    bool wrapX;
    bool wrapY;
    std::int64_t ownedCellCount = 0;
};
