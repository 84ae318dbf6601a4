#include "scene/measure/PrimitiveFrames.h"

#include <cmath>
#include <limits>

namespace {

TooN::Vector<3, double> widened(const TooN::Vector<3, float>& v)
{
    return TooN::makeVector<double>(v[0], v[1], v[2]);
}

TooN::Matrix<3, 3, double> widened(const TooN::Matrix<3, 3, float>& m)
{
    TooN::Matrix<3, 3, double> out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r][c] = m[r][c];
    return out;
}

TooN::Vector<3, float> narrowed(const TooN::Vector<3, double>& v)
{
    return TooN::makeVector<float>(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
}

TooN::Matrix<3, 3, float> rotationMatrixTakingZOnto(const TooN::Vector<3, double>& d)
{
    const TooN::Vector<3, float> a = TooN::makeVector<float>(0, 0, 1);
    TooN::Vector<3, float> n = a ^ narrowed(d);
    if (n * n == 0.0f)
        return TooN::Identity;
    n = TooN::unit(n);
    const TooN::Vector<3, float> target = narrowed(TooN::unit(d));
    TooN::Matrix<3, 3, float> before;
    TooN::Matrix<3, 3, float> after;
    before.T()[0] = a;
    before.T()[1] = n;
    before.T()[2] = n ^ a;
    after.T()[0] = target;
    after.T()[1] = n;
    after.T()[2] = n ^ target;
    return after * before.T();
}

bool finite(const TooN::Matrix<3, 3, float>& m)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!std::isfinite(m[r][c]))
                return false;
    return true;
}

// A record with a non-finite direction (a broken fit, a damaged file) has no
// rotation; the rotation type cannot hold NaN, so such a frame keeps the
// identity and a NaN translation: every coordinate it gives is NaN, as the
// record's own values would make it.
TooN::SE3<float> rigid(const TooN::Matrix<3, 3, float>& rotation, const TooN::Vector<3, double>& translation)
{
    if (!finite(rotation)) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        return TooN::SE3<float>(TooN::SO3<float>(), TooN::makeVector(nan, nan, nan));
    }
    return TooN::SE3<float>(TooN::SO3<float>(rotation), narrowed(translation));
}

} // namespace

void orthonormaliseRows(TooN::Matrix<3, 3, float>& m)
{
    m[0] = TooN::unit(m[0]);
    m[1] -= m[0] * (m[0] * m[1]);
    m[1] = TooN::unit(m[1]);
    m[2] -= m[0] * (m[0] * m[2]);
    m[2] -= m[1] * (m[1] * m[2]);
    m[2] = TooN::unit(m[2]);
}

TooN::SO3<float> rotationTakingZOnto(const TooN::Vector<3, double>& d)
{
    return rigid(rotationMatrixTakingZOnto(d), TooN::Zeros).get_rotation();
}

TooN::Matrix<3, 3, double> widenedRotation(const TooN::SE3<float>& transform)
{
    return widened(transform.get_rotation().get_matrix());
}

TooN::Vector<3, double> widenedTranslation(const TooN::SE3<float>& transform)
{
    return widened(transform.get_translation());
}

TooN::Vector<3, double> applyWidened(const TooN::SE3<float>& transform, const TooN::Vector<3, double>& p)
{
    return widenedRotation(transform) * p + widenedTranslation(transform);
}

void PlaneParameters::anchorAt(const TooN::Vector<3, double>& q)
{
    if (!valid)
        return;
    normal = normal / std::sqrt(normal * normal);
    point = q - normal * ((q - point) * normal);
}

void CylinderParameters::anchorAt(const TooN::Vector<3, double>& q)
{
    if (!valid)
        return;
    axisDirection = axisDirection / std::sqrt(axisDirection * axisDirection);
    axisPoint = axisPoint + axisDirection * ((q - axisPoint) * axisDirection);
}

PlaneFrame::PlaneFrame(const PlaneParameters& plane) : parameters(plane)
{
    // Near -z the least-angle construction degenerates (its axis n = z x d
    // vanishes); there the frame is built for the opposite normal and turned
    // half round about x.
    TooN::Matrix<3, 3, float> rotation;
    if (plane.normal[2] > static_cast<double>(-0.999f)) {
        rotation = rotationMatrixTakingZOnto(plane.normal);
    } else {
        rotation = rotationMatrixTakingZOnto(-plane.normal);
        rotation.T()[1] = -rotation.T()[1];
        rotation.T()[2] = -rotation.T()[2];
        // The flipped construction loses orthogonality to rounding, which
        // the frame must not carry into distances.
        orthonormaliseRows(rotation);
    }
    planeToWorld = rigid(rotation, plane.point);
    worldToPlane = planeToWorld.inverse();
}

TooN::Vector<2, double> PlaneFrame::toPlane(const TooN::Vector<3, double>& world) const
{
    const TooN::Vector<3, double> p = applyWidened(worldToPlane, world);
    return TooN::makeVector(p[0], p[1]);
}

TooN::Vector<3, double> PlaneFrame::toWorld(double u, double v) const
{
    return applyWidened(planeToWorld, TooN::makeVector(u, v, 0.0));
}

CylinderFrame::CylinderFrame(const CylinderParameters& cylinder) : parameters(cylinder)
{
    // An axis of exactly -z gives the identity: the same line, with heights
    // counted the other way.
    cylinderToWorld = rigid(rotationMatrixTakingZOnto(cylinder.axisDirection), cylinder.axisPoint);
    worldToCylinder = cylinderToWorld.inverse();
}

TooN::Vector<2, double> CylinderFrame::toCylinder(const TooN::Vector<3, double>& world) const
{
    const TooN::Vector<3, double> p = applyWidened(worldToCylinder, world);
    return TooN::makeVector(std::atan2(p[1], p[0]) * parameters.radius, p[2]);
}

TooN::Vector<3, double> CylinderFrame::toWorld(double arc, double height) const
{
    const double r = parameters.radius;
    return applyWidened(cylinderToWorld, TooN::makeVector(r * std::cos(arc / r), r * std::sin(arc / r), height));
}

TooN::Vector<3, double> CylinderFrame::surfaceNormalAt(double arc) const
{
    const double r = parameters.radius;
    const TooN::Vector<3, double> radial =
        widenedRotation(cylinderToWorld) * TooN::makeVector(std::cos(arc / r), std::sin(arc / r), 0.0);
    return parameters.inward ? TooN::Vector<3, double>(-radial) : radial;
}
