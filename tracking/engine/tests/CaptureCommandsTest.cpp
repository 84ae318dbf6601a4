/*
 * Runs batches of capture commands and single frames against an engine built from fakes, then
 * reads the outcome off the engine's pending request, its parameters and the returned event bits.
 * Tests that use the fixture's engine lend it to the runner with attachEngine, and most take it
 * back with takeEngine before teardown. A CaptureRendererState is passed to each batch and carries
 * the append record and switches from one batch to the next. The later tests leave the command
 * path and check which engines the runner destroys, what runFrame copies into its output, and that
 * an exception from a frame does not spoil the next one.
 */
#include <gtest/gtest.h>

#include "core/GSException.h"
#include "tracking/engine/CaptureRunner.h"
#include "tracking/engine/tests/EngineTestSupport.h"

using namespace enginetest;

namespace {

class CaptureCommandsTest : public EngineStateTest {
protected:
    void SetUp() override
    {
        EngineStateTest::SetUp();
        auto overlay = std::make_unique<FakeOverlay>();
        // The plain pointer has to be taken before the move, since the local unique_ptr is empty
        // afterwards. It is valid only as long as the runner that received the overlay keeps it.
        overlay_ = overlay.get();
        runner = std::make_unique<CaptureRunner>(std::move(overlay));
        engineT = std::make_unique<EngineUnderTest>();
        // The maker captures this fixture and hands out a pointer to helperCalls, so it must not
        // stay installed once the fixture is gone; TearDown removes it first.
        engine::installSceneHelpersMaker([this] { return std::make_shared<FakeHelpers>(&helperCalls); });
    }
    void TearDown() override
    {
        engine::installSceneHelpersMaker(nullptr);
        // The runner goes before the engine because it may still hold the plain pointer given to
        // attachEngine, for instance when a failed assertion ended a test early.
        runner.reset();
        engineT.reset();
        EngineStateTest::TearDown();
    }
    TarnOperator& engine() { return *engineT->engine; }
    // Builds commands with an empty string argument; only the photo commands in these tests carry
    // a path, and they are written out by hand. Callers keep the result in a named variable
    // because runCaptureCommands empties the batch it is given.
    static std::vector<QueuedCaptureCommand> batchOf(std::initializer_list<CaptureCommand> codes)
    {
        std::vector<QueuedCaptureCommand> batch;
        for (CaptureCommand c : codes)
            batch.push_back({c, {}});
        return batch;
    }

