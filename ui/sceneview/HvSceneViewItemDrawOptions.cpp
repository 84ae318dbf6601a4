// What the scene view draws of the scan it shows and what it reports back
// after each frame: the drawing switches QML sets (measurements, annotations,
// primitives, fill volume, dimensioning, axes, the user coordinate system's
// constraints), their share of the render settings together with the crop and
// filter preview and the debug lines, the occlusion reports the label models
// follow, the scan's busy flag, image-based rendering, activity, and the
// mouse state QML reads.

#include "ui/sceneview/HvSceneViewItem.h"

#include <mutex>

#include "core/GuardedValue.h"
#include "core/Tlog.h"
#include "render/SceneRenderer.h"
#include "scene/Scene.h"
#include "scene/io/SaveState.h"
#include "tracking/engine/TarnOperator.h"
#include "scene/annotations/SceneAnnotation.h"
#include "ui/bridge/HvApiItem.h"
#include "scene/measure/SceneMeasurementSet.h"

namespace {

// One taker serves every view in the process. As a local static it is built on first use, so it
// can be set during start-up regardless of initialisation order; until then it is empty and
// callers must test it.
HvSceneViewItem::PlaneConstraintPointsTaker& planeConstraintPointsTaker()
{
    static HvSceneViewItem::PlaneConstraintPointsTaker taker;
    return taker;
}

// The occlusion states last reported, once per process: two views showing the
// same state report it once. Render threads of two windows may meet here.
struct ReportedOcclusion
{
    std::mutex mutex;
    // Starting from false, a first frame in which nothing is hidden reports nothing.
    std::array<bool, 3> axisTips{false, false, false};
    std::array<bool, 8> boxCorners{};
};

ReportedOcclusion& reportedOcclusion()
{
    static ReportedOcclusion reported;
    return reported;
}

// The common body of most property setters here. The member is written before the signal, so a
// slot or binding that reads the property back sees the new value, and an equal value stops here,
// which also ends binding loops. Member and value must have the same type, or T cannot be deduced.
template <typename T, typename Signal>
void storeAndSignal(HvSceneViewItem* item, T& member, T value, Signal signal)
{
    if (member == value)
        return;
    member = value;
    emit(item->*signal)();
}

bool measurementBeingEditedChanged(const SceneMeasurementSet& set)
{
    // Falls back to the measurement in progress when the selection is -1, past the end or an empty
    // entry: index 2 with two measurements looks at inProgress.
    const int selected = set.selectedIndex;
    const SceneMeasurementPointToPoint* edited = &set.inProgress;
    if (selected >= 0 && selected < int(set.measurements.size()) && set.measurements[std::size_t(selected)])
        edited = set.measurements[std::size_t(selected)].get();
    return edited->endChanged[0] || edited->endChanged[1];
}

bool anyAnnotationChanged(const SceneAnnotationSet& set)
{
    for (const auto& annotation : set.annotations)
        if (annotation && annotation->changed)
            return true;
    return false;
}

} // namespace

void HvSceneViewItem::connectDrawOptions()
{
    // These setters request no redraw themselves; the connection does it. The signals share one
    // list only because they have the same signature, so one with a parameter needs its own
    // connect.
    for (auto signal : {&HvSceneViewItem::drawCoordAxesChanged, &HvSceneViewItem::drawAxisLengthChanged,
                        &HvSceneViewItem::drawUserCoordinateSystemConstraintsChanged,
                        &HvSceneViewItem::dimensioningDrawOptionsChanged})
        connect(this, signal, this, &HvSceneViewItem::makeDirtyUsePrerender);
    connect(this, &HvSceneViewItem::activeChanged, this, &HvSceneViewItem::onActiveChanged);
}

void HvSceneViewItem::setPlaneConstraintPointsTaker(PlaneConstraintPointsTaker taker)
{
    // Replaces the taker for all views. An empty one is allowed and turns the collecting of points
    // off, since applyCoordinateConstraints tests it before each call.
    planeConstraintPointsTaker() = std::move(taker);
}

// --- drawing switches

