/*
 * Estimates the scene position of a flat tag's four corners and centre from several sightings.
 * Each observation is lifted to 3D with its own depths and dropped if its shape is implausible;
 * the corners are then refined one by one with Gauss-Newton steps over pixel error, depth error
 * and an optional prior. The centre is averaged, not refined. A final, stricter shape test only
 * sets the result's valid flag.
 */
#include "tracking/cpu/TagEstimator.h"

#include <cmath>

#include <TooN/Cholesky.h>
#include <TooN/SymEigen.h>

#include "sensors/BasicCamera.h"

namespace {

// The observation's image pixel in the camera's own pixel grid and back.
float toCamera(float pixel, float observationSide, float cameraSide)
{
    // Integer coordinates are pixel centres, hence the half-pixel shift: from a side of 320 to
    // 640, pixel 0 maps to 0.5 * 2 - 0.5 = 0.5.
    return (pixel + 0.5f) * (cameraSide / observationSide) - 0.5f;
}

TooN::Vector<3, float> unprojectAt(const TagObservation& o, const TooN::Vector<3, float>& pixel, float depth)
{
    const BasicCamera& camera = *o.camera;
    const TooN::Vector<2, float> p =
        TooN::makeVector(toCamera(pixel[0], float(o.imageSize.x), float(camera.size.x)),
                         toCamera(pixel[1], float(o.imageSize.y), float(camera.size.y)));
    const TooN::Vector<2, float> n = camera.unproject(p);
    const TooN::Vector<3, float> inFrame = TooN::makeVector(n[0] * depth, n[1] * depth, depth);
    // Inverts p = R x + t, the mapping accumulateCorner uses. The transpose serves as inverse, so
    // the rotation must be orthonormal.
    return o.rotation.T() * (inFrame - o.translation);
}

// Sylvester's test with a tolerance relative to the matrix's size: a system
// that only the depth term fills has rank 1 and must not be solved.
bool isPositiveDefinite(const TooN::Matrix<3, 3, float>& m)
{
    const double a = m(0, 0), b = m(0, 1), c = m(0, 2), d = m(1, 1), e = m(1, 2), f = m(2, 2);
    const double trace = std::fabs(a) + std::fabs(d) + std::fabs(f);
    if (!(trace > 0.0))
        return false;
    const double minor2 = a * d - b * b;
    const double det = a * (d * f - e * e) - b * (b * f - e * c) + c * (b * e - d * c);
    // The powers of the trace make the test independent of the matrix's overall scale. A diagonal
    // of 100, 100, 0.0001 fails: its determinant is 1, the bound about 8.
    return a > 1e-6 * trace && minor2 > 1e-6 * trace * trace && det > 1e-6 * trace * trace * trace;
}

} // namespace

TagEstimate tagFromObservation(const TagObservation& o)
{
    TagEstimate t;
    t.id = o.tagId;
    for (std::size_t k = 0; k < 4; ++k)
        t.points[k] = unprojectAt(o, o.corners[k], o.cornerDepths[k]);
    t.points[4] = unprojectAt(o, o.centre, o.centreDepth);
    // A loose starting value, a standard deviation of 100 along each axis; refineCorner replaces
    // it for the corners.
    for (auto& c : t.covariances)
        c = 10000.0f * TooN::Matrix<3, 3, float>(TooN::Identity);
    return t;
}

