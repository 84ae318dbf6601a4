#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "core/GSException.h"
#include "core/OneTimeBarrier.h"
#include "tracking/cpu/TrackingAligner.h"
#include "tracking/cpu/tests/TrackingTestSupport.h"

namespace {

using tracking_test::SyntheticRoomFrames;

class AlignerOnRoom : public ::testing::Test {
protected:
    static void SetUpTestSuite() { room = new SyntheticRoomFrames(5); }
    static void TearDownTestSuite()
    {
        delete room;
        room = nullptr;
    }
    void SetUp() override
    {
        keyFrames[0] = room->keyFrame(0, "11");
        keyFrames[1] = room->keyFrame(4, "12");
    }

    // Frame 2 against both key frames by the real jobs on the pool, one
    // barrier per key frame; its pose predicted as frame 1's.
    void alignFrame2()
    {
        aligner.startAlignment({keyFrames[0].get(), keyFrames[1].get()}, room->prepared[2]->pyramids, room->pose(1),
                               TooN::SIM3<double>(), *room->helper, *room->sensor, 0, 1, &room->pool,
                               barriers.data(), nullptr);
        summary = aligner.collectResults(*room->sensor);
    }

    static SyntheticRoomFrames* room;
    std::array<std::unique_ptr<Quince>, 2> keyFrames;
    std::array<OneTimeBarrier, 2> barriers;
    TrackingAligner aligner;
    AlignmentSummary summary;
};
SyntheticRoomFrames* AlignerOnRoom::room = nullptr;

TEST_F(AlignerOnRoom, RealJobsAlignAFrameAgainstTwoKeyFrames)
{
    alignFrame2();
    for (std::size_t i = 0; i < 2; ++i) {
        const KeyFrameAlignment& a = aligner.alignment(i);
        EXPECT_FALSE(a.failed()) << i << " status " << a.errorCode();
        EXPECT_TRUE(a.aligned);
        EXPECT_LT(a.errorRatio(), room->sensor->trackingScoreThreshold()) << i;
        EXPECT_GT(a.overlapRatio(), 0.3f) << i;
        // The refined pose of key frame i from frame 2 matches the truth.
        const TooN::SIM3<double> truth = keyFrames[i]->mPose * room->pose(2).inverse();
        const TooN::SIM3<double> error = truth.inverse() * a.result.pose;
        EXPECT_LT(TooN::norm(error.get_translation()), 5.0) << i;
    }
    EXPECT_TRUE(summary.anyAligned);
    EXPECT_TRUE(summary.allAligned);
    EXPECT_LT(summary.bestRms, 12.5f);

    // The averaged increment moves the prediction (frame 1's pose) to frame 2's.
    const TooN::Vector<7, double> mean = aligner.averageAlignedPose(*room->sensor);
    const TooN::SIM3<double> corrected = TooN::SIM3<double>::exp(mean) * room->pose(1);
    EXPECT_LT(TooN::norm((corrected * room->pose(2).inverse()).get_translation()), 5.0);
    EXPECT_GT(aligner.alignment(0).weight, 0.0f);

    // Overlap novelty: the provisional key frame never counts as nearest.
    keyFrames[1]->mProvisional = true;
    const OverlapNovelty overlap = aligner.computeOverlapNovelty(room->pose(2), *room->camera, room->allocator);
    EXPECT_EQ(overlap.nearestKeyFrame, keyFrames[0].get());
    EXPECT_FLOAT_EQ(overlap.novelty, 1.0f - keyFrames[0]->mViewOverlap);
    EXPECT_LT(overlap.novelty, 0.5f);
    EXPECT_LE(overlap.alignedNovelty, overlap.novelty);
    keyFrames[1]->mProvisional = false;

    // A second collect does not wait again and gives the same summary.
    const AlignmentSummary again = aligner.collectResults(*room->sensor);
    EXPECT_EQ(again.bestKeyFrame, summary.bestKeyFrame);
}

// The two jobs share the pool's workers for their bands; the bands are still
// those of a job with every thread of its nested pool to itself, so the poses
// and systems are the same bit for bit.
TEST_F(AlignerOnRoom, JobsSharingTheWorkersGiveTheResultsOfJobsAlone)
{
    alignFrame2();
    ThreadPool nestedSizedPool(16);  // as many threads as a worker's nested pool
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const AlignmentConfiguration alone = trackingConfiguration(*room->helper, 1, i == 1, false);
        ASSERT_EQ(alone.bandThreadLimit, 0);
        const ReferencePyramidSet frame = currentFrameTarget(room->prepared[2]->pyramids, *room->helper, *room->sensor);
        AlignmentResult result;
        rgbdAlign::SingleAlignmentFunctional(keyFrames[i]->alignmentReference(), frame,
                                             keyFrames[i]->mPose * room->pose(1).inverse(), alone, &room->allocator,
                                             &result, &nestedSizedPool)
            .run();
        const AlignmentResult& shared = aligner.alignment(i).result;
        ASSERT_FALSE(result.statistics.failed);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(shared.pose.get_rotation().get_matrix()(r, c), result.pose.get_rotation().get_matrix()(r, c));
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(shared.pose.get_translation()[k], result.pose.get_translation()[k]) << k;
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(shared.vectorA[k], result.vectorA[k]) << k;
        for (int k = 0; k < 28; ++k)
            EXPECT_EQ(shared.system.geometricMatrix[k], result.system.geometricMatrix[k]) << k;
        EXPECT_EQ(shared.statistics.cutoff, result.statistics.cutoff);
        EXPECT_EQ(shared.statistics.usedFraction, result.statistics.usedFraction);
    }
}

