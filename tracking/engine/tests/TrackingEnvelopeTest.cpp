// Tracking at the edges of the hand-held envelope: generated sequences (with
// realistic noise) through the engine's per-frame step, each the smallest
// that shows a way of losing the camera.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <TooN/so3.h>

#include "sensors/RealsenseProperties.h"
#include "testsupport/synthetic/SyntheticSequence.h"
#include "tracking/engine/LiveTracking.h"
#include "tracking/engine/LiveTrackingRig.h"

namespace {

using synthetic::SceneKind;

struct StepRecord {
    int status = 0;
    TrackingMode mode = TrackingMode::Idle;
    int keyFrames = 0;
    bool found = false; // a relocalisation step found the camera
};

// The frames the tracker gets: the generator's VGA frames with the rig's
// own sensor, or the frames the program gets from a VGA playback stream
// (the capture path hands on half the stream's size) with the sensor
// properties of the camera the playback camera poses as.
enum class Frames { Vga, ProgramsHalfSize };

class EnvelopeRun {
public:
    // wallStripes: the period of the walls' vertical stripes, 0 for none.
    // colourSamples: colour rays per pixel along each axis (1 aliases fine
    // textures as no lens does).
    EnvelopeRun(SceneKind scene, double speed, std::uint64_t seed, int frames, double wallStripes = 0.0,
                int colourSamples = 1, Frames source = Frames::Vga)
        : renderer_(options(scene, speed, seed, frames, wallStripes, colourSamples, source)),
          rig_(geometry(source).size, geometry(source).intrinsics, 2, sensor(source))
    {
    }

    // The path's own frame i, noise as generated.
    StepRecord stepPathFrame(int i) { return step(renderer_.colourFrame(i), renderer_.depthFrame(i)); }

    // A frame seen from any pose, without noise (depth quantised to mm).
    StepRecord stepPose(const TooN::SE3<double>& cameraToWorld)
    {
        const synthetic::DepthRender render = renderer_.renderDepth(cameraToWorld);
        CVD::Image<unsigned short> depth(render.size, 0);
        for (std::size_t i = 0; i < render.z.size(); ++i)
            depth.data()[i] = static_cast<unsigned short>(std::lround(std::min(render.z[i], 60.0f) * 1000.0f));
        return step(renderer_.renderColour(cameraToWorld), depth);
    }

    TooN::SE3<double> pathPose(int i) const { return renderer_.path().cameraToWorld(renderer_.frameTime(i)); }
    // The engine's pose of the last frame and the truth, both relative to
    // the first frame (the engine's world), metres.
    TooN::SE3<double> estimate() { return engine::cameraToWorldMetres(rig_.engine().currentPose); }
    TooN::SE3<double> truth(const TooN::SE3<double>& cameraToWorld) const { return pathPose(0).inverse() * cameraToWorld; }
    // How far the engine's position of the last frame lies from the path's
    // frame i, metres.
    double positionError(int i) { return TooN::norm((truth(pathPose(i)).inverse() * estimate()).get_translation()); }

private:
    static playback::StreamGeometry geometry(Frames source)
    {
        const playback::StreamGeometry vga = synthetic::SyntheticSequenceOptions().depth;
        return source == Frames::Vga ? vga : playback::halfSizeGeometry(vga);
    }

    static std::unique_ptr<const SensorProperties> sensor(Frames source)
    {
        if (source == Frames::Vga)
            return nullptr;
        return std::make_unique<RealsenseD435Properties>();
    }

    static synthetic::SyntheticSequenceOptions options(SceneKind scene, double speed, std::uint64_t seed, int frames,
                                                       double wallStripes, int colourSamples, Frames source)
    {
        synthetic::SyntheticSequenceOptions o;
        o.colour = geometry(source);
        o.depth = geometry(source);
        o.scene = scene;
        o.speed = speed;
        o.seed = seed;
        o.frames = frames;
        o.noise = synthetic::NoiseLevel::Realistic;
        o.threads = 2;
        o.wallStripePeriod = wallStripes;
        o.colourSamplesPerAxis = colourSamples;
        return o;
    }

    StepRecord step(const CVD::Image<CVD::Rgb<unsigned char>>& colour, const CVD::Image<unsigned short>& depth)
    {
        rig_.step(engine::processedFrame(colour, depth));
        const bool found = rig_.engine().trackingMode() == TrackingMode::Relocalizing &&
                           rig_.engine().pendingRequest() == static_cast<std::int32_t>(EngineRequest::StartTracking);
        return {rig_.trackingStatus(), rig_.engine().trackingMode(), rig_.engine().numQuinces(), found};
    }

