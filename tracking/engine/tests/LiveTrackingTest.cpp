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

} // namespace
