// Recorded walks with their ground truth, kept beside the clone in
// ../shared/data (the continuous integration checks them out there too),
// tracked through the engine's per-frame step as the playback camera hands
// them on: colour registered onto the depth grid by the program's table.
// A generated walk made by the build is tracked as the program gets it from
// the playback camera, at half its size.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <TooN/se3.h>

#include "capture/PostGrabProcessor.h"
#include "drivers/playback/RgbdSequenceFolder.h"
#include "imaging/HalfSampling.h"
#include "imaging/kernels/ColourRegistration.h"
#include "sensors/RealsenseProperties.h"
#include "tracking/engine/LiveTrackingRig.h"

namespace {

struct TrackedFrame {
    int status = 0;          // 0 lost or searching, 1 good, 2 degraded
    double errorMm = 0.0;    // camera position against the truth, both from the first frame
    bool tracking = false;   // the engine in its tracking mode after the frame, not searching
};

// The walk in `folder`; with `programFrames` as the program tracks it: the
// capture path halves both streams (the depth with its clamped
// half-sampling, the colour with the box mean) and the sensor is the D435
// the playback camera poses as.
std::vector<TrackedFrame> trackWalk(const std::filesystem::path& folder, bool programFrames = false)
{
    if (!std::filesystem::exists(folder / "groundtruth.txt")) {
        ADD_FAILURE() << "the walk " << folder << " is missing: the shared data belongs beside the clone";
        return {};
    }
    const playback::RgbdSequenceFolder sequence = playback::readRgbdSequence(folder);
    EXPECT_EQ(sequence.depthUnitsPerMetre, 1000.0) << "the walks are recorded in millimetres";
    const playback::StreamGeometry depthCamera =
        programFrames ? playback::halfSizeGeometry(sequence.depth) : sequence.depth;
    const playback::StreamGeometry colourCamera =
        programFrames ? playback::halfSizeGeometry(sequence.colour) : sequence.colour;
    const RegistrationLUT registration =
        registrationTableOf(depthCamera.intrinsics, depthCamera.size, colourCamera.intrinsics, colourCamera.size,
                            1000.0 * sequence.depthToColour.get_translation());
    engine::LiveTrackingRig rig(depthCamera.size, depthCamera.intrinsics, 2,
                                programFrames ? std::make_unique<RealsenseD435Properties>() : nullptr);
    std::vector<TrackedFrame> frames;
    TooN::SE3<double> firstTruth;
    for (const playback::FramePair& pair : sequence.pairs()) {
        CVD::Image<unsigned short> depth = sequence.loadDepth(pair.depthIndex);
        CVD::Image<CVD::Rgb<unsigned char>> recorded = sequence.loadColour(pair.colourIndex);
        if (programFrames) {
            CVD::Image<unsigned short> halfDepth(CVD::ImageRef(depth.size().x / 2, depth.size().y / 2));
            CVD::SubImage<unsigned short> halfDepthView = halfDepth;
            resampleDepthClamped(depth, halfDepthView, 1, nullptr);
            depth = halfDepth;
            CVD::Image<CVD::Rgb<unsigned char>> halfColour(
                CVD::ImageRef(recorded.size().x / 2, recorded.size().y / 2));
            CVD::SubImage<CVD::Rgb<unsigned char>> halfColourView = halfColour;
            CVD::halfSample<CVD::Rgb<unsigned char>>(recorded, halfColourView, CVD::ImageRef(0, 0), 1, nullptr);
            recorded = halfColour;
        }
        CVD::Image<CVD::Rgb<unsigned char>> colour(depth.size());
        CVD::SubImage<CVD::Rgb<unsigned char>> colourView = colour;
        CVD::registerColourByTable(depth, recorded, registration, colourView);
        rig.step(engine::processedFrame(colour, depth));
        const std::optional<TooN::SE3<double>> truth = sequence.poseAt(sequence.colourFrames[pair.colourIndex].timestamp);
        if (!truth) {
            ADD_FAILURE() << "frame " << frames.size() << " of " << folder << " has no ground truth";
            return frames;
        }
        if (frames.empty())
            firstTruth = *truth;
        const TooN::SE3<double> error =
            (firstTruth.inverse() * *truth).inverse() * engine::cameraToWorldMetres(rig.engine().currentPose);
        frames.push_back({rig.trackingStatus(), 1000.0 * TooN::norm(error.get_translation()),
                          rig.engine().trackingMode() == TrackingMode::Tracking});
    }
    return frames;
}

// A walk lost somewhere must be tracked again within ten frames of the loss
// and end tracked, and no frame reported tracked may lie 5 cm off its truth.
void expectResumedWithinTenFramesAndNeverFiveCentimetresOff(const std::vector<TrackedFrame>& frames)
{
    int lostRun = 0;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        lostRun = frames[i].status == 0 ? lostRun + 1 : 0;
        if (lostRun == 11)
            ADD_FAILURE() << "frame " << i << " is still lost, 11 frames after the loss";
        if (frames[i].status != 0) {
            EXPECT_LT(frames[i].errorMm, 50.0) << "frame " << i << " reported tracked";
        }
    }
    EXPECT_NE(frames.back().status, 0) << "the walk ends lost";
}