    synthetic::SyntheticRenderer renderer_;
    engine::LiveTrackingRig rig_;
};

// Tracks the path's frames 1 .. frames - 1 after its first, none of them
// lost, and gives the largest position error on the way, metres.
double worstErrorTrackingEveryFrame(EnvelopeRun& run, int frames)
{
    run.stepPathFrame(0);
    double worst = 0.0;
    for (int i = 1; i < frames; ++i) {
        EXPECT_NE(run.stepPathFrame(i).status, 0) << "frame " << i << " lost";
        worst = std::max(worst, run.positionError(i));
    }
    return worst;
}

// On the table top at twice the hand-held speed the share of robust-cutoff
// outliers against a key frame grows by about half a percent per frame, and
// the key frames stopped being accepted (every alignment rejected, tracking
// lost at frame 15) while their overlap with the view was still too large
// for the novelty rule to make a new one. A key frame is now made while the
// ones in use are still accepted, and no frame is lost.
TEST(TrackingEnvelope, KeyFrameIsMadeBeforeTheKeyFramesInUseStopBeingAccepted)
{
    EnvelopeRun run(SceneKind::TableTop, 2.0, 1, 20);
    run.stepPathFrame(0);
    int keyFrames = 1;
    for (int i = 1; i < 20; ++i) {
        const StepRecord r = run.stepPathFrame(i);
        EXPECT_NE(r.status, 0) << "frame " << i << " lost";
        keyFrames = r.keyFrames;
    }
    EXPECT_GT(keyFrames, 1);
}

// A key frame made while tracking tells in the scene log how novel the view
// was, against which key frame, and which key frame it joins.
TEST(TrackingEnvelope, NewKeyFramesLogTheirNovelty)
{
    std::vector<std::string> lines;
    engine::installSceneLogSink([&](const std::string& line) { lines.push_back(line); });
    EnvelopeRun run(SceneKind::TableTop, 2.0, 1, 20);
    run.stepPathFrame(0);
    for (int i = 1; i < 20 && run.stepPathFrame(i).keyFrames < 2; ++i) {
    }
    engine::installSceneLogSink(nullptr);
    const auto made = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find(" New key frame after 1 === \nKF Novelty: ") != std::string::npos;
    });
    ASSERT_NE(made, lines.end()) << "no key frame made, or made without its novelty";
    EXPECT_NE(made->find("\nSingificant Novelty: "), std::string::npos) << *made;
    EXPECT_NE(made->find("\nBest Nov. KF norm. RMS: "), std::string::npos) << *made;
    EXPECT_NE(made->find("\nNeighbor: 0\n"), std::string::npos) << *made;
}

// In the studio at twice the hand-held speed the camera turns about 2
// degrees a frame. Started from no motion, the pre-alignment and the key-frame
// alignment settled a frame's motion short, on a pose rotated about the
// scene (27 mm off within a second) and still accepted. Started from
// the last frame's motion they settle on the true pose.
TEST(TrackingEnvelope, FastSweepIsTrackedFromTheLastFramesMotion)
{
    EnvelopeRun run(SceneKind::Studio, 2.0, 1, 30);
    EXPECT_LT(worstErrorTrackingEveryFrame(run, 30), 0.006);
}

// In the room the warped key frame is sampled across depth discontinuities
// (furniture in front of the walls), where its depth and grey mix the near
// and the far surface. Left in the equations, those pixels pulled each
// frame's pose by several millimetres, differently from frame to frame
// (up to 6 mm within the first ten frames of this path, 4 mm RMS). With
// the warped view's depth edges marked and left out they stay within
// 1.6 mm RMS.
TEST(TrackingEnvelope, DepthEdgesOfTheWarpedKeyFrameDoNotPullThePose)
{
    constexpr int kFrames = 11;
    EnvelopeRun run(SceneKind::Room, 1.0, 1, kFrames);
    run.stepPathFrame(0);
    double sumSquares = 0.0;
    for (int i = 1; i < kFrames; ++i) {
        ASSERT_EQ(run.stepPathFrame(i).status, 1) << "frame " << i << " not tracked well";
        const TooN::SE3<double> error = run.truth(run.pathPose(i)).inverse() * run.estimate();
        sumSquares += error.get_translation() * error.get_translation();
    }
    EXPECT_LT(std::sqrt(sumSquares / (kFrames - 1)), 0.0025);
}

// The camera is swung away (a whip pan far off the scanned part: tracking
// is lost) and then walks back over the way it came. The relocaliser holds
// frames stored along that way, so the camera is found again within ten
// frames of being back, at the right place.
TEST(TrackingEnvelope, CameraReturningOverTheStoredFramesIsFoundAgainWithinTenFrames)
{
    constexpr int kTracked = 30;
    EnvelopeRun run(SceneKind::Room, 1.0, 1, kTracked);
    run.stepPathFrame(0);
    for (int i = 1; i < kTracked; ++i)
        ASSERT_NE(run.stepPathFrame(i).status, 0) << "frame " << i << " lost on the way out";

    const TooN::SE3<double> last = run.pathPose(kTracked - 1);
    const TooN::SO3<double> swing = TooN::SO3<double>::exp(TooN::makeVector(0.0, 0.0, 2.2));
    bool lost = false;
    for (int i = 0; i < 4; ++i) {
        const TooN::SE3<double> away(swing * last.get_rotation(), last.get_translation());
        lost = run.stepPose(away).mode != TrackingMode::Tracking || lost;
    }
    ASSERT_TRUE(lost) << "the swing away did not lose the camera";

    int foundAfter = -1;
    int frame = kTracked - 1;
    for (int back = 1; frame > 0 && foundAfter < 0; ++back, --frame)
        if (run.stepPathFrame(frame).found)
            foundAfter = back;
    ASSERT_GT(foundAfter, 0) << "never found again";
    EXPECT_LE(foundAfter, 10);
    // Found where it is: the found pose, and the next frame tracked from it.
    const TooN::SE3<double> error = run.truth(run.pathPose(frame + 1)).inverse() * run.estimate();
    EXPECT_LT(TooN::norm(error.get_translation()), 0.01);
    EXPECT_LT(TooN::norm(error.get_rotation().ln()), 0.01);
    EXPECT_NE(run.stepPathFrame(frame).status, 0);
}

