#include "ui/capture/live/HvTrackingItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <boost/make_shared.hpp>

#include "capture/tests/CaptureTestSupport.h"
#include "core/GSException.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "sensors/BasicCamera.h"
#include "testsupport/Display.h"
#include "testsupport/GlContext.h"
#include "testsupport/TempDir.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "testsupport/GuiApplication.h"
#include "testsupport/LogReader.h"
#include "scene/Scene.h"
#include "tracking/engine/LiveTracking.h"
#include "tracking/engine/LiveTrackingRig.h"
#include "tracking/engine/SceneEngineAdapter.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvApiItem.h"
#include "ui/bridge/HvGeneralResources.h"
#include "ui/bridge/HvTrackingResources.h"
#include "ui/capture/CameraConnections.h"

#include <QSettings>
#include <condition_variable>
#include <mutex>

namespace {


// A root item with its engine objects (on the GUI thread: no engine thread
// runs here), a live item attached to it and a sensor that is not capturing.
class OutcomeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::guiApplication();
        window = std::make_unique<QQuickWindow>();
        apiItem = std::make_unique<HvApiItem>();
        apiItem->setParentItem(window->contentItem());
        ASSERT_NE(apiItem->trackingResources(), nullptr);
        HvTrackingItem::setRootItemLookup([this](QObject*) { return apiItem.get(); });
        item = std::make_unique<HvTrackingItem>();
        ASSERT_TRUE(item->attachToRootItem());
    }
    void TearDown() override
    {
        item.reset();
        apiItem->trackingResources()->sensor.reset();
        HvTrackingItem::setRootItemLookup(nullptr);
        apiItem.reset();
        window.reset();
    }

    static TrackingStepOutput tracking(int keyFrames)
    {
        TrackingStepOutput output;
        output.status = 1;
        output.numQuinces = keyFrames;
        output.meanDepth = 1500.0f;
        output.invalidDepthFraction = 0.1f;
        return output;
    }

    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<HvApiItem> apiItem;
    std::unique_ptr<HvTrackingItem> item;
};

TEST_F(OutcomeTest, UserSceneSizeLimitInKeyFramesAndTheFullSceneStopsTracking)
{
    // The rig's frames are level 1: the engine's camera is 640 x 480.
    engine::LiveTrackingRig rig(CVD::ImageRef(320, 240), CameraIntrinsics(262.5f, 262.5f, 159.5f, 119.5f), 1);
    ASSERT_EQ(GSGlobals::instance().camera().size, CVD::ImageRef(640, 480));
    GSGlobals::instance().mSceneSizeLimit = 100;
    apiItem->trackingResources()->sensor = boost::make_shared<ApiSensor>();
    item->setTracking(true);
    ASSERT_TRUE(item->isTracking());

    // 1 million points at 640 x 480 (0.82 x 307200 points a frame) is 3 key frames.
    item->setUserSceneSizeLimit(1);
    item->handleCapturedFrame(tracking(3), 0);
    EXPECT_FLOAT_EQ(item->relativeSceneSize(), 1.0f);
    EXPECT_EQ(item->getSceneFeedback(), SceneFeedbackQML::SCENE_FEEDBACK_sceneSizeWarning);
    EXPECT_TRUE(item->isTracking());
    item->handleCapturedFrame(tracking(4), 0);
    EXPECT_EQ(item->getSceneFeedback(), SceneFeedbackQML::SCENE_FEEDBACK_sceneSizeFull);
    EXPECT_FALSE(item->isTracking());
    ASSERT_GE(item->pendingCommands().size(), 2u);
    EXPECT_EQ(item->pendingCommands()[item->pendingCommands().size() - 2], CaptureCommandCode::StopTracking);

    // Without a user limit the device's limit holds: 101 of 100 is full.
    item->setUserSceneSizeLimit(-1);
    item->setTracking(true);
    item->handleCapturedFrame(tracking(81), 0);
    EXPECT_EQ(item->getSceneFeedback(), SceneFeedbackQML::SCENE_FEEDBACK_sceneSizeWarning);
    item->handleCapturedFrame(tracking(101), 0);
    EXPECT_FLOAT_EQ(item->relativeSceneSize(), 1.01f);
    EXPECT_EQ(item->getSceneFeedback(), SceneFeedbackQML::SCENE_FEEDBACK_sceneSizeFull);
    EXPECT_FALSE(item->isTracking());

    // Lost frames never count as a full scene.
    item->setTracking(true);
    TrackingStepOutput lost = tracking(101);
    lost.status = 3;
    item->handleCapturedFrame(lost, 0);
    EXPECT_EQ(item->getSceneFeedback(), SceneFeedbackQML::SCENE_FEEDBACK_lost);
    EXPECT_TRUE(item->isTracking());
}

