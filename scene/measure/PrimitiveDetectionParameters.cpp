/*
 * Fills the process-wide record of detection settings and provides the small curve types some of
 * them need. The distance and normal limits follow the tolerance through a three-knot curve; the
 * other settings are constants or derived from constants. Start-up runs the same setTolerance that
 * later changes use, then seeds the random generator, so the order of definitions at the end
 * matters.
 */
#include "scene/measure/PrimitiveDetectionParameters.h"

#include <cmath>
#include <string>
#include <utility>

#include "core/InternalError.h"

LinearRamp::LinearRamp(double x0, double y0, double x1, double y1)
{
    // Equal x values would leave xSpan at zero, and operator() divides by it.
    if (x0 == x1)
        GS_RAISE_INTERNAL_ERROR_DETAIL("A ramp needs two distinct x values:", __LINE__, std::to_string(x0));
    // Each y moves with its x: (20, 0, 1, 1) becomes 1 at xLow 1 and 0 at xHigh 20, so x = 10.5
    // gives 9.5 / 19 * -1 + 1 = 0.5.
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    xLow = x0;
    xHigh = x1;
    yAtLow = y0;
    yAtHigh = y1;
    xSpan = x1 - x0;
    ySpan = y1 - y0;
}

PiecewiseLinearFunction::PiecewiseLinearFunction(std::vector<double> knots, std::vector<double> values)
{
    if (knots.empty())
        GS_RAISE_INTERNAL_ERROR("A piecewise linear function needs at least one knot", __LINE__);
    if (knots.size() != values.size())
        GS_RAISE_INTERNAL_ERROR_DETAIL("Knot and value counts differ:", __LINE__,
                                       std::to_string(knots.size()) + " " + std::to_string(values.size()));
    for (std::size_t i = 1; i < knots.size(); ++i) {
        // The negated comparison also refuses a NaN next to another knot, and strict growth keeps
        // the divisor in operator() above zero.
        if (!(knots[i] > knots[i - 1]))
            GS_RAISE_INTERNAL_ERROR_DETAIL("Knots must increase strictly; knot", __LINE__, std::to_string(i));
    }
    mXs = std::move(knots);
    mYs = std::move(values);
}

double PiecewiseLinearFunction::operator()(double x) const
{
    if (x < mXs.front())
        return mYs.front();
    if (x > mXs.back())
        return mYs.back();
    // A single-knot curve has no segment for the loop below, so its own knot must be answered
    // here.
    if (x == mXs.front())
        return mYs.front();
    for (std::size_t i = 1; i < mXs.size(); ++i) {
        // The first knot not below x closes the segment: with knots 0, 0.5, 1 and values 1, 10,
        // 100, x = 0.75 gives 0.25 / 0.5 * 90 + 10 = 55.
        if (x <= mXs[i])
            return (x - mXs[i - 1]) / (mXs[i] - mXs[i - 1]) * (mYs[i] - mYs[i - 1]) + mYs[i - 1];
    }
    GS_RAISE_INTERNAL_ERROR("A piecewise linear function was evaluated at NaN", __LINE__);
}

double cosineOfDegrees(double degrees)
{
    return std::cos(degrees * M_PI / 180.0);
}

namespace {

// The three-knot curve over the tolerance: a at 0, b at 0.5, c at 1.
double alongTolerance(double s, double a, double b, double c)
{
    return PiecewiseLinearFunction({0.0, 0.5, 1.0}, {a, b, c})(s);
}

InlierCriteria criteriaFor(double s, double strictDistance, double middleDistance, double looseDistance)
{
    InlierCriteria criteria;
    criteria.maxDistance = alongTolerance(s, strictDistance, middleDistance, looseDistance);
    // Cosines are interpolated, not angles: s = 0.75 gives about 0.8925, near 26.8 degrees rather
    // than 25.
    criteria.minNormalCosine = alongTolerance(s, cosineOfDegrees(5), cosineOfDegrees(15), cosineOfDegrees(35));
    criteria.distanceWeight = LinearRamp(20, 0, 1, 1);
    criteria.normalWeight = LinearRamp(cosineOfDegrees(25), 0, cosineOfDegrees(5), 1);
    return criteria;
}

SampleSetParameters sampleSet(float sigma)
{
    return SampleSetParameters{0.05f, 2500, 150000, 4, sigma, 3.0f, 5.0f};
}

} // namespace

