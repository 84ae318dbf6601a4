/*
 * Turns mouse, touch, key and wheel input into camera moves, point picks and requests to the
 * renderer. A press asks for a depth patch around the pointer, and the answer comes back later
 * through onDepthPatchAvailable. A fly-to or sample point asked for before then sets a pending
 * flag and is served on arrival. The derived handler adds the hold timing: movement before the
 * hold is reached drags the camera, movement during it only picks.
 */
#include "ui/sceneview/ViewInteractionHandler.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTouchEvent>
#include <QWheelEvent>

#include "core/Tlog.h"
#include "scene/annotations/DepthPicking.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Touch travel below this is a shaking finger, not a camera drag.
constexpr float kTouchDragTravelPx = 5.0f;
constexpr int kHoldProgressIntervalMs = 33;

// The size is halved as an integer and the result is cut towards zero: with x = 100.7 and size 9,
// 100.7 - 4 = 96.7 gives 96, so the patch spans 96 to 104 with pixel 100 in its middle. Near the
// left or top border the corner can be negative.
QPoint patchTopLeft(const QPointF& position, int size)
{
    return QPoint(static_cast<int>(position.x() - size / 2), static_cast<int>(position.y() - size / 2));
}

} // namespace

ViewInteractionHandler::ViewInteractionHandler(const VirtualSphereCameraView::Parameters& parameters, QObject* parent)
    : QObject(parent), mCamera(parameters)
{
}

ViewInteractionHandler::~ViewInteractionHandler() = default;

TooN::Vector<3> ViewInteractionHandler::centerOfInterest() const
{
    return mCamera.centerOfInterest();
}

void ViewInteractionHandler::setViewCamera(const TooN::Matrix<3>& intrinsics, int width, int height)
{
    mCamera.setViewCamera(intrinsics, width, height);
    emit cameraPoseChanged();
}

void ViewInteractionHandler::onSceneLoaded(float viewRotationDeg)
{
    mCamera.state().lockViewAxis = false;
    VirtualSphereCameraView::Parameters parameters = mCamera.parameters();
    const double angle = static_cast<float>(viewRotationDeg * static_cast<float>(kPi / 180.0));
    // A turn about the z axis, multiplied on the left of the home pose and so applied after it.
    const TooN::SO3<double> turn = TooN::SO3<double>::exp(TooN::makeVector(0.0, 0.0, angle));
    parameters.homePose = TooN::SE3<double>(turn, TooN::Vector<3>(TooN::Zeros)) * parameters.homePose;
    // The turned home pose has to be stored before the reset, which would otherwise go to the
    // unturned one.
    mCamera.setParameters(parameters);
    mCamera.resetToHome();
}

void ViewInteractionHandler::setCameraPoseAndDistance(const TooN::SE3<double>& cameraPose, double distance)
{
    TooN::SE3<double> pose = cameraPose;
    // The distance is kept apart from the pose, so it is taken out of z first: z = 1500 with
    // distance 1200 stores 300 and 1200.
    pose.get_translation()[2] -= distance;
    mCamera.setPose(pose);
    mCamera.setDistance(distance);
    emit cameraPoseChanged();
}

namespace {

// The view a depth patch was cut from: its size (a view of no size stands
// for the patch alone) and the focal length in pixels of its field of view.
struct DepthPatchView
{
    CVD::ImageRef frameSize;
    float focalLength = 0.0f;
};

DepthPatchView depthPatchView(const DepthPatch& patch, QSize viewportSize)
{
    const CVD::ImageRef frameSize = viewportSize.width() > 0 && viewportSize.height() > 0
                                        ? CVD::ImageRef(viewportSize.width(), viewportSize.height())
                                        : patch.patch.size();
    // Half the width over the tangent of half the field of view; dividing by 360 halves the angle
    // while converting to radians. A width of 1000 at 90 degrees gives 500 / tan(45°) = 500
    // pixels.
    const float focalLength =
        static_cast<float>((frameSize.x / 2.0) / std::tan(static_cast<double>(patch.hfovDeg) * kPi / 360.0));
    return {frameSize, focalLength};
}

} // namespace

