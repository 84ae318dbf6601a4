// What the scene view item asks of the engine bridge (saves, exports, the
// optimisation, the analysis, the developer step), recorded by a stand-in
// bridge; its answers about the scan and its active coordinate system.

#include "ui/sceneview/HvSceneViewItem.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QSignalSpy>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "core/Tlog.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/Display.h"
#include "testsupport/GuiApplication.h"
#include "testsupport/LogReader.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvApiItem.h"

namespace {

// The bridge's request slots, by the same names and argument lists; each
// call is written down as text.
class RecordingBridge : public QObject {
    Q_OBJECT
public:
    // One line of text per call, in the order received, kept until delivered() takes them.
    std::vector<std::string> calls;
public slots:
    void saveScene(OutputTransformCode code, TarnSerializationFormat format)
    {
        calls.push_back("saveScene " + std::to_string(int(code)) + " " + std::to_string(int(format)));
    }
    bool saveSceneAs(QString path, OutputTransformCode code, QString format, SceneExportOptionsRaw options)
    {
        // Of the options only the output transform code is written down, so a change in another
        // option would not show in the expectations.
        calls.push_back("saveSceneAs " + path.toStdString() + " " + std::to_string(int(code)) + " " +
                        format.toStdString() + " options " + std::to_string(options.outputTransformCode));
        return true;
    }
    bool exportAnnotations(QString path, OutputTransformCode code, int filter, double unitScale, QString unitName)
    {
        // The unit scale is cut to a whole number: 1000.0 is recorded as 1000, and a fraction
        // would be lost.
        calls.push_back("exportAnnotations " + path.toStdString() + " " + std::to_string(int(code)) + " " +
                        std::to_string(filter) + " " + std::to_string(int(unitScale)) + " " + unitName.toStdString());
        return true;
    }
    void postProcessScene(int targetingMode, bool loopClosure, bool aprilTagTargets, bool scaleBars, bool overwrite,
                          int code, bool planes, bool background, bool levelling)
    {
        // Neighbouring flags are joined without spaces. In "-1 1100 3 101" the mode is -1, loop
        // closure and tag targets are on, scale bars and overwrite off, the code is 3, and planes
        // and levelling are on with background off.
        calls.push_back("postProcessScene " + std::to_string(targetingMode) + " " + std::to_string(loopClosure) +
                        std::to_string(aprilTagTargets) + std::to_string(scaleBars) + std::to_string(overwrite) +
                        " " + std::to_string(code) + " " + std::to_string(planes) + std::to_string(background) +
                        std::to_string(levelling));
    }
    void analyzePrincipalPlanes() { calls.push_back("analyzePrincipalPlanes"); }
    void debugDGOStep() { calls.push_back("debugDGOStep"); }
};

// Drives a real view item against the recording bridge. Requests end up in bridge_.calls, usage
// events in usage_ and progress signals in progress_. Tests call load() for a scan, act on item_,
// then read delivered() for what reached the bridge.
class SceneViewRequestsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::requireDisplay();
        testsupport::guiApplication();
        item_.setEngineRequestTarget(&bridge_);
        // The reporter is set on the class, not on one item, and captures this fixture. TearDown()
        // has to clear it, or a later item would write into a destroyed vector.
        HvSceneViewItem::setAnalyticsReporter(
            [this](const QString& event, const QString& value) { usage_.push_back((event + " " + value).toStdString()); });
        QObject::connect(&item_, &HvSceneViewItem::startProgress, [this](QString, bool, BusyProgressReason reason) {
            progress_.push_back("start " + std::to_string(reason));
        });
        QObject::connect(&item_, &HvSceneViewItem::stopProgress,
                         [this](BusyProgressReason reason) { progress_.push_back("stop " + std::to_string(reason)); });
    }
    void TearDown() override { HvSceneViewItem::setAnalyticsReporter(nullptr); }
    // Every call makes a new engine, so a test may load several times without carrying over scan
    // state. With zero key frames the synthetic builder is skipped and the scene stays empty.
    void load(int keyFrames = 3, int format = -1)
    {
        engine_ = boost::make_shared<TarnOperator>();
        testsupport::SyntheticSceneOptions options;
        options.keyFrames = keyFrames;
        options.cameraSize = CVD::ImageRef(32, 24);
        if (keyFrames > 0)
            testsupport::buildSyntheticScene(engine_->sceneModel(), options);
        engine_->sceneModel().mSerializationFormat = format;
        item_.onFileLoaded(engine_, SceneState{});
        // Tests start on system 3 with no unsaved changes. The flag is cleared last, so whatever
        // the steps above did to it does not count.
        item_.setActiveCoordSystemWithoutUnsavedChange(3);
        engine_->setSceneModified(false);
    }
    // Requests are queued, so the event loop must run before they appear in the record. The swap
    // empties the record, and each expectation sees just the calls since the previous one.
    std::vector<std::string> delivered()
    {
        QCoreApplication::processEvents();
        std::vector<std::string> calls;
        calls.swap(bridge_.calls);
        return calls;
    }

    // The bridge and the two records are declared ahead of item_ and so are destroyed after it.
    // The item's signal handlers write to progress_ and must not outlive it.
    RecordingBridge bridge_;
    std::vector<std::string> usage_;
    std::vector<std::string> progress_;
    HvSceneViewItem item_;
    boost::shared_ptr<TarnOperator> engine_;
};

