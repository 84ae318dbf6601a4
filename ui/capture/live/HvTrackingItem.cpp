/*
 * Connects the QML scanning page to the camera and to the renderer that does the capture.
 * Activating the item requests a sensor start; the result arrives later by signal and starts a
 * timer that keeps requesting redraws. User actions do not touch the engine: they append commands,
 * a photo path or position fixes to pending members, which updateRenderData moves into renderData
 * for the renderer. Captured frames return through onCapturedFrame and are posted to the item's
 * own thread. sensorRequestPending_ covers the time between a start or stop request and its
 * answer. The root item has to be attached first, since the resources are reached through it.
 */
#include "ui/capture/live/HvTrackingItem.h"

#include <QDebug>
#include <QQmlContext>
#include <QQmlEngine>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "scene/Scene.h"
#include "sensors/SensorProperties.h"
#include "shell/ExceptionReporting.h"
#include "shell/InvokeAndWait.h"
#include "tracking/engine/EngineContext.h"
#include "tracking/engine/SceneEngineAdapter.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvApiItem.h"
#include "ui/bridge/HvGeneralResources.h"
#include "ui/bridge/HvTrackingResources.h"
#include "ui/capture/CameraConnections.h"
#include "ui/sceneview/StairCaseSummary.h"

namespace {

// The default lookup finds the root through the QML context property that holds the created
// objects; setRootItemLookup replaces it for items that attach afterwards.
std::function<HvApiItem*(QObject*)>& rootItemLookup()
{
    static std::function<HvApiItem*(QObject*)> lookup = [](QObject* item) -> HvApiItem* {
        QQmlContext* context = qmlContext(item);
        if (context == nullptr)
            return nullptr;
        QObject* holder = qvariant_cast<QObject*>(context->contextProperty(QStringLiteral("qmlCreatedObjectsHolder")));
        if (holder == nullptr)
            return nullptr;
        HvApiItem* api = nullptr;
        // A direct call is needed to get a return value. If the holder has no such method, api
        // keeps its null and the caller treats it as not found.
        QMetaObject::invokeMethod(holder, "api", Qt::DirectConnection, Q_RETURN_ARG(HvApiItem*, api));
        return api;
    };
    return lookup;
}

// The steady clock does not jump when the wall clock is set, so differences between two readings
// are real durations.
long long monotonicMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
               .count() /
           1000;
}

} // namespace

void HvTrackingItem::setRootItemLookup(std::function<HvApiItem*(QObject*)> lookup)
{
    rootItemLookup() = std::move(lookup);
}

HvTrackingItem::HvTrackingItem(QQuickItem* parent) : QQuickFramebufferObject(parent)
{
    // Queued calls copy their arguments, which Qt can do just for registered types;
    // onCapturedFrame posts a TrackingStepOutput this way.
    qRegisterMetaType<TrackingStepOutput>("TrackingStepOutput");
    qRegisterMetaType<HvApiItem*>("HvApiItem*");
    Tlog::line() << "HvTrackingItem CTOR" << std::endl;
    // The timer is only prepared here. It starts once the camera streams, so an idle page does not
    // redraw every 3 ms.
    updateTimer_.setInterval(3);
    connect(&updateTimer_, &QTimer::timeout, this, &QQuickItem::update);
    connect(this, &HvTrackingItem::activeChanged, this, &HvTrackingItem::onActiveChanged, Qt::UniqueConnection);
}

void HvTrackingItem::classBegin()
{
    QQuickFramebufferObject::classBegin();
    // qmlContext has nothing for the item inside the constructor, so the lookup waits until here.
    // QML assigns properties after classBegin, so their setters already find the root item.
    attachToRootItem();
}

void HvTrackingItem::componentComplete()
{
    QQuickFramebufferObject::componentComplete();
    // A second attempt for a root item that was not available when the object was begun.
    if (!rootItem_)
        attachToRootItem();
}

