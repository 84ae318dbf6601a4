// The scene view item's picking: which tool the next pick serves, the depth
// and colour patches a pick reads from the last rendered frame, and the
// signals that hand picked scene points to the models that own them.

#include "ui/sceneview/HvSceneViewItem.h"

#include <algorithm>
#include <cstring>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "render/SceneRenderer.h"
#include "scene/Scene.h"
#include "shell/ExceptionReporting.h"
#include "tracking/engine/TarnOperator.h"
#include "scene/measure/SceneMeasurementSet.h"
#include "ui/sceneview/TarnOperatorLock.h"

namespace {

// One buffer of each kind for the whole process: every patch handed out
// shares it, so a steady patch size never allocates.
CVD::Image<unsigned short>& pickingDepthPatchBuffer()
{
    static CVD::Image<unsigned short> buffer;
    return buffer;
}

CVD::Image<CVD::Rgba<unsigned char>>& pickingColorPatchBuffer()
{
    static CVD::Image<CVD::Rgba<unsigned char>> buffer;
    return buffer;
}

// A new image only when the size changes; a shared buffer of the same size is
// written in place (holders of earlier patches see the new contents).
template <typename T>
void bringPickingBufferToSize(CVD::Image<T>& buffer, QSize size)
{
    // A negative side counts as 0: a request for -3 by 8 gives an image of 0 by 8, which the loops
    // that blank the edges pass over.
    const CVD::ImageRef wanted(std::max(0, size.width()), std::max(0, size.height()));
    if (buffer.size() != wanted)
        buffer = CVD::Image<T>(wanted);
}

// The view's last column and row are not part of the rendered picture the
// patches show: they read as nothing drawn.
template <typename T>
void blankPickingViewEdges(CVD::Image<T>& patch, QPoint topLeft, CVD::ImageRef viewSize, const T& blank)
{
    // Finds the view's last column and row in patch coordinates. For a view 640 wide and a patch
    // 16 wide starting at x = 630, the last column is 640 - 1 - 630 = 9, so column 9 is blanked
    // and 10 to 15 are not touched here. Starting at x = 600 it is 39, outside the patch, and no
    // column changes.
    const CVD::ImageRef size = patch.size();
    const int lastColumn = viewSize.x - 1 - topLeft.x();
    const int lastRow = viewSize.y - 1 - topLeft.y();
    if (lastColumn >= 0 && lastColumn < size.x)
        for (int y = 0; y < size.y; ++y)
            patch[CVD::ImageRef(lastColumn, y)] = blank;
    if (lastRow >= 0 && lastRow < size.y)
        for (int x = 0; x < size.x; ++x)
            patch[CVD::ImageRef(x, lastRow)] = blank;
}

// Turns the active coordinate system into the transform that takes scene points into it, hence the
// inverse. If that system is moved by (1, 0, 0) without rotation, the scene point (3, 0, 0)
// becomes (2, 0, 0). The elements are copied one by one because the source is a TooN type and the
// result is not.
Aff3d pickingExportTransform(const TooN::SE3<double>& activeSystem)
{
    const TooN::SE3<double> toExport = activeSystem.inverse();
    Aff3d transform = Aff3d::Identity();
    const TooN::Matrix<3> rotation = toExport.get_rotation().get_matrix();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            transform.linear()(r, c) = rotation(r, c);
        transform.translation()[r] = toExport.get_translation()[r];
    }
    return transform;
}

QVector3D pickingQtPoint(const Eigen::Vector3d& p)
{
    return QVector3D(static_cast<float>(p.x()), static_cast<float>(p.y()), static_cast<float>(p.z()));
}

// Gives the top left pixel of a patch centred on a position. For size 9 and x = 100.5 the half is
// 4 and the corner 96. Near the view's edge the corner may be negative: x = 2.5 gives -1.5, which
// becomes -1 and not -2.
QPoint pickingPatchCorner(QVector2D position, int size)
{
    // Integer halves, then truncation towards zero after the subtraction.
    return QPoint(static_cast<int>(position.x() - static_cast<float>(size / 2)),
                  static_cast<int>(position.y() - static_cast<float>(size / 2)));
}

} // namespace

// Refers to the buffer shared by the whole process, so it shows the patch read last, by whichever
// item asked. A change of size assigns a new image to the same object, and the reference stays
// valid.
const CVD::Image<unsigned short>& HvSceneViewItem::depthPatchBuffer()
{
    return pickingDepthPatchBuffer();
}

