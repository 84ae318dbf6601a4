/*
 * Keeps the floor and box of a scan's dimensioning, tells whether they are usable and hands copies
 * to other threads. setParameters() turns an accuracy and a filter strength into thresholds, and
 * reset() empties the fit. The two check functions take no lock and rely on the caller holding the
 * mutex. The getters, snapshot() and birdsEyeViewPose() lock it themselves, so calling one of them
 * with the mutex already held would deadlock.
 */
#include "scene/measure/DimensioningEngine.h"

#include <algorithm>
#include <cmath>

#include "core/Tlog.h"

void DimensioningEngine::setParameters(float expectedAccuracy, float filterStrength, bool improveRotation,
                                       int baseLevel)
{
    // Strength 0.5 at accuracy 25 gives a floor distance of about 35.36, a dense fraction of 0.875
    // and neighbour minimums of 3 (dense) and 5 (sparse).
    const float g = std::clamp(filterStrength, 0.0f, 1.0f);
    candidateLevel = baseLevel + 1;
    floorLevel = baseLevel;
    floorDistance = static_cast<float>(std::sqrt(2.0f) * expectedAccuracy);
    denseFraction = 0.75f + 0.25f * (1.0f - g);
    voxelSize = expectedAccuracy;
    const float fiveG = 5.0f * g;
    // The cast truncates, so adding 0.5 first rounds to the nearest count: 2.5 becomes 3.
    denseNeighbourMin = static_cast<std::uint64_t>(static_cast<double>(fiveG) + 0.5);
    sparseNeighbourMin = denseNeighbourMin + 2;
    improveUserRotation = improveRotation;
    Tlog::line() << "Dimensioning candidate level: " << candidateLevel << std::endl;
    Tlog::line() << "Dimensioning floor level: " << floorLevel << std::endl;
    Tlog::line() << "Dimensioning floor distance: " << floorDistance << std::endl;
    Tlog::line() << "Dimensioning dense fraction: " << denseFraction << std::endl;
    Tlog::line() << "Dimensioning voxel size: " << voxelSize << std::endl;
    Tlog::line() << "Dimensioning sparse neighbour minimum: " << sparseNeighbourMin << std::endl;
}

void DimensioningEngine::reset()
{
    // A zero normal has no unit length, so checkFloorValid() fails until a new floor is stored.
    floorNormal = TooN::Zeros;
    floorOffset = 0.0f;
    floorInliers.clear();
    floorOutliers.clear();
    selection.clear();
    filteredPoints.clear();
    boxMin = TooN::Zeros;
    boxMax = TooN::Zeros;
    floorAxis1 = TooN::Zeros;
    floorAxis2 = TooN::Zeros;
    boxAxis1 = TooN::Zeros;
    boxAxis2 = TooN::Zeros;
    // Zero corners: the box labels project them even while no box exists.
    corners = {};
    hasBox = false;
}

bool DimensioningEngine::checkFloorValid() const
{
    // The narrow tolerance means the axes must be normalised before they are stored.
    const auto unit = [](double length) { return std::abs(length - 1.0) <= 1e-6; };
    return floorInliers.size() >= minFloorPoints && std::abs(TooN::norm(floorNormal) - 1.0f) <= 1e-6f
           && unit(TooN::norm(floorAxis1)) && unit(TooN::norm(floorAxis2));
}

bool DimensioningEngine::checkHasBox() const
{
    // Strict comparisons make the equal, zeroed bounds left by reset() count as no box.
    return boxMax[0] > boxMin[0] && boxMax[1] > boxMin[1] && boxMax[2] > boxMin[2];
}

bool DimensioningEngine::isFloorValid() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return checkFloorValid();
}

bool DimensioningEngine::boxFitted() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    // This is the stored flag, not a fresh checkHasBox(), so code that changes the bounds must
    // keep the flag in step.
    return hasBox;
}

float DimensioningEngine::dimX() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return boxMax[0] - boxMin[0];
}

float DimensioningEngine::dimY() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return boxMax[1] - boxMin[1];
}

float DimensioningEngine::dimZ() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return boxMax[2] - boxMin[2];
}

DimensioningEngine::Snapshot DimensioningEngine::snapshot() const
{
    // One lock spans all the fields, so corners and sizes belong to the same fit; separate dimX(),
    // dimY() and dimZ() calls could straddle a new one.
    std::lock_guard<std::mutex> hold(mMutex);
    Snapshot copy;
    copy.floorValid = checkFloorValid();
    copy.hasBox = hasBox;
    copy.corners = corners;
    copy.cornerHidden = cornerHidden;
    copy.dimX = boxMax[0] - boxMin[0];
    copy.dimY = boxMax[1] - boxMin[1];
    copy.dimZ = boxMax[2] - boxMin[2];
    return copy;
}

std::array<DimensioningEngine::Corner, 8> DimensioningEngine::cornersCopy() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return corners;
}

DimensioningEngine::Point DimensioningEngine::pickedPointCopy() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return pickedPoint;
}

std::vector<DimensioningEngine::Point> DimensioningEngine::floorPointsCopy() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return floorInliers;
}

TooN::SE3<double> DimensioningEngine::birdsEyeViewPose() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    TooN::Matrix<3, 3, double> m;
    // Rows of the transposed view are columns of m, so each axis lands in a column.
    m.T()[0] = floorAxis1;
    m.T()[1] = floorAxis2;
    m.T()[2] = TooN::Vector<3, double>(floorNormal);
    const TooN::Vector<3, double> centroid = floorCentroid;
    // The axes are orthonormal to 1e-6 already; taking them as they are keeps
    // the view aligned with the floor axes the user saw.
    TooN::SE3<double> pose;
    pose.get_rotation() = TooN::SO3<double>(m);
    // The pose maps p to m * p + t, so this t sends the centroid to zero.
    pose.get_translation() = -(m * centroid);
    return pose;
}
