// A user's first coordinate system on a scan of the synthetic room, through
// the editor item as the 3D view drives it: long presses on the floor and on
// a wall with the constraint modes set, an origin picked with a click, then
// the scan saved and opened again. Loading uploads key frames to the GPU, so
// this runs with a display and a GL context.

#include <GL/glew.h>

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include <boost/make_shared.hpp>

#include "core/globals/CurrentScan.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/io/SceneSerialization.h"
#include "sensors/CameraHelperCache.h"
#include "testsupport/Display.h"
#include "testsupport/GlContext.h"
#include "testsupport/GuiApplication.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/geo/editor/HvFeatureCollectionItem.h"

namespace {

// The view the user looks through: here a key frame's camera, its depth the
// depth the view reads back under the finger.
class KeyFrameView : public QObject {
    Q_OBJECT
public:
    TooN::SE3<double> pose;  // scene -> camera
    double focalLength = 0.0;

public slots:
    void onSetRequestSamplePoint(bool) {}
    void fillCurrentPose(TooN::SE3<double>& out) { out = pose; }
    void fillViewDistance(double& out) { out = 1000.0; }
    void setColorPatchSize(int) {}
    int colorPatchSize() { return 3; }
    void makeDirtyUsePrerender() {}

signals:
    void pressAndHoldStateChanged(bool newState);
    void timerTick(int curr, int max, int state);
    void samplePositionForEditor(PatchPoint point, int quinceIndex, int interactionPurpose);
    void depthPatchAvailable(EditorDepthPatch patch, QSize frameSize);
    void colorPatchAvailable(ColorPatch patch);
    void sceneCoordinateAxisOcclusionStateChanged(bool x, bool y, bool z);
    void sceneViewMatrixChanged();
};

constexpr int kPatch = 32;

EditorDepthPatch patchAt(const CVD::Image<unsigned short>& depth, int x, int y, float focalLength)
{
    EditorDepthPatch patch;
    patch.x = x;
    patch.y = y;
    patch.focalLength = focalLength;
    patch.depth.resize(CVD::ImageRef(kPatch, kPatch));
    for (int py = 0; py < kPatch; ++py)
        for (int px = 0; px < kPatch; ++px)
            patch.depth[CVD::ImageRef(px, py)] = depth[CVD::ImageRef(x + px, y + py)];
    return patch;
}

// Where the user sees the wanted surface: the first patch whose every point
// lies on it (the test knows the room; the user just looks).
template <typename OnSurface>
std::optional<EditorDepthPatch> findPatch(const CVD::Image<unsigned short>& depth, const KeyFrameView& view,
                                    QSize frame, OnSurface onSurface)
{
    for (int y = 0; y + kPatch <= depth.size().y; y += kPatch)
        for (int x = 0; x + kPatch <= depth.size().x; x += kPatch) {
            const EditorDepthPatch patch = patchAt(depth, x, y, static_cast<float>(view.focalLength));
            const auto points = pointsFromDepthPatch(patch, frame, view.pose, 1000.0);
            if (points->size() < kPatch * kPatch)
                continue;
            bool all = true;
            for (const PatchPoint& p : *points)
                all = all && onSurface(p);
            if (all)
                return patch;
        }
    return std::nullopt;
}

void longPress(HvFeatureCollectionItem& editor, KeyFrameView& view, int mode, const EditorDepthPatch& patch, QSize frame)
{
    editor.setPlaneConstraintDepthPatchMode(mode);
    emit view.depthPatchAvailable(patch, frame);
    emit view.pressAndHoldStateChanged(true);
    emit view.pressAndHoldStateChanged(false);
}

} // namespace

