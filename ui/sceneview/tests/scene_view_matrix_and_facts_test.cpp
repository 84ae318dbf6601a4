// The scene view item's live view matrix as QML reads it, the engine and
// scan facts it exposes (key-frame limit, placed design), and the note to the
// frusta model after a drawn frame changed a photograph's flags.

#include "ui/sceneview/HvSceneViewItem.h"

#include <QCoreApplication>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <memory>

#include "core/globals/GSGlobals.h"
#include "scene/Scene.h"
#include "testsupport/Display.h"
#include "testsupport/GuiApplication.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/sceneview/SceneFrustaModel.h"
#include "ui/sceneview/tests/ItemWithDrawerFixture.h"

namespace {

// Half the width over tan 30°: 320 / 0.57735 = 554.256. It must agree with the 640 pixel width and
// the 60.0 that SetUp passes on.
constexpr float kMatrixViewFocal = 554.256f;  // 60 degrees across 640 pixels

// Builds a world-to-camera pose from a translation and a rotation vector in radians. The
// translation is where the world origin lies in camera coordinates, so z is the origin's depth.
TooN::SE3<double> matrixTestPose(double x, double y, double z, double rx, double ry, double rz)
{
    return TooN::SE3<double>(TooN::SO3<double>(TooN::makeVector(rx, ry, rz)), TooN::makeVector(x, y, z));
}

class SceneViewMatrixTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::requireDisplay();
        testsupport::guiApplication();
        item_.setSize(QSizeF(640, 480));
        TooN::Matrix<3> k = TooN::Identity;
        k[0][0] = k[1][1] = kMatrixViewFocal;
        k[0][2] = 320;
        k[1][2] = 240;
        item_.viewCameraChanged(QSize(640, 480), k, 60.0);
        QCoreApplication::processEvents();
        item_.flyToPoseAndCoi(cameraPose_, 1500.0, 0);
    }
    // Reads by name through the meta-object system, as QML does. A misspelt or unregistered name
    // would not fail here but yield a default QMatrix4x4, the identity.
    QMatrix4x4 propertyMatrix() const { return item_.property("sceneViewMatrix").value<QMatrix4x4>(); }
    // A point given in the live camera's coordinates, in world coordinates.
    QVector4D worldOf(double x, double y, double z) const
    {
        const TooN::Vector<3> w = cameraPose_.inverse() * TooN::makeVector(x, y, z);
        return QVector4D(float(w[0]), float(w[1]), float(w[2]), 1.0f);
    }

    // The pose the camera has after SetUp. A test that flies elsewhere can no longer use it, or
    // worldOf, for the live camera.
    const TooN::SE3<double> cameraPose_ = matrixTestPose(30, -40, 1500, 0.2, -0.3, 0.1);
    HvSceneViewItem item_;
};

TEST_F(SceneViewMatrixTest, TheMatrixIsTheLiveCameraInBothProjections)
{
    // 0 is perspective and 1 orthographic. The value is written straight into the camera state and
    // no frame is drawn before the read, so the property has to reflect the camera at the moment
    // it is read.
    for (const float lambda : {0.0f, 1.0f}) {
        item_.viewInteractionHandler().camera().state().orthoLambda = lambda;
        const QMatrix4x4 m = propertyMatrix();
        EXPECT_TRUE(qFuzzyCompare(m, item_.getCameraProjectionMatrix() * item_.getCameraPoseMatrix())) << lambda;
        // The centre of interest lands on the view's centre, in front.
        const QVector4D centre = m * worldOf(0, 0, 1500);
        EXPECT_NEAR(centre.x() / centre.w(), 320.0, 1e-2) << lambda;
        EXPECT_NEAR(centre.y() / centre.w(), 240.0, 1e-2) << lambda;
        // Unlike x and y, z is not divided by w: the matrix leaves the plain camera depth there,
        // in both projections.
        EXPECT_NEAR(centre.z(), 1500.0, 1e-2) << lambda;
        // Behind the camera the depth is negative, also where w is not.
        const QVector4D behind = m * worldOf(10, 10, -500);
        EXPECT_NEAR(behind.z(), -500.0, 1e-2) << lambda;
    }
    // Off the axis in perspective: the pinhole's pixel.
    item_.viewInteractionHandler().camera().state().orthoLambda = 0.0f;
    const QVector4D p = propertyMatrix() * worldOf(100, -50, 1000);
    // The point is at x/z = 100/1000 = 0.1 and y/z = -50/1000 = -0.05, so it lands near pixel
    // (375.4, 212.3).
    EXPECT_NEAR(p.x() / p.w(), 320.0 + kMatrixViewFocal * 0.1, 1e-2);
    EXPECT_NEAR(p.y() / p.w(), 240.0 - kMatrixViewFocal * 0.05, 1e-2);
}