// Two walks the tracker lost on one refused frame and never found again,
// though the camera carried on right where it was lost:
// - a striped corridor at 0.44 m/s: frame 19 stepped 30 mm down, and frame
//   20, which moved the pose back, was refused as a pose jump against that
//   wrong step; 40 frames lost, 174 mm ATE;
// - a room swept at 44 degrees a second: frame 10 stepped 14 mm and 24 mrad
//   off, the backup tracker refused it, and the 49 frames after were lost.
// Frames whose depth constrains the pose poorly (both walks start so) are
// never stored for relocalisation and the sweep turns faster than the
// relocalisation's motion gate lets through, so only carrying on from where
// the camera was lost finds it again.
TEST(RecordedWalks, TrackingResumesWithinTenFramesOfALossAndNoTrackedFrameIsFiveCentimetresOff)
{
    for (const char* walk : {"corridor-striped-lost", "room-fast-lost"}) {
        SCOPED_TRACE(walk);
        const std::vector<TrackedFrame> frames = trackWalk(std::filesystem::path(ORBEX_SHARED_DATA_DIR) / walk);
        ASSERT_EQ(frames.size(), 60u);
        expectResumedWithinTenFramesAndNeverFiveCentimetresOff(frames);
    }
}

// A generated striped corridor walked at twice the ordinary speed, tracked
// as the program gets it (320 x 240): lost for a few frames, it was found
// again where it was lost in a view of vertical stripes with the floor
// beyond the depth cut, which leaves the camera's height and pitch free; the
// pose found kept the guess's error there, 36 mm, and the frames after it
// slid on to 51 mm off, reported tracked. Such a view must leave the frames
// lost rather than tracked wrong.
TEST(GeneratedWalks, NoFrameReportedTrackedIsFiveCentimetresOffAtTheProgramsFrameSize)
{
    const std::vector<TrackedFrame> frames = trackWalk(ORBEX_STRIPED_CORRIDOR_SEQUENCE_DIR, true);
    ASSERT_EQ(frames.size(), 60u);
    int tracked = 0;
    for (std::size_t i = 1; i < frames.size(); ++i)
        if (frames[i].status != 0) {
            ++tracked;
            EXPECT_LT(frames[i].errorMm, 50.0) << "frame " << i << " reported tracked";
        }
    // The walk tracks until its view stops fixing the pose.
    EXPECT_GE(tracked, 20);
}

// A striped corridor walked at 1.5 times the ordinary speed (seed 14),
// tracked as the program gets it: frame 9 stepped 40 mm off, frame 10 was
// refused as a pose jump, and the motion carried on from there was the wrong
// step's, so every guess from where the camera was lost drifted further off
// and the frames that found it again were refused as pose jumps of 54 to
// 134 mm: lost for its last 50 frames. A pose the view fixes and every try
// agrees on, found again on the next frame, must bring it back within ten
// frames, and still no frame reported tracked may be 5 cm off.
TEST(GeneratedWalks, AWalkThatSlidBeforeItsLossResumesWithinTenFrames)
{
    const std::vector<TrackedFrame> frames = trackWalk(ORBEX_SLIDING_CORRIDOR_SEQUENCE_DIR, true);
    ASSERT_EQ(frames.size(), 60u);
    expectResumedWithinTenFramesAndNeverFiveCentimetresOff(frames);
}