const CVD::Image<CVD::Rgba<unsigned char>>& HvSceneViewItem::colorPatchBuffer()
{
    return pickingColorPatchBuffer();
}

void HvSceneViewItem::connectPickingToHandler()
{
    ViewInteractionHandler* handler = viewInteractionHandler_.get();
    // Direct, so a patch request is answered before the handler's emit returns: the handler has
    // its patch when it goes on to the next statement. Connecting twice adds no second answer.
    const auto unique = static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::UniqueConnection);
    connect(handler, &ViewInteractionHandler::requestDepthPatch, this, &HvSceneViewItem::requestDepthPatch, unique);
    connect(handler, &ViewInteractionHandler::requestColorPatch, this, &HvSceneViewItem::requestColorPatch, unique);
    connect(handler, &ViewInteractionHandler::haveSamplePoint, this, &HvSceneViewItem::haveSamplePoint, unique);
    connect(handler, &ViewInteractionHandler::noSamplePoint, this, &HvSceneViewItem::samplePointMissed, unique);
    connect(handler, &ViewInteractionHandler::mayNeedDepthReadBackInterrupt, this,
            &HvSceneViewItem::onDepthReadBackInterrupt, unique);
    connect(handler, &ViewInteractionHandler::pressAndHoldStateChanged, this,
            &HvSceneViewItem::onPressAndHoldStateChanged, unique);
}

// --- purposes

void HvSceneViewItem::setInteractionPurpose(int purpose)
{
    guardSlot("HvSceneViewItem::setInteractionPurpose", [&] { changeSceneInteractionPurpose(purpose); });
}

// Turning the tool off sets NoInteraction without asking which tool is on, so passing false ends
// whatever purpose is current. The other setters of this kind work the same way.
void HvSceneViewItem::setIsMeasuring(bool isMeasuring)
{
    setInteractionPurpose(isMeasuring ? Measuring : NoInteraction);
}

void HvSceneViewItem::setIsAnnotating(bool isAnnotating)
{
    setInteractionPurpose(isAnnotating ? Annotating : NoInteraction);
}

void HvSceneViewItem::setIsPickingFillVolumePoint(bool isPicking)
{
    setInteractionPurpose(isPicking ? FillVolumePoint : NoInteraction);
}

void HvSceneViewItem::setIsPickingDesignCompare(bool isPicking)
{
    setInteractionPurpose(isPicking ? PickingDesignCompare : NoInteraction);
}

void HvSceneViewItem::setIsConnectingAnnotations(bool isConnecting)
{
    setInteractionPurpose(isConnecting ? ConnectingAnnotations : NoInteraction);
}

// Every change of tool made through the setters ends up here. It drops what the old tool left
// pending, tells the handler whether to ask for sample points, and signals after the new state is
// stored, so that listeners read the new purpose.
void HvSceneViewItem::changeSceneInteractionPurpose(int purpose)
{
    Tlog::verboseLine() << "Scene interaction purpose " << interactionPurpose_ << " -> " << purpose << "." << std::endl;
    if (purpose == interactionPurpose_)
        return;
    // Must run before the new purpose is stored, because clearing sets the purpose to
    // NoInteraction. It is skipped when a tool is merely switched off, so a measurement that has
    // just been completed does not trigger the signals that clear incomplete ones.
    if (purpose != NoInteraction)
        clearPendingInteractionStates();
    viewInteractionHandler_->onSetRequestSamplePoint(purpose != NoInteraction);
    interactionPurpose_ = purpose;
    // Connecting annotations is the one purpose that follows the pointer without a button pressed;
    // any other value turns hovering off again.
    const bool connecting = purpose == ConnectingAnnotations;
    viewInteractionHandler_->connectingMode = connecting;
    setAcceptHoverEvents(connecting);
    setHovering(connecting);
    emit interactionPurposeChanged();
    emit pendingInteractionChanged();
    makeDirtyUsePrerender();
}

void HvSceneViewItem::resetPendingInteractionStates()
{
    if (clearPendingInteractionStates())
        emit interactionPurposeChanged();
}

