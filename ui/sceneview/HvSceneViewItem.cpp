/*
 * Wires up the scan view and serves the facts of the shown scan: stair-case summary, fill-volume
 * results and coordinate transform. Loading drives it: onFileLoaded stores the weak scan pointer,
 * tells the models to reset, replays or starts the journal, then asks for a full redraw. Getters
 * share that pointer and lock it per call, so the scan can go between two calls. Most answer with
 * an empty value then, while activeCoordSystemTransform throws.
 */
#include "ui/sceneview/HvSceneViewItem.h"

#include <algorithm>


#include "core/InternalError.h"
#include "core/Tlog.h"
#include "measure/fillvolume/FillVolumeMeasurement.h"
#include "scene/Scene.h"
#include "scene/io/SaveState.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/sceneview/StairCaseSummary.h"
#include "ui/bridge/HvApiItem.h"
#include "ui/sceneview/TarnOperatorLock.h"

HvSceneViewItem::HvSceneViewItem(QQuickItem* parent) : QQuickFramebufferObject(parent)
{
    // Registered by name so that queued signals and calls by method name can carry these types as
    // arguments.
    qRegisterMetaType<Vector3>("Vector3");
    qRegisterMetaType<Aff3d>("Aff3d");
    qRegisterMetaType<boost::weak_ptr<TarnOperator>>("boost::weak_ptr<TarnOperator>");
    qRegisterMetaType<SceneState>("SceneState");
    qRegisterMetaType<Vector3f>("Vector3f");
    qRegisterMetaType<std::vector<Vector3f>>("std::vector<Vector3f>");
    qRegisterMetaType<DepthPatch>("DepthPatch");
    qRegisterMetaType<SceneColorPatch>("SceneColorPatch");
    setUpViewInteractionHandler();
    setUpFlightsAndRequests();
    connectCropAndFilterTools();
    connectSceneInfoSignals();
    connectDrawOptions();
    // Runs last, so the hook gets an item whose handler and connections are already set up; an
    // empty hook is skipped.
    if (constructionHook())
        constructionHook()(*this);
}

// Accepts null to detach. The item does not own the journal: the old one is only disconnected,
// never deleted.
void HvSceneViewItem::setSaveState(SaveState* journal)
{
    if (saveState_ == journal)
        return;
    if (saveState_ != nullptr)
        disconnect(saveState_, nullptr, this, nullptr);
    // connectJournalPlayback takes no argument, so the member must hold the new journal before it
    // runs.
    saveState_ = journal;
    connectJournalPlayback();
    emit saveStateChanged();
}

void HvSceneViewItem::setCoordSystemCode(int code)
{
    if (coordSystemCode_ == code)
        return;
    coordSystemCode_ = code;
    emit coordSystemCodeChanged();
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
    // Cleared before the lock below, so the loading state also ends when the scan is already gone.
    setSceneIsLoading(false);
    scene_ = std::move(scene);
    // This strong pointer is held to the end of the function, so the scan cannot disappear between
    // the signals and the steps that use it.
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
    listenToUnsavedChanges(*engine);
    emit sceneLoadingChanged();
    emit sceneChanged();
    emit ibrChanged();
    emit hasPrincipalPlaneAnalysisChanged();
    emit haveAprilTagsFromScanningChanged();
    emit lockViewAxisChanged();
    emit hasDesignCoordinatesChanged();
    emit sceneHasUnsavedChangesChanged();
    // Key frames without weight data cannot be filtered by quality.
    qtsFilterEnabled_ = state.minWeightVersion != 0;
    emit qtsFilterEnabledChanged();
    emit processedChanged();
    takeOverSceneCoordinateSystem(*engine);
    replayOrStartJournal();
    // Without this, the next settled frame could be compared with a view drawn for the previous
    // scan and be taken for unchanged.
    forgetLastRenderedView();
    makeDirtyForceRerender();
    emit sceneLoadingDone();
    // Whether the scan is optimised comes with the scan: a page that asked
    // before it arrived offers or hides "Optimise" by the answer.
    emit processedChanged();
    // Comes after the journal's replay loop has run to its end.
    startAutomaticSave(*engine);
}

// Does one or the other: a journal with waiting steps is replayed and gets no new scene record,
// while one with nothing to replay is started with the scan's name.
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

// --- stair-case summary

std::optional<StairCaseSnapshot> HvSceneViewItem::stairCaseSnapshot() const
{
    const boost::shared_ptr<TarnOperator> engine = scene_.lock();
    if (!engine)
        return std::nullopt;
    return engine->stairCaseSnapshot();
}

