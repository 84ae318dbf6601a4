#include "app/DesignCompareViews.h"

#include <QMetaObject>

#include "app/QMLCreatedObjectsHolder.h"
#include "shell/InvokeAndWait.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvApiItem.h"
#include "ui/bridge/HvGeneralResources.h"
#include "ui/design/workflow/DesignCompareHandler.h"
#include "ui/design/workflow/PrimitivePickFitter.h"
#include "ui/sceneview/HvSceneViewItem.h"

namespace {

HvGeneralResources* designCompareResources()
{
    HvApiItem* api = qmlCreatedObjectsHolder().api();
    return api != nullptr ? api->generalResources() : nullptr;
}

// A scene view item shows the scan it loaded; the design view loads none
// and shows the scene the workflow hands it (the default's property).
DesignCompareHandler::ViewAccess sceneViewItemAccess()
{
    DesignCompareHandler::ViewAccess access = DesignCompareHandler::defaultViewAccess();
    const auto byProperty = access.lockEngine;
    const auto setProperty = access.shareEngine;
    access.lockEngine = [byProperty](QObject* view) -> boost::shared_ptr<TarnOperator> {
        if (auto* item = qobject_cast<HvSceneViewItem*>(view))
            if (boost::shared_ptr<TarnOperator> engine = item->scene().lock())
                return engine;
        return byProperty(view);
    };
    access.shareEngine = [setProperty](QObject* designView, QObject* scanView) {
        setProperty(designView, scanView);
        auto* design = qobject_cast<HvSceneViewItem*>(designView);
        if (design != nullptr && qobject_cast<HvSceneViewItem*>(scanView) != nullptr)
            design->showSceneOf(scanView);
    };
    // A scene view item tells a pick with its export transform, key frame
    // and measuring details; the workflow needs the point and the purpose.
    access.connectPicks = [](QObject* view, QObject* context,
                             DesignCompareHandler::ViewAccess::PickReceiver onPick) -> QMetaObject::Connection {
        auto* item = qobject_cast<HvSceneViewItem*>(view);
        if (item == nullptr)
            return {};
        return QObject::connect(item, &HvSceneViewItem::haveSamplePosition, context,
                                [onPick](Vector3 point, Aff3d, QPointF, int, int, int purpose, bool) {
                                    onPick(QVector3D(float(point.x()), float(point.y()), float(point.z())), purpose);
                                });
    };
    return access;
}

designpick::PickFitterHooks engineDetectionHooks()
{
    designpick::PickFitterHooks hooks;
    hooks.cameraPose = [](QObject* view) -> std::optional<TooN::SE3<double>> {
        // The camera the user orbits, from which the pick was read back.
        if (auto* item = qobject_cast<HvSceneViewItem*>(view))
            return item->viewInteractionHandler().cameraPose();
        return std::nullopt;
    };
    hooks.depthPatchPoints = [](QObject* view) {
        // The patch read back around the click that sent the pick.
        std::vector<TooN::Vector<3, float>> points;
        if (auto* item = qobject_cast<HvSceneViewItem*>(view))
            item->depthPatchPoints(points);
        return points;
    };
    hooks.preparedDetector = [](TarnOperator& engine) -> PrimitiveDetection::PrimitiveDetector* {
        HvGeneralResources* resources = designCompareResources();
        return resources != nullptr ? &resources->preparedPrimitiveDetector(engine, false) : nullptr;
    };
    // Picks arrive on the GUI thread; the engine-thread resources never
    // wait for the GUI thread, so waiting for them here cannot close a loop.
    hooks.onEngineThread = [](const std::function<void()>& work) {
        HvGeneralResources* resources = designCompareResources();
        if (resources == nullptr)
            work();
        else
            invokeAndWait(resources, work);
    };
    return hooks;
}

} // namespace

void installDesignCompareViewLinks()
{
    DesignCompareHandler::setViewAccess(sceneViewItemAccess());
    DesignCompareHandler::setPickFitter(designpick::makePrimitivePickFitter(engineDetectionHooks()));
}
