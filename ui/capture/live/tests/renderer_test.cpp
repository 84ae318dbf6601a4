// GLEW before the Qt headers that bring in the system GL header.
#include <GL/glew.h>

#include "ui/capture/live/HvCapturingHandler.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "capture/CapturePipeline.h"
#include "capture/SensorCapture.h"
#include "capture/tests/CaptureTestSupport.h"
#include "core/InternalError.h"
#include "core/ThreadPool.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "testsupport/Display.h"
#include "testsupport/GlContext.h"
#include "testsupport/LogReader.h"
#include "tracking/engine/TarnOperator.h"
#include "tracking/engine/tests/EngineFakes.h"

namespace {

// Stands in for the live scanning item: hands over a record and counts the
// callbacks.
struct FakeItem : HvCapturingHandler::DataProvider, HvCapturingHandler::RenderCallbacks {
    // The commands are moved out and the vector cleared, so a batch reaches the renderer once and
    // a later synchronizeFrom() without new commands delivers none.
    void updateRenderData() override
    {
        renderData.sensor = sensor;
        renderData.size = size;
        renderData.commands = std::move(commands);
        commands.clear();
    }
    void onFrameStart() override { ++starts; }
    // Keeps a copy of the outcome, so the tests can inspect it after render() has returned.
    void onCapturedFrame(const TrackingStepOutput& output, int events) override
    {
        ++frames;
        lastEvents = events;
        lastOutput = output;
    }

    // Null unless a test sets it, which stands for no camera at all.
    boost::shared_ptr<ApiSensor> sensor;
    QSize size{640, 480};
    std::vector<int> commands;
    int starts = 0;
    int frames = 0;
    // Starts at -1 because 0 is a real result: a processed frame with no event.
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
    // A pending command makes the check stricter: even a discard causes no callback when the size
    // is unusable.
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
    // This sensor exists but has no driver and is not capturing. That is enough for the renderer
    // to make a runner and an engine, but not for a frame to be processed.
    item.sensor = boost::make_shared<ApiSensor>();
    renderer.synchronizeFrom(nullptr, &item, &item);
    renderer.render();
    ASSERT_EQ(item.frames, 1);
    EXPECT_EQ(item.lastEvents, CaptureEvent::NoFrameProcessed);
    ASSERT_TRUE(renderer.ownsEngine()) << "a sensor makes a capture runner with a new engine";
    TarnOperator* engine = renderer.ownedEngine();
    // No frame arrives to bring the engine into tracking, so the mode is written directly; the
    // stop below then has a scan to finish.
    engine->modeWord.mode = static_cast<std::int32_t>(TrackingMode::Tracking);

    // The order matters: the stop comes before the shot within the same batch, so the shot finds
    // the scan already ended.
    item.commands = {CaptureCommandCode::StopTracking, CaptureCommandCode::HiResShotFrom3DCamera,
                     CaptureCommandCode::DisableFrameProcessing};
    renderer.synchronizeFrom(nullptr, &item, &item);
    renderer.render();
    // Events are flags joined by a bitwise or, and the equality also proves that no further flag
    // was set.
    EXPECT_EQ(item.lastEvents, CaptureEvent::ScanFinished | CaptureEvent::NoFrameProcessed);
    EXPECT_NE(engine->pendingRequest(), static_cast<std::int32_t>(EngineRequest::HiResShotFromFrame));
    EXPECT_EQ(item.lastOutput.status, 0);
    EXPECT_EQ(item.lastOutput.indexOfPotentialLoopCloseFrame, -1);

