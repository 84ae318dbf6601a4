/*
 * Computes the rigid transform that lays a design over a scan, from matching geometry picked on
 * both. ratePick judges a single pick against the others; computeDesignToScan turns the scan picks
 * and the design picks into one frame and point per side by the same recipe, then maps the
 * design's onto the scan's. For a flanged pipe the turn about the pipe axis stays open, and
 * rotateAboutDesignAxis sets it afterwards with the axis frame stored in the result. Degenerate
 * geometry gives an empty optional instead of a transform.
 */
#include "ui/design/workflow/DesignAlignment.h"

#include <cmath>

namespace designalign {
namespace {

using Vec3 = TooN::Vector<3, double>;
using Mat3 = TooN::Matrix<3, 3, double>;

bool isFinite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// The negated comparison also catches a NaN length, which `length <= 1e-12` would let through.
std::optional<Vec3> unit(const Vec3& v)
{
    const double length = std::sqrt(v * v);
    if (!(length > 1e-12) || !std::isfinite(length))
        return std::nullopt;
    return v / length;
}

// The absolute value makes opposite directions count as close too. The product is a cosine only
// when both directions have unit length; nothing is normalised here.
bool tooClose(const Vec3& a, const Vec3& b) { return std::abs(a * b) > kOrthogonalityLimit; }

// The first earlier valid direction too close to direction k decides.
template <typename Entries, typename Direction>
PickStatus rateAgainstEarlier(const Entries& entries, int k, Direction direction, PickStatus bad)
{
    if (k < 0 || k >= static_cast<int>(entries.size()) || !entries[k].valid)
        return PickStatus::None;
    for (int i = 0; i < k; ++i)
        if (entries[i].valid && tooClose(direction(entries[i]), direction(entries[k])))
            return bad;
    return PickStatus::Good;
}

Mat3 columns(const Vec3& a, const Vec3& b, const Vec3& c)
{
    Mat3 m;
    m.T()[0] = a;
    m.T()[1] = b;
    m.T()[2] = c;
    return m;
}

// The columns of `frame` are a right-handed orthonormal basis. Column i on the scan side must mean
// the same as column i on the design side, since the two are paired by position.
struct SideFrame {
    Mat3 frame;
    Vec3 point;
};

std::optional<SideFrame> threePlaneFrame(const PickSet& picks)
{
    for (const PlaneParameters& plane : picks.planes)
        if (!plane.valid)
            return std::nullopt;
    const auto n0 = unit(picks.planes[0].normal);
    const auto n1 = unit(picks.planes[1].normal);
    const auto n2 = unit(picks.planes[2].normal);
    if (!n0 || !n1 || !n2)
        return std::nullopt;
    // The triple product is the volume spanned by the normals: 1 for perpendicular planes, 0 when
    // they share no single point. It divides the intersection below, so small values and NaN are
    // refused.
    const double triple = *n0 * (*n1 ^ *n2);
    if (!(std::abs(triple) >= kMinTripleProduct))
        return std::nullopt;
    // The frame depends on the first and third normals alone; the second affects just the point
    // and the triple product.
    const auto u = unit(*n0 ^ *n2);
    if (!u)
        return std::nullopt;
    const auto w = unit(*n0 ^ *u);
    if (!w)
        return std::nullopt;
    const double d0 = *n0 * picks.planes[0].point;
    const double d1 = *n1 * picks.planes[1].point;
    const double d2 = *n2 * picks.planes[2].point;
    // The point common to all three planes. For x = 2, y = 3 and z = 4 with normals along the
    // axes, triple is 1 and the sum gives (2, 3, 4).
    const Vec3 p = (d0 * (*n1 ^ *n2) + d1 * (*n2 ^ *n0) + d2 * (*n0 ^ *n1)) / triple;
    return SideFrame{columns(*n0, *u, *w), p};
}

std::optional<SideFrame> twoCylinderFrame(const PickSet& picks)
{
    const CylinderParameters& first = picks.cylinders[0];
    const CylinderParameters& second = picks.cylinders[1];
    if (!first.valid || !second.valid)
        return std::nullopt;
    auto a0 = unit(first.axisDirection);
    auto a1 = unit(second.axisDirection);
    if (!a0 || !a1)
        return std::nullopt;
    const auto m = unit(*a0 ^ *a1);
    if (!m)
        return std::nullopt;
    // Dereferencing is sound because m is a unit vector perpendicular to both axes, so neither
    // cross product can vanish.
    const Vec3 g0 = *unit(*a0 ^ *m);
    const Vec3 g1 = *unit(*a1 ^ *m);
    // Signed distance along the first axis to its point nearest the second axis. With points
    // (5,0,0) and (0,3,0) and axes along x and y, g1 is x and s0 is -5.
    double s0 = ((second.axisPoint - first.axisPoint) * g1) / (*a0 * g1);
    const double s1 = ((first.axisPoint - second.axisPoint) * g0) / (*a1 * g0);
    // A cylinder axis has no natural sign, so it is turned to run from its axis point towards the
    // crossing. In the example it becomes -x with s0 = 5, and the point stays at the origin.
    if (s0 < 0) {
        *a0 = -*a0;
        s0 = -s0;
    }
    if (s1 < 0)
        *a1 = -*a1;
    // Computed anew rather than taken from m, because flipping one axis reverses the cross
    // product.
    const auto w = unit(*a0 ^ *a1);
    if (!w)
        return std::nullopt;
    // The point lies on the first axis, even if the two axes pass without touching.
    return SideFrame{columns(*a0, *unit(*w ^ *a0), *w), first.axisPoint + s0 * *a0};
}

std::optional<SideFrame> flangedPipeFrame(const PickSet& picks)
{
    const CylinderParameters& pipe = picks.cylinders[0];
    const PlaneParameters& flange = picks.planes[0];
    if (!pipe.valid || !flange.valid)
        return std::nullopt;
    auto a = unit(pipe.axisDirection);
    const auto n = unit(flange.normal);
    if (!a || !n || !(std::abs(*a * *n) >= kMinTripleProduct))
        return std::nullopt;
    // Distance along the pipe axis to the flange plane. From z = 10 along +z to a plane at z = 4,
    // s is -6; the flip gives -z and 6, still reaching z = 4.
    double s = ((flange.point - pipe.axisPoint) * *n) / (*a * *n);
    if (s < 0) {
        *a = -*a;
        s = -s;
    }
    // The third column is the pipe axis. The other two are an arbitrary choice about it, as these
    // picks do not fix that turn.
    return SideFrame{rotationTurning(TooN::makeVector(0.0, 0.0, 1.0), *a).get_matrix(), pipe.axisPoint + s * *a};
}

std::optional<SideFrame> sideFrame(const PickSet& picks, Method method)
{
    switch (method) {
    case Method::ThreePlanes:
        return threePlaneFrame(picks);
    case Method::TwoCylinders:
        return twoCylinderFrame(picks);
    case Method::FlangedPipe:
        return flangedPipeFrame(picks);
    }
    return std::nullopt;
}

} // namespace

void PickSet::clear()
{
    planes.fill(PlaneParameters{});
    cylinders.fill(CylinderParameters{});
}

PickStatus ratePick(const PickSet& picks, Method method, int k)
{
    const auto normal = [](const PlaneParameters& p) { return p.normal; };
    const auto axis = [](const CylinderParameters& c) { return c.axisDirection; };
    switch (method) {
    case Method::ThreePlanes:
        return rateAgainstEarlier(picks.planes, k, normal, PickStatus::BadPlaneNotOrthogonal);
    case Method::TwoCylinders:
        return rateAgainstEarlier(picks.cylinders, k, axis, PickStatus::BadCylinderNotOrthogonal);
    case Method::FlangedPipe:
        // Here the cylinder is pick 0 and the plane pick 1. Unlike the other methods, closeness is
        // wanted: the flange normal must run along the pipe.
        if (k == 0)
            return picks.cylinders[0].valid ? PickStatus::Good : PickStatus::None;
        if (k == 1 && picks.planes[0].valid)
            return tooClose(picks.cylinders[0].axisDirection, picks.planes[0].normal)
                       ? PickStatus::Good
                       : PickStatus::BadCylinderAndPlaneNotOrthogonal;
        return PickStatus::None;
    }
    return PickStatus::None;
}

std::optional<Alignment> computeDesignToScan(const PickSet& scan, const PickSet& design, Method method)
{
    const auto scanSide = sideFrame(scan, method);
    const auto designSide = sideFrame(design, method);
    if (!scanSide || !designSide || !isFinite(scanSide->point) || !isFinite(designSide->point))
        return std::nullopt;
    // Both frames are orthonormal, so R is a rotation; TooN re-orthonormalises
    // what rounding leaves.
    const TooN::SO3<double> rotation(scanSide->frame * designSide->frame.T());
    Alignment result;
    // The translation makes the design point land exactly on the scan point: R * p + (s - R * p) =
    // s.
    result.designToScan = TooN::SE3<double>(rotation, scanSide->point - rotation * designSide->point);
    result.scanAnchor = scanSide->point;
    // Inverted so that it takes design coordinates to a frame with the pipe axis on z and the
    // anchor at the origin, as rotateAboutDesignAxis expects.
    if (method == Method::FlangedPipe)
        result.designAxisFrame = TooN::SE3<double>(TooN::SO3<double>(designSide->frame), designSide->point).inverse();
    return result;
}

// A direction without usable length gives the identity, as do directions that already agree.
TooN::SO3<double> rotationTurning(const Vec3& a, const Vec3& b)
{
    const auto ua = unit(a);
    const auto ub = unit(b);
    if (!ua || !ub)
        return {};
    const auto k = unit(*ua ^ *ub);
    if (!k) {
        if (*ua * *ub > 0)
            return {};
        // Opposite: a half turn about any axis across a turns a onto b.
        const Vec3 helper = std::abs((*ua)[0]) < 0.9 ? TooN::makeVector(1.0, 0.0, 0.0) : TooN::makeVector(0.0, 1.0, 0.0);
        // Removing the part of helper along a leaves a perpendicular. The 0.9 test keeps helper
        // from being nearly parallel to a: for a = (1,0,0) it picks y.
        const Vec3 across = *unit(helper - (helper * *ua) * *ua);
        return TooN::SO3<double>(M_PI * across);
    }
    // Both bases share k, so the product turns a onto b about k and leaves k fixed.
    const Mat3 from = columns(*ua, *k, *ua ^ *k);
    const Mat3 to = columns(*ub, *k, *ub ^ *k);
    return TooN::SO3<double>(to * from.T());
}

TooN::SE3<double> rotateAboutDesignAxis(const TooN::SE3<double>& saved, const TooN::SE3<double>& axisFrame,
                                        double degrees)
{
    // No turn gives the saved transform back bit for bit, so that the slider's
    // return to 0 leaves no rounding drift behind.
    if (degrees == 0.0)
        return saved;
    const double theta = degrees * 0.017453292519943295;
    const TooN::SE3<double> turn(TooN::SO3<double>(TooN::makeVector(0.0, 0.0, theta)), TooN::makeVector(0.0, 0.0, 0.0));
    // Read from right to left: design to axis frame, turn about z, back to design, then the saved
    // placement. Points on the pipe axis therefore stay put. Pass the saved transform, not the
    // last result, or the angles add up.
    return saved * axisFrame.inverse() * turn * axisFrame;
}

} // namespace designalign