// With system 3 active, a request for code 4 reaches the bridge as 3, just like a save without a
// code.
TEST_F(SceneViewRequestsTest, SavesAndExportsQueueTheResolvedCoordinateSystem)
{
    load(3, SerializeHv);
    item_.saveScene();
    item_.saveScene(4);
    EXPECT_EQ(delivered(), (std::vector<std::string>{"saveScene 3 5", "saveScene 3 5"}));
    load(3, SerializeHvLight);
    item_.saveScene();
    EXPECT_EQ(delivered(), (std::vector<std::string>{"saveScene 3 16"}));

    testsupport::ProcessLogCapture log;
    SceneExportOptionsRaw options;
    options.outputTransformCode = 4;
    item_.exportSceneAs("p", "ext", options);
    // The log keeps the code as it was asked for, 4, while the queued call below carries the
    // resolved 3. The options also keep their own 4.
    EXPECT_TRUE(log.contains("Export scene as (p, ext, 4)."));
    item_.saveSceneAs("q", ".hv", 4);
    EXPECT_TRUE(log.contains("Save scene as (q, .hv, 4)."));
    item_.exportAnnotations("notes.json", 2, 1000.0, "m");
    EXPECT_EQ(delivered(), (std::vector<std::string>{"saveSceneAs p 3 ext options 4", "saveSceneAs q 3 .hv options 0",
                                                     "exportAnnotations notes.json 3 2 1000 m"}));
    // The list covers the whole test, as nothing empties usage_. The light format is counted as HV
    // too, and the annotation export has an empty value, which leaves the trailing space.
    EXPECT_EQ(usage_, (std::vector<std::string>{"Save_Scene HV", "Save_Scene HV", "Save_Scene HV",
                                                "Export_Scene_As ext", "Save_Scene_As HV", "Export_Annotations "}));
    // Six requests were counted but five starts are expected. No stop is among them: the queued
    // call returning does not end the indication, onSceneSaved() does.
    EXPECT_EQ(progress_, (std::vector<std::string>{"start 2", "start 2", "start 2", "start 2", "start 2"}));
    item_.onSceneSaved();
    EXPECT_EQ(progress_.back(), "stop 2");
}

// The item is used without load(). Requests return quietly and status questions give neutral
// answers, but asking for a coordinate system matrix throws.
TEST_F(SceneViewRequestsTest, WithoutAScanNothingIsQueuedShownOrCounted)
{
    item_.saveScene();
    item_.exportSceneAs("p", "ext", SceneExportOptionsRaw());
    item_.exportAnnotations("p", 0, 1.0, "mm");
    item_.exportAprilTagPositions("p.csv", SceneExportOptionsRaw());
    EXPECT_TRUE(delivered().empty());
    EXPECT_TRUE(usage_.empty());
    EXPECT_TRUE(progress_.empty());

    EXPECT_FALSE(item_.isProcessed());
    EXPECT_TRUE(item_.getIsOKForOptimize());
    EXPECT_FALSE(item_.getSceneHasUnsavedChanges());
    EXPECT_EQ(item_.getNumberOfQuinces(), 0);
    EXPECT_EQ(item_.getNumberOfGoodPointsInScene(), 0);
    EXPECT_EQ(item_.sceneNumBadFrames(), 0);
    EXPECT_EQ(item_.numAppendableFrames(), 0);
    EXPECT_FALSE(item_.isTrackingPoseGraphOk());
    EXPECT_FALSE(item_.hasPrincipalPlaneAnalysis());
    EXPECT_TRUE(item_.sceneCaption().isEmpty());
    EXPECT_THROW(item_.getCoordSystemMatrix(0), GSInternalException);
    // The stored code is read; a write needs a scan.
    item_.setActiveCoordSystem(5);
    EXPECT_EQ(item_.activeCoordSystem(), 0);
}

