// The packed warp of one 640 x 480 view into another, as the pose stage of
// the post-processing runs it at level 1 (full outputs, no normals, one
// stripe): a sloped surface with a few holes seen from a camera turned and
// moved so that about a quarter of the points fall outside the target, over
// eight targets in turn (the texels of one level do not stay cached between
// two pairs of a real scan), beside a plain pass over the target texels;
// and the same with the target normals sampled and the normal test run.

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
        : size(640, 480), camera(size, {525.0f, 525.0f, 319.5f, 239.5f}), depth(size), rays(size),
          sourceNormals(size)
    {
        std::mt19937 rng(3);
        std::uniform_int_distribution<int> any(-2000, 2000), grey(0, 255), hole(0, 99), tilt(-20, 20);
        // Mostly facing the camera, some turned away far enough to fail a test.
        const auto normal = [&] {
            const auto x = static_cast<signed char>(tilt(rng)), y = static_cast<signed char>(tilt(rng));
            return TooN::makeVector<signed char>(x, y, static_cast<signed char>(hole(rng) < 5 ? -60 : 120));
        };
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                const CVD::ImageRef at(x, y);
                rays[at] = TooN::makeVector((x - camera.cx) / camera.fx, (y - camera.cy) / camera.fy);
                depth[at] = hole(rng) == 0 ? 0 : static_cast<unsigned short>(1200 + 2 * x + y);
                sourceNormals[at] = normal();
            }
        for (int k = 0; k < kTargets; ++k) {
            dgm[k] = CVD::Image<PackedDGM>(size);
            gg[k] = CVD::Image<PackedGG>(size);
            targetNormals[k] = CVD::Image<NormalPixel>(size);
            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < size.x; ++x) {
                    const CVD::ImageRef at(x, y);
                    const auto g = static_cast<std::uint16_t>(hole(rng) == 0 ? 0xffff : grey(rng));
                    dgm[k][at] = PackedDGM{static_cast<std::uint16_t>(1000 + x), static_cast<std::uint8_t>(hole(rng) < 3),
                                           static_cast<std::uint8_t>(hole(rng) < 2), static_cast<std::int16_t>(any(rng)),
                                           static_cast<std::int16_t>(any(rng))};
                    gg[k][at] = PackedGG{g, static_cast<std::uint16_t>(grey(rng)), static_cast<std::int16_t>(any(rng)),
                                         static_cast<std::int16_t>(any(rng))};
                    targetNormals[k][at] = normal();
                }
        }
    }

    CVD::ImageRef size;
    LinearCamera camera;
    CVD::Image<unsigned short> depth;
    CVD::Image<TooN::Vector<2, float>> rays;
    std::array<CVD::Image<PackedDGM>, kTargets> dgm;
    std::array<CVD::Image<PackedGG>, kTargets> gg;
    CVD::Image<NormalPixel> sourceNormals;
    std::array<CVD::Image<NormalPixel>, kTargets> targetNormals;
    const TooN::SIM3<double> pose =
        TooN::SIM3<double>::exp(TooN::makeVector(-400.0, 40.0, 60.0, 0.03, 0.36, 0.04, 0.0));
};

PackedWarpScene& scene()
{
    static PackedWarpScene s;
    return s;
}

// The warp with or without the target normals and the normal test.
void packedWarp(benchmark::State& state, bool withNormals)
{
    PackedWarpScene& s = scene();
    PerThreadStackBufferAllocator allocator;
    rgbdWarp::ResultBuffers results(&allocator, s.size, false, withNormals);
    const CVD::SubImage<NormalPixel> sourceNormals = s.sourceNormals;
    int k = 0, outside = 0, rejects = 0;
    for (auto _ : state) {
        const rgbdWarp::PackedReadImages target{s.dgm[k], s.gg[k], s.size, s.size.x};
        const CVD::SubImage<NormalPixel> targetNormals = s.targetNormals[k];
        warpRgbdToViewPacked(s.pose, target, s.depth, s.rays, withNormals ? &sourceNormals : nullptr,
                             withNormals ? &targetNormals : nullptr, nullptr, s.camera, s.size,
                             withNormals ? 0.3f : -1.0f, false, results, outside, rejects, nullptr, 1);
        benchmark::DoNotOptimize(outside);
        benchmark::DoNotOptimize(rejects);
        k = (k + 1) % PackedWarpScene::kTargets;
    }
    state.counters["outside_share"] = static_cast<double>(outside) / (s.size.x * s.size.y);
    if (withNormals)
        state.counters["reject_share"] = static_cast<double>(rejects) / (s.size.x * s.size.y);
}

void BM_PackedWarp640x480(benchmark::State& state)
{
    packedWarp(state, false);
}
BENCHMARK(BM_PackedWarp640x480)->Unit(benchmark::kMicrosecond);

void BM_PackedWarpWithNormals640x480(benchmark::State& state)
{
    packedWarp(state, true);
}
BENCHMARK(BM_PackedWarpWithNormals640x480)->Unit(benchmark::kMicrosecond);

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
