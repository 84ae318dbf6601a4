#pragma once

// The 3D view of a loaded scan. This is the part the measurement and
// annotation models rely on: the scan it shows (held weakly: the engine
// thread may drop it at any time), what a pick is for, the active coordinate
// system, redraw requests, and what happens when a scan has been loaded
// (model resets and the replay of the save-state journal). Drawing, camera
// control and picking grow on this class.

#include <QMatrix4x4>
#include <QPointF>
#include <QQuickFramebufferObject>
#include <QVariant>
#include <QVector3D>
#include <QVector>

#include <boost/weak_ptr.hpp>

#include <array>
#include <optional>

#include <TooN/se3.h>

#include "imaging/Image.h"
#include "shell/MetaTypeDeclarations.h"
#include "ui/bridge/HvGeneralResources.h"
#include "tracking/engine/EngineRecords.h"
#include "ui/bridge/PickValueTypes.h"

class SaveState;
class TarnOperator;

class HvSceneViewItem : public QQuickFramebufferObject {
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

public:
    // What a pick in the view is for; the values travel with haveSamplePosition.
    enum InteractionPurpose {
        Measuring = 0,
        FillVolumePoint = 2,
        ConnectingAnnotations = 4,
        NoInteraction = 5,
    };
    Q_ENUM(InteractionPurpose)

    explicit HvSceneViewItem(QQuickItem* parent = nullptr);
    ~HvSceneViewItem() override;

    Renderer* createRenderer() const override;

    // A copy of the weak pointer to the shown scan; lock it for each access.
    boost::weak_ptr<TarnOperator> scene() const { return scene_; }

    SaveState* saveState() const { return saveState_; }
    void setSaveState(SaveState* journal);
    int interactionPurpose() const { return interactionPurpose_; }
    void setInteractionPurpose(int purpose);
    int coordSystemCode() const { return coordSystemCode_; }
    void setCoordSystemCode(int code);

    // Measuring for true, no interaction for false.
    Q_INVOKABLE void setIsMeasuring(bool isMeasuring);
    Q_INVOKABLE bool isConnectingAnnotations() const { return interactionPurpose_ == ConnectingAnnotations; }
    // The transform of the active coordinate system as the scan gives it for
    // coordSystemCode; without a scan an error line and GSInternalException.
    TooN::SE3<double> activeCoordSystemTransform() const;
    // The redraw level a frame still owes: 0 none, 1 reusing the pre-rendered
    // scene, higher for more.
    int pendingRedrawLevel() const { return pendingRedrawLevel_; }

    // --- the view's camera. The full matrix is the pixel projection times
    // the camera pose: for a world point (x, y, z, 1) its x/w and y/w are item
    // pixels, its z (not divided) grows with the distance from the viewer.
    Q_INVOKABLE QMatrix4x4 getFullViewCameraMatrix() const;
    // The drawing sets the camera (world to camera), its projection to item
    // pixels and the projection factor (1 = fully orthographic) with the
    // orthographic bounds (left, right, bottom, top, near, far).
    void setViewCamera(const TooN::SE3<double>& pose, const QMatrix4x4& pixelProjection, float projectionFactor,
                       const std::array<double, 6>& orthographicBounds);
    // The depth the drawing read back from its last frame (view z in whole
    // millimetres, 0 where nothing was drawn).
    void setLastFrameDepth(const CVD::Image<unsigned short>& depth);

    // --- fill volume
    float fillVolumeMm3() const;
    float fillVolumeTopAreaMm2() const;
    Q_INVOKABLE bool fillVolumeCheckSelfIntersection(QVector<QVector3D> points, int index) const;
    Q_INVOKABLE void fillVolumeFindPlaneAndTriangulate(QVector<QVector3D> points);
    Q_INVOKABLE void changeFillVolumeHeight(float valueInMm);
    Q_INVOKABLE void changeFillVolumeRotation(float valueX, float valueY);
    Q_INVOKABLE void clearFillVolumeData();
    // Camera moves for the fill volume and the dimensioning floor. The item
    // has no camera animation yet: each move places the camera at once.
    // With keepCurrentView, the bird's-eye move first saves the current view
    // (pose, distance, projection factor) in the scan's fill volume.
    Q_INVOKABLE void flyToDimensioningFloorBirdsEyeView(bool keepCurrentView);
    Q_INVOKABLE void flyToCameraViewBeforeFillVolume();
    Q_INVOKABLE void flyToCameraViewFillVolume();
    TooN::SE3<double> cameraPose() const { return cameraPose_; }
    float projectionFactor() const { return projectionFactor_; }
    // The orbit distance of the camera, saved with the view.
    double cameraDistance() const { return cameraDistance_; }

public slots:
    // A redraw that may reuse the pre-rendered scene.
    void makeDirtyUsePrerender();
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
    void clearMeasurementTargetOptions();
    void fillVolumeChanged();
    // A fill-volume point being dragged (the scene point under the handle),
    // and where its drag ended.
    void setFillVolumePointTemp(int index, Vector3f position);
    void setFillVolumePointFinal(int index, Vector3f position);

private:
    void replayOrStartJournal();
    // The scan's stair-case state, copied once per call; nullopt without a scan.
    std::optional<StairCaseSnapshot> stairCaseSnapshot() const;
    // Runs `change` on the scan's fill volume, then announces and redraws.
    template <typename Change>
    void changeFillVolume(Change&& change);
    void placeCamera(const TooN::SE3<double>& pose, double distance, float projectionFactor);

    boost::weak_ptr<TarnOperator> scene_;
    SaveState* saveState_ = nullptr;
    int interactionPurpose_ = NoInteraction;
    int coordSystemCode_ = 0;
    int pendingRedrawLevel_ = 0;
    TooN::SE3<double> cameraPose_;
    QMatrix4x4 pixelProjection_;
    float projectionFactor_ = 0.0f;
    double cameraDistance_ = 0.0;
    std::array<double, 6> orthographicBounds_{};
    CVD::Image<unsigned short> lastFrameDepth_;
};
