#include "imaging/PlaneFitting.h"

#include <Eigen/Core>
#include <Eigen/SVD>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "core/InternalError.h"

namespace {

using Point = TooN::Vector<3, float>;
using Points = std::vector<Point>;

// Collinearity threshold: 100 times the double-precision machine epsilon,
// compared as a float.
constexpr float kCollinearLength = 2.220446e-14f;
// Bounds of 1 - (inlier ratio)^3 in the iteration count: 2^-23 and the float
// of 0.9999999.
constexpr float kSmallestMissProbability = 1.1920929e-7f;
constexpr float kLargestMissProbability = 0.99999988f;
constexpr int kFirstIterationEstimate = 100;
constexpr int kMaxSampleAttempts = 100;

// The C standard's example generator: the same 15-bit sequence everywhere,
// unlike the C library's rand(), whose range and sequence vary by platform.
struct FifteenBitRandom {
    std::uint32_t state = 1;
    int next()
    {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state / 65536u) % 32768u);
    }
};

thread_local FifteenBitRandom threadRandom;

void requireThreePoints(const Points& points, const char* function)
{
    if (points.size() < 3) {
        gs::raiseInternalError(GS_SCRAMBLED("Plane fit needs at least three points, got"),
                               GS_SCRAMBLED_SOURCE_FILE(), function, __LINE__, std::to_string(points.size()));
    }
}

Point cross(const Point& u, const Point& v)
{
    Point n;
    n[0] = u[1] * v[2] - u[2] * v[1];
    n[1] = u[2] * v[0] - u[0] * v[2];
    n[2] = u[0] * v[1] - u[1] * v[0];
    return n;
}

float lengthOf(const Point& v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

bool firstThreeCollinear(const Points& points)
{
    return lengthOf(cross(points[1] - points[0], points[2] - points[0])) < kCollinearLength;
}

PlaneEquation planeThrough(const Point& p0, const Point& p1, const Point& p2)
{
    const Point n = cross(p1 - p0, p2 - p0);
    const float inverseLength = 1.0f / lengthOf(n);
    PlaneEquation plane;
    for (int i = 0; i < 3; ++i)
        plane.normal[i] = n[i] * inverseLength;
    plane.d = 0.0f - plane.normal[0] * p0[0] - plane.normal[1] * p0[1] - plane.normal[2] * p0[2];
    return plane;
}

bool isInlier(const PlaneEquation& plane, float normalLength, const Point& p, float inlierDistance)
{
    const float along = 0.0f + p[0] * plane.normal[0] + p[1] * plane.normal[1] + p[2] * plane.normal[2];
    return std::fabs(plane.d + along) / normalLength < inlierDistance;
}

int countInliers(const PlaneEquation& plane, const Points& points, float inlierDistance)
{
    const float normalLength = lengthOf(plane.normal);
    int count = 0;
    for (const Point& p : points)
        count += isInlier(plane, normalLength, p, inlierDistance) ? 1 : 0;
    return count;
}

// How many iterations make a sample of inliers only as likely as asked, given
// the best inlier count so far.
int requiredIterations(float logOfMissChance, int inliers, int pointCount)
{
    const float ratio = static_cast<float>(inliers) / static_cast<float>(pointCount);
    const double cube = static_cast<double>(ratio) * ratio * ratio;
    const float miss = std::clamp(static_cast<float>(1.0 - cube), kSmallestMissProbability, kLargestMissProbability);
    return static_cast<int>(logOfMissChance / std::log(miss));
}

// Draws samples until three points are not collinear; false after the
// 101st attempt.
bool drawSample(const Points& points, Points& sample)
{
    for (int attempt = 1;; ++attempt) {
        const std::vector<int> indices = drawThreeDistinctIndices(static_cast<int>(points.size()));
        sample = {points[indices[0]], points[indices[1]], points[indices[2]]};
        if (attempt > kMaxSampleAttempts)
            return false;
        if (!firstThreeCollinear(sample))
            return true;
    }
}

// Each inlier kept with probability maxFitPoints / inliers, at most
// maxFitPoints of them.
void selectFitPoints(const PlaneEquation& plane, const Points& points, const RobustPlaneFitSettings& settings,
                     int inliers, Points& kept)
{
    const float acceptance = std::min(1.0f, static_cast<float>(settings.maxFitPoints) / static_cast<float>(inliers));
    const float normalLength = lengthOf(plane.normal);
    for (const Point& p : points) {
        if (!isInlier(plane, normalLength, p, settings.inlierDistance))
            continue;
        const float draw = static_cast<float>(nextPlaneFitRandom()) / static_cast<float>(kPlaneFitRandomMax);
        if (acceptance > draw)
            kept.push_back(p);
        if (static_cast<int>(kept.size()) == settings.maxFitPoints)
            break;
    }
}

} // namespace

PlaneEquation fitPlaneThroughThreePoints(const Points& points)
{
    requireThreePoints(points, __func__);
    return planeThrough(points[0], points[1], points[2]);
}

bool arePointsCollinear(const Points& points)
{
    requireThreePoints(points, __func__);
    return firstThreeCollinear(points);
}

