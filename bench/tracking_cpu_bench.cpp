/*
 * The benchmarks share one set of prepared frames, built on the first call to room() and kept
 * until the program ends. Each function does its setup ahead of the state loop, where the
 * library's timer does not run, so only the loop body is measured. The frame under test is frame 1
 * or 2, while the key frames come from frames 0 and 3.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>

#include "core/OneTimeBarrier.h"
#include "tracking/cpu/BackupTracker.h"
#include "tracking/cpu/TrackingAligner.h"
#include "tracking/cpu/tests/TrackingTestSupport.h"

// Tracking on the CPU per 640 x 480 frame of the synthetic room (level 1 of a
// 1280 x 960 camera) with a pool of two workers: the frame preparation, the
// alignment against one and two key frames, and one backup-tracker step.
// Yardstick: copying the frame's grey and depth images once.

namespace {

using tracking_test::SyntheticRoomFrames;

SyntheticRoomFrames& room()
{
    static SyntheticRoomFrames frames(4);
    return frames;
}

void BM_CopyFrameImages(benchmark::State& state)
{
    const ProcessedRGBDImage& frame = room().prepared[1]->frame;
    // The destinations are allocated before the loop, so allocation stays out of the figure. Each
    // iteration moves two images of 640 * 480 * 2 = 614,400 bytes, 1,228,800 bytes in all.
    CVD::Image<unsigned short> grey(frame.mRgbd->mGrey.size()), depth(frame.mDepth->size());
    for (auto _ : state) {
        std::memcpy(grey.data(), frame.mRgbd->mGrey.data(), sizeof(unsigned short) * 640 * 480);
        std::memcpy(depth.data(), frame.mDepth->data(), sizeof(unsigned short) * 640 * 480);
        benchmark::DoNotOptimize(grey.data());
        benchmark::DoNotOptimize(depth.data());
    }
}
BENCHMARK(BM_CopyFrameImages)->Unit(benchmark::kMicrosecond);

void BM_Prepare(benchmark::State& state)
{
    SyntheticRoomFrames& r = room();
    ProcessedRGBDImage frame = r.prepared[1]->frame;
    PyramidResources pyramids;
    for (auto _ : state)
        frame.prepare(*r.sensor, 0, 0, pyramids, 5, &r.allocator, &r.pool, 255);
}
BENCHMARK(BM_Prepare)->Unit(benchmark::kMillisecond);

void BM_AlignAgainstKeyFrames(benchmark::State& state)
{
    SyntheticRoomFrames& r = room();
    const std::unique_ptr<Quince> first = r.keyFrame(0, "1");
    const std::unique_ptr<Quince> second = r.keyFrame(3, "2");
    std::vector<Quince*> keyFrames{first.get()};
    // Both key frames are built whatever the argument is, so the untimed setup is the same for 1
    // and 2. The vector holds bare pointers; the two unique_ptrs above keep ownership and must
    // outlive the loop.
    if (state.range(0) == 2)
        keyFrames.push_back(second.get());
    TrackingAligner aligner;
    std::array<OneTimeBarrier, 2> barriers;
    for (auto _ : state) {
        aligner.startAlignment(keyFrames, r.prepared[1]->pyramids, r.pose(1), TooN::SIM3<double>(), *r.helper,
                               *r.sensor, 0, 1, &r.pool, barriers.data(), nullptr);
        benchmark::DoNotOptimize(aligner.collectResults(*r.sensor));
    }
}
BENCHMARK(BM_AlignAgainstKeyFrames)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_BackupTrackerStep(benchmark::State& state)
{
    SyntheticRoomFrames& r = room();
    BackupTracker tracker(nullptr);
    r.fillKeyFrame(tracker.setKeyFrame(r.pose(0)), 0);
    tracker.requestKeypointRefresh();
    // This untimed step on frame 1 follows the refresh request, so the timed loop begins with a
    // tracker that has already taken a step. Every timed iteration then submits frame 2 with the
    // same pose.
    tracker.submitStep(r.prepared[1]->frame, r.prepared[1]->pyramids, r.pose(1), MotionPredictionData(), false,
                       FrameDepthStats(), &r.pool);
    for (auto _ : state)
        tracker.submitStep(r.prepared[2]->frame, r.prepared[2]->pyramids, r.pose(2), MotionPredictionData(), false,
                           FrameDepthStats(), &r.pool);
}
BENCHMARK(BM_BackupTrackerStep)->Unit(benchmark::kMillisecond);

} // namespace
