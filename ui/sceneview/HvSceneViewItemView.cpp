// The scene view item's drawing and camera control: the drawer's provider and
// callbacks, redraw requests, and the input events it forwards to its
// interaction handler.

#include "ui/sceneview/HvSceneViewItem.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTouchEvent>
#include <QWheelEvent>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "render/SceneRenderer.h"
#include "scene/io/SaveState.h"
#include "shell/InvokeAndWait.h"
#include "tracking/engine/EngineContext.h"

namespace {

// Compares exactly, with no tolerance, so the smallest change in any element counts as another
// view. That works because renderDone stores the very pose renderSettings handed out: a camera at
// rest compares equal bit for bit.
bool sameView(const TooN::SE3<double>& a, const TooN::SE3<double>& b)
{
    const TooN::Matrix<3> ra = a.get_rotation().get_matrix(), rb = b.get_rotation().get_matrix();
    for (int r = 0; r < 3; ++r) {
        if (a.get_translation()[r] != b.get_translation()[r])
            return false;
        for (int c = 0; c < 3; ++c)
            if (ra[r][c] != rb[r][c])
                return false;
    }
    return true;
}

// Narrows a pose for the journal. The SO3 constructor makes the rows orthonormal again, so
// rounding to float does not leave a matrix that is slightly off a rotation.
TooN::SE3<float> singlePrecision(const TooN::SE3<double>& pose)
{
    TooN::Matrix<3, 3, float> rotation;
    const TooN::Matrix<3> source = pose.get_rotation().get_matrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rotation[r][c] = float(source[r][c]);
    const TooN::Vector<3> t = pose.get_translation();
    return TooN::SE3<float>(TooN::SO3<float>(rotation), TooN::makeVector(float(t[0]), float(t[1]), float(t[2])));
}

} // namespace

HvSceneViewItem::~HvSceneViewItem()
{
    {
        // The drawer lives on in the render thread; before anything of this
        // item goes, it must stop reaching it (a call under way ends first).
        std::lock_guard<std::mutex> lock(drawerLiveness_->mutex);
        drawerLiveness_->callbacks = nullptr;
        drawerLiveness_->item = nullptr;
    }
    // Destructors are noexcept by default, so an exception leaving this one would end the program;
    // a failed release is logged instead.
    try {
        releaseSceneOnDestruction();
        sceneRenderer_.reset();
    } catch (const std::exception& error) {
        Tlog::line().markError() << "Could not release scene renderer [" << error.what() << "]." << std::endl;
    }
}

void HvSceneViewItem::setUpViewInteractionHandler()
{
    // Kept behind a shared pointer, with its own mutex, so that this block can outlast the item.
    // The destructor clears both pointers under that mutex, so readers have to take it and check
    // for null.
    drawerLiveness_ = std::make_shared<HvSceneDrawer::ItemLiveness>();
    drawerLiveness_->callbacks = &drawerCallbacks_;
    drawerLiveness_->item = this;
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptTouchEvents(true);
    setFlag(ItemAcceptsInputMethod, false);

    viewInteractionHandler_ = createDefaultViewInteractionHandler();
    ViewInteractionHandler* handler = viewInteractionHandler_.get();
    // Qt moves an object only from the thread it currently belongs to, and only when it has no
    // parent. Once both share a thread, the automatic connections below run directly for signals
    // emitted there.
    handler->moveToThread(thread());
    connect(handler, &ViewInteractionHandler::sceneNeedsRedraw, this, &HvSceneViewItem::makeDirty);
    connectPickingToHandler();
    connect(handler, &ViewInteractionHandler::escapeRequested, this, &HvSceneViewItem::escapeRequested);
    connect(handler, &ViewInteractionHandler::mayNeedRenderInterrupt, this, [this] {
        // The handler can signal before createRenderer has run, when there is no renderer to
        // interrupt yet.
        if (sceneRenderer_)
            sceneRenderer_->requestRenderInterrupt();
    });
    // The direct connection raises the flag inside the emitting call, in whichever thread that is,
    // so no queued event can delay it past the next beforeRender.
    connect(handler, &ViewInteractionHandler::cameraPoseChanged, handler, [this] { viewChanged_ = true; },
            Qt::DirectConnection);
    handler->adjustToScreenPixelDensity(pixelsPerMM_);
}

