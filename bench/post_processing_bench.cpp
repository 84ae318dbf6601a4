// Post-processing of a scan of 50 key frames, stage by stage: the tracking
// rig (as track-sequence runs it, 2 workers) scans a generated studio
// sequence (640 x 480, realistic noise, rendered here) until it holds 50
// key frames; then the driver runs once as the program's "optimise" runs it
// (mode 4, no control targets, colour levelling on). The scan is made
// before the timed run and not timed. Counters give each stage's seconds,
// read off the driver's progress (pose 40 %, depth 45 %, colour 15 %).
//
// The studio's sweep stays in a small part of the room, so the rig's own
// novelty rule makes only about ten key frames on it. The scan is made
// denser as a user's "add key frame" would: while the camera is tracked
// well, a frame that comes kFramesPerKeyFrame frames after the last key
// frame becomes one (at its tracked pose, linked to the nearest key frame).
//
// Target: 50 key frames in at most 30 s in all on two cores, and the pose
// stage's time per optimisation edge (pose_ms_per_edge) level from 20 to 100
// key frames. Every size runs twice in the same process, side by side: with
// B's system of every pair built from its own rows (/1, "own rows": the
// pose stage as it was) and carried through the adjoint from A's (/0, the
// program's form). Run pinned:
//   taskset -c 0,1 build/bench/post_processing_bench
//
// ORBEX_BENCH_POINT_STAGES=1 leaves out the pose stage, for quick work on
// the depth and colour stages: they run as the driver runs them, from the
// tracked poses (the key frames' images derived first, untimed, as the pose
// stage would, and their normals). ORBEX_POINT_DUMP=FILE writes a hash of every key frame's
// refined depth, corrections, offsets and re-derived images, so that two
// builds' point stages can be compared with cmp.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <cstdint>
#include <cstring>

#include <benchmark/benchmark.h>

#include "bench/KeyFrameDumps.h"
#include "bench/ProcessUsage.h"
#include "core/ProgressHandler.h"
#include "core/ThreadPool.h"
#include "core/globals/GSGlobals.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/synthetic/SyntheticSequence.h"
#include "tracking/align/CentralEstimation.h"
#include "tracking/align/DenseAlignmentTerm.h"
#include "tracking/align/KeyFrameWarpHook.h"
#include "tracking/engine/KeyFrameRederivation.h"
#include "tracking/engine/LiveTrackingRig.h"
#include "tracking/engine/PostProcessing.h"
#include "tracking/engine/SceneEngineAdapter.h"

namespace {

constexpr int kKeyFrames = 50;
constexpr int kQuickKeyFrames = 20;
constexpr int kLargeKeyFrames = 100;
// Frames rendered at most for the scans of 20 and 50 key frames, and for the
// one of 100 (the studio's sweep then takes twice as long).
constexpr int kMaxFrames = 600;
constexpr int kLargeMaxFrames = 1200;
constexpr int kFramesPerKeyFrame = 11;
constexpr int kThreads = 2;
// Where the driver's progress stands when a stage ends.
constexpr float kPoseStageEnd = 0.40f;
constexpr float kDepthStageEnd = 0.85f;
constexpr float kShareTolerance = 1e-4f;

// Notes when the driver's progress first passes the end of the pose and of
// the depth stage.
class StageClock : public ProgressCallback {
public:
    using Clock = std::chrono::steady_clock;

    void report(float progress) override
    {
        const Clock::time_point now = Clock::now();
        if (!poseEnd && progress >= kPoseStageEnd - kShareTolerance) {
            poseEnd = now;
            poseEndCpu = bench_usage::processCpuSeconds();
            if (onPoseEnd)
                onPoseEnd();
        }
        if (!depthEnd && progress >= kDepthStageEnd - kShareTolerance) {
            depthEnd = now;
            depthEndCpu = bench_usage::processCpuSeconds();
        }
    }