TEST_F(SceneViewMatrixTest, QmlBindingsFollowTheMatrixAtTheNextFrameAfterAMove)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The binding transforms the world origin, so depth is the origin's camera depth, or -1 while
    // no view is set. It is evaluated again only when the view or its matrix announces a change.
    component.setData("import QtQuick 2.9\n"
                      "QtObject {\n"
                      "    property var view: null\n"
                      "    property real depth: view ? view.sceneViewMatrix.times(Qt.vector4d(0, 0, 0, 1)).z : -1\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QObject> reader(component.create());
    ASSERT_TRUE(reader) << component.errorString().toStdString();
    reader->setProperty("view", QVariant::fromValue<QObject*>(&item_));
    QSignalSpy told(&item_, &HvSceneViewItem::sceneViewMatrixChanged);
    // Uses up the change left by SetUp, so that the later counts start from a settled view. The
    // origin's depth is then the pose's z translation, 1500.
    item_.beforeRender();  // the frame after set-up
    const double depthBefore = reader->property("depth").toDouble();
    EXPECT_NEAR(depthBefore, (cameraPose_ * TooN::makeVector(0.0, 0.0, 0.0))[2], 1e-2);

    told.clear();
    item_.beforeRender();
    EXPECT_TRUE(told.isEmpty()) << "an unchanged view tells nothing";
    item_.flyToPoseAndCoi(matrixTestPose(0, 0, 2500, 0, 0, 0), 2500.0, 0);
    EXPECT_TRUE(told.isEmpty()) << "told when the frame is drawn";
    // Two frames follow one move, yet one signal is expected: the first frame reports the new
    // matrix and the second finds it unchanged.
    item_.beforeRender();
    item_.beforeRender();
    EXPECT_EQ(told.size(), 1);
    EXPECT_NEAR(reader->property("depth").toDouble(), 2500.0, 1e-2);
}

TEST(SceneViewFacts, TheKeyFrameLimitIsTheEnginesAndNeedsNoScan)
{
    testsupport::requireDisplay();
    testsupport::guiApplication();
    HvSceneViewItem item;
    GSGlobals& globals = GSGlobals::instance();
    const std::int32_t saved = globals.mSceneSizeLimit;
    // Two different limits show that the getter reads the global at each call instead of keeping a
    // copy. The global outlives this test, so the saved value is put back afterwards.
    for (const std::int32_t limit : {320, 180}) {
        globals.mSceneSizeLimit = limit;
        EXPECT_EQ(item.property("maxNumQuinces").toInt(), limit);
    }
    globals.mSceneSizeLimit = saved;
    const QMetaObject* meta = item.metaObject();
    // A constant property has no change signal to follow, so a QML binding to it would not be
    // re-evaluated if the limit changed later.
    EXPECT_TRUE(meta->property(meta->indexOfProperty("maxNumQuinces")).isConstant());
}

TEST(SceneViewFacts, DesignCoordinatesArePresentOnceTheComparisonPlacedTheDesign)
{
    testsupport::requireDisplay();
    testsupport::guiApplication();
    HvSceneViewItem item;
    QSignalSpy told(&item, &HvSceneViewItem::hasDesignCoordinatesChanged);
    EXPECT_FALSE(item.property("hasDesignCoordinates").toBool()) << "no scan";

    auto engine = boost::make_shared<TarnOperator>();
    item.onFileLoaded(engine, SceneState{});
    EXPECT_EQ(told.size(), 1) << "a loaded scan brings its own design data";
    EXPECT_FALSE(item.property("hasDesignCoordinates").toBool()) << "no design placed";
    {
        GuardedValue<SceneDesignData>::WriteAccess design(engine->sceneModel().mShared.designData);
        design->designPose = matrixTestPose(5, 6, 7, 0, 0, 0.3);
    }
    // Stands in for the comparison that placed the design: the item must pass this signal on as
    // hasDesignCoordinatesChanged. The write access above has already ended, so the getter does
    // not meet it held.
    emit item.designCSYChanged();
    EXPECT_EQ(told.size(), 2);
    EXPECT_TRUE(item.property("hasDesignCoordinates").toBool());
    {
        GuardedValue<SceneDesignData>::WriteAccess design(engine->sceneModel().mShared.designData);
        design->designPose.reset();
    }
    // No signal was sent after the reset, so the property must look at the design pose itself and
    // not at a remembered answer.
    EXPECT_FALSE(item.property("hasDesignCoordinates").toBool());
}