// Lets a journal drive the view. The connections are direct, so each played-back value is in place
// before the journal's emit returns. Each one asks for level 2, which renders in full whatever the
// camera is doing.
void HvSceneViewItem::connectJournalPlayback()
{
    if (saveState_ == nullptr)
        return;
    SaveState* journal = saveState_;
    // The item as context: a journal that outlives the view calls nothing.
    connect(journal, &SaveState::playbackCamPoseAndDistance, this,
            [this](TooN::SE3<double> pose, double distance) {
                viewInteractionHandler_->setCameraPoseAndDistance(pose, distance);
                markDirty(2);
            },
            Qt::DirectConnection);
    connect(journal, &SaveState::playbackPerspectiveMode, this,
            [this](bool isOrtho) {
                // The projection jumps to one end of the blend; playback does not fly between the
                // two.
                viewInteractionHandler_->camera().state().orthoLambda = isOrtho ? 1.0f : 0.0f;
                markDirty(2);
            },
            Qt::DirectConnection);
    connect(journal, &SaveState::playbackRenderMode, this,
            [this](bool isIbr) {
                ibr_ = isIbr;
                emit ibrChanged();
                markDirty(2);
            },
            Qt::DirectConnection);
}

// Qt calls this on the render thread while the GUI thread is blocked, which is why the item can be
// read here without locks. The scene graph takes ownership of the returned drawer and deletes it,
// while the item keeps its own hold on sceneRenderer_.
QQuickFramebufferObject::Renderer* HvSceneViewItem::createRenderer() const
{
    Tlog::line() << "HvSceneViewItem::createRenderer" << std::endl;
    sceneRenderer_ = HvSceneDrawer::makeSceneRenderer();
    auto* drawer = new HvSceneDrawer(sceneRenderer_);
    drawer->synchronize(const_cast<HvSceneViewItem*>(this));
    // Key-frame preparation and read-backs run on the render thread's pool.
    if (!ensureOwnerThreadPool())
        Tlog::line().markError() << "internalApi::setupDrawingThread() FAILED!" << std::endl;
    return drawer;
}

// Raises the pending level to at least the given one and never lowers it: with 1 pending, a call
// with 2 leaves 2, and a call with 0 leaves 1. A failed exchange reloads pending, so the loop
// compares again with what another thread has just stored. A repaint is requested in either case.
void HvSceneViewItem::markDirty(int level)
{
    int pending = pendingRedrawLevel_.load();
    while (level > pending && !pendingRedrawLevel_.compare_exchange_weak(pending, level)) {
    }
    update();
}

void HvSceneViewItem::adjustToScreenPixelDensity(float pixelsPerMM)
{
    pixelsPerMM_ = pixelsPerMM;
    viewInteractionHandler_->adjustToScreenPixelDensity(pixelsPerMM);
}

void HvSceneViewItem::setUsingIbr(bool isUsingIbr)
{
    ibr_ = isUsingIbr;
    emit ibrChanged();
    onIbrChanged();
}

void HvSceneViewItem::setPointSize(float newSize)
{
    pointSize_ = newSize;
    markDirty(0);
}

// Switching off requests no frame. Switching on does, and since renderSettings reads the item
// afresh, that frame picks up whatever changed in between.
void HvSceneViewItem::setActive(bool active)
{
    active_ = active;
    emit activeChanged();
    if (active_)
        update();
}