TEST_F(OutcomeTest, GuidanceFollowsTheFrames)
{
    GSGlobals::instance().mSceneSizeLimit = 100;
    struct Step {
        int status;
        float depth;
        float missing;
        SceneFeedbackQML::eSCENE_FEEDBACK expected;
    };
    const Step steps[] = {
        {0, 1500.0f, 0.5f, SceneFeedbackQML::SCENE_FEEDBACK_tooLittleDepthToStart},
        {0, 500.0f, 0.1f, SceneFeedbackQML::SCENE_FEEDBACK_tooClose},
        {0, 3500.0f, 0.1f, SceneFeedbackQML::SCENE_FEEDBACK_tooFar},
        {1, 1500.0f, 0.5f, SceneFeedbackQML::SCENE_FEEDBACK_tooLittleDepthToMap},
        {2, 1500.0f, 0.1f, SceneFeedbackQML::SCENE_FEEDBACK_trackBad},
        {2, 1500.0f, 0.1f, SceneFeedbackQML::SCENE_FEEDBACK_none},
        {3, 1500.0f, 0.1f, SceneFeedbackQML::SCENE_FEEDBACK_lost},
        {3, 1500.0f, 0.1f, SceneFeedbackQML::SCENE_FEEDBACK_lost},
        {1, 1500.0f, 0.1f, SceneFeedbackQML::SCENE_FEEDBACK_found},
        {4, 1500.0f, 0.1f, SceneFeedbackQML::SCENE_FEEDBACK_localizeToAppend},
    };
    QSignalSpy lostChanged(item.get(), &HvTrackingItem::isLostChanged);
    for (const Step& step : steps) {
        TrackingStepOutput output = tracking(1);
        output.status = step.status;
        output.meanDepth = step.depth;
        output.invalidDepthFraction = step.missing;
        item->handleCapturedFrame(output, CaptureEvent::NoFrameProcessed);
        EXPECT_EQ(item->getSceneFeedback(), step.expected) << "state " << step.status << " depth " << step.depth;
    }
    EXPECT_TRUE(item->isLost());
    EXPECT_TRUE(item->isLocalizingToAppend());
    EXPECT_EQ(lostChanged.count(), 3) << "lost, found, searching";
}

TEST_F(OutcomeTest, TrackingSwitchQueuesCommandsOnceAndDiscardsLeave)
{
    QSignalSpy changed(item.get(), &HvTrackingItem::trackingChanged);
    item->setTracking(false);
    EXPECT_TRUE(item->pendingCommands().empty()) << "an unchanged value queues nothing";
    item->setTracking(true);
    EXPECT_EQ(item->pendingCommands(),
              (std::vector<int>{CaptureCommandCode::StartTracking, CaptureCommandCode::EnableFrameProcessing}));
    EXPECT_EQ(changed.count(), 1);

    HvTrackingItem other;
    ASSERT_TRUE(other.attachToRootItem());
    other.emergencyStop();
    EXPECT_EQ(other.pendingCommands(),
              (std::vector<int>{CaptureCommandCode::EmergencyStop, CaptureCommandCode::DiscardScan}))
        << "not tracking: the stop only discards";
    QSignalSpy emergency(&other, &HvTrackingItem::emergencyStoppedCapture);
    other.handleCapturedFrame(TrackingStepOutput(), CaptureEvent::EmergencyStop | CaptureEvent::NoFrameProcessed);
    EXPECT_EQ(emergency.count(), 1);

    // Relocalisation by a picked key frame reaches the renderer as -(frame + 1).
    other.setProperty("relocalizerState", 3);
    other.setProperty("relocalizerPickedFrame", 4);
    other.updateRenderData();
    EXPECT_EQ(other.renderData.relocalisationCode, -5);
    EXPECT_TRUE(other.pendingCommands().empty()) << "handed to the renderer";
}

