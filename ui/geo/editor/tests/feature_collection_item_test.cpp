#include <gtest/gtest.h>

#include <algorithm>

#include <QCoreApplication>
#include <boost/make_shared.hpp>

#include "core/Tlog.h"
#include "scene/Scene.h"
#include "testsupport/LogReader.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/geo/editor/HvFeatureCollectionItem.h"

// Stand-ins for what binds to the editor item from above: a scene view, its
// interaction handler and the engine-thread resources.

class FakeInteractionHandler : public QObject {
    Q_OBJECT
public:
    std::vector<bool> samplePointRequests;
    TooN::SE3<double> pose;
    double viewDistance = 1000.0;
    int patchSize = 3;

public slots:
    void onSetRequestSamplePoint(bool value) { samplePointRequests.push_back(value); }
    void fillCurrentPose(TooN::SE3<double>& out) { out = pose; }
    void fillViewDistance(double& out) { out = viewDistance; }
    void setColorPatchSize(int size) { patchSize = size; }
    int colorPatchSize() { return patchSize; }

signals:
    void pressAndHoldStateChanged(bool newState);
    void timerTick(int curr, int max, int state);
};

class FakeSceneView : public QObject {
    Q_OBJECT
public slots:
    void makeDirtyUsePrerender() {}

signals:
    void samplePositionForEditor(PatchPoint point, int quinceIndex, int interactionPurpose);
    void depthPatchAvailable(EditorDepthPatch patch, QSize frameSize);
    void colorPatchAvailable(ColorPatch patch);
    void sceneCoordinateAxisOcclusionStateChanged(bool x, bool y, bool z);
    void sceneViewMatrixChanged();
};

class FakeGeneralResources : public QObject {
    Q_OBJECT
public:
    int floorPicks = 0;
    std::vector<Vector3f> lastFloorPoints;
    Vector3f lastCentre = Vector3f::Zero();

public slots:
    void pickFloorPlane(std::vector<Vector3f> points, Vector3f centre)
    {
        ++floorPicks;
        lastFloorPoints = points;
        lastCentre = centre;
    }

signals:
    void newSceneLoaded(boost::weak_ptr<TarnOperator> scene, SceneState state);
    void savedScene(QString filePath);
    void controlTargetCoordinateSystemChanged();
};


namespace {

using Editor = HvFeatureCollectionItem;

QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "ui_geo_editor_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

PlaneConstraint plane(float nx, float ny, float nz, int axis, bool flipped = false)
{
    PlaneConstraint c;
    c.normal = TooN::makeVector(nx, ny, nz);
    c.axis = axis;
    c.flipped = flipped;
    return c;
}

// A square patch in the middle of a 640 x 480 view looking along +Z from the
// scene origin: every pixel with depth lies on the plane z = depth.
EditorDepthPatch flatPatch(int validPixels, unsigned short depth = 1000)
{
    EditorDepthPatch patch;
    patch.depth.resize(CVD::ImageRef(16, 16));
    patch.depth.zero();
    for (int i = 0; i < validPixels; ++i)
        patch.depth[CVD::ImageRef(i % 16, i / 16)] = depth;
    patch.x = 312;
    patch.y = 232;
    patch.focalLength = 500.0f;
    return patch;
}

class EditorItem : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        engine = boost::make_shared<TarnOperator>();
        editor.attachViewInteractionHandler(&handler);
    }

    Scene& scene() { return engine->sceneModel(); }
    UserCoordinateSystem& ucs() { return scene().mUserCoordinateSystem; }
    void load() { editor.onFileLoaded(engine, SceneState{}); }

    FakeGeneralResources resources;
    Editor editor{&resources, nullptr};
    FakeInteractionHandler handler;
    boost::shared_ptr<TarnOperator> engine;
};

} // namespace

TEST_F(EditorItem, WithoutASceneEveryQueryFallsBack)
{
    testsupport::ProcessLogCapture log;
    EXPECT_EQ(editor.getUserCoordEditorState(), 0);
    EXPECT_FALSE(editor.getUserCoordSysAvailable());
    EXPECT_TRUE(editor.getUserCoordSysHandedness());
    EXPECT_EQ(editor.getCurrentOriginOffsetGlobal(), QVector3D());
    EXPECT_EQ(editor.getCurrentOriginOffsetLocalInUserSystem(), QVector3D());
    EXPECT_TRUE(editor.getCoordinateSystemTransformation(kCoordsUser).isIdentity());
    EXPECT_TRUE(editor.getCoordinateSystemTransformationInverse(kCoordsTargets).isIdentity());
    EXPECT_EQ(editor.getUserCoordLatitude(), 0.0);
    EXPECT_TRUE(log.contains("getUserCoordLatitude(): No scene available!"));
    EXPECT_EQ(editor.getActiveCoordinateSystemAsLoaded(), kCoordsGlobal);
    EXPECT_TRUE(log.contains("getActiveCoordinateSystemAsLoaded(): No scene available!"));
    EXPECT_EQ(editor.getControlTargetsCoordSysMaxIntegerDigits(), 1);
    EXPECT_FALSE(editor.getHasAnyTransformationChanged());
    // Setters store nothing and say so.
    int changes = 0;
    QObject::connect(&editor, &Editor::userCoordLatLongChanged, [&] { ++changes; });
    editor.setUserCoordEPSG(4326);
    EXPECT_EQ(changes, 0);

    // Without a root item the QML constructor works as without a scene.
    Editor orphan;
    EXPECT_EQ(orphan.getUserCoordEditorState(), 0);
}

