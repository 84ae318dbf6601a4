// What the scene view draws of a scan, switched by the item's properties and
// read back from the drawer's frame on a real GL context, and the occlusion
// reports the label models follow after each frame.

#include "ui/sceneview/HvSceneViewItem.h"

#include <fstream>
#include <functional>
#include <thread>

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QOpenGLFramebufferObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/io/SceneSerialization.h"
#include "sensors/CameraHelperCache.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "scene/annotations/SceneAnnotation.h"
#include "scene/measure/ScenePrimitive.h"
#include "scene/measure/SceneMeasurementSet.h"
#include "ui/sceneview/tests/ItemWithDrawerFixture.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;

// A square facing the identity camera at `depth`, drawn from both sides.
PrimitiveDetectionResult squareMesh(float halfSize, float depth)
{
    PrimitiveDetectionResult mesh;
    mesh.vertices = {-halfSize, -halfSize, depth, halfSize, -halfSize, depth,
                     halfSize,  halfSize,  depth, -halfSize, halfSize,  depth};
    mesh.normals = {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1};
    mesh.faceIndices = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    return mesh;
}

class SceneViewDrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::requireDisplay();
        testsupport::guiApplication();
        // One context for the whole program, as the render thread has: the
        // renderer's line and mesh programs live for the process on the
        // context that made them.
        static testsupport::OffscreenGlContext* context = new testsupport::OffscreenGlContext();
        ASSERT_TRUE(context->valid());
        context->makeCurrent();
        sceneviewtest::ensureRenderThreadPool();
        item_ = std::make_unique<HvSceneViewItem>();
        item_->onFileLoaded(engine_, SceneState{});
        drawer_.reset(static_cast<HvSceneDrawer*>(item_->createRenderer()));
        fbo_.reset(drawer_->createFramebufferObject(QSize(kWidth, kHeight)));
        QCoreApplication::processEvents();
        // The camera at the world origin looking along +z; what is drawn lies 1 m ahead.
        item_->viewInteractionHandler().setCameraPoseAndDistance(TooN::SE3<double>(), 1000.0);
    }
    void TearDown() override
    {
        drawer_.reset();
        fbo_.reset();
        item_.reset();
    }
    Scene& scene() { return engine_->sceneModel(); }
    void emptyScene()
    {
        Scene& s = scene();
        GuardedValue<SceneMeasurementSet>::WriteAccess(s.mShared.measurements)->measurements.clear();
        GuardedValue<SceneAnnotationSet>::WriteAccess(s.mShared.annotations)->annotations.clear();
        {
            std::lock_guard<std::mutex> hold(s.mDimensioning.mutex());
            s.mDimensioning.hasBox = false;
        }
        {
            std::lock_guard<std::mutex> hold(s.mFillVolume.mutex());
            s.mFillVolume.outline.clear();
            s.mFillVolume.topOutline.clear();
        }
        s.mUserCoordinateSystem.reset();
    }

    QImage frame() { return sceneviewtest::drawFullFrames(*item_, *drawer_, *fbo_); }
    static int litPixels(const QImage& image)
    {
        int lit = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                lit += qRed(p) > 20 || qGreen(p) > 20 || qBlue(p) > 20;
            }
        return lit;
    }

    boost::shared_ptr<TarnOperator> engine_ = boost::make_shared<TarnOperator>();
    std::unique_ptr<HvSceneViewItem> item_;
    std::unique_ptr<HvSceneDrawer> drawer_;
    std::unique_ptr<QOpenGLFramebufferObject> fbo_;
};