    FakeOverlay* overlay_ = nullptr;
    std::unique_ptr<CaptureRunner> runner;
    std::unique_ptr<EngineUnderTest> engineT;
    std::vector<std::string> helperCalls;
    CaptureRendererState state;
};

TEST_F(CaptureCommandsTest, StopThenPickPlaneFinishesAndSkipsThePick)
{
    runner->attachEngine(&engine());
    // Writing the mode word directly makes the engine count as tracking without running any
    // frames, so the stop has a scan to end.
    engine().modeWord.mode = static_cast<int>(TrackingMode::Tracking);
    auto batch = batchOf({CaptureCommand::StopTracking, CaptureCommand::PickPlane});
    const int events = runCaptureCommands(runner.get(), batch, state);
    // Bit 0x1 reports the finished scan. The pick behind the stop adds no bit and must not replace
    // the request that the stop posted.
    EXPECT_EQ(events, 0x1);
    EXPECT_TRUE(batch.empty());
    EXPECT_EQ(engine().pendingRequest(), 3);  // the scan end asks for idle, not for a pick
    EXPECT_EQ(engine().trackingStatus, 0);
    EXPECT_NE(std::find(engineT->parts->calls.begin(), engineT->parts->calls.end(), "logRelocalizerStatistics"),
              engineT->parts->calls.end());
    EXPECT_EQ(helperCalls, (std::vector<std::string>{"beginDepth", "end"}));  // no key frames: no weight pass
    runner->takeEngine();
}

TEST_F(CaptureCommandsTest, OnlyTheFirstStartOfABatchRuns)
{
    runner->attachEngine(&engine());
    auto batch = batchOf({CaptureCommand::StartTracking, CaptureCommand::StartTracking});
    runCaptureCommands(runner.get(), batch, state);
    // A plain start posts request 4, whereas a start that finds an append record posts 6, as the
    // resume test shows.
    EXPECT_EQ(engine().pendingRequest(), 4);
    EXPECT_TRUE(engine().aprilTagScanning);
    // The state is left at its defaults here, which gives -1, -1. With enableHighResATDetection
    // switched on, the resume test gets 800, 600 instead.
    EXPECT_EQ(engine().aprilTagScanParams, (std::array<std::int32_t, 2>{-1, -1}));
    runner->takeEngine();
}

// A stop that comes before the frames took up its start ends the scan as
// one that tracks: in the start's own batch, in the next one, for a resume
// of an append, and with the first key frame made but tracking not begun.
// The engine is asked back to idle, so no scan begins after its stop.
TEST_F(CaptureCommandsTest, AStopBeforeTheStartWasTakenUpFinishesTheScan)
{
    // One key frame is enough to make index 0 of the append case a valid place to resume.
    engineT->scene->add();
    runner->attachEngine(&engine());
    using C = CaptureCommand;
    struct Case {
        const char* name;
        std::vector<std::vector<C>> batches;
        bool append;
        bool modelMade; // the first key frame made, tracking from the next frame
    };
    const Case cases[] = {
        {"one batch", {{C::StartTracking, C::StopTracking}}, false, false},
        {"next batch", {{C::StartTracking}, {C::StopTracking}}, false, false},
        {"append", {{C::StartTracking}, {C::StopTracking}}, true, false},
        {"model made", {{C::StartTracking}, {C::StopTracking}}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one engine, and each leaves StopToIdle pending. Clearing it keeps a case
        // from passing, or blocking its own start, on the request of the case before.
        engine().postRequest(EngineRequest::None);
        if (c.append)
            state.appendRecord = AppendRecord{&engine(), 0, false};
        // Overwritten by each batch, so the check after the loop sees only the last one, which is
        // the batch holding the stop.
        int events = 0;
        for (const std::vector<C>& codes : c.batches) {
            // Imitates the frames between the two batches: they would have taken up the start and
            // made the first key frame, leaving StartTracking pending. It is posted just before
            // the stop's batch, so the stop meets that state.
            if (c.modelMade && codes.front() == C::StopTracking)
                engine().postRequest(EngineRequest::StartTracking);
            auto batch = batchOf({});
            for (C code : codes)
                batch.push_back({code, {}});
            events = runCaptureCommands(runner.get(), batch, state);
        }
        EXPECT_EQ(events, 0x1) << "the stop's batch finishes the scan";
        EXPECT_EQ(engine().pendingRequest(), static_cast<std::int32_t>(EngineRequest::StopToIdle));
    }
    // An idle engine with no start under way: a stop is no end.
    engine().postRequest(EngineRequest::None);
    auto batch = batchOf({C::StopTracking});
    EXPECT_EQ(runCaptureCommands(runner.get(), batch, state), 0);
    EXPECT_EQ(engine().pendingRequest(), 0);
    runner->takeEngine();
}

TEST_F(CaptureCommandsTest, StartWithAnAppendRecordResumesOnce)
{
    engineT->scene->add();
    // The second key frame has no rotation and a translation of -500 in z. The inverse of such a
    // pose has +500, which is the value expected in resumePosition[2] below.
    engineT->scene->add(TooN::SIM3<double>(TooN::SO3<double>(), TooN::makeVector(0.0, 0.0, -500.0), 1.0));
    runner->attachEngine(&engine());
    // The record names the engine, key frame index 1 and the option true; the last two reappear as
    // resumeQuinceIndex and resumeOption.
    state.appendRecord = AppendRecord{&engine(), 1, true};
    state.enableHighResATDetection = true;
    auto batch = batchOf({CaptureCommand::StartTracking});
    runCaptureCommands(runner.get(), batch, state);
    EXPECT_EQ(engine().pendingRequest(), 6);
    // The start uses the record up, so a later start cannot resume from it a second time.
    EXPECT_FALSE(state.appendRecord.has_value());
    EXPECT_EQ(engine().resumeQuinceIndex, 1);
    EXPECT_TRUE(engine().resumeOption);
    EXPECT_DOUBLE_EQ(engine().resumePosition[2], 500.0);
    EXPECT_EQ(engine().aprilTagScanParams, (std::array<std::int32_t, 2>{800, 600}));
    // The next start posts nothing while the resume request is pending.
    batch = batchOf({CaptureCommand::StartTracking});
    runCaptureCommands(runner.get(), batch, state);
    EXPECT_EQ(engine().pendingRequest(), 6);
    runner->takeEngine();
}

TEST_F(CaptureCommandsTest, ResumeAtTheKeyFrameCountThrowsAndPostsNothing)
{
    engineT->scene->add();
    runner->attachEngine(&engine());
    // With one key frame the only valid index is 0, so 1 is the first value out of range. The
    // check has to come before the request is posted, or the engine would be left with a resume it
    // cannot carry out.
    EXPECT_THROW(runner->resumeAtQuince(1, false), GSInternalException);
    EXPECT_EQ(engine().pendingRequest(), 0);
    runner->takeEngine();
}

TEST_F(CaptureCommandsTest, InactiveCommandsAndEventCodes)
{
    runner->attachEngine(&engine());  // idle: not active
    auto batch = batchOf({CaptureCommand::HiResShotWith3DCam, CaptureCommand::PickAnnotation,
                          CaptureCommand::DiscardToGallery, CaptureCommand::EmergencyStop, CaptureCommand::EndCapture,
                          CaptureCommand::TrackingFlagOn, CaptureCommand::EstimatePlaneOn});
    // The shot and the pick need an active engine, so they post nothing while it is idle. The
    // discard and end codes still report their bits, 0xD0 together, and the two flag commands take
    // effect regardless of the mode.
    EXPECT_EQ(runCaptureCommands(runner.get(), batch, state), 0x10 | 0x40 | 0x80);
    EXPECT_EQ(engine().pendingRequest(), 0);
    EXPECT_TRUE(state.trackingFlag);
    EXPECT_TRUE(engine().estimatePlaneDuringTracking);

    // The same engine now counts as active, so a photo command goes through: it posts request 12
    // and hands its path to the engine.
    engine().modeWord.mode = static_cast<int>(TrackingMode::Tracking);
    batch = {{CaptureCommand::HiResShotFromTabletCam, "/tmp/photo.jpg"}};
    runCaptureCommands(runner.get(), batch, state);
    EXPECT_EQ(engine().pendingRequest(), 12);
    EXPECT_EQ(engine().photoPath, "/tmp/photo.jpg");
    runner->takeEngine();
}

TEST_F(CaptureCommandsTest, WithoutARunnerCommandsOnlyLog)
{
    auto batch = batchOf({CaptureCommand::StartTracking, CaptureCommand::StopTracking, CaptureCommand::PickPlane,
                          CaptureCommand::EstimatePlaneOff, CaptureCommand::DiscardToSceneView});
    // The remaining bit 0x20 belongs to the discard. The stop reports no 0x1, because without a
    // runner there is no scan to finish.
    EXPECT_EQ(runCaptureCommands(nullptr, batch, state), 0x20);
    // Photo codes too: the renderer runs its batch every frame, sensor or not.
    batch = {{CaptureCommand::AttachPhotoToLastAnnotation, "/tmp/a.jpg"},
             {CaptureCommand::HiResShotFromTabletCam, "/tmp/b.jpg"},
             {CaptureCommand::EndCapture, ""}};
    EXPECT_EQ(runCaptureCommands(nullptr, batch, state), 0x80);
    EXPECT_TRUE(batch.empty());
}

TEST_F(CaptureCommandsTest, OwnedEnginesAreReplacedAttachedOnesKept)
{
    int destroyed = 0;
    // Each scene counts its own destruction, which lets the test see an engine die without holding
    // a pointer to it.
    engine::installEngineSceneMaker([&destroyed] {
        auto scene = std::make_unique<FakeScene>();
        scene->destroyedCount = &destroyed;
        return scene;
    });
    runner->newEngine();
    EXPECT_TRUE(runner->ownsEngine());
    // Making a new engine destroys the owned one before it, so the count goes to 1; attaching a
    // foreign engine then destroys the second, for a count of 2.
    runner->newEngine();
    EXPECT_EQ(destroyed, 1);
    engine().modeWord.mode = static_cast<int>(TrackingMode::Tracking);
    runner->attachEngine(&engine());
    EXPECT_EQ(destroyed, 2);
    EXPECT_FALSE(runner->ownsEngine());
    // Attaching also puts the engine back to idle, although its mode was set to Tracking just
    // before.
    EXPECT_EQ(engine().trackingMode(), TrackingMode::Idle);
    runner.reset();  // the attached engine stays alive
    EXPECT_EQ(engine().numQuinces(), 0);
    // The maker refers to the local counter, so it has to be removed before this test returns.
    engine::installEngineSceneMaker(nullptr);
}

TEST_F(CaptureCommandsTest, RunFrameFillsTheOutput)
{
    runner->attachEngine(&engine());
    // Added after the attach on purpose: numQuinces is 1 below, so the count is read when the
    // frame runs and not when the engine is attached.
    engineT->scene->add();
    ProcessedRGBDImage frame = makeFrame(CVD::ImageRef(64, 48));
    FrameAnalysisStats stats;
    // The first setting, 3, arrives as relocalizerMode, and the only false among the flags arrives
    // as do6DofPosePrediction.
    const TrackingStepOutput out = runner->runFrame(frame, UiFrameSettings{3, 4, true, false, true}, &stats);
    EXPECT_EQ(out.status, 0);  // idle
    EXPECT_FLOAT_EQ(out.meanDepth, 900.0f);
    EXPECT_EQ(out.depthAtCenterMm, 850);
    EXPECT_EQ(out.numQuinces, 1);
    EXPECT_EQ(out.numPoints, 1234);
    EXPECT_EQ(out.numActiveRelocFrames, 3);
    EXPECT_EQ(out.numSuccessfulRelocs, 2);
    EXPECT_EQ(out.threeDCam2DImageTexNum, 7);
    EXPECT_EQ(out.imageTexWidth, 64);
    EXPECT_EQ(out.indexOfPotentialLoopCloseFrame, -1);
    EXPECT_EQ(engine().frameSettings.relocalizerMode, 3);
    EXPECT_FALSE(engine().frameSettings.do6DofPosePrediction);
    runner->takeEngine();
}

TEST_F(CaptureCommandsTest, FailingStepLeavesTheRunnerUsable)
{
    runner->attachEngine(&engine());
    ProcessedRGBDImage frame = makeFrame(CVD::ImageRef(64, 48));
    FrameAnalysisStats stats;
    ProcessedRGBDImage depthless = makeFrame(CVD::ImageRef(64, 48));
    depthless.mDepth.reset();  // not an internal error: the renderer catches std::exception
    EXPECT_THROW(runner->runFrame(depthless, UiFrameSettings{}, &stats), std::exception);
    engine().postRequest(EngineRequest::StartTracking);  // the tracking handler is not there yet
    EXPECT_THROW(runner->runFrame(frame, UiFrameSettings{}, &stats), std::exception);
    // Replaces the start request, so the next frame takes the idle path on the same runner and
    // engine. Its status of 0 shows that neither exception left anything behind that stops a
    // frame.
    engine().postRequest(EngineRequest::StopToIdle);
    const TrackingStepOutput out = runner->runFrame(frame, UiFrameSettings{}, &stats);
    EXPECT_EQ(out.status, 0);
    runner->takeEngine();
}

} // namespace
