/*
 * Tracks rendered room frames against a backup key frame and checks when the tracker agrees with
 * the pose the engine reports. The fixture builds the key frame from frame 0; each step then
 * passes in a prepared frame with an engine pose, and the test reads the dense and keypoint
 * verdicts that the step leaves behind. The true pose, shifted poses and a textureless frame drive
 * the verdicts to both sides of their limits. The keypoint store, queued execution and the quality
 * average are covered as well.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/GSException.h"
#include "tracking/cpu/BackupTracker.h"
#include "tracking/cpu/tests/TrackingTestSupport.h"

namespace {

using tracking_test::SyntheticRoomFrames;

// The room is rendered once and shared by the whole suite, so a test must not alter its prepared
// frames. Log and tracker are new for each test, as googletest constructs a fixture object per
// test.
class BackupOnRoom : public ::testing::Test {
protected:
    static void SetUpTestSuite() { room = new SyntheticRoomFrames(4); }
    static void TearDownTestSuite()
    {
        delete room;
        room = nullptr;
    }
    // A backup key frame from frame 0, the tracker's motion unknown.
    void SetUp() override { room->fillKeyFrame(tracker.setKeyFrame(room->pose(0)), 0); }

    // Runs the step before returning, because the flag after the motion data is false; the caller
    // can read the verdicts straight away.
    void stepOn(int i, const TooN::SIM3<double>& enginePose)
    {
        tracker.submitStep(room->prepared[std::size_t(i)]->frame, room->prepared[std::size_t(i)]->pyramids, enginePose,
                           MotionPredictionData(), false, FrameDepthStats(), &room->pool);
    }

    static SyntheticRoomFrames* room;
    // Declared before the tracker, which holds its address, so that the log is constructed first
    // and destroyed last.
    scenelog::SceneLog log;
    BackupTracker tracker{&log};
};
SyntheticRoomFrames* BackupOnRoom::room = nullptr;

TEST_F(BackupOnRoom, AcceptsTheTruePoseAndRejectsOneFiftyMillimetresOff)
{
    // Two coarse levels converge over a few frames.
    stepOn(1, room->pose(1));
    stepOn(2, room->pose(2));
    stepOn(2, room->pose(2));
    EXPECT_TRUE(tracker.denseOk());
    EXPECT_LT(tracker.denseDisagreement(), 2.0f);
    EXPECT_EQ(tracker.denseThreshold(), 2.0f) << "no keypoints: the dense limit is 2";
    EXPECT_FALSE(tracker.keypointsOk());
    EXPECT_EQ(tracker.keypointDisagreement(), 10000000.0f);
    EXPECT_TRUE(tracker.isOk());
    EXPECT_FALSE(tracker.refreshRequested()) << "an empty keypoint store never asks for a refresh";
    // If the tracker's pose equals the true one this product is the identity, so its translation
    // is the remaining error, in millimetres.
    const TooN::SIM3<double> error = room->pose(2) * tracker.backupKeyFramePose().inverse();
    EXPECT_LT(TooN::norm(error.get_translation()), 10.0);
    // Keep the value now, since the next step overwrites it.
    const float atTruth = tracker.denseDisagreement();

    // The room's walls are 2.5 to 4 m away: 50 mm sideways moves their
    // pixels by about 1.9 % of the image diagonal, just under the limit of 2;
    // 100 mm is refused.
    TooN::SIM3<double> off = room->pose(2);
    // The pose maps world to camera, so adding to x shifts the scene sideways in the camera's own
    // frame. The shift accumulates: 50 mm here, 100 mm after the second addition.
    off.get_translation()[0] += 50.0;
    stepOn(2, off);
    EXPECT_GT(tracker.denseDisagreement(), atTruth + 1.0f);
    off.get_translation()[0] += 50.0;
    stepOn(2, off);
    // denseOk stays true while isOk turns false: the alignment itself still holds, only its
    // distance from the engine's pose is over the limit.
    EXPECT_TRUE(tracker.denseOk());
    EXPECT_GT(tracker.denseDisagreement(), 2.0f);
    EXPECT_FALSE(tracker.isOk());
    tracker.logRejection();
    EXPECT_NE(log.text().find("backup disagreement"), std::string::npos);
}

TEST_F(BackupOnRoom, KeypointsFollowTheFrameAndLostOnesAskForARefresh)
{
    // Needed because an empty store does not ask for keypoints by itself; the next step then
    // builds them.
    tracker.requestKeypointRefresh();
    stepOn(1, room->pose(1));
    ASSERT_GE(tracker.keypointCount(), 8);
    EXPECT_EQ(tracker.keypointLevel(), 2);
    EXPECT_NE(log.text().find("Set of "), std::string::npos);
    stepOn(2, room->pose(2));
    EXPECT_TRUE(tracker.keypointsOk());
    EXPECT_LT(tracker.keypointDisagreement(), 10.0f);
    // With usable keypoints the dense limit is 3 instead of 2.
    EXPECT_EQ(tracker.denseThreshold(), 3.0f);
    EXPECT_TRUE(tracker.isOk());

    // A frame in which no keypoint can be found: under 4 inliers.
    tracking_test::PreparedFrame& blank = *room->prepared[3];
    CVD::Image<CVD::Rgb<unsigned char>> flat(CVD::ImageRef(640, 480));
    CVD::Image<unsigned short> depth = room->renderer->depthFrame(3);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            flat[CVD::ImageRef(x, y)] = CVD::Rgb<unsigned char>(128, 128, 128);
    // Prepares a separate frame from flat grey colour and real depth, so the shared frame 3 keeps
    // its texture for other tests.
    auto flatFrame = room->prepare(flat, depth);
    tracker.submitStep(flatFrame->frame, flatFrame->pyramids, room->pose(3), MotionPredictionData(), false,
                       FrameDepthStats(), &room->pool);
    (void)blank;
    EXPECT_FALSE(tracker.keypointsOk());
    EXPECT_EQ(tracker.keypointDisagreement(), 10000000.0f);
    // Unlike an empty store, one that holds keypoints and loses them does ask for a refresh.
    EXPECT_TRUE(tracker.refreshRequested());
}

TEST_F(BackupOnRoom, TheKeypointStoreHoldsAtMostFiveHundred)
{
    // Each build appends what the frame gives; more than 600 candidates in
    // all must leave exactly the first 500 records.
    tracker.buildKeypoints(room->prepared[0]->pyramids, *room->helper, room->pose(0), &room->allocator, 2, false,
                           &room->pool);
    const int perBuild = tracker.keypointCount();
    // Also guards the loop below, which would not end if a build gave no keypoints.
    ASSERT_GT(perBuild, 10);
    const CVD::ImageRef first = tracker.keypoint(0).referencePixel;
    int requested = perBuild;
    // Counts keypoints offered, not stored. If a build gave 150, the total would go 150, 300, 450,
    // 600, 750, while the store stops at 500.
    while (requested <= 600) {
        tracker.buildKeypoints(room->prepared[0]->pyramids, *room->helper, room->pose(0), &room->allocator, 2, false,
                               &room->pool);
        requested += perBuild;
    }
    EXPECT_EQ(tracker.keypointCount(), 500);
    // The first record is unchanged, so the surplus is dropped at the end and old records are not
    // replaced.
    EXPECT_EQ(tracker.keypoint(0).referencePixel, first);
    EXPECT_THROW(tracker.buildKeypoints(room->prepared[0]->pyramids, *room->helper, room->pose(0), &room->allocator,
                                        0, false, &room->pool),
                 GSInternalException)
        << "level 0 is not held";
}

TEST_F(BackupOnRoom, QueuedStepRunsInBarrierGroupZero)
{
    tracker.submitStep(room->prepared[2]->frame, room->prepared[2]->pyramids, room->pose(2), MotionPredictionData(),
                       true, FrameDepthStats(), &room->pool);
    // A queued step leaves its verdicts only once it has run on the pool, so they must not be read
    // before this wait.
    room->pool.waitForGroup(-1, 0);
    EXPECT_TRUE(tracker.denseOk());
    EXPECT_TRUE(tracker.isOk());
    EXPECT_THROW(tracker.submitStep(room->prepared[2]->frame, room->prepared[2]->pyramids, room->pose(2),
                                    MotionPredictionData(), true, FrameDepthStats(), nullptr),
                 GSInternalException);
    // The copy shares its depth image through a pointer; resetting it drops only the copy's
    // reference and the room's frame keeps its depth.
    ProcessedRGBDImage depthless = room->prepared[2]->frame;
    depthless.mDepth.reset();
    EXPECT_THROW(tracker.submitStep(depthless, room->prepared[2]->pyramids, room->pose(2), MotionPredictionData(),
                                    false, FrameDepthStats(), &room->pool),
                 exceptions::DataNotAvailable);
}

TEST(BackupTracker, QualityAverageWeighsTheFifteenthSampleOneFifteenth)
{
    BackupTracker tracker(nullptr);
    tracker.addQualitySample(5000.0f);
    EXPECT_FLOAT_EQ(tracker.qualityAverage(), 5000.0f);
    for (int i = 1; i < 14; ++i)
        tracker.addQualitySample(5000.0f);
    tracker.addQualitySample(20000.0f);  // the 15th
    EXPECT_EQ(tracker.frameCount(), 15);
    // The mean moves by (20000 - 5000) / 15 = 1000, to 6000.
    EXPECT_FLOAT_EQ(tracker.qualityAverage(), 5000.0f + 15000.0f / 15.0f);
    tracker.addQualitySample(0.0f);  // the 16th also weighs 1/15
    // The divisor stops growing at 15: 6000 * 14 / 15 = 5600, whereas 1/16 would give 5625.
    EXPECT_FLOAT_EQ(tracker.qualityAverage(), 6000.0f * 14.0f / 15.0f);
    tracker.resetQuality();
    EXPECT_EQ(tracker.frameCount(), 0);
    EXPECT_THROW(tracker.submitStep(ProcessedRGBDImage(), PyramidResources(), TooN::SIM3<double>(),
                                    MotionPredictionData(), false, FrameDepthStats(), nullptr),
                 GSInternalException)
        << "no backup key frame";
}

} // namespace