std::optional<Vector3f> ViewInteractionHandler::pickPointFromDepthPatch(const DepthPatch& patch, QSize viewportSize,
                                                                        const TooN::SE3<double>& cameraPose,
                                                                        double viewScale, bool orthographic)
{
    // Works from its arguments alone. It looks around the middle pixel, (4, 4) in a patch of 9 by
    // 9, which is where the pointer was when the patch was requested. An empty patch or a failed
    // pick gives no point.
    const CVD::ImageRef patchSize = patch.patch.size();
    if (patchSize.x <= 0 || patchSize.y <= 0)
        return std::nullopt;
    const DepthPatchView view = depthPatchView(patch, viewportSize);
    TooN::Vector<3, float> point;
    if (!pickPointInRenderedDepth(patch.patch, CVD::ImageRef(patchSize.x / 2, patchSize.y / 2), view.focalLength,
                                  cameraPose, viewScale, orthographic, point,
                                  CVD::ImageRef(patch.topLeft.x(), patch.topLeft.y()), view.frameSize))
        return std::nullopt;
    return Vector3f(point[0], point[1], point[2]);
}

std::shared_ptr<std::vector<TooN::Vector<3, float>>> ViewInteractionHandler::pointsFromDepthPatch(
    const DepthPatch& patch, QSize viewportSize, const TooN::SE3<double>& cameraPose, double viewScale)
{
    // The result is never null; callers get an empty list when the patch has no size or no depth
    // can be picked near its centre.
    auto points = std::make_shared<std::vector<TooN::Vector<3, float>>>();
    const CVD::ImageRef patchSize = patch.patch.size();
    if (patchSize.x <= 0 || patchSize.y <= 0)
        return points;
    CVD::ImageRef nearCentre;
    // Used only as a test: the pixel found is not needed afterwards, as the whole patch is
    // unprojected.
    if (!pickWeightedDepthPixel(patch.patch, CVD::ImageRef(patchSize.x / 2, patchSize.y / 2), nearCentre))
        return points;
    points->reserve(static_cast<std::size_t>(patchSize.x) * static_cast<std::size_t>(patchSize.y));
    const DepthPatchView view = depthPatchView(patch, viewportSize);
    unprojectDepthPatch(patch.patch, view.focalLength, patch.orthographic, cameraPose, viewScale,
                        CVD::ImageRef(patch.topLeft.x(), patch.topLeft.y()), view.frameSize, *points);
    return points;
}

std::optional<Vector3f> ViewInteractionHandler::pickStoredPatch() const
{
    if (!mStoredPatch)
        return std::nullopt;
    const QSize viewport(mCamera.parameters().viewportWidth, mCamera.parameters().viewportHeight);
    // The pose and scale are those at the time of the pick. Only a lambda of exactly 1 counts as
    // orthographic, so a view partway through the transition is picked as perspective.
    return pickPointFromDepthPatch(*mStoredPatch, viewport, cameraPose(), viewScale(),
                                   mCamera.state().orthoLambda == 1.0f);
}

void ViewInteractionHandler::requestDepthPatchAt(const QPointF& position)
{
    // Dropped before the request goes out, so a pick made meanwhile waits for the new position
    // instead of using the old one, and an answer given during the emit is kept.
    mStoredPatch.reset();
    emit requestDepthPatch(patchTopLeft(position, depthPatchSize), QSize(depthPatchSize, depthPatchSize));
}

void ViewInteractionHandler::requestColorPatchAt(const QPointF& position)
{
    emit requestColorPatch(patchTopLeft(position, colorPatchSize), QSize(colorPatchSize, colorPatchSize));
}

void ViewInteractionHandler::flyToStoredPatchOrWait()
{
    // The patch may still be on its way; onDepthPatchAvailable calls this method again when it
    // comes.
    if (!mStoredPatch) {
        mFlyToPending = true;
        return;
    }
    // Cleared before the pick, so a patch without usable depth ends the request rather than
    // leaving it for a later patch.
    mFlyToPending = false;
    const std::optional<Vector3f> point = pickStoredPatch();
    if (!point)
        return;
    const auto [pose, distance] = mCamera.flyTargetForPoint(TooN::makeVector(double((*point)[0]), double((*point)[1]),
                                                                             double((*point)[2])));
    emit needFlyTo(pose, distance, 500);
    emit mayNeedRenderInterrupt();
    emit cameraPoseChanged();
    emit sceneNeedsRedraw();
}

