#pragma once

#include <array>
#include <mutex>
#include <vector>

// Box dimensioning state of a scan: whether a box was fitted, its eight
// corners (bottom 0-3, top 4-7) in scan coordinates with a flag per corner
// telling whether the rendered surface hides it, and the three point sets of
// the fit (floor inliers, floor outliers, filtered points; x, y, z and a
// spare value each). The fit itself arrives with the measurement tools.
//
// The render thread writes the corner flags while the user interface reads
// them, so both take mutex() around their access.
class DimensioningEngine {
public:
    using Point = std::array<float, 4>;

    DimensioningEngine() = default;
    DimensioningEngine(const DimensioningEngine&) = delete;
    DimensioningEngine& operator=(const DimensioningEngine&) = delete;

    std::mutex& mutex() const { return mMutex; }

    bool hasBox = false;
    std::array<std::array<float, 3>, 8> corners{};
    std::array<bool, 8> cornerHidden{};
    std::vector<Point> floorInliers;
    std::vector<Point> floorOutliers;
    std::vector<Point> filteredPoints;

private:
    mutable std::mutex mMutex;
};
