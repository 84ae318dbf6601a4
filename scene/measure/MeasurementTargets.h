#pragma once

// Where the ends of a point-to-point measurement may attach: annotations near
// a picked point, detected planes and cylinders, surveyed control targets,
// and a key frame's chess corners and AprilTag centres near a picked pixel.
// Plain searches over the records; the measurement model takes the locks.

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <TooN/TooN.h>

#include "scene/annotations/SceneAnnotationSet.h"
#include "scene/measure/PrimitiveFrames.h"

class ScenePrimitiveBase;
struct DetectedPlane;

namespace measurement_targets {

// Annotation kinds as measurements name them.
enum AnnotationKind : int { kPoint = 1, kPlane = 2, kCylinder = 3, kPhoto = 5, kUnfinished = 6, kCoordinate = 7 };

// The kind of an annotation record (a plain annotation counts as a point).
int kindOf(const SceneAnnotation& annotation);

// Annotations, control targets: nearer than 200 mm; control targets within
// 100 mm; key-frame corners and tags within 20 pixels.
inline constexpr double kAnnotationReach = 200.0;
inline constexpr double kControlTargetReachSq = 100.0 * 100.0;
inline constexpr float kKeyFrameReachSq = 20.0f * 20.0f;

// Row of the nearest annotation of the kind that is not offered for the
// other point (its bit of measurementTargetOptions clear) and lies near p:
// points, photos and cylinders by their position, planes by the
// perpendicular distance (up to and including 200 mm) with p over a covered
// cell of the plane's coverage map. Ties go to the earlier row. -1 none.
int findNearestOfType(const SceneAnnotationSet& set, int kind, const TooN::Vector<3, double>& p, int otherPointIndex);
// The nearest row of each kind, as findNearestOfType finds them, in one pass
// over the list; planes and cylinders only withPrimitives.
struct NearestRow {
    int row = -1;
    double measure = 0.0;  // internal: what the rows were compared by
};
struct NearestOfEachKind {
    NearestRow point;
    NearestRow photo;
    NearestRow plane;
    NearestRow cylinder;
};
NearestOfEachKind findNearestOfEachType(const SceneAnnotationSet& set, const TooN::Vector<3, double>& p,
                                        int otherPointIndex, bool withPrimitives);
// Rows, in list order, of every annotation but planes, cylinders and
// unfinished ones whose position is nearer than 200 mm to p.
std::vector<int> indicesNear(const SceneAnnotationSet& set, const TooN::Vector<3, double>& p);
// The plane (kind 2) or cylinder (kind 3) primitive with that primitive
// index; none for a negative index.
std::shared_ptr<ScenePrimitiveBase> findPrimitive(const SceneAnnotationSet& set, int kind, std::int32_t index);

// Whether the plane coordinates (u, v) lie over a covered cell; a plane
// without a coverage map covers nothing.
bool coversPlanePoint(const DetectedPlane& plane, double u, double v);

// Index of the control target nearest to p (both in control-target
// coordinates) with a squared distance below 10000; the first of equal
// distances wins; -1 none.
int nearestControlTarget(const std::vector<std::array<double, 3>>& positions, const TooN::Vector<3, double>& p);

// A pick's offers in one key frame: the nearest chess corner within 20 px,
// and the AprilTag whose centre is nearer than both 20 px and that corner.
struct KeyFrameTargets {
    int cornerIndex = -1;
    int tagId = -1;
};
using PixelPoint = std::array<float, 2>;
KeyFrameTargets nearestKeyFrameTargets(const std::vector<PixelPoint>& corners,
                                       const std::vector<std::pair<int, PixelPoint>>& tagCentres, PixelPoint pick);

// The point of the primitive's surface under q: its foot on the plane, or
// the cylinder surface point at q's angle and height.
TooN::Vector<3, double> footOnPlane(const PlaneParameters& plane, const TooN::Vector<3, double>& q);
TooN::Vector<3, double> footOnCylinder(const CylinderParameters& cylinder, const TooN::Vector<3, double>& q);

} // namespace measurement_targets
