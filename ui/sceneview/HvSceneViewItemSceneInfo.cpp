// The scene view item's facts about the engine and the shown scan that QML
// binds to (the key-frame limit, whether a design is placed), and the
// photographs' frusta: whether they are drawn, and the note to the frusta
// model when a frame changed their occlusion or visibility.

#include "ui/sceneview/HvSceneViewItem.h"

#include "core/GuardedValue.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "scene/Scene.h"
#include "tracking/engine/TarnOperator.h"

void HvSceneViewItem::connectSceneInfoSignals()
{
    // The design comparison announces a placed or removed design; a newly
    // loaded scan's own design data is announced when the view takes it over.
    connect(this, &HvSceneViewItem::designCSYChanged, this, &HvSceneViewItem::hasDesignCoordinatesChanged);
    connect(this, &HvSceneViewItem::showHiResShotFrustaChanged, this, &HvSceneViewItem::makeDirtyUsePrerender);
}

int HvSceneViewItem::maxNumQuinces() const
{
    return GSGlobals::instance().mSceneSizeLimit;
}

bool HvSceneViewItem::hasDesignCoordinates() const
{
    const boost::shared_ptr<TarnOperator> engine = scene_.lock();
    if (!engine)
        return false;
    try {
        GuardedValue<SceneDesignData>::ReadAccess design(engine->sceneModel().mShared.designData);
        return design->designPose.has_value();
    } catch (const std::exception& error) {
        // The scan is being torn down: as without a scan.
        Tlog::verboseLine() << "HvSceneViewItem::hasDesignCoordinates: " << error.what() << std::endl;
        return false;
    }
}

void HvSceneViewItem::setShowingHiResShotFrusta(bool shown)
{
    if (showingHiResShotFrusta_.exchange(shown) == shown)
        return;
    emit showHiResShotFrustaChanged();
}

void HvSceneViewItem::reportHiResShotFrustaChanges(const boost::weak_ptr<TarnOperator>& scene)
{
    const boost::shared_ptr<TarnOperator> engine = scene.lock();
    if (!engine)
        return;
    bool changed = false;
    {
        GuardedValue<SceneHiResShotSet>::ReadAccess shots(engine->sceneModel().mShared.hiResShots);
        for (const HiResShot& shot : shots->shots)
            if (shot.occlusionChanged.load() || shot.visibilityChanged.load()) {
                changed = true;
                break;
            }
    }
    // Emitted on the render thread; the model's connection delivers it queued.
    if (changed)
        emit informQtModelThatHiResImageFrustaChanged();
}
