// The packed warp of one 640 x 480 view into another, as the pose stage of
// the post-processing runs it at level 1 (full outputs, no normals, one
// stripe): a sloped surface with a few holes seen from a camera turned and
// moved so that about a quarter of the points fall outside the target, over
// eight targets in turn (the texels of one level do not stay cached between
// two pairs of a real scan), beside a plain pass over the target texels.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <random>

#include "core/PerThreadStackBufferAllocator.h"
#include "imaging/Image.h"
#include "sensors/LinearCamera.h"
#include "tracking/align/ViewWarp.h"

namespace {

struct PackedWarpScene {
    static constexpr int kTargets = 8;
    PackedWarpScene()
        : size(640, 480), camera(size, {525.0f, 525.0f, 319.5f, 239.5f}), depth(size), rays(size)
    {
        std::mt19937 rng(3);
        std::uniform_int_distribution<int> any(-2000, 2000), grey(0, 255), hole(0, 99);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                const CVD::ImageRef at(x, y);
                rays[at] = TooN::makeVector((x - camera.cx) / camera.fx, (y - camera.cy) / camera.fy);
                depth[at] = hole(rng) == 0 ? 0 : static_cast<unsigned short>(1200 + 2 * x + y);
            }
        for (int k = 0; k < kTargets; ++k) {
            dgm[k] = CVD::Image<PackedDGM>(size);
            gg[k] = CVD::Image<PackedGG>(size);
            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < size.x; ++x) {
                    const CVD::ImageRef at(x, y);
                    const auto g = static_cast<std::uint16_t>(hole(rng) == 0 ? 0xffff : grey(rng));
                    dgm[k][at] = PackedDGM{static_cast<std::uint16_t>(1000 + x), static_cast<std::uint8_t>(hole(rng) < 3),
                                           static_cast<std::uint8_t>(hole(rng) < 2), static_cast<std::int16_t>(any(rng)),
                                           static_cast<std::int16_t>(any(rng))};
                    gg[k][at] = PackedGG{g, static_cast<std::uint16_t>(grey(rng)), static_cast<std::int16_t>(any(rng)),
                                         static_cast<std::int16_t>(any(rng))};
                }
        }
    }

    CVD::ImageRef size;
    LinearCamera camera;
    CVD::Image<unsigned short> depth;
    CVD::Image<TooN::Vector<2, float>> rays;
    std::array<CVD::Image<PackedDGM>, kTargets> dgm;
    std::array<CVD::Image<PackedGG>, kTargets> gg;
    const TooN::SIM3<double> pose =
        TooN::SIM3<double>::exp(TooN::makeVector(-400.0, 40.0, 60.0, 0.03, 0.36, 0.04, 0.0));
};

PackedWarpScene& scene()
{
    static PackedWarpScene s;
    return s;
}

void BM_PackedWarp640x480(benchmark::State& state)
{
    PackedWarpScene& s = scene();
    PerThreadStackBufferAllocator allocator;
    rgbdWarp::ResultBuffers results(&allocator, s.size, false, false);
    int k = 0, outside = 0;
    for (auto _ : state) {
        const rgbdWarp::PackedReadImages target{s.dgm[k], s.gg[k], s.size, s.size.x};
        int rejects = 0;
        warpRgbdToViewPacked(s.pose, target, s.depth, s.rays, nullptr, nullptr, nullptr, s.camera, s.size, -1.0f,
                             false, results, outside, rejects, nullptr, 1);
        benchmark::DoNotOptimize(outside);
        k = (k + 1) % PackedWarpScene::kTargets;
    }
    state.counters["outside_share"] = static_cast<double>(outside) / (s.size.x * s.size.y);
}
BENCHMARK(BM_PackedWarp640x480)->Unit(benchmark::kMicrosecond);

// Yardstick: one pass over both texel images of a target, in the same turn.
void BM_YardstickTexelPass640x480(benchmark::State& state)
{
    PackedWarpScene& s = scene();
    int k = 0;
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (int y = 0; y < s.size.y; ++y)
            for (int x = 0; x < s.size.x; ++x) {
                const CVD::ImageRef at(x, y);
                sum += s.dgm[k][at].depth + s.gg[k][at].grey;
            }
        benchmark::DoNotOptimize(sum);
        k = (k + 1) % PackedWarpScene::kTargets;
    }
}
BENCHMARK(BM_YardstickTexelPass640x480)->Unit(benchmark::kMicrosecond);

} // namespace