// The call passes neither the tag mode nor a coordinate system. The tag flag comes from the
// property and code 3 from the active system that load() set.
TEST_F(SceneViewRequestsTest, TheOptimisationCarriesTheViewsSettings)
{
    load();
    item_.setProperty("targetingAprilTagMode", true);
    item_.postProcess(true, false, -1, true, false, true);
    EXPECT_EQ(delivered(), (std::vector<std::string>{"postProcessScene -1 1100 3 101"}));
    EXPECT_EQ(progress_, (std::vector<std::string>{"start 3"}));

    QSignalSpy changed(&item_, &HvSceneViewItem::activeCoordSystemChanged);
    QSignalSpy processed(&item_, &HvSceneViewItem::processedChanged);
    // Success with control targets moves the active system from 3 to 2 without marking the scan as
    // changed.
    item_.onPostProcFinished(false, true);
    EXPECT_EQ(item_.activeCoordSystem(), 2);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(processed.count(), 1);
    EXPECT_FALSE(item_.getSceneHasUnsavedChanges());
    EXPECT_EQ(progress_.size(), 1u) << "the indication waits for the first frame of the result";
    // Emitted by hand in place of real frames. The second emission shows that the stop is sent
    // once and not for each later frame.
    emit item_.renderingFinished();
    emit item_.renderingFinished();
    EXPECT_EQ(progress_, (std::vector<std::string>{"start 3", "stop 3"}));
    item_.onPostProcFinished(true, true);
    EXPECT_EQ(changed.count(), 1) << "already on the control targets";
}

TEST_F(SceneViewRequestsTest, ARefusedRequestEndsItsProgress)
{
    // A bridge without the slots: the call by name fails, and the indication
    // must not stay up for good.
    QObject bare;
    // This replaces the recording bridge from SetUp(), so the progress record is the evidence
    // here. Each request must add a start and, at once, a stop with the same reason.
    item_.setEngineRequestTarget(&bare);
    load();
    item_.postProcess(false, false, 0, false, false, false);
    item_.saveScene();
    item_.doPrincipalPlaneAnalysis();
    EXPECT_EQ(progress_, (std::vector<std::string>{"start 3", "stop 3", "start 2", "stop 2", "start 9", "stop 9"}));
}

TEST_F(SceneViewRequestsTest, TheAnalysisSwitchesToTheAutodetectedSystemUnlessTargetsOrUserAreShown)
{
    struct Case {
        int active;
        int after;
        bool unsaved;
    };
    // Codes 0, 4 and 6 give way to 5 and mark the scan as changed; 2 and 3 stay and leave it
    // unmarked. Each case loads afresh, so an earlier case's mark cannot leak into the next.
    for (const Case& c : {Case{0, 5, true}, Case{4, 5, true}, Case{6, 5, true}, Case{2, 2, false}, Case{3, 3, false}}) {
        load();
        item_.setActiveCoordSystemWithoutUnsavedChange(c.active);
        EXPECT_FALSE(item_.getSceneHasUnsavedChanges());
        item_.doPrincipalPlaneAnalysis();
        item_.onPrincipalPlaneAnalysisFinished(true);
        EXPECT_EQ(item_.activeCoordSystem(), c.after) << c.active;
        EXPECT_EQ(item_.getSceneHasUnsavedChanges(), c.unsaved) << c.active;
    }
    // One analysis request per case: the switch depends on the active system, the request does
    // not.
    EXPECT_EQ(delivered().size(), 5u);
    item_.setActiveCoordSystemWithoutUnsavedChange(0);
    // Starting from 0, success would switch to 5, as the first case showed, so staying on 0 is due
    // to the failure flag.
    item_.onPrincipalPlaneAnalysisFinished(false);
    EXPECT_EQ(item_.activeCoordSystem(), 0) << "a failed analysis changes nothing";
}

