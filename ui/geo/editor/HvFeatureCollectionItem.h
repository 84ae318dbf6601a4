#pragma once

#include <array>
#include <functional>
#include <vector>

#include <QImage>
#include <QMatrix4x4>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QVector3D>
#include <boost/weak_ptr.hpp>

#include "ui/bridge/HvGeneralResources.h"
#include "geo/StatePlaneInfo.h"
#include "geo/UserCoordinateSystem.h"
#include "ui/geo/editor/ViewPatches.h"

class HvApiItem;
class Scene;
class TarnOperator;

// The press-and-hold timer of a scene view, as QML reads it.
class TimerInfoPackage : public QObject {
    Q_OBJECT
public:
    TimerInfoPackage() = default;
    TimerInfoPackage(const TimerInfoPackage& other);

    Q_INVOKABLE int getRemainingTime() const { return mRemainingTime; }
    Q_INVOKABLE int getMaxTime() const { return mMaxTime; }
    Q_INVOKABLE int getState() const { return mState; }
    Q_INVOKABLE void setRemainingTime(int value);
    Q_INVOKABLE void setMaxTime(int value);
    Q_INVOKABLE void setState(int value);
    // Stores all three; one signal when any of them changed.
    Q_INVOKABLE void set(int remaining, int max, int state);

signals:
    void timerInfoChanged();

private:
    int mRemainingTime = 0;
    int mMaxTime = 0;
    int mState = -1;
};

// The QML front of the current scan's user coordinate system: its state as
// editor bits, picking an origin or a coordinate, plane constraints taken from
// the depth under a long press, axis choices, handedness, the geographic
// anchor and the control-target queries. It holds no coordinate data itself:
// the scan's UserCoordinateSystem does, reached through the engine object of
// the last loaded scan. Scene views (which live above this item) bind
// themselves with attachSceneView and attachViewInteractionHandler; the
// bindings connect by signature, so any QObject with the named members serves.
class HvFeatureCollectionItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(int userCoordEditorState READ getUserCoordEditorState NOTIFY userCoordEditorStateChanged)
    Q_PROPERTY(bool primaryAxisSign READ getPrimaryAxisSign WRITE setPrimaryAxisSign NOTIFY primaryAxisSignChanged)
    Q_PROPERTY(bool secondaryAxisSign READ getSecondaryAxisSign WRITE setSecondaryAxisSign NOTIFY secondaryAxisSignChanged)
    Q_PROPERTY(QVector3D clickedPointInScene READ clickedPointInScene WRITE setClickedPointInScene NOTIFY clickedPointInSceneChanged)
    Q_PROPERTY(QVector3D originOffsetLocal READ getCurrentOriginOffsetLocal NOTIFY originOffsetChanged)
    Q_PROPERTY(QVector3D originOffsetLocalInUserSystem READ getCurrentOriginOffsetLocalInUserSystem NOTIFY originOffsetChanged)
    Q_PROPERTY(QVector3D originOffsetGlobal READ getCurrentOriginOffsetGlobal NOTIFY originOffsetChanged)
    Q_PROPERTY(QVector3D originOffsetGlobalInUserSystem READ getCurrentOriginOffsetGlobalInUserSystem NOTIFY originOffsetChanged)
    Q_PROPERTY(bool userCoordSysHandedness READ getUserCoordSysHandedness WRITE setUserCoordSysHandedness NOTIFY userCoordSysHandednessChanged)
    Q_PROPERTY(bool userCoordSysAvailable READ getUserCoordSysAvailable NOTIFY userCoordSysAvailableChanged)
    Q_PROPERTY(bool controlTargetCoordSysAvailable READ getControlTargetsCoordSysAvailable NOTIFY controlTargetCoordinateSystemChanged)
    Q_PROPERTY(int planeConstraintDepthPatchMode READ getPlaneConstraintDepthPatchMode WRITE setPlaneConstraintDepthPatchMode NOTIFY planeConstraintDepthPatchModeChanged)
    Q_PROPERTY(bool pickFloorMode READ pickFloorMode WRITE setPickFloorMode NOTIFY pickFloorModeChanged)
    Q_PROPERTY(double userCoordLatitude READ getUserCoordLatitude WRITE setUserCoordLatitude NOTIFY userCoordLatLongChanged)
    Q_PROPERTY(double userCoordLongitude READ getUserCoordLongitude WRITE setUserCoordLongitude NOTIFY userCoordLatLongChanged)
    Q_PROPERTY(double userCoordHeight READ getUserCoordHeight WRITE setUserCoordHeight NOTIFY userCoordLatLongChanged)
    Q_PROPERTY(int userCoordEPSG READ getUserCoordEPSG WRITE setUserCoordEPSG NOTIFY userCoordLatLongChanged)
    Q_PROPERTY(bool isUserCoordLatLong READ getIsUserCoordLatLong WRITE setIsUserCoordLatLong NOTIFY userCoordLatLongChanged)
    Q_PROPERTY(StatePlaneInfo* statePlane READ getStatePlane CONSTANT)
    Q_PROPERTY(TimerInfoPackage* timerInfoPackage READ getTimerInfoPackage NOTIFY timerInfoPackageChanged)
    Q_PROPERTY(QVector3D sceneCoordinateAxisOcclusionState READ getCoordinateAxesEndPointState NOTIFY sceneCoordinateAxisOcclusionStateChanged)
    Q_PROPERTY(bool pendingInteraction READ hasPendingInteraction NOTIFY pendingInteractionChanged)
    Q_PROPERTY(bool isPickingOrigin READ getIsPickingOrigin WRITE setIsPickingOrigin NOTIFY isPickingCoordChanged)
    Q_PROPERTY(bool isPickingCoord READ getIsPickingCoord WRITE setIsPickingCoord NOTIFY isPickingCoordChanged)
    Q_PROPERTY(bool isPickingLatLong READ getIsPickingLatLong WRITE setIsPickingLatLong NOTIFY isPickingCoordChanged)
    Q_PROPERTY(int lastOriginPointQuinceIndex READ lastOriginPointQuinceIndex NOTIFY pickingOriginCompleted)