// Returns whether a tool was on and leaves interactionPurposeChanged to the caller:
// resetPendingInteractionStates emits it on true, while changeSceneInteractionPurpose emits its
// own after storing the next purpose.
bool HvSceneViewItem::clearPendingInteractionStates()
{
    isMovingMeasurement_ = false;
    pendingMeasurePoint_ = 0;
    const bool purposeChanged = interactionPurpose_ != NoInteraction;
    interactionPurpose_ = NoInteraction;
    viewInteractionHandler_->connectingMode = false;
    emit pendingInteractionChanged();
    emit clearIncompleteMeasurement();
    emit clearMeasurementTargetOptions();
    // A new tool ends the crop tool, which frees the engine's masks.
    setFrustumSelectionActive(false);
    return purposeChanged;
}

void HvSceneViewItem::setHovering(bool hovering)
{
    if (hovering_ == hovering)
        return;
    hovering_ = hovering;
    emit hoveringChanged();
}

void HvSceneViewItem::setPressAndHolding(bool holding)
{
    if (pressAndHolding_ == holding)
        return;
    pressAndHolding_ = holding;
    emit pressAndHoldingChanged();
}

// Passes on each report of the handler, also one that repeats the current state, whereas
// setPressAndHolding signals changes only.
void HvSceneViewItem::onPressAndHoldStateChanged(bool newState)
{
    pressAndHolding_ = newState;
    emit pressAndHoldingChanged();
}

bool HvSceneViewItem::getIsDragging() const
{
    return viewInteractionHandler_->dragged();
}

int HvSceneViewItem::getDepthPatchSize() const
{
    // Gives -1 as long as there is no handler, a value that is no patch size.
    return viewInteractionHandler_ ? viewInteractionHandler_->depthPatchSize : -1;
}

void HvSceneViewItem::setDepthPatchSize(int desiredValue)
{
    if (!viewInteractionHandler_ || viewInteractionHandler_->depthPatchSize == desiredValue)
        return;
    viewInteractionHandler_->depthPatchSize = desiredValue;
    emit depthPatchSizeChanged();
}

void HvSceneViewItem::setInvertMouseWheelZoom(bool invert)
{
    viewInteractionHandler_->invertWheel = invert;
}

void HvSceneViewItem::setRightMousePanning(bool rightMousePanning)
{
    viewInteractionHandler_->rightButtonPans = rightMousePanning;
}

// --- patches

void HvSceneViewItem::requestDepthPatch(QPoint topLeft, QSize patchSize)
{
    if (!sceneRenderer_) {
        Tlog::line().markError() << "HvSceneViewItem::requestDepthPatch(): No renderer!" << std::endl;
        return;
    }
    CVD::Image<unsigned short>& buffer = pickingDepthPatchBuffer();
    bringPickingBufferToSize(buffer, patchSize);
    sceneRenderer_->getDepthPatch(CVD::ImageRef(topLeft.x(), topLeft.y()), buffer);
    // Has to follow the read, which would otherwise write over the blanked pixels. A depth of 0
    // stands for nothing drawn.
    blankPickingViewEdges(buffer, topLeft, sceneRenderer_->getViewSize(), static_cast<unsigned short>(0));
    DepthPatch patch;
    patch.topLeft = topLeft;
    // The patch shares its pixels with the process-wide buffer, so what latestDepthPatch_ holds
    // changes with the next read of the same size. A receiver that needs the depths for longer has
    // to copy them.
    patch.patch = buffer;
    patch.hfovDeg = sceneRenderer_->getFieldOfView();
    patch.orthographic = viewInteractionHandler_->camera().state().orthoLambda == 1.0f;
    latestDepthPatch_ = patch;
    // The item deals with the patch first, which may clear a pending re-pick and emit the picked
    // point, and outside listeners get the patch afterwards.
    onDepthPatchAvailable(patch);
    emit depthPatchAvailable(patch, QSize(static_cast<int>(width()), static_cast<int>(height())));
}

void HvSceneViewItem::requestColorPatch(QPoint topLeft, QSize patchSize)
{
    if (!sceneRenderer_) {
        Tlog::line().markError() << "HvSceneViewItem::requestColorPatch(): No renderer!" << std::endl;
        return;
    }
    CVD::Image<CVD::Rgba<unsigned char>>& buffer = pickingColorPatchBuffer();
    bringPickingBufferToSize(buffer, patchSize);
    sceneRenderer_->getColorPatch(CVD::ImageRef(topLeft.x(), topLeft.y()), buffer);
    // Nothing drawn is opaque black in a colour patch, where the depth patch uses 0.
    blankPickingViewEdges(buffer, topLeft, sceneRenderer_->getViewSize(), CVD::Rgba<unsigned char>(0, 0, 0, 255));
    SceneColorPatch patch;
    patch.topLeft = topLeft;
    patch.patch = buffer;
    patch.hfovDeg = sceneRenderer_->getFieldOfView();
    emit colorPatchAvailable(patch);
}

