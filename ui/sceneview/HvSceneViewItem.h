#pragma once

// The 3D view of a loaded scan. This is the part the measurement and
// annotation models rely on: the scan it shows (held weakly: the engine
// thread may drop it at any time), what a pick is for, the active coordinate
// system, redraw requests, and what happens when a scan has been loaded
// (model resets and the replay of the save-state journal). Drawing, camera
// control and picking grow on this class.

#include <atomic>
#include <functional>
#include <memory>

#include <QMatrix4x4>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QQuickFramebufferObject>
#include <QVariant>
#include <QVector2D>
#include <QVector3D>
#include <QVector4D>
#include <QVector>

#include <boost/weak_ptr.hpp>

#include <array>
#include <mutex>
#include <optional>
#include <vector>

#include <TooN/se3.h>
#include <TooN/sim3.h>

#include "imaging/Image.h"
#include "shell/MetaTypeDeclarations.h"
#include "ui/bridge/HvGeneralResources.h"
#include "tracking/engine/EngineRecords.h"
#include "scene/io/TarnSerializationFormat.h"
#include "ui/bridge/PickValueTypes.h"
#include "ui/sceneview/CameraFlight.h"
#include "ui/sceneview/HvSceneDrawer.h"
#include "scene/options/SceneExportOptions.h"
#include "shell/BusyProgressReason.h"
#include "ui/sceneview/ViewInteractionHandler.h"

class HvApiItem;
class SaveState;
class SceneRenderer;
class TarnOperator;

class Scene;

// The format an automatic save writes: the light variant for a scene read
// from a light-variant file (an append to it stays light), the native format
// for every other scene, new scans included.
TarnSerializationFormat automaticSaveFormat(const Scene& scene);

class HvSceneViewItem : public QQuickFramebufferObject, public SceneDrawerItem {
    Q_OBJECT
    Q_PROPERTY(SaveState* saveState READ saveState WRITE setSaveState NOTIFY saveStateChanged)
    Q_PROPERTY(int interactionPurpose READ interactionPurpose WRITE setInteractionPurpose NOTIFY
                   interactionPurposeChanged)
    Q_PROPERTY(int coordSystemCode READ coordSystemCode WRITE setCoordSystemCode NOTIFY coordSystemCodeChanged)
    // Stair-case summary of the loaded scan.
    Q_PROPERTY(int targetNumLandings READ targetNumLandings NOTIFY sceneLoadingDone)
    Q_PROPERTY(QVariant planeClusters READ planeClusters NOTIFY sceneLoadingDone)
    Q_PROPERTY(int completedNumLandings READ completedNumLandings NOTIFY sceneLoadingDone)
    Q_PROPERTY(int stairCaseLandingsStatus READ stairCaseLandingsStatus NOTIFY sceneLoadingDone)
    Q_PROPERTY(QString stairCaseStatusString READ stairCaseStatusString NOTIFY sceneLoadingDone)
    // Fill-volume results of the loaded scan.
    Q_PROPERTY(float fillVolumeMm3 READ fillVolumeMm3 NOTIFY fillVolumeChanged)
    Q_PROPERTY(float fillVolumeTopAreaMm2 READ fillVolumeTopAreaMm2 NOTIFY fillVolumeChanged)
    // --- scene loading and automatic save ---
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool sceneIsLoading READ sceneIsLoading NOTIFY sceneLoadingChanged)
    Q_PROPERTY(bool isGoingToAppend MEMBER isGoingToAppend_)
    Q_PROPERTY(bool isSecondaryScene MEMBER isSecondaryScene_)
    // --- end scene loading and automatic save ---
    // --- crosshair and the projected centre of interest
    Q_PROPERTY(bool crosshairModeActive READ crosshairModeActive WRITE setCrosshairModeActive NOTIFY
                   crosshairModeActiveChanged)
    Q_PROPERTY(bool projectedCOIValid READ projectedCOIValid WRITE setProjectedCOIValid NOTIFY
                   projectedCOIValidChanged)
    Q_PROPERTY(QVector3D projectedCOI READ projectedCOI WRITE setProjectedCOI NOTIFY projectedCOIChanged)
    // --- what a pick is for, and the depth and colour patches it reads ---
    Q_PROPERTY(bool measuring READ isMeasuring WRITE setIsMeasuring NOTIFY pendingInteractionChanged)
    Q_PROPERTY(bool annotating READ isAnnotating WRITE setIsAnnotating NOTIFY pendingInteractionChanged)
    Q_PROPERTY(bool isPickingFillVolumePoint READ isPickingFillVolumePoint WRITE setIsPickingFillVolumePoint NOTIFY
                   pendingInteractionChanged)
    Q_PROPERTY(bool isPickingDesignCompare READ isPickingDesignCompare WRITE setIsPickingDesignCompare NOTIFY
                   pendingInteractionChanged)
    Q_PROPERTY(bool connectingAnnotations READ isConnectingAnnotations WRITE setIsConnectingAnnotations NOTIFY
                   pendingInteractionChanged)
    Q_PROPERTY(bool pendingInteraction READ pendingInteraction NOTIFY pendingInteractionChanged)
    Q_PROPERTY(bool hovering READ hovering WRITE setHovering NOTIFY hoveringChanged)
    Q_PROPERTY(bool pressAndHolding READ pressAndHolding WRITE setPressAndHolding NOTIFY pressAndHoldingChanged)
    Q_PROPERTY(bool isDragging READ getIsDragging NOTIFY isDraggingChanged)
    Q_PROPERTY(int depthPatchSize READ getDepthPatchSize WRITE setDepthPatchSize NOTIFY depthPatchSizeChanged)
    // The input handler, for the editors that listen to its hold timer.
    Q_PROPERTY(QObject* viewInteractionHandler READ viewInteractionHandlerObject CONSTANT)
    // --- crop tool and quality filter ---
    Q_PROPERTY(bool frustumSelectionActive READ frustumSelectionActive WRITE setFrustumSelectionActive NOTIFY
                   frustumSelectionActiveChanged)
    Q_PROPERTY(bool qtsActive READ qtsActive WRITE setQtsActive NOTIFY qtsActiveChanged)
    Q_PROPERTY(double qtsThreshold READ qtsThreshold WRITE setQtsThreshold NOTIFY qtsThresholdChanged)
    Q_PROPERTY(bool qtsFilterEnabled READ qtsFilterEnabled WRITE setQtsFilterEnabled NOTIFY qtsFilterEnabledChanged)
    // Design comparison (HvSceneViewItemDesign.cpp).
    Q_PROPERTY(float designBlendFactor READ designBlendFactor WRITE setDesignBlendFactor NOTIFY
                   designCompareDrawingChanged)
    Q_PROPERTY(bool drawDistanceHeatColors READ drawDistanceHeatColors WRITE setDrawDistanceHeatColors NOTIFY
                   designCompareDrawingChanged)
    Q_PROPERTY(float distanceHeatMaxDist READ distanceHeatMaxDist WRITE setDistanceHeatMaxDist NOTIFY
                   designCompareDrawingChanged)

