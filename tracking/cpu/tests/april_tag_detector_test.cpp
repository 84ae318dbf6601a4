/*
 * Runs the tag detector on synthetic frames carrying tag 5 and checks both its results and its
 * behaviour as a job queue. Jobs go in through submit, a worker processes them, and the test polls
 * until nothing is busy before it takes results out. With a single worker the results come back in
 * the order of submission, which several tests use to pair a result with its job. Bad frames are
 * mixed in to show that a failure becomes a failed result and a single log line while later jobs
 * still run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "core/GSException.h"
#include "platform/AprilTags.h"
#include "testsupport/LogReader.h"
#include "tracking/cpu/AprilTagActiveDetector.h"
#include "tracking/cpu/tests/TagTestSupport.h"

namespace {

using CVD::ImageRef;

using tracking_test::TagFrame;

// Polls for up to 20 seconds until no job is busy. The count matters only when it is 0, where
// having no results is accepted; otherwise one result is enough for true, so a test that needs an
// exact number must drain the queue and count.
bool waitForResults(AprilTagActiveDetector& detector, int count)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        if (detector.busyCount() == 0)
            return detector.hasResults() || count == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(AprilTagActiveDetector, QueueFindsTheTagAndMapsCornersAndDepths)
{
    const TagFrame tag(5);
    AprilTagActiveDetector detector(1, 10);
    ASSERT_TRUE(detector.submit(tag.job()));
    ASSERT_TRUE(waitForResults(detector, 1));
    const AprilTagJobResult result = detector.takeResult();
    EXPECT_FALSE(result.failed);
    ASSERT_EQ(result.tags.size(), 1u);
    ASSERT_EQ(result.tags.count(5), 1u);
    const TagObservation& o = result.tags.at(5).front();
    // Observations are given in pixels of the 160 x 120 depth image, not of the 320 x 240 grey
    // image the tag was found in.
    EXPECT_EQ(o.imageSize, ImageRef(160, 120));
    // The job's pose, with translation (1, 2, 3), travels through to the observation.
    EXPECT_FLOAT_EQ(o.translation[2], 3.0f);
    // The border's outer corners are 8 cells apart; in the depth image half
    // as far, around the centre mapped by (x + 0.5) / 2 - 0.5.
    const float centre = 0.5f * (TagFrame::kLeft + 4 * TagFrame::kCell) - 0.5f;
    // The tag's middle lies at 100 + 4 * 10 = 140 in the grey image, which maps to 0.5 * 140 - 0.5
    // = 69.5. The corners are 40 grey pixels from it, hence 20 depth pixels.
    EXPECT_NEAR(o.centre[0], centre, 0.5f);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(std::fabs(o.corners[std::size_t(k)][0] - o.centre[0]), 0.5f * 4 * TagFrame::kCell, 0.75f) << k;
        EXPECT_FLOAT_EQ(o.cornerDepths[std::size_t(k)], 800.0f);
    }
    EXPECT_FLOAT_EQ(o.centreDepth, 800.0f);
    // takeResult removes what it returns, so the queue is empty after the only result.
    EXPECT_FALSE(detector.hasResults());
}

TEST(AprilTagActiveDetector, DepthImagePointsInsideTheBorderOnly)
{
    struct Case {
        float x;
        bool inside;
    };
    // Detection and depth of one size: x' = x. The right limit is width - 1.01.
    const Case cases[] = {{0.0f, false}, {0.01f, true}, {98.99f, true}, {99.0f, false}, {50.0f, true}};
    // Both limits belong to the inside: 0.01 and 100 - 1.01 = 98.99 pass, while 0 and 99 fail.
    for (const Case& c : cases) {
        float x = 0, y = 0;
        EXPECT_EQ(AprilTagActiveDetector::depthImagePoint(c.x, 10.0f, ImageRef(100, 50), ImageRef(100, 50), x, y),
                  c.inside)
            << c.x;
    }
    float x = 0, y = 0;
    // At half size the pixel centres are mapped, not the corners: (9.5 + 0.5) / 2 - 0.5 = 4.5 and
    // (3.5 + 0.5) / 2 - 0.5 = 1.5.
    ASSERT_TRUE(AprilTagActiveDetector::depthImagePoint(9.5f, 3.5f, ImageRef(100, 50), ImageRef(50, 25), x, y));
    EXPECT_FLOAT_EQ(x, 4.5f);
    EXPECT_FLOAT_EQ(y, 1.5f);
}

TEST(AprilTagActiveDetector, CapacityTenTakesAnEleventhPendingJobNotATwelfth)
{
    const TagFrame tag(5);
    // The pause of 400000 microseconds leaves 0.4 s in which all the following submits and counts
    // must happen.
    AprilTagActiveDetector detector(1, 10);
    // The first job keeps the worker busy while the others queue.
    ASSERT_TRUE(detector.submit(tag.job(400000)));
    // The worker must have taken the first job before the others are queued; while still pending
    // it would use up a place and shift the limit by one.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (detector.pendingCount() != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    ASSERT_EQ(detector.pendingCount(), 0u);
    // A job is still accepted with 10 pending, which makes 11, and refused with 11 pending.
    for (int i = 0; i < 11; ++i)
        EXPECT_TRUE(detector.submit(tag.job())) << i;
    EXPECT_FALSE(detector.submit(tag.job()));
    // One running job plus 11 pending ones; the refused job is not counted.
    EXPECT_EQ(detector.busyCount(), 12);
    EXPECT_TRUE(waitForResults(detector, 12));
    int results = 0;
    while (detector.hasResults()) {
        detector.takeResult();
        ++results;
    }
    EXPECT_EQ(results, 12);
}

TEST(AprilTagActiveDetector, AThrowingJobIsLoggedAndTheWorkerServesOn)
{
    const TagFrame tag(5);
    TagFrame tiny(5);
    // Each TagFrame allocates its own image record, so shrinking the grey image here leaves the
    // other frame intact.
    tiny.frame.mRgbd->mGrey = CVD::ThreadSafeImage<unsigned short>(ImageRef(20, 20));  // under 30 x 30
    AprilTagActiveDetector detector(1, 10);
    ASSERT_TRUE(detector.submit(tiny.job()));
    ASSERT_TRUE(detector.submit(tag.job()));
    ASSERT_TRUE(waitForResults(detector, 2));
    const AprilTagJobResult first = detector.takeResult();
    EXPECT_TRUE(first.failed);
    EXPECT_TRUE(first.tags.empty());
    const AprilTagJobResult second = detector.takeResult();
    EXPECT_FALSE(second.failed);
    EXPECT_EQ(second.tags.count(5), 1u);
    // Called directly, detection lets the exception out; only the queue turns it into a failed
    // result.
    EXPECT_THROW(AprilTagActiveDetector::detectAprilTags(nullptr, tiny.job()), exceptions::DataNotAvailable);
}

long linesWith(const testsupport::ProcessLogCapture& log, const std::string& fragment)
{
    const std::vector<std::string> texts = log.texts();
    return std::count_if(texts.begin(), texts.end(),
                         [&](const std::string& text) { return text.find(fragment) != std::string::npos; });
}

// High-resolution detection asked for on frames whose colour stream cannot be
// registered to the depth: the tags are still found, in the registered grey
// image, and the condition is logged once for the detector's scan, not once
// per frame. A failure that repeats is logged once too.
TEST(AprilTagActiveDetector, UnregisteredHighResolutionFallsBackAndIsLoggedOnce)
{
    TagFrame tag(5);
    auto raw = std::make_shared<cameraDrivers::RawDriverFrame>();
    raw->colorFormat = 0;
    raw->colorSize = ImageRef(640, 480);
    // The colour image is uniformly grey, so the tag can only come from the registered grey image.
    raw->colorData.assign(640 * 480 * 3, 128);
    tag.frame.mRawFrame = raw;
    tag.frame.mColorStreamType = 2;
    tag.frame.mColorUncalibrated = false;
    AprilTagJob highRes = tag.job();
    highRes.maxDetectionWidth = 640;
    highRes.maxDetectionHeight = 480;
    TagFrame tiny(5);
    tiny.frame.mRgbd->mGrey = CVD::ThreadSafeImage<unsigned short>(ImageRef(20, 20));  // under 30 x 30

    // The capture starts before the detector exists and is destroyed after it, so it covers the
    // worker's whole life.
    testsupport::ProcessLogCapture log;
    AprilTagActiveDetector detector(1, 10);
    // Good and bad jobs alternate, so the single failure line also shows that a success in between
    // does not cause the next failure to be logged again. The six jobs stay below the capacity of
    // 10.
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(detector.submit(highRes));
        ASSERT_TRUE(detector.submit(tiny.job()));
    }
    ASSERT_TRUE(waitForResults(detector, 6));
    for (int frame = 0; frame < 3; ++frame) {
        const AprilTagJobResult found = detector.takeResult();
        EXPECT_FALSE(found.failed);
        EXPECT_TRUE(found.highResUnavailable);
        EXPECT_EQ(found.tags.count(5), 1u);
        EXPECT_TRUE(detector.takeResult().failed);
    }
    EXPECT_EQ(linesWith(log, "without a usable registration map"), 1);
    EXPECT_EQ(linesWith(log, "AprilTag detection failed"), 1);
}

// Records the last report. The count is atomic and raised last, so a thread that loads the new
// count also sees the plain fields written before it. The initial slot -1 and failure flag true
// differ from the expected values, so a listener that was never called cannot pass.
struct CountingListener : TagDetectionListener {
    void storeAprilTagDetections(const TagDetectionTicket& ticket, const TagDetectionMap& detections,
                                 bool failed) override
    {
        slot = ticket.slot;
        tags = int(detections.size());
        sawFailure = failed;
        ++calls;
    }
    std::atomic<int> calls{0};
    int slot = -1;
    int tags = 0;
    bool sawFailure = true;
};

TEST(AprilTagActiveDetector, RelocaliserInterfaceReportsToItsListener)
{
    TagFrame tag(5);
    // Corners on invalid depth keep depth 0 when depth is not required.
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            (*tag.frame.mDepth)[ImageRef(x, y)] = 0;
    AprilTagActiveDetector detector(1, 1);
    CountingListener listener;
    TagDetectionQueue& queue = detector;
    TagDetectionTicket ticket;
    ticket.slot = 3;
    ASSERT_TRUE(queue.submit(tag.frame, nullptr, ticket, &listener));
    EXPECT_GE(queue.busyJobs(), 1);
    ASSERT_TRUE(waitForResults(detector, 1));
    EXPECT_EQ(listener.calls.load(), 1);
    EXPECT_EQ(listener.slot, 3);
    EXPECT_EQ(listener.tags, 1);
    EXPECT_FALSE(listener.sawFailure);
    const AprilTagJobResult result = detector.takeResult();
    EXPECT_EQ(result.tags.at(5).front().cornerDepths[0], 0.0f);
    EXPECT_EQ(queue.busyJobs(), 0);
}

} // namespace