// A corridor whose walls carry vertical stripes 10 cm apart (area-sampled,
// as a lens images them), walked at an ordinary 0.3 m/s. Its depth leaves
// the walk along the corridor weakly constrained (the backup tracker is
// engaged, every frame degraded), so the stripes' grey holds the pose:
// - seed 3: frame 13 settled on a wrong stripe, 73 mm off, with a small
//   residual, and was reported as tracked;
// - seed 8: frames 9 to 14 slid up to 40 mm off, and frame 15, measured
//   against that slide's motion, was reported tracked 98 mm off.
// Such a change of motion is no hand-held movement: the frame is lost instead.
TEST(TrackingEnvelope, PoseJumpOnStripedWallsIsReportedLost)
{
    struct Case {
        std::uint64_t seed;
        int frames;
        int colourSamples;
    };
    for (const Case& c : {Case{3, 16, 2}, Case{8, 17, 3}}) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        EnvelopeRun run(SceneKind::Corridor, 2.0, c.seed, c.frames, 0.1, c.colourSamples);
        run.stepPathFrame(0);
        int lostFrames = 0;
        for (int i = 1; i < c.frames; ++i) {
            const StepRecord r = run.stepPathFrame(i);
            const double off = run.positionError(i);
            lostFrames += r.status == 0;
            if (off > 0.05) {
                EXPECT_EQ(r.status, 0) << "frame " << i << " reported tracked " << off * 1000.0 << " mm off";
            }
        }
        EXPECT_GT(lostFrames, 0);
    }
}

// Along a corridor whose walls carry fine vertical stripes (5 cm apart,
// area-sampled as a lens images them) the depth leaves the walk along the
// corridor nearly free and the grey holds the pose. At 160 x 120 the stripes
// come a few pixels apart and the steps swung between neighbouring stripes:
// 21 mm off within 40 frames at an ordinary 0.2 m/s, every frame accepted.
// Such frames now end their alignment at 320 x 240.
TEST(TrackingEnvelope, FineStripesAlongACorridorHoldThePose)
{
    EnvelopeRun run(SceneKind::Corridor, 1.5, 1, 40, 0.05, 2);
    const double worst = worstErrorTrackingEveryFrame(run, 40);
    EXPECT_LT(worst, 0.012) << worst * 1000.0 << " mm off";
}

// Walking along a corridor towards its doors, the camera sees strips of wall
// behind the door frames' far edges that the key frame did not see. Those
// points lie behind the key frame's surface; kept, they pulled the pose on
// along the corridor, which the depth leaves free there. On plain walls that
// came at the finest level: 8 mm off after 60 frames (0.5 m) at the
// generator's hand-held speed. On walls with stripes 10 cm apart the coarsest
// level's pull led the way, and the finer levels followed it to 49 mm off.
TEST(TrackingEnvelope, WallsRevealedBehindDoorFramesDoNotPullThePoseAlongTheCorridor)
{
    struct Case {
        const char* walls;
        double stripes;
        int colourSamples;
        double bound;
    };
    const Case cases[] = {
        {"plain", 0.0, 1, 0.004},
        {"striped", 0.1, 2, 0.040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.walls);
        EnvelopeRun run(SceneKind::Corridor, 1.0, 1, 60, c.stripes, c.colourSamples);
        const double worst = worstErrorTrackingEveryFrame(run, 60);
        EXPECT_LT(worst, c.bound) << worst * 1000.0 << " mm off";
    }
}

// The program tracks a VGA stream on frames of half its size (320 x 240),
// with the depth range of the camera it poses as: the stripes must hold
// there too. Frames of that size prepared no level finer than 160 x 120,
// where the stripes alias, and the corridor was lost from frame 2 on. A
// pixel spans twice the distance of the full-size frames', hence twice the
// bound.
TEST(TrackingEnvelope, FineStripesHoldThePoseOnTheProgramsFrameSize)
{
    EnvelopeRun run(SceneKind::Corridor, 1.5, 1, 40, 0.05, 2, Frames::ProgramsHalfSize);
    const double worst = worstErrorTrackingEveryFrame(run, 40);
    EXPECT_LT(worst, 0.024) << worst * 1000.0 << " mm off";
}

} // namespace
