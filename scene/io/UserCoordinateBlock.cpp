/*
 * Stores a user coordinate system as a flat binary record and turns such a record back into a live
 * system. The writer and the reader walk the same fields in the same order, so a change to one
 * needs the matching change in the other. Reading checks the floating-point values and the
 * rotation before a record is returned, and applying then replays that record on a system through
 * its setters.
 */
#include "scene/io/UserCoordinateBlock.h"

#include <cmath>

namespace scanfile {

namespace {

constexpr std::int32_t kStreamError = 1;

[[noreturn]] void refuse() { throw slim_interface::ReadException(kStreamError); }

double getFiniteDouble(BlockReader& in)
{
    const double value = in.get<double>();
    if (!std::isfinite(value))
        refuse();
    return value;
}

TooN::Vector<3, float> getFiniteVector(BlockReader& in)
{
    TooN::Vector<3, float> v;
    for (int i = 0; i < 3; ++i) {
        v[i] = in.get<float>();
        if (!std::isfinite(v[i]))
            refuse();
    }
    return v;
}

void putVector(BlockWriter& out, const TooN::Vector<3, float>& v)
{
    for (int i = 0; i < 3; ++i)
        out.put<float>(v[i]);
}

// The user pose may be left-handed, which the scan file's SE3 reader (made
// for camera poses) refuses; the rotation is taken bit for bit once it is
// orthonormal within 1e-6.
TooN::SE3<double> getUserPose(BlockReader& in)
{
    TooN::Matrix<3, 3, double> m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = getFiniteDouble(in);
    // Compares the dot product of every pair of rows with the identity. A row scaled by 1.000001
    // gives about 1.000002 with itself and is refused, while diag(1, 1, -1) passes because the
    // determinant's sign is not looked at. The negated comparison also refuses NaN, which huge
    // finite entries can produce by overflowing.
    for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s)
            if (!(std::abs(m[r] * m[s] - (r == s ? 1.0 : 0.0)) < 1e-6))
                refuse();
    TooN::SE3<double> pose;
    // Writes into the matrix held by the pose directly, so that no re-orthonormalisation alters
    // the stored bits or the handedness.
    const_cast<TooN::Matrix<3, 3, double>&>(pose.get_rotation().get_matrix()) = m;
    for (int i = 0; i < 3; ++i)
        pose.get_translation()[i] = getFiniteDouble(in);
    return pose;
}

void putPlane(BlockWriter& out, const PlaneConstraint& plane)
{
    putVector(out, plane.normal);
    out.put<float>(plane.distance);
    out.put<std::int32_t>(plane.axis);
    out.putBool(plane.flipped);
}

PlaneConstraint getPlane(BlockReader& in)
{
    PlaneConstraint plane;
    plane.normal = getFiniteVector(in);
    plane.distance = in.get<float>();
    if (!std::isfinite(plane.distance))
        refuse();
    plane.axis = in.get<std::int32_t>();
    plane.flipped = in.getBool();
    return plane;
}

} // namespace

// The fields take 96 bytes for the pose, 21 for each of the two planes, 24 for the origin and 29
// for the anchor, 191 in total.
void putUserCoordinates(BlockWriter& out, const ScanFileUserCoordinates& coordinates)
{
    out.putSe3(coordinates.pose);
    putPlane(out, coordinates.primary);
    putPlane(out, coordinates.secondary);
    putVector(out, coordinates.origin.globalPoint);
    putVector(out, coordinates.origin.localOffset);
    out.put<double>(coordinates.anchor.latitude);
    out.put<double>(coordinates.anchor.longitude);
    out.put<double>(coordinates.anchor.height);
    out.put<std::int32_t>(coordinates.anchor.epsgCode);
    out.putBool(coordinates.anchor.isLatLong);
}

ScanFileUserCoordinates getUserCoordinates(BlockReader& in)
{
    // Tests the whole length once, before any field is read. A longer payload passes, and its
    // extra bytes stay unread.
    if (in.left() < kUserCoordinatesBytes)
        refuse();
    ScanFileUserCoordinates coordinates;
    coordinates.pose = getUserPose(in);
    coordinates.primary = getPlane(in);
    coordinates.secondary = getPlane(in);
    coordinates.origin.globalPoint = getFiniteVector(in);
    coordinates.origin.localOffset = getFiniteVector(in);
    coordinates.anchor.latitude = getFiniteDouble(in);
    coordinates.anchor.longitude = getFiniteDouble(in);
    coordinates.anchor.height = getFiniteDouble(in);
    coordinates.anchor.epsgCode = in.get<std::int32_t>();
    coordinates.anchor.isLatLong = in.getBool();
    return coordinates;
}

} // namespace scanfile

void applyUserCoordinates(UserCoordinateSystem& system, const ScanFileUserCoordinates& stored)
{
    system.setTransform(stored.pose);
    // The secondary plane is applied only on top of a valid primary; alone it is ignored.
    if (stored.primary.isValid()) {
        system.setPlaneConstraint(stored.primary, true);
        if (stored.secondary.isValid())
            system.setPlaneConstraint(stored.secondary, false);
    }
    if (stored.origin.isValid())
        system.setOriginConstraint(stored.origin.globalPoint, stored.origin.localOffset[0],
                                   stored.origin.localOffset[1], stored.origin.localOffset[2]);
    // Without constraints the stored pose is not recomputed. The inner scope releases the mutex
    // before the anchor is set.
    if (system.hasConstraints()) {
        std::lock_guard<std::mutex> hold(system.mutex());
        system.recompute();
    }
    system.setGeoAnchor(stored.anchor);
}