PlaneEquation fitPlaneLeastSquares(const Points& points)
{
    requireThreePoints(points, __func__);
    if (points.size() == 3) {
        if (firstThreeCollinear(points))
            GS_RAISE_INTERNAL_ERROR("Least-squares plane through three collinear points", __LINE__);
        return planeThrough(points[0], points[1], points[2]);
    }
    Eigen::MatrixXf rows(static_cast<Eigen::Index>(points.size()), 4);
    for (std::size_t i = 0; i < points.size(); ++i)
        rows.row(static_cast<Eigen::Index>(i)) << points[i][0], points[i][1], points[i][2], 1.0f;
    const Eigen::JacobiSVD<Eigen::MatrixXf> svd(rows, Eigen::ComputeThinV);
    // Singular values come in decreasing order: the last column belongs to
    // the smallest.
    const Eigen::Vector4f v = svd.matrixV().col(3);
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    PlaneEquation plane;
    plane.d = v[3] / length;
    for (int i = 0; i < 3; ++i)
        plane.normal[i] = v[i] / length;
    return plane;
}

bool fitPlaneRobust(const RobustPlaneFitSettings& settings, const Points& points, PlaneEquation& plane,
                    Points& keptInliers)
{
    const int n = static_cast<int>(points.size());
    if (n < 3)
        return false;
    if (n == 3) {
        if (firstThreeCollinear(points))
            return false;
        plane = planeThrough(points[0], points[1], points[2]);
        return true;
    }
    // Confidence 1 or more would ask for endless iterations (its logarithm is
    // infinite or not a number).
    if (!(settings.confidence >= 0.0f && settings.confidence < 1.0f)) {
        std::ostringstream detail;
        detail << settings.confidence;
        gs::raiseInternalError(GS_SCRAMBLED("Robust plane fit confidence outside [0, 1):"),
                               GS_SCRAMBLED_SOURCE_FILE(), __func__, __LINE__, detail.str());
    }
    const float logOfMissChance = std::log(1.0f - settings.confidence);

    int bestInliers = 0;
    PlaneEquation best;
    int required = kFirstIterationEstimate;
    Points sample;
    for (int iteration = 0; iteration == 0 || required > iteration;) {
        if (!drawSample(points, sample))
            return false;
        const PlaneEquation candidate = planeThrough(sample[0], sample[1], sample[2]);
        const int inliers = countInliers(candidate, points, settings.inlierDistance);
        if (inliers > bestInliers) {
            best = candidate;
            bestInliers = inliers;
            required = requiredIterations(logOfMissChance, inliers, n);
        }
        ++iteration;
    }

    keptInliers.clear();
    // No inlier at all (a distance limit of 0 or less) leaves nothing to fit.
    const int inliers = countInliers(best, points, settings.inlierDistance);
    if (inliers == 0)
        return false;
    selectFitPoints(best, points, settings, inliers, keptInliers);
    // Too few kept points cannot carry a least-squares plane: a failed fit,
    // not an error of the caller's.
    if (keptInliers.size() < 3 || (keptInliers.size() == 3 && firstThreeCollinear(keptInliers)))
        return false;
    plane = fitPlaneLeastSquares(keptInliers);
    return true;
}

double distanceToPlane(const PlaneEquation& plane, const TooN::Vector<3, double>& p)
{
    return std::abs(plane.normal[0] * p[0] + plane.normal[1] * p[1] + plane.normal[2] * p[2] + plane.d);
}

bool fitPlaneHoldingPoint(const RobustPlaneFitSettings& settings, Points points, const TooN::Vector<3, double>& held,
                          PlaneEquation& plane, Points& keptInliers)
{
    for (;;) {
        PlaneEquation candidate;
        if (!fitPlaneRobust(settings, points, candidate, keptInliers))
            return false;
        // With exactly three points the fit is the plane through them and
        // leaves the inlier list alone: all three are on it.
        if (points.size() == 3)
            keptInliers = points;
        if (distanceToPlane(candidate, held) <= settings.inlierDistance) {
            plane = candidate;
            return true;
        }
        const auto onThisPlane = [&](const Point& p) {
            return distanceToPlane(candidate, TooN::makeVector<double>(p[0], p[1], p[2])) <= settings.inlierDistance;
        };
        const std::size_t before = points.size();
        points.erase(std::remove_if(points.begin(), points.end(), onThisPlane), points.end());
        if (points.size() == before || points.size() < 3)
            return false;
    }
}

std::vector<int> drawThreeDistinctIndices(int bound)
{
    // Fewer than three values cannot give three distinct ones, and 0 would
    // divide by zero.
    if (bound < 3) {
        gs::raiseInternalError(GS_SCRAMBLED("Three distinct indices need a bound of at least 3, got"),
                               GS_SCRAMBLED_SOURCE_FILE(), __func__, __LINE__, std::to_string(bound));
    }
    std::vector<int> indices;
    indices.reserve(3);
    while (indices.size() < 3) {
        const int index = nextPlaneFitRandom() % bound;
        if (std::find(indices.begin(), indices.end(), index) == indices.end())
            indices.push_back(index);
    }
    return indices;
}

void seedPlaneFitRandom(std::uint32_t seed)
{
    threadRandom.state = seed;
}

int nextPlaneFitRandom()
{
    return threadRandom.next();
}
