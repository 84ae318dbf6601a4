#include "ui/geo/editor/ViewPatches.h"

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
