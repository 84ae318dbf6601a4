#include "ui/geo/editor/ViewPatches.h"

#include <algorithm>

namespace {

// The scene point of view pixel (u, v) at view depth d.
PatchPoint unprojectViewPixel(const EditorDepthPatch& patch, QSize frameSize, const TooN::SE3<double>& pose, double viewScale,
                            int u, int v, double d)
{
    const double cx = frameSize.width() / 2.0;
    const double cy = frameSize.height() / 2.0;
    const double spread = patch.orthographic ? viewScale / patch.focalLength : d / patch.focalLength;
    const TooN::Vector<3, double> inCamera = TooN::makeVector((u - cx) * spread, (v - cy) * spread, d);
    const TooN::Vector<3, double> inScene = pose.inverse() * inCamera;
    return TooN::makeVector(static_cast<float>(inScene[0]), static_cast<float>(inScene[1]),
                            static_cast<float>(inScene[2]));
}

bool canUnproject(const EditorDepthPatch& patch, QSize frameSize)
{
    return patch.hasDepth() && patch.focalLength > 0.0f && frameSize.width() > 0 && frameSize.height() > 0;
}

// The surface around the press, which the plane must hold: of the pixels
// with depth within this many pixels of the centre (about a fingertip's width
// in the view), at least this share must lie on the plane. Pressed on an edge
// between two surfaces, they split the neighbourhood about in half; pixels
// without depth (nothing drawn there) count for neither, so a press beside a
// table's outline onto empty space still finds the table.
constexpr int kPressNeighbourhoodRadius = 8;
constexpr double kPressNeighbourhoodShareOnPlane = 0.75;

TooN::Vector<3, double> toDouble(const PatchPoint& p) { return TooN::makeVector<double>(p[0], p[1], p[2]); }

} // namespace

std::shared_ptr<std::vector<PatchPoint>> pointsFromDepthPatch(const EditorDepthPatch& patch, QSize frameSize,
                                                            const TooN::SE3<double>& pose, double viewScale)
{
    auto points = std::make_shared<std::vector<PatchPoint>>();
    if (!canUnproject(patch, frameSize))
        return points;
    for (int py = 0; py < patch.depth.size().y; ++py)
        for (int px = 0; px < patch.depth.size().x; ++px) {
            const unsigned short d = patch.depth[CVD::ImageRef(px, py)];
            if (d != 0)
                points->push_back(unprojectViewPixel(patch, frameSize, pose, viewScale, patch.x + px, patch.y + py, d));
        }
    return points;
}

std::optional<PatchPoint> pickPointFromDepthPatch(const EditorDepthPatch& patch, QSize frameSize,
                                                const TooN::SE3<double>& pose, double viewScale)
{
    if (!canUnproject(patch, frameSize))
        return std::nullopt;
    const CVD::ImageRef centre(patch.depth.size().x / 2, patch.depth.size().y / 2);
    const unsigned short d = patch.depth[centre];
    if (d == 0)
        return std::nullopt;
    return unprojectViewPixel(patch, frameSize, pose, viewScale, patch.x + centre.x, patch.y + centre.y, d);
}

PlaneUnderPress planeUnderPress(const EditorDepthPatch& patch, QSize frameSize, const TooN::SE3<double>& pose,
                                double viewScale, const RobustPlaneFitSettings& settings)
{
    PlaneUnderPress result;
    const std::optional<PatchPoint> pressed = pickPointFromDepthPatch(patch, frameSize, pose, viewScale);
    if (!pressed) {
        result.whyNone = "there is no depth under the pressed point";
        return result;
    }
    const std::shared_ptr<std::vector<PatchPoint>> points = pointsFromDepthPatch(patch, frameSize, pose, viewScale);
    PlaneEquation plane;
    std::vector<PatchPoint> inliers;
    if (!fitPlaneHoldingPoint(settings, *points, toDouble(*pressed), plane, inliers)) {
        result.whyNone = "no plane of the patch holds the pressed point";
        return result;
    }
    const auto onPlane = [&](const PatchPoint& p) {
        return distanceToPlane(plane, toDouble(p)) <= settings.inlierDistance;
    };
    const CVD::ImageRef size = patch.depth.size();
    const CVD::ImageRef centre(size.x / 2, size.y / 2);
    int around = 0, aroundOnPlane = 0;
    for (int dy = -kPressNeighbourhoodRadius; dy <= kPressNeighbourhoodRadius; ++dy)
        for (int dx = -kPressNeighbourhoodRadius; dx <= kPressNeighbourhoodRadius; ++dx) {
            const CVD::ImageRef at(centre.x + dx, centre.y + dy);
            const bool inPatch = at.x >= 0 && at.y >= 0 && at.x < size.x && at.y < size.y;
            if (dx * dx + dy * dy > kPressNeighbourhoodRadius * kPressNeighbourhoodRadius || !inPatch)
                continue;
            const unsigned short d = patch.depth[at];
            if (d == 0)
                continue;
            ++around;
            if (onPlane(unprojectViewPixel(patch, frameSize, pose, viewScale, patch.x + at.x, patch.y + at.y, d)))
                ++aroundOnPlane;
        }
    if (aroundOnPlane < kPressNeighbourhoodShareOnPlane * around) {
        result.whyNone = "the pressed point lies on an edge: " + std::to_string(aroundOnPlane) + " of the " +
                         std::to_string(around) + " pixels around it lie on the plane that holds it";
        return result;
    }
    // Every point of the patch on that plane, not only those the fit kept:
    // the constraint's own fit and its highlight take them all.
    std::copy_if(points->begin(), points->end(), std::back_inserter(result.points), onPlane);
    return result;
}
