#include "ui/bridge/HvApiItem.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSemaphore>
#include <QUrl>

#include <utility>
#include <vector>

#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "drivers/CameraDriverRegistry.h"
#include "gl/GpuCapabilities.h"
#include "shell/EngineGlContext.h"
#include "shell/ExceptionReporting.h"
#include "shell/InvokeAndWait.h"
#include "ui/bridge/HvGeneralResources.h"
#include "ui/bridge/HvTrackingResources.h"
#include "ui/capture/CameraConnections.h"
#include "ui/capture/DeviceConnectionEvent.h"
#include "geo/StatePlaneConverter.h"
#include "ui/capture/TabletCameras.h"
#include "ui/capture/UsbDevices.h"

namespace {

constexpr BusyProgressReason kNoEntry = 12;
constexpr BusyProgressReason kSceneBusyReason = 0;
// How long "Alive" waits for the interface thread before it reports the
// program as ending, and how often it looks at the closing flag meanwhile.
constexpr int kAliveProbeTimeoutMs = 5000;
constexpr int kAliveProbeSliceMs = 20;

// The items alive, for the program's shutdown (created and destroyed on the
// interface thread only).
std::vector<HvApiItem*>& liveItems()
{
    static std::vector<HvApiItem*> items;
    return items;
}

HvApiItem::IpcChannelMaker& ipcChannelMaker()
{
    static HvApiItem::IpcChannelMaker maker;
    return maker;
}

std::function<bool(const QString&)>& crashReportCheck()
{
    static std::function<bool(const QString&)> check;
    return check;
}

std::function<void()>& sceneRendererRelease()
{
    static std::function<void()> release;
    return release;
}

// The states of the scanning page, where a scan is being started, recorded
// or ended.
bool isScanningState(HvApiItem::AppState state)
{
    switch (state) {
    case HvApiItem::APP_STARTING_SENSOR:
    case HvApiItem::APP_SCANNING_IDLE:
    case HvApiItem::APP_SCANNING_CAPTURE:
    case HvApiItem::APP_SCANNING_RELOCALIZING:
    case HvApiItem::APP_CAMERA_CONNECTION_ERROR: return true;
    default: return false;
    }
}

void noteCaptureStartedOrStopped(bool started, int64_t timeUs)
{
    if (CameraConnections* model = HvTrackingResources::cameraConnections())
        model->onSensorHasStartedOrStoppedCapturing(model->getPrimary3DSensorIndexFromSetting(), started, timeUs);
}

} // namespace

QString appStateLogLine(int state)
{
    switch (state) {
    case 1: return QStringLiteral("[APP STATE]: Showing gallery");
    case 2: return QStringLiteral("[APP STATE]: Showing Scene");
    case 3: return QStringLiteral("[APP STATE]: Long Scene Operation");
    case 4: return QStringLiteral("[APP STATE]: Going back to gallery");
    case 5: return QStringLiteral("[APP STATE]: Starting sensor");
    case 6: return QStringLiteral("[APP STATE]: Scanning idle");
    case 7: return QStringLiteral("[APP STATE]: Scanning capture");
    case 8: return QStringLiteral("[APP STATE]: Scanning relocalizing");
    default: return QStringLiteral("[APP STATE]: ") + QString::number(state);
    }
}

void HvApiItem::setIpcChannelMaker(IpcChannelMaker maker)
{
    ipcChannelMaker() = std::move(maker);
}

void HvApiItem::setCrashReportCheck(std::function<bool(const QString&)> check)
{
    crashReportCheck() = std::move(check);
}

void HvApiItem::setSceneRendererRelease(std::function<void()> release)
{
    sceneRendererRelease() = std::move(release);
}

