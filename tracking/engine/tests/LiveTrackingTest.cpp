#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <chrono>
#include <iostream>
#include <thread>

#include "platform/AprilTags.h"
#include "tracking/cpu/TagEstimator.h"
#include "tracking/engine/tests/EngineFakes.h"
#include "testsupport/synthetic/TrajectoryError.h"
#include "tracking/engine/tests/LiveTrackingSupport.h"

using namespace livetest;

namespace {

Room* room = nullptr;

class LiveTracking : public LiveEngineTest {
protected:
    static void SetUpTestSuite() { room = new Room(64, synthetic::NoiseLevel::Realistic); }
    static void TearDownTestSuite()
    {
        delete room;
        room = nullptr;
    }
};

TEST_F(LiveTracking, SyntheticRoomIsTrackedWithoutLossWithinTwoMillimetres)
{
    std::vector<TooN::SE3<double>> estimate, truth;
    float strongestWarning = 0.0f;
    engine->postRequest(EngineRequest::StartNewModel);
    for (int i = 0; i < room->frames(); ++i) {
        // Request 4 while tracking forces a key frame; the rest of the path
        // is tracked against both.
        if (i == 32)
            engine->postRequest(EngineRequest::StartNewModel);
        const FrameAnalysisStats stats = step(room->frame(i));
        ASSERT_NE(engine->pendingRequest(), static_cast<int>(EngineRequest::TrackingLost))
            << "lost at frame " << i << " score " << stats.score;
        if (i == 0) {
            EXPECT_EQ(engine->trackingMode(), TrackingMode::Idle);
            EXPECT_EQ(engine->pendingRequest(), static_cast<int>(EngineRequest::StartTracking));
            EXPECT_EQ(engine->numQuinces(), 1);
            EXPECT_TRUE(engine->scene().quinceAt(0).mHasIdentityPose);
        } else {
            EXPECT_EQ(engine->trackingMode(), TrackingMode::Tracking) << i;
            if (i > 1) {
                EXPECT_NE(engine->trackingStatus, 0) << "frame " << i;
            }
        }
        estimate.push_back(cameraToWorldMetres(engine->currentPose));
        truth.push_back(room->truth(i));
        EXPECT_LE(engine->warningLevel(), 1.0f);
        strongestWarning = std::max(strongestWarning, engine->warningLevel());
    }
    EXPECT_GT(strongestWarning, 0.0f) << "the moving camera's smoothed motion reaches the overlay's warning";
    const synthetic::AbsoluteTrajectoryError ate = synthetic::absoluteTrajectoryError(estimate, truth);
    double sum = 0.0, worst = 0.0;
    for (std::size_t i = 0; i < estimate.size(); ++i) {
        const double e = TooN::norm((ate.alignment * estimate[i]).get_translation() - truth[i].get_translation());
        sum += e;
        worst = std::max(worst, e);
    }
    const double mean = sum / double(estimate.size());
    std::cout << "[ ATE ] frames " << estimate.size() << " mean " << mean * 1000.0 << " mm, rms " << ate.rms * 1000.0
              << " mm, max " << worst * 1000.0 << " mm, key frames " << engine->numQuinces() << std::endl;
    EXPECT_LE(mean, 0.002);
    EXPECT_EQ(engine->numQuinces(), 2) << "the forced key frame";
    EXPECT_GE(engine->trackingParts().relocalizerUsableFrames(), 1) << "the first key frame seeded the ring";
}


// A frame of the room seen from frame i's place turned half round: nothing of
// it was seen along the path.
ProcessedRGBDImage turnedAwayFrame(int i)
{
    return room->frameFrom(room->renderer->path().cameraToWorld(room->renderer->frameTime(i)) *
                           TooN::SE3<double>(TooN::SO3<double>(TooN::makeVector(0.0, 3.14159, 0.0)),
                                             TooN::makeVector(0.0, 0.0, 0.0)));
}

TEST_F(LiveTracking, LostFramesAreRelocalisedNearThePathAndTrackedOn)
{
    engine->frameSettings.relocalizerState = 1;  // search over all stored frames
    std::vector<TooN::SE3<double>> estimate, truth;
    engine->postRequest(EngineRequest::StartNewModel);
    for (int i = 0; i <= 12; ++i) {
        step(room->frame(i));
        estimate.push_back(cameraToWorldMetres(engine->currentPose));
        truth.push_back(room->truth(i));
    }
    ASSERT_EQ(engine->trackingMode(), TrackingMode::Tracking);
    ASSERT_NE(engine->trackingStatus, 0);

    // Turned away: lost, and the next frames search.
    step(turnedAwayFrame(12));
    EXPECT_EQ(engine->pendingRequest(), static_cast<int>(EngineRequest::TrackingLost));
    EXPECT_EQ(engine->trackingStatus, 0);
    step(turnedAwayFrame(12));
    EXPECT_EQ(engine->trackingMode(), TrackingMode::Relocalizing);
    EXPECT_FALSE(lastResult);

    // Back near the start of the path: found within a few frames.
    int found = -1;
    for (int i = 6; i >= 0 && found < 0; --i) {
        step(room->frame(i));
        if (lastResult)
            found = i;
    }
    ASSERT_GE(found, 0) << "not relocalised";
    EXPECT_EQ(engine->pendingRequest(), static_cast<int>(EngineRequest::StartTracking));
    EXPECT_EQ(engine->relocFrameCount(), 0);

    for (int i = found + 1; i < found + 20; ++i) {
        step(room->frame(i));
        ASSERT_EQ(engine->trackingMode(), TrackingMode::Tracking);
        ASSERT_NE(engine->trackingStatus, 0) << i;
        estimate.push_back(cameraToWorldMetres(engine->currentPose));
        truth.push_back(room->truth(i));
    }
    // The same measure as along the unbroken path, over the frames before
    // the loss and after the recovery together: one rigid alignment for both.
    const synthetic::AbsoluteTrajectoryError ate = synthetic::absoluteTrajectoryError(estimate, truth);
    double worst = 0.0, sum = 0.0;
    for (std::size_t k = 0; k < estimate.size(); ++k) {
        const double e =
            TooN::norm((ate.alignment * estimate[k]).get_translation() - truth[k].get_translation());
        worst = std::max(worst, e);
        sum += e;
    }
    std::cout << "[ recovery ] mean " << 1000.0 * sum / double(estimate.size()) << " mm, max " << worst * 1000.0
              << " mm" << std::endl;
    EXPECT_LE(sum / double(estimate.size()), 0.002);
}

TEST_F(LiveTracking, ResumeAtTheFirstKeyFrameAlignsAndTracksOn)
{
    engine->postRequest(EngineRequest::StartNewModel);
    for (int i = 0; i <= 8; ++i)
        step(room->frame(i));
    engine->postRequest(EngineRequest::StopToIdle);
    step(room->frame(8));
    ASSERT_EQ(engine->trackingMode(), TrackingMode::Idle);

    // As after loading a scan: unpacked levels only, no key-frame graph.
    for (Quince* k : scene().mQuinces) {
        k->unpackPyramidLevels();
        k->releasePackedPyramids();
        k->mNeighbours.clear();
        k->mNeighbourSet.clear();
    }
    engine->resumeQuinceIndex = 0;
    engine->currentPose = TooN::SIM3<double>();
    engine->postRequest(EngineRequest::ResumeAtQuince);
    // The first key frame of this path is too weakly constrained to resume
    // at (stored score 4900 or more): every frame is skipped, mode 3 stays.
    Quince& first = engine->scene().quinceAt(0);
    ASSERT_GE(first.mScore.score, 4900.0f);
    step(room->frame(5));
    for (Quince* k : scene().mQuinces) {
        EXPECT_GT(k->packedDgmSize(3).x, 0) << "packed again for the resume alignment";
        EXPECT_EQ(k->depthImageAtLevel(3).size().x, 0) << "the unpacked levels are released";
        // Every key frame carries the resume's live-fusion flag; the capture
        // side's fusion skip is a different flag and stays as it was.
        EXPECT_TRUE(k->mLiveFusion);
        EXPECT_FALSE(k->mSkipFusion);
    }
    EXPECT_EQ(engine->trackingMode(), TrackingMode::Resuming);
    EXPECT_EQ(engine->pendingRequest(), 0);
    // The overlay guides the user back with the resume key frame's colour
    // (not the last tracked frame's) and shows no motion warning meanwhile.
    ASSERT_EQ(engine->lastTrackedColour.size(), first.mColor.size());
    int differing = 0;
    for (int y = 0; y < first.mColor.size().y; ++y)
        for (int x = 0; x < first.mColor.size().x; ++x)
            differing += first.mColor[CVD::ImageRef(x, y)] != engine->lastTrackedColour[CVD::ImageRef(x, y)];
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(engine->warningLevel(), 0.0f);
    // As a well-constrained key frame it is a candidate.
    first.mScore.score = 3000.0f;
    int accepted = -1;
    for (int i = 4; i >= 0 && accepted < 0; --i) {
        step(room->frame(i));
        EXPECT_TRUE(lastResult) << "the resume step always answers true";
        if (engine->pendingRequest() == static_cast<int>(EngineRequest::StartTracking))
            accepted = i;
    }
    ASSERT_GE(accepted, 0) << "no frame was accepted; score of key frame 0 "
                           << engine->scene().quinceAt(0).mScore.score;
    EXPECT_TRUE(engine->isResumePrepared());
    EXPECT_EQ(scene().mBaseQuinceCount, engine->numQuinces());
    // The resume alignment starts coarse and ends at 160 x 120.
    const auto error = [&](int i) {
        return TooN::norm(cameraToWorldMetres(engine->currentPose).get_translation() -
                          room->truth(i).get_translation());
    };
    std::cout << "[ resume ] accepted at frame " << accepted << ", " << error(accepted) * 1000.0 << " mm from the truth"
              << std::endl;
    EXPECT_LT(error(accepted), 0.005) << "the resume alignment lands close before tracking refines it";
    for (int i = accepted + 1; i <= accepted + 3; ++i) {
        step(room->frame(i));
        EXPECT_EQ(engine->trackingMode(), TrackingMode::Tracking);
        EXPECT_NE(engine->trackingStatus, 0);
    }
    EXPECT_LT(error(accepted + 3), 0.01);
}

// Frames whose depth ends at 2.8 m lose most of the room and constrain the
// pose poorly: the backup tracker takes over and checks every tracked pose,
// as the capture runner runs it after each step. Full frames (the first key
// frame, and the frames after the loss) are well constrained.
class BackupTracking : public LiveTracking {
protected:
    void SetUp() override
    {
        LiveTracking::SetUp();
        engine->frameSettings.relocalizerState = 1;
    }
    // The step, then the backup tracker's step at the engine's pose (shifted
    // by `offset` millimetres sideways) on the pool, waited for.
    void stepWithBackup(int i, bool cut, double offset = 0.0)
    {
        const CVD::Image<unsigned short>& full = room->depth(i);
        CVD::Image<unsigned short> depth(full.size());
        for (int y = 0; y < full.size().y; ++y)
            for (int x = 0; x < full.size().x; ++x) {
                const unsigned short d = full[CVD::ImageRef(x, y)];
                depth[CVD::ImageRef(x, y)] = cut && d > 2800 ? 0 : d;
            }
        ProcessedRGBDImage frame = processedFrame(room->colour(i), depth);
        FrameAnalysisStats stats;
        lastResult = engine->processFrame(frame, nullptr, &stats, nullptr);
        if (!engine->backupTrackerEngaged)
            return;
        const TooN::SIM3<double> tracked = engine->currentPose;
        engine->currentPose.get_translation()[0] += offset;
        engine->runBackupTracker(frame, pool_.get());
        pool_->waitForGroup(-1, 0);
        engine->currentPose = tracked;
    }
    BackupTracker& backup()
    {
        return static_cast<engine::LiveTrackingParts&>(engine->trackingParts()).live()->backupTracker;
    }
};

TEST_F(BackupTracking, DisagreementLosesTrackingAndTheCameraIsFoundAgain)
{
    engine->postRequest(EngineRequest::StartNewModel);
    int engagedAt = -1;
    for (int i = 0; i <= 10; ++i) {
        stepWithBackup(i, i > 0);
        ASSERT_NE(engine->pendingRequest(), static_cast<int>(EngineRequest::TrackingLost)) << "frame " << i;
        if (engine->backupTrackerEngaged && engagedAt < 0)
            engagedAt = i;
    }
    ASSERT_GE(engagedAt, 0) << "the backup tracker never took over";
    ASSERT_TRUE(engine->backupTrackerEngaged);
    ASSERT_NE(backup().keyFrame(), nullptr) << "the engaged tracker holds a key frame filled from a frame";
    EXPECT_GT(backup().keyFrame()->mDepth.size().x, 0);
    EXPECT_TRUE(backup().isOk()) << "it agrees with the tracked poses";
    EXPECT_EQ(engine->trackingStatus, 2) << "frames checked by the backup tracker count as degraded";

    // The pose handed to the backup tracker is 150 mm off: it disagrees, and
    // the next frame is dropped and the camera searched for.
    stepWithBackup(11, true, 150.0);
    EXPECT_FALSE(backup().isOk());
    ASSERT_EQ(engine->trackingStatus, 2);
    stepWithBackup(12, true);
    EXPECT_FALSE(lastResult);
    EXPECT_EQ(engine->pendingRequest(), static_cast<int>(EngineRequest::TrackingLost));
    EXPECT_EQ(engine->trackingStatus, 0) << "the dropped frame is lost, not degraded";
    EXPECT_EQ(backup().keyFrame(), nullptr) << "reset on the loss";

    int found = -1;
    for (int i = 6; i >= 0 && found < 0; --i) {
        stepWithBackup(i, false);
        if (lastResult && engine->trackingMode() == TrackingMode::Relocalizing)
            found = i;
    }
    ASSERT_GE(found, 0) << "not relocalised";
    EXPECT_FALSE(engine->backupTrackerEngaged);
    for (int i = found + 1; i <= found + 6; ++i) {
        stepWithBackup(i, false);
        ASSERT_EQ(engine->trackingMode(), TrackingMode::Tracking) << i;
        ASSERT_NE(engine->pendingRequest(), static_cast<int>(EngineRequest::TrackingLost)) << i;
    }
    const double error = TooN::norm(cameraToWorldMetres(engine->currentPose).get_translation() -
                                    room->truth(found + 6).get_translation());
    EXPECT_LT(error, 0.005);
}

TEST_F(BackupTracking, RequestSevenRestartsTheKeypointsInIdle)
{
    engine->postRequest(EngineRequest::RestartBackupTracker);
    stepWithBackup(0, false);
    EXPECT_EQ(engine->trackingMode(), TrackingMode::Idle);
    EXPECT_EQ(engine->pendingRequest(), static_cast<int>(EngineRequest::BackupTrackerRestarted));
    EXPECT_GE(backup().keypointCount(), 8);
    EXPECT_EQ(backup().keypointLevel(), 2);
}

// Frame i of the room with a 36h11 tag of 8 x 8 cells of `cell` pixels
// painted over the image with its top-left corner at `at`, on a card facing
// the camera at the depth of the tag's centre.
ProcessedRGBDImage taggedFrame(int i, int id, CVD::ImageRef at, int cell = 12)
{
    CVD::Image<CVD::Rgb<unsigned char>> colour(room->colour(i).size());
    std::copy(room->colour(i).data(),
              room->colour(i).data() + colour.size().x * colour.size().y, colour.data());
    const std::uint64_t code = AprilTags::tagCodes36h11().codes[std::size_t(id)];
    // A white margin of one cell around the black border.
    for (int row = -1; row < 9; ++row)
        for (int column = -1; column < 9; ++column) {
            bool white = row < 0 || row > 7 || column < 0 || column > 7;
            if (row > 0 && row < 7 && column > 0 && column < 7)
                white = (code >> (35 - ((row - 1) * 6 + column - 1))) & 1u;
            const unsigned char v = white ? 255 : 0;
            for (int y = 0; y < cell; ++y)
                for (int x = 0; x < cell; ++x)
                    colour[CVD::ImageRef(at.x + column * cell + x, at.y + row * cell + y)] = CVD::Rgb<unsigned char>(v, v, v);
        }
    CVD::Image<unsigned short> depth(colour.size());
    const CVD::Image<unsigned short>& full = room->depth(i);
    std::copy(full.data(), full.data() + depth.size().x * depth.size().y, depth.data());
    const unsigned short card = full[at + CVD::ImageRef(4 * cell, 4 * cell)];
    for (int y = -cell; y < 9 * cell; ++y)
        for (int x = -cell; x < 9 * cell; ++x)
            depth[at + CVD::ImageRef(x, y)] = card;
    return processedFrame(colour, depth);
}

// The top-left corner of the `side` x `side` square of frame i whose depth
// varies least (all valid), on a coarse grid.
CVD::ImageRef flattestSquare(int i, int side)
{
    const CVD::Image<unsigned short>& depth = room->depth(i);
    CVD::ImageRef best(-1, -1);
    int bestRange = 1 << 30;
    for (int y0 = 24; y0 + side + 24 < depth.size().y; y0 += 8)
        for (int x0 = 24; x0 + side + 24 < depth.size().x; x0 += 8) {
            int low = 65535, high = 0;
            for (int y = y0; y < y0 + side; y += 2)
                for (int x = x0; x < x0 + side; x += 2) {
                    const int d = depth[CVD::ImageRef(x, y)];
                    low = std::min(low, d == 0 ? -100000 : d);
                    high = std::max(high, d);
                }
            if (high - low < bestRange) {
                bestRange = high - low;
                best = CVD::ImageRef(x0, y0);
            }
        }
    return best + CVD::ImageRef(12, 12);
}

float edgeLength(const ScanningAprilTag::Point& a, const ScanningAprilTag::Point& b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

TEST_F(LiveTracking, ATagSeenWhileScanningIsStoredOnItsKeyFrame)
{
    const std::int32_t params[2] = {0, 0};
    engine->setAprilTagScanning(true, params);
    const CVD::ImageRef at = flattestSquare(1, 120);
    engine->postRequest(EngineRequest::StartNewModel);
    step(taggedFrame(0, 7, at));
    step(taggedFrame(1, 7, at));
    ASSERT_EQ(engine->trackingMode(), TrackingMode::Tracking);
    Quince& keyFrame = engine->scene().quinceAt(0);
    // The detection runs in the background; later frames collect it.
    for (int wait = 0; wait < 60 && !keyFrame.hasScanningAprilTag(7, 0); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        step(taggedFrame(1, 7, at));
    }
    ASSERT_TRUE(keyFrame.hasScanningAprilTag(7, 0));
    EXPECT_EQ(keyFrame.mScanningAprilTags.size(), 1u);
    // Its sides measure what 96 pixels span at the depth it was painted on.
    const ScanningAprilTag& tag = keyFrame.mScanningAprilTags.at(7);
    const float depth = room->depth(1)[at + CVD::ImageRef(48, 48)];
    const float side = 96.0f * depth / 525.0f;
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(edgeLength(tag.corners[std::size_t(c)], tag.corners[std::size_t((c + 1) % 4)]), side, 0.2f * side)
            << "side " << c;
}

TEST_F(LiveTracking, InAprilTagModeOnlyFramesSharingATagAreSearched)
{
    engine->frameSettings.relocalizerMode = 1;
    engine->frameSettings.relocalizerState = 1;
    const CVD::ImageRef at = flattestSquare(0, 120);
    engine->postRequest(EngineRequest::StartNewModel);
    step(taggedFrame(0, 3, at));
    engine::LiveTracking& lt = *static_cast<engine::LiveTrackingParts&>(engine->trackingParts()).live();
    // The first stored frame's tags are detected in the background.
    for (int wait = 0; wait < 50 && lt.relocalizer.hasPendingDetections(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_FALSE(lt.relocalizer.hasPendingDetections());
    ASSERT_EQ(lt.relocalizer.frame(0).tags.count(3), 1u) << "the tag is stored with the relocalisation frame";
    step(taggedFrame(1, 3, at));
    ASSERT_EQ(engine->trackingMode(), TrackingMode::Tracking);

    step(turnedAwayFrame(1));
    ASSERT_EQ(engine->pendingRequest(), static_cast<int>(EngineRequest::TrackingLost));
    step(turnedAwayFrame(1));
    ASSERT_EQ(engine->trackingMode(), TrackingMode::Relocalizing);

    // The same view without its tag shares no tag with a stored frame.
    lt.relocalizer.resetStatistics();
    for (int k = 0; k < 3; ++k) {
        step(room->frame(0));
        EXPECT_FALSE(lastResult);
    }
    EXPECT_GT(lt.relocalizer.statistics()[kRelocNoUsableFrame], 0);
    bool found = false;
    for (int k = 0; k < 3 && !found; ++k) {
        step(taggedFrame(0, 3, at));
        found = lastResult;
    }
    EXPECT_TRUE(found) << "with its tag the view is found";
}

// A pose source of the camera driver that knows the true path: frame i's
// colour time is 1000 + i microseconds.
struct TruePathSource : OrientationSource {
    std::int32_t orientationAt(std::int64_t timeUs, int, OrientationPose& out) override
    {
        // The source's own world is 250 mm to the side of the scan's.
        const TooN::SE3<double> toCamera = room->truth(int(timeUs - 1000)).inverse() *
                                           TooN::SE3<double>(TooN::SO3<double>(), TooN::makeVector(0.25, 0.0, 0.0));
        const TooN::Matrix<3, 3, double> r = toCamera.get_rotation().get_matrix();
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b)
                out.rotation[std::size_t(3 * a + b)] = r(a, b);
            out.translation[std::size_t(a)] = 1000.0 * toCamera.get_translation()[a];
        }
        return 1;
    }
};

TEST_F(LiveTracking, TheDriversPoseSourceGivesThePoseOfEveryFrame)
{
    auto source = std::make_shared<TruePathSource>();
    const auto withSource = [&](int i) {
        ProcessedRGBDImage frame = room->frame(i);
        frame.mRawFrame = std::make_shared<cameraDrivers::RawDriverFrame>();
        frame.mRawFrame->colorTimeUs = 1000 + i;
        frame.mRawFrame->setOrientationSource(source);
        return frame;
    };
    engine->postRequest(EngineRequest::StartNewModel);
    step(withSource(0));
    ASSERT_EQ(engine->numQuinces(), 1);
    ASSERT_TRUE(engine->scene().quinceAt(0).mExternalPose.has_value());
    EXPECT_EQ(engine->scene().quinceAt(0).mExternalPose->stamp, 1000);
    EXPECT_LT(TooN::norm(engine->currentPose.ln()), 1e-9) << "the source's first pose is the world frame";
    for (int i = 1; i <= 6; ++i) {
        step(withSource(i));
        ASSERT_TRUE(lastResult) << i;
        const TooN::SE3<double> estimate = cameraToWorldMetres(engine->currentPose);
        EXPECT_LT(TooN::norm(estimate.get_translation() - room->truth(i).get_translation()), 1e-9) << i;
    }
    // Without its source a frame is tracked by alignment again.
    step(room->frame(7));
    EXPECT_TRUE(lastResult);
    EXPECT_LT(TooN::norm(cameraToWorldMetres(engine->currentPose).get_translation() - room->truth(7).get_translation()),
              0.005);
}

// Where a call sits in the recorded list; -1 when it is not there.
int callIndex(const std::vector<std::string>& calls, const std::string& name, int from = 0)
{
    for (std::size_t k = std::size_t(from); k < calls.size(); ++k)
        if (calls[k] == name)
            return int(k);
    return -1;
}

TEST_F(LiveTracking, TheLiveFrameGoesToTheGpuThroughTheOverlay)
{
    // Key-frame fusion (the second feature) needs a GL context: off here.
    const bool requested[GSGlobals::kFeatureCount] = {true, false, true, true};
    GSGlobals::instance().setRequestedFeatures(requested);
    GSGlobals::instance().updateAvailableFeatures();
    ASSERT_TRUE(GSGlobals::instance().enabledFeatures()[2]);
    enginetest::FakeOverlay overlay;
    const std::vector<std::string>& calls = overlay.transferObject.calls;
    engine->estimatePlaneDuringTracking = true;
    engine->postRequest(EngineRequest::StartNewModel);
    FrameAnalysisStats stats;
    ProcessedRGBDImage first = room->frame(0);
    engine->processFrame(first, &overlay, &stats, nullptr);
    // The new model's frame: depth mesh and texture, then the live surface
    // is rebuilt from it at the origin.
    const int vbos = callIndex(calls, "depthVbos");
    ASSERT_GE(vbos, 0);
    EXPECT_EQ(calls.at(std::size_t(vbos) + 1), "depthTexture");
    EXPECT_EQ(calls.at(std::size_t(vbos) + 2), "discontinuity");
    EXPECT_EQ(calls.at(std::size_t(vbos) + 3), "fuseForced");
    ASSERT_EQ(overlay.transferObject.fusedPoses.size(), 1u);
    EXPECT_LT(TooN::norm(overlay.transferObject.fusedPoses[0].ln()), 1e-12);
    // The centre plane's mask, at half the frame size.
    ASSERT_GE(callIndex(calls, "planeWeights"), 0);
    EXPECT_EQ(overlay.transferObject.lastPlaneWeights.size(), CVD::ImageRef(320, 240));

    overlay.transferObject.calls.clear();
    ProcessedRGBDImage second = room->frame(1);
    engine->processFrame(second, &overlay, &stats, nullptr);
    ASSERT_EQ(engine->trackingMode(), TrackingMode::Tracking);
    const int masks = callIndex(calls, "maskIdle");
    const int tracked = callIndex(calls, "depthVbos");
    ASSERT_GE(masks, 0);
    EXPECT_GT(tracked, masks) << "the depth goes up while the alignment runs, after the masks";
    EXPECT_EQ(callIndex(calls, "depthTexture"), tracked + 1);
    EXPECT_EQ(callIndex(calls, "fuseForced"), -1) << "a tracked frame does not rebuild the live surface";
    const Quince::LiveAlignment& live = engine->scene().quinceAt(0).mLiveAlignment;
    EXPECT_FALSE(live.failed) << "the key frame's last alignment is kept for the re-fusion";
    EXPECT_LT(live.breakRatio, 0.59f);
}

} // namespace