void HvSceneViewItem::onDepthReadBackInterrupt()
{
    if (sceneRenderer_)
        sceneRenderer_->requestDepthReadBackInterrupt();
}

// Turns the patch into a scene point with the item's size and the handler's present pose, scale
// and projection. The patch should therefore come from a frame drawn with that same camera. The
// result is empty when the patch gives no point.
std::optional<Vector3f> HvSceneViewItem::pickPatchCentre(const DepthPatch& patch) const
{
    const ViewInteractionHandler& handler = *viewInteractionHandler_;
    return ViewInteractionHandler::pickPointFromDepthPatch(
        patch, QSize(static_cast<int>(width()), static_cast<int>(height())), handler.cameraPose(), handler.viewScale(),
        handler.camera().state().orthoLambda == 1.0f);
}

void HvSceneViewItem::onDepthPatchAvailable(DepthPatch depthPatch)
{
    guardSlot("HvSceneViewItem::onDepthPatchAvailable", [&] {
        // With no re-pick pending the patch belongs to the handler's own picking. Otherwise it was
        // requested for a measurement end or a fill volume corner and is used up here.
        if (pendingMeasurePoint_ == 0 && !fillVolumePointPending_) {
            viewInteractionHandler_->onDepthPatchAvailable(depthPatch);
            return;
        }
        // Copies are taken because the members are reset before the values are used further down.
        const int measurePoint = pendingMeasurePoint_;
        const bool fillVolumeCorner = fillVolumePointPending_;
        // Cleared whether or not the patch shows a surface: the next re-pick
        // may go out.
        pendingMeasurePoint_ = 0;
        fillVolumePointPending_ = false;
        const std::optional<Vector3f> point = pickPatchCentre(depthPatch);
        if (!point)
            return;
        // A corner with a known index is just a preview: it is kept as the temporary point and
        // announced under that index, and haveSamplePosition is not sent.
        if (fillVolumeCorner && fillVolumePointIndex_ >= 0) {
            fillVolumeTempPoint_ = *point;
            emit setFillVolumePointTemp(fillVolumePointIndex_, *point);
            return;
        }
        // A pending corner decides the purpose first. Without one the pick moves a measurement
        // end, which belongs either to a connection between annotations or to an ordinary
        // measurement.
        const int purpose = fillVolumeCorner ? FillVolumePoint
                            : interactionPurpose_ == ConnectingAnnotations ? ConnectingAnnotations
                                                                           : Measuring;
        // The pending value counts from 1 so that 0 can mean none; receivers get an index from 0.
        // Pending 1 becomes point 0, pending 2 becomes point 1, and a corner with no pending end
        // gives -1. The -1 before it is the key frame, as this pick has none.
        emit haveSamplePosition(point->cast<double>(), pickingExportTransform(activeCoordSystemTransform()),
                                QPointF(0.0, 0.0), -1, measurePoint - 1, purpose, isMovingMeasurement_);
    });
}

// --- sample points

int HvSceneViewItem::currentMeasurementPointCount(TarnOperator& engine) const
{
    // The read access has to last as long as m, which refers into the guarded set.
    GuardedValue<SceneMeasurementSet>::ReadAccess set(engine.sceneModel().mShared.measurements);
    // An index that is negative or past the end means no selection, and the measurement in
    // progress is counted instead.
    const bool selected = set->selectedIndex >= 0 && set->selectedIndex < static_cast<int>(set->measurements.size());
    const SceneMeasurementPointToPoint& m =
        selected ? *set->measurements[static_cast<std::size_t>(set->selectedIndex)] : set->inProgress;
    return std::clamp(m.numPoints, 0, 2);
}

// The signal stands outside the guarded part, so it also goes out when runSamplePoint returns
// early, as it does for an annotation.
void HvSceneViewItem::haveSamplePoint(Vector3f point)
{
    guardSlot("HvSceneViewItem::haveSamplePoint", [&] { runSamplePoint(point); });
    emit pendingInteractionChanged();
}