HvApiItem::HvApiItem(QQuickItem* parent) : QQuickItem(parent)
{
    Tlog::line() << "Constructing API." << std::endl;
    liveItems().push_back(this);
    qRegisterMetaType<std::string>("std::string");
    qRegisterMetaType<BusyProgressReason>("BusyProgressReason");
    setFlag(QQuickItem::ItemHasContents);
    connect(this, &QQuickItem::windowChanged, this, &HvApiItem::onWindowChanged,
            static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::UniqueConnection));
    connect(this, &HvApiItem::appStateChanged, this, &HvApiItem::onAppStateChanged,
            static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::UniqueConnection));
    if (ipcChannelMaker()) {
        ipcChannel_ = ipcChannelMaker()(*this);
        if (ipcChannel_) {
            connect(ipcChannel_.get(), SIGNAL(requestFileLoadReceived(QString)), this,
                    SIGNAL(receivedFileLoadIntent(QString)));
            QMetaObject::invokeMethod(ipcChannel_.get(), "startListening", Qt::DirectConnection);
        }
    }
    connect(this, &HvApiItem::gravityChanged, this, &HvApiItem::onGravityChanged);
    connect(&gnss_, &SerialCommGnss::gnssDataUpdated, this, &HvApiItem::gnssDataUpdated,
            static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::UniqueConnection));
}

HvApiItem::~HvApiItem()
{
    closing_ = true;
    std::erase(liveItems(), this);
    // The item base's destructor still announces the window going away, after
    // this object's own members are gone: that must not reach our slot.
    disconnect(this, &QQuickItem::windowChanged, this, &HvApiItem::onWindowChanged);
    // Device changes reach this item through the process-wide notifier, whose
    // thread outlives the item.
    if (usbCallbackInstalled_)
        UsbDevices::instance().setCallback(nullptr);
    apiServer_.reset();
    releaseEngineObjects();
    ipcChannel_.reset();
}

void HvApiItem::releaseEngineObjects()
{
    HvGeneralResources* general = std::exchange(generalResources_, nullptr);
    trackingResources_ = nullptr; // a child of the general object
    // Objects of a thread are deleted on it: deferred deletions run as the
    // thread finishes, after its last queued call and before it ends.
    const bool onEngineThread = general != nullptr && general->thread() == &engineThread_ && engineThread_.isRunning();
    if (onEngineThread)
        connect(&engineThread_, &QThread::finished, general, &QObject::deleteLater, Qt::DirectConnection);
    engineThread_.quit();
    engineThread_.wait();
    // Never moved: the engine thread did not start.
    if (!onEngineThread)
        delete general;
}

void HvApiItem::bringAllEnginesToRest()
{
    for (HvApiItem* item : liveItems())
        item->bringEngineToRest();
}

void HvApiItem::bringEngineToRest()
{
    // The window's render thread steps the live view on every frame it
    // draws: hidden, it draws no more (hiding waits for the frame in hand).
    if (QQuickWindow* shown = window())
        shown->hide();
    // A thread that never started runs nothing queued: its objects are
    // called where they are.
    const auto onEngineThread = [this](QObject* target, const std::function<void()>& call) {
        if (engineThread_.isRunning())
            invokeAndWait(target, call);
        else
            call();
    };
    if (HvTrackingResources* tracking = trackingResources_)
        onEngineThread(tracking, [tracking] { tracking->deleteSensor(); });
    if (HvGeneralResources* general = generalResources_)
        onEngineThread(general, [general] { general->onAppClosing(); });
}

std::string HvApiItem::handedOverScanRefusal() const
{
    const AppState state = appState_.load();
    if (isScanningState(state))
        return "it is recording a scan; open the file from the gallery once the scan has ended";
    if (state == APP_SHOWING_SCENE)
        return "it shows a scan on its 3D page; open the file from the gallery";
    if (state == APP_LONG_SCENE_OPERATION)
        return "it is busy with a scan; open the file from the gallery once that is done";
    return std::string();
}

void HvApiItem::setApiServerPort(int port)
{
    if (port == apiServerPort_)
        return;
    apiServerPort_ = port;
    emit apiServerPortHasChanged();
}

