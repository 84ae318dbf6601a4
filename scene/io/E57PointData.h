#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/Image.h"
#include "scene/io/PointExtraction.h"

namespace E57_Utils {

// One pixel of a frame as the E57 export holds it before writing: the point
// in frame coordinates (metres) and its colour; pixels that gave no point are
// invalid and are not written.
struct PointData {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool valid = false;
};

// The frame's points on its pixel grid (each at its own pixel), written into
// `grid`. The grid keeps its buffer from frame to frame while the size stays:
// a fresh grid of a few megabytes for every frame would land in another part
// of a large scene's heap each time and touch new memory.
inline void fillPointGrid(CVD::ImageRef size, const std::vector<ExportPoint>& points, CVD::Image<PointData>& grid)
{
    grid.resize(size);
    PointData* cells = grid.data();
    std::fill(cells, cells + std::size_t(grid.stride()) * size.y, PointData{});
    const int width = size.x;
    for (const ExportPoint& p : points) {
        PointData& cell = cells[std::size_t(p.pixel / width) * grid.stride() + p.pixel % width];
        cell = PointData{p.x, p.y, p.z, p.r, p.g, p.b, true};
    }
}

} // namespace E57_Utils
