#include "ui/capture/live/HvCapturingHandler.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "testsupport/LogReader.h"
#include "tracking/engine/TarnOperator.h"

namespace {

// Stands in for the live scanning item: hands over a record and counts the
// callbacks.
struct FakeItem : HvCapturingHandler::DataProvider, HvCapturingHandler::RenderCallbacks {
    void updateRenderData() override
    {
        renderData.sensor = sensor;
        renderData.size = size;
        renderData.commands = std::move(commands);
        commands.clear();
    }
    void onFrameStart() override { ++starts; }
    void onCapturedFrame(const TrackingStepOutput& output, int events) override
    {
        ++frames;
        lastEvents = events;
        lastOutput = output;
    }

    boost::shared_ptr<ApiSensor> sensor;
    QSize size{640, 480};
    std::vector<int> commands;
    int starts = 0;
    int frames = 0;
    int lastEvents = -1;
    TrackingStepOutput lastOutput;
};

TEST(CapturingHandler, BadSizeSkipsTheRenderWithoutCallbacks)
{
    testsupport::ProcessLogCapture log;
    Tlog::instance().setLevel(2);
    HvCapturingHandler renderer(true, std::nullopt);
    FakeItem item;
    item.size = QSize(0, 480);
    item.commands = {CaptureCommandCode::DiscardScan};
    renderer.synchronizeFrom(nullptr, &item, &item);
    renderer.render();
    EXPECT_EQ(item.starts, 0);
    EXPECT_EQ(item.frames, 0);
    EXPECT_TRUE(log.contains(": bad size!"));
}

// A stop and a shot in one batch: the scan ends and the shot is never asked
// for. Without a capturing sensor no frame is processed.
TEST(CapturingHandler, StopThenShotInOneBatchOnlyFinishes)
{
    HvCapturingHandler renderer(true, std::nullopt);
    FakeItem item;
    item.sensor = boost::make_shared<ApiSensor>();
    renderer.synchronizeFrom(nullptr, &item, &item);
    renderer.render();
    ASSERT_EQ(item.frames, 1);
    EXPECT_EQ(item.lastEvents, CaptureEvent::NoFrameProcessed);
    ASSERT_TRUE(renderer.ownsEngine()) << "a sensor makes a capture runner with a new engine";
    TarnOperator* engine = renderer.ownedEngine();
    engine->modeWord.mode = static_cast<std::int32_t>(TrackingMode::Tracking);

    item.commands = {CaptureCommandCode::StopTracking, CaptureCommandCode::HiResShotFrom3DCamera,
                     CaptureCommandCode::DisableFrameProcessing};
    renderer.synchronizeFrom(nullptr, &item, &item);
    renderer.render();
    EXPECT_EQ(item.lastEvents, CaptureEvent::ScanFinished | CaptureEvent::NoFrameProcessed);
    EXPECT_NE(engine->pendingRequest(), static_cast<std::int32_t>(EngineRequest::HiResShotFromFrame));
    EXPECT_EQ(item.lastOutput.status, 0);
    EXPECT_EQ(item.lastOutput.indexOfPotentialLoopCloseFrame, -1);

    TarnOperator* taken = renderer.takeOwnedEngine();
    EXPECT_EQ(taken, engine);
    EXPECT_FALSE(renderer.ownsEngine());
    delete taken;
}

TEST(CapturingHandler, CommandsRunWithoutASensorAndUnpluggingStopsCallbacks)
{
    HvCapturingHandler renderer(true, std::nullopt);
    FakeItem item;
    item.commands = {CaptureCommandCode::StartTracking, CaptureCommandCode::HiResShotFromPhoto,
                     CaptureCommandCode::DiscardScan};
    renderer.synchronizeFrom(nullptr, &item, &item);
    renderer.render();
    EXPECT_EQ(item.lastEvents, CaptureEvent::DiscardScan | CaptureEvent::NoFrameProcessed);
    EXPECT_EQ(renderer.ownedEngine(), nullptr);

    renderer.unplug();
    renderer.synchronizeFrom(nullptr, &item, &item);
    renderer.render();
    EXPECT_EQ(item.frames, 1) << "an unplugged renderer calls nobody";
}

} // namespace