// A malformed append, or one without a scene, is refused on the GUI thread;
// the render thread then makes a renderer that grabs nothing.
TEST_F(OutcomeTest, BadAppendStringsAreRefusedBeforeTheRenderThread)
{
    for (const char* text : {"scan.hv|3", "scan.hv|3|0"}) {
        testsupport::ProcessLogCapture log;
        item->setAppendString(text);
        EXPECT_TRUE(log.contains("[EXCEPTION IN QTSLOT HvTrackingItem::setAppendString")) << text;
        QQuickFramebufferObject::Renderer* made = nullptr;
        EXPECT_NO_THROW(made = item->createRenderer()) << text;
        auto* renderer = dynamic_cast<HvCapturingHandler*>(made);
        ASSERT_NE(renderer, nullptr);
        item->adoptRendererForTest(nullptr);
        delete renderer;
    }
}

// A renderer that made its engine, as the first render with a sensor does.
struct RunningCapture {
    // The renderer makes its engine at the first frame with a sensor.
    explicit RunningCapture(bool makeEngine = true)
    {
        if (makeEngine)
            renderFirstFrame();
    }
    void renderFirstFrame()
    {
        provider.renderData.sensor = sensor;
        provider.renderData.size = QSize(64, 48);
        renderer.synchronizeFrom(nullptr, &provider, nullptr);
        renderer.render();
    }
    Scene& scene() { return *engine::sceneOf(renderer.ownedEngine()->scene()); }

    struct Provider : HvCapturingHandler::DataProvider {
        void updateRenderData() override {}
    } provider;
    boost::shared_ptr<ApiSensor> sensor = boost::make_shared<ApiSensor>();
    HvCapturingHandler renderer{true, std::nullopt};
};

// A scan that ends without a key frame (stopped right after its start)
// hands nothing over, and its engine is queued to the engine objects for
// deletion instead of being left behind; the page leaves for the gallery
// instead of waiting for a scan that never comes.
TEST_F(OutcomeTest, ScanWithoutKeyFramesReleasesItsEngine)
{
    RunningCapture capture;
    HvCapturingHandler& renderer = capture.renderer;
    ASSERT_TRUE(renderer.ownsEngine());
    item->adoptRendererForTest(&renderer);

    testsupport::ProcessLogCapture log;
    QSignalSpy finished(item.get(), &HvTrackingItem::scanningFinished);
    QSignalSpy announced(item.get(), &HvTrackingItem::sceneChanged);
    QSignalSpy left(item.get(), &HvTrackingItem::leaveDiscardGoToGallery);
    item->handleCapturedFrame(TrackingStepOutput(), CaptureEvent::ScanFinished | CaptureEvent::NoFrameProcessed);
    EXPECT_FALSE(renderer.ownsEngine()) << "taken out of the renderer";
    EXPECT_EQ(finished.count(), 0);
    ASSERT_GE(announced.count(), 1);
    EXPECT_EQ(announced.first().first().value<const TarnOperator*>(), nullptr) << "null before the engine goes";
    EXPECT_EQ(left.count(), 0) << "left from inside the frame's handling";
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.contains("TarnOperator Dtor.")) << "deleted by the engine objects";
    EXPECT_EQ(left.count(), 1) << "the page waits for a scan that never comes";
    item->adoptRendererForTest(nullptr);
}

// A stop-and-process whose steps fail (this build has no optimisation for
// them): the capture stops, and the scan is marked and saved; the page then
// returns to the gallery, where a new scan can start, instead of waiting for
// a result that never comes.
TEST_F(OutcomeTest, FailedPostCaptureStepsLeaveASavedScanAndReturnToTheGallery)
{
    RunningCapture capture;
    testsupport::OffscreenGlContext gl;
    ASSERT_TRUE(gl.valid());
    testsupport::TempDir home;
    const QString dataFolder = QString::fromStdString(home.path()) + "/Orbex/Data";
    ASSERT_TRUE(QDir().mkpath(dataFolder));
    HvGeneralResources::setDataFolderProvider([dataFolder] { return dataFolder; });
    testsupport::buildSyntheticScene(capture.scene(), {3, 10, CVD::ImageRef(32, 24), 1});
    capture.scene().mName = "Scene";
    item->adoptRendererForTest(&capture.renderer);
    item->setTracking(true);

    QSignalSpy finished(item.get(), &HvTrackingItem::scanningFinished);
    QSignalSpy toGallery(item.get(), &HvTrackingItem::leaveDiscardGoToGallery);
    emit apiItem->apiServerStopTrackingAndSpecialProcess("/nowhere/result.e57", "NoControl", 1.0f, false);
    EXPECT_FALSE(item->isTracking());
    item->handleCapturedFrame(TrackingStepOutput(), CaptureEvent::ScanFinished | CaptureEvent::NoFrameProcessed);
    const boost::shared_ptr<TarnOperator> scan = apiItem->generalResources()->getOperatorForScene(QString()).lock();
    ASSERT_TRUE(scan) << "handed to the engine objects";
    EXPECT_TRUE(scan->isSceneModified());
    EXPECT_EQ(scan->saveKind, 1);
    EXPECT_EQ(finished.count(), 0) << "the steps come first";

    QCoreApplication::processEvents(); // the queued steps, on this thread here
    EXPECT_EQ(toGallery.count(), 1);
    EXPECT_EQ(finished.count(), 0) << "no page shows the scan";
    EXPECT_EQ(QDir(dataFolder).entryList({"*.hv"}, QDir::Files).size(), 1) << "the scan was saved";
    EXPECT_FALSE(scan->isSceneModified());
    // A later outcome belongs to no request of this item.
    emit apiItem->generalResources()->postCaptureStepsFinished(true, "/nowhere/result.e57", true);
    EXPECT_EQ(toGallery.count(), 1);
    item->adoptRendererForTest(nullptr);
}