void PrimitiveDetectionParameters::setTolerance(double s)
{
    neighbourGraphRange = 200;
    neighbourGraphOverlap = 0.05;
    extentCriteria = criteriaFor(s, 1, 10, 100);
    // Differs from extentCriteria only above s = 0.5; at s = 1 the distance limits are 50 and 100.
    estimateCriteria = criteriaFor(s, 1, 10, 50);
    // Must be set before innerRadius is computed: 50 * 3 = 150, which puts seedOffsetRampEnd at
    // 100.
    innerSamples = sampleSet(50);
    outerSamples = sampleSet(200);
    // The products are single precision, as the sample radii that use them.
    const float innerRadius = innerSamples.sigma * innerSamples.radiusFactor;
    maxIterations = 10000;
    successProbability = 0.99;
    maxPairNormalCosine = cosineOfDegrees(20);
    minCylinderRadius = 50;
    seedOffsetRampEnd = static_cast<double>(innerRadius) * 2.0 / 3.0;
    seedOffsetMinWeight = 0.25;
    seedOffsetRampStart = 0;
    radiusRampEnd = innerRadius;
    largeRadiusWeight = 0.5;
    radiusRampStart = 50;
    planeRefitIterations = 3;
    planeFullWeightDistance = 10;
    planeZeroWeightDistance = 100;
    // Equals the zero-weight distance minus the full-weight one, 100 - 10, so the three fields
    // must change together.
    planeDistanceRampWidth = 90;
    planeFullWeightCosine = cosineOfDegrees(20);
    planeZeroWeightCosine = cosineOfDegrees(40);
    planeCosineRampWidth = cosineOfDegrees(20) - cosineOfDegrees(40);
    minSampleWeight = 0.00001;
    cylinderMoveLimit = 75;
    cylinderTurnCosine = cosineOfDegrees(20);
    cylinderFullWeightDistance = 5;
    cylinderZeroWeightDistance = 100;
    cylinderDistanceRampWidth = 95;
    cylinderFullWeightCosine = cosineOfDegrees(10);
    cylinderZeroWeightCosine = cosineOfDegrees(40);
    cylinderCosineRampWidth = cosineOfDegrees(10) - cosineOfDegrees(40);
    minRegionPixels = 25;
    maxDepthDisagreement = 150;
    cylinderExtentMinNormalCosine = cosineOfDegrees(25);
    planeCellSize = 5;
    planeGridCells = 256;
    planeCellPixels = 20;
    cylinderCellSize = 5;
    cylinderGridCellsAlongAxis = 512;
    cylinderCellPixels = 20;
    meshSampleSpacing = 20;
    pyramidLevel = 2;
    minCrossProductNorm = 0.0001;
    minDepth = 20;
}

namespace {

PrimitiveDetectionParameters startupParameters()
{
    PrimitiveDetectionParameters parameters;
    parameters.setTolerance(0.5);
    return parameters;
}

} // namespace

PrimitiveDetectionParameters primitiveDetectionParameters = startupParameters();

// Default-constructed first, then re-seeded by the next initialiser of this
// unit: from main on its draws are those of std::mt19937(1337).
std::mt19937 primitiveDetectionRng;
// The flag exists only to run the seed call during initialisation; it must stay below the
// generator's definition, because initialisers of one unit run in order.
[[maybe_unused]] static const bool primitiveDetectionRngSeeded = (primitiveDetectionRng.seed(1337), true);