// A striped corridor at twice the ordinary speed (seed 18), lost on its
// first frames: a pose found one stripe (100 mm) off where the camera was
// lost is fixed by the view as well as the right one, and the next frame
// tracked from it agrees with it; kept on that alone it was reported tracked
// for 45 frames up to 103 mm off. The right pose, found from the other guess
// on the same frame, disagrees with it, so it must not be kept.
TEST(GeneratedWalks, APoseOneStripeOffIsNotKeptWhereAnotherTryFindsAnother)
{
    const std::vector<TrackedFrame> frames = trackWalk(ORBEX_STRIPE_OFF_CORRIDOR_SEQUENCE_DIR);
    ASSERT_EQ(frames.size(), 60u);
    for (std::size_t i = 1; i < frames.size(); ++i)
        if (frames[i].status != 0) {
            EXPECT_LT(frames[i].errorMm, 50.0) << "frame " << i << " reported tracked";
        }
}

// A striped corridor at the ordinary speed (seed 15), tracked as the
// program gets it: its first frame stepped 33 mm off, the second moved the
// pose back, and the third, 67 mm off, was let through because its motion
// lay within 40 mm of the second's, the mend's own step. Lost on the next
// frame, it carried the mend's step on as the camera's motion, and the frame
// found again from there was 172 mm off: eleven frames reported tracked, 68
// to 203 mm off. A mend's step is no motion of the camera.
TEST(GeneratedWalks, AStepThatMendsAWrongOneIsNotCarriedOnAsTheCamerasMotion)
{
    const std::vector<TrackedFrame> frames = trackWalk(ORBEX_MENDED_STEP_CORRIDOR_SEQUENCE_DIR, true);
    ASSERT_EQ(frames.size(), 60u);
    for (std::size_t i = 1; i < frames.size(); ++i)
        if (frames[i].status != 0) {
            EXPECT_LT(frames[i].errorMm, 50.0) << "frame " << i << " reported tracked";
        }
}

// Striped corridors at the ordinary speed whose view leaves the camera's
// height free, where one step inside the pose-jump rule's limit lands 5 cm
// off and the next frame, tracked on from it, mends it: seed 13 at
// 320 x 240, frame 45, a step of 39 mm, 50 mm off; seed 15 at 640 x 480,
// frame 26, after steps swinging the height, 60 mm off. Both were reported
// tracked. Such a frame must be reported lost, yet tracking must carry on
// through it: handed to the recovery from where the camera was lost, in the
// same view, both walks ended lost. Seed 13 is never handed to it at all.
TEST(GeneratedWalks, AStepThatLeavesTheViewsWeakestWayFreeIsReportedLostAndTrackedThrough)
{
    struct Walk {
        const char* folder;
        bool programFrames;
        bool neverSearched;
    };
    for (const Walk& walk : {Walk{ORBEX_WEAK_STEP_CORRIDOR_SEQUENCE_DIR, true, true},
                             Walk{ORBEX_MENDED_STEP_CORRIDOR_SEQUENCE_DIR, false, false}}) {
        SCOPED_TRACE(walk.folder);
        const std::vector<TrackedFrame> frames = trackWalk(walk.folder, walk.programFrames);
        ASSERT_EQ(frames.size(), 60u);
        for (std::size_t i = 1; i < frames.size(); ++i) {
            if (frames[i].status != 0) {
                EXPECT_LT(frames[i].errorMm, 50.0) << "frame " << i << " reported tracked";
            }
            if (walk.neverSearched) {
                EXPECT_TRUE(frames[i].tracking) << "frame " << i << " handed to the recovery";
            }
        }
        EXPECT_TRUE(frames.back().tracking) << "the walk ends searching";
    }
}

} // namespace