TEST_F(EditorItem, EditorStateBitsOfAFullyDefinedLeftHandedSystem)
{
    load();
    ucs().setPlaneConstraint(plane(1, 0, 0, 0, true), true);
    ucs().setPlaneConstraint(plane(0, 0, 1, 2), false);
    ucs().setOriginConstraint(TooN::makeVector(100.0f, 200.0f, 300.0f), 0, 0, 0);
    ucs().flipHandedness();
    EXPECT_EQ(editor.getUserCoordEditorState(), 2 + 8 + 64 + 256 + 512 + 2048);
    EXPECT_TRUE(editor.getPrimaryAxisSign());
    EXPECT_FALSE(editor.getSecondaryAxisSign());
    EXPECT_FALSE(editor.getUserCoordSysHandedness());
    EXPECT_EQ(editor.getCurrentOriginOffsetGlobal(), QVector3D(100, 200, 300));
    const QMatrix4x4 inverseRotation = editor.getCoordinateSystemTransformationInverseRotation(kCoordsUser);
    EXPECT_EQ(inverseRotation.column(3), QVector4D(0, 0, 0, 1));
}

TEST_F(EditorItem, PickingFlagsSwitchSamplePointsInOrder)
{
    editor.setIsPickingCoord(true);
    editor.setIsPickingOrigin(true);
    EXPECT_EQ(handler.samplePointRequests, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(editor.getIsPickingOrigin());
    EXPECT_FALSE(editor.getIsPickingCoord());

    // A point from a view with a special interaction is ignored; one
    // without becomes the picked point and ends the picking.
    int completed = 0;
    QObject::connect(&editor, &Editor::pickingOriginCompleted, [&] {
        ++completed;
        EXPECT_TRUE(editor.getIsPickingOrigin()) << "the flag is still set while handlers run";
    });
    FakeSceneView view;
    editor.attachSceneView(&view);
    editor.attachSceneView(&view);
    emit view.samplePositionForEditor(TooN::makeVector(1.0f, 2.0f, 3.0f), 7, 0);
    EXPECT_EQ(completed, 0);
    emit view.samplePositionForEditor(TooN::makeVector(100.0f, 200.0f, 300.0f), 7, 5);
    EXPECT_EQ(completed, 1) << "one connection per pair, however often a view binds";
    EXPECT_FALSE(editor.hasPendingInteraction());
    EXPECT_EQ(editor.lastOriginPointQuinceIndex(), 7);

    load();
    editor.setOriginToPickedPoint();
    EXPECT_EQ(editor.getCurrentOriginOffsetGlobal(), QVector3D(100, 200, 300));
    EXPECT_EQ(editor.getCurrentOriginOffsetLocal(), QVector3D(0, 0, 0));
    EXPECT_TRUE(engine->isSceneModified());

    handler.samplePointRequests.clear();
    editor.setPlaneConstraintDepthPatchMode(2);
    EXPECT_TRUE(handler.samplePointRequests.empty());
    editor.setPlaneConstraintDepthPatchMode(0);
    EXPECT_EQ(handler.samplePointRequests, (std::vector<bool>{true}));
}

TEST_F(EditorItem, LongPressesDefinePlaneConstraintsFromTheDepthPatch)
{
    Tlog::instance().setLevel(2);
    testsupport::ProcessLogCapture log;
    load();

    // No primary yet: a secondary is refused and the mode stays.
    editor.setPlaneConstraintDepthPatchMode(4);
    editor.onDepthPatchAvailable(flatPatch(256), QSize(640, 480));
    emit handler.pressAndHoldStateChanged(false);
    EXPECT_TRUE(log.contains("ChangePlaneConstraint was not successful."));
    EXPECT_EQ(editor.getPlaneConstraintDepthPatchMode(), 4);

    // A floor as primary Z, then a wall (the patch, normal along Z) as secondary Y.
    ucs().setPlaneConstraint(plane(0, 1, 0, 2), true);
    ucs().recompute();
    editor.setPlaneConstraintDepthPatchMode(5);
    editor.onDepthPatchAvailable(flatPatch(4), QSize(640, 480));
    emit handler.pressAndHoldStateChanged(false);
    EXPECT_TRUE(log.contains("Not enough valid points in patch!"));
    EXPECT_EQ(editor.getPlaneConstraintDepthPatchMode(), 5);

    editor.onDepthPatchAvailable(flatPatch(256), QSize(640, 480));
    emit handler.pressAndHoldStateChanged(false);
    const int state = editor.getUserCoordEditorState();
    EXPECT_TRUE(state & Editor::PLANECONSTRAINT_PRIMARY_AXIS_Z) << state;
    EXPECT_TRUE(state & Editor::PLANECONSTRAINT_SECONDARY_AXIS_Y) << state;
    EXPECT_EQ(editor.getPlaneConstraintDepthPatchMode(), 0);
    EXPECT_FALSE(editor.hasPendingInteraction());
    std::vector<PatchPoint> inliers;
    editor.takeConstraintInlierPoints(false, inliers);
    EXPECT_EQ(inliers.size(), 256u);
    editor.takeConstraintInlierPoints(false, inliers);
    EXPECT_TRUE(inliers.empty());
}

TEST_F(EditorItem, AFloorPickGoesToTheEngineQueued)
{
    editor.setPickFloorMode(true);
    editor.onDepthPatchAvailable(flatPatch(256), QSize(640, 480));
    emit handler.pressAndHoldStateChanged(false);
    EXPECT_EQ(resources.floorPicks, 0) << "queued, not direct";
    QCoreApplication::processEvents();
    ASSERT_EQ(resources.floorPicks, 1);
    EXPECT_EQ(resources.lastFloorPoints.size(), 256u);
    EXPECT_FLOAT_EQ(resources.lastCentre[2], 1000.0f);
}

TEST_F(EditorItem, AnAnchoredScanGetsStatePlaneCoordinatesOnLoading)
{
    ucs().setGeoAnchor({19.5, -155.5, 1234.0, true, -1});
    load();
    const QVector3D local = editor.getCurrentOriginOffsetLocal();
    EXPECT_EQ(editor.getCurrentOriginOffsetGlobal(), QVector3D(0, 0, 0));
    EXPECT_EQ(local.x(), static_cast<float>(editor.getStatePlane()->getConvertedX()));
    EXPECT_EQ(local.y(), static_cast<float>(editor.getStatePlane()->getConvertedY()));
    EXPECT_EQ(local.z(), 1234.0f);
    EXPECT_NEAR(local.x(), 500000000.0f, 64.0f);
    EXPECT_FALSE(engine->isSceneModified());
}

TEST_F(EditorItem, ControlTargetDigitsAndChangesSinceLoading)
{
    load();
    EXPECT_EQ(editor.getControlTargetsCoordSysMaxIntegerDigits(), 1);
    scene().setControlTargetTransform(TooN::SE3<double>(TooN::SO3<double>(), TooN::makeVector(2000.0, -20.0, 3.0)));
    EXPECT_EQ(editor.getControlTargetsCoordSysMaxIntegerDigits(), 3);
    scene().setControlTargetTransform(TooN::SE3<double>(TooN::SO3<double>(), TooN::makeVector(9000.0, 0.0, 0.0)));
    EXPECT_EQ(editor.getControlTargetsCoordSysMaxIntegerDigits(), 4);
    EXPECT_TRUE(editor.getControlTargetsCoordSysAvailable());
    scene().setControlTargetTransform(TooN::SE3<double>(TooN::SO3<double>(), TooN::makeVector(0.0005, 0.0, 0.0)));
    EXPECT_FALSE(editor.getControlTargetsCoordSysAvailable());

    EXPECT_FALSE(editor.getHasAnyTransformationChanged());
    editor.setUserCoordEPSG(4326);
    EXPECT_TRUE(editor.getHasAnyTransformationChanged());
    editor.setUserCoordEPSG(-1);
    EXPECT_FALSE(editor.getHasAnyTransformationChanged());
}

TEST_F(EditorItem, TimerTicksAreRelayedOnce)
{
    int relayed = 0;
    QObject::connect(&editor, &Editor::timerInfoPackageChanged, [&] { ++relayed; });
    emit handler.timerTick(100, 1000, 1);
    emit handler.timerTick(100, 1000, 1);
    EXPECT_EQ(relayed, 1);
    EXPECT_EQ(editor.getTimerInfoPackage()->getRemainingTime(), 100);
}

#include "feature_collection_item_test.moc"
