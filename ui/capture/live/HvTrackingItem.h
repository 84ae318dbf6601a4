#pragma once

// The live scanning item: a framebuffer item whose renderer runs the scan on
// the render thread. On the GUI thread it starts and stops the sensor through
// the engine thread, queues the user's scan requests as capture commands,
// hands the renderer its per-frame record, and turns each frame's outcome
// into properties and signals; at the end of a scan it hands the finished
// engine to the engine thread's scene owner.

#include <QMutex>
#include <QPointer>
#include <QQuickFramebufferObject>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QWaitCondition>

#include <boost/weak_ptr.hpp>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tracking/engine/EngineRecords.h"
#include "ui/capture/live/CaptureRenderData.h"
#include "ui/capture/live/HvCapturingHandler.h"
#include "ui/capture/live/SceneFeedbackQML.h"

class CameraConnections;
class HvApiItem;
class HvGeneralResources;
class HvTrackingResources;
class TarnOperator;

class HvTrackingItem : public QQuickFramebufferObject,
                       public HvCapturingHandler::RenderCallbacks,
                       public HvCapturingHandler::DataProvider {
    Q_OBJECT
    Q_PROPERTY(bool tracking READ isTracking WRITE setTracking NOTIFY trackingChanged)
    Q_PROPERTY(int trackingChecksSuspended READ trackingChecksSuspended WRITE setTrackingChecksSuspended NOTIFY
                   trackingChecksSuspendedChanged)
    Q_PROPERTY(bool isLost READ isLost NOTIFY isLostChanged)
    Q_PROPERTY(bool isLocalizingToAppend READ isLocalizingToAppend NOTIFY isLostChanged)
    Q_PROPERTY(int sceneSize READ sceneSize WRITE setSceneSize NOTIFY numKfsChanged)
    Q_PROPERTY(int userSceneSizeLimit MEMBER userSceneSizeLimit_)
    // Millimetres per unit of an automation request's result: the user's
    // chosen length unit.
    Q_PROPERTY(double outputUnitScale MEMBER outputUnitScale_)
    Q_PROPERTY(bool computePyramidsDuringFrameGrab MEMBER computePyramidsDuringFrameGrab_)
    Q_PROPERTY(bool enableHighResATDetection MEMBER enableHighResATDetection_)
    Q_PROPERTY(bool do6DofPosePrediction MEMBER do6DofPosePrediction_)
    Q_PROPERTY(bool enableHighResSensorFramesExport MEMBER enableHighResSensorFramesExport_)
    Q_PROPERTY(float sceneFitness READ getSceneFitness NOTIFY sceneFitnessChanged)
    Q_PROPERTY(float sceneFitnessThresholdForReloc READ getSceneFitnessThresholdForReloc NOTIFY sceneFitnessChanged)
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QString newScanDir READ newScanDir WRITE setNewScanDir NOTIFY newScanDirChanged)
    Q_PROPERTY(float relativeSceneSize READ relativeSceneSize NOTIFY relativeSceneSizeChanged)
    Q_PROPERTY(int indexOfPotentialLoopCloseFrame MEMBER indexOfPotentialLoopCloseFrame_ NOTIFY
                   potentialLoopCloseFrameChanged)
    Q_PROPERTY(QString sensorName READ getSensorName NOTIFY sensorNameChanged)
    Q_PROPERTY(float pixelMovementSmoothed READ getPixelMovementSmoothed NOTIFY pixelMovementSmoothedChanged)
    Q_PROPERTY(float pixelMovementRaw READ getPixelMovementRaw NOTIFY pixelMovementRawChanged)
    Q_PROPERTY(float fps READ fps NOTIFY fpsChanged)
    Q_PROPERTY(float fpsSmoothed READ fpsSmoothed NOTIFY fpsChanged)
    Q_PROPERTY(int depthAtCenterMm READ depthAtCenterMm NOTIFY depthAtCenterChanged)
    Q_PROPERTY(QSize nativeSize READ nativeSize WRITE setNativeSize NOTIFY nativeSizeChanged)
    Q_PROPERTY(bool cameraIsStreaming READ getCameraIsStreaming NOTIFY cameraIsStreamingChanged)
    Q_PROPERTY(int threeDCam2DImageTexNum READ get3DCam2DImageTexNum NOTIFY threeDCam2DImageTexNumChanged)
    Q_PROPERTY(float viewRotation READ viewRotation WRITE setViewRotation NOTIFY viewRotationChanged)
    Q_PROPERTY(bool estimatePlaneDuringTracking READ estimatePlaneDuringTracking WRITE setEstimatePlaneDuringTracking)
    Q_PROPERTY(bool sensorCanAutoWhiteBalance READ sensorCanAutoWhiteBalance NOTIFY sensorCanAutoWhiteBalanceChanged)
    Q_PROPERTY(bool sensorCanChangeGain READ sensorCanChangeGain NOTIFY sensorCanChangeGainChanged)
    Q_PROPERTY(QVariant planeClusters READ planeClusters NOTIFY planeClustersChanged)
    Q_PROPERTY(int stairCaseMinRange READ stairCaseMinRange WRITE setStairCaseMinRange NOTIFY stairCaseMinRangeChanged)
    Q_PROPERTY(int numStairCaseLandings READ numStairCaseLandings WRITE setNumStairCaseLandings NOTIFY
                   numStairCaseLandingsChanged)
    Q_PROPERTY(int completedStairCaseLandings READ completedStairCaseLandings NOTIFY planeClustersChanged)
    Q_PROPERTY(QString stairCaseStatusString READ stairCaseStatusString NOTIFY stairCaseStatusStringChanged)
    Q_PROPERTY(int stairCaseStatus READ stairCaseStatus NOTIFY stairCaseStatusStringChanged)
    Q_PROPERTY(int relocalizerMode MEMBER relocalizerMode_)
    Q_PROPERTY(int relocalizerState MEMBER relocalizerState_)
    Q_PROPERTY(int relocalizerPickedFrame MEMBER relocalizerPickedFrame_)
    Q_PROPERTY(int numTakenHighResShots READ getNumTakenHighResShots NOTIFY tookHiResShot)
    Q_PROPERTY(int numScanTimeAnnotations READ getNumScanTimeAnnotations NOTIFY succeededPickAnnotation)
    Q_PROPERTY(int numActiveRelocFrames READ getNumActiveRelocFrames NOTIFY numActiveRelocFramesChanged)
    Q_PROPERTY(SceneFeedbackQML::eSCENE_FEEDBACK sceneFeedback READ getSceneFeedback NOTIFY sceneFeedbackChanged)
    Q_PROPERTY(QString appendString READ appendString WRITE setAppendString NOTIFY appendStringChanged)
    Q_PROPERTY(QObject* relocImageProviderObject READ relocImageProviderObject WRITE setRelocImageProviderObject)