bool isPlausibleTag(const TagEstimate& estimate, float planeTolerance, float cornerCosineLimit)
{
    TooN::Vector<3, double> mean = TooN::Zeros;
    for (std::size_t k = 0; k < 4; ++k)
        mean += TooN::makeVector(double(estimate.points[k][0]), double(estimate.points[k][1]),
                                 double(estimate.points[k][2]));
    mean /= 4.0;
    TooN::Matrix<3, 3, double> scatter = TooN::Zeros;
    std::array<TooN::Vector<3, double>, 4> c;
    for (std::size_t k = 0; k < 4; ++k) {
        c[k] = TooN::makeVector(double(estimate.points[k][0]), double(estimate.points[k][1]),
                                double(estimate.points[k][2])) -
               mean;
        scatter += c[k].as_col() * c[k].as_row();
    }
    const TooN::SymEigen<3, double> eigen(scatter);
    // The direction of least scatter is the normal of the best-fitting plane through the mean, so
    // the dot product below is a corner's distance from that plane.
    const TooN::Vector<3, double> normal = eigen.get_evectors()[0];  // smallest eigenvalue first
    for (const auto& corner : c)
        if (std::fabs(corner * normal) > planeTolerance)
            return false;
    // Compares the edges meeting at each corner, so the points must run around the outline in
    // order. A cosine limit of 0.2 admits angles of roughly 78 to 102 degrees.
    for (int k : {1, 2, 3, 0}) {
        const std::size_t previous = std::size_t((k + 3) % 4), next = std::size_t((k + 1) % 4);
        const TooN::Vector<3, double> into = c[std::size_t(k)] - c[previous];
        const TooN::Vector<3, double> out = c[next] - c[std::size_t(k)];
        const double lengths = TooN::norm(into) * TooN::norm(out);
        // Coinciding corners have no angle and are rejected; the negated test catches NaN points
        // too.
        if (!(lengths > 0.0) || std::fabs(into * out) / lengths > cornerCosineLimit)
            return false;
    }
    return true;
}

TagEstimator::TagEstimator(TagEstimatorSettings settings)
    : camera_(std::move(settings.camera)),
      pixelVariance_(settings.pixelVariance),
      depthVariance_(settings.depthVariance)
{
}

// Builds the normal equations H and g for one point at x; the caller steps by -H^-1 g. Returns
// false when no term was added.
bool TagEstimator::accumulateCorner(const TooN::Vector<3, float>& x, int corner,
                                    const std::vector<const TagObservation*>& observations, const TagEstimate* prior,
                                    TooN::Matrix<3, 3, float>& H, TooN::Vector<3, float>& g) const
{
    H = TooN::Zeros;
    g = TooN::Zeros;
    bool any = false;
    if (prior != nullptr) {
        const TooN::Vector<3, float> r = x - prior->points[std::size_t(corner)];
        TooN::Cholesky<3, float> c(prior->covariances[std::size_t(corner)]);
        // The prior acts as a measurement of the point itself, weighted by its inverse covariance.
        H += c.get_inverse();
        g += c.backsub(r);
        any = true;
    }
    // Residuals and Jacobians are both divided by the standard deviation, so their products in H
    // and g carry one over the variance.
    const float pixelWeight = 1.0f / std::sqrt(pixelVariance_);
    const float depthWeight = 1.0f / std::sqrt(depthVariance_);
    for (const TagObservation* o : observations) {
        const BasicCamera& camera = *o->camera;
        const TooN::Vector<3, float> p = o->rotation * x + o->translation;
        const TooN::Vector<3, float> rotationRow = o->rotation[2];
        if (p[2] >= 0.0f) {
            // One scale, taken from the widths, serves both axes, so the observation's image must
            // have the camera's aspect ratio.
            const float s = float(o->imageSize.x) / float(camera.size.x);
            const TooN::Vector<2, float> n = TooN::makeVector(p[0] / p[2], p[1] / p[2]);
            const TooN::Vector<2, float> pixel = (camera.project(n) + TooN::makeVector(0.5f, 0.5f)) * s -
                                                 TooN::makeVector(0.5f, 0.5f);
            // Written so that a NaN or infinite pixel fails as well and adds nothing.
            if (std::fabs(pixel[0]) <= 10000.0f && std::fabs(pixel[1]) <= 10000.0f) {
                TooN::Matrix<2, 2, float> jProjection;
                const float h = 0.001f;
                // Forward differences give the columns of the projection's derivative without
                // needing the camera model's formula.
                jProjection.T()[0] = (camera.project(n + TooN::makeVector(h, 0.0f)) - camera.project(n)) / h * s;
                jProjection.T()[1] = (camera.project(n + TooN::makeVector(0.0f, h)) - camera.project(n)) / h * s;
                TooN::Matrix<2, 3, float> jNormalisation = TooN::Zeros;
                jNormalisation(0, 0) = 1.0f / p[2];
                jNormalisation(0, 2) = -p[0] / (p[2] * p[2]);
                jNormalisation(1, 1) = 1.0f / p[2];
                jNormalisation(1, 2) = -p[1] / (p[2] * p[2]);
                // Chain rule from right to left: scene to camera frame, division by depth, then
                // camera projection.
                const TooN::Matrix<2, 3, float> J = pixelWeight * (jProjection * jNormalisation * o->rotation);
                const TooN::Vector<3, float> observed = corner < 4 ? o->corners[std::size_t(corner)] : o->centre;
                const TooN::Vector<2, float> residual = pixelWeight * (pixel - observed.slice<0, 2>());
                H += J.T() * J;
                g += J.T() * residual;
                any = true;
            }
        }
        // Outside the test on p[2], so a corner that has slipped behind the camera is still pulled
        // back to its measured depth. The centre (index 4) has no depth term.
        if (corner < 4) {
            const float residual = (p[2] - o->cornerDepths[std::size_t(corner)]) * depthWeight;
            const TooN::Vector<3, float> J = rotationRow * depthWeight;
            H += J.as_col() * J.as_row();
            g += J * residual;
            any = true;
        }
    }
    return any;
}

