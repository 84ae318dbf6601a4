/*
 * Turns measured 3D corner and centre points of a tag into a square with a similarity pose, and
 * fuses several such measurements into one. The start pose comes from corner 0 and its two edges,
 * either of a single observation or of weighted means. Fusion then runs five reweighted
 * Gauss-Newton steps: getPoint predicts the five points, their distances to the observations set
 * an outlier limit, and pointJacobian supplies the derivatives for an 8-parameter solve. Pose and
 * height change together, so predictions and derivatives are taken afresh from the tag in every
 * round.
 */
#include "tracking/cpu/TrackedAprilTag.h"

#include <algorithm>
#include <cmath>

#include <TooN/Cholesky.h>

#include "core/InternalError.h"

namespace {

// Unit square in the tag's own frame, so the pose's scale is directly the side length. The order
// matches the observed corners 0 to 3.
const std::array<TooN::Vector<3, double>, 4> kCorners{TooN::makeVector(0.0, 0.0, 0.0), TooN::makeVector(1.0, 0.0, 0.0),
                                                      TooN::makeVector(1.0, 1.0, 0.0), TooN::makeVector(0.0, 1.0, 0.0)};

TooN::Vector<3, double> toDouble(const TooN::Vector<3, float>& v)
{
    return TooN::makeVector(double(v[0]), double(v[1]), double(v[2]));
}

// The first column follows a exactly; b only fixes the plane and the side, so an edge pair that is
// not quite square loses its skew in the second column. a and b must be non-zero and not parallel,
// or the normal has no direction to normalise.
TooN::Matrix<3, 3, double> orthonormalColumns(const TooN::Vector<3, double>& a, const TooN::Vector<3, double>& b)
{
    const TooN::Vector<3, double> n = a ^ b;
    TooN::Matrix<3, 3, double> r;
    r.T()[0] = TooN::unit(a);
    r.T()[1] = TooN::unit(n ^ a);
    r.T()[2] = TooN::unit(n);
    return TooN::SO3<double>(r).get_matrix();  // re-orthonormalised
}

// Pose from corner 0, the two edges from it and the raw centre point.
TrackedAprilTag tagFromEdges(int id, const TooN::Vector<3, double>& corner0, const TooN::Vector<3, double>& a,
                             const TooN::Vector<3, double>& b, const TooN::Vector<3, double>& centre)
{
    TrackedAprilTag tag;
    tag.id = id;
    tag.valid = true;
    tag.pose.get_rotation() = TooN::SO3<double>(orthonormalColumns(a, b));
    tag.pose.get_translation() = corner0;
    // Edges of 38 and 42 give a side of 40.
    tag.pose.get_scale() = (TooN::norm(a) + TooN::norm(b)) / 2.0;
    // Height is the centre's offset along the tag's normal in side lengths: with a side of 40, a
    // centre 4 units off the plane gives 0.1.
    tag.height = (tag.pose.inverse() * centre)[2];
    return tag;
}

} // namespace

double TagPoints::rmsDistance(const TagPoints& other) const
{
    if (!valid || !other.valid)
        return -1.0;
    double sum = 0.0;
    for (std::size_t k = 0; k < 5; ++k)
        sum += TooN::norm_sq(toDouble(points[k]) - toDouble(other.points[k]));
    return std::sqrt(double(0.2f) * sum);
}

TooN::Vector<3, double> TrackedAprilTag::getPoint(int kind) const
{
    // Kinds index the model points: anything else would read outside them.
    if (kind < 0 || kind > 4)
        GS_RAISE_INTERNAL_ERROR("Tracked AprilTag point kind out of range", 61);
    const TooN::Vector<3, double> model = kind < 4 ? kCorners[std::size_t(kind)] : TooN::makeVector(0.5, 0.5, height);
    return pose * model;
}

TagPoints TrackedAprilTag::points() const
{
    TagPoints out;
    out.id = id;
    out.valid = valid;
    for (int k = 0; k < 5; ++k) {
        const TooN::Vector<3, double> p = getPoint(k);
        out.points[std::size_t(k)] = TooN::makeVector(float(p[0]), float(p[1]), float(p[2]));
    }
    return out;
}

// The step acts on the inverse pose, which is why translation and scale columns carry a minus sign
// while the rotation column is +s R [m]x. The result depends on the tag alone, so one matrix
// serves all observations of a round.
TooN::Matrix<15, 8, double> TrackedAprilTag::pointJacobian() const
{
    // Formed in single precision from s R, as the fit always did.
    TooN::Matrix<3, 3, float> sr;
    const TooN::Matrix<3, 3, double> r = pose.get_rotation().get_matrix();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            sr(i, j) = float(pose.get_scale() * r(i, j));
    TooN::Matrix<15, 8, double> jacobian = TooN::Zeros;
    for (int k = 0; k < 5; ++k) {
        const TooN::Vector<3, float> m = k < 4 ? TooN::makeVector(float(kCorners[std::size_t(k)][0]),
                                                                  float(kCorners[std::size_t(k)][1]), 0.0f)
                                               : TooN::makeVector(0.5f, 0.5f, float(height));
        TooN::Matrix<3, 3, float> cross = TooN::Zeros;  // [m]x
        cross(0, 1) = -m[2];
        cross(0, 2) = m[1];
        cross(1, 0) = m[2];
        cross(1, 2) = -m[0];
        cross(2, 0) = -m[1];
        cross(2, 1) = m[0];
        const TooN::Matrix<3, 3, float> rotation = sr * cross;
        const TooN::Vector<3, float> scale = -(sr * m);
        const TooN::Vector<3, float> lift = sr.T()[2];
        for (int row = 0; row < 3; ++row) {
            for (int c = 0; c < 3; ++c) {
                jacobian(3 * k + row, c) = double(-sr(row, c));
                jacobian(3 * k + row, 3 + c) = double(rotation(row, c));
            }
            jacobian(3 * k + row, 6) = double(scale[row]);
            // Moving the height shifts only the centre, along the scaled normal; corners say
            // nothing about it.
            jacobian(3 * k + row, 7) = k == 4 ? double(lift[row]) : 0.0;
        }
    }
    return jacobian;
}

