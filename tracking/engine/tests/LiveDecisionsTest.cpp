#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/globals/GSGlobals.h"
#include "tracking/engine/LiveTracking.h"
#include "tracking/engine/tests/LiveTrackingSupport.h"

using namespace livetest;
using namespace engine;

namespace {

TEST(LiveDecisions, TrackedAndBackupTrackerBoundaries)
{
    EXPECT_FALSE(isTrackedAlignment(true, 12.5f));
    EXPECT_TRUE(isTrackedAlignment(true, 12.499f));
    EXPECT_FALSE(isTrackedAlignment(true, std::numeric_limits<float>::quiet_NaN())) << "a NaN residual is a failure";
    EXPECT_FALSE(isTrackedAlignment(true, std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(isTrackedAlignment(false, 1.0f));

    EXPECT_FALSE(engagesBackupTracker(7700.0f));
    EXPECT_TRUE(engagesBackupTracker(7700.1f));
    // The running average of the backup tracker: one frame at 9000, then
    // 6000s; it lets go only after more than 8 frames.
    BackupTracker backup(nullptr);
    backup.setQualityAverage(9000.0f);
    backup.setFrameCount(1);
    for (int i = 0; i < 7; ++i)
        backup.addQualitySample(6000.0f);
    EXPECT_LT(backup.qualityAverage(), 7700.0f);
    EXPECT_FALSE(backupTrackerReleases(backup)) << "8 frames are not enough to let go";
    backup.addQualitySample(6000.0f);
    EXPECT_TRUE(backupTrackerReleases(backup));

    EXPECT_TRUE(lostByNovelty(false, 0.60f, 0.1f));
    EXPECT_FALSE(lostByNovelty(true, 0.60f, 0.1f)) << "a key frame made in the same frame keeps it";
    EXPECT_FALSE(lostByNovelty(false, 0.59f, 0.70f));
    EXPECT_TRUE(lostByNovelty(false, 0.2f, 0.71f));

    EXPECT_FLOAT_EQ(normalizedScore(std::numeric_limits<float>::quiet_NaN()), 1.0f);
    EXPECT_FLOAT_EQ(normalizedScore(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(normalizedScore(5600.0f), 0.5f);
    EXPECT_FLOAT_EQ(normalizedScore(1000.0f), 0.0f);
}

// The pose-jump rule on a walk at 15 mm a frame. A wrong match moves the
// pose off by some centimetres and the next right one moves it back by as
// much: against the wrong step alone the mending frame looks like a jump of
// twice the error, against the motion before it it is the walk's own.
TEST(LiveDecisions, PoseJumpIsJudgedAgainstTheWalkNotAgainstAWrongStep)
{
    const auto motion = [](double forward, double down, double right) {
        return TooN::SIM3<double>(TooN::SO3<double>(), TooN::makeVector(right, down, -forward), 1.0);
    };
    const TooN::SIM3<double> walk = motion(15.0, 0.0, 0.0);
    struct Case {
        const char* what;
        TooN::SIM3<double> beforeLast, last, now;
        bool refused;
    };
    const Case cases[] = {
        {"the walk going on", walk, walk, walk, false},
        {"the frame after a step 35 mm down", walk, motion(15.0, 35.0, 0.0), motion(15.0, -35.0, 0.0), false},
        {"a stripe matched 45 mm aside", walk, walk, motion(15.0, 0.0, 45.0), true},
        {"the frame after a refusal, from a camera taken to stand", TooN::SIM3<double>(), TooN::SIM3<double>(),
         walk, false},
        {"a frame the camera dropped at twice the ordinary speed", motion(30.0, 0.0, 0.0), motion(30.0, 0.0, 0.0),
         motion(60.0, 0.0, 0.0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jumpsFromRecentMotions(c.now, c.last, c.beforeLast), c.refused) << c.what;
}

// The way an alignment fixes a pose least, read off its normal equations: a
// view of vertical stripes with the floor out of range fixes the height and
// the pitch only together, weakly (the camera moved down and turned up sees
// nearly the same); a rotation weighs as the move of a point a metre away.
TEST(LiveDecisions, WeakestPoseModeOfAnAlignmentsNormalEquations)
{
    const auto packed = [](const TooN::Matrix<6, 6, double>& m) {
        TooN::Vector<28, double> out = TooN::Zeros;
        int k = 0;
        for (int i = 0; i < 7; ++i)
            for (int j = i; j < 7; ++j, ++k)
                out[k] = i < 6 && j < 6 ? m(i, j) : (i == j ? 1e6 : 0.0);
        return out;
    };
    // Information in (translation mm, rotation times 1000 mm): strong along
    // five ways, 1/400 of that along the sixth; back to the alignment's own
    // units (rotation in radians).
    const auto system = [&](const TooN::Vector<6, double>& weak) {
        TooN::Matrix<6, 6, double> scaled = TooN::Identity;
        scaled *= 100.0;
        const TooN::Vector<6, double> u = weak / TooN::norm(weak);
        scaled -= (100.0 - 0.25) * (u.as_col() * u.as_row());
        TooN::Matrix<6, 6, double> m = scaled;
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j)
                m(i, j) *= (i >= 3 ? 1000.0 : 1.0) * (j >= 3 ? 1000.0 : 1.0);
        AlignmentSystem s;
        // Split between the two kinds as the alignment keeps them.
        s.geometricMatrix = 0.25 * packed(m);
        s.photometricMatrix = 0.75 * packed(m);
        return s;
    };
    struct Case {
        const char* what;
        TooN::Vector<6, double> weak;  // translation mm, rotation times 1000 mm
    };
    const Case cases[] = {
        {"height with pitch", TooN::makeVector(0.0, 1.0, 0.0, 1.0, 0.0, 0.0)},
        {"along the walk", TooN::makeVector(0.0, 0.0, 1.0, 0.0, 0.0, 0.0)},
        {"a turn about the view", TooN::makeVector(0.0, 0.0, 0.0, 0.0, 0.0, 1.0)},
    };
    for (const Case& c : cases) {
        const TooN::Vector<6, double> mode = weakestPoseMode(system(c.weak));
        TooN::Vector<6, double> expected = c.weak / TooN::norm(c.weak);
        expected.slice<3, 3>() /= 1000.0;
        EXPECT_NEAR(poseModeDistance(mode, TooN::Zeros), 1.0, 1e-9) << c.what;
        const double apart =
            std::min(poseModeDistance(mode, expected), poseModeDistance(mode, -1.0 * expected));
        EXPECT_LT(apart, 1e-6) << c.what;
    }
    EXPECT_NEAR(poseModeDistance(TooN::makeVector(3.0, 0.0, 0.0, 0.0, 0.004, 0.0), TooN::Zeros), 5.0, 1e-9)
        << "4 mrad weigh as 4 mm";
}

// The engine's relocalisation count (its output and the stair-case verdict)
// counts a burst of successes within two seconds once.
TEST(LiveDecisions, RelocalisationCountIsTheCountedSuccesses)
{
    LiveTrackingParts parts;
    Relocalizer& relocalizer = *parts.relocalizer();
    std::int64_t now = 10000;
    relocalizer.setClock([&] { return now; });
    for (std::int64_t t : {10000, 11500, 12100}) {
        now = t;
        relocalizer.finishRelocalisation();
    }
    EXPECT_EQ(parts.relocalizerSuccessCount(), 2);
}

TEST(LiveDecisions, ResumeFlagDropsAfterThirtyFiveGoodFramesInARow)
{
    std::int32_t count = 0;
    bool prepared = true;
    for (int i = 0; i < 34; ++i)
        ResumeFlagCounter::onFrame(1, count, prepared);
    ResumeFlagCounter::onFrame(2, count, prepared);
    for (int i = 0; i < 34; ++i)
        ResumeFlagCounter::onFrame(1, count, prepared);
    EXPECT_TRUE(prepared);
    ResumeFlagCounter::onFrame(1, count, prepared);
    EXPECT_FALSE(prepared);
}

TEST(LiveDecisions, RelocalisationAndResumeGates)
{
    EXPECT_EQ(forcedRelocFrame(-4), 3);
    EXPECT_EQ(forcedRelocFrame(1), -1);
    EXPECT_TRUE(relocDepthGateSkips(0.71f));
    EXPECT_FALSE(relocDepthGateSkips(0.70f));
    const auto turned = [](double angle) { return TooN::SO3<double>(TooN::makeVector(0.0, angle, 0.0)); };
    EXPECT_FALSE(passesMotionGate(true, turned(0.0221)));
    EXPECT_TRUE(passesMotionGate(true, turned(0.0219)));
    EXPECT_FALSE(passesMotionGate(false, turned(0.0))) << "a failed pre-alignment skips the frame";

    EXPECT_TRUE(isFitForResume(5438.0f, true));
    EXPECT_FALSE(isFitForResume(5440.0f, true));
    EXPECT_FALSE(isFitForResume(4900.0f, false));
    EXPECT_TRUE(isFitForRelocFrame(6999.9f));
    EXPECT_FALSE(isFitForRelocFrame(7000.0f));

    struct Case {
        const char* what;
        float rms, used, stored;
        bool ratio;
        float evaluation;
        bool accepted;
    };
    const Case cases[] = {
        {"good", 2.0f, 0.6f, 3000.0f, true, 3000.0f, true},
        {"used fraction exactly 0.45", 2.0f, 0.45f, 3000.0f, true, 3000.0f, false},
        {"residual at 1.1 x limit", 3.0f * 1.1f, 0.6f, 3000.0f, true, 3000.0f, false},
        {"stored score", 2.0f, 0.6f, 5440.0f, true, 3000.0f, false},
        {"ratio", 2.0f, 0.6f, 3000.0f, false, 3000.0f, false},
        {"evaluation score", 2.0f, 0.6f, 3000.0f, true, 7437.0f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(judgeResumeCandidate(c.rms, c.used, c.stored, c.ratio, c.evaluation, 3.0f).accepted(), c.accepted)
            << c.what;
}

TEST(LiveDecisions, TagJobGateReadsTheRejectedShareNotTheHiddenOne)
{
    struct Case {
        float rejected, occluded, rms;
        double rotation;
        bool fit;
    };
    const Case cases[] = {
        {0.38f, 0.0f, 10.0f, 0.009, true},   // every limit reached, none passed
        {0.381f, 0.0f, 1.0f, 0.0, false},    // too much rejected
        {0.1f, 0.9f, 1.0f, 0.0, true},       // a hidden share never refuses
        {0.1f, 0.0f, 10.01f, 0.0, false},    // residual
        {0.1f, 0.0f, 1.0f, 0.0091, false},   // rotation step
    };
    for (const Case& c : cases) {
        KeyFrameAlignment a;
        a.result.statistics.rejectedFraction = c.rejected;
        a.result.statistics.occludedFraction = c.occluded;
        a.result.statistics.weightedGeometricError = c.rms;
        a.result.vectorB = TooN::Zeros;
        a.result.vectorB[0] = 0.05;  // translation never counts
        a.result.vectorB[4] = c.rotation;
        EXPECT_EQ(alignmentFitForTagJob(a), c.fit)
            << "rejected " << c.rejected << ", hidden " << c.occluded << ", rms " << c.rms << ", rotation " << c.rotation;
    }
}

TEST(LiveDecisions, PlanePickStatuses)
{
    EXPECT_EQ(livePickStatus(false, 1.0f, true, 1, 0), 1);
    EXPECT_EQ(livePickStatus(true, 34.0f, true, 1, 0), 0) << "a live RMS of exactly 34 goes on";
    EXPECT_EQ(livePickStatus(true, 34.01f, true, 1, 0), 3);
    EXPECT_EQ(livePickStatus(true, 34.0f, false, 1, 0), 5);
    EXPECT_EQ(livePickStatus(true, 5.0f, true, 0, 0), 7);
    EXPECT_EQ(livePickStatus(true, 5.0f, true, 1, 1), 7);
    EXPECT_EQ(keyFramePickStatus(false, 1.0f, 0.9f), 2);
    EXPECT_EQ(keyFramePickStatus(true, 34.5f, 0.9f), 4);
    EXPECT_EQ(keyFramePickStatus(true, 3.0f, 0.29f), 6);
    EXPECT_EQ(keyFramePickStatus(true, 3.0f, 0.3f), 8);
}

Room* room = nullptr;

class LiveModels : public LiveEngineTest {
protected:
    static void SetUpTestSuite() { room = new Room(4, synthetic::NoiseLevel::None); }
    static void TearDownTestSuite()
    {
        delete room;
        room = nullptr;
    }

    // A scan of `count` key frames made from one prepared frame, as a
    // loaded scan would hold them.
    void scanOf(int count)
    {
        engine->postRequest(EngineRequest::StartNewModel);
        step(room->frame(0));
        ProcessedRGBDImage frame = room->frame(1);
        FrameAnalysisStats stats;
        stats.score = 3000.0f;
        for (int i = 1; i < count; ++i)
            engine->createQuince(frame, stats, nullptr, nullptr);
        ASSERT_EQ(engine->numQuinces(), count);
    }
    // The resume preparation marks where the appended part starts.
    void markResumeStart() { scene().mBaseQuinceCount = static_cast<int>(scene().numQuinces()); }
};

TEST_F(LiveModels, PickWithoutReferenceKeyFrameStillGivesTheLivePlane)
{
    engine->postRequest(EngineRequest::PickPlane);
    const FrameAnalysisStats stats = step(room->frame(0));
    EXPECT_EQ(stats.planePickStatus, 5);
    const float n = std::sqrt(engine->centrePlane[0] * engine->centrePlane[0] +
                              engine->centrePlane[1] * engine->centrePlane[1] +
                              engine->centrePlane[2] * engine->centrePlane[2]);
    EXPECT_NEAR(n, 1.0f, 1e-3);
    EXPECT_GT(engine->centrePlane[3], 0.0f);
    // Without a pick and without the continuous estimate only the reset runs.
    const FrameAnalysisStats quiet = step(room->frame(1));
    EXPECT_EQ(quiet.planePickStatus, 0);
    EXPECT_EQ(engine->centrePlane[3], 0.0f);
}

// The room's far wall seen head-on from the middle of the room, 3.1 m
// away, clear of the furniture around the middle of the view (the room's
// world has z up; the camera looks along +z with y down).
ProcessedRGBDImage farWallFrame()
{
    TooN::Matrix<3, 3, double> cameraToWorld;
    cameraToWorld.T()[0] = TooN::makeVector(0.0, -1.0, 0.0);
    cameraToWorld.T()[1] = TooN::makeVector(0.0, 0.0, -1.0);
    cameraToWorld.T()[2] = TooN::makeVector(1.0, 0.0, 0.0);
    return room->frameFrom(TooN::SE3<double>(TooN::SO3<double>(cameraToWorld), TooN::makeVector(-0.6, 0.2, 1.45)));
}

// A pick on a wall while scanning: the reference key frame keeps its levels
// packed only, so the pick unpacks them for its fit there and releases them
// again; the plane goes into the key frame and into one of the scene's
// clusters.
TEST_F(LiveModels, APickOnAWallWhileScanningIsKeptInTheKeyFrameAndAPlaneCluster)
{
    const ProcessedRGBDImage wall = farWallFrame();
    engine->postRequest(EngineRequest::StartNewModel);
    for (int i = 0; i < 4; ++i)
        step(wall);
    ASSERT_EQ(engine->trackingMode(), TrackingMode::Tracking);
    ASSERT_NE(engine->referenceQuince, nullptr);
    Quince& key = *engine->referenceQuince;
    ASSERT_NE(key.mPackedDgm[2].data(), nullptr);
    ASSERT_EQ(key.mDepthPyramid[2].data(), nullptr) << "a key frame made while scanning keeps its levels packed";

    engine->postRequest(EngineRequest::PickPlane);
    EXPECT_EQ(step(wall).planePickStatus, 8);
    ASSERT_EQ(key.mPlanes.size(), 1u);
    // The wall faces the camera at 3.1 m.
    EXPECT_NEAR(std::abs(key.mPlanes[0][2]), 1.0f, 0.01f);
    EXPECT_NEAR(std::abs(key.mPlanes[0][3]), 3100.0f, 30.0f);
    const auto& clusters = scene().mPlaneClusters;
    EXPECT_EQ(std::count_if(clusters.begin(), clusters.end(), [](const auto& c) { return !c.empty(); }), 1);
    EXPECT_EQ(key.mDepthPyramid[2].data(), nullptr) << "the levels unpacked for the pick are released";
}

TEST_F(LiveModels, TagResultsNeedTheirKeyFrameAndOneSighting)
{
    scanOf(2);
    Quince& keyFrame = engine->scene().quinceAt(1);
    AprilTagJobResult result;
    TagObservation seen;
    seen.tagId = 5;
    seen.camera = GSGlobals::instance().cameraPtr();
    result.tags[5] = {seen, seen};
    engine->applyAprilTagJobResult(result, keyFrame.mUuid);
    EXPECT_TRUE(keyFrame.mScanningAprilTags.empty()) << "a tag seen twice in one job is not stored";

    // A job whose key frame left the scene is dropped, even when a new key
    // frame now lives at the same place in memory.
    std::array<std::uint8_t, 16> gone = keyFrame.mUuid;
    gone[0] ^= 0xFF;
    result.tags.clear();
    result.tags[6] = {seen};
    engine->applyAprilTagJobResult(result, gone);
    EXPECT_TRUE(keyFrame.mScanningAprilTags.empty());
}

// A key frame made while tracking inside the stair-case minimum range keeps
// how close it was; outside tracking, or without a range, it keeps 0.
TEST_F(LiveModels, KeyFramesKeepTheirClosenessToTheMinimumRange)
{
    scanOf(1);
    ProcessedRGBDImage frame = room->frame(1);
    FrameAnalysisStats stats;
    stats.score = 3000.0f;
    stats.meanDepth = 600.0f;
    engine->setModeAndClearRequest(TrackingMode::Tracking);
    engine->createQuince(frame, stats, nullptr, nullptr);
    ASSERT_TRUE(engine->setStairCaseMinRange(800));
    engine->createQuince(frame, stats, nullptr, nullptr);
    engine->setModeAndClearRequest(TrackingMode::Resuming);
    engine->createQuince(frame, stats, nullptr, nullptr);
    ASSERT_EQ(engine->numQuinces(), 4);
    EXPECT_EQ(engine->scene().quinceAt(1).mCloseness, 0.0f) << "no minimum range";
    EXPECT_FLOAT_EQ(engine->scene().quinceAt(2).mCloseness, 0.5f);
    EXPECT_EQ(engine->scene().quinceAt(3).mCloseness, 0.0f) << "not tracking";
    EXPECT_FLOAT_EQ(engine->meanQuinceCloseness(), 0.125f);
}

TEST_F(LiveModels, TwoNewModelsLeaveOneKeyFrameAndTheSecondHeader)
{
    engine->postRequest(EngineRequest::StartNewModel);
    step(room->frame(0));
    engine->postRequest(EngineRequest::StopToIdle);
    step(room->frame(1));
    engine->postRequest(EngineRequest::StartNewModel);
    step(room->frame(2));
    EXPECT_EQ(engine->numQuinces(), 1);
    EXPECT_TRUE(engine->scene().quinceAt(0).mHasIdentityPose);
    const std::string history = scanHistory().str();
    EXPECT_EQ(history.find("===== "), 0u);
    EXPECT_EQ(history.find("===== ", 1), std::string::npos) << history;
    EXPECT_NE(history.find("Date/Time: Date: "), std::string::npos);
    EXPECT_NE(history.find(".pts\n"), std::string::npos);
    const std::string end = " ==== Started new model ==== \n";
    ASSERT_GE(history.size(), end.size());
    EXPECT_EQ(history.substr(history.size() - end.size()), end);
    EXPECT_EQ(engine->pendingRequest(), static_cast<int>(EngineRequest::StartTracking));
}

TEST_F(LiveModels, AppendWithoutDiscardMarksOnlyTheFirstNewKeyFrame)
{
    scanOf(12);
    markResumeStart();
    ProcessedRGBDImage frame = room->frame(2);
    FrameAnalysisStats stats;
    stats.score = 3000.0f;
    engine->setNewQuinceFlag(false);
    engine->createQuince(frame, stats, nullptr, nullptr);
    EXPECT_EQ(scene().mAppendStartIndex, 12);
    EXPECT_TRUE(engine->newQuinceFlag());
    engine->setNewQuinceFlag(false);
    engine->createQuince(frame, stats, nullptr, nullptr);
    EXPECT_EQ(scene().mAppendStartIndex, 12);
    EXPECT_FALSE(engine->newQuinceFlag());
    EXPECT_EQ(engine->numQuinces(), 14);
}

// Appending makes a processed scan unprocessed; its part before the appendix
// stays processed only when the whole scan was.
TEST_F(LiveModels, AppendingToAProcessedScanClearsItsProcessedFlag)
{
    struct Case {
        std::uint8_t processed, baseProcessed, baseProcessedAfter;
    };
    for (const Case c : {Case{1, 1, 1}, Case{0, 1, 0}}) {
        SCOPED_TRACE(int(c.processed));
        scanOf(3);
        scene().mIsProcessed = c.processed;
        scene().mBaseProcessed = c.baseProcessed;
        scene().mFrameFlagC = 1;
        markResumeStart();
        ProcessedRGBDImage frame = room->frame(2);
        FrameAnalysisStats stats;
        stats.score = 3000.0f;
        engine->createQuince(frame, stats, nullptr, nullptr);
        EXPECT_EQ(scene().mIsProcessed, 0);
        EXPECT_EQ(scene().mFrameFlagC, 0);
        EXPECT_EQ(scene().mBaseProcessed, c.baseProcessedAfter);
        EXPECT_NE(engine->stairCaseStatus(), 6) << "no longer reported as optimised";
        scene().mBaseProcessed = 1;
        engine->createQuince(frame, stats, nullptr, nullptr);
        EXPECT_EQ(scene().mBaseProcessed, 1) << "only the first appended key frame judges the base";
    }
}

TEST_F(LiveModels, AppendWithDiscardKeepsOneFixedKeyFrame)
{
    scanOf(12);
    markResumeStart();
    engine->resumeOption = true;
    engine->resumeQuinceIndex = 7;
    int callbacks = 0;
    bool reported = false;
    engine->setModifiedCallback([&](bool value) {
        ++callbacks;
        reported = value;
    });
    engine->setSceneModified(false);
    callbacks = 0;
    engine->currentPose = TooN::SIM3<double>(TooN::SO3<double>(), TooN::makeVector(10.0, 0.0, 0.0), 1.0);
    ProcessedRGBDImage frame = room->frame(2);
    FrameAnalysisStats stats;
    stats.score = 3000.0f;
    engine->createQuince(frame, stats, nullptr, nullptr);
    ASSERT_EQ(engine->numQuinces(), 1);
    EXPECT_TRUE(engine->scene().quinceAt(0).mFixed);
    EXPECT_EQ(engine->resumeQuinceIndex, 0);
    EXPECT_EQ(scene().mAppendStartIndex, 0);
    EXPECT_TRUE(engine->isSceneModified());
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(reported);
    EXPECT_DOUBLE_EQ(engine->currentPose.get_translation()[0], 10.0);
    const std::string history = scanHistory().str();
    EXPECT_EQ(history.find("=====  "), 0u);
    EXPECT_NE(history.find("Append-Discard\n"), std::string::npos);
    EXPECT_NE(history.find(" ==== Created first appended frame. ==== \n"), std::string::npos);

    engine->createQuince(frame, stats, nullptr, nullptr);
    EXPECT_EQ(engine->numQuinces(), 2) << "the next key frames do not discard again";
}


// An external tracking source whose answers the test scripts.
struct IdleSource : OrientationSource {
    std::int32_t orientationAt(std::int64_t, int, OrientationPose&) override { return 1; }
};
struct ScriptedPoses : ExternalPoseProvider {
    std::shared_ptr<OrientationSource> source = std::make_shared<IdleSource>();
    int answer = 0;
    TooN::SIM3<double> pose;
    int asked = 0;
    std::weak_ptr<OrientationSource> sourceOf(const ProcessedRGBDImage&) override { return source; }
    int externalPose(const ProcessedRGBDImage&, TooN::SIM3<double>& out) override
    {
        ++asked;
        out = pose;
        return answer;
    }
    std::int64_t frameTimestamp(const ProcessedRGBDImage&) override { return 4242; }
};

TEST_F(LiveModels, NewModelAsksTheExternalSourceBeforeItChangesAnything)
{
    scanOf(3);
    auto poses = std::make_shared<ScriptedPoses>();
    engine->live().externalPoses = poses;
    std::vector<std::string> lines;
    installSceneLogSink([&](const std::string& line) { lines.push_back(line); });
    engine->postRequest(EngineRequest::StopToIdle);
    step(room->frame(1));
    const std::string historyBefore = scanHistory().str();

    engine->postRequest(EngineRequest::StartNewModel);
    lines.clear();
    for (int i = 0; i < 3; ++i)
        step(room->frame(2));
    EXPECT_EQ(poses->asked, 3);
    EXPECT_EQ(engine->numQuinces(), 3) << "nothing committed";
    EXPECT_EQ(scanHistory().str(), historyBefore);
    EXPECT_EQ(engine->trackingMode(), TrackingMode::Idle);
    EXPECT_EQ(engine->pendingRequest(), static_cast<int>(EngineRequest::StartNewModel));
    EXPECT_EQ(lines.size(), 1u) << "the failure is logged once";

    poses->answer = 1;
    poses->pose = TooN::SIM3<double>(TooN::SO3<double>(TooN::makeVector(0.0, 0.2, 0.0)),
                                     TooN::makeVector(100.0, 0.0, 50.0), 1.0);
    step(room->frame(2));
    installSceneLogSink(nullptr);
    EXPECT_EQ(engine->numQuinces(), 1);
    EXPECT_EQ(engine->pendingRequest(), static_cast<int>(EngineRequest::StartTracking));
    const Quince& first = engine->scene().quinceAt(0);
    ASSERT_TRUE(first.mExternalPose.has_value());
    EXPECT_EQ(first.mExternalPose->stamp, 4242);
    // The source's first pose maps to the identity.
    const TooN::SIM3<double> mapped = poses->pose * externalPoseReference(*poses->source);
    EXPECT_LT(TooN::norm(mapped.ln()), 1e-9);
}

} // namespace