TooN::Vector<3, float> TagEstimator::refineCorner(const TooN::Vector<3, float>& start, int corner,
                                                  const TagEstimate* prior,
                                                  const std::vector<const TagObservation*>& observations,
                                                  TooN::Matrix<3, 3, float>& covariance) const
{
    TooN::Vector<3, float> x = start;
    covariance = TooN::Zeros;
    for (int iteration = 0; iteration < 3; ++iteration) {
        TooN::Matrix<3, 3, float> H;
        TooN::Vector<3, float> g;
        // x stays as it was, so the remaining passes skip too. If the first pass cannot solve, the
        // start comes back with a zero covariance.
        if (!accumulateCorner(x, corner, observations, prior, H, g) || !isPositiveDefinite(H))
            continue;
        TooN::Cholesky<3, float> solver(H);
        x += solver.backsub(-g);
        // Belongs to the system linearised before this step; the last solved pass wins.
        covariance = solver.get_inverse();
    }
    return x;
}

bool TagEstimator::estimate(int id, const std::vector<TagObservation>& observations, TagEstimate& out,
                            const TagEstimate* existing, const TagEstimate* prior) const
{
    // Fallback when no sighting is usable: the prior is preferred to the existing estimate, and
    // without either `out` is untouched and the call fails.
    const auto previous = [&]() {
        if (prior != nullptr) {
            out = *prior;
            return true;
        }
        if (existing != nullptr) {
            out = *existing;
            return true;
        }
        return false;
    };
    std::vector<const TagObservation*> kept;
    std::vector<TagEstimate> keptTags;
    for (const TagObservation& o : observations) {
        // tagFromObservation dereferences the camera, so this check must come first.
        if (!o.camera)
            continue;
        TagEstimate single = tagFromObservation(o);
        if (isPlausibleTag(single, 50.0f, 0.2f)) {
            // Points into the caller's vector, which must stay unchanged during the call.
            kept.push_back(&o);
            keptTags.push_back(single);
        }
    }
    if (kept.empty())
        return previous();

    // The existing estimate only supplies the starting points; the prior also enters as a term in
    // each refinement.
    TagEstimate result = existing != nullptr ? *existing : keptTags.front();
    result.id = id;
    for (int k = 0; k < 4; ++k)
        result.points[std::size_t(k)] =
            refineCorner(result.points[std::size_t(k)], k, prior, kept, result.covariances[std::size_t(k)]);
    if (prior != nullptr) {
        const int n = prior->observationCount;
        // Running mean in which the first kept sighting counts once: with n = 3 the prior's centre
        // weighs 3/4 and the new one 1/4.
        result.points[4] = (float(n) * prior->points[4] + keptTags.front().points[4]) / float(n + 1);
        result.observationCount = n + 1;
    } else {
        TooN::Vector<3, float> sum = TooN::Zeros;
        for (const TagEstimate& t : keptTags)
            sum += t.points[4];
        result.points[4] = sum / float(keptTags.size());
        result.observationCount = int(keptTags.size());
    }
    // True is returned even if this fails, so callers must read `valid`. Because `out` is written
    // last, it may be the same object as `existing` or `prior`.
    result.valid = isPlausibleTag(result, 25.0f, 0.08f);
    out = result;
    return true;
}
