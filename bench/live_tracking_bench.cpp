// The engine's whole per-frame step in tracking mode at 640 x 480 on two
// workers over the synthetic room (CPU side: no overlay, no live fusion), and
// key-frame creation on its own. The yardstick is the frame's pyramid
// preparation alone, measured in the same run.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "capture/FrameRecords.h"
#include "core/globals/GSGlobals.h"
#include "testsupport/synthetic/SyntheticSequence.h"
#include "tracking/engine/LiveTrackingRig.h"

namespace {

struct Frames {
    Frames()
    {
        synthetic::SyntheticSequenceOptions options;
        options.frames = 64;
        options.noise = synthetic::NoiseLevel::Realistic;
        options.threads = 2;
        synthetic::SyntheticRenderer renderer(options);
        for (int i = 0; i < options.frames; ++i) {
            colour.push_back(renderer.colourFrame(i));
            depth.push_back(renderer.depthFrame(i));
        }
    }
    std::vector<CVD::Image<CVD::Rgb<unsigned char>>> colour;
    std::vector<CVD::Image<unsigned short>> depth;
};

const Frames& frames()
{
    static const Frames f;
    return f;
}

// Minor page faults of the whole process so far: first touches of fresh
// memory, which the engine's buffer reuse is meant to avoid.
double minorFaults()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt);
}

// The same for the calling thread alone (the tracking thread; the rest falls
// on the pool's workers).
double callingThreadMinorFaults()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_minflt);
}

const CameraIntrinsics kIntrinsics(525.0f, 525.0f, 319.5f, 239.5f);

void BM_TrackingStep(benchmark::State& state)
{
    const Frames& f = frames();
    engine::LiveTrackingRig rig(CVD::ImageRef(640, 480), kIntrinsics, 2);
    rig.step(engine::processedFrame(f.colour[0], f.depth[0]));
    std::size_t i = 1;
    int lost = 0;
    double faults = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        ProcessedRGBDImage frame = engine::processedFrame(f.colour[i], f.depth[i]);
        const double before = minorFaults();
        state.ResumeTiming();
        rig.step(std::move(frame));
        faults += minorFaults() - before;
        lost += rig.trackingStatus() == 0 ? 1 : 0;
        // Back and forth along the path, so that every frame is near the last.
        i = (i + 1) % f.colour.size();
        if (i == 0) {
            state.PauseTiming();
            rig.engine().postRequest(EngineRequest::StartNewModel);
            rig.engine().postRequest(EngineRequest::StopToIdle);
            rig.step(engine::processedFrame(f.colour[0], f.depth[0]));
            rig.engine().postRequest(EngineRequest::StartNewModel);
            rig.step(engine::processedFrame(f.colour[0], f.depth[0]));
            i = 1;
            state.ResumeTiming();
        }
    }
    state.counters["lost"] = lost;
    state.counters["faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TrackingStep)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// A growing scan: every key frame is kept, so its images take memory that is
// new to the process (about 8 MB each at 640 x 480; 60 of them).
void BM_KeyFrameCreation(benchmark::State& state)
{
    const Frames& f = frames();
    engine::LiveTrackingRig rig(CVD::ImageRef(640, 480), kIntrinsics, 2);
    rig.step(engine::processedFrame(f.colour[0], f.depth[0]));
    rig.step(engine::processedFrame(f.colour[1], f.depth[1]));
    const ProcessedRGBDImage frame = engine::processedFrame(f.colour[1], f.depth[1]);
    FrameAnalysisStats stats;
    stats.score = 3000.0f;
    double faults = 0.0;
    double ownFaults = 0.0;
    for (auto _ : state) {
        const double before = minorFaults();
        const double ownBefore = callingThreadMinorFaults();
        rig.engine().createQuince(frame, stats, nullptr, nullptr);
        faults += minorFaults() - before;
        ownFaults += callingThreadMinorFaults() - ownBefore;
        state.PauseTiming();
        // Key frames are at least one camera frame (33 ms at 30 Hz) apart.
        std::this_thread::sleep_for(std::chrono::milliseconds(33));
        state.ResumeTiming();
    }
    state.counters["faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
    state.counters["ownFaults"] = benchmark::Counter(ownFaults, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_KeyFrameCreation)->Unit(benchmark::kMillisecond)->Iterations(60);

// Yardstick: preparing one frame's pyramids, which every step does first.
void BM_FramePreparation(benchmark::State& state)
{
    const Frames& f = frames();
    engine::LiveTrackingRig rig(CVD::ImageRef(640, 480), kIntrinsics, 2);
    PyramidResources pyramids;
    GSGlobals& globals = GSGlobals::instance();
    for (auto _ : state) {
        state.PauseTiming();
        ProcessedRGBDImage frame = engine::processedFrame(f.colour[5], f.depth[5]);
        state.ResumeTiming();
        frame.prepare(globals.sensorProperties(), 3300, 0, pyramids, 5, globals.defaultBufferAllocator(),
                      globals.threadPool(), 255);
    }
}
BENCHMARK(BM_FramePreparation)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