// A committed result: the scan went with it, the page returns to the gallery;
// a scan that could not be saved before the steps stays on the page.
TEST_F(OutcomeTest, CommittedPostCaptureResultLeavesForTheGallery)
{
    QSignalSpy finished(item.get(), &HvTrackingItem::scanningFinished);
    QSignalSpy toGallery(item.get(), &HvTrackingItem::leaveDiscardGoToGallery);
    emit apiItem->apiServerStopTrackingAndSpecialProcess("/data/result.e57", "NoControl", 1.0f, false);
    emit apiItem->generalResources()->postCaptureStepsFinished(true, "/data/result.e57", true);
    EXPECT_EQ(toGallery.count(), 1);
    EXPECT_EQ(finished.count(), 0);
    // A scan that could not even be saved stays on the page.
    emit apiItem->apiServerStopTrackingAndSpecialProcess("/data/result.e57", "NoControl", 1.0f, false);
    emit apiItem->generalResources()->postCaptureStepsFinished(false, "/data/result.e57", false);
    EXPECT_EQ(toGallery.count(), 1);
    EXPECT_EQ(finished.count(), 1);
}

// The stair-case members answer for the running engine. Without a renderer
// there is nothing; a renderer without an engine yet holds the settings (the
// page asks for the landings before the sensor has started) and hands them to
// the engine it makes.
TEST_F(OutcomeTest, StairCaseSettingsBeforeTheEngineReachIt)
{
    const QVariantList fiveZeros{0, 0, 0, 0, 0};
    QSignalSpy landingsChanged(item.get(), &HvTrackingItem::numStairCaseLandingsChanged);
    EXPECT_FALSE(item->setNumStairCaseLandings(2));
    EXPECT_FALSE(item->setStairCaseMinRange(400));
    EXPECT_EQ(landingsChanged.count(), 0);
    EXPECT_EQ(item->numStairCaseLandings(), -1);
    EXPECT_EQ(item->stairCaseMinRange(), -1);
    EXPECT_EQ(item->completedStairCaseLandings(), -1);
    EXPECT_EQ(item->planeClusters().toList(), fiveZeros);
    EXPECT_EQ(item->stairCaseStatus(), -1);
    EXPECT_EQ(item->stairCaseStatusString(), QString());

    RunningCapture capture(false);
    item->adoptRendererForTest(&capture.renderer);
    EXPECT_EQ(item->numStairCaseLandings(), -1) << "nothing set yet";
    EXPECT_TRUE(item->setNumStairCaseLandings(3));
    EXPECT_TRUE(item->setStairCaseMinRange(400));
    EXPECT_EQ(landingsChanged.count(), 1);
    EXPECT_EQ(item->numStairCaseLandings(), 3);
    EXPECT_EQ(item->stairCaseMinRange(), 400);
    EXPECT_EQ(item->completedStairCaseLandings(), 0);
    EXPECT_EQ(item->planeClusters().toList(), fiveZeros);
    EXPECT_EQ(item->stairCaseStatus(), -1) << "no verdict without an engine";

    capture.renderFirstFrame();
    ASSERT_NE(capture.renderer.ownedEngine(), nullptr);
    EXPECT_EQ(capture.scene().mTargetLandings, 3);
    EXPECT_EQ(capture.scene().mStairCaseMinRange, 400);
    item->adoptRendererForTest(nullptr);
}

