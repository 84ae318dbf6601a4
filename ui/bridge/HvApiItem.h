#pragma once

// The root item of the interface: it owns the engine thread with the two
// engine-side objects (scenes and sensors), keeps the application state,
// relays the engine's progress to QML, feeds device events to the sensor
// connection model, listens on the single-instance channel and answers the
// automation commands. It draws nothing.

#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/BusyProgressReason.h"
#include "ui/bridge/ApiServer.h"
#include "ui/geo/receiver/SerialCommGnss.h"

class HvGeneralResources;
class HvTrackingResources;
class CameraConnections;
class QQuickWindow;
struct DeviceConnectionEvent;

class HvApiItem : public QQuickItem, public ApiServerMessageHandler {
    Q_OBJECT
    Q_PROPERTY(int apiServerPort READ apiServerPort WRITE setApiServerPort NOTIFY apiServerPortHasChanged)
    Q_PROPERTY(AppState appState READ getAppState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(bool sensorNeedsToWarmUp READ getSensorNeedsToWarmUp CONSTANT)
    Q_PROPERTY(bool stairCaseFeatureEnabled READ stairCaseFeatureEnabled CONSTANT)
    Q_PROPERTY(bool statePlaneConversionEnabled READ statePlaneConversionEnabled CONSTANT)
    // The GNSS receiver on a serial port; its fixes leave through gnssDataUpdated.
    Q_PROPERTY(SerialCommGnss* gnss READ getSerialCommGnss CONSTANT)

public:
    enum AppState : std::int32_t {
        APP_STARTING = 0,
        APP_GALLERY = 1,
        APP_SHOWING_SCENE = 2,
        APP_LONG_SCENE_OPERATION = 3,
        APP_GOING_BACK_TO_GALLERY = 4,
        APP_STARTING_SENSOR = 5,
        APP_SCANNING_IDLE = 6,
        APP_SCANNING_CAPTURE = 7,
        APP_SCANNING_RELOCALIZING = 8,
        APP_CAMERA_CONNECTION_ERROR = 9,
    };
    Q_ENUM(AppState)

    struct ProgressEntry {
        BusyProgressReason reason = 12;
        bool indeterminate = true;
        bool background = false;
    };

    // The program's single-instance listener for the item: an object with
    // the signal requestFileLoadReceived(QString) and the slot
    // startListening(). The program installs the maker before QML creates
    // the item; without one the item works without a listener.
    using IpcChannelMaker = std::function<std::shared_ptr<QObject>(HvApiItem& item)>;
    static void setIpcChannelMaker(IpcChannelMaker maker);
    // The program's check for a complete crash report in a folder.
    static void setCrashReportCheck(std::function<bool(const QString&)> check);
    // Releases every scene renderer of the process at closing. The scene
    // view sits above this library, so the program installs it.
    static void setSceneRendererRelease(std::function<void()> release);

    explicit HvApiItem(QQuickItem* parent = nullptr);
    ~HvApiItem() override;

    // Brings the engine of every item to rest before the program ends the
    // engine context: the camera stops and the engine thread has run what
    // was queued for it, so that nothing uses the engine's pools or global
    // state any more. The engine objects stay until the items go.
    static void bringAllEnginesToRest();

    int apiServerPort() const { return apiServerPort_; }
    void setApiServerPort(int port);
    bool isClosing() const { return closing_.load(); }
    // Why a scan file handed over by a second start cannot be opened now
    // (the interface opens one only in the gallery), empty when it can.
    // Safe on any thread.
    std::string handedOverScanRefusal() const;
    const std::vector<ProgressEntry>& progressStack() const { return progressStack_; }
    AppState previousAppState() const { return previousAppState_; }
    ApiServer* apiServer() const { return apiServer_.get(); }
    QThread& engineThread() { return engineThread_; }

    void handleApiServerMessage(int code, const QStringList& arguments, QString& reply) override;

    // Logs and queues one device event into the sensor connection model.
    void onDeviceConnectionChanged(DeviceConnectionEvent event);

    Q_INVOKABLE QString currentScenePath();
    Q_INVOKABLE bool testWinCrashReportExists(QString folderPath);
    Q_INVOKABLE void addPSDebug();
    Q_INVOKABLE bool openPath(QString filePath);
    Q_INVOKABLE bool initializeStatePlaneCoords();
    Q_INVOKABLE void rescanUSBPorts();
    Q_INVOKABLE void scanForTabletIntegratedCaptureDevices();

signals:
    // Each fix of the GNSS receiver with a quality, for the live scan.
    void gnssDataUpdated(GnssData pos);
    void initialised();
    void receivedFileLoadIntent(QString filePath);
    void startProgress(QString msg, bool isIndeterminate);
    void stopProgress();
    void updateProgress(float prog);
    void showBackgroundProgressVis(QString msg);
    void hideBackgroundProgressVis();
    void updateBackgroundProgressVis(float prog);
    void batchPostProcFinished(bool success);
    void apiServerPortHasChanged();
    void appStateChanged();
    void apiServerRequestStartNewScan();
    void apiServerStopTrackingAndSpecialProcess(QString fileOutPath, QString controlFilePath, float controlUnitScaleMm,
                                                bool isLeftHandedSystem);
    void apiServerRequestTracking(bool start);
    // "CancelMapping" was accepted: the live scanning item ends the scan
    // without keeping it and returns to the gallery.
    void apiServerRequestCancelMapping();
    void gravityChanged(float gx, float gy, float gz);
    void sendCrashReportCompleted(bool result, QString error);
    void demoFinished();
    void osRequestsAppDestroy();
    void appFocusChangedEvent(bool hasFocus);
    void resumeEvent();
    void restartEvent();
    void pauseEvent();
    void stopEvent();
    void requestRescanSensorPorts();
    void sensorStartedOrStoppedCapture(int sensorIndex, bool started);
    void returnedFromGoogleSignIn(bool success);
    void returnedFromFindFile(bool success, QString filePath);
    void gotLatestServerVersion(QString versionString);

public slots:
    HvGeneralResources* generalResources() { return generalResources_; }
    HvTrackingResources* trackingResources() { return trackingResources_; }
    void ready();
    void onAppClosing();
    bool haveProblematicGraphicsDriver();
    bool haveInsufficientOpenGLVersion();
    QString getOpenGLVersionString();
    bool supportsIBR();
    int numRegisteredCameraDrivers();
    void onAppStateChanged();
    AppState getAppState() const { return appState_; }
    SerialCommGnss* getSerialCommGnss() { return &gnss_; }
    void setAppState(AppState st);
    void goBackToPreviousAppState();
    void batchPostProcess(QStringList fileNames, bool useTrackedAprilTagsWherePossible, bool useColorLeveling,
                          bool logPileExportAfterOpt, double selectedUnitScale);
    QStringList getDeviceEmailAddresses() { return {}; }
    QString getGoogleSignInEmail() { return {}; }
    QString getGoogleSignInDisplayName() { return {}; }
    void onReceivedStartProgress(QString message, bool isIndeterminate, BusyProgressReason reason);
    void onReceivedStartBackgroundProgress(QString message, bool isIndeterminate, BusyProgressReason reason);
    void onReceivedUpdateProgress(float progress, BusyProgressReason reason);
    void onReceivedStopProgress(BusyProgressReason reason);
    void onReceivedStopBackgroundProgress(BusyProgressReason reason);

private slots:
    void onWindowChanged(QQuickWindow* window);
    void onTarnwickThreadInitialised();
    void doNothing() {}
    void handleSceneBusyChanged(bool busy);
    void onGravityChanged(float gx, float gy, float gz);

protected:
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;
    // Set first thing in the destructor; read by the automation thread.
    std::atomic<bool> closing_{false};

private:
    Q_INVOKABLE bool getSensorNeedsToWarmUp() const { return false; }
    Q_INVOKABLE bool stairCaseFeatureEnabled() const { return true; }
    Q_INVOKABLE bool statePlaneConversionEnabled() const { return true; }

    void enterLongOperation();
    void leaveLongOperation();
    void startProgressEntry(const QString& message, bool indeterminate, BusyProgressReason reason, bool background);
    void stopProgressEntry(BusyProgressReason reason, bool background);
    void readyUnguarded();
    // Enters a state; the automation requests see it and what it means to
    // them at once.
    void enterAppState(AppState st);
    // What a newly entered state means to the automation requests (with
    // automationMutex_ held).
    void noteStateForAutomation(AppState st);
    // The state as the automation requests see it: the shown state, with
    // what accepted requests have set going that the interface does not show
    // yet (with automationMutex_ held).
    AppState automationState() const;
    // The liveness probe: true once the GUI thread has served its event queue
    // up to the probe; false while closing or after a bounded wait.
    bool guiThreadServesItsQueue();
    // Deletes the engine objects on the engine thread as it ends.
    void releaseEngineObjects();
    void bringEngineToRest();

    QThread engineThread_;
    SerialCommGnss gnss_;
    HvGeneralResources* generalResources_ = nullptr;
    HvTrackingResources* trackingResources_ = nullptr;
    std::shared_ptr<QObject> ipcChannel_;
    std::unique_ptr<ApiServer> apiServer_;
    int apiServerPort_ = 5511;
    std::atomic<AppState> appState_{APP_STARTING};
    AppState previousAppState_ = APP_STARTING;
    int sceneBusyCount_ = 0;
    bool usbCallbackInstalled_ = false;
    // "IsFileReady" answers for the stop-and-process request of the current
    // scan: none (a new scan forgets the last one's), its steps running, its
    // steps ended (file written or not) while the program is still on its
    // way back, or, once the program is back where a new scan starts, its
    // output file complete at its place or its steps failed.
    enum class OutputFileState : std::int32_t { None, Pending, Written, NotWritten, Ready, Failed };
    std::atomic<OutputFileState> outputFileState_{OutputFileState::None};
    // The automation requests (on the channel's thread) decide on the state
    // that the interface thread changes: each decision, and each change of
    // the state with what it means to them, is made whole under this lock,
    // so that a request never acts on a state that has just been left.
    mutable std::mutex automationMutex_;
    // Set when "StartNewScan" was accepted: the scanning page takes a while
    // to open, and meanwhile the next request must find it opening, not the
    // gallery (a second start would build the page again). Cleared once the
    // page's sensor runs or failed, or another page was shown.
    bool scanOpening_ = false;
    // Set when "CancelMapping" was accepted while the scanning page opens:
    // the scan is ended as soon as the page runs its sensor, since a cancel
    // before that would find no scan to end.
    bool cancelOnceOpen_ = false;
    // Set when an automation request that ends the scan was accepted (stop,
    // stop and process, cancel): the interface thread takes a while to leave
    // the scanning page, and meanwhile the next request must find the scan
    // ending, not still running. Cleared once the program has left it.
    bool scanEnding_ = false;
    // Set when "StartMapping" was accepted: the capture shows in the state
    // only with the first tracked frame, and meanwhile the next request must
    // find the scan capturing, not still idle. Cleared once the state leaves
    // idle.
    bool scanStarting_ = false;
    std::vector<ProgressEntry> progressStack_;
};

Q_DECLARE_METATYPE(std::string)

// The log line of a state: "[APP STATE]: ..." (exposed for tests).
QString appStateLogLine(int state);
