// The scene view's part in comparing a scan with its design: how much of
// each it shows, the deviation colours, and the second view that shows the
// design of the scan the first view loaded.

#include "ui/sceneview/HvSceneViewItem.h"

#include <algorithm>
#include <cmath>

#include "core/Tlog.h"
#include "tracking/engine/TarnOperator.h"

void HvSceneViewItem::setDesignBlendFactor(float factor)
{
    // A blend outside [0, 1] would give opacities the drawing cannot mix.
    const float clamped = std::isfinite(factor) ? std::clamp(factor, 0.0f, 1.0f) : 0.0f;
    if (clamped == designBlendFactor_)
        return;
    designBlendFactor_ = clamped;
    emit designCompareDrawingChanged();
    makeDirtyForceRerender();
}

void HvSceneViewItem::setDrawDistanceHeatColors(bool draw)
{
    if (draw == drawDistanceHeatColors_)
        return;
    drawDistanceHeatColors_ = draw;
    emit designCompareDrawingChanged();
    makeDirtyForceRerender();
}

void HvSceneViewItem::setDistanceHeatMaxDist(float millimetres)
{
    if (!(millimetres > 0.0f) || millimetres == distanceHeatMaxDist_)
        return;
    distanceHeatMaxDist_ = millimetres;
    emit designCompareDrawingChanged();
    makeDirtyForceRerender();
}

void HvSceneViewItem::applyDesignCompareSettings(SceneRenderSettings& settings) const
{
    settings.setDesignBlend(designBlendFactor_);
    settings.designPicking = interactionPurpose_ == PickingDesignCompare;
    settings.distanceColouring = drawDistanceHeatColors_;
    settings.distanceLimit = distanceHeatMaxDist_;
}

void HvSceneViewItem::showSceneOf(QObject* scanView)
{
    auto* scan = qobject_cast<HvSceneViewItem*>(scanView);
    if (scan == nullptr || scan == this) {
        Tlog::line().markError() << "HvSceneViewItem::showSceneOf: no other scene view given." << std::endl;
        return;
    }
    // The scan view owns the scene: this view never saves nor releases it.
    isSecondaryScene_ = true;
    scene_ = scan->scene();
    const boost::shared_ptr<TarnOperator> engine = scene_.lock();
    if (engine)
        viewInteractionHandler_->onSceneLoaded(engine->viewRotation);
    forgetLastRenderedView();
    makeDirtyForceRerender();
}