public:
    // What a pick in the view is for; the values travel with haveSamplePosition.
    enum InteractionPurpose {
        Measuring = 0,
        Annotating = 1,
        FillVolumePoint = 2,
        PickingDesignCompare = 3,
        ConnectingAnnotations = 4,
        NoInteraction = 5,
    };
    Q_ENUM(InteractionPurpose)

    explicit HvSceneViewItem(QQuickItem* parent = nullptr);
    ~HvSceneViewItem() override;

    Renderer* createRenderer() const override;

    // A copy of the weak pointer to the shown scan; lock it for each access.
    boost::weak_ptr<TarnOperator> scene() const override { return scene_; }

    SaveState* saveState() const { return saveState_; }
    void setSaveState(SaveState* journal);
    int interactionPurpose() const { return interactionPurpose_; }
    void setInteractionPurpose(int purpose);
    int coordSystemCode() const { return coordSystemCode_; }
    void setCoordSystemCode(int code);

    // Each setter starts its purpose for true and ends whatever purpose is
    // active for false (HvSceneViewItemPicking.cpp).
    Q_INVOKABLE void setIsMeasuring(bool isMeasuring);
    Q_INVOKABLE void setIsAnnotating(bool isAnnotating);
    Q_INVOKABLE void setIsPickingFillVolumePoint(bool isPicking);
    Q_INVOKABLE void setIsPickingDesignCompare(bool isPicking);
    Q_INVOKABLE void setIsConnectingAnnotations(bool isConnecting);
    Q_INVOKABLE bool isMeasuring() const { return interactionPurpose_ == Measuring; }
    Q_INVOKABLE bool isAnnotating() const { return interactionPurpose_ == Annotating; }
    Q_INVOKABLE bool isPickingFillVolumePoint() const { return interactionPurpose_ == FillVolumePoint; }
    Q_INVOKABLE bool isPickingDesignCompare() const { return interactionPurpose_ == PickingDesignCompare; }
    Q_INVOKABLE bool isConnectingAnnotations() const { return interactionPurpose_ == ConnectingAnnotations; }
    bool pendingInteraction() const { return interactionPurpose_ != NoInteraction; }
    bool hovering() const { return hovering_; }
    void setHovering(bool hovering);
    bool pressAndHolding() const { return pressAndHolding_; }
    void setPressAndHolding(bool holding);
    Q_INVOKABLE bool getIsDragging() const;
    Q_INVOKABLE int getDepthPatchSize() const;
    Q_INVOKABLE void setDepthPatchSize(int desiredValue);
    Q_INVOKABLE void setInvertMouseWheelZoom(bool invert);
    Q_INVOKABLE void setRightMousePanning(bool rightMousePanning);
    // Picks in a key frame's image (coordinates as fractions of its size).
    Q_INVOKABLE bool addMeasurePoint2D(float frameX, float frameY, int quinceIndex);
    Q_INVOKABLE QVector3D setMeasurePoint2D(bool isMovingNewMeasurement, int pointIndex, float frameX, float frameY,
                                            int quinceIndex);
    Q_INVOKABLE bool setAnnotationPoint2D(float frameX, float frameY, int quinceIndex);
    // Pick state, for the tests and the drawing.
    int pendingMeasurePoint() const { return pendingMeasurePoint_; }
    bool fillVolumePointPending() const { return fillVolumePointPending_; }
    bool movingMeasurementPoint() const { return movingMeasurementPoint_; }
    // The drawer's renderer, whose read-backs the patches and the fill volume
    // read; made by createRenderer, handed in directly by tests without a window.
    void useSceneRenderer(boost::shared_ptr<SceneRenderer> renderer) { sceneRenderer_ = std::move(renderer); }
    // The process-wide patch buffers every delivered patch shares.
    static const CVD::Image<unsigned short>& depthPatchBuffer();
    static const CVD::Image<CVD::Rgba<unsigned char>>& colorPatchBuffer();

    // --- crop tool and quality filter (HvSceneViewItemCrop.cpp) ---
    bool frustumSelectionActive() const { return frustumSelectionActive_; }
    void setFrustumSelectionActive(bool active);
    bool qtsActive() const { return qtsActive_; }
    void setQtsActive(bool active);
    double qtsThreshold() const { return qtsThreshold_; }
    void setQtsThreshold(double threshold);
    bool qtsFilterEnabled() const { return qtsFilterEnabled_; }
    void setQtsFilterEnabled(bool enabled);
    // 0 no tool, 1 quality filter preview, 2 crop tool (masks kept).
    int qualityFilterMode() const { return qualityFilterMode_; }
    float qualityFilterValue() const { return qualityFilterValue_; }
    Q_INVOKABLE void addFrustumToSelection(float top, float bottom, float left, float right);
    Q_INVOKABLE void removeFrustumFromSelection(float top, float bottom, float left, float right);
    Q_INVOKABLE void invertSelection();
    Q_INVOKABLE void applySelectionCropping();
    Q_INVOKABLE void applyQualityThresholdFilter();
    // The view camera as the selection masks are computed with it: world to
    // camera, and camera to item pixels (divide x and y by w).
    QMatrix4x4 selectionCameraPoseMatrix() const;
    QMatrix4x4 selectionCameraProjectionMatrix() const;

    // --- fill-volume corner drags and dimensioning (HvSceneViewItemDimensioning.cpp) ---
    Q_INVOKABLE void onFillVolumePointChanged(int index, QVector2D newPosition);
    Q_INVOKABLE void onFillVolumeDragStopped(int index);
    Q_INVOKABLE void dimensioningCreatePlaneFrustumSelection(QVector2D rScreenMinPoint, QVector2D rScreenMaxPoint);
    Q_INVOKABLE void dimensioningSetParameters(float expectedAccuracy, float filterStrength, bool improveUserRotation);
    Q_INVOKABLE void dimensioningReset();
    // The four side planes (left, top, right, bottom) of the frustum behind
    // an item rectangle, in scene coordinates; inside is a.x + b.y + c.z + d >= 0.
    std::array<QVector4D, 4> dimensioningSelectionPlanes(QVector2D minPoint, QVector2D maxPoint) const;
    // A fill-volume fit waiting for a depth read-back of the current view.
    bool fillVolumeFitPending() const { return pendingFillVolumeFit_.has_value(); }
    // The transform of the active coordinate system as the scan gives it for
    // coordSystemCode; without a scan an error line and GSInternalException.
    TooN::SE3<double> activeCoordSystemTransform() const;
    // The redraw level a frame still owes: 0 none, 1 reusing the pre-rendered
    // scene, higher for more.
    int pendingRedrawLevel() const { return pendingRedrawLevel_.load(); }

    // --- drawing and camera control (HvSceneViewItemView.cpp) ---
    // The input handler that owns the orbit camera; the item forwards its
    // input events to it.
    ViewInteractionHandler& viewInteractionHandler() const { return *viewInteractionHandler_; }
    QObject* viewInteractionHandlerObject() const { return viewInteractionHandler_.get(); }
    bool sceneIsMoved() const { return sceneIsMoved_; }
    bool usingIbr() const { return ibr_; }
    void setUsingIbr(bool isUsingIbr);
    float pointSize() const { return pointSize_; }
    Q_INVOKABLE void setPointSize(float newSize);
    bool active() const { return active_; }
    Q_INVOKABLE void setActive(bool active);
    // Redraw requests: 0 redraw (re-render when the view changed), 1 compose
    // from the pre-rendered scene, 2 re-render the scene.
    void markDirty(int level);

    // HvSceneDrawer::SceneProvider and RenderCallbacks (render thread).
    SceneViewFrameSettings renderSettings() override;
    void beforeRender() override;
    void renderDone(const SceneViewFrameSettings& settings) override;
    void viewCameraChanged(QSize size, TooN::Matrix<3> intrinsics, double hfovDeg) override;
    std::shared_ptr<HvSceneDrawer::ItemLiveness> drawerLiveness() const override { return drawerLiveness_; }
    // --- end drawing and camera control ---

    // --- the live view matrix, the depth patch's points, scan facts and the
    // photographs' frusta (HvSceneViewItemViewMatrix.cpp, HvSceneViewItemSceneInfo.cpp)
    Q_PROPERTY(QMatrix4x4 sceneViewMatrix READ getFullViewCameraMatrix NOTIFY sceneViewMatrixChanged)
    Q_PROPERTY(int maxNumQuinces READ maxNumQuinces CONSTANT)
    Q_PROPERTY(bool hasDesignCoordinates READ hasDesignCoordinates NOTIFY hasDesignCoordinatesChanged)
    Q_PROPERTY(bool showingHiResShotFrusta READ showingHiResShotFrusta WRITE setShowingHiResShotFrusta NOTIFY
                   showHiResShotFrustaChanged)