int HvSceneViewItem::targetNumLandings() const
{
    const std::optional<StairCaseSnapshot> state = stairCaseSnapshot();
    return state ? state->targetLandings : 0;
}

QVariant HvSceneViewItem::planeClusters() const
{
    // One snapshot supplies both the counts and the target, so the two belong to the same moment.
    const std::optional<StairCaseSnapshot> state = stairCaseSnapshot();
    return state ? stairCaseClusterCounts(state->clusterPlaneCounts, state->targetLandings)
                 : stairCaseClusterCounts({}, 0);
}

int HvSceneViewItem::completedNumLandings() const
{
    const std::optional<StairCaseSnapshot> state = stairCaseSnapshot();
    return state ? completedStairCaseLandings(state->clusterPlaneCounts) : 0;
}

// Gives -1 without a positive target (also without a scan) and 0 while the first count is below
// the target. With target 3, counts 3,3,3,3,3 give 1; 3,3,2,3,3 give 2, as one count differs;
// 4,3,3,3,3 give 3 + 1 = 4.
int HvSceneViewItem::stairCaseLandingsStatus() const
{
    const std::optional<StairCaseSnapshot> state = stairCaseSnapshot();
    const int target = state ? state->targetLandings : 0;
    if (target <= 0)
        return -1;
    // A target above 0 can only come from a snapshot, so state holds a value from here on.
    const QVariantList counts = stairCaseClusterCounts(state->clusterPlaneCounts, target);
    const int floors = counts.isEmpty() ? 0 : counts.front().toInt();
    if (floors < target)
        return 0;
    const auto matching = std::count_if(counts.begin(), counts.end(),
                                        [&](const QVariant& count) { return count.toInt() == target; });
    return (floors == target ? 1 : 3) + (matching != counts.size() ? 1 : 0);
}

QString HvSceneViewItem::stairCaseStatusString() const
{
    const boost::shared_ptr<TarnOperator> engine = scene_.lock();
    if (!engine)
        return QString();
    // An engine that cannot tell its state (no relocaliser for a scan that
    // was only loaded) shows the invalid state rather than failing the view.
    try {
        return stairCaseStatusString_Helper(engine->trackingState());
    } catch (const std::exception& error) {
        Tlog::verboseLine() << "HvSceneViewItem::stairCaseStatusString: " << error.what() << std::endl;
        return stairCaseStatusString_Helper(-1);
    }
}

QString HvSceneViewItem::stairCaseStatusString_Helper(int status) const
{
    return stairCaseStatusText(status);
}

// --- camera

void HvSceneViewItem::setLastFrameDepth(const CVD::Image<unsigned short>& depth)
{
    lastFrameDepth_ = depth;
}

// --- fill volume

namespace {

// Keeps the order, so an index into the Qt list means the same point in the result.
std::vector<FillVolume::Point> toPoints(const QVector<QVector3D>& points)
{
    std::vector<FillVolume::Point> out;
    out.reserve(static_cast<std::size_t>(points.size()));
    for (const QVector3D& p : points)
        out.push_back({p.x(), p.y(), p.z()});
    return out;
}

} // namespace

// Narrowed to float, which is coarse for large volumes: near one cubic metre (1e9 cubic
// millimetres) neighbouring values lie 64 apart.
float HvSceneViewItem::fillVolumeMm3() const
{
    const boost::shared_ptr<TarnOperator> engine = scene_.lock();
    if (!engine)
        return 0.0f;
    const FillVolume& volume = engine->sceneModel().mFillVolume;
    // Declared after engine and so released before it: if this is the last strong pointer, the
    // mutex is unlocked before the scan that contains it is destroyed.
    std::lock_guard<std::mutex> hold(volume.mutex());
    return static_cast<float>(volume.volumeMm3);
}

// Takes the lock separately from fillVolumeMm3, so a change between the two calls can give a
// volume and an area of different states.
float HvSceneViewItem::fillVolumeTopAreaMm2() const
{
    const boost::shared_ptr<TarnOperator> engine = scene_.lock();
    if (!engine)
        return 0.0f;
    const FillVolume& volume = engine->sceneModel().mFillVolume;
    std::lock_guard<std::mutex> hold(volume.mutex());
    return static_cast<float>(volume.topAreaMm2);
}

bool HvSceneViewItem::fillVolumeCheckSelfIntersection(QVector<QVector3D> points, int index) const
{
    // Three points or fewer form at most a triangle, whose sides cannot cross; this answer needs
    // no scan.
    if (points.size() < 4)
        return false;
    // Called only for its exception when no scan is held; the check itself works on the given
    // points alone.
    lockTarnOperatorOrThrow(scene_);
    return fillvolume::checkSelfIntersection(toPoints(points), index);
}
