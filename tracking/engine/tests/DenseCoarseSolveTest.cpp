// The dense terms of post-processing's coarse solve: the tracking layer's
// pass behind the scene optimisation's dense term, and what the whole driver
// makes of key frames that are off their true poses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <TooN/so3.h>

#include "imaging/pyramids/PyramidResources.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/TrackingHooks.h"
#include "scene/optimisation/PoseGraphSolve.h"
#include "scene/PoseSupport.h"
#include "scene/io/SceneExport.h"
#include "scene/io/SceneSerialization.h"
#include "drivers/playback/RgbdSequenceFolder.h"
#include "testsupport/TempDir.h"
#include "testsupport/synthetic/SyntheticSequence.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "tracking/align/KeyFrameWarpHook.h"
#include "tracking/align/DenseAlignmentTerm.h"
#include "tracking/engine/KeyFrameRederivation.h"
#include "tracking/engine/LiveTrackingRig.h"
#include "tracking/engine/SceneEngineAdapter.h"
#include "tracking/engine/TarnOperator.h"
#include "tracking/engine/tests/DenseTestScenes.h"
#include "tracking/engine/tests/RecordedPoseStagePoses.h"

namespace {

constexpr double kDegree = M_PI / 180.0;

// What the program installs at start-up for post-processing.
void installPostProcessingParts()
{
    installKeyFrameWarp();
    engine::installKeyFrameRederivation();
    installDenseAlignmentTerm();
}

// The builder's room with realistic depth noise; the key frames derived as a
// live scan keeps them (packed pyramids), key frame 0 held.
struct NoisyRoom {
    TarnOperator engine{engine::makeSceneModelForEngine(), nullptr};
    std::vector<TooN::SIM3<double>> truth;

    explicit NoisyRoom(int keyFrames, CVD::ImageRef cameraSize = CVD::ImageRef(640, 480))
    {
        installPostProcessingParts();
        dense_test_scenes::buildNoisyRoom(scene(), keyFrames, cameraSize);
        for (const Quince* q : scene().mQuinces)
            truth.push_back(q->mPose);
    }

