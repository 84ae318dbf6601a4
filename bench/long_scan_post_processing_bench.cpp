// Post-processing of long scans whose key frames overlap only their
// neighbours: 100, 200, 500 and 1,000 key frames of a walk along the generated
// corridor (640 x 480, realistic noise), optimised once as the program's
// "optimise" runs it (mode 4, no control targets, colour levelling on).
//
// The corridor is 8 m long, too short for hundreds of key frames that do not
// see each other again. The walk therefore passes through identical
// corridors one after another, laid out eight to a row, each far enough from
// the others (more than twice the depth cut) that no key frame sees into
// another: in each the
// camera walks along the corridor with its view on one wall and ahead, the
// walls taking turns from one corridor to the next. Consecutive key frames
// are linked as the tracker links them, also from the last key frame of one
// corridor to the first of the next (the only pairs that share nothing).
// The key frames are made from single rendered frames at their true poses,
// with a seeded drift that grows along the walk as a tracker's would, so
// that the pose stage has something to correct; tracking every frame of the
// walk would cost far more than the optimisation under test.
//
// Counters: key frames, the pairs the pose stage aligned (pairs), the pose
// stage's and the whole run's seconds and their ratio to the pairs
// (pose_ms_per_pair, total_ms_per_pair: what must stay level as the scan
// grows; the same from the process's CPU seconds, which other programs on
// the pinned cores do not inflate), the mean error of consecutive key
// frames' relative poses within a corridor before and after
// (step_error_before_mm, step_error_after_mm: whether the run did its work),
// and the process's peak resident memory after the scan was made and after
// the run (MB), beside the images the key frames hold as made and after the
// run (scan_held_mb_per_key_frame, held_mb_per_key_frame; kind by kind on
// standard error). ORBEX_POSE_DUMP=FILE and ORBEX_POINT_DUMP=FILE write the
// poses (to FILE.100 and so on) and hashes of the point stages' results
// exactly, as post_processing_bench does, for two builds to compare with cmp.
// Run pinned, one size at a time so that each process's peak memory is its
// own (figures in bench/long-scan-post-processing.md):
//   taskset -c 0,1 /usr/bin/time -v build/bench/long_scan_post_processing_bench --benchmark_filter=/200/

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/KeyFrameDumps.h"
#include "bench/KeyFrameHeldImages.h"
#include "bench/ProcessUsage.h"
#include "core/ProgressHandler.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/synthetic/DepthNoiseModel.h"
#include "testsupport/synthetic/SyntheticSequence.h"
#include "tracking/align/DenseAlignmentTerm.h"
#include "tracking/align/KeyFrameWarpHook.h"
#include "tracking/engine/KeyFrameRederivation.h"
#include "tracking/engine/LiveTrackingRig.h"
#include "tracking/engine/PostProcessing.h"
#include "tracking/engine/SceneEngineAdapter.h"