// The landing target goes to the engine; a plane pick there shows in the
// clusters and the verdict once the pick's notifications arrive.
TEST_F(OutcomeTest, StairCaseMembersFollowTheRunningEngine)
{
    struct LivePartsForNewEngines {
        LivePartsForNewEngines()
        {
            engine::installTrackingPartsMaker([] { return std::make_unique<engine::LiveTrackingParts>(); });
        }
        ~LivePartsForNewEngines() { engine::installTrackingPartsMaker({}); }
    } liveParts;
    RunningCapture capture;
    ASSERT_NE(capture.renderer.ownedEngine(), nullptr);
    item->adoptRendererForTest(&capture.renderer);
    EXPECT_EQ(item->numStairCaseLandings(), 0);
    EXPECT_EQ(item->planeClusters().toList(), (QVariantList{0, 0, 0, 0, 0}));
    EXPECT_EQ(item->stairCaseStatus(), 0) << "not a stair-case scan";

    std::vector<std::string> order;
    const std::pair<void (HvTrackingItem::*)(), const char*> notifications[] = {
        {&HvTrackingItem::numStairCaseLandingsChanged, "landings"},
        {&HvTrackingItem::planeClustersChanged, "clusters"},
        {&HvTrackingItem::stairCaseStatusStringChanged, "status"},
        {&HvTrackingItem::stairCaseMinRangeChanged, "range"},
    };
    for (const auto& [signal, name] : notifications)
        QObject::connect(item.get(), signal, item.get(), [&order, name = name] { order.push_back(name); });
    // Any value is stored: 0 makes the scan an ordinary one.
    ASSERT_TRUE(item->setNumStairCaseLandings(0));
    EXPECT_EQ(order, (std::vector<std::string>{"landings", "clusters", "status"}));
    EXPECT_EQ(capture.scene().mTargetLandings, 0);
    order.clear();
    ASSERT_TRUE(item->setNumStairCaseLandings(1));
    EXPECT_EQ(order, (std::vector<std::string>{"landings", "clusters", "status"}));
    EXPECT_EQ(capture.scene().mTargetLandings, 1);
    EXPECT_EQ(item->stairCaseStatus(), 2);
    EXPECT_EQ(item->stairCaseStatusString(), QString("Some landing planes are missing."));
    EXPECT_EQ(item->completedStairCaseLandings(), 0);

    const TooN::Vector<3, float> up = TooN::makeVector(0.0f, 1.0f, 0.0f);
    capture.scene().addPlaneObservation(CameraPlane{up, 1500.0f}, TooN::SIM3<double>(), up);
    order.clear();
    item->handleCapturedFrame(TrackingStepOutput(), CaptureEvent::PlanePickDone | CaptureEvent::PlanePickSucceeded |
                                                        CaptureEvent::NoFrameProcessed);
    EXPECT_EQ(order, (std::vector<std::string>{"clusters", "status"}));
    EXPECT_EQ(item->planeClusters().toList(), (QVariantList{1, 0, 0, 0, 0}));
    EXPECT_EQ(item->completedStairCaseLandings(), 1);
    EXPECT_EQ(item->stairCaseStatus(), 1);
    EXPECT_EQ(item->property("stairCaseStatusString").toString(),
              QString("Scene is fullfills minimum requirement for optimization, though some walls are missing."));

    order.clear();
    ASSERT_TRUE(item->setStairCaseMinRange(-5));
    EXPECT_EQ(item->stairCaseMinRange(), -1);
    EXPECT_EQ(order, std::vector<std::string>{"range"});
    item->adoptRendererForTest(nullptr);
}

// A receiver of the change that throws an internal error (a QML binding
// reading an engine that failed): the value stays stored, the failure is
// logged in the program's own words and the setter answers false.
TEST_F(OutcomeTest, StairCaseSetterLogsAReceiverThatThrowsAndAnswersFalse)
{
    RunningCapture capture;
    item->adoptRendererForTest(&capture.renderer);
    const auto fail = [] { throw GSInternalException("binding failed"); };
    for (auto signal : {&HvTrackingItem::numStairCaseLandingsChanged, &HvTrackingItem::stairCaseMinRangeChanged})
        QObject::connect(item.get(), signal, item.get(), fail);
    testsupport::ProcessLogCapture log;
    const std::uint8_t level = Tlog::instance().level();
    Tlog::instance().setLevel(2); // the failure is a verbose line
    EXPECT_FALSE(item->setNumStairCaseLandings(4));
    EXPECT_FALSE(item->setStairCaseMinRange(300));
    Tlog::instance().setLevel(level);
    EXPECT_EQ(capture.scene().mTargetLandings, 4);
    EXPECT_EQ(capture.scene().mStairCaseMinRange, 300);
    EXPECT_TRUE(log.contains("bool HvTrackingItem::setNumStairCaseLandings(int) cought exception: binding failed"));
    EXPECT_TRUE(log.contains("bool HvTrackingItem::setStairCaseMinRange(int) cought exception: binding failed"));
    item->adoptRendererForTest(nullptr);
}

