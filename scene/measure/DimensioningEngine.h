#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include <TooN/TooN.h>
#include <TooN/se3.h>

// Box dimensioning state of a scan: the floor found from a picked point
// (plane, two horizontal axes, the scan's points sorted into floor inliers and
// the rest), the box fitted around the points a screen rectangle selects, with
// its eight corners (bottom 0-3, top 4-7) in scan coordinates and a flag per
// corner telling whether the rendered surface hides it. The fitting itself
// lives in measure/dimensioning; this record is what the scene keeps, the
// renderer draws and the user interface reads.
//
// The engine thread writes the fit, the render thread the corner flags, and
// the user interface reads both, so every access takes mutex(). Readers on
// other threads take copies (snapshot(), the locked getters) rather than
// holding references into the lists.
class DimensioningEngine {
public:
    using Point = std::array<float, 4>; // x, y, z and a spare value
    using Corner = std::array<float, 3>;
    using Vec3 = TooN::Vector<3, double>;

    // What the user interface shows of a fit, copied in one locked step.
    struct Snapshot {
        bool floorValid = false;
        bool hasBox = false;
        std::array<Corner, 8> corners{};
        std::array<bool, 8> cornerHidden{};
        float dimX = 0.0f;
        float dimY = 0.0f;
        float dimZ = 0.0f;
    };

    DimensioningEngine() { reset(); }
    DimensioningEngine(const DimensioningEngine&) = delete;
    DimensioningEngine& operator=(const DimensioningEngine&) = delete;

    std::mutex& mutex() const { return mMutex; }

    // Derives the thresholds from the expected accuracy (mm) and the filter
    // strength (clamped to 0..1); the levels from `baseLevel`. No lock: only
    // the engine thread reads these fields.
    void setParameters(float expectedAccuracy, float filterStrength, bool improveRotation, int baseLevel);
    // Forgets floor, lists and box; parameters, centroid and picked point
    // stay. The caller holds mutex().
    void reset();
    // The floor invariant; the caller holds mutex().
    bool checkFloorValid() const;
    // The box invariant (strictly positive extent on all three axes); the
    // caller holds mutex().
    bool checkHasBox() const;

    // Locked accessors for other threads.
    bool isFloorValid() const;
    bool boxFitted() const;
    float dimX() const;
    float dimY() const;
    float dimZ() const;
    Snapshot snapshot() const;
    std::array<Corner, 8> cornersCopy() const;
    Point pickedPointCopy() const;
    std::vector<Point> floorPointsCopy() const;
    // Floor axes as rotation columns, translation so the floor centroid maps
    // to the origin.
    TooN::SE3<double> birdsEyeViewPose() const;

    // --- parameters
    std::uint64_t minFloorPoints = 256;
    int candidateLevel = 4;
    int floorLevel = 3;
    int minLevelWidth = 40;
    std::uint64_t minSelectionPoints = 1000;
    float floorDistance = 35.0f;
    float denseFraction = 0.8f;
    float voxelSize = 25.0f;
    std::uint64_t sparseNeighbourMin = 5;
    std::uint64_t denseNeighbourMin = 2;
    bool improveUserRotation = true;

    // --- floor and point lists (floorInliers: within floorDistance of the
    // floor plane; floorOutliers: every other valid scan point)
    std::vector<Point> floorInliers;
    std::vector<Point> floorOutliers;
    std::vector<std::uint64_t> selection; // ascending indices into floorOutliers
    std::vector<Point> filteredPoints;
    TooN::Vector<3, float> floorNormal = TooN::Zeros;
    float floorOffset = 0.0f; // floorNormal . p + floorOffset = 0 on the floor
    Vec3 floorAxis1 = TooN::Zeros;
    Vec3 floorAxis2 = TooN::Zeros;
    TooN::Vector<3, float> floorCentroid = TooN::Zeros;
    Point pickedPoint{};

    // --- box
    Vec3 boxAxis1 = TooN::Zeros;
    Vec3 boxAxis2 = TooN::Zeros;
    TooN::Vector<3, float> boxMin = TooN::Zeros;
    TooN::Vector<3, float> boxMax = TooN::Zeros;
    bool hasBox = false;
    std::array<Corner, 8> corners{};
    std::array<bool, 8> cornerHidden{};

private:
    mutable std::mutex mMutex;
};
