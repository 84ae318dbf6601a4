#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include <TooN/TooN.h>
#include <TooN/se3.h>

#include "scene/measure/PrimitiveFrames.h"

// The geometry of aligning a design with its scan by matching primitives:
// the rating of each pick pair and the rigid transform that carries the
// design's picked primitives onto the scan's. Plain functions, no Qt.
namespace designalign {

enum class Method : std::uint8_t { ThreePlanes = 0, TwoCylinders = 1, FlangedPipe = 2 };

enum class PickStatus : std::uint8_t {
    None = 0,
    Good = 1,
    BadPlaneNotOrthogonal = 2,
    BadCylinderNotOrthogonal = 3,
    BadCylinderAndPlaneNotOrthogonal = 4,
};

// Two unit directions count as too close to be told apart (or, for the
// flanged pipe, far enough from the axis) past this absolute dot product.
inline constexpr double kOrthogonalityLimit = 0.7853981633974483;
// Normals whose triple product is below this span no single point: three
// such planes meet in a line or not at all.
inline constexpr double kMinTripleProduct = 1e-3;

// The picks of one view: three plane slots, two cylinder slots.
struct PickSet {
    std::array<PlaneParameters, 3> planes;
    std::array<CylinderParameters, 2> cylinders;
    void clear();
};

// The rating of pick index k (0 ... 2) of one view under a method.
PickStatus ratePick(const PickSet& picks, Method method, int k);

// Result of a transform computation: design (centred) coordinates to scan
// coordinates, the scan-side anchor point and, for the flanged pipe, the frame
// whose z axis is the design's pipe axis.
struct Alignment {
    TooN::SE3<double> designToScan;
    TooN::Vector<3, double> scanAnchor = TooN::Zeros;
    std::optional<TooN::SE3<double>> designAxisFrame;
};

// Absent when a side's picks are incomplete or degenerate (planes without a
// single common point, parallel axes, an axis along its plane): a transform
// with non-finite entries is never produced.
std::optional<Alignment> computeDesignToScan(const PickSet& scan, const PickSet& design, Method method);

// The rotation turning a onto b; for opposite vectors a half turn about an
// axis across a (the x axis when a is along z).
TooN::SO3<double> rotationTurning(const TooN::Vector<3, double>& a, const TooN::Vector<3, double>& b);

// The user's turn about the design axis: S · A⁻¹ · Rz(θ) · A, absolute in θ.
TooN::SE3<double> rotateAboutDesignAxis(const TooN::SE3<double>& saved, const TooN::SE3<double>& axisFrame,
                                        double degrees);

} // namespace designalign
