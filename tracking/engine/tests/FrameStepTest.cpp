/*
 * Checks the engine's handling of one camera frame and the small score functions around it. In the
 * fixture tests a request is posted, processFrame runs once on a made-up frame, and the effects
 * are read from the engine, the statistics and the call lists of the fakes. Together they show the
 * order inside the step: a frame without depth is turned away before the request is looked at, and
 * a request can be consumed before a later failure. Expected values rest on the presets in
 * FakeParts and on the 640 x 480 sensor of EngineStateTest.
 */
#include <gtest/gtest.h>

#include "core/GSException.h"
#include "tracking/engine/tests/EngineTestSupport.h"

using namespace enginetest;

namespace {

TEST(FrameScores, MappingsAndFastMotionStatus)
{
    FrameAnalysisStats fresh;
    EXPECT_FLOAT_EQ(frameBadness(fresh), 1.0f);
    FrameAnalysisStats s;
    // Badness rises in a straight line from 2900 to 7700, so 5300 gives 2400 / 4800 = 0.5, and
    // 1000 is held at 0. A score of zero, or one as tiny as 1e-40, counts as no score and gets the
    // worst value, although it lies below 2900.
    for (const auto& [score, badness] : {std::pair{2900.0f, 0.0f}, {1000.0f, 0.0f}, {5300.0f, 0.5f},
                                         {7700.0f, 1.0f}, {0.0f, 1.0f}, {1e-40f, 1.0f}}) {
        s.score = score;
        EXPECT_FLOAT_EQ(frameBadness(s), badness) << score;
    }
    EXPECT_FLOAT_EQ(sceneFitnessForScore(2700.0f), 1.0f);
    EXPECT_FLOAT_EQ(sceneFitnessForScore(8500.0f), 0.0f);
    // Halfway down the range: (8500 - 5600) / (8500 - 2700) = 2900 / 5800.
    EXPECT_FLOAT_EQ(sceneFitnessForScore(5600.0f), 0.5f);
    // The limit itself is already refused; a score has to be below 4900.
    EXPECT_FALSE(isQuinceScoreAppendable(4900.0f));
    EXPECT_TRUE(isQuinceScoreAppendable(4899.0f));

    EXPECT_TRUE(isFastMotionStatus(TrackingMode::Tracking, false, 0.96f, 2.0f));
    EXPECT_FALSE(isFastMotionStatus(TrackingMode::Tracking, true, 0.96f, 2.0f));
    // The limit of 0.95 is exclusive. In the next case the last value counts by its half: 0.96 *
    // 1.7 / 2 = 0.816, too low as well.
    EXPECT_FALSE(isFastMotionStatus(TrackingMode::Tracking, false, 0.95f, 2.0f));
    EXPECT_FALSE(isFastMotionStatus(TrackingMode::Tracking, false, 0.96f, 1.7f));  // product 0.816
    EXPECT_FALSE(isFastMotionStatus(TrackingMode::Relocalizing, false, 0.96f, 2.0f));
}

TEST(FrameScores, EventBitsFromTheStatistics)
{
    FrameAnalysisStats s;
    s.hiResShotRequested = true;
    s.pickAnnotationRequested = true;
    s.photoRequested = true;
    s.planePickStatus = 3;
    EXPECT_EQ(statisticsEventBits(s), 0x200 | 0x2000 | 0x8000 | 0x400);
    // The request flags from above are still set, yet their bits are gone from the result: a
    // finished action replaces its request bit, as 0x100 does 0x200.
    s.hiResShotTaken = s.annotationPicked = s.photoStored = true;
    s.planePickStatus = 8;
    EXPECT_EQ(statisticsEventBits(s), 0x100 | 0x1000 | 0x4000 | 0xC00);
    EXPECT_EQ(statisticsEventBits(FrameAnalysisStats{}), 0);
}

TEST(FrameScores, EqualisationLeavesOneGreyValueAlone)
{
    // The low byte of 0x3377 is 0x77. With a single grey value there is no spread to stretch, so
    // it has to come through unchanged.
    CVD::Image<unsigned short> flat(CVD::ImageRef(8, 4), 0x3377);
    CVD::Image<unsigned char> out;
    equaliseLowBytes(flat, out);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(out.data()[i], 0x77);
    CVD::Image<unsigned short> two(CVD::ImageRef(2, 1));
    two.data()[0] = 10;
    // The low byte is 0x14, or 20, against 10 in the first pixel. The high byte is ignored, and
    // the two values are spread to the ends of the range.
    two.data()[1] = 0x1114;
    equaliseLowBytes(two, out);
    EXPECT_EQ(out.data()[0], 0);
    EXPECT_EQ(out.data()[1], 255);
}

// Members are built before SetUp and destroyed after TearDown, so the engine exists on both sides
// of the points where the base class replaces GSGlobals.
class FrameStepTest : public EngineStateTest {
protected:
    EngineUnderTest t;
    FakeOverlay overlay;
    FrameAnalysisStats stats;
};

TEST_F(FrameStepTest, HiResRequestInIdleIsConsumedWithoutAShot)
{
    ProcessedRGBDImage frame = makeFrame(CVD::ImageRef(64, 48));
    t.engine->postRequest(EngineRequest::HiResShotFromFrame);
    EXPECT_TRUE(t.engine->processFrame(frame, &overlay, &stats, nullptr));
    EXPECT_EQ(t.engine->pendingRequest(), 0);
    // The request is reported as seen but not as taken: an idle engine uses it up without storing
    // a photo.
    EXPECT_TRUE(stats.hiResShotRequested);
    EXPECT_FALSE(stats.hiResShotTaken);
    EXPECT_TRUE(t.scene->shots.empty());
    EXPECT_EQ(t.engine->trackingStatus, 0);
    // The pre-processing's figures reached the pyramids and the quality.
    EXPECT_FLOAT_EQ(t.engine->pyramids.frameStats.meanDepth, 900.0f);
    // Quality keeps 90 % of its old value and takes 10 % of the new badness. From the initial 0.5
    // and the fake's score of 3000 that is 0.45 + 0.1 * 0.0208, about 0.452.
    EXPECT_FLOAT_EQ(t.engine->trackingQuality, 0.9f * 0.5f + 0.1f * (100.0f / 4800.0f));
    EXPECT_EQ(overlay.transferObject.calls, (std::vector<std::string>{"maskFusion", "maskIdle", "colour"}));
    // The frame was prepared at the level nearest 40 x 30 with the sensor's fused-depth limit.
    EXPECT_EQ(lastPreparation().count, 1);
    // Each level halves the size, so four halvings take 640 x 480 to 40 x 30.
    EXPECT_EQ(lastPreparation().level, 4);
    EXPECT_EQ(lastPreparation().maxDepth, RealsenseD435Properties().maxFusedDepthMm());
    EXPECT_EQ(lastPreparation().value, 255);
}

TEST_F(FrameStepTest, FrameWithoutDepthKeepsTheRequest)
{
    ProcessedRGBDImage frame = makeFrame(CVD::ImageRef(0, 0));
    t.engine->postRequest(EngineRequest::TrackingLost);
    // Values unlike the expected ones, so that the checks can tell fields that were overwritten
    // from fields left alone.
    stats.score = 10.0f;
    stats.meanDepth = 5.0f;
    stats.centreDepth = 3;
    stats.hiResShotRequested = true;
    EXPECT_TRUE(t.engine->processFrame(frame, &overlay, &stats, nullptr));
    // TrackingLost has the number 5. It waits for a frame with depth, and the mode stays idle
    // until then.
    EXPECT_EQ(t.engine->pendingRequest(), 5);
    EXPECT_EQ(t.engine->modeWord.mode, 0);
    EXPECT_FLOAT_EQ(stats.score, 99999.9f);
    EXPECT_FLOAT_EQ(stats.invalidDepthFraction, 1.0f);
    EXPECT_FLOAT_EQ(stats.meanDepth, 0.0f);
    EXPECT_EQ(stats.centreDepth, 0);
    EXPECT_TRUE(stats.hiResShotRequested);  // only the five analysis fields
    EXPECT_TRUE(t.parts->calls.empty());
    EXPECT_EQ(lastPreparation().count, 0);
    // The picture is still sent for display, although the pre-processing and the pyramid
    // preparation were skipped.
    EXPECT_EQ(overlay.transferObject.calls, std::vector<std::string>{"grey"});
}

TEST_F(FrameStepTest, TrackingLostResetsMotionAndEntersRelocalisation)
{
    ProcessedRGBDImage frame = makeFrame(CVD::ImageRef(64, 48));
    // These three start away from their reset values; otherwise the checks below would pass
    // without any reset. The motion also gets a scale of 2, since a reset must bring back the
    // scale as well as the translation.
    t.engine->backupTrackerEngaged = true;
    t.engine->framesSinceResume = 9;
    t.engine->frameMotion = TooN::SIM3<double>(TooN::SO3<double>(), TooN::makeVector(1.0, 2.0, 3.0), 2.0);
    t.engine->postRequest(EngineRequest::TrackingLost);
    // Relocalisation starts paused (state 0): the frame is only shown.
    EXPECT_FALSE(t.engine->processFrame(frame, &overlay, &stats, nullptr));
    EXPECT_EQ(t.engine->trackingMode(), TrackingMode::Relocalizing);
    EXPECT_EQ(t.engine->pendingRequest(), 0);
    EXPECT_FALSE(t.engine->backupTrackerEngaged);
    EXPECT_EQ(t.engine->framesSinceResume, 0);
    EXPECT_DOUBLE_EQ(t.engine->frameMotion.get_scale(), 1.0);
    EXPECT_DOUBLE_EQ(TooN::norm(t.engine->frameMotion.get_translation()), 0.0);
}

TEST_F(FrameStepTest, PendingStartKeepsWaitingOutsideIdle)
{
    ProcessedRGBDImage frame = makeFrame(CVD::ImageRef(64, 48));
    t.engine->postRequest(EngineRequest::BackupTrackerRestarted);
    EXPECT_TRUE(t.engine->processFrame(frame, &overlay, &stats, nullptr));
    // Request 2 is still pending after a complete frame in a new engine, whereas the same call
    // uses up HiResShotFromFrame and TrackingLost.
    EXPECT_EQ(t.engine->pendingRequest(), 2);
}

TEST_F(FrameStepTest, MissingFrameDepthThrowsAfterTheRequestIsConsumed)
{
    ProcessedRGBDImage frame = makeFrame(CVD::ImageRef(64, 48));
    // The driver record keeps its depth image, so the frame still passes as one with depth. The
    // step gets as far as consuming the request and fails when it needs this second image; the
    // request is not put back.
    frame.mDepth.reset();
    t.engine->postRequest(EngineRequest::StopToIdle);
    EXPECT_THROW(t.engine->processFrame(frame, &overlay, &stats, nullptr), exceptions::DataNotAvailable);
    EXPECT_EQ(t.engine->pendingRequest(), 0);
}

TEST(StreamTimestamps, KindsAndRefusal)
{
    // Three different times show which field each kind reads. Kinds 4 and 5 share the second
    // visible stream, and 6 is outside the known range and throws.
    cameraDrivers::RawDriverFrame raw;
    raw.colorTimeUs = 10;
    raw.depthTimeUs = 20;
    raw.secondVisibleTimeUs = 30;
    EXPECT_EQ(streamTimestamp(raw, 2), 10);
    EXPECT_EQ(streamTimestamp(raw, 3), 20);
    EXPECT_EQ(streamTimestamp(raw, 4), 30);
    EXPECT_EQ(streamTimestamp(raw, 5), 30);
    EXPECT_THROW(streamTimestamp(raw, 6), GSInternalException);
}

} // namespace