// An invalid observation yields a default tag that keeps just the id. Corner 2 is not used for the
// pose.
TrackedAprilTag trackedTagFromPoints(const TagPoints& observation)
{
    if (!observation.valid) {
        TrackedAprilTag tag;
        tag.id = observation.id;
        return tag;
    }
    const TooN::Vector<3, double> p0 = toDouble(observation.points[0]);
    return tagFromEdges(observation.id, p0, toDouble(observation.points[1]) - p0,
                        toDouble(observation.points[3]) - p0, toDouble(observation.points[4]));
}

// The valid flags are not read here: every observation passed in takes part. The id comes from the
// first one.
TrackedAprilTag fuseTagObservations(const std::vector<TagPoints>& observations, const std::vector<double>& weights)
{
    if (observations.empty() || observations.size() != weights.size())
        GS_RAISE_INTERNAL_ERROR("Tag fusion needs one weight per observation", tracked_tag_lines::kBadInput);
    double total = 0.0;
    TooN::Vector<3, double> c0 = TooN::Zeros, a = TooN::Zeros, b = TooN::Zeros, m4 = TooN::Zeros;
    for (std::size_t i = 0; i < observations.size(); ++i) {
        const auto& p = observations[i].points;
        const double w = weights[i];
        total += w;
        c0 += w * toDouble(p[0]);
        // Averaging edge vectors lets the rotation be built once from the means, with no rotations
        // to average.
        a += w * (toDouble(p[1]) - toDouble(p[0]));
        b += w * (toDouble(p[3]) - toDouble(p[0]));
        m4 += w * toDouble(p[4]);
    }
    if (!(total > 0.0))
        GS_RAISE_INTERNAL_ERROR("Tag fusion weights do not sum above 0", tracked_tag_lines::kNoWeight);
    TrackedAprilTag tag = tagFromEdges(observations.front().id, c0 / total, a / total, b / total, m4 / total);

    std::vector<float> squared(observations.size() * 5);
    for (int iteration = 0; iteration < 5; ++iteration) {
        std::array<TooN::Vector<3, double>, 5> q;
        for (int k = 0; k < 5; ++k)
            q[std::size_t(k)] = tag.getPoint(k);
        for (std::size_t i = 0; i < observations.size(); ++i)
            for (std::size_t k = 0; k < 5; ++k)
                squared[i * 5 + k] = float(TooN::norm_sq(toDouble(observations[i].points[k]) - q[k]));
        // Selecting the median reorders its input, while the weights below need squared in
        // observation order, hence the copy.
        std::vector<float> sorted = squared;
        std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 2), sorted.end());
        const float m = std::sqrt(sorted[sorted.size() / 2]);
        const float n = float(squared.size());
        float sigma = 1.4826f * m * 1.2f;
        // Widens the scale for small samples, with 3n coordinates against 8 fitted parameters: one
        // observation has n = 5, so the factor is 1 + 5/7, about 1.71.
        if (3.0f * n - 8.0f >= 0.01f)
            sigma *= 1.0f + 5.0f / (3.0f * n - 8.0f);
        // The floor of 5 keeps closely agreeing observations at full weight and the limit above
        // zero when the fit is exact.
        const float limit = std::max(sigma, 5.0f);
        const float limitSquared = limit * limit;

        const TooN::Matrix<15, 8, double> jacobian = tag.pointJacobian();
        TooN::Matrix<8, 8, double> normal = TooN::Zeros;
        TooN::Vector<8, double> rhs = TooN::Zeros;
        for (std::size_t i = 0; i < observations.size(); ++i)
            for (std::size_t k = 0; k < 5; ++k) {
                const float e2 = squared[i * 5 + k];
                if (e2 > 99999983599616.0f)
                    continue;
                // Full weight up to the limit, then falling with the squared distance: at limit 5,
                // a point 10 away gets 25/100 = 0.25. The test for zero avoids dividing by it.
                const double w = e2 > 0.0f ? std::min(1.0, double(limitSquared / e2)) : 1.0;
                const TooN::Matrix<3, 8, double> jk = jacobian.slice(int(3 * k), 0, 3, 8);
                const TooN::Vector<3, double> residual = toDouble(observations[i].points[k]) - q[k];
                normal += w * (jk.T() * jk);
                rhs += w * (jk.T() * residual);
            }
        TooN::Cholesky<8, double> solver(normal);
        const TooN::Vector<8, double> delta = solver.backsub(rhs);
        // Must mirror the update pointJacobian is derived for; applying delta to the pose itself
        // would step the wrong way.
        tag.pose = (TooN::SIM3<double>::exp(delta.slice<0, 7>()) * tag.pose.inverse()).inverse();
        tag.height += delta[7];
    }
    return tag;
}