public:
    // The engine's limit on the key frames of one scan; needs no scan.
    int maxNumQuinces() const;
    // The scan's design comparison has placed a design (its coordinate
    // system can be shown); false without a scan.
    bool hasDesignCoordinates() const;
    bool showingHiResShotFrusta() const { return showingHiResShotFrusta_; }
    void setShowingHiResShotFrusta(bool shown);
    // The scene points of the latest depth patch's pixels with depth, seen
    // through the current view camera; `out` is left alone while no patch of
    // any size has been cut. For the design comparison's plane picks.
    void depthPatchPoints(std::vector<TooN::Vector<3, float>>& out) const;

signals:
    void hasDesignCoordinatesChanged();
    void showHiResShotFrustaChanged();

private:
    void connectSceneInfoSignals();
    // Render thread, after a drawn frame: tells the frusta model when a
    // photograph's occlusion or visibility changed in it.
    void reportHiResShotFrustaChanges(const boost::weak_ptr<TarnOperator>& scene);
    // Records a usage event when the program has an analytics log.
    static void recordUsageEvent(const QString& event);
    std::atomic<bool> showingHiResShotFrusta_{false};
    DepthPatch latestDepthPatch_;

public:

    // --- scene loading and automatic save (HvSceneViewItemLoading.cpp) ---
    // Where the root item is found (the program's holder of QML-made objects).
    static void setRootItemProvider(std::function<HvApiItem*()> provider);
    // Run at the end of every view's construction (the program binds its
    // views to the objects that QML made before them).
    static void setConstructionHook(std::function<void(HvSceneViewItem&)> hook);
    // Follows the scene announcements and save answers of this root item's
    // engine objects.
    bool attach(HvApiItem* api);
    Q_INVOKABLE bool attachToApi();
    QString source() const { return source_; }
    void setSource(const QString& path);
    bool sceneIsLoading() const { return sceneIsLoading_; }
    // Shows the scan at `path`: the engine thread reads it, or announces the
    // scan it holds already (which runs the automatic save).
    Q_INVOKABLE void requestScene(QString path);
    Q_INVOKABLE void requestSceneLoad(bool forceReload);
    // Saves the held scene as a native scan file at `path` (the user's choice
    // after a failed save); answered by sceneSaved or saveFailed.
    Q_INVOKABLE void saveSceneAs(QString path);
    // --- end scene loading and automatic save ---

    // --- crosshair and the projected centre of interest
    // (HvSceneViewItemCentreOfInterest.cpp). In crosshair mode every settled
    // frame picks the surface point under the view's centre; the render thread
    // queues it to the GUI thread, which alone writes these members.
    bool crosshairModeActive() const { return crosshairModeActive_; }
    void setCrosshairModeActive(bool active);
    bool projectedCOIValid() const { return projectedCOIValid_; }
    void setProjectedCOIValid(bool valid);
    QVector3D projectedCOI() const { return projectedCOI_; }
    void setProjectedCOI(const QVector3D& point);

    // --- the view's camera. The full matrix is the live camera's pixel
    // projection times its pose (getCameraProjectionMatrix() x
    // getCameraPoseMatrix()): for a world point (x, y, z, 1) its x/w and y/w
    // are item pixels, and z (not divided) is its depth in the camera,
    // positive in front of it, in both projections.
    Q_INVOKABLE QMatrix4x4 getFullViewCameraMatrix() const;
    // The depth of the view's last frame for an item that does not draw
    // (view z in whole millimetres, 0 where nothing was drawn); the fill
    // volume measures it with the live camera. A drawing item measures the
    // renderer's read-back instead.
    void setLastFrameDepth(const CVD::Image<unsigned short>& depth);

    // --- fill volume
    float fillVolumeMm3() const;
    float fillVolumeTopAreaMm2() const;
    Q_INVOKABLE bool fillVolumeCheckSelfIntersection(QVector<QVector3D> points, int index) const;
    Q_INVOKABLE void fillVolumeFindPlaneAndTriangulate(QVector<QVector3D> points);
    Q_INVOKABLE void changeFillVolumeHeight(float valueInMm);
    Q_INVOKABLE void changeFillVolumeRotation(float valueX, float valueY);
    Q_INVOKABLE void clearFillVolumeData();

    // --- the camera flights of the fill volume and of box dimensioning
    // (HvSceneViewItemToolFlights.cpp). Each flies like every other camera
    // move; the scene-reading ones do nothing without a scan but log.
    Q_PROPERTY(bool dimensioningAutoFlyToView READ dimensioningAutoFlyToView WRITE setDimensioningAutoFlyToView
                   NOTIFY dimensioningAutoFlyToViewChanged)

