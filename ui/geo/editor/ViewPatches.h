#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMetaType>
#include <QSize>
#include <TooN/TooN.h>
#include <TooN/se3.h>

#include "imaging/Image.h"
#include "imaging/PlaneFitting.h"

// What a scene view reads back around a pressed point, and the scene points
// behind it. The editor of the user coordinate system fits planes to these
// points; the view (above it) fills the patches.

// A scene point of a patch, as the plane fits of the user coordinate system
// take it.
using PatchPoint = TooN::Vector<3, float>;

// The depth under a patch of the view as the editor fits planes to it: view
// depth along the viewing axis in scene units (0: nothing drawn there), with
// the view camera's focal length in pixels; an orthographic view spreads
// pixels by viewScale / focalLength.
struct EditorDepthPatch {
    int x = 0;  // top-left pixel of the patch in the view
    int y = 0;
    CVD::Image<unsigned short> depth;
    float focalLength = 0.0f;
    bool orthographic = false;

    bool hasDepth() const { return depth.size().x > 0 && depth.size().y > 0; }
};

// 32-bit RGBA pixels with a row stride in pixels.
struct ColorPatch {
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// The scene points of all pixels of the patch that have depth; pose maps scene
// points into the view camera, viewScale is the orbit distance.
std::shared_ptr<std::vector<PatchPoint>> pointsFromDepthPatch(const EditorDepthPatch& patch, QSize frameSize,
                                                            const TooN::SE3<double>& pose, double viewScale);
// The scene point of the patch's centre pixel; empty when it has no depth.
std::optional<PatchPoint> pickPointFromDepthPatch(const EditorDepthPatch& patch, QSize frameSize,
                                                const TooN::SE3<double>& pose, double viewScale);

// The surface a long press defines a plane on: the patch's points on the
// plane that holds the pressed point (the patch's centre pixel) and the
// surface around it, found with the robust fit of `settings`. A patch may
// hold a larger plane beside the pressed one (the wall behind a table top):
// that one is passed over. Empty, with the reason in `whyNone`, when there is
// no depth under the press, no plane holds it, or the press lies on an edge,
// where the surface around it is not one plane.
struct PlaneUnderPress {
    std::vector<PatchPoint> points;
    std::string whyNone;
};
PlaneUnderPress planeUnderPress(const EditorDepthPatch& patch, QSize frameSize, const TooN::SE3<double>& pose,
                                double viewScale, const RobustPlaneFitSettings& settings);

Q_DECLARE_METATYPE(EditorDepthPatch)
Q_DECLARE_METATYPE(ColorPatch)
Q_DECLARE_METATYPE(PatchPoint)
Q_DECLARE_METATYPE(std::vector<PatchPoint>)