bool HvTrackingItem::attachToRootItem()
{
    HvApiItem* root = rootItemLookup() ? rootItemLookup()(this) : nullptr;
    if (root == nullptr) {
        // Thrown and caught here: a QML constructor must not let it out.
        guardSlot("HvTrackingItem::HvTrackingItem", [] {
            GS_RAISE_INTERNAL_ERROR("HvTrackingItem::HvTrackingItem: no root item handed over (HvTrackingItem.cpp)",
                                    101);
        });
        return false;
    }
    rootItem_ = root;
    // Unique connections keep a signal from running its slot twice if the item attaches to the
    // same objects again.
    const auto unique = Qt::UniqueConnection;
    if (HvTrackingResources* tracking = trackingResources()) {
        connect(tracking, &HvTrackingResources::cameraStartedStreamingResults, this,
                &HvTrackingItem::processCameraStartedStreamingResults, unique);
        connect(tracking, &HvTrackingResources::camStreamingStatusChanged, this,
                &HvTrackingItem::camStreamStatusChanged, unique);
        connect(tracking, &HvTrackingResources::cameraStopped, this, &HvTrackingItem::onStoppedSensorCapturing, unique);
        connect(tracking, &HvTrackingResources::pgpErrorNoRSCorrectionActive, this,
                &HvTrackingItem::pgpErrorNoRSCorrectionActive,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
        connect(tracking, &HvTrackingResources::pgpWarningCamHasNoHardwareTimestamps, this,
                &HvTrackingItem::pgpWarningCamHasNoHardwareTimestamps,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
        connect(tracking, &HvTrackingResources::nonOptimalDefaultResolutionSelected, this,
                &HvTrackingItem::nonOptimalDefaultResolutionSelected, unique);
    }
    if (HvGeneralResources* general = generalResources())
        connect(general, &HvGeneralResources::postCaptureStepsFinished, this,
                &HvTrackingItem::onPostCaptureStepsFinished, unique);
    connect(root, &HvApiItem::apiServerRequestTracking, this, &HvTrackingItem::setTracking, unique);
    connect(root, &HvApiItem::gnssDataUpdated, this, &HvTrackingItem::gnssDataUpdated, unique);
    connect(root, &HvApiItem::apiServerStopTrackingAndSpecialProcess, this,
            &HvTrackingItem::stopMappingAndSpecialProcessing, unique);
    connect(root, &HvApiItem::apiServerRequestCancelMapping, this, &HvTrackingItem::discardAndGoToGallery, unique);
    if (CameraConnections* cameras = HvTrackingResources::cameraConnections()) {
        // The list changes on its own worker thread.
        const auto queued = static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection);
        connect(cameras, &CameraConnections::connectionStatusChanged, this, &HvTrackingItem::onCameraListChanged,
                queued);
        connect(cameras, &CameraConnections::isBusyChanged, this, &HvTrackingItem::onCameraListChanged, queued);
    }
    // Bindings evaluated before the root item was known are asked to read these values again.
    emit numStairCaseLandingsChanged();
    emit stairCaseMinRangeChanged();
    emit planeClustersChanged();
    emit stairCaseStatusStringChanged();
    // An append string set before the root item was there could not find its scene, so it is
    // resolved once more.
    if (!appendString_.isEmpty())
        resolveAppendString();
    return true;
}

HvTrackingItem::~HvTrackingItem()
{
    Tlog::line() << "HvTrackingItem DTOR " << std::endl;
    // What has not been handed to the renderer yet is dropped: there will be no further frame to
    // deliver it.
    pendingCommands_.clear();
    pendingGnss_.clear();
    pendingPhotoPath_.clear();
    // Waits until the tracking object has deleted its sensor, so the capture does not outlive the
    // item that receives its signals.
    startStopCameraCapture(false);
    if (HvGeneralResources* general = generalResources())
        QMetaObject::invokeMethod(general, "freeExcessGlResources", Qt::QueuedConnection);
}

HvGeneralResources* HvTrackingItem::generalResources() const
{
    return rootItem_ ? rootItem_->generalResources() : nullptr;
}

HvTrackingResources* HvTrackingItem::trackingResources() const
{
    return rootItem_ ? rootItem_->trackingResources() : nullptr;
}

void HvTrackingItem::setRootAppState(int state)
{
    if (rootItem_)
        rootItem_->setAppState(static_cast<HvApiItem::AppState>(state));
}

// Qt calls this on the render thread while the GUI thread is blocked, which is why members can be
// read without a lock. Qt owns the returned renderer; renderer_ is just a pointer for calls from
// the item.
QQuickFramebufferObject::Renderer* HvTrackingItem::createRenderer() const
{
    Tlog::line() << "HvTrackingItem::createRenderer" << std::endl;
    std::optional<HvCapturingHandler::AppendTarget> target;
    bool captureEnabled = true;
    if (!appendString_.isEmpty()) {
        // Checked on the GUI thread already; a refused append grabs no frames
        // rather than starting a new scan in its place.
        boost::shared_ptr<TarnOperator> engine = appendRequest_.engine.lock();
        if (appendRequest_.valid && engine) {
            HvCapturingHandler::AppendTarget append;
            append.engine = engine.get();
            append.quinceIndex = appendRequest_.quinceIndex;
            append.discardFlag = appendRequest_.discardFlag;
            target = append;
        } else {
            Tlog::line().markError() << "HvTrackingItem::createRenderer: no scene to append to; no capture"
                                     << std::endl;
            captureEnabled = false;
        }
    }
    renderer_ = new HvCapturingHandler(captureEnabled, target);
    if (!ensureOwnerThreadPool())
        Tlog::line().markError() << "internalApi::setupDrawingThread() FAILED!" << std::endl;
    return renderer_;
}

// The last two parts of a string with at least three count: "scene|7|1" appends to key frame 7
// with the discard flag set. Parts that are not numbers read as 0.
void HvTrackingItem::resolveAppendString()
{
    // Reset first and marked valid last, so an error in between leaves a refused request, for
    // which createRenderer turns capture off.
    appendRequest_ = AppendRequest{};
    if (appendString_.isEmpty())
        return;
    guardSlot("HvTrackingItem::setAppendString", [&] {
        const QStringList parts = appendString_.split(QLatin1Char('|'));
        if (parts.size() < 3)
            GS_RAISE_INTERNAL_ERROR_DETAIL("HvTrackingItem: malformed append string", 102,
                                           appendString_.toStdString());
        HvGeneralResources* general = generalResources();
        boost::weak_ptr<TarnOperator> engine =
            general != nullptr ? general->getOperatorForScene(QString()) : boost::weak_ptr<TarnOperator>();
        if (engine.expired())
            GS_RAISE_INTERNAL_ERROR("HvTrackingItem: no scene to append to", 103);
        appendRequest_.engine = engine;
        appendRequest_.quinceIndex = parts[parts.size() - 2].toInt();
        appendRequest_.discardFlag = parts[parts.size() - 1].toInt() != 0;
        appendRequest_.valid = true;
    });
}

// Moves what has gathered on the item into renderData. Commands, photo path and position fixes are
// emptied as they go, so each is handed over once; the other values are settings and are copied
// every time.
void HvTrackingItem::updateRenderData()
{
    CaptureRenderData& data = renderData;
    HvTrackingResources* tracking = trackingResources();
    // While a start or stop is under way the renderer gets an empty reference, so it does not take
    // up a sensor that is still being opened or deleted.
    data.sensor = (sensorRequestPending_ || tracking == nullptr) ? boost::weak_ptr<ApiSensor>()
                                                                 : boost::weak_ptr<ApiSensor>(tracking->currentSensor());
    data.relocalizerMode = relocalizerMode_;
    // State 3 folds the picked frame into a negative code: frame 0 gives -1 and frame 4 gives -5.
    // The added 1 keeps frame 0 distinct from state 0; other states pass unchanged.
    data.relocalisationCode = relocalizerState_ == 3 ? -(relocalizerPickedFrame_ + 1) : relocalizerState_;
    data.size = nativeSize_;
    data.commands = std::move(pendingCommands_);
    // A container that was moved from is valid but its content is unspecified, so it is cleared
    // explicitly before new commands arrive.
    pendingCommands_.clear();
    data.photoPath = pendingPhotoPath_;
    pendingPhotoPath_.clear();
    data.gnssFixes = std::move(pendingGnss_);
    pendingGnss_.clear();
    data.enableHighResSensorFramesExport = enableHighResSensorFramesExport_;
    data.enableHighResATDetection = enableHighResATDetection_;
    data.do6DofPosePrediction = do6DofPosePrediction_;
    data.trackingChecksSuspended = trackingChecksSuspended_;
}

// The rates are atomics and the rest is posted, so the caller may be on another thread than the
// item.
void HvTrackingItem::onCapturedFrame(const TrackingStepOutput& output, int events)
{
    const long long now = monotonicMicroseconds();
    const long long last = lastFrameTimeUs_.load(std::memory_order_relaxed);
    // A first frame after resetFrameRate has no predecessor and just stores its time. The second
    // test keeps two frames with the same time from dividing by zero.
    if (last >= 0 && now > last) {
        const double rate = 1000000.0 / static_cast<double>(now - last);
        fps_.store(static_cast<float>(rate), std::memory_order_relaxed);
        const float smoothed = fpsSmoothed_.load(std::memory_order_relaxed);
        // Each new rate counts for a tenth. Frames 50000 us apart give 20 per second, which moves
        // a smoothed 30 to 0.9 * 30 + 0.1 * 20 = 29. A negative value means no history, so the
        // first rate is taken as it is.
        fpsSmoothed_.store(smoothed >= 0.0f ? static_cast<float>(0.9 * smoothed + 0.1 * rate) : static_cast<float>(rate),
                           std::memory_order_relaxed);
    }
    lastFrameTimeUs_.store(now, std::memory_order_relaxed);
    QMetaObject::invokeMethod(this, "handleCapturedFrame", Qt::QueuedConnection, Q_ARG(TrackingStepOutput, output),
                              Q_ARG(int, events));
}

// Called at every start, stop and failed start, so that the gap between two camera runs is not
// measured as one very slow frame.
void HvTrackingItem::resetFrameRate()
{
    fps_.store(-1.0f, std::memory_order_relaxed);
    fpsSmoothed_.store(-1.0f, std::memory_order_relaxed);
    lastFrameTimeUs_.store(-1, std::memory_order_relaxed);
}

// Starting and stopping differ in timing: a start is queued and answered through
// processCameraStartedStreamingResults, while a stop blocks until the sensor has been deleted.
// Without a root item neither does anything.
void HvTrackingItem::startStopCameraCapture(bool start)
{
    Tlog::verboseLine() << "HvTrackingItem::startStopCameraCapture(" << (start ? 1 : 0) << ")" << std::endl;
    HvTrackingResources* tracking = trackingResources();
    if (tracking == nullptr)
        return;
    if (start) {
        emergencyStopped_ = false;
        setRootAppState(HvApiItem::APP_STARTING_SENSOR);
        // Set before the start is queued, so that the value is in place when the sensor begins to
        // grab frames.
        tracking->computePyramidsDuringFrameGrab = computePyramidsDuringFrameGrab_;
        CameraConnections* cameras = HvTrackingResources::cameraConnections();
        // Remembers the state of the camera list at this moment; after a failure the difference
        // tells whether the list has changed since.
        cameraListAtStart_ = cameras != nullptr ? cameras->getUpd() : -1;
        cameraWait_ = CameraWait::None;
        sensorRequestPending_ = true;
        QMetaObject::invokeMethod(tracking, "startSensorCapturing", Qt::QueuedConnection);
    } else if (!sensorRequestPending_ && tracking->currentSensor()) {
        // Set before the wait, so that updateRenderData stops offering the sensor that is being
        // deleted.
        sensorRequestPending_ = true;
        invokeAndWait(tracking, [tracking] { tracking->deleteSensor(); });
    }
}

// Decides what a failed start was waiting for. If the list counter was 4 at the start and is 5 now
// with a camera listed, the start came too early and is retried. If it is still 4, the camera was
// there and failed for another reason, so with no listing running the error stands.
HvTrackingItem::CameraWait HvTrackingItem::cameraWaitAfterFailedStart() const
{
    CameraConnections* cameras = HvTrackingResources::cameraConnections();
    if (cameras == nullptr || !active_)
        return CameraWait::None;
    const bool listed = cameras->getFirstConnected3DCamera() >= 0;
    if (listed && cameras->getUpd() != cameraListAtStart_)
        return CameraWait::Retry; // listed after the start looked for it
    if (cameras->isBusy())
        return CameraWait::Listing; // a camera just plugged in boots before it is listed
    return listed ? CameraWait::None : CameraWait::Arrival;
}

// Takes the answer to a start, and is also called by onCameraListChanged with a failure when the
// listing ends without a camera.
void HvTrackingItem::processCameraStartedStreamingResults(bool success, int calibWidth, int calibHeight)
{
    guardSlot("HvTrackingItem::processCameraStartedStreamingResults", [&] {
        sensorRequestPending_ = false;
        // A page opened before its camera was listed (the start-up listing
        // is still under way, or the camera is plugged in later) waits for
        // it rather than staying with a camera error the camera's arrival
        // would not end.
        cameraWait_ = success ? CameraWait::None : cameraWaitAfterFailedStart();
        if (cameraWait_ == CameraWait::Retry) {
            // The new start records the current list counter, so a further failure leads to
            // another retry just when the list has changed again.
            if (CameraConnections* cameras = HvTrackingResources::cameraConnections())
                startListedCamera(*cameras);
            return;
        }
        if (cameraWait_ == CameraWait::Listing) {
            Tlog::line() << "HvTrackingItem: no 3D camera is listed yet; the page waits for the camera list."
                         << std::endl;
            // No failure is reported yet: the page shows neither error nor stream until the
            // listing has finished.
            emit camStreamStatusChanged(-1);
            return;
        }
        // Unlike the listing case this one goes on to report the failure; cameraWait_ stays set,
        // so onCameraListChanged can still start a camera later.
        if (cameraWait_ == CameraWait::Arrival)
            Tlog::line() << "HvTrackingItem: no 3D camera is listed; the page takes up one listed later."
                         << std::endl;
        sensorDisconnected_ = false;
        // This runs after each start, and the unique flag keeps the provider at one connection.
        if (relocImageProvider_)
            connect(this, SIGNAL(sceneChanged(const TarnOperator*)), relocImageProvider_.data(),
                    SLOT(onSceneChanged(const TarnOperator*)), Qt::UniqueConnection);
        emit cameraStartedStreamingResults(success, calibWidth, calibHeight);
        emit sensorCanAutoWhiteBalanceChanged();
        emit sensorCanChangeGainChanged();
        emit sensorNameChanged();
        emit numStairCaseLandingsChanged();
        emit stairCaseMinRangeChanged();
        emit planeClustersChanged();
        emit stairCaseStatusStringChanged();
        if (success) {
            // An error left from the previous camera run must not be taken for one of the new
            // stream.
            if (renderer_ != nullptr)
                renderer_->clearCameraDriverError();
            updateTimer_.start(3);
            cameraIsStreaming_ = true;
            resetFrameRate();
            emit cameraIsStreamingChanged();
        } else {
            // Without a sensor there are no new frames to draw, so the periodic redraws end.
            updateTimer_.stop();
            resetFrameRate();
            setRootAppState(HvApiItem::APP_CAMERA_CONNECTION_ERROR);
            if (!cameraIsStreaming_) {
                cameraIsStreaming_ = true;
                emit cameraIsStreamingChanged();
            }
        }
    });
}

void HvTrackingItem::onCameraListChanged()
{
    guardSlot("HvTrackingItem::onCameraListChanged", [&] {
        CameraConnections* cameras = HvTrackingResources::cameraConnections();
        // List changes matter just to a page that waits after a failed start; while a request is
        // open its result will decide instead.
        if (cameraWait_ == CameraWait::None || sensorRequestPending_ || cameras == nullptr)
            return;
        const CameraWait wait = cameraWaitAfterFailedStart();
        if (wait == CameraWait::Retry)
            startListedCamera(*cameras);
        else if (cameraWait_ == CameraWait::Listing && wait != CameraWait::Listing)
            processCameraStartedStreamingResults(false, 0, 0); // the list is complete without a camera
    });
}

void HvTrackingItem::startListedCamera(CameraConnections& cameras)
{
    Tlog::line() << "HvTrackingItem: a 3D camera is listed now; the page starts it." << std::endl;
    // Cleared at once, so that further list changes do not start the same camera again.
    cameraWait_ = CameraWait::None;
    // The page goes back to connecting first: its controls (the photo
    // camera's preview among them) come back with the start's result.
    emit cameraStartRequested();
    // A failed start reported the camera as streaming so that the page
    // settled; the new start reports again.
    if (cameraIsStreaming_) {
        cameraIsStreaming_ = false;
        emit cameraIsStreamingChanged();
    }
    // The choices the page makes when it opens, for cameras it could not see then.
    const int photoCamera = cameras.getCamIndexForHighResPicturesFromSetting();
    // -3 is the one negative setting that is left alone; another negative value leads to a new
    // pick, and 0 or above is kept.
    if (photoCamera < 0 && photoCamera != -3)
        cameras.pickAndSetPreferredCamForHighResPictures();
    if (cameras.getPrimary3DSensorIndexFromSetting() < 0)
        cameras.pickAndSetPreferredPrimary3DSensor();
    // Comes last, because the start should already see the cameras chosen above.
    startStopCameraCapture(true);
}

// The counterpart of the start result: it ends the pending request, also when the sensor stopped
// without a request from this item.
void HvTrackingItem::onStoppedSensorCapturing()
{
    cameraIsStreaming_ = false;
    updateTimer_.stop();
    resetFrameRate();
    sensorRequestPending_ = false;
    {
        // The flag was cleared before this lock. onAndroidPause holds the mutex from its check of
        // the flag until it waits, so the wake-up cannot fall between the two and get lost.
        QMutexLocker lock(&stopMutex_);
        stopCondition_.wakeAll();
    }
    emit sensorNameChanged();
    emit cameraIsStreamingChanged();
    emit numStairCaseLandingsChanged();
    emit stairCaseMinRangeChanged();
    emit planeClustersChanged();
    emit stairCaseStatusStringChanged();
}

void HvTrackingItem::setActive(bool active)
{
    if (active == active_)
        return;
    active_ = active;
    // onActiveChanged is connected to this signal, so the camera is started or stopped from here.
    emit activeChanged();
}

void HvTrackingItem::onActiveChanged()
{
    guardSlot("HvTrackingItem::onActiveChanged", [&] {
        qDebug() << "onActiveChanged " << active_;
        Tlog::verboseLine() << "HvTrackingItem::onActiveChanged(), size changed == " << sizeChangedWhileInactive_
                            << std::endl;
        if (!rootItem_)
            return;
        if (active_) {
            // Size changes on a hidden page are gathered into a single redraw when it is shown
            // again.
            if (sizeChangedWhileInactive_) {
                update();
                sizeChangedWhileInactive_ = false;
            }
            startStopCameraCapture(true);
        } else {
            // A hidden page must not start a camera that is listed later.
            cameraWait_ = CameraWait::None;
            startStopCameraCapture(false);
            updateTimer_.stop();
            if (HvGeneralResources* general = generalResources())
                QMetaObject::invokeMethod(general, "freeExcessGlResources", Qt::QueuedConnection);
        }
    });
}

void HvTrackingItem::onSizeChanged(int, int)
{
    // Once set, the flag survives later size changes until the page becomes active and has
    // redrawn.
    if (!sizeChangedWhileInactive_)
        sizeChangedWhileInactive_ = !active_;
}

void HvTrackingItem::setTracking(bool isTracking)
{
    guardSlot("HvTrackingItem::setTracking", [&] { setTrackingUnguarded(isTracking); });
}

// Kept apart from setTracking for callers that already run inside a guard, such as emergencyStop.
// It queues the commands for the renderer; the engine itself has not changed when this returns.
void HvTrackingItem::setTrackingUnguarded(bool isTracking)
{
    // A repeated value is normally ignored, but after a sensor disconnect it is queued again even
    // though tracking_ already has it.
    if (!sensorDisconnected_ && isTracking == tracking_)
        return;
    if (isTracking != tracking_) {
        emit trackingChanged();
        emit trackingStateChanged(isTracking);
    }
    Tlog::verboseLine() << "HvTrackingItem::setTracking(" << (isTracking ? 1 : 0) << ")" << std::endl;
    if (isTracking) {
        pendingCommands_.push_back(CaptureCommandCode::StartTracking);
        pendingCommands_.push_back(CaptureCommandCode::EnableFrameProcessing);
    } else {
        pendingCommands_.push_back(CaptureCommandCode::StopTracking);
        pendingCommands_.push_back(CaptureCommandCode::DisableFrameProcessing);
    }
    tracking_ = isTracking;
    if (isTracking) {
        // A new scan must not inherit the output request of an earlier one, which
        // onPostCaptureStepsFinished would otherwise act on.
        specialProcessing_.reset();
        isLost_ = false;
    }
    // Asks for a redraw explicitly, since the timer may be stopped and the queued commands would
    // then have no frame to travel with.
    update();
    Tlog::verboseLine() << "HvTrackingItem: now " << (isTracking ? "tracking" : "idle") << std::endl;
}

void HvTrackingItem::setTrackingChecksSuspended(int value)
{
    const bool suspended = value != 0;
    if (suspended == trackingChecksSuspended_)
        return;
    trackingChecksSuspended_ = suspended;
    emit trackingChecksSuspendedChanged();
}

void HvTrackingItem::setSceneSize(int size)
{
    sceneSize_ = size;
    emit numKfsChanged();
}

void HvTrackingItem::setNewScanDir(const QString& dir)
{
    if (dir == newScanDir_)
        return;
    newScanDir_ = dir;
    emit newScanDirChanged();
}

void HvTrackingItem::setNativeSize(const QSize& size)
{
    if (size == nativeSize_)
        return;
    nativeSize_ = size;
    emit nativeSizeChanged();
}

void HvTrackingItem::setViewRotation(float rotation)
{
    if (rotation == viewRotation_)
        return;
    viewRotation_ = rotation;
    emit viewRotationChanged();
}

void HvTrackingItem::setAppendString(const QString& text)
{
    if (text == appendString_)
        return;
    appendString_ = text;
    // Resolved before the signal, so that receivers meet a finished request. The renderer takes
    // its target when it is created, so the string has to be set before that.
    resolveAppendString();
    emit appendStringChanged();
}

void HvTrackingItem::emergencyStop()
{
    guardSlot("HvTrackingItem::emergencyStop", [&] {
        // The emergency and discard commands are queued ahead of the ones that stop tracking. If
        // the item was not tracking, setTrackingUnguarded normally returns early and these two are
        // all that is queued.
        pendingCommands_.push_back(CaptureCommandCode::EmergencyStop);
        pendingCommands_.push_back(CaptureCommandCode::DiscardScan);
        // Stays set until the next camera start clears it.
        emergencyStopped_ = true;
        setTrackingUnguarded(false);
        Tlog::line() << "HvTrackingItem::emergencyStop End" << std::endl;
    });
}

// Blocks the calling thread until the GUI thread has stopped the capture, so that the pause does
// not go on with a sensor still running.
void HvTrackingItem::onAndroidPause()
{
    // A pause that never ends would hang the program: the wait has a limit.
    constexpr unsigned long kStopWaitMs = 10000;
    guardSlot("HvTrackingItem::onAndroidPause", [&] {
        Tlog::line() << "HvTrackingItem::onAndroidPause: stopping the capture for the pause." << std::endl;
        // Waiting here on the GUI thread would block the event loop that has to run the queued
        // emergencyStop, and the wait could end just by its limit.
        if (QThread::currentThread() == thread())
            GS_RAISE_INTERNAL_ERROR("HvTrackingItem::onAndroidPause: called on the GUI thread, which does the stop",
                                    104);
        if (!active_)
            return;
        // Taken before the stop is requested and given up inside the wait; this order lets
        // onStoppedSensorCapturing wake just a thread that is already waiting.
        QMutexLocker lock(&stopMutex_);
        QMetaObject::invokeMethod(this, "emergencyStop", Qt::QueuedConnection);
        // The flag is tested again after each wake-up, because a condition may also wake without
        // the sensor having stopped.
        while (cameraIsStreaming_) {
            if (!stopCondition_.wait(&stopMutex_, kStopWaitMs)) {
                Tlog::line().markError() << "HvTrackingItem::onAndroidPause: the sensor did not stop within "
                                         << kStopWaitMs << " ms" << std::endl;
                return;
            }
        }
    });
}

void HvTrackingItem::discardAndGoToGallery()
{
    // The user abandons the scan, so a requested special output is dropped with it.
    specialProcessing_.reset();
    // Queued before setTracking, so the renderer learns where to go and that the scan is to be
    // discarded before it is told to stop.
    pendingCommands_.push_back(CaptureCommandCode::DiscardToGallery);
    pendingCommands_.push_back(CaptureCommandCode::DiscardScan);
    setTracking(false);
}

void HvTrackingItem::discardAndGoToSceneView()
{
    pendingCommands_.push_back(CaptureCommandCode::DiscardToSceneView);
    pendingCommands_.push_back(CaptureCommandCode::DiscardScan);
    setTracking(false);
}

void HvTrackingItem::doTakeHiResShotWith3DCam()
{
    Tlog::line() << monotonicMicroseconds() / 1000 << " ms: high-resolution shot from the 3D camera requested"
                 << std::endl;
    // Carried out with one of the next frames; the running timer makes sure that one comes.
    pendingCommands_.push_back(CaptureCommandCode::HiResShotFrom3DCamera);
}

void HvTrackingItem::doUseHiResShotFromTabletCam(QString filePath, bool attachToLastAnnotation)
{
    Tlog::line() << monotonicMicroseconds() / 1000 << " ms: photo handed to the scan" << std::endl;
    pendingCommands_.push_back(attachToLastAnnotation ? CaptureCommandCode::AnnotationPhotoFromPhoto
                                                      : CaptureCommandCode::HiResShotFromPhoto);
    // updateRenderData hands over the path and the command together, so the renderer finds the
    // file that belongs to the command.
    pendingPhotoPath_ = filePath.toUtf8().toStdString();
}

void HvTrackingItem::doTryPickPlane()
{
    pendingCommands_.push_back(CaptureCommandCode::TryPickPlane);
}

void HvTrackingItem::doTryPickAnnotation()
{
    pendingCommands_.push_back(CaptureCommandCode::TryPickAnnotation);
}

void HvTrackingItem::setEstimatePlaneDuringTracking(bool newValue)
{
    if (newValue == estimatePlaneDuringTracking_)
        return;
    estimatePlaneDuringTracking_ = newValue;
    // Queued on a real change only, so a binding that repeats its value does not fill the queue.
    pendingCommands_.push_back(newValue ? CaptureCommandCode::EstimatePlaneOn : CaptureCommandCode::EstimatePlaneOff);
}

void HvTrackingItem::doAutoWhiteBalance()
{
    if (HvTrackingResources* tracking = trackingResources())
        QMetaObject::invokeMethod(tracking, "performWhiteBalanceAndSave", Qt::QueuedConnection);
}

void HvTrackingItem::stopMappingAndSpecialProcessing(QString fileOutPath, QString controlFilePath,
                                                     float controlUnitScaleMm, bool isLeftHandedControlSystem)
{
    // Stored before the stop is requested, because the steps after the capture look for it. The
    // unit scale is copied now, and a later change does not affect this output.
    specialProcessing_ =
        SpecialProcessing{fileOutPath, controlFilePath, isLeftHandedControlSystem, controlUnitScaleMm, outputUnitScale_};
    setTracking(false);
}

void HvTrackingItem::onPostCaptureStepsFinished(bool committed, QString outputPath, bool scanSaved)
{
    // Ordinary scans have no stored request and are not handled here. The reset below makes one
    // request answer one result.
    if (!specialProcessing_)
        return;
    specialProcessing_.reset();
    if (committed || scanSaved) {
        // The result is written, or the steps failed with the scan saved in
        // its file: either way the scan has gone, and the gallery is where
        // a new scan starts.
        if (!committed)
            Tlog::line() << "HvTrackingItem: no result at " << outputPath.toStdString()
                         << "; the saved scan is in the gallery." << std::endl;
        emit leaveDiscardGoToGallery();
        return;
    }
    // The scan could not even be saved: it stays on the page, where the
    // user can save it elsewhere.
    Tlog::line() << "HvTrackingItem: no result at " << outputPath.toStdString() << "; showing the scan."
                 << std::endl;
    emit scanningFinished();
}

void HvTrackingItem::gnssDataUpdated(GnssData gnssPos)
{
    // Fixes outside a scan are ignored; those taken during it gather until the next
    // updateRenderData takes them as a batch.
    if (tracking_)
        pendingGnss_.push_back(gnssPos);
}

QString HvTrackingItem::getSensorName()
{
    return guardSlot("HvTrackingItem::getSensorName", [&]() -> QString {
        HvTrackingResources* tracking = trackingResources();
        boost::shared_ptr<ApiSensor> sensor = tracking != nullptr ? tracking->currentSensor() : nullptr;
        // During a start or stop the sensor object may already or still exist, so it is reported
        // as absent until the request is answered.
        if (sensorRequestPending_ || !sensor || !sensor->driver)
            return QStringLiteral("No Sensor Connected");
        return QString::fromStdString(sensor->driver->sensorName());
    });
}

// Cuts the item off from its surroundings before it goes away. The resources are found through the
// root item, so their connections are cut first, while rootItem_ itself stays set.
void HvTrackingItem::unplug()
{
    Tlog::verboseLine() << "HvTrackingItem::unplug" << std::endl;
    if (!rootItem_) {
        Tlog::line().markError() << "HvTrackingItem::unplug without a root item" << std::endl;
        return;
    }
    if (HvTrackingResources* tracking = trackingResources())
        disconnect(tracking, nullptr, this, nullptr);
    if (HvGeneralResources* general = generalResources())
        disconnect(general, nullptr, this, nullptr);
    disconnect(rootItem_, nullptr, this, nullptr);
    if (CameraConnections* cameras = HvTrackingResources::cameraConnections())
        disconnect(cameras, nullptr, this, nullptr);
    cameraWait_ = CameraWait::None;
    if (relocImageProvider_)
        disconnect(this, nullptr, relocImageProvider_.data(), nullptr);
    if (renderer_ != nullptr)
        renderer_->unplug();
    // Forgotten but not deleted, since Qt owns the renderer. From here on the staircase functions
    // take their branch for a missing renderer.
    renderer_ = nullptr;
    threeDCam2DImageTexNum_ = static_cast<int>(0xdeadbeef);
    emit threeDCam2DImageTexNumChanged();
    emit sceneChanged(nullptr);
    updateTimer_.stop();
}

void HvTrackingItem::setSceneFeedback(SceneFeedbackQML::eSCENE_FEEDBACK feedback)
{
    if (feedback == sceneFeedback_)
        return;
    sceneFeedback_ = feedback;
    emit sceneFeedbackChanged();
}

std::optional<StairCaseSnapshot> HvTrackingItem::stairCaseSnapshot() const
{
    if (renderer_ == nullptr)
        return std::nullopt;
    // Called from QML bindings: an engine that cannot answer means no answer.
    return guardSlot("HvTrackingItem::stairCaseSnapshot", [&] { return renderer_->stairCaseSnapshot(); });
}

QVariant HvTrackingItem::planeClusters() const
{
    const std::optional<StairCaseSnapshot> state = stairCaseSnapshot();
    // With no engine to ask, QML still gets a result of the same kind, made from no clusters and a
    // target of 0.
    return state ? stairCaseClusterCounts(state->clusterPlaneCounts, state->targetLandings)
                 : stairCaseClusterCounts({}, 0);
}

int HvTrackingItem::numStairCaseLandings() const
{
    const std::optional<StairCaseSnapshot> state = stairCaseSnapshot();
    // -1 tells QML that there is no answer, as opposed to a real count of 0; the functions below
    // use it the same way.
    return state ? state->targetLandings : -1;
}

int HvTrackingItem::completedStairCaseLandings() const
{
    const std::optional<StairCaseSnapshot> state = stairCaseSnapshot();
    // The leading :: picks the free function; without it the name would mean this member, which
    // takes no argument.
    return state ? ::completedStairCaseLandings(state->clusterPlaneCounts) : -1;
}

int HvTrackingItem::stairCaseMinRange() const
{
    const std::optional<StairCaseSnapshot> state = stairCaseSnapshot();
    return state ? state->minRangeMm : -1;
}

int HvTrackingItem::stairCaseStatus() const
{
    if (renderer_ == nullptr)
        return -1;
    return guardSlot("HvTrackingItem::stairCaseStatus", [&] { return renderer_->stairCaseStatus(); }).value_or(-1);
}

QString HvTrackingItem::stairCaseStatusString() const
{
    const int status = stairCaseStatus();
    // Negative means unknown and gives an empty text, so the page shows nothing rather than a
    // wrong status.
    return status >= 0 ? stairCaseStatusText(status) : QString();
}

// False means that there is no renderer or that a receiver failed on the change. True does not
// prove that the value was stored: it is also the answer when the renderer did not take it.
bool HvTrackingItem::setNumStairCaseLandings(int value)
{
    if (renderer_ == nullptr)
        return false;
    const bool taken = guardSlot("HvTrackingItem::setNumStairCaseLandings",
                                 [&] { return renderer_->setStairCaseTargetLandings(value); });
    // Nothing changed, so no signal is sent and bindings are not evaluated again.
    if (!taken)
        return true;
    return notifyStairCaseChange("bool HvTrackingItem::setNumStairCaseLandings(int)", [this] {
        // The target number also enters planeClusters, so that property is announced along with
        // the count and the status text.
        emit numStairCaseLandingsChanged();
        emit planeClustersChanged();
        emit stairCaseStatusStringChanged();
    });
}

// Follows the rules of setNumStairCaseLandings, but the range concerns just its own property, so
// one signal is enough.
bool HvTrackingItem::setStairCaseMinRange(int value)
{
    if (renderer_ == nullptr)
        return false;
    const bool taken =
        guardSlot("HvTrackingItem::setStairCaseMinRange", [&] { return renderer_->setStairCaseMinRange(value); });
    if (!taken)
        return true;
    return notifyStairCaseChange("bool HvTrackingItem::setStairCaseMinRange(int)",
                                 [this] { emit stairCaseMinRangeChanged(); });
}

bool HvTrackingItem::notifyStairCaseChange(const char* signature, const std::function<void()>& emitChanges)
{
    // The value is stored; a receiver that fails on the change (its QML
    // bindings read the engine) is logged and the call answers false.
    try {
        // Directly connected receivers run inside this call, which is how their exceptions arrive
        // here. GSInternalException is the one type caught; another would pass on to the caller.
        emitChanges();
    } catch (const GSInternalException& error) {
        Tlog::verboseLine().markError() << signature << " cought exception: " << error.what() << std::endl;
        return false;
    }
    return true;
}
