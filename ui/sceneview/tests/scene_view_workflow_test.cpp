// The 3D page's workflow on a scan read from disk, with the root item and its
// engine thread running and the view drawing in a shown window: home, three
// key frames in a row, the orthographic top view, a save and the scan read
// again, and its optimisation, which ends with the scan processed.

#include "ui/sceneview/HvSceneViewItem.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "measure/primitives/PrimitiveDetector.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/io/SceneSerialization.h"
#include "shell/ExceptionReporting.h"
#include "testsupport/Display.h"
#include "testsupport/GuiApplication.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "tracking/align/DenseAlignmentTerm.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvApiItem.h"

namespace {

// The program's application object catches whatever escapes an event
// handler (an engine slot on the engine thread included), logs it and tells
// the interface; this test's application does the same, so that a refused
// engine request is reported here as it is in the program.
class CatchingTestApplication : public QGuiApplication {
public:
    using QGuiApplication::QGuiApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QGuiApplication::notify(receiver, event);
        } catch (const std::exception& caught) {
            reportException(caught.what());
        } catch (...) {
            reportException("Unknown");
        }
        return true;
    }
};

class CatchingApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (QCoreApplication::instance() != nullptr)
            return;
        testsupport::requireDisplay();
        static int argc = 1;
        static char name[] = "ui_sceneview_tests";
        static char* argv[] = {name, nullptr};
        new CatchingTestApplication(argc, argv);  // lives to the end, as the program's does
    }
};
::testing::Environment* const catchingApplication =
    ::testing::AddGlobalTestEnvironment(new CatchingApplicationEnvironment);

class WorkflowExceptionReceiver : public QObject {
    Q_OBJECT
signals:
    void exception(QString message);
};

double workflowPoseDistance(const TooN::SE3<double>& a, const TooN::SE3<double>& b)
{
    return TooN::norm((a * b.inverse()).ln());
}

class SceneViewWorkflowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::requireDisplay();
        testsupport::guiApplication();
        ASSERT_TRUE(folder_.isValid());
        qputenv("XDG_RUNTIME_DIR", folder_.path().toUtf8());
        registerExceptionReceiver(&exceptions_);
        // The optimisation's principal-plane step needs the detector, its
        // coarse solve the dense alignment, both installed by the program at
        // start-up.
        PrimitiveDetection::installPrimitiveDetector();
        installDenseAlignmentTerm();
        scanPath_ = folder_.filePath("room.hv");
        {
            Scene scene;
            testsupport::SyntheticSceneOptions options;
            options.keyFrames = 4;
            options.cameraSize = CVD::ImageRef(320, 240);
            testsupport::buildSyntheticScene(scene, options);
            serializeScene(scene, nullptr, scanPath_.toStdString(), SerializeHv);
        }
        window_ = std::make_unique<QQuickWindow>();
        window_->resize(640, 480);
        api_ = new HvApiItem();
        api_->setParentItem(window_->contentItem());
        api_->setApiServerPort(5633);
        HvSceneViewItem::setRootItemProvider([this] { return api_; });
        QSignalSpy initialised(api_, &HvApiItem::initialised);
        window_->show();
        ASSERT_TRUE(initialised.wait(60000)) << "the engine did not start";
        // The page comes after the engine, as in the program: the engine
        // thread prepares the GL entry points the view's drawing uses.
        view_ = new HvSceneViewItem();
        view_->setParentItem(window_->contentItem());
        view_->setSize(QSizeF(640, 480));
        ASSERT_TRUE(view_->attachToApi());
    }
    void TearDown() override
    {
        delete view_;
        delete api_;
        window_.reset();
        HvSceneViewItem::setRootItemProvider(nullptr);
        unregisterExceptionReceiver(&exceptions_);
    }
    void openScan(bool again)
    {
        QSignalSpy done(view_, &HvSceneViewItem::sceneLoadingDone);
        if (again)
            view_->requestSceneLoad(true);
        else
            view_->requestScene(scanPath_);
        ASSERT_TRUE(done.wait(60000)) << "the scan was not shown";
    }
    // The key frames of the shown scan. The view answers status questions
    // only while the engine is idle and says 0 otherwise, to be asked again
    // as the page asks; a loaded machine can keep the engine busy a while
    // after the load.
    int settledKeyFrameCount()
    {
        QElapsedTimer timer;
        timer.start();
        int count = view_->getNumberOfQuinces();
        while (count == 0 && timer.elapsed() < 20000) {
            QTest::qWait(50);
            count = view_->getNumberOfQuinces();
        }
        return count;
    }
    // Runs `start` and waits until the flight it began has landed, stepped
    // by the view's own frames.
    template <typename Start>
    void flyAndLand(Start&& start)
    {
        QSignalSpy ended(view_, &HvSceneViewItem::cameraFlightEnded);
        start();
        ASSERT_TRUE(ended.count() > 0 || ended.wait(20000)) << "the flight did not land";
        EXPECT_FALSE(view_->cameraFlightInProgress());
    }

    // Pixels of the window's picture brighter than the background.
    int litPixels()
    {
        const QImage picture = window_->grabWindow();
        int lit = 0;
        for (int y = 0; y < picture.height(); y += 8)
            for (int x = 0; x < picture.width(); x += 8)
                lit += qGray(picture.pixel(x, y)) > 40 ? 1 : 0;
        return lit;
    }

    QTemporaryDir folder_;
    QString scanPath_;
    WorkflowExceptionReceiver exceptions_;
    std::unique_ptr<QQuickWindow> window_;
    HvApiItem* api_ = nullptr;
    HvSceneViewItem* view_ = nullptr;
};

