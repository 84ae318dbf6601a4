// The depth step of the RealSense road: a 640 x 480 16-bit depth frame
// registered into a distinct colour camera (1280 x 720, 50 mm beside it) at
// the 640 x 360 output, the set-up cached, with the steps in 1, 2 and 4
// parts. The yardstick is a copy of the raw depth bytes, in the same run.
#include <benchmark/benchmark.h>

#include <cstring>

#include "capture/PostGrabProcessor.h"
#include "capture/tests/RegistrationTestSupport.h"
#include "core/ThreadPool.h"

namespace {

unsigned short benchDepth(int x, int y)
{
    return static_cast<unsigned short>(900 + (x * 7 + y * 3) % 2000);
}

void BM_RegisterDepthFrame640(benchmark::State& state)
{
    const int parts = static_cast<int>(state.range(0));
    auto calibration =
        registration_test::rgbdCalibration({CVD::ImageRef(1280, 720), 900.0f}, {CVD::ImageRef(640, 480), 580.0f}, 50.0);
    capture_test::freshEngineWithSensor(16, *calibration);
    GSGlobals::instance().mNumWorkerThreads = parts;
    {
        ThreadPool pool(4);
        const auto raw = registration_test::rgbdFrame(CVD::ImageRef(640, 480), CVD::ImageRef(1280, 720), benchDepth);
        RealsensePostGrabProcessor processor;
        cameraDrivers::RealsenseParams params;
        cameraDrivers::RGBDImage output;
        CVD::Image<unsigned short> work;
        const CVD::ImageRef outputSize(640, 360);
        output.prepareOutputImages(outputSize, false, true, false);
        // The first frame builds the set-up; the measured ones reuse it.
        processor.registerDepthFrame(raw, *calibration, nullptr, outputSize, params, false, true, raw.colorTimeUs,
                                     nullptr, output, work, &pool);
        for (auto _ : state) {
            processor.registerDepthFrame(raw, *calibration, nullptr, outputSize, params, false, true, raw.colorTimeUs,
                                         nullptr, output, work, &pool);
            benchmark::DoNotOptimize(output.mDepth.data());
        }
    }
    GSGlobals::destroyInstance();
}
BENCHMARK(BM_RegisterDepthFrame640)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CopyRawDepth640(benchmark::State& state)
{
    const auto raw = registration_test::rgbdFrame(CVD::ImageRef(640, 480), CVD::ImageRef(64, 48), benchDepth);
    std::vector<std::uint8_t> copy(raw.depthData.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), raw.depthData.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopyRawDepth640)->Unit(benchmark::kMicrosecond);

} // namespace