public:
    // Which capture the scanning screen's 2D camera area serves; the item
    // itself never reads it.
    enum AnnotationOrPhotoCaptureState {
        NoAnnotationOrPhotoCaptureOngoing = 0,
        AnnotationCaptureOngoing = 1,
        PhotoCaptureOngoing = 2
    };
    Q_ENUM(AnnotationOrPhotoCaptureState)

    // How the item finds the root item; by default through the context object
    // "qmlCreatedObjectsHolder". Tests install their own.
    static void setRootItemLookup(std::function<HvApiItem*(QObject* item)> lookup);

    explicit HvTrackingItem(QQuickItem* parent = nullptr);
    ~HvTrackingItem() override;

    Renderer* createRenderer() const override;
    void updateRenderData() override;
    void onFrameStart() override {}
    void onCapturedFrame(const TrackingStepOutput& output, int events) override;

    void classBegin() override;
    void componentComplete() override;

    // Finds the root item and connects to it now (QML does this in classBegin).
    bool attachToRootItem();

    bool isTracking() const { return tracking_; }
    int trackingChecksSuspended() const { return trackingChecksSuspended_ ? 1 : 0; }
    void setTrackingChecksSuspended(int value);
    int sceneSize() const { return sceneSize_; }
    void setSceneSize(int size);
    bool isActive() const { return active_; }
    void setActive(bool active);
    QString newScanDir() const { return newScanDir_; }
    void setNewScanDir(const QString& dir);
    float fps() const { return fps_.load(std::memory_order_relaxed); }
    float fpsSmoothed() const { return fpsSmoothed_.load(std::memory_order_relaxed); }
    int depthAtCenterMm() const { return depthAtCenterMm_; }
    QSize nativeSize() const { return nativeSize_; }
    void setNativeSize(const QSize& size);
    float viewRotation() const { return viewRotation_; }
    void setViewRotation(float rotation);
    bool estimatePlaneDuringTracking() const { return estimatePlaneDuringTracking_; }
    QString appendString() const { return appendString_; }
    void setAppendString(const QString& text);
    QObject* relocImageProviderObject() const { return relocImageProvider_; }
    void setRelocImageProviderObject(QObject* provider) { relocImageProvider_ = provider; }
    int userSceneSizeLimit() const { return userSceneSizeLimit_; }
    void setUserSceneSizeLimit(int limit) { userSceneSizeLimit_ = limit; }

    // The renderer the scene graph made (null before, and after unplug).
    HvCapturingHandler* renderer() const { return renderer_; }
    // The renderer for tests that drive the item without a scene graph.
    void adoptRendererForTest(HvCapturingHandler* renderer) { renderer_ = renderer; }
    const std::vector<int>& pendingCommands() const { return pendingCommands_; }

    Q_INVOKABLE int get3DCam2DImageTexNum() const { return threeDCam2DImageTexNum_; }
    Q_INVOKABLE QString getSensorName();
    Q_INVOKABLE bool getCameraIsStreaming() const { return cameraIsStreaming_; }
    Q_INVOKABLE int getNumTakenHighResShots() const { return numTakenHighResShots_; }
    Q_INVOKABLE int getNumScanTimeAnnotations() const { return numScanTimeAnnotations_; }
    Q_INVOKABLE int getNumActiveRelocFrames() const { return numActiveRelocFrames_; }
    Q_INVOKABLE float getSceneFitness() const { return sceneFitness_; }
    // The engine's relocalisation score limit on the fitness scale.
    Q_INVOKABLE float getSceneFitnessThresholdForReloc() const { return sceneFitnessForScore(relocFitnessScore()); }
    Q_INVOKABLE bool isLost() const { return isLost_; }
    Q_INVOKABLE bool isLocalizingToAppend() const { return isLocalizingToAppend_; }
    Q_INVOKABLE qlonglong primaryCamCurrentSessionTimeUs() const { return primaryCamCurrentSessionTimeUs_; }

    // The started sensor's camera settings; stream 2 is the colour stream.
    enum CamDriverSetting {
        AutoWhiteBalance = 0,
        WhiteBalanceValue = 1,
        ColorCamGainSupported = 2,
        ColorCamGain = 3,
        ColorCamExposureSupported = 4,
        ColorCamAutoExposure = 5,
        ColorCamExposure = 6,
        DepthCamExposureSupported = 7,
        DepthCamAutoExposure = 8,
        DepthCamExposure = 9,
        DepthCamResetAutoExposure = 10,
    };
    Q_ENUM(CamDriverSetting)
    // Without a started sensor or its driver: an error line and int 0.
    Q_INVOKABLE QVariant getCamDriverSetting(int setting);
    // Without a started sensor or its driver: an error line, nothing done.
    Q_INVOKABLE void makeCamDriverSetting(int setting, QVariant value);
    bool sensorCanAutoWhiteBalance() { return getCamDriverSetting(AutoWhiteBalance).toBool(); }
    bool sensorCanChangeGain() { return getCamDriverSetting(ColorCamGainSupported).toBool(); }

    // Stair-case capture: the running engine's landing target, minimum
    // range, plane clusters and verdict, reached through the renderer.
    // Without a renderer or an engine the getters answer -1, the empty text
    // or five zeros. The setters refuse (false) without a renderer; with one
    // they store the value as given (the renderer holds it until its engine
    // exists), notify, and return true, or false when a receiver of the
    // notification threw GSInternalException (logged).
    Q_INVOKABLE QVariant planeClusters() const;
    Q_INVOKABLE int numStairCaseLandings() const;
    Q_INVOKABLE int completedStairCaseLandings() const;
    Q_INVOKABLE int stairCaseMinRange() const;
    Q_INVOKABLE bool setNumStairCaseLandings(int value);
    Q_INVOKABLE bool setStairCaseMinRange(int value);
    Q_INVOKABLE int stairCaseStatus() const;
    Q_INVOKABLE QString stairCaseStatusString() const;