TEST_F(AlignerOnRoom, DecisionsFromFilledResultRecords)
{
    alignFrame2();
    // Results filled by hand; the second collect reads them without waiting.
    // Error ratios below are in units of the sensor's limit.
    const float limit = room->sensor->trackingScoreThreshold();
    const auto fill = [this, limit](std::size_t i, bool failed, float ratio, float rms, float overlap) {
        AlignmentStatistics& s = aligner.alignment(i).result.statistics;
        s.failed = failed ? 1 : 0;
        s.occludedFraction = ratio * limit;
        s.weightedGeometricError = rms;
        s.usedFraction = overlap;
        s.photometricUsed = 1;
    };
    struct Case {
        const char* what;
        bool failed[2];
        float ratio[2];
        float rms[2];
        float overlap[2];
        bool any, all;
        float bestRms;
        int best, overlapping;
        bool reliable[2];
    };
    const Case cases[] = {
        {"both accepted", {false, false}, {0.2f, 0.5f}, {4.0f, 3.0f}, {0.5f, 0.7f}, true, true, 3.0f, 1, 1,
         {true, true}},
        {"ratio at the limit is refused", {false, false}, {1.0f, 0.5f}, {4.0f, 11.0f}, {0.9f, 0.7f}, true,
         false, 11.0f, 1, 0, {false, false}},
        {"none accepted", {true, false}, {0.2f, 1.2f}, {1.0f, 1.0f}, {0.9f, 0.7f}, false, false, 1000.0f, 0, 1,
         {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t i = 0; i < 2; ++i)
            fill(i, c.failed[i], c.ratio[i], c.rms[i], c.overlap[i]);
        const AlignmentSummary s = aligner.collectResults(*room->sensor);
        EXPECT_EQ(s.anyAligned, c.any);
        EXPECT_EQ(s.allAligned, c.all);
        EXPECT_FLOAT_EQ(s.bestRms, c.bestRms);
        EXPECT_EQ(s.bestKeyFrame, keyFrames[std::size_t(c.best)].get());
        EXPECT_EQ(s.mostOverlappingKeyFrame, keyFrames[std::size_t(c.overlapping)].get());
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(aligner.alignment(i).aligned, !c.failed[i]);
            EXPECT_EQ(aligner.alignment(i).reliable, c.reliable[i]);
        }
    }

    // Averaging weights: overlap^2 x (1 - 0.8 q) x d; q of score 3000 is
    // 300 / 5800; d 0.25 above the residual cap 5.5.
    fill(0, false, 0.2f, 4.0f, 0.5f);
    fill(1, false, 0.2f, 6.0f, 0.5f);
    aligner.alignment(0).result.vectorB = TooN::makeVector(1.0, 0, 0, 0, 0, 0, 0);
    aligner.alignment(1).result.vectorB = TooN::makeVector(0.0, 1.0, 0, 0, 0, 0, 0);
    const float q = 300.0f / 5800.0f;
    const TooN::Vector<7, double> mean = aligner.averageAlignedPose(*room->sensor);
    EXPECT_NEAR(aligner.alignment(0).weight, 0.25f * (1 - 0.8f * q), 1e-6);
    EXPECT_NEAR(aligner.alignment(1).weight, 0.25f * 0.25f * (1 - 0.8f * q), 1e-6);
    EXPECT_NEAR(mean[0], 0.8, 1e-6);
    EXPECT_NEAR(mean[1], 0.2, 1e-6);
    // Weights summing to no more than 0.001 give no increment.
    fill(0, false, 0.2f, 4.0f, 0.02f);
    fill(1, true, 0.2f, 4.0f, 0.9f);
    EXPECT_EQ(TooN::norm(aligner.averageAlignedPose(*room->sensor)), 0.0);

    // Single mode refuses 1.2 times the limit; multi mode accepts up to 1.5
    // times it.
    fill(0, false, 1.2f, 4.0f, 0.5f);
    fill(1, false, 1.2f, 4.0f, 0.5f);
    EXPECT_FALSE(aligner.collectResults(*room->sensor).anyAligned);
    const ReferencePyramidSet previous = currentFrameTarget(room->prepared[1]->pyramids, *room->helper, *room->sensor);
    aligner.startAlignment({keyFrames[0].get(), keyFrames[1].get()}, room->prepared[2]->pyramids, room->pose(1),
                           room->pose(1) * room->pose(0).inverse(), *room->helper, *room->sensor, 1, 1, &room->pool,
                           barriers.data(), nullptr, &previous);
    aligner.collectResults(*room->sensor);
    EXPECT_FALSE(aligner.alignment(0).failed()) << "the multi-reference job runs";
    fill(0, false, 1.2f, 4.0f, 0.5f);
    fill(1, false, 1.6f, 4.0f, 0.5f);
    const AlignmentSummary multi = aligner.collectResults(*room->sensor);
    EXPECT_TRUE(multi.anyAligned);
    EXPECT_FALSE(multi.allAligned);
}