// Each kind of thing a scan holds, alone in the scan, with the property that
// switches it.
TEST_F(SceneViewDrawingTest, EachKindOfContentIsDrawnOnlyWhileItsPropertyIsOn)
{
    struct Case {
        const char* name;
        std::function<void(Scene&)> put;
        std::function<void(HvSceneViewItem&, bool)> show;
    };
    const auto addAnnotation = [](Scene& scene, std::shared_ptr<SceneAnnotation> annotation) {
        GuardedValue<SceneAnnotationSet>::WriteAccess set(scene.mShared.annotations);
        set->annotations = {std::move(annotation)};
    };
    const Case cases[] = {
        {"measurement",
         [](Scene& scene) {
             auto m = std::make_shared<SceneMeasurementPointToPoint>();
             m->numPoints = 2;
             m->start = {-300.0f, 0.0f, 1000.0f};
             m->end = {300.0f, 0.0f, 1000.0f};
             GuardedValue<SceneMeasurementSet>::WriteAccess set(scene.mShared.measurements);
             set->measurements = {m};
         },
         [](HvSceneViewItem& view, bool on) { view.setDrawMeasurements(on); }},
        {"plane annotation",
         [&](Scene& scene) {
             auto plane = std::make_shared<ScenePrimitivePlane>(1, TooN::makeVector(0.0, 0.0, 1000.0));
             plane->setMesh(squareMesh(200.0f, 1000.0f));
             addAnnotation(scene, plane);
         },
         [](HvSceneViewItem& view, bool on) {
             view.setDrawAnnotations(true);
             view.setRenderPlanes(on);
         }},
        {"cylinder annotation",
         [&](Scene& scene) {
             auto cylinder = std::make_shared<ScenePrimitiveCylinder>(2, TooN::makeVector(0.0, 0.0, 1000.0));
             cylinder->setMesh(squareMesh(150.0f, 1000.0f));
             addAnnotation(scene, cylinder);
         },
         [](HvSceneViewItem& view, bool on) {
             view.setRenderCylinders(true);
             view.setDrawAnnotations(on);
         }},
        {"dimensioning box",
         [](Scene& scene) {
             std::lock_guard<std::mutex> hold(scene.mDimensioning.mutex());
             scene.mDimensioning.hasBox = true;
             const float c[8][3] = {{-200, -200, 900}, {200, -200, 900}, {200, 200, 900}, {-200, 200, 900},
                                    {-200, -200, 1100}, {200, -200, 1100}, {200, 200, 1100}, {-200, 200, 1100}};
             for (int i = 0; i < 8; ++i)
                 scene.mDimensioning.corners[std::size_t(i)] = {c[i][0], c[i][1], c[i][2]};
         },
         [](HvSceneViewItem& view, bool on) { view.setDrawDimensioningBox(on); }},
        {"fill volume",
         [](Scene& scene) {
             std::lock_guard<std::mutex> hold(scene.mFillVolume.mutex());
             scene.mFillVolume.outline = {{-200, -200, 0}, {200, -200, 0}, {200, 200, 0}, {-200, 200, 0}};
             scene.mFillVolume.topOutline = {{-200, -200, 1000}, {200, -200, 1000}, {200, 200, 1000},
                                             {-200, 200, 1000}};
             scene.mFillVolume.planeFrame =
                 TooN::SIM3<double>(TooN::SO3<double>(), TooN::makeVector(0.0, 0.0, 1000.0), 1.0);
         },
         [](HvSceneViewItem& view, bool on) { view.setRenderFillVolume(on); }},
        {"user coordinate system",
         [](Scene& scene) {
             scene.mUserCoordinateSystem.setTransform(
                 TooN::SE3<double>(TooN::SO3<double>(), TooN::makeVector(0.0, 0.0, 1000.0)));
         },
         [](HvSceneViewItem& view, bool on) { view.setDrawCoordAxes(on ? kCoordsUser : -1); }},
    };

    // Everything off, for a scan that holds all of it.
    item_->setDrawDimensioningBox(false);
    item_->setRenderFillVolume(false);
    EXPECT_EQ(litPixels(frame()), 0) << "an empty scan draws nothing";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emptyScene();
        c.put(scene());
        c.show(*item_, false);
        EXPECT_EQ(litPixels(frame()), 0) << "switched off";
        c.show(*item_, true);
        EXPECT_GT(litPixels(frame()), 20) << "switched on";
        c.show(*item_, false);
        EXPECT_EQ(litPixels(frame()), 0) << "switched off again";
    }
}

// A wall of surface 1 m ahead: what lies behind it is reported hidden after
// the frame, what lies in front visible, and the label models hear of it.
TEST_F(SceneViewDrawingTest, OcclusionBehindTheSurfaceIsReportedAfterTheFrame)
{
    auto wall = std::make_unique<EngineSurfaceMesh>();
    wall->positions = {-3000, -3000, 1000, 3000, -3000, 1000, 3000, 3000, 1000, -3000, 3000, 1000};
    wall->normals = {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1};
    wall->indices = {0, 1, 2, 0, 2, 3};
    engine_->surfaceMesh = std::move(wall);
    auto behind = std::make_shared<SceneAnnotation>(TooN::makeVector(100.0f, 0.0f, 1600.0f));
    auto inFront = std::make_shared<SceneAnnotation>(TooN::makeVector(-100.0f, 0.0f, 600.0f));
    {
        GuardedValue<SceneAnnotationSet>::WriteAccess set(scene().mShared.annotations);
        set->annotations = {behind, inFront};
    }
    // The user frame's axes point along x and y in the wall's plane, z away
    // behind it.
    scene().mUserCoordinateSystem.setTransform(
        TooN::SE3<double>(TooN::SO3<double>(), TooN::makeVector(0.0, 0.0, 800.0)));
    item_->setDrawCoordAxes(kCoordsUser);
    item_->setDrawAxisLength(300.0f);
    QSignalSpy annotationsChanged(item_.get(), &HvSceneViewItem::informQtModelThatAnnotationsChanged);
    QSignalSpy axes(item_.get(), &HvSceneViewItem::sceneCoordinateAxisOcclusionStateChanged);

    frame();
    EXPECT_TRUE(behind->hidden);
    EXPECT_FALSE(inFront->hidden);
    ASSERT_FALSE(annotationsChanged.isEmpty());
    EXPECT_FALSE(annotationsChanged.front().front().toBool()) << "not a full reset";
    ASSERT_EQ(axes.size(), 1);
    EXPECT_EQ(axes.front(), (QList<QVariant>{false, false, true}));

    // An unchanged frame reports nothing again.
    annotationsChanged.clear();
    frame();
    EXPECT_TRUE(annotationsChanged.isEmpty());
    EXPECT_EQ(axes.size(), 1);

    // Without axes drawn their occlusion is not reported.
    item_->setDrawCoordAxes(-1);
    scene().mUserCoordinateSystem.setTransform(
        TooN::SE3<double>(TooN::SO3<double>(), TooN::makeVector(0.0, 0.0, 1500.0)));
    frame();
    EXPECT_EQ(axes.size(), 1);
}

} // namespace