// --- photographs' frusta, over drawn frames

class SceneViewShotFrustaTest : public sceneviewtest::ItemWithDrawerTest {
protected:
    // One photograph whose camera centre lies `depth` in front of the view.
    void placeShotAtViewDepth(double depth)
    {
        const TooN::Vector<3> centre =
            item_->viewInteractionHandler().cameraPose().inverse() * TooN::makeVector(0.0, 0.0, depth);
        GuardedValue<SceneHiResShotSet>::WriteAccess shots(engine_->sceneModel().mShared.hiResShots);
        // Later calls move the same entry, so its visibility flag carries over from the frame
        // before. The last step of the test relies on that to see the flag change back.
        if (shots->shots.empty())
            shots->shots.emplace_back();
        // With no rotation and scale 1, a translation of -centre maps the centre to the origin,
        // which puts the photograph's camera there.
        shots->shots[0].pose = TooN::SIM3<double>(TooN::SO3<double>(), -centre, 1.0);
    }
    void drawFrame()
    {
        // Marks the item dirty so that a frame is drawn even when the camera has not moved.
        // Synchronize must come before render, and the events are run last so that notes posted by
        // the frame reach the spies.
        item_->makeDirtyForceRerender();
        drawer_->synchronize(item_.get());
        drawer_->render();
        QCoreApplication::processEvents();
    }
    bool shotVisible()
    {
        GuardedValue<SceneHiResShotSet>::ReadAccess shots(engine_->sceneModel().mShared.hiResShots);
        return shots->shots[0].isVisible.load();
    }
};

TEST_F(SceneViewShotFrustaTest, AFrameThatChangesAShotsFlagsTellsTheModelOnce)
{
    SceneFrustaModel model;
    model.setSceneVI(item_.get());
    QSignalSpy told(item_.get(), &HvSceneViewItem::informQtModelThatHiResImageFrustaChanged);
    QSignalSpy rows(&model, &SceneFrustaModel::dataChanged);
    QSignalSpy redraws(item_.get(), &HvSceneViewItem::showHiResShotFrustaChanged);

    // Frusta not shown: the frame leaves the flags alone.
    placeShotAtViewDepth(300.0);
    drawFrame();
    EXPECT_TRUE(shotVisible());
    EXPECT_TRUE(told.isEmpty());

    EXPECT_EQ(item_->pendingRedrawLevel(), 0);
    item_->setShowingHiResShotFrusta(true);
    // The repeated call must change nothing, which is why a single signal is expected below.
    item_->setShowingHiResShotFrusta(true);
    EXPECT_EQ(redraws.size(), 1);
    EXPECT_EQ(item_->pendingRedrawLevel(), 1) << "the frusta appear without waiting for a camera move";
    EXPECT_TRUE(item_->renderSettings().render.frustumVisibility);
    // The flag goes from true to false at depth 300 and back to true at 2000, so the limit lies
    // between them; the test does not pin it down. Each change gives one signal and one
    // dataChanged from the model.
    drawFrame();
    EXPECT_FALSE(shotVisible()) << "too close to the viewer to be labelled";
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(rows.size(), 1);

    drawFrame();
    EXPECT_EQ(told.size(), 1) << "nothing changed in the second frame";

    placeShotAtViewDepth(2000.0);
    drawFrame();
    EXPECT_TRUE(shotVisible());
    EXPECT_EQ(told.size(), 2);
    EXPECT_EQ(rows.size(), 2);
}

} // namespace
