// The scene view item's live view matrix and the scene points behind its
// latest depth patch. Both read the camera the interaction handler holds, the
// one the frames are drawn with, so that what QML places over the view and
// what the design comparison fits to lines up with the picture.

#include "ui/sceneview/HvSceneViewItem.h"

QMatrix4x4 HvSceneViewItem::getFullViewCameraMatrix() const
{
    return getCameraProjectionMatrix() * getCameraPoseMatrix();
}

void HvSceneViewItem::depthPatchPoints(std::vector<TooN::Vector<3, float>>& out) const
{
    const CVD::ImageRef size = latestDepthPatch_.patch.size();
    if (size.x <= 0 || size.y <= 0)
        return;
    const ViewInteractionHandler& handler = *viewInteractionHandler_;
    out = *ViewInteractionHandler::pointsFromDepthPatch(
        latestDepthPatch_, QSize(static_cast<int>(width()), static_cast<int>(height())), handler.cameraPose(),
        handler.viewScale());
}