public:
    enum UserCoordEditorState {
        PLANECONSTRAINT_NONE = 0,
        PLANECONSTRAINT_PRIMARY_AXIS_X = 1,
        PLANECONSTRAINT_PRIMARY_AXIS_Y = 2,
        PLANECONSTRAINT_PRIMARY_AXIS_Z = 4,
        PLANECONSTRAINT_PRIMARY_ANY_MASK = 7,
        PLANECONSTRAINT_PRIMARY_FLIPPED = 8,
        PLANECONSTRAINT_SECONDARY_AXIS_X = 16,
        PLANECONSTRAINT_SECONDARY_AXIS_Y = 32,
        PLANECONSTRAINT_SECONDARY_AXIS_Z = 64,
        PLANECONSTRAINT_SECONDARY_ANY_MASK = 112,
        PLANECONSTRAINT_SECONDARY_FLIPPED = 128,
        PLANECONSTRAINT_ANY_MASK = 119,
        TRANSLATIONCONSTRAINT = 256,
        TRANSFORM_IS_NOT_IDENTITY = 512,
        SYSTEMHANDEDNESS_LHS = 2048,
    };
    Q_ENUM(UserCoordEditorState)
    enum TimerState {
        TIMERSTATE_INVALID = -1,
        TIMERSTATE_STARTED = 0,
        TIMERSTATE_RUNNING = 1,
        TIMERSTATE_FINISHED = 2,
        TIMERSTATE_ABORTED = 3,
    };
    Q_ENUM(TimerState)

    // Where QML-created items find the root item (set by the program).
    static void setRootItemProvider(std::function<HvApiItem*()> provider);

    // Binds to the general resources of the root item. Without a root item
    // the item logs an error and works as without a scene: it never throws
    // into QML's object creation.
    explicit HvFeatureCollectionItem(QObject* parent = nullptr);
    // Binds to the given general-resources object (scene loads, saves, the
    // control-target relay and the floor pick); null binds to nothing.
    HvFeatureCollectionItem(QObject* generalResources, QObject* parent);

    // The scene view's binding groups. The view's signals haveSamplePosition,
    // depthPatchAvailable, colorPatchAvailable and
    // sceneCoordinateAxisOcclusionStateChanged reach the item; the item's
    // makeDirty and userCoordEditorStateChanged reach the view's
    // makeDirtyUsePrerender and sceneViewMatrixChanged.
    void attachSceneView(QObject* view);
    // The interaction handler: onSetRequestSamplePoint(bool),
    // fillCurrentPose(TooN::SE3<double>&), fillViewDistance(double&),
    // setColorPatchSize(int), colorPatchSize() and the signals
    // pressAndHoldStateChanged(bool), timerTick(int,int,int).
    void attachViewInteractionHandler(QObject* handler);
    // Copies the last fit's inliers of one slot into out and empties them.
    void takeConstraintInlierPoints(bool primary, std::vector<PatchPoint>& out);

    QVector3D clickedPointInScene() const { return mClickedPointInScene; }
    void setClickedPointInScene(const QVector3D& point);
    bool pickFloorMode() const { return mPickFloorMode; }
    void setPickFloorMode(bool value);

    Q_INVOKABLE void applyOffsetConstraintToExistingOrigin(QVector3D offset);
    Q_INVOKABLE void setOriginToPickedPoint();
    Q_INVOKABLE int lastOriginPointQuinceIndex() const { return mLastOriginPointQuinceIndex; }

