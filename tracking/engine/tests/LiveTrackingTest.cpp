#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>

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
            if (i > 1)
                EXPECT_NE(engine->trackingStatus, 0) << "frame " << i;
        }
        estimate.push_back(cameraToWorldMetres(engine->currentPose));
        truth.push_back(room->truth(i));
    }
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
    const TooN::SE3<double> pose = room->renderer->path().cameraToWorld(room->renderer->frameTime(i)) *
                                   TooN::SE3<double>(TooN::SO3<double>(TooN::makeVector(0.0, 3.14159, 0.0)),
                                                     TooN::makeVector(0.0, 0.0, 0.0));
    const synthetic::DepthRender render = room->renderer->renderDepth(pose);
    CVD::Image<unsigned short> depth(render.size, 0);
    for (int y = 0; y < render.size.y; ++y)
        for (int x = 0; x < render.size.x; ++x) {
            const float z = render.z[std::size_t(y) * render.size.x + x];
            depth[CVD::ImageRef(x, y)] = z > 0.0f && z < 60.0f ? static_cast<unsigned short>(z * 1000.0f) : 0;
        }
    return processedFrame(room->renderer->renderColour(pose), depth);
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

    engine->resumeQuinceIndex = 0;
    engine->currentPose = TooN::SIM3<double>();
    engine->postRequest(EngineRequest::ResumeAtQuince);
    // The first key frame of this path is too weakly constrained to resume
    // at (stored score 4900 or more): every frame is skipped, mode 3 stays.
    Quince& first = engine->scene().quinceAt(0);
    ASSERT_GE(first.mScore.score, 4900.0f);
    step(room->frame(5));
    EXPECT_EQ(engine->trackingMode(), TrackingMode::Resuming);
    EXPECT_EQ(engine->pendingRequest(), 0);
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
    // The resume alignment is a coarse one; tracking refines it.
    const auto error = [&](int i) {
        return TooN::norm(cameraToWorldMetres(engine->currentPose).get_translation() -
                          room->truth(i).get_translation());
    };
    EXPECT_LT(error(accepted), 0.025);
    for (int i = accepted + 1; i <= accepted + 3; ++i) {
        step(room->frame(i));
        EXPECT_EQ(engine->trackingMode(), TrackingMode::Tracking);
        EXPECT_NE(engine->trackingStatus, 0);
    }
    EXPECT_LT(error(accepted + 3), 0.01);
}

} // namespace