// Collects everything one frame needs and decides how much work it does. It also leaves
// renderSnapshot_ behind for beforeRender and renderDone, so it must run before them in each
// frame.
SceneViewFrameSettings HvSceneViewItem::renderSettings()
{
    const ViewInteractionHandler& handler = *viewInteractionHandler_;
    SceneViewFrameSettings frame;
    SceneRenderSettings& settings = frame.render;
    const bool cameraMoving = handler.isInteracting();
    settings.viewMoving = cameraMoving;
    settings.imageBased = ibr_;
    settings.pointSize = pointSize_;
    frame.active = active_;
    frame.drawScene = true;
    settings.viewPose = handler.cameraPose();
    settings.orbitDistance = handler.viewScale();
    settings.orthoBlend = handler.camera().state().orthoLambda;
    settings.centreOfInterestPick = crosshairModeActive_;
    settings.showHiResFrusta = settings.frustumVisibility = showingHiResShotFrusta_.load();
    applyDesignCompareSettings(settings);
    applyDrawOptions(settings);
    frame.measurementPointIdle = !movingMeasurementPoint_;

    const int level = pendingRedrawLevel_.load();
    RenderedView shown;
    quint64 forgottenViews = 0;
    {
        // renderDone writes these under the same mutex. The counter is copied together with the
        // view so that renderDone can tell whether the view was forgotten in the meantime.
        std::lock_guard<std::mutex> hold(lastRenderedMutex_);
        shown = lastRendered_;
        forgottenViews = lastRenderedForgotten_;
    }
    bool fullRender = false;
    // Level 2 forces a full render and level 1 reuses the prerendered picture. Level 0 renders in
    // full only when the camera rests and the view differs from the last one drawn. After a drag,
    // the first resting frame may have the same pose, but viewMoving is false against a stored
    // true, so it is full; the next one matches and is not.
    switch (level) {
    case 2:
        fullRender = true;
        break;
    case 1:
        settings.usePrerendered = true;
        break;
    case 0:
        fullRender = !cameraMoving && (!sameView(settings.viewPose, shown.viewPose) ||
                                       settings.orbitDistance != shown.viewScale ||
                                       settings.viewMoving != shown.interacting);
        break;
    default:
        GS_RAISE_INTERNAL_ERROR("Scene view: a redraw level outside 0 to 2", __LINE__);
    }
    // The saved picture and both read-backs come from the same full frame, so they show the same
    // view.
    settings.savePrerendered = fullRender;
    settings.depthReadBackWanted = fullRender;
    settings.colorReadBackWanted = fullRender;

    // The frame's own values, frozen here: the GUI thread may change the item's while the frame is
    // being drawn.
    renderSnapshot_ =
        RenderSnapshot{settings.viewPose, settings.orbitDistance, saveState_, level, scene_, forgottenViews};
    return frame;
}

void HvSceneViewItem::beforeRender()
{
    // Reading and clearing in one step loses no change: ten camera moves between two frames give
    // one signal and one journal entry, and a move after the exchange is reported with the next
    // frame.
    if (!viewChanged_.exchange(false))
        return;
    emit sceneViewMatrixChanged();
    if (renderSnapshot_.journal != nullptr)
        renderSnapshot_.journal->pushCamPoseAndZoom(singlePrecision(renderSnapshot_.viewPose),
                                                    float(renderSnapshot_.viewScale));
}

void HvSceneViewItem::renderDone(const SceneViewFrameSettings& settings)
{
    {
        std::lock_guard<std::mutex> hold(lastRenderedMutex_);
        // If forgetLastRenderedView ran while this frame was drawn, the counts differ, say 4 in
        // the snapshot and 5 now. Recording the frame would then undo the forgetting, so it is
        // skipped.
        if (lastRenderedForgotten_ == renderSnapshot_.forgottenViews)
            lastRendered_ = RenderedView{settings.render.viewPose, settings.render.orbitDistance,
                                         settings.render.viewMoving};
    }
    queueProjectedCentreOfInterest(settings);
    noteDepthReadBack(settings);
    reportHiResShotFrustaChanges(renderSnapshot_.scene);
    if (const boost::shared_ptr<TarnOperator> engine = renderSnapshot_.scene.lock())
        reportOcclusionChanges(settings, *engine);
    // Only the request this frame answered is cleared: one raised on the GUI
    // thread since the synchronise step waits for the next frame.
    int answered = renderSnapshot_.redrawLevel;
    // If the frame answered level 1 and the level has since risen to 2, the exchange fails and 2
    // stays pending.
    pendingRedrawLevel_.compare_exchange_strong(answered, 0);
    invokeLater(this, [this] { emit renderingFinished(); });
}