public:
    bool dimensioningAutoFlyToView() const { return dimensioningAutoFlyToView_; }
    void setDimensioningAutoFlyToView(bool autoFly);

public slots:
    // The floor of box dimensioning seen from above (world from camera),
    // framing the floor's points with their longer side across the view;
    // the distance that frames them goes to `rToDistance`. Without a scan the
    // identity, and the distance stays; without floor points the distance
    // stays as well.
    TooN::SE3<double> getDimensioningBirdsEyeViewPose(double& rToDistance);
    // With saveOriginalPose the view flown from is kept in the scan's fill
    // volume first, to come back to.
    void flyToDimensioningFloorBirdsEyeView(bool saveOriginalPose);
    void flyToCameraViewBeforeFillVolume();
    void flyToCameraViewFillVolume();
    void onDimensioningBoxEditorInitialized();
    void onDimensioningBoxEditorSelectionSuccessful();

signals:
    void dimensioningAutoFlyToViewChanged();
    // A rectangle's selection gave no box (too few points in it, or no fit):
    // the dimensioning overlay says so.
    void dimensioningSelectionFailed();

private:
    // The five-argument fly to a pose: its logarithm's halves, as every
    // flight target travels.
    void flyToPose(const TooN::SE3<double>& pose, double distance, float orthoLambda, int durationMs);
    bool dimensioningAutoFlyToView_ = true;

public:

    // --- design comparison (HvSceneViewItemDesign.cpp) ---
    // Blend 0 shows the scan alone, 1 the design alone (see SceneRenderSettings).
    float designBlendFactor() const { return designBlendFactor_; }
    Q_INVOKABLE void setDesignBlendFactor(float factor);
    bool drawDistanceHeatColors() const { return drawDistanceHeatColors_; }
    void setDrawDistanceHeatColors(bool draw);
    float distanceHeatMaxDist() const { return distanceHeatMaxDist_; }
    void setDistanceHeatMaxDist(float millimetres);
    // The comparison's second view shows the scan view's scene (its design)
    // without loading, saving or releasing it.
    Q_INVOKABLE void showSceneOf(QObject* scanView);
    // The orbit distance of the view camera, which annotations save with
    // their view.
    double cameraDistance() const { return viewCameraScale(); }

    // --- flights, vantage points, status, saving and debug controls
    // (HvSceneViewItemFlights.cpp, HvSceneViewItemViews.cpp,
    // HvSceneViewItemStatus.cpp, HvSceneViewItemSaving.cpp)
    Q_PROPERTY(bool cameraFlightInProgress READ cameraFlightInProgress WRITE setCameraFlightInProgress NOTIFY
                   cameraFlightInProgressChanged)
    Q_PROPERTY(bool sceneIsMoved READ sceneIsMoved NOTIFY sceneIsMovedChanged)
    Q_PROPERTY(bool orthographicView READ isOrthographicView NOTIFY orthographicViewChanged)
    Q_PROPERTY(bool lockViewAxis READ lockViewAxis WRITE setLockViewAxis NOTIFY lockViewAxisChanged)
    Q_PROPERTY(QVector3D sceneCenterOfInterest READ getCenterOfInterest NOTIFY sceneCenterOfInterestChanged)
    Q_PROPERTY(int activeCoordSystem READ activeCoordSystem WRITE setActiveCoordSystem NOTIFY
                   activeCoordSystemChanged)
    Q_PROPERTY(QMatrix4x4 activeCoordSystemMatrix READ activeCoordSystemMatrix NOTIFY activeCoordSystemChanged)
    Q_PROPERTY(bool processed READ isProcessed NOTIFY processedChanged)
    Q_PROPERTY(bool isOKForOptimize READ getIsOKForOptimize NOTIFY processedChanged)
    Q_PROPERTY(bool sceneHasUnsavedChanges READ getSceneHasUnsavedChanges NOTIFY sceneHasUnsavedChangesChanged)
    Q_PROPERTY(int sceneNumBadFrames READ sceneNumBadFrames NOTIFY sceneLoadingDone)
    Q_PROPERTY(bool hasPrincipalPlaneAnalysis READ hasPrincipalPlaneAnalysis NOTIFY hasPrincipalPlaneAnalysisChanged)
    Q_PROPERTY(bool haveAprilTagsFromScanning READ haveAprilTagsFromScanning NOTIFY sceneLoadingDone)
    Q_PROPERTY(bool hasPlanesFromTracking READ getHasPlanesFromTracking NOTIFY sceneLoadingDone)
    Q_PROPERTY(QVariant detectedTrackingAprilTags READ detectedTrackingAprilTags NOTIFY sceneLoadingDone)
    Q_PROPERTY(bool haveSceneControlTargetTransform READ haveSceneControlTargetTransform NOTIFY sceneLoadingDone)
    Q_PROPERTY(QString sceneCaption READ sceneCaption WRITE setSceneCaption)
    Q_PROPERTY(QString sceneDetailText READ sceneDetailText WRITE setSceneDetailText)
    Q_PROPERTY(bool targetingAprilTagMode MEMBER targetingAprilTagMode_)
    Q_PROPERTY(float debugSceneRenderFrameTimeInMs READ debugSceneRenderFrameTimeInMs WRITE
                   setDebugSceneRenderFrameTimeInMs NOTIFY debugSceneRenderFrameTimeInMsChanged)

public:
    // Flights read this clock; tests step their own.
    void setFlightClock(FlightClock clock) { flight_ = CameraFlight(std::move(clock)); }
    // The engine requests (saves, exports, optimisation) go to this object in
    // place of the root item's engine bridge; tests record them.
    void setEngineRequestTarget(QObject* target) { engineRequestTarget_ = target; }
    // The program's usage-analytics log (event name, value; an empty value
    // logs the name alone); none by default.
    static void setAnalyticsReporter(std::function<void(const QString&, const QString&)> reporter);
    // The root item as the program's holder of QML-made objects gives it; null
    // before it exists.
    static HvApiItem* rootApiItem();
    static std::function<void(HvSceneViewItem&)>& constructionHook();

    bool cameraFlightInProgress() const { return cameraFlightInProgress_; }
    void setCameraFlightInProgress(bool inProgress);
    const CameraFlight& cameraFlight() const { return flight_; }
    bool lockViewAxis() const;
    void setLockViewAxis(bool lock);
    int activeCoordSystem() const { return coordSystemCode_; }
    void setActiveCoordSystem(int code);
    QMatrix4x4 activeCoordSystemMatrix() const { return getCoordSystemMatrix(coordSystemCode_); }
    TooN::SE3<double> viewCameraPose() const { return viewInteractionHandler_->cameraPose(); }
    double viewCameraScale() const { return viewInteractionHandler_->viewScale(); }
    int sceneNumBadFrames() const;
    bool hasPrincipalPlaneAnalysis() const;
    bool haveAprilTagsFromScanning() const;
    QString sceneCaption() const;
    void setSceneCaption(const QString& text);
    QString sceneDetailText() const;
    void setSceneDetailText(const QString& text);
    float debugSceneRenderFrameTimeInMs() const { return debugFrameTimeMs_; }
    void setDebugSceneRenderFrameTimeInMs(float ms);
    bool drawDebugGraphics3D() const { return drawDebugGraphics3D_; }
    int selectedQuinceIndex() const { return selectedQuinceIndex_; }

    Q_INVOKABLE QMatrix4x4 getCameraPoseMatrix() const;
    Q_INVOKABLE QMatrix4x4 getCameraProjectionMatrix() const;
    Q_INVOKABLE QVector3D getCenterOfInterest() const;
    Q_INVOKABLE QMatrix4x4 getCoordSystemMatrix(int coordSystem) const;
    Q_INVOKABLE bool isTrackingPoseGraphOk() const;

