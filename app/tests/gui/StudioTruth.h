#pragma once

// The bundled sequence's studio tied to a scan of it: the sequence's true
// camera poses place the scan in the studio, so a program test can ask which
// surface of the studio lies under a pixel of the 3D page's view and what
// the view drew there.

#include <QMatrix4x4>
#include <QPointF>

#include <optional>

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include "testsupport/synthetic/SyntheticScene.h"

class HvSceneViewItem;
class Scene;

namespace studiotruth {

using Vec3 = TooN::Vector<3, double>;

// Scan millimetres to studio millimetres, by key frame 0's true pose.
TooN::SIM3<double> studioFromScan(const Scene& scene);

// The scene point under view pixel (u, v) at camera depth d, from the view's
// scene-to-screen matrix (rows x w, y w, depth, w).
Vec3 sceneThroughPixel(const QMatrix4x4& m, double u, double v, double d);

// The depth the view drew at a pixel (millimetres, 0 for none), from its
// last read-back.
double renderedDepthAt(HvSceneViewItem& view, QPointF pixel);

// The studio's surface under a view pixel.
struct SurfaceUnderPixel {
    double cameraDepth = 0.0; // millimetres, as the view's depth
    Vec3 point = TooN::Zeros; // studio millimetres
    Vec3 normal = TooN::Zeros;
    int primitive = -1;
};
std::optional<SurfaceUnderPixel> surfaceUnderPixel(const synthetic::SyntheticScene& studio, const QMatrix4x4& m,
                                                   const TooN::SIM3<double>& toStudio, double u, double v);

} // namespace studiotruth