// Makes the next resting frame at level 0 render in full even though the camera has not moved: a
// stored interacting of true cannot match a resting camera. Raising the count keeps a frame
// already under way from storing its view over this.
void HvSceneViewItem::forgetLastRenderedView()
{
    std::lock_guard<std::mutex> hold(lastRenderedMutex_);
    lastRendered_.viewScale = -1.0;
    lastRendered_.interacting = true;
    ++lastRenderedForgotten_;
}

void HvSceneViewItem::viewCameraChanged(QSize size, TooN::Matrix<3> intrinsics, double hfovDeg)
{
    // The arguments are captured by value because the lambda may run after this call has returned.
    invokeLater(this, [this, size, intrinsics, hfovDeg] { onViewCameraChanged(size, intrinsics, hfovDeg); });
}

void HvSceneViewItem::onViewCameraChanged(QSize size, TooN::Matrix<3> intrinsics, double hfovDeg)
{
    viewIntrinsics_ = intrinsics;
    viewSize_ = size;
    viewHfovDeg_ = hfovDeg;
    viewInteractionHandler_->setViewCamera(intrinsics, size.width(), size.height());
    // The pose is unchanged, but the projection matrix depends on the intrinsics and size, so
    // beforeRender has to announce a new view matrix.
    viewChanged_ = true;
    if (active_)
        markDirty(0);
}

// Call this after the handler has had the event, so that isInteracting already reflects it. A
// camera flight counts as movement too.
void HvSceneViewItem::updateSceneIsMoved()
{
    noteSceneIsMoved(viewInteractionHandler_->isInteracting() || flight_.stepping());
}

void HvSceneViewItem::mousePressEvent(QMouseEvent* event)
{
    forceActiveFocus(Qt::MouseFocusReason);
    // The second argument is 1 for a left press and 0 for a left release; other buttons, moves and
    // double clicks pass -1.
    noteMouse(event->localPos(), event->button() == Qt::LeftButton ? 1 : -1);
    viewInteractionHandler_->mousePressEvent(event);
    emit mousePositionChanged();
    // Qt sends the following moves and the release only to the item that accepted the press.
    event->accept();
}

void HvSceneViewItem::mouseMoveEvent(QMouseEvent* event)
{
    noteMouse(event->localPos(), -1);
    viewInteractionHandler_->mouseMoveEvent(event);
    updateSceneIsMoved();
    emit mousePositionChanged();
}

void HvSceneViewItem::mouseReleaseEvent(QMouseEvent* event)
{
    noteMouse(event->localPos(), event->button() == Qt::LeftButton ? 0 : -1);
    viewInteractionHandler_->mouseReleaseEvent(event);
    updateSceneIsMoved();
    emit mousePositionChanged();
}

void HvSceneViewItem::mouseDoubleClickEvent(QMouseEvent* event)
{
    noteMouse(event->localPos(), -1);
    viewInteractionHandler_->mouseDoubleClickEvent(event);
    emit mousePositionChanged();
}

void HvSceneViewItem::wheelEvent(QWheelEvent* event)
{
    viewInteractionHandler_->wheelEvent(event);
    updateSceneIsMoved();
}

void HvSceneViewItem::touchEvent(QTouchEvent* event)
{
    viewInteractionHandler_->touchEvent(event);
    updateSceneIsMoved();
    // Without accepting the touch begin, the item would receive no updates or end for that touch.
    event->accept();
}

void HvSceneViewItem::keyPressEvent(QKeyEvent* event)
{
    viewInteractionHandler_->keyPressEvent(event);
    // The view keeps the keyboard focus after a click in it; Escape is still
    // the page's (it closes overlays, or leaves the scan after asking).
    if (event->key() == Qt::Key_Escape)
        event->ignore();
}

void HvSceneViewItem::keyReleaseEvent(QKeyEvent* event)
{
    viewInteractionHandler_->keyReleaseEvent(event);
}
