#pragma once

// The 3D view of a loaded scan. This is the part the measurement and
// annotation models rely on: the scan it shows (held weakly: the engine
// thread may drop it at any time), what a pick is for, the active coordinate
// system, redraw requests, and what happens when a scan has been loaded
// (model resets and the replay of the save-state journal). Drawing, camera
// control and picking grow on this class.

#include <QPointF>
#include <QQuickFramebufferObject>

#include <boost/weak_ptr.hpp>

#include <TooN/se3.h>

#include "shell/MetaTypeDeclarations.h"
#include "ui/bridge/HvGeneralResources.h"
#include "ui/sceneview/SceneViewTypes.h"

class SaveState;
class TarnOperator;

class HvSceneViewItem : public QQuickFramebufferObject {
    Q_OBJECT
    Q_PROPERTY(SaveState* saveState READ saveState WRITE setSaveState NOTIFY saveStateChanged)
    Q_PROPERTY(int interactionPurpose READ interactionPurpose WRITE setInteractionPurpose NOTIFY
                   interactionPurposeChanged)
    Q_PROPERTY(int coordSystemCode READ coordSystemCode WRITE setCoordSystemCode NOTIFY coordSystemCodeChanged)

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

public slots:
    // A redraw that may reuse the pre-rendered scene.
    void makeDirtyUsePrerender();
    // A newly loaded scan, on the GUI thread: the models reset, then the
    // journal either replays the steps that wait for this scan or starts
    // anew for it.
    void onFileLoaded(boost::weak_ptr<TarnOperator> scene, SceneState state);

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

private:
    void replayOrStartJournal();

    boost::weak_ptr<TarnOperator> scene_;
    SaveState* saveState_ = nullptr;
    int interactionPurpose_ = NoInteraction;
    int coordSystemCode_ = 0;
    int pendingRedrawLevel_ = 0;
};