    // Taking the engine passes its ownership to the test, which therefore deletes it. The earlier
    // pointer named the same object and is invalid from then on.
    TarnOperator* taken = renderer.takeOwnedEngine();
    EXPECT_EQ(taken, engine);
    EXPECT_FALSE(renderer.ownsEngine());
    delete taken;
}

TEST(CapturingHandler, CommandsRunWithoutASensorAndUnpluggingStopsCallbacks)
{
    HvCapturingHandler renderer(true, std::nullopt);
    FakeItem item;
    // Of the three commands, only the discard shows in the reported events; the start and the
    // photo shot add no flag here.
    item.commands = {CaptureCommandCode::StartTracking, CaptureCommandCode::HiResShotFromPhoto,
                     CaptureCommandCode::DiscardScan};
    renderer.synchronizeFrom(nullptr, &item, &item);
    renderer.render();
    EXPECT_EQ(item.lastEvents, CaptureEvent::DiscardScan | CaptureEvent::NoFrameProcessed);
    EXPECT_EQ(renderer.ownedEngine(), nullptr);

    // After unplugging, the same synchronise and render calls run again, and the frame count has
    // to stay at the 1 reached before.
    renderer.unplug();
    renderer.synchronizeFrom(nullptr, &item, &item);
    renderer.render();
    EXPECT_EQ(item.frames, 1) << "an unplugged renderer calls nobody";
}

// An overlay whose frame step fails once part-way: it leaves GL state
// changed, as a pass stopped between its set-up and its clean-up would, and
// throws the engine's internal error.
struct FailingOverlay : enginetest::FakeOverlay {
    // One-shot switch: the test sets it before a render, and the failing call clears it again.
    bool failNext = false;
    GLuint strayFramebuffer = 0;
    GLuint strayBuffer = 0;
    CVD::Image<unsigned char>& frameImage8() override
    {
        if (failNext) {
            // Cleared before the throw, since nothing after the throw runs; the next frame then
            // takes the normal path at the end.
            failNext = false;
            // The framebuffer and buffer bound here come from the test and differ from what the
            // renderer should leave bound, so a reset that was skipped would be seen.
            glBindFramebuffer(GL_FRAMEBUFFER, strayFramebuffer);
            glEnable(GL_BLEND);
            glEnable(GL_DEPTH_TEST);
            glEnable(GL_SCISSOR_TEST);
            glBindBuffer(GL_ARRAY_BUFFER, strayBuffer);
            glEnableVertexAttribArray(0);
            GS_RAISE_INTERNAL_ERROR("Key-frame pass lost its texture", 4242);
        }
        return FakeOverlay::frameImage8();
    }
};

GLint glInteger(GLenum name)
{
    // If the query fails, GL leaves the value untouched, and -1 matches neither 0 nor a valid
    // object name.
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

// A frame step that throws: the error is logged, the frame counts as not
// processed, the GL state the step left is reset, and the next frame is
// processed as usual.
TEST(CapturingHandlerGl, AThrowingFrameStepIsLoggedResetAndTheNextFrameRuns)
{
    testsupport::requireDisplay();
    testsupport::OffscreenGlContext context;
    ASSERT_TRUE(context.valid());
    auto calibration = capture_test::colourCalibration();
    capture_test::freshEngineWithSensor(1, *calibration);
    // The render thread's pool, which the engine start-up gives that thread.
    ThreadPool renderPool(2);
    // The registry is given the address of a local pool, so destroyInstance() at the end of the
    // test has to run before that pool goes out of scope.
    GSGlobals::instance().registerThreadPool(&renderPool);
    engine::installTrackingPartsMaker([] { return std::make_unique<enginetest::FakeParts>(); });

    FailingOverlay* overlay = nullptr;
    // The renderer receives ownership, while the test keeps a plain pointer for arming the failure
    // and counting uploads. That pointer is usable only as long as the renderer keeps the overlay.
    HvCapturingHandler::setOverlayMaker([&overlay](QSize) {
        auto made = std::make_unique<FailingOverlay>();
        overlay = made.get();
        return std::unique_ptr<engine::OverlayAndFusion>(std::move(made));
    });

    GLuint target = 0, targetColour = 0, stray = 0, strayBuffer = 0;
    glGenTextures(1, &targetColour);
    glBindTexture(GL_TEXTURE_2D, targetColour);
    // The target has the same 640 x 480 as the item's default size and the camera frames.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 640, 480, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &target);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, targetColour, 0);
    // Generating only reserves the names; the objects come into being when the failing overlay
    // first binds them.
    glGenFramebuffers(1, &stray);
    glGenBuffers(1, &strayBuffer);
    // The target is unbound again, so the renderer has to bind it through the name it is given
    // below.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    auto driver = boost::make_shared<capture_test::FakeDriver>();
    const auto raw = capture_test::primeSenseFrame(CVD::ImageRef(640, 480), CVD::ImageRef(640, 480));
    // The same raw frame is returned on request, so the three renders differ only in whether the
    // overlay throws.
    driver->frames = [raw] { return raw; };
    auto sensor = boost::make_shared<ApiSensor>();
    sensor->driver = driver;
    // The pipeline has to be started before the next line, which reaches through sensor->pipeline
    // to set its parameters.
    startCapturePipeline(*sensor, calibration, 1);
    sensor->pipeline->setPostGrabParams(capture_test::unfilteredParams());
    driver->startCapture();
    {
        // The block makes the renderer go away before the sensor is stopped and before the GL
        // objects and makers it used are removed.
        testsupport::ProcessLogCapture log;
        HvCapturingHandler renderer(true, std::nullopt);
        renderer.setFramebufferName(target);
        FakeItem item;
        item.sensor = sensor;
        renderer.synchronizeFrom(nullptr, &item, &item);
        renderer.render();
        ASSERT_NE(overlay, nullptr) << "the first render with a sensor makes the capture runner";
        ASSERT_EQ(item.lastEvents, 0) << "an idle engine processes the frame";
        // Baseline for the upload count: it must be unchanged after the failing frame and higher
        // after the one that follows.
        const std::size_t callsBefore = overlay->transferObject.calls.size();

        // The overlay exists only since the first render, so the failure can be armed no earlier
        // than here.
        overlay->failNext = true;
        overlay->strayFramebuffer = stray;
        overlay->strayBuffer = strayBuffer;
        renderer.synchronizeFrom(nullptr, &item, &item);
        renderer.render();
        ASSERT_EQ(item.frames, 2) << "the item still gets the frame's outcome";
        // The frame step had begun, yet the outcome equals that of a frame that was never
        // processed, which spares the item a separate error path.
        EXPECT_EQ(item.lastEvents, CaptureEvent::NoFrameProcessed);
        EXPECT_EQ(item.lastOutput.status, 0);
        EXPECT_EQ(item.lastOutput.threeDCam2DImageTexNum, 0) << "the empty outcome, not a half-made one";
        EXPECT_FLOAT_EQ(item.lastOutput.pixelMovementSmoothed, -1.0f);
        EXPECT_TRUE(log.contains("frame step failed: "));
        EXPECT_TRUE(log.contains("Key-frame pass lost its texture"));
        EXPECT_FALSE(renderer.cameraDriverError()) << "an engine failure is no camera failure";
        // The binding has to return to the framebuffer named through setFramebufferName(), not to
        // 0 and not to the stray one.
        EXPECT_EQ(glInteger(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(target));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
        EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), 0);
        // Starts at 1 so that a query that failed to write would not pass as a disabled attribute.
        GLint attributeOn = 1;
        glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &attributeOn);
        EXPECT_EQ(attributeOn, 0);
        EXPECT_EQ(overlay->transferObject.calls.size(), callsBefore) << "the failed step uploaded nothing";

        renderer.synchronizeFrom(nullptr, &item, &item);
        renderer.render();
        EXPECT_EQ(item.lastEvents, 0) << "the next frame is processed";
        // A non-zero texture number shows a full outcome again, in contrast to the 0 of the failed
        // frame.
        EXPECT_EQ(item.lastOutput.threeDCam2DImageTexNum, 7);
        EXPECT_GT(overlay->transferObject.calls.size(), callsBefore);
        // GL keeps an error flag until it is read, so this covers the failing frame and its reset
        // as well as the last render.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    sensor->stop();
    sensor.reset();
    // The overlay maker holds a reference to a local variable of this test, so it must be removed
    // before the test returns.
    HvCapturingHandler::setOverlayMaker({});
    engine::installTrackingPartsMaker({});
    // The GL objects are deleted while the context, a local of this test, still exists.
    glDeleteBuffers(1, &strayBuffer);
    glDeleteFramebuffers(1, &stray);
    glDeleteFramebuffers(1, &target);
    glDeleteTextures(1, &targetColour);
    GSGlobals::destroyInstance();
}

} // namespace
