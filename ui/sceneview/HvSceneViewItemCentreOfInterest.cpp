// The scene view item's crosshair mode: the renderer picks the surface point
// under the view's centre after each settled frame, and the item hands it to
// QML as the projected centre of interest.
//
// The pick is read on the render thread, inside renderDone, but the item's
// members belong to the GUI thread (QML reads them through the property
// READs at any time). So the render thread only copies the engine's record
// and queues it; the GUI thread stores it and emits.

#include "ui/sceneview/HvSceneViewItem.h"

#include <cmath>

#include "core/Tlog.h"
#include "scene/Scene.h"
#include "shell/InvokeAndWait.h"
#include "tracking/engine/TarnOperator.h"

namespace {

// Float properties compare unequal when either value is NaN, so that a NaN
// written from QML is never swallowed as "unchanged".
bool sameCentreOfInterest(const QVector3D& a, const QVector3D& b)
{
    for (int i = 0; i < 3; ++i)
        if (std::isnan(a[i]) || std::isnan(b[i]) || a[i] != b[i])
            return false;
    return true;
}

} // namespace

void HvSceneViewItem::setCrosshairModeActive(bool active)
{
    if (crosshairModeActive_ == active)
        return;
    crosshairModeActive_ = active;
    emit crosshairModeActiveChanged();
    // The overlays change; the scan image does not.
    makeDirtyUsePrerender();
}

void HvSceneViewItem::setProjectedCOIValid(bool valid)
{
    if (projectedCOIValid_ == valid)
        return;
    projectedCOIValid_ = valid;
    emit projectedCOIValidChanged();
}

void HvSceneViewItem::setProjectedCOI(const QVector3D& point)
{
    if (sameCentreOfInterest(projectedCOI_, point))
        return;
    projectedCOI_ = point;
    emit projectedCOIChanged();
}

void HvSceneViewItem::queueProjectedCentreOfInterest(const SceneViewFrameSettings& settings)
{
    if (!settings.render.centreOfInterestPick)
        return;
    // The scan as the synchronise step saw it: scene_ itself is the GUI
    // thread's.
    const boost::shared_ptr<TarnOperator> engine = renderSnapshot_.scene.lock();
    if (!engine)
        return;
    bool valid = false;
    QVector3D point;
    try {
        GuardedValue<SceneCentreOfInterest>::ReadAccess centre(engine->sceneModel().mShared.centreOfInterest);
        valid = centre->valid;
        point = QVector3D(float(centre->point[0]), float(centre->point[1]), float(centre->point[2]));
    } catch (const std::exception& error) {
        // The scan is being torn down: there is no centre to show.
        Tlog::verboseLine() << "The centre of interest could not be read: " << error.what() << std::endl;
    }
    // Posted to the item: dropped with the item if it goes first.
    invokeLater(this, [this, valid, point] { applyProjectedCentreOfInterest(valid, point); });
}

void HvSceneViewItem::applyProjectedCentreOfInterest(bool valid, const QVector3D& point)
{
    const bool wasValid = projectedCOIValid_;
    projectedCOIValid_ = valid;
    if (valid != wasValid)
        emit projectedCOIValidChanged();
    if (!valid)
        return;
    // Each settled frame reports its pick, also an unchanged one: QML places
    // the crosshair from it.
    projectedCOI_ = point;
    emit projectedCOIChanged();
}
