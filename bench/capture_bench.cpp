// A 640 x 480 PrimeSense frame (16-bit depth and YUV 4:2:2 colour) through
// the capture pipeline: grab, post-grab processing to 320 x 240, depth copy
// and clamp, with the image steps in 1, 2 and 4 parts. The yardstick is a
// plain copy of the raw frame's bytes, measured in the same run.
#include <benchmark/benchmark.h>

#include <cstring>

#include <boost/make_shared.hpp>

#include "capture/SensorCapture.h"
#include "capture/tests/CaptureTestSupport.h"
#include "core/ThreadPool.h"

namespace {

unsigned short benchDepth(int x, int y)
{
    return static_cast<unsigned short>(600 + (x * 7 + y * 3) % 3000);
}

void BM_CaptureFrame640(benchmark::State& state)
{
    const int parts = static_cast<int>(state.range(0));
    auto calibration = capture_test::colourCalibration();
    capture_test::freshEngineWithSensor(1, *calibration);
    GSGlobals::instance().mNumWorkerThreads = parts;
    ThreadPool pool(4);
    auto driver = boost::make_shared<capture_test::FakeDriver>();
    const auto frame = capture_test::primeSenseFrame(CVD::ImageRef(640, 480), CVD::ImageRef(640, 480), benchDepth);
    driver->frames = [frame] { return frame; };
    {
        SensorCapture capture;
        capture.driver = driver;
        startCapturePipeline(capture, calibration, 1);
        capture.pipeline->setPostGrabParams(capture_test::unfilteredParams());
        for (auto _ : state) {
            CapturedFrame taken;
            capture.fetchFrame(pool, taken);
            benchmark::DoNotOptimize(taken.mDepth->data());
        }
        capture.stop();
        capture.clear();
    }
    GSGlobals::destroyInstance();
}
BENCHMARK(BM_CaptureFrame640)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CopyRawFrame640(benchmark::State& state)
{
    const auto frame = capture_test::primeSenseFrame(CVD::ImageRef(640, 480), CVD::ImageRef(640, 480), benchDepth);
    std::vector<std::uint8_t> depth(frame->depthData.size());
    std::vector<std::uint8_t> colour(frame->colorData.size());
    for (auto _ : state) {
        std::memcpy(depth.data(), frame->depthData.data(), depth.size());
        std::memcpy(colour.data(), frame->colorData.data(), colour.size());
        benchmark::DoNotOptimize(depth.data());
        benchmark::DoNotOptimize(colour.data());
    }
}
BENCHMARK(BM_CopyRawFrame640)->Unit(benchmark::kMicrosecond);

} // namespace