signals:
    void trackingChanged();
    void trackingStateChanged(bool val);
    void activeChanged();
    void numKfsChanged();
    void nativeSizeChanged();
    void sensorNameChanged();
    void sensorCanAutoWhiteBalanceChanged();
    void sensorCanChangeGainChanged();
    void viewRotationChanged();
    void sceneFitnessChanged();
    void isLostChanged();
    void appendStringChanged();
    void fpsChanged();
    void sceneChanged(const TarnOperator* scene);
    void numActiveRelocFramesChanged();
    void trackingChecksSuspendedChanged();
    void cameraIsStreamingChanged();
    void camStreamStatusChanged(int streamStatus);
    void relativeSceneSizeChanged();
    void handledTrackingFrame();
    void nonOptimalDefaultResolutionSelected(bool badColorDef, bool badDepthDef);
    void scanningFinished();
    void leaveDiscardGoToSceneView();
    void leaveDiscardGoToGallery();
    void emergencyStoppedCapture();
    void sensorWasPhysicallyDisconnected();
    void badFrameTimes();
    void goodFrameTimes();
    void largeSceneLoopCloseNoAprilTags();
    void cameraStartedStreamingResults(bool success, int calibWidth, int calibHeight);
    // The camera is started again for a 3D camera listed after the page
    // opened: the page shows its connecting state until the next result.
    void cameraStartRequested();
    void newScanDirChanged();
    void hiResShotFailed();
    void tookHiResShot();
    void failedPickPlane();
    void succeededPickPlane();
    void succeededPickAnnotation();
    void failedPickAnnotation();
    void succeededAttachToAnnotation();
    void failedAttachToAnnotation();
    void pixelMovementSmoothedChanged();
    void pixelMovementRawChanged();
    void numSuccessfulRelocsChanged();
    void closenessLevelChanged();
    void stairCaseStatusStringChanged();
    void numStairCaseLandingsChanged();
    void stairCaseMinRangeChanged();
    void planeClustersChanged();
    void threeDCam2DImageTexNumChanged();
    void sceneFeedbackChanged();
    void depthAtCenterChanged();
    void potentialLoopCloseFrameChanged();
    void pgpWarningCamHasNoHardwareTimestamps();
    void pgpErrorNoRSCorrectionActive();