// A served request is answered by exactly one of haveSamplePoint and noSamplePoint; while the
// patch is missing neither is emitted.
void ViewInteractionHandler::emitSamplePointFromStoredPatch()
{
    if (!mStoredPatch) {
        mSamplePointPending = true;
        return;
    }
    mSamplePointPending = false;
    if (const std::optional<Vector3f> point = pickStoredPatch()) {
        emit haveSamplePoint(*point);
        emit sceneNeedsRedraw();
    } else {
        emit noSamplePoint();
    }
}

void ViewInteractionHandler::onDepthPatchAvailable(const DepthPatch& patch)
{
    // Stored first because both pending actions read it; one patch can serve both. It stays
    // available until the next depth request.
    mStoredPatch = patch;
    if (mFlyToPending)
        flyToStoredPatchOrWait();
    if (mSamplePointPending)
        emitSamplePointFromStoredPatch();
}

ViewInteractionHandlerCombined::ViewInteractionHandlerCombined(const VirtualSphereCameraView::Parameters& parameters,
                                                               GestureClock clock)
    : ViewInteractionHandler(parameters), mRecognizer(GestureRecognizer::Parameters(), std::move(clock))
{
    mHoldTimer.setSingleShot(true);
    // The time comes from the recogniser, so the timer and the gesture logic use the same hold
    // length.
    mHoldTimer.setInterval(mRecognizer.holdMs());
    mSubTimer.setTimerType(Qt::PreciseTimer);
    mSubTimer.setInterval(kHoldProgressIntervalMs);
    connect(&mHoldTimer, &QTimer::timeout, this, [this] { onHoldTimeReached(); });
    // Progress ticks carry the remaining time, which counts down; the other tick kinds emitted in
    // this class pass 0.
    if (!connect(&mSubTimer, &QTimer::timeout, this,
                 [this] { emit timerTick(mHoldTimer.remainingTime(), mHoldTimer.interval(), Progress); }))
        Tlog::line().markError() << "Failed to connect mSubTimer timeout to slot." << std::endl;
}

ViewInteractionHandlerCombined::~ViewInteractionHandlerCombined() = default;

void ViewInteractionHandlerCombined::startHoldTiming()
{
    // Starting a running timer begins the full wait again, so a new press never inherits the time
    // of the last one.
    mHoldTimer.start(mRecognizer.holdMs());
    emit timerTick(0, mHoldTimer.interval(), Started);
    mSubTimer.start();
}

void ViewInteractionHandlerCombined::cancelHold()
{
    mHoldTimer.stop();
    // The state signal goes out only if a hold had been reached, whereas the Cancelled tick below
    // is sent in either case.
    if (std::exchange(mHolding, false))
        emit pressAndHoldStateChanged(false);
    mSubTimer.stop();
    emit timerTick(0, mHoldTimer.interval(), Cancelled);
}

void ViewInteractionHandlerCombined::onHoldTimeReached()
{
    // Stopped before the announcement, so no Progress tick follows HoldReached.
    mSubTimer.stop();
    emit timerTick(0, mHoldTimer.interval(), HoldReached);
    if (!std::exchange(mHolding, true))
        emit pressAndHoldStateChanged(true);
}

// Announces the end without testing the flag, so it is to be called only while a hold is on, as
// its callers check.
void ViewInteractionHandlerCombined::endHold()
{
    // Without a stored patch the sample point waits for the next patch, but
    // the hold itself ends now: a hold left set would swallow every later move.
    if (mSamplePointRequested)
        emitSamplePointFromStoredPatch();
    mHolding = false;
    emit pressAndHoldStateChanged(false);
}

void ViewInteractionHandlerCombined::mousePressEvent(QMouseEvent* event)
{
    emit mayNeedRenderInterrupt();
    emit mayNeedDepthReadBackInterrupt();
    // The recogniser sees every button, but only the left one goes on to request patches and start
    // the hold.
    mRecognizer.processMouse(*event);
    if (event->button() != Qt::LeftButton)
        return;
    mTouchTravel = 0.0f;
    // Requested at the press already, so that the depth may have arrived by the time a hold or
    // double click needs it.
    requestDepthPatchAt(event->localPos());
    requestColorPatchAt(event->localPos());
    startHoldTiming();
}

