#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/ThreadPool.h"
#include "imaging/Image.h"
#include "sensors/calibration/HVCalibration.h"
#include "sensors/calibration/processing/DepthBorderMasking.h"
#include "sensors/calibration/processing/DepthCorrectionOnFrame.h"

// The per-frame depth correction of one 640 x 480 frame as the capture
// pipeline runs it (correction, then border masking), for the old-style path
// with three maps and the 2020 path with parameters and a four-pattern set,
// in 1, 2 and 4 stripes. A plain copy of the frame is the yardstick. The
// "allocations" counter is the number of heap allocations per frame once the
// calibration's working state has the frame size.

namespace {

std::atomic<long> gAllocations{0};

using CVD::ImageRef;
const ImageRef kFrame(640, 480);

CVD::Image<unsigned short> frameDepth()
{
    CVD::Image<unsigned short> depth(kFrame);
    for (int y = 0; y < kFrame.y; ++y)
        for (int x = 0; x < kFrame.x; ++x)
            depth[ImageRef(x, y)] =
                (x * 7 + y * 13) % 97 == 0 ? 0 : static_cast<unsigned short>(600 + x * 3 + y * 2);
    return depth;
}

HVCalibration oldStyleCalibration()
{
    HVCalibration calibration;
    calibration.depthCorrectionSwitch = true;
    calibration.depthBorderCornerFraction = 0.11f;
    calibration.depthBorderBandFraction = 0.062f;
    const float depths[] = {3000.0f, 1800.0f, 900.0f};
    for (int i = 0; i < 3; ++i) {
        OldStyleDepthCorrection entry;
        entry.referenceDepth = depths[i];
        entry.baseline = 75.0f;
        entry.stage = true;
        entry.sourceMap = CVD::Image<float>(ImageRef(320, 240));
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                entry.sourceMap[ImageRef(x, y)] = 0.0005f * (i + 1) + 1e-6f * (x - y);
        calibration.oldStyleCorrections.push_back(entry);
    }
    return calibration;
}

HVCalibration calibration2020()
{
    HVCalibration calibration;
    calibration.depthCorrectionSwitch = true;
    calibration.depthBorderCornerFraction = 0.02f;
    DepthCorrectionParams& p = calibration.depthCorrectionParams;
    p.scaleFactor = 1.01;
    p.scaleFactorSR = 1.02;
    p.zOffset = 0.003;
    p.tilt = {0.002, 0.001};
    DepthUndistortionData& set = calibration.undistortion;
    set.baseline = -50.0;
    set.focalLength = 600.0;
    set.calibrationWidth = 640;
    set.calibrationHeight = 480;
    const double distances[] = {600.0, 1200.0, 2000.0, 5000.0};
    for (int i = 0; i < 4; ++i) {
        DepthUndistortionData::Pattern pattern;
        pattern.distance = distances[i];
        pattern.relativeError = CVD::Image<double>(ImageRef(80, 60));
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x)
                pattern.relativeError[ImageRef(x, y)] = i == 3 ? 0.0 : 1e-4 * ((x + y * 3 + i) % 17 - 8);
        pattern.shift = {0.3f, -0.2f};
        set.append(pattern);
    }
    CalibrationComponent& colour = calibration.components[0];
    colour.width = 640;
    colour.height = 480;
    colour.intrinsics = {600.0f, 600.0f, 319.5f, 239.5f, 0.05f, -0.01f, 0.0f, 0.0f, 0.0f};
    return calibration;
}

void correctFrames(benchmark::State& state, HVCalibration calibration)
{
    const auto stripes = static_cast<unsigned char>(state.range(0));
    ThreadPool pool(stripes);
    const CVD::Image<unsigned short> input = frameDepth();
    CVD::Image<unsigned short> output(kFrame);
    // The first frames bring the working state to the frame size and fill
    // the pool's small-object pools.
    for (int warmUp = 0; warmUp < 20; ++warmUp) {
        applyDepthCorrectionToFrame(calibration, input, output, true, stripes, &pool);
        maskDepthImageBorders(calibration, output);
    }
    const long before = gAllocations.load();
    for (auto _ : state) {
        applyDepthCorrectionToFrame(calibration, input, output, true, stripes, &pool);
        maskDepthImageBorders(calibration, output);
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations()));
}

void BM_OldStyleThreeMaps(benchmark::State& state)
{
    correctFrames(state, oldStyleCalibration());
}

void BM_Correction2020(benchmark::State& state)
{
    correctFrames(state, calibration2020());
}

void BM_FrameCopyYardstick(benchmark::State& state)
{
    const CVD::Image<unsigned short> input = frameDepth();
    CVD::Image<unsigned short> output(kFrame);
    for (auto _ : state) {
        std::memcpy(output.data(), input.data(), sizeof(unsigned short) * kFrame.x * kFrame.y);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

void* operator new(std::size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

BENCHMARK(BM_FrameCopyYardstick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OldStyleThreeMaps)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Correction2020)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