public slots:
    void setTracking(bool isTracking);
    void processCameraStartedStreamingResults(bool success, int calibWidth, int calibHeight);
    void onActiveChanged();
    void onStoppedSensorCapturing();
    void onSizeChanged(int width, int height);
    void onPostCaptureStepsFinished(bool committed, QString outputPath, bool scanSaved);
    float relativeSceneSize() const { return relativeSceneSize_; }
    void doTakeHiResShotWith3DCam();
    void doUseHiResShotFromTabletCam(QString filePath, bool attachToLastAnnotation);
    void doTryPickPlane();
    void doTryPickAnnotation();
    float getPixelMovementSmoothed() const { return pixelMovementSmoothed_; }
    float getPixelMovementRaw() const { return pixelMovementRaw_; }
    void handleCapturedFrame(TrackingStepOutput output, int events);
    void discardAndGoToSceneView();
    void discardAndGoToGallery();
    void emergencyStop();
    // For a system pause: stops the capture and waits until the sensor has
    // stopped. Called from a thread other than the GUI thread, which does
    // the stopping.
    void onAndroidPause();
    void doAutoWhiteBalance();
    void unplug();
    void gnssDataUpdated(GnssData gnssPos);
    SceneFeedbackQML::eSCENE_FEEDBACK getSceneFeedback() const { return sceneFeedback_; }

private slots:
    void onCameraListChanged();
    void stopMappingAndSpecialProcessing(QString fileOutPath, QString controlFilePath, float controlUnitScaleMm,
                                         bool isLeftHandedControlSystem);
    void setEstimatePlaneDuringTracking(bool newValue);