void HvSceneViewItem::setDrawAnnotations(bool draw)
{
    // There is no test for an unchanged value, so each write asks for a redraw; the same holds for
    // the measurements.
    drawAnnotations_ = draw;
    makeDirtyUsePrerender();
}

void HvSceneViewItem::setDrawMeasurements(bool draw)
{
    drawMeasurements_ = draw;
    makeDirtyUsePrerender();
}

void HvSceneViewItem::setRenderFillVolume(bool render)
{
    // This switch and those for planes and cylinders only store the value; applyDrawOptions picks
    // it up when the next frame's settings are filled in.
    renderFillVolume_ = render;
}

void HvSceneViewItem::setRenderPlanes(bool render)
{
    renderPlanes_ = render;
}

void HvSceneViewItem::setRenderCylinders(bool render)
{
    renderCylinders_ = render;
}

void HvSceneViewItem::setNumberOfPoints(int count)
{
    storeAndSignal(this, numberOfPoints_, count, &HvSceneViewItem::numberOfPointsChanged);
}

void HvSceneViewItem::setDrawCoordAxes(int code)
{
    storeAndSignal(this, drawCoordAxes_, code, &HvSceneViewItem::drawCoordAxesChanged);
}

void HvSceneViewItem::setDrawAxisLength(float millimetres)
{
    // NaN never equals itself, so a NaN write always signals.
    if (drawAxisLength_ == millimetres)
        return;
    drawAxisLength_ = millimetres;
    emit drawAxisLengthChanged();
}

void HvSceneViewItem::setContinuousViewSettingIsChanging(bool changing)
{
    storeAndSignal(this, continuousViewSettingIsChanging_, changing, &HvSceneViewItem::continuousViewSettingHasChanged);
}

void HvSceneViewItem::setDrawDimensioningFloorInlier(bool draw)
{
    storeAndSignal(this, drawDimensioningFloorInlier_, draw, &HvSceneViewItem::dimensioningDrawOptionsChanged);
}

void HvSceneViewItem::setDrawDimensioningFloorOutlier(bool draw)
{
    storeAndSignal(this, drawDimensioningFloorOutlier_, draw, &HvSceneViewItem::dimensioningDrawOptionsChanged);
}

void HvSceneViewItem::setDrawDimensioningFiltered(bool draw)
{
    storeAndSignal(this, drawDimensioningFiltered_, draw, &HvSceneViewItem::dimensioningDrawOptionsChanged);
}

void HvSceneViewItem::setDrawDimensioningBox(bool draw)
{
    storeAndSignal(this, drawDimensioningBox_, draw, &HvSceneViewItem::dimensioningDrawOptionsChanged);
}

void HvSceneViewItem::setDrawUserCoordinateSystemConstraints(bool draw)
{
    storeAndSignal(this, drawUserCoordinateSystemConstraints_, draw,
                   &HvSceneViewItem::drawUserCoordinateSystemConstraintsChanged);
}

// --- the render settings of what the scan holds (render thread, GUI thread blocked)

void HvSceneViewItem::applyDrawOptions(SceneRenderSettings& settings)
{
    // The second copy decides after the frame whether reportOcclusionChanges looks at the axis
    // tips: a negative code skips them.
    settings.axesCode = drawCoordAxes_;
    settings.axesCodeForVisibility = drawCoordAxes_;
    settings.axisLength = drawAxisLength_;
    settings.drawConstraints = drawUserCoordinateSystemConstraints_;
    settings.drawFloorInliers = drawDimensioningFloorInlier_;
    settings.drawFloorOutliers = drawDimensioningFloorOutlier_;
    settings.drawFilteredPoints = drawDimensioningFiltered_;
    settings.drawDimensioningBox = drawDimensioningBox_;
    settings.showMeasurements = drawMeasurements_;
    settings.showAnnotations = drawAnnotations_;
    settings.renderPlanes = renderPlanes_;
    settings.renderCylinders = renderCylinders_;
    settings.renderFillVolume = renderFillVolume_;
    settings.renderFillVolumeOutline = renderFillVolume_;
    // The crop and filter tools preview through the key frames' colouring.
    settings.colouringMode = qualityFilterMode_;
    // Which tool the threshold belongs to follows from the mode: the crop and filter handlers set
    // 2, 1 or 0.
    settings.colouringThreshold = qualityFilterValue_;
    settings.extraLines = drawDebugGraphics3D_;
    settings.highlightedKeyframe = selectedQuinceIndex_;
    settings.designPicking = interactionPurpose_ == PickingDesignCompare;
    // This only adds to the flag: a view already marked as moving stays so, even when the QML
    // setting is not changing.
    settings.viewMoving = settings.viewMoving || continuousViewSettingIsChanging_;
    applyCoordinateConstraints(settings, scene_.lock());
}