// The minimum range replaces the default "too close" limit of the guidance.
TEST_F(OutcomeTest, StairCaseMinimumRangeMovesTheTooCloseLimit)
{
    RunningCapture capture;
    item->adoptRendererForTest(&capture.renderer);
    TrackingStepOutput close = tracking(1);
    close.status = 0;
    close.meanDepth = 500.0f;
    item->handleCapturedFrame(close, CaptureEvent::NoFrameProcessed);
    EXPECT_EQ(item->getSceneFeedback(), SceneFeedbackQML::SCENE_FEEDBACK_tooClose) << "default limit 750 mm";
    ASSERT_TRUE(item->setStairCaseMinRange(400));
    EXPECT_EQ(capture.scene().mStairCaseMinRange, 400);
    item->handleCapturedFrame(close, CaptureEvent::NoFrameProcessed);
    EXPECT_EQ(item->getSceneFeedback(), SceneFeedbackQML::SCENE_FEEDBACK_none);
    ASSERT_TRUE(item->setStairCaseMinRange(-5));
    item->handleCapturedFrame(close, CaptureEvent::NoFrameProcessed);
    EXPECT_EQ(item->getSceneFeedback(), SceneFeedbackQML::SCENE_FEEDBACK_tooClose);
    item->adoptRendererForTest(nullptr);
}

// A driver with white balance, colour gain and exposure on stream 2 and a
// depth exposure; every setting it receives is noted.
class SettingsDriver : public capture_test::FakeDriver {
public:
    bool supportsWhiteBalance() override { return true; }
    void whiteBalance(float values[3]) override { std::copy(balance, balance + 3, values); }
    void setWhiteBalance(const float values[3]) override { std::copy(values, values + 3, balance); }
    bool supportsGain(int stream) override { return stream == 2; }
    void gain(int& value, int stream) override { value = stream == 2 ? gainValue : -1; }
    void setGain(int value, int stream) override
    {
        noted.push_back("gain " + std::to_string(value) + " @" + std::to_string(stream));
    }
    bool supportsExposure(int stream) override { return stream == 2; }
    void enableAutoExposure(int stream) override { noted.push_back("auto exposure @" + std::to_string(stream)); }
    void exposure(double& value, int) override { value = 8.5; }
    void setExposure(double value, int stream) override
    {
        noted.push_back("exposure " + std::to_string(value) + " @" + std::to_string(stream));
    }
    bool supportsDepthExposure() override { return true; }
    void depthExposure(double& value) override { value = 33.0; }
    void setDepthExposure(double value) override { noted.push_back("depth exposure " + std::to_string(value)); }
    void applyAutoExposureSetPoint() override { noted.push_back("reset auto exposure"); }

    float balance[3] = {4500.0f, 1.0f, 2.0f};
    int gainValue = 64;
    std::vector<std::string> noted;
};