private:
    struct SpecialProcessing {
        QString fileOutPath;
        QString controlFilePath;
        bool isLeftHandedControlSystem = false;
        float controlUnitScaleMm = 1.0f;
        double outputUnitScale = 1.0;
    };

    HvGeneralResources* generalResources() const;
    HvTrackingResources* trackingResources() const;
    void startStopCameraCapture(bool start);
    // What a failed camera start waits for: a start that failed with no 3D
    // camera listed, or while the list was changing, is taken up again by
    // the list (see onCameraListChanged).
    enum class CameraWait { None, Retry, Listing, Arrival };
    CameraWait cameraWaitAfterFailedStart() const;
    void startListedCamera(CameraConnections& cameras);
    void setTrackingUnguarded(bool isTracking);
    void handleCapturedFrameUnguarded(const TrackingStepOutput& output, int events);
    void applyTrackingStepOutput(const TrackingStepOutput& output, const TrackingStepOutput& previous);
    bool endScan(int events);
    // Marks the ended scan as a new unsaved scan and hands it to the engine
    // objects.
    void adoptFinishedScan(TarnOperator* engine, HvGeneralResources* general);
    void setSceneFeedback(SceneFeedbackQML::eSCENE_FEEDBACK feedback);
    void applyDistanceRule(const TrackingStepOutput& output, const TrackingStepOutput& previous);
    void setRootAppState(int state);
    void resetFrameRate();
    std::optional<StairCaseSnapshot> stairCaseSnapshot() const;
    bool notifyStairCaseChange(const char* signature, const std::function<void()>& emitChanges);

    // The append target, checked on the GUI thread when appendString is set;
    // the render thread only locks it.
    struct AppendRequest {
        boost::weak_ptr<TarnOperator> engine;
        int quinceIndex = 0;
        bool discardFlag = false;
        bool valid = false;
    };
    void resolveAppendString();

    QPointer<HvApiItem> rootItem_;
    AppendRequest appendRequest_;
    // Read by onAndroidPause on its caller's thread.
    std::atomic<bool> active_{false};
    TrackingStepOutput previousOutput_;
    int sceneSize_ = 0;
    bool sizeChangedWhileInactive_ = false;
    mutable HvCapturingHandler* renderer_ = nullptr;
    std::vector<int> pendingCommands_;
    std::vector<GnssData> pendingGnss_;
    std::string pendingPhotoPath_;
    bool sensorRequestPending_ = false;
    CameraWait cameraWait_ = CameraWait::None;
    // The camera list's change count when the camera was last asked to start.
    int cameraListAtStart_ = -1;
    std::atomic<bool> cameraIsStreaming_{false};
    QString newScanDir_;
    QTimer updateTimer_;
    QMutex stopMutex_;
    QWaitCondition stopCondition_;
    std::optional<SpecialProcessing> specialProcessing_;
    double outputUnitScale_ = 1.0;
    bool tracking_ = false;
    float pixelMovementSmoothed_ = 0.0f;
    float pixelMovementRaw_ = 0.0f;
    QSize nativeSize_;
    float viewRotation_ = 0.0f;
    bool estimatePlaneDuringTracking_ = false;
    int relocalizerMode_ = 0;
    int relocalizerState_ = 0;
    int relocalizerPickedFrame_ = 0;
    int threeDCam2DImageTexNum_ = static_cast<int>(0xdeadbeef);
    float relativeSceneSize_ = 0.0f;
    bool emergencyStopped_ = false;
    int numTakenHighResShots_ = 0;
    int numScanTimeAnnotations_ = 0;
    bool sensorDisconnected_ = false;
    SceneFeedbackQML::eSCENE_FEEDBACK sceneFeedback_ = SceneFeedbackQML::SCENE_FEEDBACK_none;
    QString appendString_;
    int userSceneSizeLimit_ = -1;
    bool enableHighResSensorFramesExport_ = false;
    int indexOfPotentialLoopCloseFrame_ = -1;
    float distanceOfPotentialLoopCloseFrame_ = 0.0f;
    float sceneFitness_ = 0.0f;
    bool isLost_ = false;
    bool isLocalizingToAppend_ = false;
    int lostFrameCount_ = 0;
    int appendSearchFrameCount_ = 0;
    qlonglong primaryCamCurrentSessionTimeUs_ = 0;
    std::atomic<float> fps_{-1.0f};
    std::atomic<float> fpsSmoothed_{-1.0f};
    std::atomic<long long> lastFrameTimeUs_{-1};
    int numActiveRelocFrames_ = 0;
    QPointer<QObject> relocImageProvider_;
    const TarnOperator* lastAnnouncedEngine_ = nullptr;
    int depthAtCenterMm_ = 0;
    bool computePyramidsDuringFrameGrab_ = false;
    bool enableHighResATDetection_ = true;
    bool do6DofPosePrediction_ = true;
    bool trackingChecksSuspended_ = false;
};

Q_DECLARE_METATYPE(TrackingStepOutput)
Q_DECLARE_METATYPE(const TarnOperator*)