void HvSceneViewItem::applyCoordinateConstraints(SceneRenderSettings& settings,
                                                 const boost::shared_ptr<TarnOperator>& engine)
{
    // Both slots are cleared first, so that without a scan the settings say "no constraint"
    // instead of keeping what they held before.
    settings.constraintAxes = {-1, -1};
    if (!engine)
        return;
    const UserCoordinateSystem& user = engine->sceneModel().mUserCoordinateSystem;
    for (int slot = 0; slot < 2; ++slot) {
        // Slot 0 is the primary constraint and slot 1 the other one. The taker is handed the same
        // slot's points, so axis and points stay paired.
        const bool primary = slot == 0;
        settings.constraintAxes[std::size_t(slot)] = user.getPlaneConstraintAxis(primary);
        if (planeConstraintPointsTaker())
            planeConstraintPointsTaker()(primary, settings.constraintPoints[std::size_t(slot)]);
    }
}

// --- after a frame (render thread)

void HvSceneViewItem::reportOcclusionChanges(const SceneViewFrameSettings& frame, TarnOperator& engine)
{
    Scene& scene = engine.sceneModel();
    // Measurement changes are looked at only in frames whose settings mark the measurement point
    // as idle; the annotations below are checked after each frame.
    if (frame.measurementPointIdle) {
        GuardedValue<SceneMeasurementSet>::ReadAccess measurements(scene.mShared.measurements);
        if (measurementBeingEditedChanged(measurements.value()))
            emit informQtModelThatMeasurementsChanged(false);
    }
    {
        GuardedValue<SceneAnnotationSet>::ReadAccess annotations(scene.mShared.annotations);
        if (anyAnnotationChanged(annotations.value()))
            emit informQtModelThatAnnotationsChanged(false);
    }
    ReportedOcclusion& reported = reportedOcclusion();
    // Held across comparing, storing and emitting. Released in between, two render threads could
    // both see the same change and report it twice.
    std::lock_guard<std::mutex> hold(reported.mutex);
    // While the axes are off the last reported state is kept, so switching them on again signals
    // only if the tips differ from it.
    if (frame.render.axesCodeForVisibility >= 0) {
        std::array<bool, 3> tips;
        {
            // The state is copied in a scope of its own, so the scan's data is released before the
            // signal goes out. The box corners below are handled the same way.
            GuardedValue<SceneAxisOcclusion>::ReadAccess occlusion(scene.mShared.axisOcclusion);
            tips = occlusion->tipHidden;
        }
        if (tips != reported.axisTips) {
            reported.axisTips = tips;
            emit sceneCoordinateAxisOcclusionStateChanged(tips[0], tips[1], tips[2]);
        }
    }
    std::array<bool, 8> corners;
    {
        std::lock_guard<std::mutex> box(scene.mDimensioning.mutex());
        corners = scene.mDimensioning.cornerHidden;
    }
    if (corners != reported.boxCorners) {
        reported.boxCorners = corners;
        // The signal carries no corner states, unlike the one for the axis tips, so listeners have
        // to fetch them.
        emit sceneDimensionBoxOcclusionStateChanged();
    }
}

// --- busy, image-based rendering, activity

bool HvSceneViewItem::busy() const
{
    // Locked once and kept for the whole expression, so the scan cannot disappear between the test
    // and the call. Without a scan the answer is false.
    const boost::shared_ptr<TarnOperator> engine = scene_.lock();
    return engine && engine->busyState().isBusy();
}

void HvSceneViewItem::setBusy(bool busy)
{
    const boost::shared_ptr<TarnOperator> engine = scene_.lock();
    if (!engine)
        return;
    // The engine side's callback answers through sceneBusyChanged.
    engine->busyState().setBusyFlag(busy, false);
}