    Scene& scene() { return *engine::sceneOf(engine.scene()); }
    Quince& q(std::size_t i) { return *scene().mQuinces[i]; }
};

void setPose(Quince& q, const TooN::SIM3<double>& pose)
{
    q.setPose(pose);
    q.setInversePose(pose.inverse());
}

struct PoseError {
    double millimetres = 0.0;
    double degrees = 0.0;
};

PoseError poseError(const TooN::SIM3<double>& estimate, const TooN::SIM3<double>& truth)
{
    const TooN::SIM3<double> e = estimate.inverse(), t = truth.inverse();
    const TooN::SO3<double> turn = estimate.get_rotation() * truth.get_rotation().inverse();
    return {TooN::norm(e.get_translation() - t.get_translation()), TooN::norm(turn.ln()) / kDegree};
}

// Sixteen key frames of the room with realistic depth noise, every free one
// moved 20 mm and turned 1 degree: post-processing brings them back (mean
// within 2 mm and 0.1 degrees, worst within 5 mm and 0.3 degrees). The room as
// rendered is dark (mean grey 61), so the alignment drops its photometric term
// and the walls' and furniture's geometry alone must do it; exposed as a
// camera would expose it (mean grey 120) the photometric term joins in.
class DisplacedRoom : public testing::TestWithParam<bool> {};

TEST_P(DisplacedRoom, PostProcessingBringsItsKeyFramesBack)
{
    const bool exposed = GetParam();
    NoisyRoom room(16);
    if (exposed)
        dense_test_scenes::exposeLikeACamera(room.scene());
    std::mt19937 random(3);
    for (std::size_t k = 1; k < room.truth.size(); ++k)
        setPose(room.q(k), dense_test_scenes::movedPose(room.truth[k], 20.0, kDegree, random));

    ASSERT_TRUE(room.engine.postProcessScene(4, false, false, false, false, 0, false, false, nullptr, nullptr));
    EXPECT_EQ(room.scene().mIsProcessed, 1);
    PoseError mean, worst;
    for (std::size_t k = 1; k < room.truth.size(); ++k) {
        const PoseError e = poseError(room.q(k).mPose, room.truth[k]);
        mean.millimetres += e.millimetres / double(room.truth.size() - 1);
        mean.degrees += e.degrees / double(room.truth.size() - 1);
        worst.millimetres = std::max(worst.millimetres, e.millimetres);
        worst.degrees = std::max(worst.degrees, e.degrees);
    }
    std::cout << (exposed ? "exposed" : "dark") << " displaced room: mean " << mean.millimetres << " mm, "
              << mean.degrees << " deg; worst " << worst.millimetres << " mm, " << worst.degrees << " deg" << std::endl;
    EXPECT_LE(mean.millimetres, 2.0);
    EXPECT_LE(mean.degrees, 0.1);
    EXPECT_LE(worst.millimetres, 5.0);
    EXPECT_LE(worst.degrees, 0.3);
}

INSTANTIATE_TEST_SUITE_P(DenseCoarseSolve, DisplacedRoom, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Exposed" : "AsRendered"; });

// The pose stage may add its terms in another order than when its poses
// were recorded, but must end where it ended then: every key frame of six in
// the displaced, exposed room within a micrometre (camera centre) and a
// microradian of the recorded pose (RecordedPoseStagePoses.h, recorded with
// B's system of every pair built from B's own rows).
TEST(DenseCoarseSolve, PoseStageKeepsTheRecordedPoses)
{
    constexpr double kMillimetres = 1e-3;
    constexpr double kRadians = 1e-6;
    NoisyRoom room(6);
    dense_test_scenes::exposeLikeACamera(room.scene());
    std::mt19937 random(9);
    for (std::size_t k = 1; k < room.truth.size(); ++k)
        setPose(room.q(k), dense_test_scenes::movedPose(room.truth[k], 10.0, 0.5 * kDegree, random));
    ASSERT_TRUE(room.engine.postProcessScene(4, false, false, false, false, 0, false, false, nullptr, nullptr));

    const auto& recorded = recorded_pose_stage::kDisplacedRoomPoses;
    std::ostringstream poses;
    poses << std::hexfloat;
    double worstMillimetres = 0.0, worstRadians = 0.0;
    for (std::size_t k = 0; k < room.truth.size(); ++k) {
        const TooN::SIM3<double>& pose = room.q(k).mPose;
        const TooN::Matrix<3, 3, double> r = pose.get_rotation().get_matrix();
        poses << "    {{";
        for (int i = 0; i < 9; ++i)
            poses << r(i / 3, i % 3) << (i < 8 ? ", " : "}, {");
        for (int i = 0; i < 3; ++i)
            poses << pose.get_translation()[i] << (i < 2 ? ", " : "}},\n");
        if (k >= std::size(recorded))
            continue;
        TooN::Matrix<3, 3, double> recordedRotation;
        for (int i = 0; i < 9; ++i)
            recordedRotation(i / 3, i % 3) = recorded[k].rotation[i];
        const TooN::Vector<3, double> recordedTranslation = TooN::makeVector(
            recorded[k].translation[0], recorded[k].translation[1], recorded[k].translation[2]);
        const TooN::SIM3<double> expected(TooN::SO3<double>(recordedRotation), recordedTranslation, 1.0);
        const PoseError e = poseError(pose, expected);
        worstMillimetres = std::max(worstMillimetres, e.millimetres);
        worstRadians = std::max(worstRadians, e.degrees * kDegree);
    }
    ASSERT_EQ(std::size(recorded), room.truth.size()) << "the poses of this run:\n" << poses.str();
    std::cout << "pose stage against the recorded poses: worst " << worstMillimetres << " mm, " << worstRadians
              << " rad" << std::endl;
    EXPECT_LE(worstMillimetres, kMillimetres) << "the poses of this run:\n" << poses.str();
    EXPECT_LE(worstRadians, kRadians) << "the poses of this run:\n" << poses.str();
}

// A synthetic scene's path (the studio's closed one unless told otherwise,
// with realistic noise) tracked by the engine's per-frame step as the
// sequence tool runs it; the frames that made key frames are remembered, so
// that each key frame has its true pose.
class TrackedStudio {
public:
    // camera: of depth and colour, the generator's VGA camera unless told.
    explicit TrackedStudio(int frames, synthetic::SceneKind kind = synthetic::SceneKind::Studio,
                           std::uint64_t seed = 1,
                           const playback::StreamGeometry& camera = synthetic::SyntheticSequenceOptions().depth)
        : renderer_(options(frames, kind, seed, camera)), rig_(camera.size, camera.intrinsics, 2)
    {
        installPostProcessingParts();
        const std::optional<playback::RgbdSequenceFolder> recorded = recordedFrames(frames, kind, seed, camera);
        for (int i = 0; i < frames; ++i) {
            const auto at = static_cast<std::size_t>(i);
            rig_.step(recorded ? engine::processedFrame(recorded->loadColour(at), recorded->loadDepth(at))
                               : engine::processedFrame(renderer_.colourFrame(i), renderer_.depthFrame(i)));
            while (static_cast<int>(keyFrameSources_.size()) < rig_.engine().numQuinces())
                keyFrameSources_.push_back(i);
        }
    }

    Scene& scene() { return *engine::sceneOf(rig_.engine().scene()); }
    TarnOperator& engine() { return rig_.engine(); }
    std::size_t keyFrames() { return scene().mQuinces.size(); }

    // Key frame k's true pose in the engine's world (the first frame's
    // camera), world to camera, millimetres.
    TooN::SIM3<double> truth(std::size_t k) const
    {
        const TooN::SE3<double> cameraToFirst = path(0).inverse() * path(keyFrameSources_.at(k));
        const TooN::SE3<double> worldToCamera = cameraToFirst.inverse();
        return TooN::SIM3<double>(worldToCamera.get_rotation(), worldToCamera.get_translation() * 1000.0, 1.0);
    }

    // Key frame k's pose relative to key frame 0 against the truth.
    PoseError keyFrameError(std::size_t k)
    {
        const TooN::SIM3<double> estimate = scene().mQuinces[k]->mPose * scene().mQuinces[0]->mInversePose;
        return poseError(estimate, truth(k) * truth(0).inverse());
    }

    double meanKeyFrameError()
    {
        double sum = 0.0;
        for (std::size_t k = 1; k < keyFrames(); ++k)
            sum += keyFrameError(k).millimetres;
        return sum / double(keyFrames() - 1);
    }

    // The median distance of the scan's exported PLY points from the true
    // surface, millimetres (the scan's world put onto the first frame's true pose).
    double medianSurfaceDistance(const std::string& path)
    {
        SceneExportSettings settings;
        settings.percentage = 10;
        exportScene(scene(), path, SerializePly, settings);
        std::ifstream file(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::size_t body = bytes.find("end_header\n") + 11;
        constexpr std::size_t kRecord = 15;  // three floats and three colour bytes
        // Key frame 0's camera is where the first frame's was.
        const TooN::SE3<double> firstToWorld = this->path(keyFrameSources_.at(0));
        const TooN::SIM3<double> scanToFirst = scene().mQuinces[0]->mPose;
        std::vector<double> distances;
        for (std::size_t at = body; at + kRecord <= bytes.size(); at += kRecord) {
            float p[3];
            std::memcpy(p, bytes.data() + at, sizeof p);
            const TooN::Vector<3, double> first = scanToFirst * TooN::makeVector<double>(p[0], p[1], p[2]);
            const TooN::Vector<3, double> world = firstToWorld * (first / 1000.0);
            distances.push_back(renderer_.scene().distanceToSurface(world) * 1000.0);
        }
        EXPECT_GT(distances.size(), 1000u);
        std::nth_element(distances.begin(), distances.begin() + std::ptrdiff_t(distances.size() / 2), distances.end());
        return distances[distances.size() / 2];
    }

private:
    static synthetic::SyntheticSequenceOptions options(int frames, synthetic::SceneKind kind, std::uint64_t seed,
                                                       const playback::StreamGeometry& camera)
    {
        synthetic::SyntheticSequenceOptions o;
        o.colour = camera;
        o.depth = camera;
        o.scene = kind;
        o.seed = seed;
        o.frames = frames;
        o.noise = synthetic::NoiseLevel::Realistic;
        o.threads = 2;
        return o;
    }

    TooN::SE3<double> path(int frame) const { return renderer_.path().cameraToWorld(renderer_.frameTime(frame)); }

    // Rendering the studio's closed path takes several times as long as
    // tracking it, and several tests, each in a process of its own, track
    // it: the build renders its frames once into a sequence folder
    // (lossless, from the same options). The folder must hold what the
    // renderer gives, checked on its first and last frames; any other path
    // is rendered here.
    std::optional<playback::RgbdSequenceFolder> recordedFrames(int frames, synthetic::SceneKind kind,
                                                               std::uint64_t seed,
                                                               const playback::StreamGeometry& camera) const
    {
        const std::filesystem::path folder = ORBEX_TRACKED_STUDIO_SEQUENCE_DIR;
        if (kind != synthetic::SceneKind::Studio || seed != 1 || !std::filesystem::exists(folder / "rgb.txt"))
            return std::nullopt;
        if (camera.size != synthetic::SyntheticSequenceOptions().depth.size)
            return std::nullopt;
        playback::RgbdSequenceFolder recorded = playback::readRgbdSequence(folder);
        if (recorded.colourFrames.size() != std::size_t(frames) || recorded.depthFrames.size() != std::size_t(frames))
            return std::nullopt;
        for (const int i : {0, frames - 1}) {
            const auto at = static_cast<std::size_t>(i);
            EXPECT_TRUE(sameImage(recorded.loadColour(at), renderer_.colourFrame(i)))
                << "the build's studio sequence is not what the renderer gives (colour frame " << i << ")";
            EXPECT_TRUE(sameImage(recorded.loadDepth(at), renderer_.depthFrame(i)))
                << "the build's studio sequence is not what the renderer gives (depth frame " << i << ")";
        }
        return recorded;
    }

    template <class Pixel>
    static bool sameImage(const CVD::Image<Pixel>& a, const CVD::Image<Pixel>& b)
    {
        return a.size() == b.size() &&
               std::memcmp(a.data(), b.data(), sizeof(Pixel) * std::size_t(a.size().x) * std::size_t(a.size().y)) == 0;
    }

    synthetic::SyntheticRenderer renderer_;
    engine::LiveTrackingRig rig_;
    std::vector<int> keyFrameSources_;
};

constexpr int kStudioFrames = 90;

// 0.5 mm and 0.05 degrees more drift per key frame, in seeded directions.
void addStudioKeyFrameDrift(TrackedStudio& studio)
{
    std::mt19937 random(5);
    TooN::SIM3<double> drift;
    for (std::size_t k = 1; k < studio.keyFrames(); ++k) {
        drift = dense_test_scenes::movedPose(TooN::SIM3<double>(), 0.5, 0.05 * kDegree, random) * drift;
        Quince& q = *studio.scene().mQuinces[k];
        setPose(q, q.mPose * drift);
    }
}

// The error that the drift alone gives key frame k: the drift added to the
// key frames at their true poses. Added to the tracked poses it may grow or
// shrink, as the tracking's own error of the path happens to lie.
double driftAloneMillimetres(TrackedStudio& studio, std::size_t k)
{
    std::vector<TooN::SIM3<double>> tracked;
    const TooN::SIM3<double> base = studio.scene().mQuinces[0]->mPose;
    for (std::size_t i = 0; i < studio.keyFrames(); ++i) {
        Quince& q = *studio.scene().mQuinces[i];
        tracked.push_back(q.mPose);
        setPose(q, studio.truth(i) * studio.truth(0).inverse() * base);
    }
    addStudioKeyFrameDrift(studio);
    const double error = studio.keyFrameError(k).millimetres;
    for (std::size_t i = 0; i < studio.keyFrames(); ++i)
        setPose(*studio.scene().mQuinces[i], tracked[i]);
    return error;
}

TEST(DenseCoarseSolve, KeepsTheTrackedKeyFramesOfTheStudiosClosedPathOnTheirTruePoses)
{
    TrackedStudio studio(kStudioFrames);
    ASSERT_GE(studio.keyFrames(), 3u);
    const double before = studio.meanKeyFrameError();
    ASSERT_TRUE(studio.engine().postProcessScene(4, false, false, false, false, 0, false, false, nullptr, nullptr));
    const double after = studio.meanKeyFrameError();
    std::cout << "studio, " << studio.keyFrames() << " key frames: mean key-frame error " << before << " mm before, "
              << after << " mm after" << std::endl;
    EXPECT_LE(after, before + 0.05);
    EXPECT_LE(after, 2.0);
}

// The same path with drift added (0.5 mm and 0.05 degrees more per key
// frame): the driver takes most of it out, and so does the exported cloud.
// The last key frame ends within 40 % of the error the drift alone gives it.
// The cloud's median distance from the true surface cannot fall below that
// of the same key frames exported at their true poses (the depth noise):
// what the drift adds to it must at least halve, and the rest must be within
// 1 mm of the true-pose export.
TEST(DenseCoarseSolve, TakesDriftOutOfTheStudiosClosedPathAndItsPlyExport)
{
    TrackedStudio studio(kStudioFrames);
    ASSERT_GE(studio.keyFrames(), 3u);
    const std::size_t last = studio.keyFrames() - 1;
    const double drift = driftAloneMillimetres(studio, last);
    addStudioKeyFrameDrift(studio);
    testsupport::TempDir dir;
    const double endBefore = studio.keyFrameError(last).millimetres;
    const double cloudBefore = studio.medianSurfaceDistance(dir.file("before.ply"));

    ASSERT_TRUE(studio.engine().postProcessScene(4, false, false, false, false, 0, false, false, nullptr, nullptr));
    const double endAfter = studio.keyFrameError(last).millimetres;
    const double cloudAfter = studio.medianSurfaceDistance(dir.file("after.ply"));
    // The same key frames at their true poses.
    const TooN::SIM3<double> base = studio.scene().mQuinces[0]->mPose;
    for (std::size_t k = 0; k < studio.keyFrames(); ++k)
        setPose(*studio.scene().mQuinces[k], studio.truth(k) * studio.truth(0).inverse() * base);
    const double cloudTruth = studio.medianSurfaceDistance(dir.file("truth.ply"));
    std::cout << "studio with drift, " << studio.keyFrames() << " key frames: end-to-end " << endBefore << " mm -> "
              << endAfter << " mm (the drift alone " << drift << " mm); median surface distance " << cloudBefore
              << " mm -> " << cloudAfter << " mm (true poses " << cloudTruth << " mm)" << std::endl;
    EXPECT_LE(endAfter, 0.4 * drift);
    EXPECT_LE(cloudAfter - cloudTruth, 0.5 * (cloudBefore - cloudTruth));
    EXPECT_LE(cloudAfter, cloudTruth + 1.0);
}

// The key frames of VGA frames hold no packed level 1 while the run's dense
// terms at that level align them, or only those that keep it within a byte
// budget: each of the others is derived for the pairs at hand and given back
// after the last one. The solve must end on the same poses, to
// the bit, as with every key frame holding it, and each key frame must end
// holding what it held before the solve, its other levels untouched.
TEST(DenseCoarseSolve, AlignsAtLevelOneDerivedForThePairsAtHandAsWithItHeld)
{
    TrackedStudio studio(kStudioFrames);
    ASSERT_GE(studio.keyFrames(), 3u);
    addStudioKeyFrameDrift(studio);
    Scene& scene = studio.scene();
    PyramidResources work;
    ASSERT_EQ(engine::rederiveKeyFramesWithoutPyramids(scene, work), static_cast<int>(studio.keyFrames()));
    const auto levelBytes = [&](int level) {
        std::vector<std::vector<unsigned char>> bytes;
        for (const Quince* q : scene.mQuinces) {
            const auto& dgm = q->mPackedDgm[std::size_t(level)];
            const auto& gg = q->mPackedGg[std::size_t(level)];
            bytes.emplace_back();
            for (int y = 0; y < dgm.size().y; ++y) {
                const auto* row = reinterpret_cast<const unsigned char*>(dgm.data() + std::ptrdiff_t(y) * dgm.stride());
                bytes.back().insert(bytes.back().end(), row, row + sizeof(*dgm.data()) * std::size_t(dgm.size().x));
                const auto* grow = reinterpret_cast<const unsigned char*>(gg.data() + std::ptrdiff_t(y) * gg.stride());
                bytes.back().insert(bytes.back().end(), grow, grow + sizeof(*gg.data()) * std::size_t(gg.size().x));
            }
        }
        return bytes;
    };
    const auto levelOne = levelBytes(1);
    const auto levelTwo = levelBytes(2);
    PoseGraphInputs inputs;
    inputs.controlTargetMode = 4;
    inputs.denseLevel = 1;
    // The optimised poses, as the driver adopts them.
    const auto solve = [&] {
        scene.resetOptimizationPoses(true);
        scene.optimizePoseGraph(inputs, TooN::SE3<double>(), false, false, true, true, false, nullptr, 2, nullptr);
        std::vector<TooN::Vector<7, double>> poses;
        for (const Quince* q : scene.mQuinces)
            poses.push_back(q->optimizationState().pose.ln());
        return poses;
    };
    const std::vector<TooN::Vector<7, double>> held = solve();
    ASSERT_EQ(held.size(), studio.keyFrames());
    double moved = 0.0;
    for (std::size_t k = 0; k < held.size(); ++k)
        moved = std::max(moved, TooN::norm(held[k] - scene.mQuinces[k]->mPose.ln()));
    ASSERT_GT(moved, 1e-3) << "the dense terms move the drifted key frames";

    // Every key frame on demand, then the first half keeping level 1 within
    // a budget of their bytes and the rest on demand: given back right after
    // their derivation, or when they held it already.
    const std::size_t keyFrames = studio.keyFrames();
    const std::size_t keeping = keyFrames / 2;
    const std::size_t oneLevel = engine::packedLevelOneBytes(*scene.mQuinces[0]);
    ASSERT_GT(oneLevel, 0u);
    ASSERT_EQ(engine::releaseLevelOneTrackingLeavesOut(scene).size(), keyFrames) << "VGA key frames are tracked from level 2";
    struct Case {
        std::size_t kept;
        bool atDerivation;
    };
    for (const Case c : {Case{0, true}, Case{keeping, true}, Case{keeping, false}}) {
        SCOPED_TRACE(testing::Message() << c.kept << " key frames keep level 1, given back "
                                        << (c.atDerivation ? "at their derivation" : "after it"));
        const std::size_t budget = c.kept * oneLevel + oneLevel / 2;
        inputs.levelOneOnDemand.clear();
        ASSERT_EQ(engine::rederiveKeyFramesWithoutPyramids(scene, work, c.atDerivation ? &inputs.levelOneOnDemand : nullptr,
                                                           budget),
                  static_cast<int>(keyFrames));
        if (!c.atDerivation)
            inputs.levelOneOnDemand = engine::releaseLevelOneTrackingLeavesOut(scene, budget);
        inputs.deriveLevelOne = &engine::deriveCameraSizeLevel;
        ASSERT_EQ(inputs.levelOneOnDemand.size(), keyFrames - c.kept);
        for (std::size_t k = 0; k < keyFrames; ++k) {
            EXPECT_EQ(scene.mQuinces[k]->mPackedDgm[1].size().x > 0, k < c.kept) << "key frame " << k;
            EXPECT_EQ(scene.mQuinces[k]->mMaskPyramid[1].size().x, 0) << "key frame " << k << " keeps its mask";
        }
        const std::vector<TooN::Vector<7, double>> onDemand = solve();
        ASSERT_EQ(onDemand.size(), held.size());
        for (std::size_t k = 0; k < held.size(); ++k) {
            for (int i = 0; i < 7; ++i)
                EXPECT_EQ(std::memcmp(&held[k][i], &onDemand[k][i], sizeof(double)), 0)
                    << "key frame " << k << ", component " << i;
            EXPECT_EQ(scene.mQuinces[k]->mPackedDgm[1].size().x > 0, k < c.kept)
                << "key frame " << k << " ends the solve with level 1 as it started";
        }
        EXPECT_EQ(levelBytes(2), levelTwo);
        EXPECT_EQ(engine::releaseLevelOneTrackingLeavesOut(scene).size(), c.kept);
    }
    // Derived again, level 1 is what the solve with it held read.
    ASSERT_EQ(engine::rederiveKeyFramesWithoutPyramids(scene, work), static_cast<int>(keyFrames));
    EXPECT_EQ(levelBytes(1), levelOne);
}

// The drifted path with its key frames as a scan read from its file keeps
// them: only the working depth and colour, no pyramid. The driver derives
// their images before the coarse solve, so the dense terms take the drift out
// as they do for a live scan's key frames.
TEST(DenseCoarseSolve, TakesDriftOutOfKeyFramesReadWithoutTheirPyramids)
{
    TrackedStudio studio(kStudioFrames);
    ASSERT_GE(studio.keyFrames(), 3u);
    const std::size_t last = studio.keyFrames() - 1;
    const double drift = driftAloneMillimetres(studio, last);
    addStudioKeyFrameDrift(studio);
    for (Quince* q : studio.scene().mQuinces) {
        q->releaseAllPyramidLevels();
        q->releasePackedPyramids();
        q->releaseNormalPyramid();
    }
    const double endBefore = studio.keyFrameError(last).millimetres;

    ASSERT_TRUE(studio.engine().postProcessScene(4, false, false, false, false, 0, false, false, nullptr, nullptr));
    const double endAfter = studio.keyFrameError(last).millimetres;
    std::cout << "studio with drift, key frames read without pyramids: end-to-end " << endBefore << " mm -> "
              << endAfter << " mm (the drift alone " << drift << " mm)" << std::endl;
    EXPECT_LE(endAfter, 0.4 * drift);
}

// A scan saved to its file and opened again optimises as the live scan does:
// the file keeps no frame analysis, so the key frames read back must get
// theirs when their images are derived, or the solve weighs their pairs
// as if all depth were missing. Never worse than before optimising, and
// where the live scan ends. The key frames read back hold the levels the
// live ones hold: the live key frames of VGA frames start at half the frame
// and get its own size before the solve, those of the half-size frames the
// program tracks hold their own size from the start.
struct ReopenedScan {
    synthetic::SceneKind scene;
    std::uint64_t seed;
    bool halfSizeFrames = false;
};

// Per key frame, the levels whose packed depth and grey hold pixels.
std::vector<std::vector<int>> packedLevelsOfKeyFrames(const Scene& scene)
{
    std::vector<std::vector<int>> levels;
    for (const Quince* q : scene.mQuinces) {
        levels.emplace_back();
        for (int level = 0; level < kQuinceLevels; ++level)
            if (q->mPackedDgm[std::size_t(level)].size().x > 0 && q->mPackedGg[std::size_t(level)].size().x > 0)
                levels.back().push_back(level);
    }
    return levels;
}

class ReopenedScanOptimisation : public testing::TestWithParam<ReopenedScan> {};

TEST_P(ReopenedScanOptimisation, EndsWhereTheLiveScanEnds)
{
    const ReopenedScan c = GetParam();
    const playback::StreamGeometry vga = synthetic::SyntheticSequenceOptions().depth;
    TrackedStudio tracked(kStudioFrames, c.scene, c.seed, c.halfSizeFrames ? playback::halfSizeGeometry(vga) : vga);
    ASSERT_GE(tracked.keyFrames(), 2u);
    std::stringstream file;
    serializeScene(tracked.scene(), &file, "", SerializeHv);

    const std::vector<std::vector<int>> madeLevels = packedLevelsOfKeyFrames(tracked.scene());
    ASSERT_EQ(madeLevels.front().front(), c.halfSizeFrames ? 1 : 2);
    ASSERT_TRUE(tracked.engine().postProcessScene(4, false, false, false, false, 0, false, false, nullptr, nullptr));
    const double live = tracked.meanKeyFrameError();
    // The solve aligns from the frame's own size, derived where tracking
    // leaves it out and given back after: the key frames end as made.
    const std::vector<std::vector<int>> liveLevels = packedLevelsOfKeyFrames(tracked.scene());
    EXPECT_EQ(liveLevels, madeLevels);

    ASSERT_TRUE(tracked.engine().loadScene(file, nullptr, nullptr, nullptr, nullptr, -1));
    ASSERT_EQ(tracked.scene().mQuinces.front()->mScore, KeyFrameScore{}) << "the file keeps no frame analysis";
    const double before = tracked.meanKeyFrameError();
    ASSERT_TRUE(tracked.engine().postProcessScene(4, false, false, false, false, 0, false, false, nullptr, nullptr));
    const double after = tracked.meanKeyFrameError();
    std::cout << tracked.keyFrames() << " key frames: mean key-frame error " << before << " mm as read, " << after
              << " mm optimised (the live scan optimised: " << live << " mm)" << std::endl;
    EXPECT_EQ(packedLevelsOfKeyFrames(tracked.scene()), liveLevels);
    EXPECT_LE(after, before + 0.05);
    EXPECT_NEAR(after, live, 0.05);
}

INSTANTIATE_TEST_SUITE_P(DenseCoarseSolve, ReopenedScanOptimisation,
                         testing::Values(ReopenedScan{synthetic::SceneKind::Studio, 1},
                                         ReopenedScan{synthetic::SceneKind::Room, 2},
                                         ReopenedScan{synthetic::SceneKind::TableTop, 3},
                                         ReopenedScan{synthetic::SceneKind::Studio, 1, true}));

} // namespace
