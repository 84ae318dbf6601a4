#pragma once

// A scan made from a generated sequence, tied to the generated scene's true
// geometry: the scan-to-scene transform found through the sequence's true
// camera poses, and what the 3D page's view shows under a pixel.

#include <QMatrix4x4>
#include <QPointF>

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include <optional>
#include <string>

#include "testsupport/synthetic/SyntheticScene.h"

class HvSceneViewItem;
class Scene;

namespace scangeometry {

using Vec3 = TooN::Vector<3, double>;

// Scan millimetres to scene millimetres, by key frame 0's true pose in the
// sequence the scan was made from.
TooN::SIM3<double> sceneFromScan(const Scene& scan, const std::string& sequenceFolder);

// The scan point under view pixel (u, v) at camera depth d (mm), from the
// view's scene-to-screen matrix (rows x w, y w, depth, w).
Vec3 scanPointThroughPixel(const QMatrix4x4& viewMatrix, double u, double v, double depth);
// The view pixel a scan point is drawn at (the inverse of the above).
QPointF viewPixelOf(const QMatrix4x4& viewMatrix, const Vec3& scanPoint);

// The depth the view drew at a pixel (mm, 0 for none), from its last
// read-back.
double renderedDepthAt(HvSceneViewItem& view, QPointF pixel);

// The generated scene's surface under a view pixel: the view's camera depth
// of it (mm) and the hit itself (scene metres).
struct SurfaceUnderPixel {
    double cameraDepth = 0.0;
    synthetic::SurfaceHit hit;
};
std::optional<SurfaceUnderPixel> surfaceUnderPixel(const synthetic::SyntheticScene& scene, const QMatrix4x4& viewMatrix,
                                                   const TooN::SIM3<double>& sceneFromScan, double u, double v);

} // namespace scangeometry