void HvApiItem::onWindowChanged(QQuickWindow* window)
{
    guardSlot("HvApiItem::onWindowChanged", [&] {
        if (window == nullptr || generalResources_ != nullptr)
            return;
        generalResources_ = new HvGeneralResources();
        trackingResources_ = new HvTrackingResources(generalResources_);

        connect(generalResources_, &HvGeneralResources::startProgress, this, &HvApiItem::onReceivedStartProgress);
        connect(generalResources_, &HvGeneralResources::showBackgroundProgressVis, this,
                &HvApiItem::onReceivedStartBackgroundProgress);
        connect(generalResources_, &HvGeneralResources::externalProgress, this, &HvApiItem::onReceivedUpdateProgress);
        connect(generalResources_, &HvGeneralResources::updateBackgroundProgressVis, this,
                &HvApiItem::onReceivedUpdateProgress);
        connect(generalResources_, &HvGeneralResources::stopProgress, this, &HvApiItem::onReceivedStopProgress);
        connect(generalResources_, &HvGeneralResources::hideBackgroundProgressVis, this,
                &HvApiItem::onReceivedStopBackgroundProgress);
        connect(generalResources_, &HvGeneralResources::batchPostProcFinished, this, &HvApiItem::batchPostProcFinished);
        // Set on the engine thread as soon as the file is complete, for the
        // automation thread to read.
        connect(
            generalResources_, &HvGeneralResources::postCaptureStepsFinished, this,
            [this](bool committed, const QString&, bool) {
                outputFileState_ = committed ? OutputFileState::Written : OutputFileState::NotWritten;
            },
            Qt::DirectConnection);

        connect(trackingResources_, &HvTrackingResources::cameraStartedStreamingResults, this,
                [](bool success, int calibWidth, int calibHeight) {
                    if (success && calibWidth > 0 && calibHeight > 0)
                        noteCaptureStartedOrStopped(true, 0);
                });
        HvTrackingResources* tracking = trackingResources_;
        connect(trackingResources_, &HvTrackingResources::cameraStopped, this,
                [tracking] { noteCaptureStartedOrStopped(false, tracking->lastCaptureTimeUs.load()); });
    });
}

// The item's own progress signals drive the long-operation state.
void HvApiItem::enterLongOperation()
{
    if (appState_ == APP_LONG_SCENE_OPERATION)
        return;
    enterAppState(APP_LONG_SCENE_OPERATION);
    emit appStateChanged();
}

void HvApiItem::leaveLongOperation()
{
    if (progressStack_.empty())
        goBackToPreviousAppState();
}

QSGNode* HvApiItem::updatePaintNode(QSGNode* node, UpdatePaintNodeData*)
{
    if (generalResources_ == nullptr || generalResources_->contextHolder() != nullptr || window() == nullptr)
        return node;
    QOpenGLContext* windowContext = window()->openglContext();
    if (windowContext == nullptr)
        return node;
    createSharedEngineContext(generalResources_->contextHolder(), windowContext, &engineThread_);
    windowContext->makeCurrent(window());
    QMetaObject::invokeMethod(this, "ready", Qt::QueuedConnection);
    return nullptr;
}

void HvApiItem::ready()
{
    guardSlot("HvApiItem::ready", [&] { readyUnguarded(); });
}

