/*
 * Unprojects one chosen pixel of a rendered depth patch into a scan point, and leaves the output
 * point untouched when it returns false.
 */
#include "render/RenderedDepthPick.h"

#include <algorithm>
#include <cmath>

#include "scene/annotations/SceneAnnotation.h"

namespace {
// The weight of distance from the centre when choosing the surface pixel.
constexpr float kCentreWeight = 0.2f;
} // namespace

bool pickPointInRenderedDepth(const CVD::BasicImage<unsigned short>& patch, float fieldOfView,
                              const TooN::SE3<double>& viewPose, double orbitDistance, float orthoBlend,
                              TooN::Vector<3, double>& point, CVD::ImageRef patchOrigin, CVD::ImageRef viewSize)
{
    if (viewSize.x <= 0 || viewSize.y <= 0 || patch.size().x <= 0 || patch.size().y <= 0)
        return false;
    CVD::ImageRef found;
    if (!pickClosestDepthPixel(patch, CVD::ImageRef(patch.size().x / 2, patch.size().y / 2), found, kCentreWeight))
        return false;
    const double depth = patch[found];
    // Dividing by 360 halves the angle and goes with M_PI to radians: 90 degrees across 640 pixels
    // gives f = 320, used for both axes.
    const double f = (viewSize.x / 2.0) / std::tan(fieldOfView * M_PI / 360.0);
    const double cx = viewSize.x / 2.0 - 0.5, cy = viewSize.y / 2.0 - 0.5;
    const double u = patchOrigin.x + found.x, v = patchOrigin.y + found.y;
    const double blend = std::clamp(static_cast<double>(orthoBlend), 0.0, 1.0);
    // With u - cx = 160 and f = 320, depth 1000 gives 500 sideways in perspective; fully
    // orthographic with orbit distance 2000, it gives 1000 at any depth.
    const double lateralScale = (1.0 - blend) * depth + blend * orbitDistance;
    const TooN::Vector<3, double> inView =
        TooN::makeVector((u - cx) / f * lateralScale, (v - cy) / f * lateralScale, depth);
    point = viewPose.inverse() * inView;
    return true;
}
