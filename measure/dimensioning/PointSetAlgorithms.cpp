/*
 * Filters and summarises point sets and finds the angle at which planar points line up best with
 * their axes. Noise is judged by how full the neighbouring voxels are, and planar points can be
 * averaged per cell before the angle search, which climbs towards higher values of
 * borderBandScore. No state is kept between calls. The functions that fill `out` append to it, so
 * a caller wanting only new results clears it first.
 */
#include "measure/dimensioning/PointSetAlgorithms.h"

#include <cmath>
#include <map>

#include "core/Tlog.h"

namespace dimensioning {

namespace {

using VoxelKey = std::array<std::int32_t, 3>;
using CellKey = std::array<std::int32_t, 2>;

// Truncation towards zero makes the cell at index 0 twice as wide as the
// others; the stored scans were measured that way, so it stays.
std::int32_t cellIndex(float coordinate, float edge)
{
    // With edge 10, both -9.9 and 9.9 give 0, while 10 gives 1 and -10 gives -1. The edge must not
    // be zero and the quotient must fit into 32 bits.
    return static_cast<std::int32_t>(coordinate / edge);
}

// The least occupancy whose voxels, taken from the densest down, hold at
// least `fraction` of all points (1 when that share is never reached).
std::size_t denseOccupancyThreshold(const std::map<VoxelKey, std::vector<std::size_t>>& voxels, std::size_t total,
                                    float fraction)
{
    std::map<std::size_t, std::size_t> voxelsPerOccupancy;
    for (const auto& voxel : voxels)
        ++voxelsPerOccupancy[voxel.second.size()];
    // Suppose 100 points fill one voxel with 50, three with 10 and twenty with 1. For fraction
    // 0.75 the running share is 0.5, then 0.8, so the threshold is 10.
    std::size_t running = 0;
    for (auto it = voxelsPerOccupancy.rbegin(); it != voxelsPerOccupancy.rend(); ++it) {
        running += it->first * it->second;
        if (static_cast<float>(static_cast<double>(running) / static_cast<double>(total)) >= fraction)
            return it->first;
    }
    return 1;
}

// Looks at the 3 by 3 by 3 block around the key, including the voxel itself, so a dense voxel
// counts at least 1 and the result is at most 27.
std::uint64_t denseNeighbourCount(const std::map<VoxelKey, std::vector<std::size_t>>& voxels, const VoxelKey& key,
                                  std::size_t threshold)
{
    std::uint64_t count = 0;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dz = -1; dz <= 1; ++dz) {
                const auto it = voxels.find({key[0] + dx, key[1] + dy, key[2] + dz});
                if (it != voxels.end() && it->second.size() >= threshold)
                    ++count;
            }
    return count;
}

} // namespace

void voxelNeighbourFilter(const std::vector<Point3>& points, std::vector<Point3>& out, float voxelEdge,
                          float denseFraction, std::uint64_t sparseMin, std::uint64_t denseMin)
{
    std::map<VoxelKey, std::vector<std::size_t>> voxels;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point3& p = points[i];
        voxels[{cellIndex(p[0], voxelEdge), cellIndex(p[1], voxelEdge), cellIndex(p[2], voxelEdge)}].push_back(i);
    }
    const std::size_t threshold =
        points.empty() ? 1 : denseOccupancyThreshold(voxels, points.size(), denseFraction);
    Tlog::line() << "Noise filter dense occupancy: " << threshold << std::endl;

    out.reserve(out.size() + points.size());
    for (const auto& voxel : voxels) {
        const bool dense = voxel.second.size() >= threshold;
        const std::uint64_t neighbours = denseNeighbourCount(voxels, voxel.first, threshold);
        // The count must exceed the minimum, not just reach it: with denseMin 1, a dense voxel
        // standing alone counts only itself and is dropped.
        if (neighbours <= (dense ? denseMin : sparseMin))
            continue;
        // Points leave grouped by voxel in key order, so the input order is lost.
        for (std::size_t index : voxel.second)
            out.push_back(points[index]);
    }
}

void cellMeans2D(const std::vector<PlanarPoint>& points, std::vector<PlanarPoint>& out, float cellEdge)
{
    struct Sum {
        double x = 0.0;
        double y = 0.0;
        std::size_t count = 0;
    };
    std::map<CellKey, Sum> cells;
    for (const PlanarPoint& p : points) {
        Sum& sum = cells[{cellIndex(p[0], cellEdge), cellIndex(p[1], cellEdge)}];
        sum.x += p[0];
        sum.y += p[1];
        ++sum.count;
    }
    out.reserve(out.size() + points.size());
    for (const auto& cell : cells) {
        // A cell exists only once a point has fallen into it, so the count is never zero.
        const double n = static_cast<double>(cell.second.count);
        out.push_back({static_cast<float>(cell.second.x / n), static_cast<float>(cell.second.y / n), 0.0f});
    }
}

// Measures how well the points line up with axes turned by `angle`. With bands of a quarter, an
// evenly filled square scores 3/4 of its points when aligned but only 1/2 at 45 degrees.
std::uint64_t borderBandScore(const std::vector<PlanarPoint>& points, float angle, float bandFraction)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    std::vector<PlanarPoint> turned;
    turned.reserve(points.size());
    float minX = 3.4028235e38f, minY = 3.4028235e38f;
    float maxX = -3.4028235e38f, maxY = -3.4028235e38f;
    for (const PlanarPoint& p : points) {
        const float x = c * p[0] + s * p[1];
        const float y = c * p[1] - s * p[0];
        turned.push_back({x, y, 0.0f});
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    const float bandX = bandFraction * (maxX - minX);
    const float bandY = bandFraction * (maxY - minY);
    std::uint64_t count = 0;
    for (const PlanarPoint& p : turned) {
        const float x = p[0], y = p[1];
        // One combined condition, so a point in a corner, within two bands, counts once.
        if ((x >= minX && x <= minX + bandX) || (x >= maxX - bandX && x <= maxX) || (y >= minY && y <= minY + bandY)
            || (y >= maxY - bandY && y <= maxY))
            ++count;
    }
    return count;
}

float searchPlanarRotation(const std::vector<PlanarPoint>& points, float tolerance)
{
    // Must stay below one half: at that value opposite bands meet, every point counts and the
    // score no longer depends on the angle.
    constexpr float kBand = 0.25f;
    const auto score = [&](float angle) { return borderBandScore(points, angle, kBand); };
    // Starts at 22.5 degrees. With a tolerance of half a degree, six halvings bring it to about
    // 0.35 degrees and end the loop.
    float step = 0.3926991f;
    float theta = 0.0f;
    std::uint64_t a = score(0.0f);
    std::uint64_t b = score(step);
    std::uint64_t m = score(-step);
    while (step > tolerance) {
        // A tie with either neighbour counts as a peak and halves the step. Moves therefore happen
        // only to a strictly higher score, which keeps the search from wandering back and forth on
        // a plateau.
        if ((a > b && a > m) || a == b || a == m) {
            step *= 0.5f;
            a = score(theta);
            b = score(theta + step);
            m = score(theta - step);
        } else if (b > m) {
            // After a move two of the three scores are already known and shift over, so only the
            // new outer angle is scored.
            theta += step;
            m = a;
            a = b;
            b = score(theta + step);
        } else {
            theta -= step;
            b = a;
            a = m;
            m = score(theta - step);
        }
    }
    return theta;
}

} // namespace dimensioning
