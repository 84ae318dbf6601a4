/*
 * Drives the capture pipeline and the sensor teardown through a scripted driver. Most tests use a
 * fixture that starts a pipeline next to a pool of four threads; they replace the driver's frame
 * function, fetch frames and check what reaches the owner, from clamped depth and errors to
 * recaptures and reused images. The pipeline states checked here are 0 when idle, 1 when a
 * finished frame waits to be taken and 2 after a failure. The teardown test does without the
 * fixture and compares a log of calls and releases with an exact order.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include <boost/make_shared.hpp>

#include "capture/CapturePipeline.h"
#include "capture/SensorCapture.h"
#include "capture/tests/CaptureTestSupport.h"
#include "core/GSException.h"
#include "core/InternalError.h"
#include "core/ThreadPool.h"
#include "core/Tlog.h"
#include "drivers/CameraDriverExceptions.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraGeometry.h"
#include "testsupport/LogReader.h"

using namespace capture_test;

namespace {

// Keeps its own pointer to the driver beside the one in the capture, so a test can script the
// driver and read its counters while the pipeline uses it.
struct PipelineFixture : ::testing::Test {
    std::unique_ptr<ThreadPool> pool;
    std::shared_ptr<HVCalibration> calibration = colourCalibration();
    boost::shared_ptr<FakeDriver> driver = boost::make_shared<FakeDriver>();
    SensorCapture capture;

    void SetUp() override
    {
        // The engine state must exist before the pipeline starts, because starting it stores
        // sensor details there.
        freshEngineWithSensor(1, *calibration);
        pool = std::make_unique<ThreadPool>(4);
        capture.driver = driver;
        startCapturePipeline(capture, calibration, 1);
        capture.pipeline->setPostGrabParams(unfilteredParams());
        // A checkerboard of depths: 1200 where x + y is even and 3000 where it is odd, one on each
        // side of the sensor's clamp. The colour is twice the depth size in both directions.
        driver->frames = [] {
            return primeSenseFrame(CVD::ImageRef(320, 240), CVD::ImageRef(640, 480),
                                   [](int x, int y) { return (x + y) % 2 ? 3000 : 1200; });
        };
    }
    void TearDown() override
    {
        // Capturing stops before the pool and the engine state go away, since a running capture
        // uses both.
        capture.stop();
        capture.clear();
        pool.reset();
        GSGlobals::instance().mSingleThreaded = false;
        GSGlobals::destroyInstance();
    }
    // Takes the capture already under way if there is one, and otherwise starts one and waits for
    // it. A failed capture leaves here as an exception.
    CapturedFrame fetch()
    {
        CapturedFrame frame;
        capture.fetchFrame(*pool, frame);
        return frame;
    }
};

} // namespace

TEST_F(PipelineFixture, FramesAreCorrectedClampedAndCarryTheirRecords)
{
    EXPECT_EQ(GSGlobals::instance().calibrationName(), "unit calibration");
    // The engine set-up never sees the driver, so this text can only have arrived while the
    // pipeline was being set up.
    EXPECT_EQ(GSGlobals::instance().sensorIdentification(), "FAKE-0001");
    const int clamp = GSGlobals::instance().sensorProperties().maxFusedDepthMm();
    // Checks the premise of the scripted depths: unless the limit lies between 1200 and 3000, the
    // checks below say nothing about the clamp.
    ASSERT_GT(clamp, 1200);
    ASSERT_LT(clamp, 3000);
    for (int i = 0; i < 3; ++i) {
        CapturedFrame frame = fetch();
        ASSERT_TRUE(frame.mErrorText.empty());
        ASSERT_TRUE(frame.mRgbd);
        // The 640 x 480 colour is delivered at the size of the depth image.
        EXPECT_EQ(frame.mRgbd->mColor.size(), CVD::ImageRef(320, 240));
        EXPECT_EQ(frame.mRgbd->mGrey.size(), CVD::ImageRef(320, 240));
        EXPECT_EQ(frame.depth().size(), CVD::ImageRef(320, 240));
        // Pixel (0, 0) has an even sum and was scripted as 1200; pixel (1, 0) has an odd one and
        // was scripted as 3000.
        EXPECT_EQ(frame.depth()[CVD::ImageRef(0, 0)], 1200);
        EXPECT_EQ(frame.depth()[CVD::ImageRef(1, 0)], 0) << "beyond the clamp maximum";
        EXPECT_EQ(frame.correctedDepth()[CVD::ImageRef(1, 0)], 3000) << "kept before the clamp";
        EXPECT_FALSE(frame.mColorUncalibrated);
        EXPECT_FALSE(frame.mHasDepthCorrection);
        EXPECT_EQ(frame.mColorStreamType, 2);
        // Null because this test never turns pyramids on.
        EXPECT_EQ(frame.mPyramids, nullptr);
        EXPECT_EQ(frame.mRgbd->mMetadata.depthTimestamp, 0);
    }
    EXPECT_FALSE(capture.pipeline->isCapturing());
    EXPECT_FALSE(capture.pipeline->isRecording());
}

TEST_F(PipelineFixture, SecondStartThrowsAndLeavesTheFirstCapture)
{
    capture.startCapture(*pool);
    EXPECT_THROW(capture.startCapture(*pool), GSInternalException);
    CapturedFrame frame = fetch();
    EXPECT_TRUE(frame.mErrorText.empty());
    EXPECT_EQ(frame.depth()[CVD::ImageRef(0, 0)], 1200);
    // A single grab shows that the refused start never reached the driver and that the fetch took
    // the first capture.
    EXPECT_EQ(driver->grabCount(), 1u);
    EXPECT_THROW(capture.pipeline->takeFrame(frame, nullptr), GSInternalException) << "take while idle";
    // True here means only that there is nothing to wait for, not that a frame is ready; the state
    // tells the two apart.
    EXPECT_TRUE(capture.pipeline->waitForFrame(0)) << "an idle pipeline does not wait";
    EXPECT_EQ(capture.pipeline->state(), 0);
}

TEST_F(PipelineFixture, SingleThreadModeCapturesBeforeStartReturns)
{
    // Has to be set before the start, which is when the pipeline chooses where the capture runs.
    GSGlobals::instance().mSingleThreaded = true;
    capture.startCapture(*pool);
    // No wait comes before this check: the grab has to be done by the time startCapture returns.
    EXPECT_EQ(driver->grabCount(), 1u);
    EXPECT_TRUE(capture.pipeline->waitForFrame(1));
    EXPECT_EQ(capture.pipeline->state(), 1);
    CapturedFrame frame;
    capture.pipeline->takeFrame(frame, &frame.mPyramids);
    EXPECT_EQ(capture.pipeline->state(), 0);
    // Stays 0 because the frame was finished before anyone asked for it.
    EXPECT_EQ(capture.pipeline->framesWaited(), 0);
    EXPECT_EQ(frame.depth()[CVD::ImageRef(0, 0)], 1200);
}

namespace {
// Atomic because the preparation may run on a pool thread while the test thread reads the count.
std::atomic<int> preparedFrames{0};
// Takes the place of the real preparation and builds nothing. It writes the level plus 100 into
// the frame, so level 2 shows up as 102 and proves both that it ran on this frame and which level
// it was given.
void countingPreparation(ProcessedRGBDImage& frame, const SensorProperties&, int, int, PyramidResources&, int level,
                         BufferAllocator*, ThreadPool*, int)
{
    frame.mPrepareCount = std::uint64_t(level) + 100;
    ++preparedFrames;
}
} // namespace

TEST_F(PipelineFixture, PyramidBuffersAlternateAndNeedTheirPreparation)
{
    capture.pipeline->setUsePyramids(true);
    PyramidPreparation::install(&countingPreparation);
    std::vector<PyramidResources*> handedOut;
    for (int i = 0; i < 4; ++i) {
        CapturedFrame frame = fetch();
        // The buffers belong to the pipeline, not to the frame, so these addresses can still be
        // compared after the frames are gone.
        handedOut.push_back(frame.mPyramids);
        EXPECT_EQ(frame.mPrepareCount, 100u + unsigned(pyramidLevelForSize(GSGlobals::instance().camera().size, {40, 30})));
    }
    // The installed function is not tied to this pipeline, so it is removed again before other
    // tests run.
    PyramidPreparation::install(nullptr);
    // Two buffers take turns, so the pyramids of a frame still in use survive the next capture.
    // The one after that reuses the first buffer, which limits how long a frame's pyramids stay
    // valid.
    EXPECT_EQ(handedOut[0], &capture.pipeline->pyramidBuffer(0));
    EXPECT_EQ(handedOut[1], &capture.pipeline->pyramidBuffer(1));
    EXPECT_EQ(handedOut[2], &capture.pipeline->pyramidBuffer(0));
    EXPECT_EQ(handedOut[3], &capture.pipeline->pyramidBuffer(1));
    EXPECT_EQ(preparedFrames.load(), 4);
}

TEST_F(PipelineFixture, CaptureErrorsBecomeStickyInternalErrors)
{
    struct Case {
        std::function<void()> failure;
        std::string expected;
    };
    // Driver exceptions keep their code and text, and internal ones keep their text. Anything else
    // loses it: both the runtime_error and the thrown int arrive as the same general message.
    const std::vector<Case> cases = {
        {[] {
             BOOST_THROW_EXCEPTION(cameraDrivers::exceptions::ImageSourceTimeout()
                                   << cameraDrivers::exceptions::tag_msg("boom"));
         },
         "(Error code: UNKNOWN) boom"},
        {[] { throw GSInternalException("inner failure"); }, "inner failure"},
        {[] { throw std::runtime_error("not ours"); }, "Unknown camera error"},
        {[] { throw 7; }, "Unknown camera error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // A new start gives each case a pipeline without the previous error. The parameters are
        // set on the pipeline, so they have to be given again.
        startCapturePipeline(capture, calibration, 1);
        capture.pipeline->setPostGrabParams(unfilteredParams());
        // Holds the case by reference. That works because the capture is stopped before the next
        // case, and this function is replaced before the list of cases goes away.
        driver->frames = [&c]() -> std::shared_ptr<cameraDrivers::RawDriverFrame> {
            c.failure();
            return nullptr;
        };
        // Fetching twice shows that the first throw does not use up the error.
        for (int take = 0; take < 2; ++take) {
            CapturedFrame frame;
            try {
                capture.fetchFrame(*pool, frame);
                FAIL() << "the error must reach the owner";
            } catch (const GSInternalException& e) {
                const std::string message = e.what();
                // Only the end of the message is compared, so text may stand in front of it. This
                // length check must come first: with a shorter message the subtraction below would
                // wrap and substr would throw.
                ASSERT_GE(message.size(), c.expected.size());
                EXPECT_EQ(message.substr(message.size() - c.expected.size()), c.expected);
            }
        }
        EXPECT_EQ(capture.pipeline->state(), 2);
        // Set by hand, so that the flag reading false after stop() shows that the driver's
        // stopCapture was called.
        driver->capturing = true;
        EXPECT_TRUE(capture.stop()) << "stop swallows the error and stops the driver";
        EXPECT_FALSE(driver->isCapturing());
    }

    // A boost exception of another family carries its diagnostic text.
    startCapturePipeline(capture, calibration, 1);
    capture.pipeline->setPostGrabParams(unfilteredParams());
    driver->frames = []() -> std::shared_ptr<cameraDrivers::RawDriverFrame> { throw exceptions::DataNotAvailable(); };
    CapturedFrame frame;
    EXPECT_THROW(capture.fetchFrame(*pool, frame), GSInternalException);
}

TEST_F(PipelineFixture, IncompleteFramesAreRecapturedThirtyMillisecondsApart)
{
    // Must exist before the fetch, or the recapture lines would be missed.
    testsupport::ProcessLogCapture log;
    std::atomic<int> served{0};
    driver->frames = [&served] {
        // The counter is read for the time before it is raised, so the grabs carry 0, 1000, 2000
        // and 3000 microseconds. The first three then lose their colour, which makes the fourth
        // the first complete frame.
        auto frame = primeSenseFrame(CVD::ImageRef(320, 240), CVD::ImageRef(640, 480), [](int, int) { return 1500; },
                                     served * 1000);
        if (served++ < 3)
            frame->setColorStream(nullptr, CVD::ImageRef(0, 0), 10, 2, nullptr);
        return frame;
    };
    CapturedFrame frame = fetch();
    ASSERT_TRUE(frame.mErrorText.empty());
    EXPECT_EQ(frame.mRgbd->mMetadata.depthTimestamp, 3000) << "the first complete frame is processed";
    EXPECT_EQ(frame.mRawFrame->depthTimeUs, 3000);
    // Read without the driver's lock, which is fine once the fetch has returned and no grab is
    // running.
    ASSERT_EQ(driver->grabTimes.size(), 4u);
    // Covers the gaps between the second and third and the third and fourth grabs; the gap after
    // the very first grab is not checked.
    for (std::size_t i = 2; i < driver->grabTimes.size(); ++i)
        EXPECT_GE(driver->grabTimes[i] - driver->grabTimes[i - 1], std::chrono::milliseconds(30));
    int recaptureLines = 0;
    for (const std::string& line : log.texts())
        recaptureLines += line.find("Frame incomplete! Recapturing...") != std::string::npos;
    EXPECT_EQ(recaptureLines, 3);
}

TEST_F(PipelineFixture, RecaptureGivesUpAfterItsBound)
{
    auto incomplete = primeSenseFrame(CVD::ImageRef(320, 240), CVD::ImageRef(640, 480));
    // Here the depth is missing, where the test before removes the colour: lacking either one
    // makes a frame incomplete.
    incomplete->setDepthStream(nullptr, CVD::ImageRef(0, 0), 1, nullptr, 0.001);
    driver->frames = [incomplete] { return incomplete; };
    capture.startCapture(*pool);
    CapturedFrame frame;
    try {
        // The take waits for the capture however long the grabs take.
        capture.pipeline->takeFrame(frame, nullptr);
        FAIL() << "a camera that never completes a frame must fail";
    } catch (const GSInternalException& e) {
        EXPECT_NE(std::string(e.what()).find("gave up after 100 grabs"), std::string::npos) << e.what();
    }
    // The bound counts grabs, the first included, so 100 grabs mean 99 recaptures. With pauses of
    // about 30 ms this test runs for around three seconds.
    EXPECT_EQ(driver->grabCount(), std::size_t(AsyncFrameCaptureFunc::kMaxGrabs));
}

TEST_F(PipelineFixture, NullFrameCarriesNoStaleDepth)
{
    fetch(); // fills the pooled depth images, which go back to the pool
    // A null frame is neither an error nor an incomplete frame: it is not grabbed again but
    // delivered empty.
    driver->frames = [] { return std::shared_ptr<cameraDrivers::RawDriverFrame>(); };
    CapturedFrame frame = fetch();
    EXPECT_TRUE(frame.mErrorText.empty());
    EXPECT_FALSE(frame.mRgbd);
    EXPECT_FALSE(frame.mRawFrame);
    // Asking for depth has to throw here, rather than hand out the picture left in a reused image.
    EXPECT_THROW(frame.depth(), exceptions::DataNotAvailable);
    EXPECT_THROW(frame.bestDepth(), exceptions::DataNotAvailable);
}

TEST_F(PipelineFixture, GreyHistogramGoesToADriverThatAsks)
{
    driver->wantsHistogram = true;
    driver->frames = [] {
        auto frame = primeSenseFrame(CVD::ImageRef(320, 240), CVD::ImageRef(640, 480));
        // An unmistakable number, so the last check can tell that the driver receives the frame's
        // host time with the histogram.
        frame->hostTimeNs = 987654321;
        return frame;
    };
    fetch();
    // The histogram covers the delivered grey image of 76800 pixels, not the 640 x 480 colour
    // stream.
    EXPECT_EQ(driver->histogramPixels, 320 * 240);
    EXPECT_EQ(driver->histogramCount, 320 * 240);
    EXPECT_EQ(driver->histogramValue, 987654321);
}

TEST_F(PipelineFixture, SteadyCaptureReusesItsImages)
{
    // The renderer's rhythm: take a frame, start the next capture, work on
    // the frame, drop it.
    std::set<const void*> buffers;
    // Notes the addresses of the frame record and of the pixel data, since those show whether
    // memory was reused.
    const auto collect = [](const CapturedFrame& frame, std::set<const void*>& into) {
        into.insert(frame.mRgbd.get());
        into.insert(frame.mRgbd->mColor.data());
        into.insert(frame.mRgbd->mGrey.data());
        into.insert(frame.mRgbd->mDepth.data());
        into.insert(frame.mDepth->data());
        into.insert(frame.mCorrectedDepth->data());
    };
    for (int i = 0; i < 4; ++i) {
        CapturedFrame frame = fetch();
        // Started while the frame is still held, so the pipeline needs a second set of images at
        // the same time.
        capture.startCapture(*pool);
        // Warm up at the peak: the next frame is done while this one is held.
        ASSERT_TRUE(capture.pipeline->waitForFrame(-1));
        collect(frame, buffers);
    }
    const std::size_t warm = buffers.size();
    for (int i = 0; i < 10; ++i) {
        CapturedFrame frame = fetch();
        capture.startCapture(*pool);
        // The order is fixed so that the kind in the failure message can be read: 0 is the frame
        // record, 1 colour, 2 grey, 3 the record's own depth, 4 the depth and 5 the corrected
        // depth.
        const std::vector<const void*> seen = {frame.mRgbd.get(),         frame.mRgbd->mColor.data(),
                                               frame.mRgbd->mGrey.data(),  frame.mRgbd->mDepth.data(),
                                               frame.mDepth->data(),       frame.mCorrectedDepth->data()};
        for (std::size_t k = 0; k < seen.size(); ++k)
            EXPECT_TRUE(buffers.count(seen[k])) << "frame " << i << " used a new image, kind " << k;
    }
    EXPECT_EQ(buffers.size(), warm);
}

TEST_F(PipelineFixture, FramesReleasedOnOtherThreadsWhileCapturing)
{
    std::vector<std::thread> consumers;
    std::atomic<long> sum{0};
    for (int i = 0; i < 20; ++i) {
        CapturedFrame frame = fetch();
        capture.startCapture(*pool);
        // The thread gets its own copy of the frame, sharing the images with the loop's copy.
        // Whichever lets go last releases them, possibly while the pool is filling the next frame.
        consumers.emplace_back([frame, &sum]() mutable {
            CVD::ThreadSafeImage<unsigned short> grey = frame.mRgbd->mGrey;
            sum += frame.depth()[CVD::ImageRef(2, 2)] + grey[CVD::ImageRef(3, 3)];
            frame.reset();
        });
    }
    // Joined before the fixture clears the pipeline, so no thread still holds a frame during
    // teardown.
    for (std::thread& consumer : consumers)
        consumer.join();
    // Pixel (2, 2) is always 1200, so twenty frames give 24000 from depth alone. The sum must be
    // larger, which also needs grey values above zero.
    EXPECT_GT(sum.load(), 20 * 1200);
}

TEST(SensorTeardown, StopsDisconnectsEmptiesCallbacksThenReleasesInOrder)
{
    // The order has to be the same when stopCapture throws, so a failing device must not cut the
    // teardown short.
    for (const bool stoppingFails : {false, true}) {
        SCOPED_TRACE(stoppingFails);
        auto log = std::make_shared<std::vector<std::string>>();
        // Writes its text when the last owner lets go. Held by a callback, it therefore marks the
        // moment that callback is emptied.
        struct Noter {
            std::shared_ptr<std::vector<std::string>> log;
            std::string what;
            ~Noter()
            {
                if (log)
                    log->push_back(what);
            }
        };
        // Marks the release of the pipeline: once the local pointer is dropped, the pipeline is
        // the owner that keeps it alive.
        struct LoggedProcessor : MantisVision_F6_GrabProcessor {
            std::shared_ptr<std::vector<std::string>> log;
            ~LoggedProcessor() override { log->push_back("pipeline released"); }
        };
        {
            auto calibration = colourCalibration();
            auto sensor = std::make_unique<ApiSensor>();
            auto driver = boost::make_shared<FakeDriver>(log);
            driver->stopThrows = stoppingFails;
            auto spare = std::make_shared<Noter>();
            spare->log = log;
            spare->what = "spare callback released";
            auto imu = std::make_shared<Noter>();
            imu->log = log;
            imu->what = "imu callback released";
            auto status = std::make_shared<Noter>();
            status->log = log;
            status->what = "status callback released";
            driver->spareCallback = [spare] {};
            driver->imuSampleCallback = [imu](std::uint64_t, std::array<double, 3>, std::int64_t,
                                              cameraDrivers::FrameInfo::TimestampDomain) {};
            // The local pointers must go, or the callbacks would not be the last owners and the
            // notes would appear too late.
            spare.reset();
            imu.reset();
            sensor->statusCallback = [status](std::int32_t) {};
            status.reset();
            // The map has no destructor to hook into, so a custom deleter writes the note before
            // freeing it.
            sensor->imuHistories = std::shared_ptr<sensors::ImuHistoryMap>(
                new sensors::ImuHistoryMap, [log](sensors::ImuHistoryMap* map) {
                    log->push_back("imu map released");
                    delete map;
                });
            sensor->pipeline = std::make_unique<CapturePipeline>(calibration);
            auto processor = std::make_shared<LoggedProcessor>();
            processor->log = log;
            sensor->pipeline->setProcessor(processor);
            processor.reset();
            sensor->driver = driver;
            // Leaves the sensor as the driver's owner, so the destruction logged last is caused by
            // the teardown itself.
            driver.reset();
            sensor.reset();
        }
        // Callbacks are emptied only after the driver is stopped and disconnected, and the driver
        // outlives the histories and the pipeline.
        const std::vector<std::string> expected = {"stopCapture",          "disconnect",        "spare callback released",
                                                   "imu callback released", "status callback released",
                                                   "imu map released",     "pipeline released", "driver destroyed"};
        EXPECT_EQ(*log, expected);
    }

    // Without a pipeline the driver is still stopped and disconnected.
    auto log = std::make_shared<std::vector<std::string>>();
    {
        SensorCapture sensor;
        sensor.driver = boost::make_shared<FakeDriver>(log);
    }
    // This driver was never connected or started, yet both calls are still made.
    EXPECT_EQ(*log, (std::vector<std::string>{"stopCapture", "disconnect", "driver destroyed"}));
}