public slots:
    void fly(QVector3D cameraPoseTranslation, QVector3D cameraPoseRotationRodriguez, double cameraPoseDistance,
             float orthoLambda, int desiredFlightDurationMs);
    void fly(QVector3D cameraPoseTranslation, QVector3D cameraPoseRotationRodriguez, double cameraPoseDistance,
             float orthoLambda);
    void fly(QVector3D cameraPoseTranslation, QVector3D cameraPoseRotationRodriguez, double cameraPoseDistance);
    void flyToPoseAndCoi(TooN::SE3<double> pose, double cameraPoseDistanceToCoi, int desiredFlightDurationMs);
    void flyToPoseAndCoi(TooN::SE3<double> pose, double cameraPoseDistanceToCoi);
    void flyHome();
    void flyToKeyFrame(int index);
    void flyToHiResShot(int index);
    void flyStep();
    void simWheel();
    void flyToSpecialView(int viewId);
    bool isOrthographicView() const;

    bool isProcessed() const;
    bool getIsOKForOptimize() const;
    bool getSceneHasUnsavedChanges() const;
    int getNumberOfQuinces() const;
    int getNumberOfGoodPointsInScene() const;
    bool haveSceneControlTargetTransform() const;
    bool haveSceneExportGravity() const;
    bool haveSceneUserCoordSystem() const;
    bool getHasPlanesFromTracking() const;
    QVariant detectedTrackingAprilTags() const;
    int numAppendableFrames() const;
    void setActiveCoordSystemWithoutUnsavedChange(int newValue);
    void setUserCoordinateSystemConstraintsVisible(bool isVisible);
    QString getCachedStorageDir() const { return QStringLiteral("(no storage folder)"); }

    void saveScene();
    void saveScene(int outputTransformCode);
    void saveSceneAs(QString path, QString extension, int outputTransformCode);
    void saveSceneAs(QString path, QString extension, int outputTransformCode, SceneExportOptionsRaw exportOptions);
    void exportSceneAs(QString path, QString extension, SceneExportOptionsRaw exportOptions);
    // With the default options in the coordinate system the view shows.
    void exportSceneAs(QString path, QString extension);
    void exportAnnotations(QString path, int filter, double unitScale, QString unitName);
    void exportAprilTagPositions(QString pathInclExtension, SceneExportOptionsRaw exportOptions);
    void onSceneSaved();
    void onSceneExported(QString path);

    void postProcess(bool useAprilTagsLoopClosure, bool useBrunsonScaleBars, int targetingMode,
                     bool usePlaneConstraints, bool saveSceneOverwriteWhenDone, bool useColorLeveling);
    void onPostProcFinished(bool success, bool selectTargetCoords);
    void doPrincipalPlaneAnalysis();
    void onPrincipalPlaneAnalysisFinished(bool success);

    void onDebugDGOStep();
    void onNextSelectedQuince();
    void onToggleDrawDebugGraphics3D();
    bool debugSceneRenderFrameTimeInMsAvailable() const { return false; }

signals:
    void cameraFlightEnded();
    void cameraFlightInProgressChanged();
    void orthographicViewChanged();
    void lockViewAxisChanged();
    void sceneCenterOfInterestChanged();
    void activeCoordSystemChanged();
    void processedChanged();
    void sceneHasUnsavedChangesChanged();
    void hasPrincipalPlaneAnalysisChanged();
    void stairCaseStatusStringChanged();
    void sceneExported(QString exportFilePath);
    // A write failure while an export asked for by this view was under way:
    // the export's, not the scan's (saveFailed is not emitted for it).
    void exportFailed(QString message);
    // The end of an annotation export: where the file went, or why it could
    // not be written.
    void annotationsExported(bool written, QString path, QString reason);
    void errorWritingSceneToFile(QString err_msg);
    void startProgress(QString message, bool isIndeterminate, BusyProgressReason reason);
    void stopProgress(BusyProgressReason reason);
    void debugUIRequested();
    void debugSceneRenderFrameTimeInMsChanged();
    // A render changed a photograph's occlusion or visibility flag.
    void informQtModelThatHiResImageFrustaChanged();

private:
    void setUpFlightsAndRequests();
    // The bridge's answers to this item's saves, exports and analyses.
    void connectEngineAnswers(HvGeneralResources* resources);
    // Every flight ends here: the five-argument fly's work, with the target
    // as a pose.
    void startFlight(const TooN::SE3<double>& target, double distance, float orthoLambda, int durationMs);
    void flyToSimilarity(const TooN::SIM3<double>& pose, double distance);
    void flyToFrameView(int frame, int k);
    void flyToAutodetectedView(int k);
    void noteSceneIsMoved(bool moved);
    QObject* engineRequestTarget() const;
    // Invokes an engine slot by name; a refused call (no such slot, no
    // target) is logged and answered false, so that the caller can end the
    // progress it started.
    template <typename... Args>
    bool requestFromEngine(const char* method, Qt::ConnectionType type, Args... arguments);
    void markSceneChanged(TarnOperator& engine);

    CameraFlight flight_;
    bool cameraFlightInProgress_ = false;
    QPointer<QObject> engineRequestTarget_;
    // Exports asked for and not answered yet: the engine answers requests in
    // order, so a write failure meanwhile is an export's.
    int pendingExports_ = 0;
    // An export's write failure told as such; false when no export is pending.
    bool takeExportFailure(const QString& message);
    bool targetingAprilTagMode_ = false;
    bool drawUserCoordinateSystemConstraints_ = false;
    bool drawDebugGraphics3D_ = false;
    int selectedQuinceIndex_ = -1;
    float debugFrameTimeMs_ = 0.0f;
    // The view camera as the drawing last reported it: intrinsics, size in
    // pixels and horizontal field of view.
    TooN::Matrix<3> viewIntrinsics_ = TooN::Identity;
    QSize viewSize_;
    double viewHfovDeg_ = 60.0;
    // --- end flights, vantage points, status, saving and debug controls

