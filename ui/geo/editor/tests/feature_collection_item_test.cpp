#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

// A table top standing against a wall, as a square patch of a 640 x 480 view
// (focal length 500 px) whose centre pixel is (320, centreRow). In the view
// camera's frame (x right, y down, z ahead, millimetres) the wall is the plane
// z = 1500, the table top y = 250 for x in [-150, 150] and z in [1000, 1500],
// its 40 mm front face at z = 1000; under the table the wall is seen again.
// The wall fills half the patch, the table top a third. Pixels
// in `holes` (patch coordinates) have no depth, as where nothing was drawn.
constexpr double kTableTopY = 250.0, kTableFront = 1000.0, kWallZ = 1500.0, kTableHalfWidth = 150.0,
                 kApronHeight = 40.0;

EditorDepthPatch tableAgainstWallPatch(int centreRow, int size = 128, std::vector<CVD::ImageRef> holes = {})
{
    EditorDepthPatch patch;
    patch.depth.resize(CVD::ImageRef(size, size));
    patch.x = 320 - size / 2;
    patch.y = centreRow - size / 2;
    patch.focalLength = 500.0f;
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            const double rx = (patch.x + px - 320.0) / 500.0, ry = (patch.y + py - 240.0) / 500.0;
            double depth = kWallZ;
            const double onTop = ry > 0.0 ? kTableTopY / ry : 0.0;
            if (onTop >= kTableFront && onTop <= kWallZ && std::abs(onTop * rx) <= kTableHalfWidth)
                depth = onTop;
            else if (kTableFront * ry >= kTableTopY && kTableFront * ry <= kTableTopY + kApronHeight &&
                     std::abs(kTableFront * rx) <= kTableHalfWidth)
                depth = kTableFront;
            patch.depth[CVD::ImageRef(px, py)] = static_cast<unsigned short>(std::lround(depth));
        }
    for (const CVD::ImageRef& hole : holes)
        patch.depth[hole] = 0;
    return patch;
}

// The view camera turned 25 degrees about its x axis and moved: scene and
// camera axes differ, so a plane found in the wrong frame shows.
TooN::SE3<double> turnedViewPose()
{
    return TooN::SE3<double>(TooN::SO3<double>(TooN::makeVector(25.0 * M_PI / 180.0, 0.0, 0.0)),
                             TooN::makeVector(40.0, -300.0, 120.0));
}

std::string logText(const testsupport::ProcessLogCapture& log)
{
    std::string all;
    for (const std::string& line : log.texts())
        all += line + "\n";
    return all;
}