// Returns whether the camera took the move. With shift, only left without right pans, and other
// buttons do nothing. Without shift, left rotates, right zooms or pans according to
// rightButtonPans, and the middle button or left and right together pan. The order of the tests
// decides mixed cases: left with middle rotates.
bool ViewInteractionHandlerCombined::applyCameraDrag(const QMouseEvent& event)
{
    const Qt::MouseButtons buttons = event.buttons();
    const bool left = buttons & Qt::LeftButton, right = buttons & Qt::RightButton;
    // Shift counts from the tracked keys or from the event itself, so it also works if the key was
    // pressed while another item had the focus.
    const bool shift = (mModifierBits & ShiftBit) || (event.modifiers() & Qt::ShiftModifier);
    const ViewPixel point{event.localPos().x(), event.localPos().y()};
    if (shift) {
        if (!(left && !right))
            return false;
        mCamera.dragPan(point);
    } else if (left && !right) {
        mCamera.dragRotate(point);
    } else if (right && !left && !rightButtonPans) {
        mCamera.dragZoom(point.y);
    } else if ((buttons & Qt::MiddleButton) || (left && right) || (right && rightButtonPans)) {
        mCamera.dragPan(point);
    } else {
        return false;
    }
    return true;
}

void ViewInteractionHandlerCombined::mouseMoveEvent(QMouseEvent* event)
{
    if (mHolding) {
        // A hold picks; the camera stays where it is.
        requestColorPatchAt(event->localPos());
        requestDepthPatchAt(event->localPos());
        // Leaves before the recogniser sees the move, so travel during a hold cannot cancel it.
        return;
    }
    const bool moved = applyCameraDrag(*event);
    if (mRecognizer.processMouse(*event).holdCancelled)
        cancelHold();
    if (moved) {
        // Any applied drag, however short, marks the press as dragged and keeps its release from
        // picking a point in connecting mode.
        mDragged = true;
        emit cameraPoseChanged();
        emit sceneNeedsRedraw();
    }
}

void ViewInteractionHandlerCombined::mouseReleaseEvent(QMouseEvent* event)
{
    const GestureResult gesture = mRecognizer.processMouse(*event);
    // Read before endHold clears the flag; the connecting-mode test below needs it so that a
    // hold's release does not also count as a click.
    const bool wasHolding = mHolding;
    const bool left = event->button() == Qt::LeftButton;
    if (wasHolding) {
        // Releasing another button leaves the hold running.
        if (left)
            endHold();
    } else if (gesture.holdCancelled) {
        // The release came before the hold was reached, so there is no hold state to take back,
        // only timers to stop.
        mHoldTimer.stop();
        mSubTimer.stop();
        emit timerTick(0, mHoldTimer.interval(), Cancelled);
    }
    // Both entries must be 1; a double tap with any other pair of buttons does not fly.
    if (gesture.doubleTap && gesture.doubleTapButtons[0] == 1 && gesture.doubleTapButtons[1] == 1)
        flyToStoredPatchOrWait();
    mCamera.commitDrags();
    if (mDragged)
        emit sceneNeedsRedraw();
    if (connectingMode && !mDragged && !wasHolding && left) {
        Tlog::line() << "LeftButton released for connecting mode" << std::endl;
        emitSamplePointFromStoredPatch();
    }
    mDragged = false;
}

