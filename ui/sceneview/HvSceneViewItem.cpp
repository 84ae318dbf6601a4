#include "ui/sceneview/HvSceneViewItem.h"

#include <algorithm>


#include "core/InternalError.h"
#include "core/Tlog.h"
#include "scene/Scene.h"
#include "scene/io/SaveState.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvApiItem.h"
#include "ui/sceneview/TarnOperatorLock.h"

HvSceneViewItem::HvSceneViewItem(QQuickItem* parent) : QQuickFramebufferObject(parent)
{
    qRegisterMetaType<Vector3>("Vector3");
    qRegisterMetaType<Aff3d>("Aff3d");
    qRegisterMetaType<boost::weak_ptr<TarnOperator>>("boost::weak_ptr<TarnOperator>");
    qRegisterMetaType<SceneState>("SceneState");
    setUpViewInteractionHandler();
}

void HvSceneViewItem::setSaveState(SaveState* journal)
{
    if (saveState_ == journal)
        return;
    if (saveState_ != nullptr)
        disconnect(saveState_, nullptr, this, nullptr);
    saveState_ = journal;
    connectJournalPlayback();
    emit saveStateChanged();
}

void HvSceneViewItem::setInteractionPurpose(int purpose)
{
    if (interactionPurpose_ == purpose)
        return;
    interactionPurpose_ = purpose;
    emit interactionPurposeChanged();
}

void HvSceneViewItem::setCoordSystemCode(int code)
{
    if (coordSystemCode_ == code)
        return;
    coordSystemCode_ = code;
    emit coordSystemCodeChanged();
}

void HvSceneViewItem::setIsMeasuring(bool isMeasuring)
{
    setInteractionPurpose(isMeasuring ? Measuring : NoInteraction);
}

TooN::SE3<double> HvSceneViewItem::activeCoordSystemTransform() const
{
    const boost::shared_ptr<TarnOperator> engine = lockTarnOperatorOrThrow(scene_);
    return engine->sceneModel().getCoordinateTransform(coordSystemCode_);
}

void HvSceneViewItem::makeDirtyUsePrerender()
{
    markDirty(1);
}

void HvSceneViewItem::onFileLoaded(boost::weak_ptr<TarnOperator> scene, SceneState state)
{
    Tlog::line() << "File loaded (IsPP: " << (state.postProcessed ? 1 : 0)
                 << ", MinWeightDataVersion: " << int(state.minWeightVersion) << ")." << std::endl;
    setSceneIsLoading(false);
    scene_ = std::move(scene);
    const boost::shared_ptr<TarnOperator> engine = scene_.lock();
    if (!engine) {
        // Dropped by the engine thread before the announcement arrived:
        // nothing to show and nothing to save.
        Tlog::line().markError() << "The announced scan is gone before the view could show it." << std::endl;
        if (api_ != nullptr)
            api_->onReceivedStopProgress(1);
        return;
    }
    Tlog::line() << "The view takes the scan over: view " << int(width()) << " x " << int(height())
                 << (isVisible() ? ", visible" : ", hidden") << (window() != nullptr ? ", in a window." : ", no window.")
                 << std::endl;
    viewInteractionHandler_->onSceneLoaded(engine->viewRotation);
    emit informQtModelThatAnnotationsChanged(true);
    emit informQtModelThatMeasurementsChanged(true);
    replayOrStartJournal();
    lastRenderedViewScale_ = -1.0;
    makeDirtyForceRerender();
    emit sceneLoadingDone();
    startAutomaticSave(*engine);
}

void HvSceneViewItem::replayOrStartJournal()
{
    if (saveState_ == nullptr)
        return;
    if (saveState_->requiresPlayback()) {
        // Each step's handlers run here, on the GUI thread; playbackOne always
        // consumes a record, so the loop ends.
        while (saveState_->requiresPlayback())
            saveState_->playbackOne();
        return;
    }
    const boost::shared_ptr<TarnOperator> engine = scene_.lock();
    if (engine)
        saveState_->pushScene(engine->sceneModel().mName);
}