// Sends a picked scene point to the model its purpose calls for, together with the key frame that
// suits it best. An annotation has a signal of its own, and the other purposes share
// haveSamplePosition. A pick for a measurement or a connection may also end the tool.
void HvSceneViewItem::runSamplePoint(const Vector3f& point)
{
    Tlog::verboseLine() << "Have sample point (" << point.x() << " " << point.y() << " " << point.z() << " ). "
                        << interactionPurpose_ << std::endl;
    // Throws if the engine is gone, where the key-frame picks return false; the guard in
    // haveSamplePoint surrounds this call.
    const boost::shared_ptr<TarnOperator> engine = lockTarnOperatorOrThrow(scene_);
    const Aff3d toExport = pickingExportTransform(activeCoordSystemTransform());
    Scene& scene = engine->sceneModel();
    const Vector3 scenePoint = point.cast<double>();
    const Quince* best =
        findBestQuinceForPoint(scene.mQuinces, TooN::makeVector(scenePoint.x(), scenePoint.y(), scenePoint.z()));
    const int keyFrame = best != nullptr ? scene.indexOfQuince(best) : -1;
    // Read before the signal, as it serves as the index of the new point: 0 for the first pick, 1
    // for the second. The count is read again after the signal, when directly connected receivers
    // have had their turn; at 2 the tool ends, below that it waits for another pick.
    const int count = currentMeasurementPointCount(*engine);
    // A copy, because changeSceneInteractionPurpose resets the member before the test for
    // connecting annotations further down.
    const int purpose = interactionPurpose_;
    if (purpose == Annotating) {
        // Carries the point twice, in scene coordinates and in those of the active system, where
        // haveSamplePosition sends the point and the transform.
        emit addAnnotationFromBackend(pickingQtPoint(scenePoint), pickingQtPoint(toExport * scenePoint),
                                      QPointF(0.0, 0.0), keyFrame);
        return;
    }
    emit haveSamplePosition(scenePoint, toExport, QPointF(0.0, 0.0), keyFrame, count, purpose, false);
    if (purpose != Measuring && purpose != ConnectingAnnotations)
        return;
    // The second point completes the measurement and ends the purpose.
    if (currentMeasurementPointCount(*engine) < 2)
        return;
    changeSceneInteractionPurpose(NoInteraction);
    if (purpose == ConnectingAnnotations)
        emit connectingAnnotationCompleted();
}

void HvSceneViewItem::clickPoint(int xpos, int ypos, QVector3D point)
{
    guardSlot("HvSceneViewItem::clickPoint", [&] {
        Tlog::verboseLine() << "Click point at [" << xpos << " " << ypos << "]." << std::endl;
        // Listeners to mousePositionChanged should see the item as hovering, so the flag is raised
        // around the signal and then put back. If it was already up, neither call signals a
        // change.
        const bool wasHovering = hovering_;
        setHovering(true);
        emit mousePositionChanged();
        setHovering(wasHovering);
    });
    // Outside the guard above because haveSamplePoint has one of its own. The pixel position
    // serves the log alone; the point passed in is the one that counts.
    haveSamplePoint(Vector3f(point.x(), point.y(), point.z()));
}

// --- picks in key-frame images

bool HvSceneViewItem::runKeyFramePick(float frameX, float frameY, int quinceIndex, QVector3D* picked)
{
    // The common path of picks made in a key frame's image. It returns true only after the point
    // has been found and announced, and false leaves *picked as it was.
    const boost::shared_ptr<TarnOperator> engine = scene_.lock();
    if (!engine)
        return false;
    const Scene& scene = engine->sceneModel();
    if (quinceIndex < 0 || quinceIndex >= static_cast<int>(scene.mQuinces.size())) {
        Tlog::line().markError() << "Key-frame pick in key frame " << quinceIndex << " of "
                                 << scene.mQuinces.size() << ": ignored." << std::endl;
        return false;
    }
    const int count = currentMeasurementPointCount(*engine);
    const CVD::ImageRef frameSize = scene.mQuinces[static_cast<std::size_t>(quinceIndex)]->mDepth.size();
    // The position comes in as a fraction of the image and is scaled to the size of the key
    // frame's depth image: 0.5 on a width of 640 is pixel 320. The signal below carries the
    // fraction, not the pixel.
    TooN::Vector<3, float> point;
    if (!scene.unprojectQuincePixel(quinceIndex, frameX * static_cast<float>(frameSize.x),
                                    frameY * static_cast<float>(frameSize.y), point))
        return false;
    const Vector3 scenePoint(point[0], point[1], point[2]);
    emit haveSamplePosition(scenePoint, pickingExportTransform(activeCoordSystemTransform()), QPointF(frameX, frameY),
                            quinceIndex, count, interactionPurpose_, isMovingMeasurement_);
    makeDirty();
    if (picked != nullptr)
        *picked = QVector3D(point[0], point[1], point[2]);
    return true;
}

