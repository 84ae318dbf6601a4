#pragma once

#include <cstdint>
#include <random>
#include <vector>

// Thresholds, weights and raster sizes of plane and cylinder detection, held
// in one process-wide record. A few values follow a tolerance s in [0, 1]
// (how far a point may lie off the surface and how far its normal may turn);
// the others are fixed. Lengths are millimetres; angles are stored as cosines.

// The cosine of an angle in degrees, as every angle of the record is stored.
double cosineOfDegrees(double degrees);

// A clamped straight line between two points.
struct LinearRamp {
    // Orders the points so that xLow < xHigh; equal x is an internal error.
    LinearRamp(double x0, double y0, double x1, double y1);

    double operator()(double x) const
    {
        if (x < xLow)
            return yAtLow;
        if (x > xHigh)
            return yAtHigh;
        return (x - xLow) / xSpan * ySpan + yAtLow;
    }

    double xLow;
    double xHigh;
    double yAtLow;
    double yAtHigh;
    double xSpan;
    double ySpan;
};

// A clamped polyline over strictly increasing knots.
class PiecewiseLinearFunction {
public:
    // Refuses (internal error) no knots, unequal lengths and knots that do
    // not increase strictly.
    PiecewiseLinearFunction(std::vector<double> knots, std::vector<double> values);

    // Internal error for a NaN argument, which no segment holds.
    double operator()(double x) const;

    const std::vector<double>& xs() const { return mXs; }
    const std::vector<double>& ys() const { return mYs; }

private:
    std::vector<double> mXs;
    std::vector<double> mYs;
};

// When a point counts as lying on a surface, hard and soft.
struct InlierCriteria {
    double maxDistance = 0;
    double minNormalCosine = 0;
    // 1 up to 1 mm off the surface, falling to 0 at 20 mm.
    LinearRamp distanceWeight{20, 0, 1, 1};
    // 0 below cos 25 degrees between the normals, rising to 1 at cos 5 degrees.
    LinearRamp normalWeight{cosineOfDegrees(25), 0, cosineOfDegrees(5), 1};
};

// How samples around a picked point are gathered and grown into subsets.
struct SampleSetParameters {
    float subsetFraction = 0;
    std::uint64_t minSubsetSize = 0;
    std::uint64_t maxSubsetSize = 0;
    std::uint64_t subsetGrowth = 0;
    float sigma = 0;
    float radiusFactor = 0;
    float voxelSize = 0;
};

struct PrimitiveDetectionParameters {
    // Rewrites every field for the tolerance s (clamped to [0, 1] by the curves).
    void setTolerance(double s);

    double neighbourGraphRange = 0;
    double neighbourGraphOverlap = 0;
    InlierCriteria extentCriteria;
    InlierCriteria estimateCriteria;
    SampleSetParameters innerSamples;
    std::uint64_t maxIterations = 0;
    double successProbability = 0;
    double maxPairNormalCosine = 0;
    double minCylinderRadius = 0;
    double seedOffsetRampEnd = 0;
    double seedOffsetMinWeight = 0;
    double seedOffsetRampStart = 0;
    double radiusRampEnd = 0;
    double largeRadiusWeight = 0;
    double radiusRampStart = 0;
    SampleSetParameters outerSamples;
    std::uint64_t planeRefitIterations = 0;
    double planeFullWeightDistance = 0;
    double planeZeroWeightDistance = 0;
    double planeDistanceRampWidth = 0;
    double planeFullWeightCosine = 0;
    double planeZeroWeightCosine = 0;
    double planeCosineRampWidth = 0;
    double minSampleWeight = 0;
    double cylinderMoveLimit = 0;
    double cylinderTurnCosine = 0;
    double cylinderFullWeightDistance = 0;
    double cylinderZeroWeightDistance = 0;
    double cylinderDistanceRampWidth = 0;
    double cylinderFullWeightCosine = 0;
    double cylinderZeroWeightCosine = 0;
    double cylinderCosineRampWidth = 0;
    std::uint64_t minRegionPixels = 0;
    double maxDepthDisagreement = 0;
    double cylinderExtentMinNormalCosine = 0;
    double planeCellSize = 0;
    std::int32_t planeGridCells = 0;
    std::int32_t planeCellPixels = 0;
    double cylinderCellSize = 0;
    std::int32_t cylinderGridCellsAlongAxis = 0;
    std::int32_t cylinderCellPixels = 0;
    double meshSampleSpacing = 0;
    std::uint8_t pyramidLevel = 0;
    double minCrossProductNorm = 0;
    std::uint16_t minDepth = 0;
};

// The process-wide record, filled for tolerance 0.5 before main. Rewritten
// and read without a lock: detection and tolerance changes run on one
// thread, one at a time.
extern PrimitiveDetectionParameters primitiveDetectionParameters;

// Random sampling of plane and cylinder detection (the sample shuffles): the
// sequence of a std::mt19937 seeded with 1337 from start-up on. No lock:
// detection draws from one thread at a time.
extern std::mt19937 primitiveDetectionRng;