void HvApiItem::readyUnguarded()
{
    QOffscreenSurface* surface = nullptr;
    createEngineSurface(surface, generalResources_->contextHolder(), &engineThread_);
    generalResources_->setSurface(surface);
    generalResources_->moveToThread(&engineThread_);
    if (window() != nullptr) {
        connect(window(), &QQuickWindow::sceneGraphInvalidated, generalResources_, &HvGeneralResources::shutDown,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
        window()->setPersistentOpenGLContext(true);
        window()->setPersistentSceneGraph(true);
    }
    engineThread_.start(QThread::InheritPriority);
    connect(generalResources_, &HvGeneralResources::initialised, this, &HvApiItem::onTarnwickThreadInitialised,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
    connect(generalResources_, &HvGeneralResources::sceneBusyChanged, this, &HvApiItem::handleSceneBusyChanged,
            static_cast<Qt::ConnectionType>(Qt::AutoConnection | Qt::UniqueConnection));
    invokeAndWait(generalResources_, [this] { generalResources_->initialiseHv(); });
    update();

    apiServer_ = std::make_unique<ApiServer>(static_cast<std::uint16_t>(apiServerPort_), this);
    apiServer_->startListening();

    UsbDevices::instance().startNotifications();
    UsbDevices::instance().setCallback([this](DeviceConnectionEvent event) { onDeviceConnectionChanged(event); });
    usbCallbackInstalled_ = true;
    rescanUSBPorts();
    scanForTabletIntegratedCaptureDevices();
    Tlog::line() << "API ready finished." << std::endl;
}

void HvApiItem::onTarnwickThreadInitialised()
{
    guardSlot("HvApiItem::onTarnwickThreadInitialised", [&] { emit initialised(); });
}

void HvApiItem::onAppClosing()
{
    if (trackingResources_ != nullptr) {
        const int64_t t = trackingResources_->currentCaptureTimeUs();
        if (t > 0)
            noteCaptureStartedOrStopped(false, t);
    }
    if (sceneRendererRelease())
        sceneRendererRelease()();
    if (generalResources_ != nullptr)
        invokeAndWait(generalResources_, [this] { generalResources_->onAppClosing(); });
}

bool HvApiItem::haveProblematicGraphicsDriver()
{
    return guardSlot("HvApiItem::haveProblematicGraphicsDriver", [] {
        const GpuCapabilities& caps = GpuCapabilities::instance();
        return caps.majorVersion > 0 && caps.hasProblematicDriver;
    });
}

bool HvApiItem::haveInsufficientOpenGLVersion()
{
    return guardSlot("HvApiItem::haveInsufficientOpenGLVersion",
                     [] { return GpuCapabilities::instance().majorVersion < 3; });
}

QString HvApiItem::getOpenGLVersionString()
{
    return guardSlot("HvApiItem::getOpenGLVersionString",
                     [] { return QString::fromStdString(GpuCapabilities::instance().versionString()); });
}

bool HvApiItem::supportsIBR()
{
    return guardSlot("HvApiItem::supportsIBR", [] { return GpuCapabilities::instance().ibrModeAvailable(); });
}

int HvApiItem::numRegisteredCameraDrivers()
{
    return guardSlot("HvApiItem::numRegisteredCameraDrivers", [] {
        return static_cast<int>(cameraDrivers::CameraDriverRegistry::instance().registeredDriverNames().size());
    });
}

void HvApiItem::onAppStateChanged()
{
    Tlog::line() << appStateLogLine(appState_).toStdString() << std::endl;
}

void HvApiItem::setAppState(AppState st)
{
    if (st == appState_)
        return;
    enterAppState(st);
    emit appStateChanged();
}

void HvApiItem::enterAppState(AppState st)
{
    std::lock_guard<std::mutex> lock(automationMutex_);
    previousAppState_ = appState_;
    appState_ = st;
    noteStateForAutomation(st);
}

void HvApiItem::noteStateForAutomation(AppState st)
{
    if (st != APP_LONG_SCENE_OPERATION && !isScanningState(st))
        scanEnding_ = false;
    if (st != APP_SCANNING_IDLE && st != APP_LONG_SCENE_OPERATION)
        scanStarting_ = false;
    const bool pageRuns = st == APP_SCANNING_IDLE || st == APP_SCANNING_CAPTURE || st == APP_SCANNING_RELOCALIZING;
    // The page that an accepted "StartNewScan" opens passes through the
    // sensor's start; it is open once the sensor runs or could not start.
    const bool pageOpening = st == APP_STARTING_SENSOR || st == APP_LONG_SCENE_OPERATION ||
                             (st == APP_GALLERY && scanOpening_);
    if (!pageOpening)
        scanOpening_ = false;
    if (cancelOnceOpen_ && pageRuns) {
        // The cancel taken while the page opened: the scan ends now, and is
        // ending to the next request until the program has left the page.
        cancelOnceOpen_ = false;
        scanEnding_ = true;
        Tlog::verboseLine() << "Automation: the scanning page is up; the CancelMapping taken while it opened "
                               "ends the scan."
                            << std::endl;
        // Queued: this runs inside the frame handling that set the state.
        QMetaObject::invokeMethod(this, [this] { emit apiServerRequestCancelMapping(); }, Qt::QueuedConnection);
    } else if (cancelOnceOpen_ && !pageOpening) {
        // The page never ran its sensor: a camera that could not start, or
        // the page left another way. There is no scan left to end.
        cancelOnceOpen_ = false;
        Tlog::verboseLine() << "Automation: the CancelMapping taken while the scanning page opened finds no scan "
                               "(state "
                            << st << ")." << std::endl;
    }
    // A sensor starts for a new scan: what "IsFileReady" said of the last
    // scan's request no longer holds.
    if (st == APP_STARTING_SENSOR && outputFileState_ != OutputFileState::Pending)
        outputFileState_ = OutputFileState::None;
    // The request's outcome is told once the program is back where a new
    // scan starts; a scan that could not even be saved stays on the 3D page.
    OutputFileState written = OutputFileState::Written;
    OutputFileState notWritten = OutputFileState::NotWritten;
    OutputFileState pending = OutputFileState::Pending;
    if (st == APP_GALLERY) {
        outputFileState_.compare_exchange_strong(written, OutputFileState::Ready);
        outputFileState_.compare_exchange_strong(notWritten, OutputFileState::Failed);
        // Back in the gallery with the steps never run: the scan ended with
        // nothing to process (stopped before its first key frame).
        outputFileState_.compare_exchange_strong(pending, OutputFileState::Failed);
    } else if (st == APP_SHOWING_SCENE) {
        outputFileState_.compare_exchange_strong(notWritten, OutputFileState::Failed);
    }
}

HvApiItem::AppState HvApiItem::automationState() const
{
    // A scan that an accepted request ends is, to the next request, on its
    // way out of the scanning page; a page that an accepted request opens is
    // starting its sensor; and a scan that an accepted request starts is
    // capturing, whatever the interface shows yet.
    const AppState shown = appState_.load();
    if (cancelOnceOpen_ || (scanEnding_ && isScanningState(shown)))
        return APP_GOING_BACK_TO_GALLERY;
    if (scanOpening_ && shown == APP_GALLERY)
        return APP_STARTING_SENSOR;
    if (scanStarting_ && shown == APP_SCANNING_IDLE)
        return APP_SCANNING_CAPTURE;
    return shown;
}

void HvApiItem::goBackToPreviousAppState()
{
    if (appState_ != APP_LONG_SCENE_OPERATION || previousAppState_ == APP_LONG_SCENE_OPERATION)
        return;
    {
        std::lock_guard<std::mutex> lock(automationMutex_);
        appState_ = previousAppState_;
        previousAppState_ = APP_LONG_SCENE_OPERATION;
        noteStateForAutomation(appState_);
    }
    emit appStateChanged();
}

void HvApiItem::batchPostProcess(QStringList fileNames, bool useTrackedAprilTagsWherePossible, bool useColorLeveling,
                                 bool logPileExportAfterOpt, double selectedUnitScale)
{
    // Only shown here: the batch opens and closes its own indication (and
    // with it the long operation) on the engine side, and an entry of our
    // own would outlive it and hold every later page in the long operation.
    emit startProgress(tr("Optimizing scenes..."), true);
    if (generalResources_ != nullptr)
        QMetaObject::invokeMethod(generalResources_, "batchPostProcess", Qt::AutoConnection,
                                  Q_ARG(QStringList, fileNames), Q_ARG(bool, useTrackedAprilTagsWherePossible),
                                  Q_ARG(bool, useColorLeveling), Q_ARG(bool, logPileExportAfterOpt),
                                  Q_ARG(double, selectedUnitScale));
}

void HvApiItem::startProgressEntry(const QString& message, bool indeterminate, BusyProgressReason reason,
                                   bool background)
{
    const ProgressEntry top = progressStack_.empty() ? ProgressEntry{} : progressStack_.back();
    progressStack_.push_back({reason, indeterminate, background});
    const bool nothingShows = top.reason == kNoEntry || top.indeterminate;
    if (!background && (nothingShows || top.background)) {
        emit startProgress(message, indeterminate);
        enterLongOperation();
    } else if (background && (nothingShows || !top.background)) {
        emit showBackgroundProgressVis(message);
        enterLongOperation();
    }
}

void HvApiItem::stopProgressEntry(BusyProgressReason reason, bool background)
{
    for (auto it = progressStack_.rbegin(); it != progressStack_.rend(); ++it) {
        if (it->reason == reason && it->background == background) {
            progressStack_.erase(std::next(it).base());
            const bool kindLeft = std::any_of(progressStack_.begin(), progressStack_.end(),
                                              [&](const ProgressEntry& e) { return e.background == background; });
            if (!kindLeft) {
                if (background)
                    emit hideBackgroundProgressVis();
                else
                    emit stopProgress();
                leaveLongOperation();
            }
            // The interface blocks input with its busy overlay for every long
            // operation, a background one's too (the automatic save after a
            // scan). The overlay goes with the last foreground indication:
            // when a background one ends last, it goes now, or it would stay
            // over the page for good.
            if (background && progressStack_.empty())
                emit stopProgress();
            return;
        }
    }
}

void HvApiItem::onReceivedStartProgress(QString message, bool isIndeterminate, BusyProgressReason reason)
{
    startProgressEntry(message, isIndeterminate, reason, false);
}

void HvApiItem::onReceivedStartBackgroundProgress(QString message, bool isIndeterminate, BusyProgressReason reason)
{
    startProgressEntry(message, isIndeterminate, reason, true);
}

void HvApiItem::onReceivedUpdateProgress(float progress, BusyProgressReason reason)
{
    for (auto it = progressStack_.rbegin(); it != progressStack_.rend(); ++it) {
        if (it->reason == reason) {
            if (it->background)
                emit updateBackgroundProgressVis(progress);
            else
                emit updateProgress(progress);
            return;
        }
    }
}

void HvApiItem::onReceivedStopProgress(BusyProgressReason reason)
{
    stopProgressEntry(reason, false);
}

void HvApiItem::onReceivedStopBackgroundProgress(BusyProgressReason reason)
{
    stopProgressEntry(reason, true);
}

void HvApiItem::handleSceneBusyChanged(bool busy)
{
    if (busy) {
        if (sceneBusyCount_ == 0)
            startProgressEntry(QString(), true, kSceneBusyReason, false);
        ++sceneBusyCount_;
    } else {
        const int before = sceneBusyCount_;
        --sceneBusyCount_;
        if (before == 1)
            stopProgressEntry(kSceneBusyReason, false);
    }
}

void HvApiItem::onGravityChanged(float gx, float gy, float gz)
{
    GSGlobals::instance().setGravity(gx, gy, gz);
}

QString HvApiItem::currentScenePath()
{
    if (generalResources_ == nullptr)
        return QString();
    std::string name;
    invokeAndWait(generalResources_, [&] { name = generalResources_->getSceneName(); });
    return QString::fromStdString(name);
}

bool HvApiItem::testWinCrashReportExists(QString folderPath)
{
    return crashReportCheck() ? crashReportCheck()(folderPath) : false;
}

void HvApiItem::addPSDebug()
{
    DeviceConnectionEvent event;
    event.connected = 1;
    event.vendorId = 7463;
    event.productId = 1537;
    event.devicePath = "fgsdfg";
    onDeviceConnectionChanged(event);
}

bool HvApiItem::openPath(QString filePath)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(filePath));
}