bool HvSceneViewItem::addMeasurePoint2D(float frameX, float frameY, int quinceIndex)
{
    return guardSlot("HvSceneViewItem::addMeasurePoint2D", [&] {
        const boost::shared_ptr<TarnOperator> engine = scene_.lock();
        // A measurement has two points, so a third is refused, as is a pick while another tool is
        // on. The caller just sees false.
        if (interactionPurpose_ != Measuring || !engine || currentMeasurementPointCount(*engine) >= 2)
            return false;
        return runKeyFramePick(frameX, frameY, quinceIndex, nullptr);
    });
}

QVector3D HvSceneViewItem::setMeasurePoint2D(bool isMovingNewMeasurement, int /*pointIndex*/, float frameX,
                                             float frameY, int quinceIndex)
{
    return guardSlot("HvSceneViewItem::setMeasurePoint2D", [&] {
        // Set before the pick because runKeyFramePick sends the flag with its signal.
        isMovingMeasurement_ = isMovingNewMeasurement;
        if (!isMovingNewMeasurement)
            movingMeasurementPoint_ = true;
        // Stays at the origin when the pick finds no point, so that is what the caller gets for a
        // bad index or a pixel without depth.
        QVector3D point(0.0f, 0.0f, 0.0f);
        runKeyFramePick(frameX, frameY, quinceIndex, &point);
        return point;
    });
}

bool HvSceneViewItem::setAnnotationPoint2D(float frameX, float frameY, int quinceIndex)
{
    return guardSlot("HvSceneViewItem::setAnnotationPoint2D", [&] {
        // The purpose is tested first, so with another tool on nothing is picked and no signal is
        // sent.
        return interactionPurpose_ == Annotating && runKeyFramePick(frameX, frameY, quinceIndex, nullptr);
    });
}

// --- measurement points under the pointer

void HvSceneViewItem::requestPatchesAround(QVector2D position)
{
    const ViewInteractionHandler& handler = *viewInteractionHandler_;
    // The two patches may differ in size, so each gets a corner computed from its own side and
    // both are centred on the same position. The depth request comes first and is fully handled,
    // including any point it yields, before the colour is read.
    const int depthSide = handler.depthPatchSize, colorSide = handler.colorPatchSize;
    requestDepthPatch(pickingPatchCorner(position, depthSide), QSize(depthSide, depthSide));
    requestColorPatch(pickingPatchCorner(position, colorSide), QSize(colorSide, colorSide));
}

void HvSceneViewItem::onP2PMeasureChanged(bool isMovingFirstMeasurement, bool isEndPoint, QVector2D newPosition)
{
    guardSlot("HvSceneViewItem::onP2PMeasureChanged", [&] {
        // Stored before the test below, so a move that is dropped because a re-pick is pending
        // still updates the flag.
        isMovingMeasurement_ = isMovingFirstMeasurement;
        if (pendingMeasurePoint_ != 0 || !viewInteractionHandler_)
            return;
        // 1 stands for the start point and 2 for the end point. It must be set before the patches
        // are requested: requestDepthPatch calls onDepthPatchAvailable in the same call, which
        // reads this value and resets it to 0. Set afterwards, the patch would go to the handler's
        // own picking instead.
        pendingMeasurePoint_ = isEndPoint ? 2 : 1;
        if (!isMovingFirstMeasurement)
            movingMeasurementPoint_ = true;
        requestPatchesAround(newPosition);
    });
}

// Ends what onP2PMeasureChanged or setMeasurePoint2D began when moving an existing measurement;
// the flag stays up between the separate moves of one drag.
void HvSceneViewItem::p2pMeasureDragStopped()
{
    movingMeasurementPoint_ = false;
}
