// Key-frame creation from a prepared 640 x 480 frame (levels 0 to 7), with a
// pool of two workers, against a yardstick measured in the same run: copying
// the frame's finest depth and intensity levels.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/ThreadPool.h"
#include "core/ThreadSafeBufferAllocator.h"
#include "scene/Quince.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"
#include "sensors/SensorPropertiesFactory.h"

namespace {

struct PreparedFrame {
    static constexpr int kLevels = 8;
    CVD::Image<unsigned short> depth[kLevels];
    CVD::Image<unsigned short> intensity[kLevels];
    CVD::Image<unsigned short> record;
    CVD::Image<CVD::Rgb<unsigned char>> colour{CVD::ImageRef(320, 240), CVD::Rgb<unsigned char>{90, 90, 90}};

    PreparedFrame()
    {
        for (int l = 0; l < kLevels; ++l) {
            const CVD::ImageRef size(640 >> l, 480 >> l);
            depth[l] = CVD::Image<unsigned short>(size);
            intensity[l] = CVD::Image<unsigned short>(size);
            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < size.x; ++x) {
                    const float u = (x + 0.5f) / size.x;
                    depth[l][CVD::ImageRef(x, y)] =
                        static_cast<unsigned short>(1200 + 500 * u + (u > 0.6f ? 250 : 0));
                    intensity[l][CVD::ImageRef(x, y)] = static_cast<unsigned short>((x * 5 + y * 3) % 230);
                }
        }
        record = depth[1];
    }
};

void BM_KeyFrameCreation(benchmark::State& state)
{
    PreparedFrame frame;
    auto camera =
        std::make_shared<LinearCamera>(CVD::ImageRef(640, 480), std::vector<float>{525.0f, 525.0f, 319.5f, 239.5f});
    std::shared_ptr<BasicCameraHelper> helper = std::make_shared<LinearCameraHelper>(camera);
    std::shared_ptr<SensorProperties> sensor(createSensorProperties(0));
    ThreadSafeBufferAllocator allocator;
    ThreadPool pool(2);
    Quince::DerivedImageInputs in;
    in.intensity = frame.intensity;
    in.depth = frame.depth;
    in.colour = &frame.colour;
    in.depthOfRecord = &frame.record;
    in.levelCount = PreparedFrame::kLevels;
    for (auto _ : state) {
        Quince q{TooN::SIM3<double>()};
        q.buildDerivedImages(in, TooN::SIM3<double>(), camera, helper, camera, KeyFrameScore{}, allocator, sensor,
                             &pool);
        benchmark::DoNotOptimize(q.mMeanDepth);
    }
}
BENCHMARK(BM_KeyFrameCreation)->Unit(benchmark::kMillisecond);

void BM_YardstickCopyFinestLevels(benchmark::State& state)
{
    PreparedFrame frame;
    std::vector<unsigned short> out(640 * 480 * 2);
    for (auto _ : state) {
        std::memcpy(out.data(), frame.depth[0].data(), 640 * 480 * sizeof(unsigned short));
        std::memcpy(out.data() + 640 * 480, frame.intensity[0].data(), 640 * 480 * sizeof(unsigned short));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_YardstickCopyFinestLevels)->Unit(benchmark::kMillisecond);

} // namespace