bool HvApiItem::initializeStatePlaneCoords()
{
    Tlog::verboseLine() << "initializeStatePlaneCoords" << std::endl;
    const bool loaded = StatePlaneConverter::instance().loadZones();
    Tlog::verboseLine() << "initializeStatePlaneCoords Finished" << std::endl;
    return loaded;
}

void HvApiItem::onDeviceConnectionChanged(DeviceConnectionEvent event)
{
    Tlog::verboseLine() << "onDeviceConnectionChanged: " << event.vendorId << ", " << event.productId << ", "
                        << (event.connected != 0 ? "CONNECTED" : "DISCONNECTED") << std::endl;
    if (CameraConnections* model = HvTrackingResources::cameraConnections())
        model->onDeviceConnectionChanged(event);
}

void HvApiItem::rescanUSBPorts()
{
    Tlog::verboseLine() << "Get USB Device List:" << std::endl;
    std::vector<DeviceConnectionEvent> devices;
    UsbDevices::instance().rescan(devices);
    for (const DeviceConnectionEvent& event : devices) {
        Tlog::verboseLine() << "  Vendor ID: " << event.vendorId << ",\tProduct ID: " << event.productId << std::endl;
        onDeviceConnectionChanged(event);
    }
}

void HvApiItem::scanForTabletIntegratedCaptureDevices()
{
    Tlog::verboseLine() << "Get Integrated Capture Device List:" << std::endl;
    std::vector<DeviceConnectionEvent> cameras;
    scanForTabletIntegratedCameras(cameras, nullptr, true);
    for (const DeviceConnectionEvent& event : cameras) {
        Tlog::verboseLine() << "  " << event.vendorId << ":" << event.productId << " " << event.displayName << std::endl;
        onDeviceConnectionChanged(event);
    }
}

