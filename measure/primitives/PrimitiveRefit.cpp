/*
 * Improves a starting plane or cylinder by weighted least squares on its samples, working through
 * prefixes of the sample list whose lengths come from makeSubsetSchedule. The plane is solved in
 * closed form in a frame laid on the current plane, then reweighted and solved again. The cylinder
 * goes through damped Gauss-Newton steps: weights come first, then axis distances and cost, then
 * the normal equations, which read both. CylinderWeightState carries the side the normals face and
 * the cylinder the weights were computed for, so weights stay fixed until the fit has moved far
 * enough. Both refits check the result for NaN and infinity before accepting it.
 */
#include "measure/primitives/PrimitiveRefit.h"

#include <algorithm>
#include <cmath>

#include "core/Tlog.h"

namespace PrimitiveDetection {

namespace {

bool finite(const TooN::Vector<3, double>& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// The plane weight of a sample: distance ramp x its own weight x angle ramp.
double planeSampleWeight(const PrimitiveDetectionParameters& parameters, double offPlane, double cosine,
                         double sampleWeight)
{
    // The ramp falls linearly from 1 to 0. With full weight up to 1, zero weight beyond 3 and a
    // ramp width of 2, a distance of 2 gives 1 - (2 - 1) / 2 = 0.5.
    const double distance = std::abs(offPlane);
    double distanceWeight = 1;
    // The negated test in the next branch sends a NaN distance into the ramp, so the weight
    // becomes NaN instead of the full 1 and the final finiteness check in refitPrimitive rejects
    // the fit.
    if (distance > parameters.planeZeroWeightDistance)
        distanceWeight = 0;
    else if (!(distance <= parameters.planeFullWeightDistance))
        distanceWeight = 1 - (distance - parameters.planeFullWeightDistance) / parameters.planeDistanceRampWidth;
    double angleWeight = 1;
    if (cosine < parameters.planeZeroWeightCosine)
        angleWeight = 0;
    else if (cosine < parameters.planeFullWeightCosine)
        angleWeight = (cosine - parameters.planeZeroWeightCosine) / parameters.planeCosineRampWidth;
    return distanceWeight * sampleWeight * angleWeight;
}

// Weighted sums of one plane iteration in plane-frame coordinates: first
// moments carry w, second moments w^2.
struct PlaneMoments {
    // Number of samples added, whatever their weights; solvePlane divides by it, so it must not be
    // zero there.
    std::uint64_t count = 0;
    double sx = 0, sy = 0, sz = 0;
    // The z z moment is not kept because z is the dependent variable and the slopes do not need
    // it.
    double sxx = 0, sxy = 0, sxz = 0, syy = 0, syz = 0;

    void add(const TooN::Vector<3, double>& p, double w)
    {
        ++count;
        sx += w * p[0];
        sy += w * p[1];
        sz += w * p[2];
        const double w2 = w * w;
        sxx += w2 * p[0] * p[0];
        sxy += w2 * p[0] * p[1];
        sxz += w2 * p[0] * p[2];
        syy += w2 * p[1] * p[1];
        syz += w2 * p[1] * p[2];
    }
};

// Solves z = alpha x + beta y + c from the moments; writes the fitted plane
// in world coordinates through the frame it was measured in.
void solvePlane(const PlaneMoments& m, const PlaneFrame& frame, double support, PlaneParameters& plane)
{
    const double j = static_cast<double>(m.count);
    const double mx = m.sx / j, my = m.sy / j, mz = m.sz / j;
    const double cxx = m.sxx - mx * m.sx;
    const double cxy = m.sxy - mx * m.sy;
    const double cxz = m.sxz - mx * m.sz;
    const double cyy = m.syy - my * m.sy;
    const double cyz = m.syz - my * m.sz;
    // Zero when the kept samples lie on one line in the frame's x-y plane, or when there is only
    // one. The divisions below then give non-finite values, which the caller has to catch.
    const double det = cxx * cyy - cxy * cxy;
    // These are the negated slopes, so that (alpha, beta, 1) is directly the normal. For samples
    // of weight 1 on z = 0.5 x with cxy = 0, cxz is 0.5 cxx and alpha comes out as -0.5.
    const double alpha = (cyz * cxy - cyy * cxz) / det;
    const double beta = (cxz * cxy - cyz * cxx) / det;
    const TooN::Vector<3, double> frameNormal = TooN::makeVector(alpha, beta, 1.0) / std::sqrt(alpha * alpha + beta * beta + 1);
    const TooN::Matrix<3, 3, double> rotation = widenedRotation(frame.planeToWorld);
    // The normal has a positive z component in the frame, so a refit cannot flip it to the other
    // side of the frame's x-y plane.
    plane.normal = rotation * frameNormal;
    plane.point = widenedTranslation(frame.planeToWorld) + rotation * TooN::makeVector(mx, my, mz);
    plane.support = support;
}

// Removes the part of the offset that runs along the axis and measures the rest; this holds only
// for a unit axis direction. With the z axis through the origin, (3, 4, 9) loses its 9 and gives
// 5.
double axisDistance(const CylinderFitParameters& cylinder, const TooN::Vector<3, double>& point)
{
    const TooN::Vector<3, double> q = point - cylinder.axisPoint;
    const TooN::Vector<3, double> radial = q - cylinder.axisDirection * (q * cylinder.axisDirection);
    return std::sqrt(radial * radial);
}

// The order (point, direction, radius) must match the columns of the Jacobian in
// accumulateCylinderNormalEquations and the slices in unpacked, because solved steps are added to
// this vector directly.
TooN::Vector<7, double> packed(const CylinderFitParameters& c)
{
    return TooN::makeVector(c.axisPoint[0], c.axisPoint[1], c.axisPoint[2], c.axisDirection[0], c.axisDirection[1],
                            c.axisDirection[2], c.radius);
}

CylinderFitParameters unpacked(const TooN::Vector<7, double>& x)
{
    CylinderFitParameters c;
    c.axisPoint = x.slice<0, 3>();
    c.axisDirection = x.slice<3, 3>();
    c.radius = x[6];
    return c;
}

// Axis distances of the weighted samples among the first m, and the cost
// sum of w^2 (d - r)^2 over them.
double cylinderCost(const CylinderFitParameters& cylinder, const SampleList& samples, std::uint64_t m,
                    const std::vector<double>& weights, std::vector<double>& distances)
{
    double cost = 0;
    for (std::uint64_t k = 0; k < m; ++k) {
        // Skipped samples keep an outdated distance. That does no harm as long as the same weights
        // are used to build the normal equations, which skip them too.
        if (weights[k] == 0)
            continue;
        distances[k] = axisDistance(cylinder, samples[k].point);
        const double residual = distances[k] - cylinder.radius;
        cost += weights[k] * weights[k] * residual * residual;
    }
    return cost;
}

// In-place Cholesky solve of the damped 7 x 7 system; false on a pivot that
// is not positive.
bool solveCholesky(TooN::Matrix<7, 7, double> a, const TooN::Vector<7, double>& b, TooN::Vector<7, double>& x)
{
    // Factors the matrix into L times its transpose, overwriting the lower triangle of the local
    // copy; the upper triangle is never read. For the 2 x 2 case 4, 2, 5 the factor is 2, 1, 2,
    // since the second pivot is 5 - 1 * 1 = 4.
    for (int j = 0; j < 7; ++j) {
        double pivot = a[j][j];
        for (int k = 0; k < j; ++k)
            pivot -= a[j][k] * a[j][k];
        // Written as a negation so that a NaN pivot fails as well. The output vector is untouched
        // on failure.
        if (!(pivot > 0))
            return false;
        a[j][j] = std::sqrt(pivot);
        for (int i = j + 1; i < 7; ++i) {
            double sum = a[i][j];
            for (int k = 0; k < j; ++k)
                sum -= a[i][k] * a[j][k];
            a[i][j] = sum / a[j][j];
        }
    }
    TooN::Vector<7, double> y;
    for (int i = 0; i < 7; ++i) {
        double sum = b[i];
        for (int k = 0; k < i; ++k)
            sum -= a[i][k] * y[k];
        y[i] = sum / a[i][i];
    }
    // Back substitution with the transpose of L, hence the swapped indices a[k][i].
    for (int i = 6; i >= 0; --i) {
        double sum = y[i];
        for (int k = i + 1; k < 7; ++k)
            sum -= a[k][i] * x[k];
        x[i] = sum / a[i][i];
    }
    return true;
}

double largestMagnitude(const TooN::Vector<7, double>& v)
{
    double largest = 0;
    for (int i = 0; i < 7; ++i)
        largest = std::max(largest, std::abs(v[i]));
    return largest;
}

// One stage of the fit on the first m samples (weights computed for the
// current parameters on entry).
void fitCylinderStage(const SampleList& samples, std::uint64_t m, CylinderFitParameters& x, CylinderWeightState& state,
                      std::vector<double>& weights, std::vector<double>& distances)
{
    cylinderRefitWeights(state, x, samples, m, weights.data());
    double cost = cylinderCost(x, samples, m, weights, distances);
    // Distances of a trial cylinder go into their own buffer, so a rejected step leaves those of
    // the accepted one intact.
    std::vector<double> candidateDistances(distances.size());
    TooN::Matrix<7, 7, double> normalMatrix = TooN::Zeros;
    TooN::Vector<7, double> gradient = TooN::Zeros;
    double nu = 2;
    double mu = 0;
    bool build = true;
    for (int iteration = 0; iteration < 500; ++iteration) {
        if (build) {
            accumulateCylinderNormalEquations(x, samples, m, distances.data(), weights.data(), normalMatrix, gradient);
            // With no weighted sample the gradient is zero and the stage ends here, leaving the
            // cylinder as it was.
            if (largestMagnitude(gradient) < 1e-6)
                return;
            if (iteration == 0) {
                double largestDiagonal = normalMatrix[0][0];
                for (int i = 1; i < 7; ++i)
                    largestDiagonal = std::max(largestDiagonal, normalMatrix[i][i]);
                // The damping starts relative to the size of the matrix, so it follows the scale
                // of the samples and weights.
                mu = 0.001 * largestDiagonal;
            }
        }
        TooN::Vector<7, double> step;
        TooN::Matrix<7, 7, double> damped = normalMatrix;
        // Seven parameters describe a cylinder with five degrees of freedom: sliding the point
        // along the axis or stretching the direction changes no distance to first order. The
        // undamped matrix is therefore singular, and mu is what makes it solvable.
        for (int i = 0; i < 7; ++i)
            damped[i][i] += mu;
        if (!solveCholesky(damped, gradient, step)) {
            // Each failure in a row raises the damping faster: from 1 it goes to 2, 8, then 64.
            // The matrix and gradient still belong to the accepted cylinder, so they are not
            // rebuilt.
            mu *= nu;
            nu *= 2;
            build = false;
            continue;
        }
        const TooN::Vector<7, double> current = packed(x);
        if (std::sqrt(step * step) < 1e-7 * (std::sqrt(current * current) + 1e-7))
            return;
        CylinderFitParameters candidate = unpacked(current + step);
        // A step changes the length of the direction, and the distances computed next assume a
        // unit axis.
        normaliseCylinderAxis(candidate);
        double candidateCost = cylinderCost(candidate, samples, m, weights, candidateDistances);
        // Actual fall in cost over a predicted one. The denominator is positive for a solved step,
        // so the sign tells whether the cost fell; a NaN cost fails the test below and the step is
        // rejected.
        const double rho = (cost - candidateCost) / (0.5 * (step * (mu * step + gradient)));
        if (rho > 0) {
            x = candidate;
            distances.swap(candidateDistances);
            if (cylinderMovedFromReference(state, x)) {
                cylinderRefitWeights(state, x, samples, m, weights.data());
                // New weights change the cost and may revive samples whose distance was skipped,
                // so both are recomputed. The next trial would otherwise be compared with a cost
                // under different weights.
                candidateCost = cylinderCost(x, samples, m, weights, distances);
            }
            cost = candidateCost;
            // A rho of 0.5 leaves mu unchanged, 1 cuts it to a third, and 0.1 raises it by 1 +
            // 0.512.
            const double shrink = 1 - std::pow(2 * rho - 1, 3);
            mu *= std::max(0.333333, shrink);
            nu = 2;
            build = true;
        } else {
            mu *= nu;
            nu *= 2;
            build = false;
        }
    }
}

bool finiteCylinder(const CylinderFitParameters& c)
{
    return finite(c.axisPoint) && finite(c.axisDirection) && std::isfinite(c.radius);
}

} // namespace

// Each pass weighs the samples against the plane from the pass before. Without any kept sample it
// returns false and the plane stays at its last fit; a degenerate solve also clears `valid`.
bool refitPrimitive(PlaneParameters& plane, const SampleList& samples, std::vector<std::uint64_t>* inliers)
{
    const PrimitiveDetectionParameters& parameters = primitiveDetectionParameters;
    const std::vector<std::uint64_t> schedule = makeSubsetSchedule(samples.size());
    if (inliers != nullptr) {
        inliers->clear();
        inliers->reserve(samples.size());
    }
    for (std::size_t entry = 0; entry < schedule.size(); ++entry) {
        const std::uint64_t m = schedule[entry];
        for (std::uint64_t iteration = 0; iteration < parameters.planeRefitIterations; ++iteration) {
            // Support and inliers are gathered only in the very last pass, so they describe the
            // plane that pass started from, and fits from earlier passes carry a support of 0.
            const bool lastPass = entry + 1 == schedule.size() && iteration + 1 == parameters.planeRefitIterations;
            const PlaneFrame frame(plane);
            const TooN::Matrix<3, 3, double> toFrame = widenedRotation(frame.worldToPlane);
            const TooN::Vector<3, double> toFrameShift = widenedTranslation(frame.worldToPlane);
            PlaneMoments moments;
            double support = 0;
            for (std::uint64_t k = 0; k < m; ++k) {
                const PrimitiveSample& sample = samples[k];
                const TooN::Vector<3, double> p = toFrame * sample.point + toFrameShift;
                const double w = planeSampleWeight(parameters, p[2], sample.normal * plane.normal, sample.weight);
                if (w < parameters.minSampleWeight)
                    continue;
                moments.add(p, w);
                if (lastPass) {
                    support += w;
                    if (inliers != nullptr)
                        inliers->push_back(k);
                }
            }
            if (moments.count == 0) {
                Tlog::line() << "refitPrimitive(plane): No inliers." << std::endl;
                return false;
            }
            PlaneParameters fitted = plane;
            solvePlane(moments, frame, support, fitted);
            // A singular solve (all kept samples on one line) gives NaN,
            // which must not pass on as a valid plane.
            if (!finite(fitted.normal) || !finite(fitted.point) || !std::isfinite(fitted.support)) {
                Tlog::line() << "refitPrimitive(plane): Degenerate fit." << std::endl;
                plane.valid = false;
                return false;
            }
            plane = fitted;
        }
    }
    return true;
}

// Works on a copy, so a degenerate fit clears `valid` but leaves the axis and radius as they were.
// A zero-length axis also ends there, because normalising it gives NaN.
bool refitPrimitive(CylinderParameters& cylinder, const SampleList& samples, std::vector<std::uint64_t>* inliers)
{
    CylinderFitParameters fit{cylinder.axisPoint, cylinder.axisDirection, cylinder.radius};
    CylinderWeightState state;
    state.inward = cylinder.inward;
    fitCylinderLevenbergMarquardt(samples, fit, state, inliers);
    if (!finiteCylinder(fit)) {
        Tlog::line() << "refitPrimitive(cylinder): Degenerate fit." << std::endl;
        cylinder.valid = false;
        return false;
    }
    cylinder.axisPoint = fit.axisPoint;
    cylinder.axisDirection = fit.axisDirection;
    cylinder.radius = fit.radius;
    return true;
}

// Runs one stage per schedule entry, each starting from the cylinder the previous one reached. It
// returns true even if no stage ran, in which case the axis is merely normalised and the inlier
// list is empty; callers must check the values themselves.
bool fitCylinderLevenbergMarquardt(const SampleList& samples, CylinderFitParameters& cylinder,
                                   CylinderWeightState& state, std::vector<std::uint64_t>* inliers)
{
    if (inliers != nullptr) {
        inliers->clear();
        inliers->reserve(samples.size());
    }
    const std::vector<std::uint64_t> schedule = makeSubsetSchedule(samples.size());
    normaliseCylinderAxis(cylinder);
    std::vector<double> weights(samples.size(), 0.0);
    std::vector<double> distances(samples.size(), 0.0);
    std::uint64_t lastStage = 0;
    for (const std::uint64_t m : schedule) {
        // Seven unknowns need at least seven samples.
        if (m < 7)
            continue;
        fitCylinderStage(samples, m, cylinder, state, weights, distances);
        lastStage = m;
    }
    if (inliers != nullptr) {
        // The weights may date from a slightly earlier cylinder than the final one, as they are
        // renewed only after a large enough move.
        for (std::uint64_t k = 0; k < lastStage; ++k)
            if (weights[k] > 0)
                inliers->push_back(k);
    }
    return true;
}

void cylinderRefitWeights(CylinderWeightState& state, const CylinderFitParameters& cylinder,
                          const SampleList& samples, std::uint64_t m, double* weights)
{
    const PrimitiveDetectionParameters& parameters = primitiveDetectionParameters;
    for (std::uint64_t k = 0; k < m; ++k) {
        const PrimitiveSample& sample = samples[k];
        const TooN::Vector<3, double> q = sample.point - cylinder.axisPoint;
        const TooN::Vector<3, double> radial = q - cylinder.axisDirection * (q * cylinder.axisDirection);
        const double u = std::sqrt(radial * radial);
        // So close to the axis the radial direction is unreliable, and a zero weight also keeps
        // the division by the axis distance in the normal equations bounded.
        if (u < 0.01) {
            weights[k] = 0;
            continue;
        }
        const double e = std::abs(u - cylinder.radius);
        double distanceFactor = 1 - (e - parameters.cylinderFullWeightDistance) / parameters.cylinderDistanceRampWidth;
        if (e > parameters.cylinderZeroWeightDistance)
            distanceFactor = 0;
        else if (e < parameters.cylinderFullWeightDistance)
            distanceFactor = 1;
        // For an inward cylinder the normals are expected to face the axis, so the radial
        // direction is reversed before the comparison.
        const TooN::Vector<3, double> direction = state.inward ? TooN::Vector<3, double>(-radial / u) : radial / u;
        const double c = direction * sample.normal;
        // With zero weight below a cosine of 0.5, full weight above 0.9 and a ramp width of 0.4, a
        // cosine of 0.7 gives 0.5.
        double normalFactor = (c - parameters.cylinderZeroWeightCosine) / parameters.cylinderCosineRampWidth;
        if (c > parameters.cylinderFullWeightCosine)
            normalFactor = 1;
        else if (c < parameters.cylinderZeroWeightCosine)
            normalFactor = 0;
        weights[k] = distanceFactor * sample.weight * normalFactor;
    }
    // Later moves are measured from this cylinder, so it must be stored whenever the weights are
    // renewed.
    state.reference = cylinder;
    state.weighted = true;
}

void accumulateCylinderNormalEquations(const CylinderFitParameters& cylinder, const SampleList& samples,
                                       std::uint64_t m, const double* axisDistances, const double* weights,
                                       TooN::Matrix<7, 7, double>& normalMatrix, TooN::Vector<7, double>& gradient)
{
    normalMatrix = TooN::Zeros;
    gradient = TooN::Zeros;
    const TooN::Vector<3, double>& a = cylinder.axisDirection;
    for (std::uint64_t k = 0; k < m; ++k) {
        const double w = weights[k];
        if (w == 0)
            continue;
        const TooN::Vector<3, double> q = samples[k].point - cylinder.axisPoint;
        const double v = q * a;
        const double d = axisDistances[k];
        TooN::Vector<7, double> jacobian;
        for (int i = 0; i < 3; ++i) {
            // Derivatives of w (d - r) by axis point and direction, valid for a unit axis. For the
            // z axis through the origin, the point (3, 4, 2) and w = 1, v is 2 and d is 5: the
            // point entries are -0.6, -0.8, 0 and the direction entries -1.2, -1.6, 0.
            jacobian[i] = w / d * (v * a[i] - q[i]);
            jacobian[3 + i] = v * jacobian[i];
        }
        jacobian[6] = -w;
        for (int r = 0; r < 7; ++r)
            for (int c = r; c < 7; ++c)
                normalMatrix[r][c] += jacobian[r] * jacobian[c];
        // This accumulates the negative gradient, so the solved step can be added to the
        // parameters as it is.
        gradient -= (d - cylinder.radius) * w * jacobian;
    }
    // Only the upper triangle was summed, while solveCholesky reads the lower one.
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < r; ++c)
            normalMatrix[r][c] = normalMatrix[c][r];
}

bool cylinderMovedFromReference(const CylinderWeightState& state, const CylinderFitParameters& candidate)
{
    if (!state.weighted)
        return false;
    const PrimitiveDetectionParameters& parameters = primitiveDetectionParameters;
    const CylinderFitParameters& reference = state.reference;
    const double offAxis = axisDistance(reference, candidate.axisPoint);
    if (std::abs(candidate.radius - reference.radius) + offAxis > parameters.cylinderMoveLimit)
        return true;
    return candidate.axisDirection * reference.axisDirection < parameters.cylinderTurnCosine;
}

// The direction must be scaled first, as the second line needs a unit axis to slide the point to
// the spot nearest the origin. Direction (0, 0, 2) and point (1, 2, 7) become (0, 0, 1) and (1, 2,
// 0).
void normaliseCylinderAxis(CylinderFitParameters& cylinder)
{
    cylinder.axisDirection = cylinder.axisDirection / std::sqrt(cylinder.axisDirection * cylinder.axisDirection);
    cylinder.axisPoint = cylinder.axisPoint - cylinder.axisDirection * (cylinder.axisPoint * cylinder.axisDirection);
}

// The offset is positive outside the cylinder and negative inside, whichever way the normals face;
// `inward` reverses only the direction. For the z axis, radius 4 and (3, 4, 9) the offset is 1 and
// the direction (0.6, 0.8, 0), or its negative.
SurfaceOffset cylinderSurfaceOffset(const CylinderParameters& cylinder, const TooN::Vector<3, double>& q)
{
    // The differences are taken in double and then rounded to float, so the result has only single
    // precision.
    const TooN::Vector<3, double> u = TooN::makeVector<double>(static_cast<float>(q[0] - cylinder.axisPoint[0]),
                                                               static_cast<float>(q[1] - cylinder.axisPoint[1]),
                                                               static_cast<float>(q[2] - cylinder.axisPoint[2]));
    const TooN::Vector<3, double>& a = cylinder.axisDirection;
    const TooN::Vector<3, double> radial = u - a * (u * a);
    const double rho = std::sqrt(radial * radial);
    SurfaceOffset result;
    result.offset = rho - cylinder.radius;
    // On the axis there is no radial direction, so the field keeps its initial value and nothing
    // is divided by zero.
    if (rho > 1e-4)
        result.direction = cylinder.inward ? TooN::Vector<3, double>(-radial / rho) : radial / rho;
    return result;
}

} // namespace PrimitiveDetection