TEST(TrackingAlignerTables, IterationsStabilityAndThreshold)
{
    const int distances[] = {1, 5, 6, 8, 9, 40};
    const int iterations[] = {2, 2, 4, 4, 5, 5};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(coarseIterationsForGraphDistance(distances[i]), iterations[i]) << distances[i];

    struct Case {
        int distance;
        bool allAligned;
        float stability;
    };
    const Case cases[] = {{5, true, 0.0f}, {7, true, 0.0f}, {12, true, 0.5f}, {17, true, 1.0f},
                          {30, true, 1.0f}, {17, false, 0.0f}};
    OverlapNovelty overlap;
    overlap.novelty = 0.45f;
    for (const Case& c : cases) {
        AlignmentSummary summary;
        summary.allAligned = c.allAligned;
        bool novel = false, weak = false;
        const NoveltyDecision d = overlap.decideNovelty(summary, c.distance, 0.5f, nullptr, novel, weak);
        EXPECT_FLOAT_EQ(d.stability, c.stability) << c.distance;
        const float threshold = 0.52f * (1 - 0.3f * c.stability) * (1 - 0.05f);
        EXPECT_FLOAT_EQ(d.threshold, threshold);
        EXPECT_FLOAT_EQ(d.weakThreshold, 0.63f * threshold);
        EXPECT_EQ(novel, 0.45f > threshold);
        EXPECT_EQ(weak, 0.45f > 0.63f * threshold);
    }
}

TEST(TrackingAlignerTables, ExcludedKeyFrameAndTheLogText)
{
    Quince provisional{TooN::SIM3<double>()};
    provisional.mId = "42";
    provisional.mInvalidFraction.fill(0.5f);
    OverlapNovelty overlap;
    overlap.novelty = 0.3f;
    overlap.nearestKeyFrame = &provisional;
    overlap.nearestAlignedKeyFrame = &provisional;
    AlignmentSummary summary;
    bool novel = true, weak = false;
    const NoveltyDecision d = overlap.decideNovelty(summary, 1, 0.0f, &provisional, novel, weak);
    EXPECT_FLOAT_EQ(d.threshold, 0.52f * 0.85f) << "invalid depth of the nearest aligned key frame";
    EXPECT_FALSE(novel);
    EXPECT_TRUE(d.weaklyNovel);
    EXPECT_FALSE(weak) << "weak novelty against the excluded key frame does not count";
    EXPECT_EQ(overlap.describeNovelty(d), "KF Novelty: 0.3 vs. 0.442 / 0.27846\nSingificant Novelty: 0, against kf 42\n");
}