void ViewInteractionHandlerCombined::touchEvent(QTouchEvent* event)
{
    const GestureResult gesture = mRecognizer.processTouch(*event);
    const bool wasHolding = mHolding;
    const QEvent::Type type = event->type();
    // A cancelled sequence only resets the recogniser's view of the fingers.
    if (type == QEvent::TouchCancel)
        return;
    if (type == QEvent::TouchBegin)
        emit mayNeedDepthReadBackInterrupt();
    const QList<QTouchEvent::TouchPoint>& points = event->touchPoints();
    const QPointF first = points.isEmpty() ? QPointF() : points.first().pos();

    // One finger in a reached hold only picks: updates return before the camera sees them. The end
    // of the touch goes on below, so the camera and the drag flag are still put back.
    if (mHolding && points.size() == 1) {
        if (type == QEvent::TouchUpdate) {
            requestColorPatchAt(first);
            requestDepthPatchAt(first);
            return;
        }
        if (type == QEvent::TouchEnd)
            endHold();
    }

    if (type == QEvent::TouchEnd) {
        mCamera.touchEnded();
    } else {
        for (const QTouchEvent::TouchPoint& point : points) {
            mCamera.touchPointMoved(point.id(), ViewPixel{point.pos().x(), point.pos().y()});
            // Sums the travel of all fingers as horizontal plus vertical pixels. One finger moving
            // by (3, 2) adds 5, which is not yet over the limit; two fingers moving 3 each add 6,
            // which is.
            mTouchTravel += float((point.pos() - point.lastPos()).manhattanLength());
        }
        // Lifted fingers are taken out one by one while others stay down; the end of the whole
        // touch is handled above.
        for (int id : gesture.removedTouchIds)
            mCamera.touchPointReleased(id);
    }

    if (type == QEvent::TouchBegin) {
        requestDepthPatchAt(first);
        requestColorPatchAt(first);
        // Reset after the loop above, so nothing added by the first event counts as travel.
        mTouchTravel = 0.0f;
        startHoldTiming();
    }
    // Comes after the start of the timing, so a cancel reported with the same event also stops the
    // timers just started.
    if (gesture.holdCancelled)
        cancelHold();

    if (gesture.doubleTap) {
        flyToStoredPatchOrWait();
    } else if (type == QEvent::TouchUpdate && mTouchTravel > kTouchDragTravelPx) {
        mDragged = true;
        requestColorPatchAt(first);
        emit sceneNeedsRedraw();
        emit cameraPoseChanged();
    } else if (type == QEvent::TouchEnd) {
        const bool wasDragged = std::exchange(mDragged, false);
        if (wasDragged)
            emit sceneNeedsRedraw();
        // A tap picks only if it was neither a drag nor a hold, whose end has already dealt with
        // its sample point.
        if (connectingMode && !wasDragged && !wasHolding) {
            Tlog::line() << "Touch ended for connecting mode" << std::endl;
            emitSamplePointFromStoredPatch();
        }
    }
}

// Other keys give 0, which leaves the stored bits as they are when set or cleared.
int ViewInteractionHandlerCombined::modifierBit(int key)
{
    switch (key) {
    case Qt::Key_Control: return ControlBit;
    case Qt::Key_Alt: return AltBit;
    case Qt::Key_Meta: return MetaBit;
    case Qt::Key_Shift: return ShiftBit;
    default: return 0;
    }
}

void ViewInteractionHandlerCombined::keyPressEvent(QKeyEvent* event)
{
    const int bit = modifierBit(event->key());
    mModifierBits |= bit;
    // Keys the view does not use travel on to the page.
    event->setAccepted(bit != 0 || event->key() == Qt::Key_D);
}

void ViewInteractionHandlerCombined::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        emit escapeRequested();
    mModifierBits &= ~modifierBit(event->key());
    // Releasing any key ends a hold, not just a modifier.
    if (mHolding)
        endHold();
}

void ViewInteractionHandlerCombined::wheelEvent(QWheelEvent* event)
{
    const double delta = event->angleDelta().y();
    // The sign is flipped by default: a delta of 120 reaches the camera as -120, and as 120 with
    // invertWheel.
    mCamera.wheel(invertWheel ? delta : -delta);
    emit cameraPoseChanged();
    emit sceneNeedsRedraw();
}

void ViewInteractionHandlerCombined::adjustToScreenPixelDensity(float pixelsPerMM)
{
    // Three millimetres of slop, rounded to whole pixels and never below 3: at 4.2 pixels per
    // millimetre 12.6 becomes 13, and a density of 0 or less still gives 3.
    mRecognizer.setHoldSlopPx(static_cast<int>(std::max(pixelsPerMM, 1.0f) * 3.0f + 0.5f));
}

std::unique_ptr<ViewInteractionHandler> createDefaultViewInteractionHandler()
{
    return std::make_unique<ViewInteractionHandlerCombined>(VirtualSphereCameraView::Parameters());
}