TEST_F(SceneViewWorkflowTest, HomeKeyFramesTopViewSaveReopenAndOptimise)
{
    openScan(false);
    const boost::shared_ptr<TarnOperator> engine = view_->scene().lock();
    ASSERT_TRUE(engine);
    ASSERT_EQ(settledKeyFrameCount(), 4);

    flyAndLand([this] { view_->flyHome(); });
    EXPECT_LT(workflowPoseDistance(view_->viewCameraPose(), view_->viewInteractionHandler().homeCameraPose()), 1e-4);

    for (int index = 0; index < 3; ++index) {
        flyAndLand([&] { view_->flyToKeyFrame(index); });
        const TooN::SIM3<double>& pose = engine->sceneModel().mQuinces[std::size_t(index)]->mPose;
        EXPECT_LT(workflowPoseDistance(view_->viewCameraPose(),
                                       TooN::SE3<double>(pose.get_rotation(), pose.get_translation())),
                  1e-4)
            << "the view ends on key frame " << index << "'s camera";
        EXPECT_GT(litPixels(), 200) << "the scan is drawn from key frame " << index;
    }

    QSignalSpy refused(&exceptions_, &WorkflowExceptionReceiver::exception);
    flyAndLand([this] { view_->flyToSpecialView(18); });
    EXPECT_EQ(refused.count(), 0) << "the top view was refused";
    EXPECT_TRUE(view_->isOrthographicView());
    EXPECT_NEAR(view_->viewCameraPose().get_rotation().get_matrix()[2][2], -1.0, 1e-5) << "looking straight down";

    // Saved over its own file, then read from disk again.
    const QDateTime before = QFileInfo(scanPath_).lastModified();
    QSignalSpy saved(view_, &HvSceneViewItem::sceneSaved);
    QSignalSpy progress(view_, &HvSceneViewItem::stopProgress);
    engine->setSceneModified(true);
    view_->saveScene();
    ASSERT_TRUE(saved.wait(60000)) << "no answer to the save";
    EXPECT_EQ(saved[0][0].toString(), scanPath_);
    EXPECT_GE(QFileInfo(scanPath_).lastModified(), before);
    EXPECT_FALSE(view_->getSceneHasUnsavedChanges());
    openScan(true);
    EXPECT_EQ(settledKeyFrameCount(), 4);

    // The optimisation of the scan read from disk: its key frames keep only
    // their working depth, from which the principal-plane step derives what
    // it needs. Its progress ends with the first frame after the answer, the
    // scan processed and nothing refused.
    progress.clear();
    refused.clear();
    QSignalSpy processedChanged(view_, &HvSceneViewItem::processedChanged);
    view_->postProcess(false, false, -1, false, false, false);
    const auto optimisationEnded = [&] {
        return std::any_of(progress.begin(), progress.end(), [](const QList<QVariant>& s) { return s[0].toInt() == 3; });
    };
    while (!optimisationEnded() && progress.wait(60000)) {
    }
    ASSERT_TRUE(optimisationEnded()) << "the optimisation's progress did not end";
    EXPECT_EQ(refused.count(), 0) << "a step of the optimisation was refused";
    EXPECT_TRUE(view_->isProcessed());
    EXPECT_GT(processedChanged.count(), 0);
    EXPECT_TRUE(view_->hasPrincipalPlaneAnalysis()) << "the principal planes of the reopened scan";
}

} // namespace

#include "scene_view_workflow_test.moc"
