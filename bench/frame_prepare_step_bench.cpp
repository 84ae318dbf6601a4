#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "capture/FrameRecords.h"
#include "capture/tests/PreparationTestFrame.h"
#include "core/PerThreadStackBufferAllocator.h"
#include "core/ThreadPool.h"
#include "core/globals/GSGlobals.h"
#include "imaging/pyramids/PyramidResources.h"
#include "sensors/CameraGeometry.h"
#include "sensors/SensorPropertiesFactory.h"
#include "sensors/SensorUID.h"

// The preparation of one 640 x 480 frame (grey and depth pyramids, edges,
// gradients, packed texels, coarse depth) with 1, 2 and 4 workers: all of it,
// and only what the tracking step reads (gradients and flags from the
// frame-to-frame alignment's finest level, 80 x 60 of the engine's 1280 x 960
// camera, no texels, and without a live view no full-size edge mask);
// beside them a copy of the same input bytes, the
// floor any preparation of the frame stands on. prepareStepAtSize prepares
// all of it on frames of other sizes with 2 workers: the 424 x 240 and
// 320 x 240 frames the capture path hands on from an 848 x 480 or 640 x 480
// stream, which also prepare their own-size level, and 640 x 480 beside them.

namespace {

const CVD::ImageRef kPrepareStepSize(640, 480);

void prepareFrameWith(benchmark::State& state, int firstDerivedLevel, bool packedTexelsWanted, bool frameEdgesWanted,
                      CVD::ImageRef frameSize = kPrepareStepSize)
{
    const int workers = static_cast<int>(state.range(0));
    GSGlobals::instance().mNumWorkerThreads = workers;
    const std::unique_ptr<SensorProperties> sensor = createSensorProperties(kSensorRealsenseD435);
    ThreadPool pool(static_cast<std::uint8_t>(workers));
    PerThreadStackBufferAllocator allocator;
    ProcessedRGBDImage frame = capturetest::preparationTestFrame(frameSize);
    PyramidResources pyramids;
    pyramids.firstDerivedLevel = firstDerivedLevel;
    pyramids.packedTexelsWanted = packedTexelsWanted;
    pyramids.frameEdgesWanted = frameEdgesWanted;
    // The first frame renders the sensor's tracking weights into the
    // process-wide cache; every later frame finds them there.
    frame.prepare(*sensor, 4000, 300, pyramids, 4, &allocator, &pool, 255);
    for (auto _ : state) {
        frame.prepare(*sensor, 4000, 300, pyramids, 4, &allocator, &pool, 255);
        benchmark::DoNotOptimize(pyramids.focusDepth);
    }
}

void prepareStep(benchmark::State& state)
{
    prepareFrameWith(state, 0, true, true);
}

void prepareWhatTheStepReads(benchmark::State& state)
{
    // Without a live view the step reads no full-size edge mask either.
    prepareFrameWith(state, pyramidLevelForSize(CVD::ImageRef(1280, 960), CVD::ImageRef(80, 60)), false, false);
}

void prepareStepAtSize(benchmark::State& state)
{
    prepareFrameWith(state, 0, true, true,
                     CVD::ImageRef(static_cast<int>(state.range(1)), static_cast<int>(state.range(2))));
}

// Grey and depth in, as many bytes as the preparation reads.
void copyFrameInputs(benchmark::State& state)
{
    const std::size_t bytes = 2 * sizeof(unsigned short) * std::size_t(kPrepareStepSize.x) * kPrepareStepSize.y;
    std::vector<unsigned char> source(bytes, 7), target(bytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

BENCHMARK(prepareStep)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(prepareWhatTheStepReads)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(prepareStepAtSize)
    ->Args({2, 424, 240})
    ->Args({2, 320, 240})
    ->Args({2, 640, 480})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(copyFrameInputs)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
