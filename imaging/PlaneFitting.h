#pragma once

#include <TooN/TooN.h>

#include <cstdint>
#include <vector>

// Planes fitted to 3-D point lists: through three points, by least squares,
// and robustly by random samples of three points with an adaptive number of
// iterations, ending with a least-squares fit on a random subset of the
// inliers. Every plane returned here is the set of points p with
// normal . p + d = 0 and has a unit normal.

// A plane by its normal and offset. The fits here use normal . p + d = 0; the
// windowed depth-plane estimate uses the record with normal . p = d.
struct PlaneEquation {
    TooN::Vector<3, float> normal = TooN::Zeros;
    float d = 0.0f;
};

struct RobustPlaneFitSettings {
    // Wanted probability that at least one drawn sample held inliers only;
    // 0 <= confidence < 1.
    float confidence = 0.99f;
    // A point is an inlier when its distance to the plane is below this.
    float inlierDistance = 5.0f;
    // The final least-squares fit uses at most this many inliers.
    int maxFitPoints = 5000;
};

// The first three points (internal error for fewer). Collinear points give a
// non-finite normal: test arePointsCollinear first.
PlaneEquation fitPlaneThroughThreePoints(const std::vector<TooN::Vector<3, float>>& points);

// Whether the first three points lie on one line (internal error for fewer).
bool arePointsCollinear(const std::vector<TooN::Vector<3, float>>& points);

// The plane of least squared algebraic distance (smallest right singular
// vector of the rows (x, y, z, 1)); the normal's sign is not fixed. Fewer
// than three points, or exactly three collinear ones, are an internal error;
// four or more are not tested for degeneracy.
PlaneEquation fitPlaneLeastSquares(const std::vector<TooN::Vector<3, float>>& points);

// Robust fit. False when it cannot fit: fewer than three points, three
// collinear ones, 100 collinear samples in a row, or fewer than three inliers
// (or three collinear ones) kept for the final fit. `plane` is written only on
// success; `keptInliers` is cleared and refilled by the final selection (with
// three points it is not touched). A confidence outside [0, 1) is an internal
// error. Draws from this thread's plane-fit random source.
bool fitPlaneRobust(const RobustPlaneFitSettings& settings, const std::vector<TooN::Vector<3, float>>& points,
                    PlaneEquation& plane, std::vector<TooN::Vector<3, float>>& keptInliers);

// The robust fit of the plane that holds `held` (within the inlier
// distance). The robust fit finds the points' largest plane; a wide patch may
// hold a larger surface beside the one pressed on (the wall behind a table
// top, the floor around it seen from above), so a plane that does not hold
// `held` is set aside with its inliers and the rest fitted again. False when
// the fits run out of points, or of planes, before one holds it. `plane` and
// `keptInliers` as with fitPlaneRobust; with exactly three points left the
// inliers are those three.
bool fitPlaneHoldingPoint(const RobustPlaneFitSettings& settings, std::vector<TooN::Vector<3, float>> points,
                          const TooN::Vector<3, double>& held, PlaneEquation& plane,
                          std::vector<TooN::Vector<3, float>>& keptInliers);

// The distance of p from the plane.
double distanceToPlane(const PlaneEquation& plane, const TooN::Vector<3, double>& p);

// Three distinct values in 0 .. bound - 1 in the order drawn (draw % bound,
// repeated values skipped). A bound below 3 is an internal error.
std::vector<int> drawThreeDistinctIndices(int bound);

// The random source of the robust fit: 15-bit values (0 .. 32767), the same
// sequence for the same seed on every platform. Each thread has its own,
// seeded with 1 until seedPlaneFitRandom is called on that thread.
void seedPlaneFitRandom(std::uint32_t seed);
int nextPlaneFitRandom();
inline constexpr int kPlaneFitRandomMax = 32767;