TEST_F(AlignerOnRoom, FrameToFrameAlignmentRefinesTheMotion)
{
    const ReferencePyramidSet current = currentFrameTarget(room->prepared[2]->pyramids, *room->helper, *room->sensor);
    const MovingPyramidSet previous = currentFrameMoving(room->prepared[1]->pyramids, *room->helper, *room->sensor);
    const TooN::SIM3<double> truth = room->pose(2) * room->pose(1).inverse();
    TooN::SIM3<double> motion;  // predicted: no motion
    ASSERT_TRUE(TrackingAligner::alignFrameToFrame(current, previous, true, motion, &room->allocator, &room->pool,
                                                   nullptr, false));
    // Two coarse levels of two iterations each: a correction, not a fine fit.
    const double before = TooN::norm(truth.get_translation());
    const double after = TooN::norm((motion * truth.inverse()).get_translation());
    EXPECT_LT(after, 0.7 * before);
    const TooN::Matrix<3, 3, double> r = motion.get_rotation().get_matrix();
    EXPECT_LT(TooN::norm_fro(r * r.T() - TooN::Matrix<3, 3, double>(TooN::Identity)), 1e-9);

    // A frame against a blank previous frame is refused and keeps the pose.
    PyramidResources empty;
    const MovingPyramidSet nothing = currentFrameMoving(empty, *room->helper, *room->sensor);
    TooN::SIM3<double> kept = truth;
    EXPECT_FALSE(TrackingAligner::alignFrameToFrame(current, nothing, true, kept, &room->allocator, &room->pool,
                                                    nullptr, false));
    EXPECT_LT(TooN::norm((kept * truth.inverse()).ln()), 1e-12);
}

TEST_F(AlignerOnRoom, RefusedModesAndKeyFrameCounts)
{
    EXPECT_THROW(aligner.startAlignment({keyFrames[0].get()}, room->prepared[1]->pyramids, room->pose(1),
                                        TooN::SIM3<double>(), *room->helper, *room->sensor, 2, 1, &room->pool,
                                        nullptr, nullptr),
                 GSInternalException);
    EXPECT_THROW(aligner.startAlignment({}, room->prepared[1]->pyramids, room->pose(1), TooN::SIM3<double>(),
                                        *room->helper, *room->sensor, 1, 1, &room->pool, nullptr, nullptr),
                 GSInternalException);
}

// The finer tracking level ends where the prepared frames and the key frames
// made from them have pixels: one level finer than the usual, at half the
// image for a VGA image, at the image itself where that is nearest 320 x 240
// (the frames the capture path hands on from a 640 x 480 or 848 x 480
// stream), whose prepared frames hold their own size for it.
TEST(TrackingConfiguration, FinerLevelStaysWithinThePreparedLevels)
{
    struct Case {
        CVD::ImageRef cameraSize;
        int usualLevel;
        int finerLevel;
    };
    const Case cases[] = {
        {CVD::ImageRef(1280, 960), 3, 2},
        {CVD::ImageRef(848, 480), 2, 1},
        {CVD::ImageRef(640, 480), 2, 1},
        {CVD::ImageRef(1280, 720), 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cameraSize.x << " x " << c.cameraSize.y);
        const auto camera = std::make_shared<LinearCamera>(
            c.cameraSize, std::vector<float>{c.cameraSize.x * 0.8f, c.cameraSize.x * 0.8f,
                                             c.cameraSize.x * 0.5f - 0.5f, c.cameraSize.y * 0.5f - 0.5f});
        const LinearCameraHelper helper(camera);
        for (const bool second : {false, true}) {
            EXPECT_EQ(trackingConfiguration(helper, 1, second, false, false).endLevel, c.usualLevel);
            const AlignmentConfiguration finer = trackingConfiguration(helper, 1, second, false, true);
            EXPECT_EQ(finer.endLevel, c.finerLevel);
            EXPECT_EQ(finer.outputLevel, c.finerLevel);
            const CVD::ImageRef frameSize(c.cameraSize.x / 2, c.cameraSize.y / 2);
            EXPECT_GE(finer.endLevel, ProcessedRGBDImage::preparedFirstLevel(frameSize));
        }
    }
}

