#pragma once

#include <TooN/TooN.h>
#include <TooN/se3.h>

// A detected plane or cylinder as a small parameter record, and the frames
// built from it that give world points coordinates on the primitive's surface
// (plane (u, v); cylinder arc length and height). Lengths in millimetres.

struct PlaneParameters {
    bool valid = false;
    // Score of the estimate that produced the plane; after a refit the weight
    // sum of its last iteration.
    double support = 0;
    TooN::Vector<3, double> point = TooN::Zeros;
    TooN::Vector<3, double> normal = TooN::Zeros;

    // Normalises the normal and moves the point to the foot of q, so that
    // plane coordinates (0, 0) lie under q. Does nothing on an invalid record.
    void anchorAt(const TooN::Vector<3, double>& q);
};

struct CylinderParameters {
    bool valid = false;
    double support = 0;
    // Spare pair set by every hypothesis and carried along unchanged.
    bool spareFlag = false;
    double spareValue = 0;
    TooN::Vector<3, double> axisPoint = TooN::Zeros;
    TooN::Vector<3, double> axisDirection = TooN::Zeros;
    double radius = 0;
    // The measured normals point towards the axis (inside of a pipe).
    bool inward = false;

    // Normalises the axis and moves the axis point to the foot of q on the
    // axis, so that height 0 lies level with q. Does nothing when invalid.
    void anchorAt(const TooN::Vector<3, double>& q);
};

// The least-angle rotation taking +z onto the direction d; the identity when
// d has no component across z (d along +z or -z) or is not finite.
TooN::SO3<float> rotationTakingZOnto(const TooN::Vector<3, double>& d);

// The rotation and translation of a single-precision rigid transform,
// widened entry by entry to double.
TooN::Matrix<3, 3, double> widenedRotation(const TooN::SE3<float>& transform);
TooN::Vector<3, double> widenedTranslation(const TooN::SE3<float>& transform);

// Row-wise Gram-Schmidt of a single-precision rotation that rounding has
// left slightly off orthonormal.
void orthonormaliseRows(TooN::Matrix<3, 3, float>& m);

// Applies a single-precision rigid transform to a double point in double
// precision (each entry widened first), so that frames lose no precision on
// world coordinates far from the origin beyond that of the transform itself.
TooN::Vector<3, double> applyWidened(const TooN::SE3<float>& transform, const TooN::Vector<3, double>& p);

class PlaneFrame {
public:
    explicit PlaneFrame(const PlaneParameters& plane);

    // (u, v): x and y of the point in plane coordinates; the distance along
    // the normal is dropped.
    TooN::Vector<2, double> toPlane(const TooN::Vector<3, double>& world) const;
    TooN::Vector<3, double> toWorld(double u, double v) const;

    PlaneParameters parameters;
    TooN::SE3<float> worldToPlane;
    TooN::SE3<float> planeToWorld;
};

class CylinderFrame {
public:
    explicit CylinderFrame(const CylinderParameters& cylinder);

    // (arc length in [-pi r, pi r], height along the axis from the axis point).
    TooN::Vector<2, double> toCylinder(const TooN::Vector<3, double>& world) const;
    TooN::Vector<3, double> toWorld(double arc, double height) const;
    // Unit normal of the surface at an arc length, pointing the way the
    // measured normals of that surface point (towards the axis when inward).
    TooN::Vector<3, double> surfaceNormalAt(double arc) const;

    CylinderParameters parameters;
    TooN::SE3<float> worldToCylinder;
    TooN::SE3<float> cylinderToWorld;
};