TEST_F(SceneViewRequestsTest, TheScansAnswersAndItsCoordinateSystems)
{
    load(3);
    EXPECT_EQ(item_.getNumberOfQuinces(), 3);
    EXPECT_GT(item_.getNumberOfGoodPointsInScene(), 0);
    EXPECT_TRUE(item_.isTrackingPoseGraphOk());
    // A default QMatrix4x4 is the identity.
    EXPECT_EQ(item_.getCoordSystemMatrix(4), QMatrix4x4());
    EXPECT_EQ(item_.getCoordSystemMatrix(7), QMatrix4x4());

    item_.setActiveCoordSystem(3);
    EXPECT_FALSE(item_.getSceneHasUnsavedChanges()) << "the same code changes nothing";
    item_.setActiveCoordSystem(0);
    EXPECT_TRUE(item_.getSceneHasUnsavedChanges());

    // The engine is cropping: the walk over the key frames is not taken.
    engine_->busyState().acquire();
    // The scan still has its three key frames; 0 here means no answer for now. Callers cannot tell
    // it from an empty scan by the number alone.
    EXPECT_EQ(item_.getNumberOfQuinces(), 0);
    EXPECT_FALSE(item_.isTrackingPoseGraphOk());
    engine_->busyState().release();

    // The switch to system 0 left the scan marked as changed, which would hide whether the caption
    // marks it.
    engine_->setSceneModified(false);
    item_.setSceneCaption("Hall");
    EXPECT_EQ(item_.sceneCaption(), QString("Hall"));
    EXPECT_TRUE(item_.getSceneHasUnsavedChanges());
    engine_->setSceneModified(false);
    item_.setSceneCaption("Hall");
    EXPECT_FALSE(item_.getSceneHasUnsavedChanges()) << "the same caption changes nothing";

    load(0);
    EXPECT_FALSE(item_.isTrackingPoseGraphOk()) << "no key frames: nothing to append to";
}

TEST_F(SceneViewRequestsTest, AppendableFramesComeFromTheBridgesScan)
{
    QQuickWindow window;
    HvApiItem api;
    api.setParentItem(window.contentItem());
    // The provider belongs to the class and refers to the local api, so it is reset before the
    // test returns.
    HvSceneViewItem::setRootItemProvider([&] { return &api; });
    ASSERT_TRUE(item_.attachToApi());
    load();
    EXPECT_EQ(item_.numAppendableFrames(), 1) << "the bridge dropped the shown scan";
    HvSceneViewItem::setRootItemProvider(nullptr);
}

TEST_F(SceneViewRequestsTest, TheDeveloperControls)
{
    Tlog::instance().setLevel(2);
    testsupport::ProcessLogCapture log;
    item_.onNextSelectedQuince();
    EXPECT_TRUE(log.contains("onNextSelectedQuince(): No Scene!"));
    load(3);
    std::vector<int> indices;
    for (int i = 0; i < 4; ++i) {
        item_.onNextSelectedQuince();
        indices.push_back(item_.selectedQuinceIndex());
    }
    // Four steps over three key frames: the selection passes the last index and becomes -1, no
    // selection, before starting over. The log names the last index, 2, rather than the count.
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, -1}));
    EXPECT_TRUE(log.contains("onNextSelectedQuince() 2 of 2"));
    EXPECT_TRUE(log.contains("onNextSelectedQuince() -1 of 2"));

    // The scan lost its key frames under the selection: no division by zero.
    item_.onNextSelectedQuince();
    // The step before this moved the selection from -1 back to 0, so an index is held when the
    // empty scan arrives.
    load(0);
    item_.onNextSelectedQuince();
    EXPECT_EQ(item_.selectedQuinceIndex(), -1);

    const bool before = item_.drawDebugGraphics3D();
    // Toggling twice must restore the value read before, whatever the default is.
    item_.onToggleDrawDebugGraphics3D();
    item_.onToggleDrawDebugGraphics3D();
    EXPECT_EQ(item_.drawDebugGraphics3D(), before);
    item_.onDebugDGOStep();
    EXPECT_EQ(delivered(), (std::vector<std::string>{"debugDGOStep"}));
    EXPECT_FALSE(item_.debugSceneRenderFrameTimeInMsAvailable());
}

} // namespace

#include "scene_view_requests_test.moc"