public slots:
    void onFileLoaded(boost::weak_ptr<TarnOperator> scene, SceneState state);
    void onFileSaved(QString filePath);
    void onDepthPatchAvailable(EditorDepthPatch rDepthPatch, QSize frameSize);
    void onSubTimerTick(int curr, int max, int state);
    int getUserCoordEditorState();
    void setPrimaryAxisSign(bool value);
    void setSecondaryAxisSign(bool value);
    bool getPrimaryAxisSign();
    bool getSecondaryAxisSign();
    QMatrix4x4 getUserCoordinateSystem();
    QMatrix4x4 getControlTargetCoordinateSystem();
    QMatrix4x4 getAutoDetectedCoordinateSystem();
    QMatrix4x4 getDesignCoordinateSystem();
    void changePrimaryAxis(int newAxis);
    void changeSecondaryAxis(int newAxis);
    bool getUserCoordSysHandedness();
    // Adds a (not unique) connection from the timer ticks of the view's
    // interaction handler, the QObject of its "viewInteractionHandler" property.
    Q_INVOKABLE void connectViewInteractionTimerEvents(QObject* view);
    void setUserCoordSysHandedness(bool stateToBe);
    bool getUserCoordSysAvailable();
    bool getControlTargetsCoordSysAvailable();
    int getControlTargetsCoordSysMaxIntegerDigits();
    int getPlaneConstraintDepthPatchMode() const { return mPlaneConstraintDepthPatchMode; }
    void setPlaneConstraintDepthPatchMode(int desiredValue);
    TimerInfoPackage* getTimerInfoPackage() { return &mTimerInfoPackage; }
    bool getHandednessOfCoordSys(int coordSys);
    void flipHandednessOfUserCoordSys();
    void resetUserCoordSys();
    void resetUserCoordSysOrigin();
    QVector3D getCurrentOriginOffsetLocal();
    QVector3D getCurrentOriginOffsetGlobal();
    QVector3D getCurrentOriginOffsetLocalInUserSystem();
    QVector3D getCurrentOriginOffsetGlobalInUserSystem();
    bool hasPendingInteraction() const;
    bool getIsPickingOrigin() const { return mIsPickingOrigin; }
    bool getIsPickingCoord() const { return mIsPickingCoord; }
    bool getIsPickingLatLong() const { return mIsPickingLatLong; }
    void setIsPickingOrigin(bool stateToBe);
    void setIsPickingCoord(bool stateToBe);
    void setIsPickingLatLong(bool stateToBe);
    void setUserCoordLatitude(double value);
    void setUserCoordLongitude(double value);
    void setUserCoordHeight(double value);
    void setUserCoordEPSG(int value);
    void setIsUserCoordLatLong(bool value);
    QImage* getColorPatch() { return &mColorPatch; }
    QVector3D getCoordinateAxesEndPointState() const;
    QMatrix4x4 getCoordinateSystemTransformation(int coordSys);
    QMatrix4x4 getCoordinateSystemTransformationInverse(int coordSys);
    QMatrix4x4 getCoordinateSystemTransformationInverseRotation(int coordSys);
    bool getHasAnyTransformationChanged();
    int getActiveCoordinateSystemAsLoaded();
    double getUserCoordLatitude();
    double getUserCoordLongitude();
    double getUserCoordHeight();
    int getUserCoordEPSG();
    bool getIsUserCoordLatLong();
    StatePlaneInfo* getStatePlane() { return &mStatePlane; }