public slots:
    void resetPendingInteractionStates();
    void requestDepthPatch(QPoint topLeft, QSize patchSize);
    void requestColorPatch(QPoint topLeft, QSize patchSize);
    void clickPoint(int xpos, int ypos, QVector3D point);
    void onP2PMeasureChanged(bool isMovingFirstMeasurement, bool isEndPoint, QVector2D newPosition);
    void p2pMeasureDragStopped();
    void onPressAndHoldStateChanged(bool newState);
    void onFrustumSelectionActiveChanged();
    void onQtsActiveChanged();
    void onQtsThresholdChanged();
    // A redraw that may reuse the pre-rendered scene.
    void makeDirtyUsePrerender();
    void makeDirty() { markDirty(0); }
    void makeDirtyForceRerender() { markDirty(2); }
    void adjustToScreenPixelDensity(float pixelsPerMM);
    // A newly loaded scan, on the GUI thread: the models reset, then the
    // journal either replays the steps that wait for this scan or starts
    // anew for it.
    void onFileLoaded(boost::weak_ptr<TarnOperator> scene, SceneState state);

    // Stair-case summary of the loaded scan (no scan: 0, five zeros, 0, -1 for
    // the status only when the scan has no landing target, empty text).
    int targetNumLandings() const;
    QVariant planeClusters() const;
    int completedNumLandings() const;
    int stairCaseLandingsStatus() const;
    QString stairCaseStatusString() const;
    QString stairCaseStatusString_Helper(int status) const;