double degreesBetweenLines(const TooN::Vector<3, double>& a, const TooN::Vector<3, double>& b)
{
    return std::acos(std::min(1.0, std::abs(a * b) / (TooN::norm(a) * TooN::norm(b)))) * 180.0 / M_PI;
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

// A press on a table top whose patch shows more of the wall behind it: the
// primary plane (axis Z) is the table's, its highlighted inliers are the
// table's points, and the user system stands on the table.
TEST_F(EditorItem, APlanePickFitsThePlaneUnderThePressNotTheLargest)
{
    Tlog::instance().setLevel(2);
    testsupport::ProcessLogCapture log;
    load();
    handler.pose = turnedViewPose();
    const TooN::SO3<double> toScene = handler.pose.get_rotation().inverse();
    const TooN::Vector<3, double> tableUp = toScene * TooN::makeVector(0.0, -1.0, 0.0);
    const TooN::Vector<3, double> wallNormal = toScene * TooN::makeVector(0.0, 0.0, 1.0);

    // Row 340 sees the table top 1250 mm ahead, the wall above it and the
    // table's front face below.
    const EditorDepthPatch patch = tableAgainstWallPatch(340);
    editor.setPlaneConstraintDepthPatchMode(3);
    editor.onDepthPatchAvailable(patch, QSize(640, 480));
    emit handler.pressAndHoldStateChanged(false);

    ASSERT_TRUE(editor.getUserCoordEditorState() & Editor::PLANECONSTRAINT_PRIMARY_AXIS_Z) << logText(log);
    EXPECT_EQ(editor.getPlaneConstraintDepthPatchMode(), 0);
    PlaneConstraint fitted;
    ASSERT_TRUE(ucs().getPrimaryPlaneConstraint(fitted));
    const TooN::Vector<3, double> normal = TooN::makeVector<double>(fitted.normal[0], fitted.normal[1], fitted.normal[2]);
    EXPECT_LT(degreesBetweenLines(normal, tableUp), 0.5) << "the plane is not the table's; from the wall's normal "
                                                         << degreesBetweenLines(normal, wallNormal) << " degrees";
    const TooN::Vector<3, double> userZ = scene().userCoordinateSystemPose().get_rotation().get_matrix().T()[2];
    EXPECT_LT(degreesBetweenLines(userZ, tableUp), 0.5) << "the user system is turned off the table";

    // The highlight: the table top's points, none of the wall's.
    std::vector<PatchPoint> inliers;
    editor.takeConstraintInlierPoints(true, inliers);
    ASSERT_GT(inliers.size(), 1000u);
    for (const PatchPoint& p : inliers) {
        const TooN::Vector<3, double> inCamera = handler.pose * TooN::makeVector<double>(p[0], p[1], p[2]);
        ASSERT_NEAR(inCamera[1], kTableTopY, 5.0) << "an inlier off the table top";
    }
    EXPECT_TRUE(log.contains("Coordinate system: primary plane on axis 2 from "));
}

// Presses under which no one plane lies: on the table's front edge, where the
// surface around the press is half top, half front; and on a pixel of the
// wall without depth. Each is refused with a message for the user and leaves
// the system (a floor already set) and the pending pick as they were.
TEST_F(EditorItem, APlanePickWithNoPlaneUnderThePressChangesNothing)
{
    struct Press {
        const char* what;
        EditorDepthPatch patch;
        const char* reason;
    };
    // The front edge is seen at row 240 + 500 * 250 / 1000 = 365.
    const std::vector<Press> presses = {
        {"on the table's front edge", tableAgainstWallPatch(365), "the pressed point lies on an edge"},
        {"where the view drew nothing", tableAgainstWallPatch(200, 128, {CVD::ImageRef(64, 64)}),
         "there is no depth under the pressed point"},
    };
    for (const Press& press : presses) {
        SCOPED_TRACE(press.what);
        Tlog::instance().setLevel(2);
        testsupport::ProcessLogCapture log;
        engine = boost::make_shared<TarnOperator>();
        ucs().setPlaneConstraint(plane(0, 0, 1, 2), true);
        ucs().recompute();
        load();
        const TooN::SE3<double> before = scene().userCoordinateSystemPose();
        int notFound = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&editor, &Editor::planeConstraintNotFound, [&] { ++notFound; });

        editor.setPlaneConstraintDepthPatchMode(3);
        editor.onDepthPatchAvailable(press.patch, QSize(640, 480));
        emit handler.pressAndHoldStateChanged(false);
        QObject::disconnect(counting);

        EXPECT_EQ(notFound, 1);
        EXPECT_TRUE(log.contains("Coordinate system: no plane under the press")) << logText(log);
        EXPECT_TRUE(log.contains(press.reason)) << logText(log);
        EXPECT_EQ(editor.getPlaneConstraintDepthPatchMode(), 3) << "the pick no longer waits for a press";
        EXPECT_TRUE(editor.hasPendingInteraction());
        PlaneConstraint kept;
        ASSERT_TRUE(ucs().getPrimaryPlaneConstraint(kept));
        EXPECT_EQ(kept.normal, TooN::makeVector(0.0f, 0.0f, 1.0f));
        const TooN::SE3<double> after = scene().userCoordinateSystemPose();
        EXPECT_EQ(TooN::norm_fro(after.get_rotation().get_matrix() - before.get_rotation().get_matrix()), 0.0);
        EXPECT_EQ(after.get_translation(), before.get_translation());
        EXPECT_FALSE(engine->isSceneModified());
        editor.setPlaneConstraintDepthPatchMode(0);
    }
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