signals:
    void makeDirty();
    void sceneChanged();
    void setRequestSamplePoint(bool value);
    void getCurrentPose(TooN::SE3<double>& rToPose);
    void getCurrentVCDist(double& rToCOI);
    void userCoordEditorStateChanged();
    void userCoordLatLongChanged();
    void primaryAxisSignChanged();
    void secondaryAxisSignChanged();
    void clickedPointInSceneChanged();
    void pickingOriginCompleted();
    void originOffsetChanged();
    void userCoordSysHandednessChanged();
    void userCoordSysAvailableChanged();
    void planeConstraintDepthPatchModeChanged();
    // A long press found no plane under the finger: nothing was changed, and
    // the pending constraint waits for the next press.
    void planeConstraintNotFound();
    void pickFloorModeChanged();
    void timerInfoPackageChanged();
    void pendingInteractionChanged();
    void isPickingCoordChanged();
    void sceneCoordinateAxisOcclusionStateChanged();
    void newColorPatchQImageAvailable(QImage colorPatch);
    void colorPatchSizeChanged();
    void setColorPatchSize(int size);
    int getColorPatchSize();
    void controlTargetCoordinateSystemChanged();

private slots:
    void onHaveSamplePoint(PatchPoint point, int quinceIndex);
    // The view's haveSamplePosition reduced to what picking needs; points
    // arrive only from views without a special interaction (purpose 5).
    void onViewSamplePosition(PatchPoint point, int quinceIndex, int interactionPurpose);
    bool changePlaneConstraintPlane(std::vector<PatchPoint> rSamplePoints, int axis, bool isPrimary);
    void onPressAndHoldStateChanged(bool newState);
    void onColorPatchAvailable(ColorPatch rColorPatch);
    void onSceneCoordinateAxisOcclusionStateChanged(bool xOccluded, bool yOccluded, bool zOccluded);

private:
    boost::shared_ptr<TarnOperator> lockedScene() const;
    // Runs the body on the user coordinate system of the locked scene; false
    // without a scene (the body does not run).
    bool withUserSystem(const std::function<void(TarnOperator&, UserCoordinateSystem&)>& body) const;
    // The geographic anchor, edited in one piece under the system's mutex.
    bool editAnchor(const char* member, const std::function<void(UserCoordinateAnchor&)>& edit);
    template <typename T>
    T readAnchor(const char* member, T fallback, T UserCoordinateAnchor::*field);
    void bindGeneralResources(QObject* generalResources);
    void cancelPendingInteractions();
    void setPickingFlag(bool& flag, bool stateToBe, const char* what);
    bool fitAndStore(const std::vector<PatchPoint>& points, int axis, bool primary);
    void applyConstraintFromDepthPatch();
    void doPickFloor();
    void updateOriginFromStatePlane();
    void setAxisSign(bool primary, bool value);
    TooN::SE3<double> coordinateTransform(int coordSys);

    QPointer<QObject> mGeneralResources;
    QVector3D mClickedPointInScene;
    EditorDepthPatch mDepthPatch;
    QSize mFrameSize;
    std::array<bool, 3> mAxisOccluded{};
    int mPlaneConstraintDepthPatchMode = 0;
    bool mPickFloorMode = false;
    std::array<std::vector<PatchPoint>, 2> mConstraintInlierPoints;
    TimerInfoPackage mTimerInfoPackage;
    bool mIsPickingOrigin = false;
    bool mIsPickingCoord = false;
    bool mIsPickingLatLong = false;
    int mLastOriginPointQuinceIndex = -1;
    QImage mColorPatch;
    boost::weak_ptr<TarnOperator> mScene;
    StatePlaneInfo mStatePlane;
};

Q_DECLARE_METATYPE(TimerInfoPackage)