// The finer level takes every fourth row of the frame where the depth leaves
// the pose least constrained, unless most of the frame's depth is missing,
// and every row elsewhere; where it takes every row of a better-constrained
// frame its iterations stop after a step below a millimetre.
// The usual levels, a finer level the camera's frames cannot hold and the
// multi-reference job take every row and every iteration whatever is asked.
TEST(TrackingConfiguration, FinerLevelRowsFollowScoreAndValidDepth)
{
    struct Step {
        float score, invalid;
        int rows;
        float settled;
    };
    // The last: the backup tracking test's room cut at 2.8 m.
    const Step steps[] = {{9000.0f, 0.3f, 1, 1.0f},   {14000.0f, 0.3f, 1, 1.0f}, {14001.0f, 0.3f, 4, 0.0f},
                          {30000.0f, 0.59f, 4, 0.0f}, {30000.0f, 0.6f, 1, 0.0f}, {12000.0f, 0.6f, 1, 0.0f},
                          {16000.0f, 0.665f, 1, 0.0f}};
    for (const Step& s : steps) {
        EXPECT_EQ(fineTrackingRowStep(s.score, s.invalid), s.rows) << s.score << " / " << s.invalid;
        EXPECT_EQ(fineTrackingSettledStep(s.score, s.invalid), s.settled) << s.score << " / " << s.invalid;
    }

    const auto camera = std::make_shared<LinearCamera>(CVD::ImageRef(640, 480),
                                                       std::vector<float>{525.0f, 525.0f, 319.5f, 239.5f});
    const LinearCameraHelper helper(camera);
    for (const bool second : {false, true}) {
        EXPECT_EQ(trackingConfiguration(helper, 1, second, false, true, 4).endLevelRowStep, 4);
        EXPECT_EQ(trackingConfiguration(helper, 1, second, true, true, 4).endLevelRowStep, 4);
        EXPECT_EQ(trackingConfiguration(helper, 1, second, false, true, 1).endLevelRowStep, 1);
        EXPECT_EQ(trackingConfiguration(helper, 1, second, false, false, 4).endLevelRowStep, 1);
        EXPECT_EQ(trackingConfiguration(helper, 1, second, false, true, 1, 1.0f).endLevelSettledStep, 1.0f);
        EXPECT_EQ(trackingConfiguration(helper, 1, second, false, true, 4).endLevelSettledStep, 0.0f);
        EXPECT_EQ(trackingConfiguration(helper, 1, second, true, true, 1, 1.0f).endLevelSettledStep, 0.0f);
        EXPECT_EQ(trackingConfiguration(helper, 1, second, false, false, 1, 1.0f).endLevelSettledStep, 0.0f);
    }
    // A 320 x 240 camera's frames start at 160 x 120: no finer level.
    const auto small = std::make_shared<LinearCamera>(CVD::ImageRef(320, 240),
                                                      std::vector<float>{262.5f, 262.5f, 159.5f, 119.5f});
    const LinearCameraHelper smallHelper(small);
    EXPECT_EQ(trackingConfiguration(smallHelper, 1, false, false, true, 4).endLevelRowStep, 1);
    EXPECT_EQ(trackingConfiguration(smallHelper, 1, false, false, true, 1, 1.0f).endLevelSettledStep, 0.0f);
}

// Points hidden from the key frame are left out at the coarsest and at the
// finest step of every tracking run, whichever level the run ends at and
// however many levels the camera's image gives it, and at no step between.
TEST(TrackingConfiguration, HiddenPointsAreLeftOutAtTheCoarsestAndTheFinestStep)
{
    for (const CVD::ImageRef size : {CVD::ImageRef(1280, 960), CVD::ImageRef(640, 480), CVD::ImageRef(424, 240)}) {
        const auto camera = std::make_shared<LinearCamera>(
            size, std::vector<float>{size.x * 0.8f, size.x * 0.8f, size.x * 0.5f - 0.5f, size.y * 0.5f - 0.5f});
        const LinearCameraHelper helper(camera);
        for (const bool finer : {false, true}) {
            SCOPED_TRACE(testing::Message() << size.x << " x " << size.y << (finer ? ", finer level" : ""));
            const AlignmentConfiguration c = trackingConfiguration(helper, 1, false, false, finer);
            ASSERT_NE(c.classifyDepthThresholdPerLevel, nullptr);
            const int last = c.startLevel - c.endLevel;
            ASSERT_GE(last, 2);
            EXPECT_GT(c.classifyDepthThresholdPerLevel[0], 0);
            EXPECT_GT(c.classifyDepthThresholdPerLevel[last], 0);
            for (int k = 1; k < last; ++k)
                EXPECT_EQ(c.classifyDepthThresholdPerLevel[k], 0) << "step " << k;
        }
    }
}

} // namespace