signals:
    void saveStateChanged();
    void interactionPurposeChanged();
    void coordSystemCodeChanged();
    void sceneLoadingDone();
    void sceneViewMatrixChanged();
    void sceneDimensionBoxOcclusionStateChanged();
    // A picked or dragged point: the scene point, the export transform, and
    // for a pick in a key-frame view that key frame (else -1) with the
    // position as fractions of its image size.
    void haveSamplePosition(Vector3 pointInSceneCoords, Aff3d toExportTransform, QPointF quincePosXYNorm,
                            int assocQuinceIndex, int measurePointIndex, int currentSceneInteractionPurpose,
                            bool isMovingMeasurement);
    void informQtModelThatMeasurementsChanged(bool fullReset);
    void informQtModelThatAnnotationsChanged(bool fullReset);
    void clearIncompleteMeasurement();
    // A press and hold found no surface (no depth) under the finger.
    void samplePointMissed();
    void clearMeasurementTargetOptions();
    void fillVolumeChanged();
    // A fill-volume point being dragged (the scene point under the handle),
    // and where its drag ended.
    void setFillVolumePointTemp(int index, Vector3f position);
    void setFillVolumePointFinal(int index, Vector3f position);
    void renderingFinished();
    void sceneIsMovedChanged();
    void ibrChanged();
    void activeChanged();
    void escapeRequested();
    void pendingInteractionChanged();
    void hoveringChanged();
    void pressAndHoldingChanged();
    void isDraggingChanged();
    void depthPatchSizeChanged();
    void connectingAnnotationCompleted();
    void depthPatchAvailable(DepthPatch depthPatch, QSize frameSize);
    void colorPatchAvailable(SceneColorPatch colorPatch);
    void addAnnotationFromBackend(QVector3D globalPosition, QVector3D userPosition, QPointF quincePos,
                                  int quinceIndex);
    void mousePositionChanged();
    void frustumSelectionActiveChanged();
    void qtsActiveChanged();
    void designCompareDrawingChanged();
    // The design's pose in the scene changed: the owner redraws.
    void designCSYChanged();
    void qtsThresholdChanged();
    void qtsFilterEnabledChanged();
    void sourceChanged();
    void sceneLoadingChanged();
    // The text of the background indication of a started automatic save.
    void autoSaveStarted(QString message);
    // The engine's answers about the held scene, for the page to show.
    void sceneSaved(QString path);
    void saveFailed(QString message);
    void loadFailed(QString path, QString reason);
    void fileLoadError();
    void crosshairModeActiveChanged();
    void projectedCOIValidChanged();
    void projectedCOIChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void touchEvent(QTouchEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private slots:
    void onDepthPatchAvailable(DepthPatch depthPatch);
    void onDepthReadBackInterrupt();
    void haveSamplePoint(Vector3f point);

private:
    void setUpViewInteractionHandler();
    // --- picking ---
    void connectPickingToHandler();
    void changeSceneInteractionPurpose(int purpose);
    // The reset's work; true when a purpose was ended.
    bool clearPendingInteractionStates();
    void runSamplePoint(const Vector3f& point);
    // The points placed in the current measurement, 0 to 2; 0 without a scan.
    int currentMeasurementPointCount(TarnOperator& engine) const;
    std::optional<Vector3f> pickPatchCentre(const DepthPatch& patch) const;
    bool runKeyFramePick(float frameX, float frameY, int quinceIndex, QVector3D* picked);
    void requestPatchesAround(QVector2D position);
    // --- crop tool: a call by name on the engine-thread object, its result checked ---
    bool callGeneralResources(const char* slot, bool blocking, QGenericArgument a0 = QGenericArgument(),
                              QGenericArgument a1 = QGenericArgument(), QGenericArgument a2 = QGenericArgument(),
                              QGenericArgument a3 = QGenericArgument(), QGenericArgument a4 = QGenericArgument(),
                              QGenericArgument a5 = QGenericArgument(), QGenericArgument a6 = QGenericArgument(),
                              QGenericArgument a7 = QGenericArgument(), QGenericArgument a8 = QGenericArgument());
    void connectCropAndFilterTools();
    bool cropToolRefuses(const char* operation) const;
    void changeSelection(float top, float bottom, float left, float right, bool isAdding);
    // --- the fill volume's depth: the renderer's last read-back once it shows the current view ---
    // Render thread, renderer lock held: a frame read its depth back.
    void noteDepthReadBack(const SceneViewFrameSettings& settings);
    void onDepthReadBackArrived(quint64 serial);
    bool depthReadBackShowsCurrentView() const;
    void runFillVolumeFit(const QVector<QVector3D>& points);
    // The journal's replayed view steps reach the camera and the render mode.
    void connectJournalPlayback();
    void updateSceneIsMoved();
    void onViewCameraChanged(QSize size, TooN::Matrix<3> intrinsics, double hfovDeg);
    void setSceneIsLoading(bool loading);
    void startAutomaticSave(TarnOperator& engine);
    void onSaveFailed(QString message);
    void onLoadFailed(QString path, QString reason);
    void releaseSceneOnDestruction();
    HvGeneralResources* generalResources() const;
    void replayOrStartJournal();
    // The scan's stair-case state, copied once per call; nullopt without a scan.
    std::optional<StairCaseSnapshot> stairCaseSnapshot() const;
    // Runs `change` on the scan's fill volume, then announces and redraws.
    template <typename Change>
    void changeFillVolume(Change&& change);
    // Render thread, from renderDone: reads the engine's pick of this frame
    // and queues it to applyProjectedCentreOfInterest.
    void queueProjectedCentreOfInterest(const SceneViewFrameSettings& settings);
    void applyProjectedCentreOfInterest(bool valid, const QVector3D& point);

    boost::weak_ptr<TarnOperator> scene_;
    SaveState* saveState_ = nullptr;
    int interactionPurpose_ = NoInteraction;
    int coordSystemCode_ = 0;
    std::atomic<int> pendingRedrawLevel_{0};
    CVD::Image<unsigned short> lastFrameDepth_;

    // --- picking ---
    int pendingMeasurePoint_ = 0;
    bool fillVolumePointPending_ = false;
    int fillVolumePointIndex_ = -1;
    bool isMovingMeasurement_ = false;
    bool movingMeasurementPoint_ = false;
    bool pressAndHolding_ = false;
    bool hovering_ = false;
    Vector3f fillVolumeTempPoint_ = Vector3f(0.0f, 0.0f, 0.0f);
    // --- crop tool and quality filter ---
    bool frustumSelectionActive_ = false;
    bool qtsActive_ = false;
    double qtsThreshold_ = 0.5;
    bool qtsFilterEnabled_ = false;
    int qualityFilterMode_ = 0;
    float qualityFilterValue_ = 0.5f;
    // --- the view's depth read-back: the pose it was rendered with, counted
    // by the render thread; a fit waits here for one of the current view.
    struct DepthReadBackView
    {
        quint64 serial = 0;
        TooN::SE3<double> viewPose;
        double orbitDistance = 0.0;
        float orthoBlend = 0.0f;
    };
    mutable std::mutex depthReadBackMutex_;
    DepthReadBackView depthReadBackView_;
    std::optional<QVector<QVector3D>> pendingFillVolumeFit_;

    // --- drawing and camera control ---
    std::unique_ptr<ViewInteractionHandler> viewInteractionHandler_;
    mutable boost::shared_ptr<SceneRenderer> sceneRenderer_;
    std::shared_ptr<HvSceneDrawer::ItemLiveness> drawerLiveness_;
    ForwardedRenderCallbacks<HvSceneViewItem> drawerCallbacks_{*this};
    bool sceneIsMoved_ = false;
    bool ibr_ = true;
    float pointSize_ = 1.0f;
    bool active_ = true;
    float pixelsPerMM_ = 1.0f;
    std::atomic<bool> viewChanged_{false};
    // Taken in the synchronise step (GUI thread blocked) for the render
    // thread's callbacks, which must not read the live handler.
    struct RenderSnapshot
    {
        TooN::SE3<double> viewPose;
        double viewScale = 0.0;
        SaveState* journal = nullptr;
        int redrawLevel = 0;
        boost::weak_ptr<TarnOperator> scene;
        // How often the last drawn view had been forgotten at this step.
        quint64 forgottenViews = 0;
    } renderSnapshot_;
    // The view the last drawn frame showed. renderDone writes it on the
    // render thread while the GUI thread runs on, the next synchronise step
    // compares the view with it, and the GUI thread forgets it when the view
    // takes another scan, so that the next settled frame is drawn in full:
    // all under one lock. A frame synchronised before the forgetting does not
    // write its view back (it showed the scan before).
    struct RenderedView
    {
        TooN::SE3<double> viewPose;
        double viewScale = -1.0;
        bool interacting = false;
    };
    mutable std::mutex lastRenderedMutex_;
    RenderedView lastRendered_;
    quint64 lastRenderedForgotten_ = 0;
    void forgetLastRenderedView();
    bool crosshairModeActive_ = false;
    bool projectedCOIValid_ = false;
    QVector3D projectedCOI_;
    // --- end drawing and camera control ---

    // --- scene loading and automatic save ---
    // Guarded: at shutdown the root item may go before the 3D page.
    QPointer<HvApiItem> api_;
    QString source_;
    bool sceneIsLoading_ = false;
    bool isGoingToAppend_ = false;
    bool isSecondaryScene_ = false;
    // --- end scene loading and automatic save ---

    // --- design comparison ---
    void applyDesignCompareSettings(SceneRenderSettings& settings) const;
    float designBlendFactor_ = 0.0f;
    bool drawDistanceHeatColors_ = false;
    float distanceHeatMaxDist_ = 500.0f;

    // --- what the view draws of the scan, the input state QML reads, busy,
    // image-based rendering and activity (HvSceneViewItemDrawOptions.cpp) ---
    Q_PROPERTY(QPoint mousePosition READ getMousePosition NOTIFY mousePositionChanged)
    Q_PROPERTY(bool mouseLeftIsDown READ getMouseLeftIsDown NOTIFY mouseLeftIsDownChanged)
    Q_PROPERTY(bool ibr READ usingIbr WRITE setIbr NOTIFY ibrChanged)
    Q_PROPERTY(bool supportsIBR READ getSupportsIBR NOTIFY supportsIBRChanged)
    Q_PROPERTY(bool drawAnnotations READ drawAnnotations WRITE setDrawAnnotations)
    Q_PROPERTY(bool drawMeasurements READ drawMeasurements WRITE setDrawMeasurements)
    Q_PROPERTY(TarnOperator* scene READ sceneOperator NOTIFY sceneChanged)
    Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY busyChanged)
    Q_PROPERTY(int numberOfPoints READ numberOfPoints WRITE setNumberOfPoints NOTIFY numberOfPointsChanged)
    Q_PROPERTY(int drawCoordAxes READ drawCoordAxes WRITE setDrawCoordAxes NOTIFY drawCoordAxesChanged)
    Q_PROPERTY(float drawAxisLength READ drawAxisLength WRITE setDrawAxisLength NOTIFY drawAxisLengthChanged)
    Q_PROPERTY(bool renderFillVolume READ renderFillVolume WRITE setRenderFillVolume)
    Q_PROPERTY(bool renderPlanes READ renderPlanes WRITE setRenderPlanes)
    Q_PROPERTY(bool renderCylinders READ renderCylinders WRITE setRenderCylinders)
    Q_PROPERTY(bool continuousViewSettingIsChanging READ continuousViewSettingIsChanging WRITE
                   setContinuousViewSettingIsChanging NOTIFY continuousViewSettingHasChanged)
    Q_PROPERTY(bool drawDimensioningFloorInlier READ drawDimensioningFloorInlier WRITE
                   setDrawDimensioningFloorInlier NOTIFY dimensioningDrawOptionsChanged)
    Q_PROPERTY(bool drawDimensioningFloorOutlier READ drawDimensioningFloorOutlier WRITE
                   setDrawDimensioningFloorOutlier NOTIFY dimensioningDrawOptionsChanged)
    Q_PROPERTY(bool drawDimensioningFiltered READ drawDimensioningFiltered WRITE setDrawDimensioningFiltered NOTIFY
                   dimensioningDrawOptionsChanged)
    Q_PROPERTY(bool drawDimensioningBox READ drawDimensioningBox WRITE setDrawDimensioningBox NOTIFY
                   dimensioningDrawOptionsChanged)
    Q_PROPERTY(bool active READ active WRITE writeActive NOTIFY activeChanged)
    Q_PROPERTY(bool drawUserCoordinateSystemConstraints READ drawUserCoordinateSystemConstraints WRITE
                   setDrawUserCoordinateSystemConstraints NOTIFY drawUserCoordinateSystemConstraintsChanged)