namespace {

constexpr int kThreads = 2;
constexpr std::uint64_t kSeed = 7;
// Key frames per corridor and their spacing along it (metres): each sees the
// wall over about two metres, so it overlaps about two key frames on either
// side (2.1 to 2.2 pairs per key frame).
constexpr int kKeyFramesPerCorridor = 16;
constexpr double kKeyFrameSpacing = 0.38;
// Corridors side by side in a grid, this far apart (metres).
constexpr double kCorridorPitch = 25.0;
constexpr int kCorridorsPerRow = 8;
// The drift a key frame adds to the previous one's error: one sigma per axis
// in millimetres and radians.
constexpr double kDriftMillimetres = 1.5;
constexpr double kDriftRadians = 0.0015;
// Where the driver's progress stands when the pose stage ends.
constexpr float kPoseStageEnd = 0.40f;
constexpr float kShareTolerance = 1e-4f;

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

using bench_usage::peakResidentMegabytes;
using bench_usage::processCpuSeconds;

// Notes when the driver's progress first passes the end of the pose stage,
// and runs `onPoseEnd` then (its clock read first).
class PoseStageClock : public ProgressCallback {
public:
    void report(float progress) override
    {
        if (poseEnd || progress < kPoseStageEnd - kShareTolerance)
            return;
        poseEnd = Clock::now();
        poseEndCpu = processCpuSeconds();
        if (onPoseEnd)
            onPoseEnd();
    }
    std::optional<Clock::time_point> poseEnd;
    double poseEndCpu = 0.0;
    std::function<void()> onPoseEnd;
};

// Camera to world (metres, camera x right, y down, z forward) looking along
// `forward` with the world's z up.
TooN::SE3<double> lookingAlong(const TooN::Vector<3, double>& from, const TooN::Vector<3, double>& forward)
{
    const TooN::Vector<3, double> z = TooN::unit(forward);
    const TooN::Vector<3, double> x = TooN::unit(z ^ TooN::makeVector(0.0, 0.0, 1.0));
    const TooN::Vector<3, double> y = z ^ x;
    TooN::Matrix<3, 3, double> r;
    r.T()[0] = x;
    r.T()[1] = y;
    r.T()[2] = z;
    return TooN::SE3<double>(TooN::SO3<double>(r), from);
}

// The walk: key frame k's camera inside its own corridor (in the corridor's
// frame, for rendering) and where that corridor lies in the scan.
struct WalkStation {
    TooN::SE3<double> inCorridor;
    TooN::Vector<3, double> corridorOrigin;
};

WalkStation walkStation(int k, std::mt19937_64& random)
{
    const int corridor = k / kKeyFramesPerCorridor;
    const int step = k % kKeyFramesPerCorridor;
    // Odd corridors are walked along the other wall.
    const double side = corridor % 2 == 0 ? 1.0 : -1.0;
    std::uniform_real_distribution<double> sway(-1.0, 1.0);
    const double start = -0.5 * kKeyFrameSpacing * (kKeyFramesPerCorridor - 1);
    const TooN::Vector<3, double> from =
        TooN::makeVector(start + step * kKeyFrameSpacing + 0.03 * sway(random), side * (0.25 + 0.04 * sway(random)),
                         1.4 + 0.05 * sway(random));
    const TooN::Vector<3, double> forward =
        TooN::makeVector(0.5 + 0.1 * sway(random), -side, -0.12 + 0.05 * sway(random));
    const TooN::Vector<3, double> origin = TooN::makeVector(kCorridorPitch * (corridor % kCorridorsPerRow),
                                                            kCorridorPitch * (corridor / kCorridorsPerRow), 0.0);
    return {lookingAlong(from, forward), origin};
}

// World to camera in millimetres, as the scan keeps key-frame poses.
TooN::SIM3<double> worldToCameraMillimetres(const TooN::SE3<double>& cameraToWorld)
{
    const TooN::SE3<double> inverse = cameraToWorld.inverse();
    return TooN::SIM3<double>(inverse.get_rotation(), inverse.get_translation() * 1000.0, 1.0);
}

ProcessedRGBDImage renderedFrame(const synthetic::SyntheticRenderer& renderer, const TooN::SE3<double>& pose, int k)
{
    const synthetic::DepthNoiseModel depthNoise = synthetic::DepthNoiseModel::realistic();
    const synthetic::ColourNoiseModel colourNoise = synthetic::ColourNoiseModel::realistic();
    CVD::Image<CVD::Rgb<unsigned char>> colour = renderer.renderColour(pose);
    colourNoise.apply(colour, kSeed * 1000003u + 2u * static_cast<std::uint64_t>(k));
    const CVD::Image<unsigned short> depth =
        depthNoise.apply(renderer.renderDepth(pose), 1000.0, kSeed * 1000003u + 2u * static_cast<std::uint64_t>(k) + 1u);
    return engine::processedFrame(colour, depth);
}

// Makes the scan: the first key frame starts the model (at the origin), the
// rig then idles, preparing each later frame as the per-frame step does, and
// each key frame is made at its drifted pose, linked to the one before.
// Returns the key frames' true poses in the scan's frame.
std::vector<TooN::SIM3<double>> scanWalk(engine::LiveTrackingRig& rig, const synthetic::SyntheticRenderer& renderer,
                                         int keyFrames)
{
    std::vector<TooN::SIM3<double>> truePoses;
    std::mt19937_64 random(kSeed);
    std::normal_distribution<double> normal(0.0, 1.0);
    TarnOperator& engine = rig.engine();
    Scene& scene = *engine::sceneOf(engine.scene());
    TooN::SIM3<double> firstToWorld;
    TooN::Vector<6, double> drift = TooN::Zeros;
    for (int k = 0; k < keyFrames; ++k) {
        const WalkStation station = walkStation(k, random);
        const TooN::SE3<double> inScan =
            TooN::SE3<double>(station.inCorridor.get_rotation(),
                              station.inCorridor.get_translation() + station.corridorOrigin);
        const ProcessedRGBDImage frame = renderedFrame(renderer, station.inCorridor, k);
        if (k == 0) {
            rig.step(frame);
            if (engine.numQuinces() != 1)
                throw std::runtime_error("the first frame of the walk started no model");
            firstToWorld = worldToCameraMillimetres(inScan).inverse();
            truePoses.emplace_back();
            engine.postRequest(EngineRequest::StopToIdle);
            continue;
        }
        truePoses.push_back(worldToCameraMillimetres(inScan) * firstToWorld);
        rig.step(frame);
        for (int i = 0; i < 3; ++i) {
            drift[i] += kDriftMillimetres * normal(random);
            drift[3 + i] += kDriftRadians * normal(random);
        }
        const TooN::SE3<double> error = TooN::SE3<double>::exp(drift);
        engine.currentPose = TooN::SIM3<double>(error.get_rotation(), error.get_translation(), 1.0) * truePoses.back();
        Quince* previous = scene.mQuinces.back();
        engine.createQuince(frame, rig.lastStats(), previous, nullptr);
    }
    return truePoses;
}

// Mean error of the relative pose of consecutive key frames within one
// corridor (translation, mm): what the neighbours' alignment corrects (a walk
// without loops leaves the drift of the whole unobservable, and the step from
// one corridor to the next shares nothing to align).
double meanStepError(const Scene& scene, const std::vector<TooN::SIM3<double>>& truePoses)
{
    double sum = 0.0;
    int steps = 0;
    const std::size_t count = std::min(scene.mQuinces.size(), truePoses.size());
    for (std::size_t k = 1; k < count; ++k) {
        if (k % kKeyFramesPerCorridor == 0)
            continue;
        const TooN::SIM3<double> step = scene.mQuinces[k]->mPose * scene.mQuinces[k - 1]->mInversePose;
        const TooN::SIM3<double> trueStep = truePoses[k] * truePoses[k - 1].inverse();
        sum += TooN::norm((step * trueStep.inverse()).get_translation());
        ++steps;
    }
    return steps == 0 ? 0.0 : sum / steps;
}

bool listsPartner(const Quince& q, const Quince* partner)
{
    const auto& edges = q.optimizationState().neighbours;
    return std::any_of(edges.begin(), edges.end(), [partner](const auto& edge) { return edge.first == partner; });
}

// The pairs the pose stage aligned: every optimisation edge once, whichever
// key frame lists it.
int optimisationPairs(const Scene& scene)
{
    int pairs = 0;
    for (const Quince* q : scene.mQuinces)
        for (const auto& [partner, weight] : q->optimizationState().neighbours)
            pairs += !listsPartner(*partner, q) || q < partner;
    return pairs;
}

void BM_LongScanPostProcessing(benchmark::State& state)
{
    const int keyFrames = static_cast<int>(state.range(0));
    synthetic::SyntheticSequenceOptions options;
    options.scene = synthetic::SceneKind::Corridor;
    options.frames = 2;
    options.threads = kThreads;
    const synthetic::SyntheticRenderer renderer(options);
    engine::LiveTrackingRig rig(options.depth.size, options.depth.intrinsics, kThreads);
    const Clock::time_point scanStart = Clock::now();
    std::vector<TooN::SIM3<double>> truePoses;
    try {
        truePoses = scanWalk(rig, renderer, keyFrames);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    const double scanSeconds = secondsBetween(scanStart, Clock::now());
    const double scanMegabytes = peakResidentMegabytes();
    installDenseAlignmentTerm();
    installKeyFrameWarp();
    engine::installKeyFrameRederivation();
    Scene& scene = *engine::sceneOf(rig.engine().scene());
    const double stepErrorBefore = meanStepError(scene, truePoses);
    const double scanHeld = bench_held::heldImageBytes(scene)["together"];
    bench_held::printHeldImages(std::cerr, scene, "by the scan");
    PoseStageClock clock;
    // Counted when the pose stage ends: the point stages replace the
    // optimisation edges with their own neighbours.
    int pairs = 0;
    clock.onPoseEnd = [&] { pairs = optimisationPairs(scene); };
    ProgressHandler progress(&clock);
    bool processed = false;
    Clock::time_point start, end;
    double startCpu = 0.0, endCpu = 0.0;
    for (auto _ : state) {
        startCpu = processCpuSeconds();
        start = Clock::now();
        processed = rig.engine().postProcessScene(4, false, false, false, true, 0, false, false, &progress, nullptr);
        end = Clock::now();
        endCpu = processCpuSeconds();
    }
    if (!processed || !clock.poseEnd) {
        state.SkipWithError("post-processing failed or never reported the end of its pose stage");
        return;
    }
    const double poseSeconds = secondsBetween(start, *clock.poseEnd);
    const double totalSeconds = secondsBetween(start, end);
    const double poseCpuSeconds = clock.poseEndCpu - startCpu;
    const double totalCpuSeconds = endCpu - startCpu;
    state.counters["key_frames"] = static_cast<double>(scene.mQuinces.size());
    state.counters["scan_s"] = scanSeconds;
    state.counters["pairs"] = pairs;
    state.counters["pose_s"] = poseSeconds;
    state.counters["total_s"] = totalSeconds;
    state.counters["pose_cpu_s"] = poseCpuSeconds;
    state.counters["total_cpu_s"] = totalCpuSeconds;
    if (pairs > 0) {
        state.counters["pose_ms_per_pair"] = 1000.0 * poseSeconds / pairs;
        state.counters["total_ms_per_pair"] = 1000.0 * totalSeconds / pairs;
        state.counters["pose_cpu_ms_per_pair"] = 1000.0 * poseCpuSeconds / pairs;
        state.counters["total_cpu_ms_per_pair"] = 1000.0 * totalCpuSeconds / pairs;
    }
    // Whether the run did its work: the error of consecutive key frames'
    // relative poses before and after (mean, mm).
    state.counters["step_error_before_mm"] = stepErrorBefore;
    state.counters["step_error_after_mm"] = meanStepError(scene, truePoses);
    state.counters["scan_peak_mb"] = scanMegabytes;
    state.counters["peak_mb"] = peakResidentMegabytes();
    state.counters["peak_mb_per_key_frame"] = peakResidentMegabytes() / keyFrames;
    // The images the key frames hold, as made and after the run.
    state.counters["scan_held_mb_per_key_frame"] = scanHeld / 1e6 / keyFrames;
    state.counters["held_mb_per_key_frame"] = bench_held::heldImageBytes(scene)["together"] / 1e6 / keyFrames;
    bench_held::printHeldImages(std::cerr, scene, "after the run");
    bench_dumps::dumpKeyFramePoses(scene, std::to_string(keyFrames));
    bench_dumps::dumpKeyFramePoints(scene);
}

BENCHMARK(BM_LongScanPostProcessing)->Arg(100)->Arg(200)->Arg(500)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