// The redraw is invoked by name with Qt's default connection type: it runs at once on the item's
// own thread and is queued from any other. The name is resolved at run time, so makeDirty has to
// stay invokable under it. The signal goes out for both directions.
void HvSceneViewItem::onSceneBusyChanged(bool busy)
{
    // Frames are skipped while the scan is busy: draw again once it is not.
    if (!busy)
        QMetaObject::invokeMethod(this, "makeDirty");
    emit busyChanged();
}

bool HvSceneViewItem::getSupportsIBR() const
{
    return api_ != nullptr && api_->supportsIBR();
}

void HvSceneViewItem::setIbr(bool ibr)
{
    if (ibr_ == ibr)
        return;
    ibr_ = ibr;
    emit ibrChanged();
    onIbrChanged();
}

void HvSceneViewItem::onIbrChanged()
{
    Tlog::verboseLine() << "Using IBR (" << (ibr_ ? 1 : 0) << ")." << std::endl;
    // The mode is passed to the save state when there is one; the redraw below is requested either
    // way.
    if (saveState_ != nullptr)
        saveState_->pushRenderMode(ibr_);
    markDirty(2);
}

void HvSceneViewItem::writeActive(bool active)
{
    if (active_ == active)
        return;
    setActive(active);
}

void HvSceneViewItem::onActiveChanged()
{
    // Until the item has its API object, a change of activity has no effect here.
    if (api_ == nullptr)
        return;
    if (active_) {
        update();
        return;
    }
    // Becoming active only needs a repaint. Becoming inactive announces the scene and lets the
    // engine free resources; that call is queued, so the GUI thread does not wait for it.
    emit sceneChanged();
    if (HvGeneralResources* resources = generalResources())
        QMetaObject::invokeMethod(resources, "freeExcessGlResources", Qt::QueuedConnection);
}

void HvSceneViewItem::onRenderInterrupt()
{
    if (sceneRenderer_)
        sceneRenderer_->requestRenderInterrupt();
}

// --- mouse state

void HvSceneViewItem::noteMouse(const QPointF& position, int leftButtonDown)
{
    // toPoint rounds to the nearest whole position: 10.6 becomes 11. The button argument has three
    // meanings: negative leaves the button state alone, 0 is released and above 0 is pressed. The
    // signal is emitted only when the state flips.
    mousePosition_ = position.toPoint();
    if (leftButtonDown >= 0 && mouseLeftIsDown_ != (leftButtonDown != 0)) {
        mouseLeftIsDown_ = leftButtonDown != 0;
        emit mouseLeftIsDownChanged();
    }
}

// --- taking over a loaded scan

void HvSceneViewItem::listenToUnsavedChanges(TarnOperator& engine)
{
    // The flag may change on the engine thread; the announcement reaches the
    // item queued, and never once the item is gone.
    const std::weak_ptr<HvSceneDrawer::ItemLiveness> liveness = drawerLiveness_;
    // The engine keeps this callback, so it captures a weak pointer, which neither prolongs the
    // liveness record nor touches the item directly.
    engine.setModifiedCallback(
        [liveness](bool) {
            const std::shared_ptr<HvSceneDrawer::ItemLiveness> alive = liveness.lock();
            if (!alive)
                return;
            // The mutex is held from the test until the call is posted, so the pointer cannot be
            // cleared under it in between. Queuing keeps the slot itself from running while it is
            // held.
            std::lock_guard<std::mutex> hold(alive->mutex);
            if (alive->item != nullptr)
                QMetaObject::invokeMethod(alive->item, "sceneHasUnsavedChangesChanged", Qt::QueuedConnection);
        },
        this);
}

// The signal is emitted even when the saved code equals the current one, so the views of a newly
// loaded scan refresh in any case.
void HvSceneViewItem::takeOverSceneCoordinateSystem(TarnOperator& engine)
{
    // The code the scan was last saved in; no unsaved change.
    setCoordSystemCode(engine.sceneModel().mSavedCoordinateCode);
    emit activeCoordSystemChanged();
}