public:
    bool drawAnnotations() const { return drawAnnotations_; }
    void setDrawAnnotations(bool draw);
    bool drawMeasurements() const { return drawMeasurements_; }
    void setDrawMeasurements(bool draw);
    // The shown scan's engine object for QML to hand on; null without one.
    TarnOperator* sceneOperator() const { return scene_.lock().get(); }
    // The scan's busy flag: false without a scan; a write without a scan does nothing.
    bool busy() const;
    void setBusy(bool busy);
    int numberOfPoints() const { return numberOfPoints_; }
    void setNumberOfPoints(int count);
    // The coordinate system whose axes are drawn (-1 none), and their length in mm.
    int drawCoordAxes() const { return drawCoordAxes_; }
    void setDrawCoordAxes(int code);
    float drawAxisLength() const { return drawAxisLength_; }
    void setDrawAxisLength(float millimetres);
    bool renderFillVolume() const { return renderFillVolume_; }
    void setRenderFillVolume(bool render);
    bool renderPlanes() const { return renderPlanes_; }
    void setRenderPlanes(bool render);
    bool renderCylinders() const { return renderCylinders_; }
    void setRenderCylinders(bool render);
    // Set while a slider or similar changes the view continuously: frames are
    // drawn as if the camera moved.
    bool continuousViewSettingIsChanging() const { return continuousViewSettingIsChanging_; }
    void setContinuousViewSettingIsChanging(bool changing);
    bool drawDimensioningFloorInlier() const { return drawDimensioningFloorInlier_; }
    void setDrawDimensioningFloorInlier(bool draw);
    bool drawDimensioningFloorOutlier() const { return drawDimensioningFloorOutlier_; }
    void setDrawDimensioningFloorOutlier(bool draw);
    bool drawDimensioningFiltered() const { return drawDimensioningFiltered_; }
    void setDrawDimensioningFiltered(bool draw);
    bool drawDimensioningBox() const { return drawDimensioningBox_; }
    void setDrawDimensioningBox(bool draw);
    // The property's write: a signal only on change (setActive always signals).
    void writeActive(bool active);
    bool drawUserCoordinateSystemConstraints() const { return drawUserCoordinateSystemConstraints_; }
    void setDrawUserCoordinateSystemConstraints(bool draw);
    void setIbr(bool ibr);
    // The points of the user coordinate system's pending plane constraints,
    // taken (and so emptied) once per frame by the drawing; the program hands
    // in the coordinate-system editor's.
    using PlaneConstraintPointsTaker = std::function<void(bool primary, std::vector<std::array<float, 4>>& out)>;
    static void setPlaneConstraintPointsTaker(PlaneConstraintPointsTaker taker);
    Q_INVOKABLE boost::weak_ptr<TarnOperator> getSceneSafe() const { return scene_; }
    ViewInteractionHandler* getViewInteractionHandlerUnsafe() const { return viewInteractionHandler_.get(); }

public slots:
    void doCaptureHiResShot() { emit captureHiResShot(); }
    QPoint getMousePosition() const { return mousePosition_; }
    bool getMouseLeftIsDown() const { return mouseLeftIsDown_; }
    bool getSupportsIBR() const;
    void onIbrChanged();
    void onActiveChanged();
    void onSceneBusyChanged(bool busy);
    // Opens an image in the platform's viewer where there is one; none here.
    void openAndroidViewImageIntent(QString filePath) { Q_UNUSED(filePath); }

signals:
    void makeDirtyScene();
    void captureHiResShot();
    void mouseLeftIsDownChanged();
    void supportsIBRChanged();
    void sceneChanged();
    void busyChanged();
    void numberOfPointsChanged();
    void drawCoordAxesChanged();
    void drawAxisLengthChanged();
    void continuousViewSettingHasChanged();
    void dimensioningDrawOptionsChanged();
    void drawUserCoordinateSystemConstraintsChanged();
    void haveAprilTagsFromScanningChanged();
    void startBackgroundProgress(QString message, bool isIndeterminate, BusyProgressReason reason);
    void stopBackgroundProgress(BusyProgressReason reason);
    void updateProgress(float progress, BusyProgressReason reason);
    void sceneCoordinateAxisOcclusionStateChanged(bool xOccluded, bool yOccluded, bool zOccluded);

private slots:
    void onBeforeSync() {}
    void onRenderInterrupt();

private:
    void connectDrawOptions();
    // Render settings of what the scan holds: measurements, annotations,
    // primitives, the fill volume, dimensioning, axes, the user coordinate
    // system's constraints, the crop and filter preview and the debug lines.
    void applyDrawOptions(SceneRenderSettings& settings);
    void applyCoordinateConstraints(SceneRenderSettings& settings, const boost::shared_ptr<TarnOperator>& engine);
    // Render thread, after a drawn frame: the measurement, annotation, axis
    // and dimensioning-box occlusion reports of that frame.
    void reportOcclusionChanges(const SceneViewFrameSettings& settings, TarnOperator& engine);
    // The mouse position and left button as the item's input events see them.
    void noteMouse(const QPointF& position, int leftButtonDown);
    // The unsaved-changes flag of the shown scan reaches QML through sceneHasUnsavedChangesChanged.
    void listenToUnsavedChanges(TarnOperator& engine);
    void takeOverSceneCoordinateSystem(TarnOperator& engine);

    QPoint mousePosition_;
    bool mouseLeftIsDown_ = false;
    bool drawAnnotations_ = false;
    bool drawMeasurements_ = false;
    bool renderPlanes_ = false;
    bool renderCylinders_ = false;
    bool renderFillVolume_ = true;
    int numberOfPoints_ = 0;
    int drawCoordAxes_ = -1;
    float drawAxisLength_ = 500.0f;
    bool continuousViewSettingIsChanging_ = false;
    bool drawDimensioningFloorInlier_ = false;
    bool drawDimensioningFloorOutlier_ = false;
    bool drawDimensioningFiltered_ = false;
    bool drawDimensioningBox_ = true;
};