TEST_F(OutcomeTest, CameraSettingsReachTheStartedDriverOnly)
{
    testsupport::ProcessLogCapture log;
    EXPECT_EQ(item->getCamDriverSetting(HvTrackingItem::ColorCamGain), QVariant(0));
    EXPECT_TRUE(log.contains("getCamDriverSetting(3) : No sensor!"));
    auto sensor = boost::make_shared<ApiSensor>();
    apiItem->trackingResources()->sensor = sensor;
    item->makeCamDriverSetting(HvTrackingItem::ColorCamGain, 10);
    EXPECT_TRUE(log.contains("makeCamDriverSetting(3) : No cam driver!"));

    auto driver = boost::make_shared<SettingsDriver>();
    sensor->driver = driver;
    EXPECT_TRUE(item->getCamDriverSetting(HvTrackingItem::AutoWhiteBalance).toBool());
    EXPECT_EQ(item->getCamDriverSetting(HvTrackingItem::WhiteBalanceValue).value<QVector3D>(), QVector3D(4500, 1, 2));
    EXPECT_EQ(item->getCamDriverSetting(HvTrackingItem::ColorCamGain).toInt(), 64) << "the colour stream's gain";
    EXPECT_DOUBLE_EQ(item->getCamDriverSetting(HvTrackingItem::DepthCamExposure).toDouble(), 33.0);
    EXPECT_EQ(item->getCamDriverSetting(HvTrackingItem::ColorCamAutoExposure), QVariant(0)) << "whatever the driver";

    item->makeCamDriverSetting(HvTrackingItem::WhiteBalanceValue, QVariant(QVector3D(5100.7f, 2.9f, -1.5f)));
    EXPECT_EQ(std::vector<float>(driver->balance, driver->balance + 3), (std::vector<float>{5100.0f, 2.0f, -1.0f}))
        << "truncated to whole values";
    item->makeCamDriverSetting(HvTrackingItem::WhiteBalanceValue, QVariant(QStringLiteral("warm")));
    EXPECT_EQ(std::vector<float>(driver->balance, driver->balance + 3), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    item->makeCamDriverSetting(HvTrackingItem::ColorCamGain, 12);
    item->makeCamDriverSetting(HvTrackingItem::ColorCamAutoExposure, 0);
    item->makeCamDriverSetting(HvTrackingItem::ColorCamExposure, 2.5);
    item->makeCamDriverSetting(HvTrackingItem::DepthCamExposure, 40.0);
    item->makeCamDriverSetting(HvTrackingItem::DepthCamResetAutoExposure, 0);
    item->makeCamDriverSetting(HvTrackingItem::ColorCamGainSupported, 1);
    item->makeCamDriverSetting(HvTrackingItem::DepthCamAutoExposure, 1);
    EXPECT_EQ(driver->noted, (std::vector<std::string>{"gain 12 @2", "auto exposure @2", "exposure 2.500000 @2",
                                                      "depth exposure 40.000000", "reset auto exposure"}));
    sensor->driver.reset();
}

// A RealSense camera as the connection list sees it; the boot wait of a
// new camera is held until the test lets the listing go on.
class HeldCameraList {
public:
    class Context : public cameraDrivers::CameraDriverContext {
    public:
        cameraDrivers::SensorDescription device;
        std::vector<cameraDrivers::SensorDescription> availableSensors() override { return {device}; }
        int32_t detectSensor(const std::string&) override { return 16; } // D435
    };

    HeldCameraList()
    {
        QSettings().clear();
        context.device.serial = "S1";
        context.device.colorResolutions = {{1280, 720}};
        context.device.depthResolutions = {{848, 480}, {1280, 720}};
        CameraConnections::Environment environment;
        environment.contextLookup = [this](const std::string& name, const std::string&) {
            return name == "Realsense" ? static_cast<cameraDrivers::CameraDriverContext*>(&context) : nullptr;
        };
        environment.bootSleep = [this](int) {
            std::unique_lock lock(mutex_);
            released_.wait(lock, [this] { return released; });
        };
        model = std::make_unique<CameraConnections>(environment);
    }
    ~HeldCameraList()
    {
        release();
        model.reset();
    }
    void release()
    {
        std::lock_guard lock(mutex_);
        released = true;
        released_.notify_all();
    }
    // A D435 plugged in; one whose serial cannot be read is not listed once
    // it has booted.
    void plugIn(bool readable)
    {
        DeviceConnectionEvent event;
        event.connected = 1;
        event.vendorId = 0x8086;
        event.productId = 0x0B07;
        event.devicePath = "_USB_PSEUDO_ID_1";
        event.serial = readable ? "S1" : "";
        model->onDeviceConnectionChanged(event);
    }

    Context context;
    std::unique_ptr<CameraConnections> model;
    bool released = false;

private:
    std::mutex mutex_;
    std::condition_variable released_;
};

bool processEventsUntil(const std::function<bool()>& holds)
{
    for (int i = 0; i < 2000 && !holds(); ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return holds();
}

// The scanning page opened before its camera is listed: while a listing is
// under way the page waits in its connecting state (to the automation
// socket: the sensor is starting); a camera listed then, or plugged in
// after the page showed that no camera is connected, is set up and started
// without the user; a listing without a camera ends in the camera error.
TEST_F(OutcomeTest, APageOpenedBeforeItsCameraIsListedTakesItUpOnceListed)
{
    struct Case {
        const char* name;
        bool listingUnderWay; // a camera is being listed when the page opens
        bool camera;          // and gets listed
    };
    const Case cases[] = {
        {"the start-up listing lists the camera", true, true},
        {"a listing that finds no camera", true, false},
        {"a camera plugged in after the error", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldCameraList cameras;
        HvTrackingResources::setCameraConnectionsProvider([&] { return cameras.model.get(); });
        HvTrackingResources* tracking = apiItem->trackingResources();
        tracking->setRealsenseContextLookup([&] { return &cameras.context; });
        int setUps = 0;
        // Sets up no driver: the taken-up camera's start fails, which shows
        // that a failure with the camera listed is not retried.
        tracking->setRealsenseSetUp([&](ApiSensor&, const cameraDrivers::RealsenseParams&, auto) { ++setUps; });
        item = std::make_unique<HvTrackingItem>();
        ASSERT_TRUE(item->attachToRootItem());
        QSignalSpy results(item.get(), &HvTrackingItem::cameraStartedStreamingResults);
        QSignalSpy restarts(item.get(), &HvTrackingItem::cameraStartRequested);
        QSignalSpy statuses(item.get(), &HvTrackingItem::camStreamStatusChanged);
        testsupport::ProcessLogCapture log;

        if (c.listingUnderWay)
            cameras.plugIn(c.camera);
        item->setActive(true);
        if (c.listingUnderWay) {
            ASSERT_TRUE(processEventsUntil([&] { return log.contains("the page waits for the camera list"); }));
            EXPECT_EQ(results.count(), 0) << "no camera error while the list is being made";
            EXPECT_EQ(apiItem->getAppState(), HvApiItem::APP_STARTING_SENSOR);
            ASSERT_GE(statuses.count(), 1);
            EXPECT_EQ(statuses.last().at(0).toInt(), -1) << "the page says that no camera is connected";
            cameras.release();
        } else {
            ASSERT_TRUE(processEventsUntil([&] { return results.count() == 1; }));
            EXPECT_FALSE(results.last().at(0).toBool());
            EXPECT_EQ(apiItem->getAppState(), HvApiItem::APP_CAMERA_CONNECTION_ERROR);
            cameras.release();
            cameras.plugIn(true);
        }
        if (c.camera) {
            // Taken up: chosen as the primary camera, set up and started.
            ASSERT_TRUE(processEventsUntil([&] {
                return setUps == 1 && restarts.count() == 1 && !results.isEmpty() &&
                       apiItem->getAppState() == HvApiItem::APP_CAMERA_CONNECTION_ERROR;
            })) << "set-ups " << setUps << ", restarts " << restarts.count();
            EXPECT_FALSE(results.last().at(0).toBool());
            EXPECT_EQ(cameras.model->getPrimary3DSensorIndexFromSetting(), 0) << "the listed camera is the primary one";
        } else {
            ASSERT_TRUE(processEventsUntil([&] { return results.count() == 1; }));
            EXPECT_FALSE(results.last().at(0).toBool());
            EXPECT_EQ(apiItem->getAppState(), HvApiItem::APP_CAMERA_CONNECTION_ERROR);
        }
        // Nothing further: the failed start of a listed camera stays failed.
        for (int i = 0; i < 40; ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(setUps, c.camera ? 1 : 0);
        EXPECT_EQ(restarts.count(), c.camera ? 1 : 0);
        item->setActive(false);
        item.reset();
        tracking->sensor.reset();
        HvTrackingResources::setCameraConnectionsProvider({});
    }
}

// A pause stops the capture and returns only once the sensor has stopped;
// on the GUI thread, which does the stopping, it refuses to wait.
TEST(LiveItemPause, WaitsForTheSensorStop)
{
    testsupport::guiApplication();
    HvTrackingItem::setRootItemLookup(nullptr);
    testsupport::ProcessLogCapture log;
    HvTrackingItem item; // no root item: activating it starts no sensor
    item.setActive(true);
    item.processCameraStartedStreamingResults(true, 640, 480);
    ASSERT_TRUE(item.getCameraIsStreaming());

    item.onAndroidPause();
    EXPECT_TRUE(log.contains("called on the GUI thread")) << "refused, not waited";

    std::atomic<bool> returned{false};
    std::thread pause([&] {
        item.onAndroidPause();
        returned = true;
    });
    auto stopQueued = [&] {
        const auto& commands = item.pendingCommands();
        return std::find(commands.begin(), commands.end(), CaptureCommandCode::EmergencyStop) != commands.end();
    };
    for (int i = 0; i < 500 && !stopQueued(); ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(stopQueued()) << "the pause asks for an emergency stop";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned) << "still waiting for the sensor";
    item.onStoppedSensorCapturing();
    pause.join();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(log.contains("did not stop within"));
}

} // namespace