bool HvApiItem::guiThreadServesItsQueue()
{
    if (closing_)
        return false;
    // The GUI thread releases the token once it has served its queue up to
    // this call. The wait is bounded and watches the closing flag: the item's
    // destructor, on the GUI thread, waits for this thread to leave the
    // handler, so an unbounded wait here would hold the exit for ever.
    auto served = std::make_shared<QSemaphore>(0);
    QMetaObject::invokeMethod(this, [served] { served->release(); }, Qt::QueuedConnection);
    QElapsedTimer waited;
    waited.start();
    while (!closing_) {
        if (served->tryAcquire(1, kAliveProbeSliceMs))
            return true;
        if (waited.elapsed() >= kAliveProbeTimeoutMs) {
            Tlog::line().markError() << "Automation: the interface did not answer within " << kAliveProbeTimeoutMs
                                     << " ms." << std::endl;
            return false;
        }
    }
    return false;
}

void HvApiItem::handleApiServerMessage(int code, const QStringList& arguments, QString& reply)
{
    if (code == 5) {
        // Outside the lock: the probe waits on the interface thread, which
        // may be waiting for the lock to change the state.
        Tlog::verboseLine() << "Automation: Alive" << std::endl;
        reply = guiThreadServesItsQueue() ? QStringLiteral("OK") : QStringLiteral("quit");
        return;
    }
    // The signals are queued to the interface thread while the lock is held,
    // so they reach it in the order of the decisions.
    std::lock_guard<std::mutex> lock(automationMutex_);
    const AppState state = automationState();
    const bool capturing = state == APP_SCANNING_CAPTURE || state == APP_SCANNING_RELOCALIZING;
    const auto camError = [&](const char* command) {
        Tlog::verboseLine() << "Automation: " << command << " refused, camera connection error." << std::endl;
        reply = QStringLiteral("CamError");
    };
    switch (code) {
    case 0:
        Tlog::verboseLine() << "Automation: StartNewScan in state " << state << std::endl;
        if (state == APP_GALLERY) {
            scanOpening_ = true;
            emit apiServerRequestStartNewScan();
            reply = QStringLiteral("OK");
        } else {
            reply = QStringLiteral("BadState");
        }
        break;
    case 1:
        Tlog::verboseLine() << "Automation: StopMapping in state " << state << std::endl;
        if (state == APP_CAMERA_CONNECTION_ERROR) {
            camError("StopMapping");
        } else if (capturing) {
            scanEnding_ = true;
            emit apiServerRequestTracking(false);
            reply = QStringLiteral("OK");
        } else {
            reply = QStringLiteral("BadState");
        }
        break;
    case 6:
        Tlog::verboseLine() << "Automation: Hello" << std::endl;
        reply = QStringLiteral("OK");
        break;
    case 7:
        // The sensor runs while the scan has lost tracking too: the frames
        // go on, and the scan goes on with them.
        reply = (state == APP_SCANNING_IDLE || capturing) ? QStringLiteral("YES") : QStringLiteral("NO");
        break;
    case 8:
        Tlog::verboseLine() << "Automation: StartMapping in state " << state << std::endl;
        if (state == APP_CAMERA_CONNECTION_ERROR) {
            camError("StartMapping");
        } else if (state == APP_SCANNING_IDLE) {
            scanStarting_ = true;
            emit apiServerRequestTracking(true);
            reply = QStringLiteral("OK");
        } else {
            reply = QStringLiteral("BadState");
        }
        break;
    case 9:
        Tlog::verboseLine() << "Automation: CancelMapping in state " << state << std::endl;
        if (state == APP_SCANNING_IDLE || capturing) {
            outputFileState_ = OutputFileState::None;
            scanEnding_ = true;
            emit apiServerRequestCancelMapping();
            reply = QStringLiteral("OK");
        } else if (state == APP_STARTING_SENSOR) {
            // The page is opening: there is no scan to end yet. Taken all
            // the same; the scan is ended once the page is up (see
            // noteStateForAutomation), and ending to the next request now.
            outputFileState_ = OutputFileState::None;
            cancelOnceOpen_ = true;
            reply = QStringLiteral("OK");
        } else {
            // No scan to cancel: the reply says that nothing was done.
            reply = QStringLiteral("BadState");
        }
        break;
    // A scan whose tracking is lost is still mapping: it records again once
    // found, and a stop is taken meanwhile.
    case 10: reply = capturing ? QStringLiteral("YES") : QStringLiteral("NO"); break;
    case 11:
        Tlog::verboseLine() << "Automation: StopMappingAndProcess in state " << state << std::endl;
        if (state == APP_CAMERA_CONNECTION_ERROR) {
            camError("StopMappingAndProcess");
        } else if (capturing && !HvGeneralResources::postCaptureStepsAvailable()) {
            // Refused while the capture still runs: stopping it for steps
            // that cannot run would end the scan for nothing.
            Tlog::verboseLine() << "Automation: StopMappingAndProcess refused, the post-capture steps are not "
                                   "enabled."
                                << std::endl;
            reply = QString::fromLatin1(apiReplies::kNotSupported);
        } else if (capturing) {
            // The transport has checked that four arguments arrived; a direct
            // caller with fewer gets empty texts, which convert to 0.
            const auto arg = [&](int i) { return i < arguments.size() ? arguments[i] : QString(); };
            outputFileState_ = OutputFileState::Pending;
            scanEnding_ = true;
            emit apiServerStopTrackingAndSpecialProcess(arg(0), arg(1), arg(2).toFloat(), arg(3).toInt(nullptr, 10) != 0);
            reply = QStringLiteral("OK");
        } else {
            reply = QStringLiteral("BadState");
        }
        break;
    case 12: {
        const OutputFileState file = outputFileState_.load();
        reply = file == OutputFileState::Ready    ? QStringLiteral("OK")
                : file == OutputFileState::Failed ? QString::fromLatin1(apiReplies::kFailed)
                                                  : QStringLiteral("NO");
        break;
    }
    default: break; // 2, 3, 4 and unknown codes: untouched
    }
}