TEST(NewUser, DefinesAFloorAndWallSystemThatSurvivesSavingAndOpening)
{
    testsupport::requireDisplay();
    testsupport::guiApplication();
    testsupport::OffscreenGlContext context;
    ASSERT_TRUE(context.valid());
    setGuardedText(currentSensorSerial, "0");

    auto engine = boost::make_shared<TarnOperator>();
    Scene& scene = engine->sceneModel();
    const CVD::ImageRef size(640, 480);
    testsupport::buildSyntheticScene(scene, {2, 10, size, 1});
    const Quince& keyFrame = *scene.mQuinces[0];

    KeyFrameView view;
    view.pose = TooN::SE3<double>(keyFrame.mPose.get_rotation(), keyFrame.mPose.get_translation());
    view.focalLength = 525.0;
    const QSize frame(size.x, size.y);
    HvFeatureCollectionItem editor(nullptr, nullptr);
    editor.attachSceneView(&view);
    editor.attachViewInteractionHandler(&view);
    editor.onFileLoaded(engine, SceneState{});

    // The room's floor is z = 0 (millimetres in the scene); its walls stand
    // at constant x or y.
    const auto floor =
        findPatch(keyFrame.mFullResDepth, view, frame, [](const PatchPoint& p) { return std::abs(p[2]) < 10.0f; });
    ASSERT_TRUE(floor) << "no floor in sight";
    std::optional<EditorDepthPatch> wall;
    for (int axis : {0, 1}) {
        const float wallAt = axis == 0 ? 2500.0f : 2000.0f;
        wall = findPatch(keyFrame.mFullResDepth, view, frame, [&](const PatchPoint& p) {
            return p[2] > 300.0f && std::abs(std::abs(p[axis]) - wallAt) < 10.0f;
        });
        if (wall)
            break;
    }
    ASSERT_TRUE(wall) << "no wall in sight";

    longPress(editor, view, 3, *floor, frame);  // primary on Z
    ASSERT_EQ(editor.getUserCoordEditorState() & HvFeatureCollectionItem::PLANECONSTRAINT_PRIMARY_AXIS_Z,
              HvFeatureCollectionItem::PLANECONSTRAINT_PRIMARY_AXIS_Z);
    longPress(editor, view, 4, *wall, frame);  // secondary on X
    ASSERT_EQ(editor.getPlaneConstraintDepthPatchMode(), 0) << "the wall was not taken";
    // Z should point up, out of the floor: the user flips it when it does not.
    UserCoordinateSystem& ucs = scene.mUserCoordinateSystem;
    if (ucs.getPose().get_rotation().get_matrix()[2][2] < 0.0)
        editor.setPrimaryAxisSign(!editor.getPrimaryAxisSign());

    const std::optional<PatchPoint> picked = pickPointFromDepthPatch(*floor, frame, view.pose, 1000.0);
    ASSERT_TRUE(picked);
    editor.setIsPickingOrigin(true);
    emit view.samplePositionForEditor(*picked, 0, 5);
    editor.setOriginToPickedPoint();

    const TooN::SE3<double> pose = ucs.getPose();
    const double zUp = pose.get_rotation().get_matrix()[2][2];
    EXPECT_LT(std::acos(std::min(1.0, zUp)) * 180.0 / M_PI, 0.5) << "Z is not the floor's normal";
    EXPECT_TRUE(ucs.isRightHanded());
    const TooN::Vector<3, double> pickedPoint = TooN::makeVector<double>((*picked)[0], (*picked)[1], (*picked)[2]);
    const TooN::Vector<3, double> originInUser =
        pose.get_rotation().get_matrix().T() * (pickedPoint - pose.get_translation());
    EXPECT_LT(TooN::norm(originInUser), 0.01);
    EXPECT_TRUE(engine->isSceneModified());

    std::ostringstream out;
    serializeScene(scene, &out, "memory", SerializeHv);
    Scene reopened;
    std::istringstream in(out.str());
    CameraHelperCache helpers;
    bool processed = false;
    ASSERT_TRUE(deserializeScene(in, reopened, helpers, nullptr, nullptr, nullptr, &processed, nullptr, nullptr, -1));
    const TooN::SE3<double> again = reopened.mUserCoordinateSystem.getPose();
    EXPECT_EQ(again.get_rotation().get_matrix(), pose.get_rotation().get_matrix());
    EXPECT_EQ(again.get_translation(), pose.get_translation());
    EXPECT_EQ(reopened.mUserCoordinateSystem.getPlaneConstraintAxis(true), 2);
    EXPECT_EQ(reopened.mUserCoordinateSystem.getPlaneConstraintAxis(false), 0);
}

#include "new_user_coordinate_system_test.moc"