namespace {

// A scan written to a file and read back the way the engine reads it, then
// announced to a view as the engine bridge announces it.
class SceneViewLoadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::requireDisplay();
        testsupport::guiApplication();
        context_ = std::make_unique<testsupport::OffscreenGlContext>();
        ASSERT_TRUE(context_->valid());
        ASSERT_TRUE(folder_.isValid());
        testsupport::SyntheticSceneOptions options;
        options.keyFrames = 2;
        testsupport::buildSyntheticScene(original_, options);
    }
    // Saved in the coordinate system `code`, reopened and shown.
    boost::shared_ptr<TarnOperator> saveAndOpen(int code, HvSceneViewItem& view)
    {
        const std::string path = folder_.filePath("scan.hv").toStdString();
        SceneSaveOptions save;
        save.outputTransformCode = code;
        serializeScene(original_, nullptr, path, SerializeHv, save);
        auto engine = boost::make_shared<TarnOperator>();
        std::ifstream in(path, std::ios::binary);
        CameraHelperCache helpers;
        bool processed = false;
        EXPECT_TRUE(deserializeScene(in, engine->sceneModel(), helpers, nullptr, nullptr, nullptr, &processed,
                                     nullptr, nullptr, -1));
        SceneState state;
        state.numQuinces = int(engine->sceneModel().numQuinces());
        state.minWeightVersion = Scene::minQuinceLevel(engine->sceneModel().mQuinces);
        view.onFileLoaded(engine, state);
        return engine;
    }

    std::unique_ptr<testsupport::OffscreenGlContext> context_;
    QTemporaryDir folder_;
    Scene original_;
};

TEST_F(SceneViewLoadingTest, AScanOpensInTheSystemItWasSavedInAndFiltersOnlyWithWeightData)
{
    original_.mUserCoordinateSystem.setTransform(
        TooN::SE3<double>(TooN::SO3<double>(TooN::makeVector(0.0, 0.0, 0.5)), TooN::makeVector(100.0, 0.0, 0.0)));
    HvSceneViewItem view;
    QSignalSpy coordinates(&view, &HvSceneViewItem::activeCoordSystemChanged);
    saveAndOpen(kCoordsUser, view);
    EXPECT_EQ(view.activeCoordSystem(), int(kCoordsUser));
    EXPECT_FALSE(coordinates.isEmpty());
    EXPECT_TRUE(view.qtsFilterEnabled()) << "key frames with weight data";
    EXPECT_FALSE(view.getSceneHasUnsavedChanges()) << "taking the saved system over changes nothing";

    // Key frames from before weight data: the quality filter has nothing to use.
    for (Quince* keyFrame : original_.mQuinces)
        keyFrame->mDataLevel = 0;
    saveAndOpen(kCoordsGlobal, view);
    EXPECT_EQ(view.activeCoordSystem(), int(kCoordsGlobal));
    EXPECT_FALSE(view.qtsFilterEnabled());
}

TEST_F(SceneViewLoadingTest, EveryChangeOfTheScansUnsavedFlagReachesTheViewQueued)
{
    auto view = std::make_unique<HvSceneViewItem>();
    QSignalSpy unsaved(view.get(), &HvSceneViewItem::sceneHasUnsavedChangesChanged);
    const boost::shared_ptr<TarnOperator> engine = saveAndOpen(kCoordsGlobal, *view);
    QCoreApplication::processEvents();
    unsaved.clear();

    // The engine thread optimises, crops or filters.
    std::thread([&] { engine->setSceneModified(true); }).join();
    EXPECT_TRUE(unsaved.isEmpty()) << "never announced on the engine thread";
    QCoreApplication::processEvents();
    EXPECT_EQ(unsaved.size(), 1);
    EXPECT_TRUE(view->getSceneHasUnsavedChanges());

    // A view that went leaves no listener behind.
    view.reset();
    engine->setSceneModified(false);
    QCoreApplication::processEvents();
}

} // namespace

namespace {

// The view keeps the keyboard after a click in it; Escape still reaches the
// page, which asks before leaving a scan with unsaved changes.
TEST(SceneViewKeys, EscapeIsLeftToThePageOtherKeysAreTheViews)
{
    testsupport::requireDisplay();
    testsupport::guiApplication();
    HvSceneViewItem view;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &escape);
    EXPECT_FALSE(escape.isAccepted());
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QCoreApplication::sendEvent(&view, &shift);
    EXPECT_TRUE(shift.isAccepted());
}

} // namespace
