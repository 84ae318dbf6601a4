#pragma once

#include <array>
#include <vector>

#include <TooN/se3.h>
#include <TooN/sim3.h>

#include "imaging/Image.h"
#include "scene/measure/FillVolume.h"

// The fill volume: a plane fitted through a user-drawn outline, the outline
// triangulated in that plane, and the depth between the plane and the
// surface below it integrated over the outline's pixels in an orthographic
// view from above. Height and tilt changes recompute from the kept depth
// region. Runs on the GUI thread; every change is committed to the record
// under its mutex in one step, and a refused measurement changes nothing.
namespace fillvolume {

using Point = FillVolume::Point;

// left, right, bottom, top, near, far of the orthographic view (mm).
using ViewBounds = std::array<double, 6>;

// The plane through `points` (least squares) as a frame mapping plane to
// scene coordinates: x along (midpoint of the first two points) x normal (the
// first edge x normal when that is degenerate), the normal as z, pointing
// towards `viewerDirection` when that is not zero. Throws for fewer than
// three points or a degenerate outline.
TooN::SIM3<double> fitPlaneFrame(const std::vector<Point>& points,
                                 const TooN::Vector<3, double>& viewerDirection = TooN::Zeros);

// Measures the outline in the orthographic view (viewSize pixels, whose
// read-back depth `depth` must have that size). Refuses with an internal
// error, changing nothing, an outline that is invalid, of zero area, seen
// edge-on, or not wholly inside the view.
void findPlaneAndTriangulate(FillVolume& volume, const std::vector<Point>& points, const TooN::SE3<double>& viewPose,
                             const ViewBounds& bounds, CVD::ImageRef viewSize,
                             const CVD::Image<unsigned short>& depth);

// Whether one of the two edges meeting at point `index` crosses another edge
// of the closed outline. Changes nothing.
bool checkSelfIntersection(const std::vector<Point>& points, int index);

void changeHeight(FillVolume& volume, float heightMm);
// Degrees about the plane's x and y axes.
void changeRotation(FillVolume& volume, float degreesX, float degreesY);
// Drops the triangulation, height, tilts, normal and volume; the area stays.
void clear(FillVolume& volume);

// The constrained Delaunay triangulation of a simple polygon (x, y of each
// point; consecutive repeats dropped), three vertices per triangle. Throws for
// fewer than three distinct points or a self-crossing outline.
std::vector<Point> triangulatePolygon(FillVolume& volume, const std::vector<Point>& polygon);

} // namespace fillvolume
