/*
 * Checks the tuning values of primitive detection, the ramps and polylines they are built from,
 * and the random generator. One tolerance number runs through clamped polylines to set distance
 * and angle limits, while the other values stay fixed. The parameters and the generator also exist
 * as process-wide objects, and their tests expect them in their starting state. The tolerance test
 * therefore works on its own local parameters.
 */
#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "scene/measure/PrimitiveDetectionParameters.h"

namespace {

double cosDeg(double degrees)
{
    return std::cos(degrees * M_PI / 180.0);
}

// Expected limits for one tolerance s. The distances differ between the extent and estimate
// criteria, while the cosine is shared by both.
struct ToleranceCase {
    double s;
    double extentDistance;
    double estimateDistance;
    double minNormalCosine;
};

TEST(PrimitiveDetectionParameters, ToleranceCurvesAreClampedPolylines)
{
    // The value 0.75 is halfway between the knots 0.5 and 1, giving (10 + 100) / 2 = 55 and (10 +
    // 50) / 2 = 30. The cosine is interpolated, not the angle: the mean is about 0.8925, whereas
    // cos 25° is about 0.9063.
    const double cosMid = (cosDeg(15) + cosDeg(35)) / 2;
    const ToleranceCase cases[] = {
        {0, 1, 1, cosDeg(5)},       {0.5, 10, 10, cosDeg(15)},   {0.75, 55, 30, cosMid},
        {1, 100, 50, cosDeg(35)},   {2, 100, 50, cosDeg(35)},
    };
    PrimitiveDetectionParameters parameters;
    for (const ToleranceCase& c : cases) {
        SCOPED_TRACE(c.s);
        parameters.setTolerance(c.s);
        EXPECT_DOUBLE_EQ(parameters.extentCriteria.maxDistance, c.extentDistance);
        EXPECT_DOUBLE_EQ(parameters.estimateCriteria.maxDistance, c.estimateDistance);
        EXPECT_NEAR(parameters.extentCriteria.minNormalCosine, c.minNormalCosine, 1e-12);
        EXPECT_NEAR(parameters.estimateCriteria.minNormalCosine, c.minNormalCosine, 1e-12);
        // The fixed values do not move with the tolerance.
        EXPECT_EQ(parameters.innerSamples.sigma, 50.0f);
        EXPECT_EQ(parameters.outerSamples.sigma, 200.0f);
        EXPECT_EQ(parameters.seedOffsetRampEnd, 100.0);
        EXPECT_EQ(parameters.radiusRampEnd, 150.0);
        EXPECT_EQ(parameters.pyramidLevel, 2);
        EXPECT_EQ(parameters.minDepth, 20);
    }
    EXPECT_NEAR(cosMid, 0.8925, 1e-4);
}

TEST(PrimitiveDetectionParameters, ProcessRecordStartsAtHalfTolerance)
{
    EXPECT_EQ(primitiveDetectionParameters.extentCriteria.maxDistance, 10.0);
    EXPECT_EQ(primitiveDetectionParameters.planeCosineRampWidth, cosDeg(20) - cosDeg(40));
    EXPECT_EQ(primitiveDetectionParameters.maxIterations, 10000u);
}

TEST(PrimitiveDetectionParameters, SoftWeightRampsFallWithDistanceAndRiseWithCosine)
{
    const InlierCriteria& criteria = primitiveDetectionParameters.extentCriteria;
    EXPECT_EQ(criteria.distanceWeight(0.5), 1.0);
    EXPECT_EQ(criteria.distanceWeight(1.0), 1.0);
    EXPECT_EQ(criteria.distanceWeight(20.0), 0.0);
    // The distance ramp falls from 1 at distance 1 to 0 at distance 20, so its middle is 10.5. The
    // normal ramp climbs from 0 at 25 degrees to 1 at 5 degrees.
    EXPECT_NEAR(criteria.distanceWeight(10.5), 0.5, 1e-12);
    EXPECT_EQ(criteria.normalWeight(cosDeg(30)), 0.0);
    EXPECT_EQ(criteria.normalWeight(cosDeg(25)), 0.0);
    EXPECT_EQ(criteria.normalWeight(cosDeg(5)), 1.0);
    EXPECT_EQ(criteria.normalWeight(1.0), 1.0);
}

TEST(LinearRamp, EndsAreExactWhicheverWayThePointsCome)
{
    const LinearRamp forwards(2, 10, 6, 30);
    const LinearRamp backwards(6, 30, 2, 10);
    for (const LinearRamp& ramp : {forwards, backwards}) {
        // Both orders of the points must end up stored from the lower x upwards. The slope is then
        // 20 / 4 = 5, so x = 3 gives 10 + 5 = 15.
        EXPECT_EQ(ramp.xLow, 2);
        EXPECT_EQ(ramp.xSpan, 4);
        EXPECT_EQ(ramp.ySpan, 20);
        EXPECT_EQ(ramp(2), 10);
        EXPECT_EQ(ramp(6), 30);
        EXPECT_EQ(ramp(3), 15);
        EXPECT_EQ(ramp(-100), 10);
        EXPECT_EQ(ramp(100), 30);
    }
    // Two points with the same x would leave a span of zero to divide by.
    EXPECT_THROW(LinearRamp(3, 0, 3, 1), GSInternalException);
}

TEST(PiecewiseLinearFunction, RefusesBadKnotsAndNaN)
{
    // Refused in turn: no knots, fewer values than knots, a repeated knot and a falling one. Knots
    // must rise strictly so that every segment has a width.
    EXPECT_THROW(PiecewiseLinearFunction({}, {}), GSInternalException);
    EXPECT_THROW(PiecewiseLinearFunction({0, 0.5, 1}, {1, 2}), GSInternalException);
    EXPECT_THROW(PiecewiseLinearFunction({0, 0.5, 0.5}, {1, 2, 3}), GSInternalException);
    EXPECT_THROW(PiecewiseLinearFunction({0, 1, 0.5}, {1, 2, 3}), GSInternalException);

    const PiecewiseLinearFunction single({2}, {7});
    EXPECT_EQ(single(-1), 7);
    EXPECT_EQ(single(2), 7);
    EXPECT_EQ(single(5), 7);
    const PiecewiseLinearFunction curve({0, 0.5, 1}, {1, 10, 100});
    // Halfway along the first segment: 1 + 0.5 * (10 - 1) = 5.5.
    EXPECT_EQ(curve(0.25), 5.5);
    EXPECT_EQ(curve(0.5), 10);
    // NaN can't be placed on either side of a knot, so it throws instead of being clamped to an
    // end.
    EXPECT_THROW(curve(std::numeric_limits<double>::quiet_NaN()), GSInternalException);
}

TEST(PrimitiveDetectionRng, DrawsFollowSeed1337)
{
    std::mt19937 seeded(1337);
    std::mt19937 defaultSeeded;
    // This must be the first draw from the shared generator in the process; an earlier draw
    // elsewhere would shift the sequence and fail the comparison.
    const std::uint32_t first = primitiveDetectionRng();
    EXPECT_EQ(first, seeded());
    EXPECT_NE(first, defaultSeeded());
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(primitiveDetectionRng(), seeded()) << "draw " << i + 2;
}

} // namespace