    std::optional<Clock::time_point> poseEnd, depthEnd;
    double poseEndCpu = 0.0;
    double depthEndCpu = 0.0;
    // Runs once when the pose stage ends (its clocks read first).
    std::function<void()> onPoseEnd;
};

double secondsBetween(StageClock::Clock::time_point from, StageClock::Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

synthetic::SyntheticSequenceOptions studioSequence(int frames)
{
    synthetic::SyntheticSequenceOptions options;
    options.scene = synthetic::SceneKind::Studio;
    options.frames = frames;
    options.seed = 1;
    options.noise = synthetic::NoiseLevel::Realistic;
    options.threads = kThreads;
    return options;
}

// A key frame of `frame` at the tracked pose, linked to the nearest one.
void addKeyFrame(engine::LiveTrackingRig& rig, const ProcessedRGBDImage& frame)
{
    TarnOperator& engine = rig.engine();
    Scene& scene = *engine::sceneOf(engine.scene());
    std::vector<Quince*> nearest;
    scene.findNearestQuinces(engine.currentPose.inverse().get_translation(), 1, nearest, 9999999.9f);
    engine.createQuince(frame, rig.lastStats(), nearest.empty() ? nullptr : nearest[0], nullptr);
}

// Tracks rendered frames until the scan holds `keyFrames` key frames;
// returns the number of frames it took.
int scanKeyFrames(engine::LiveTrackingRig& rig, const synthetic::SyntheticRenderer& renderer, int keyFrames,
                  int maxFrames)
{
    int sinceKeyFrame = 0;
    for (int index = 0; index < maxFrames; ++index) {
        const ProcessedRGBDImage frame =
            engine::processedFrame(renderer.colourFrame(index), renderer.depthFrame(index));
        const int before = rig.engine().numQuinces();
        rig.step(frame);
        sinceKeyFrame = rig.engine().numQuinces() > before ? 0 : sinceKeyFrame + 1;
        if (sinceKeyFrame >= kFramesPerKeyFrame && rig.trackingStatus() == 1) {
            addKeyFrame(rig, frame);
            sinceKeyFrame = 0;
        }
        if (rig.engine().numQuinces() >= keyFrames)
            return index + 1;
    }
    throw std::runtime_error("the studio sequence gave only " + std::to_string(rig.engine().numQuinces()) +
                             " key frames in " + std::to_string(maxFrames) + " frames");
}

bool pointStagesOnly()
{
    const char* only = std::getenv("ORBEX_BENCH_POINT_STAGES");
    return only != nullptr && std::string(only) == "1";
}

bool listsPartner(const Quince& q, const Quince* partner)
{
    const auto& edges = q.optimizationState().neighbours;
    return std::any_of(edges.begin(), edges.end(), [partner](const auto& edge) { return edge.first == partner; });
}

// The optimisation edges the coarse solve ran a dense term on (each pair
// once, whichever key frame lists it).
int optimisationEdges(const Scene& scene)
{
    int edges = 0;
    for (std::size_t i = 0; i < scene.mQuinces.size(); ++i)
        for (std::size_t j = i + 1; j < scene.mQuinces.size(); ++j)
            edges += listsPartner(*scene.mQuinces[i], scene.mQuinces[j]) ||
                     listsPartner(*scene.mQuinces[j], scene.mQuinces[i]);
    return edges;
}

using rgbdAlign::helpers::PairedSecondSystem;

// The benchmark's argument: how B's system of every pair is made.
PairedSecondSystem secondSystemOf(const benchmark::State& state)
{
    return state.range(0) == 1 ? PairedSecondSystem::OwnRows : PairedSecondSystem::ThroughPoseAdjoint;
}

std::string runName(int keyFrames, PairedSecondSystem form)
{
    return std::to_string(keyFrames) + (form == PairedSecondSystem::OwnRows ? "-own-rows" : "-adjoint");
}

void runPostProcessing(benchmark::State& state, int keyFrames, int maxFrames = kMaxFrames)
{
    const PairedSecondSystem form = secondSystemOf(state);
    const rgbdAlign::helpers::ScopedPairedSecondSystem secondSystem(form);
    state.SetLabel(form == PairedSecondSystem::OwnRows ? "own rows" : "adjoint");
    // ORBEX_BENCH_SERIAL=1 runs everything on the calling thread: the only
    // order-independent way to compare two builds' pose dumps (parallel jobs
    // add their terms in whatever order they finish).
    const char* serial = std::getenv("ORBEX_BENCH_SERIAL");
    ThreadPool::setRunEverythingOnCaller(serial != nullptr && std::string(serial) == "1");
    const synthetic::SyntheticSequenceOptions options = studioSequence(maxFrames);
    const synthetic::SyntheticRenderer renderer(options);
    engine::LiveTrackingRig rig(options.depth.size, options.depth.intrinsics, kThreads);
    int frames = 0;
    try {
        frames = scanKeyFrames(rig, renderer, keyFrames, maxFrames);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    // What the program's start-up installs for post-processing: the dense
    // terms of the coarse solve and the point stages.
    installDenseAlignmentTerm();
    installKeyFrameWarp();
    engine::installKeyFrameRederivation();
    StageClock clock;
    // The pairs the pose stage aligned, counted when it ends: the point
    // stages replace the optimisation edges with their own neighbours.
    int poseEdges = 0;
    clock.onPoseEnd = [&] { poseEdges = optimisationEdges(*engine::sceneOf(rig.engine().scene())); };
    ProgressHandler progress(&clock);
    bool processed = false;
    StageClock::Clock::time_point start, end;
    double startCpu = 0.0;
    double endCpu = 0.0;
    if (pointStagesOnly()) {
        Scene& scene = *engine::sceneOf(rig.engine().scene());
        engine::rederiveKeyFramesWithoutPyramids(scene, rig.engine().pyramids);
        // The normals the pose stage makes when it first builds its graph.
        BufferAllocator& allocator = *GSGlobals::instance().defaultBufferAllocator();
        for (Quince* q : scene.mQuinces)
            if (q->mSourceCameraHelper && q->mNormalPyramid[1].size() != q->mDepth.size())
                q->computeNormalPyramid(q->mSourceCameraHelper, 1, true, allocator, nullptr);
        engine::PointRefinementRequest points;
        points.colourLeveling = true;
        points.work = &rig.engine().pyramids;
        points.step = [&clock](bool colourStage, float done) {
            clock.report(colourStage ? kDepthStageEnd + (1.0f - kDepthStageEnd) * done
                                     : kPoseStageEnd + (kDepthStageEnd - kPoseStageEnd) * done);
            return true;
        };
        for (auto _ : state) {
            startCpu = bench_usage::processCpuSeconds();
            start = StageClock::Clock::now();
            clock.report(kPoseStageEnd);
            processed = engine::refineScenePoints(scene, points);
            end = StageClock::Clock::now();
            endCpu = bench_usage::processCpuSeconds();
        }
    } else {
        for (auto _ : state) {
            startCpu = bench_usage::processCpuSeconds();
            start = StageClock::Clock::now();
            processed =
                rig.engine().postProcessScene(4, false, false, false, true, 0, false, false, &progress, nullptr);
            end = StageClock::Clock::now();
            endCpu = bench_usage::processCpuSeconds();
        }
    }
    if (!processed || !clock.poseEnd || !clock.depthEnd) {
        state.SkipWithError("post-processing failed or never reported the end of its stages");
        return;
    }
    state.counters["frames"] = frames;
    state.counters["key_frames"] = static_cast<double>(engine::sceneOf(rig.engine().scene())->mQuinces.size());
    state.counters["pose_s"] = secondsBetween(start, *clock.poseEnd);
    state.counters["pose_cpu_s"] = clock.poseEndCpu - startCpu;
    state.counters["depth_s"] = secondsBetween(*clock.poseEnd, *clock.depthEnd);
    state.counters["depth_cpu_s"] = clock.depthEndCpu - clock.poseEndCpu;
    state.counters["colour_s"] = secondsBetween(*clock.depthEnd, end);
    state.counters["colour_cpu_s"] = endCpu - clock.depthEndCpu;
    state.counters["total_s"] = secondsBetween(start, end);
    // The pose stage's cost per pair of key frames it aligned: what should
    // stay level as scans grow (the pairs grow faster than the key frames).
    state.counters["edges"] = poseEdges;
    if (poseEdges > 0)
        state.counters["pose_ms_per_edge"] = 1000.0 * secondsBetween(start, *clock.poseEnd) / poseEdges;
    bench_dumps::dumpKeyFramePoses(*engine::sceneOf(rig.engine().scene()), runName(keyFrames, form));
    bench_dumps::dumpKeyFramePoints(*engine::sceneOf(rig.engine().scene()));
}

void BM_PostProcessing50KeyFrames(benchmark::State& state) { runPostProcessing(state, kKeyFrames); }

// A smaller scan for quick iterations on the stages' speed (the full run
// takes minutes).
void BM_PostProcessing20KeyFrames(benchmark::State& state) { runPostProcessing(state, kQuickKeyFrames); }

// One run per form: the driver processes a scan once (a processed scan is
// left alone), so each run scans anew (the same scan: the rig is
// deterministic). The own rows first, as the yardstick.
BENCHMARK(BM_PostProcessing50KeyFrames)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_PostProcessing20KeyFrames)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// How the stages grow: a scan of 100 key frames from a sweep twice as long.
void BM_PostProcessing100KeyFrames(benchmark::State& state)
{
    runPostProcessing(state, kLargeKeyFrames, kLargeMaxFrames);
}
BENCHMARK(BM_PostProcessing100KeyFrames)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
