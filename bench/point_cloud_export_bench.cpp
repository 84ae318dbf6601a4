// Exports 10 million valid depth pixels (25 frames of 800 x 500) to binary
// PLY and to E57 in a temporary folder. Run pinned, e.g.
//   taskset -c 0,1 build/bench/point_cloud_export_bench
// or with its yardstick in the same run: bench/run_point_cloud_export_bench.sh
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "scene/io/PointCloudExport.h"

namespace {

std::vector<ExportFrame> tenMillionPixels()
{
    std::vector<ExportFrame> frames;
    for (int f = 0; f < 25; ++f) {
        ExportFrame frame;
        frame.pose = TooN::SIM3<double>(TooN::SO3<double>(TooN::makeVector(0.0, 0.1 * f, 0.0)), TooN::makeVector(10.0 * f, 0.0, 0.0), 1.0);
        frame.intrinsics = {600.0f, 600.0f, 399.5f, 249.5f};
        frame.depth.resize(CVD::ImageRef(800, 500));
        frame.color.resize(CVD::ImageRef(800, 500));
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 800; ++x) {
                // A gentle slope: no depth edges, every pixel is exported.
                frame.depth[CVD::ImageRef(x, y)] = static_cast<unsigned short>(1500 + x / 40);
                frame.color[CVD::ImageRef(x, y)] = CVD::Rgb<unsigned char>(x & 255, y & 255, f * 10);
            }
        frames.push_back(std::move(frame));
    }
    return frames;
}

const std::vector<ExportFrame>& frames()
{
    static const std::vector<ExportFrame> scene = tenMillionPixels();
    return scene;
}

std::string target(const char* name)
{
    return (std::filesystem::temp_directory_path() / name).string();
}

void BM_BinaryPly10M(benchmark::State& state)
{
    const auto& scene = frames();
    for (auto _ : state)
        serializePointCloud(scene, target("orbex_bench.ply"), SerializePly, {}, {});
    state.SetItemsProcessed(state.iterations() * 10'000'000LL);
    std::remove(target("orbex_bench.ply").c_str());
}
BENCHMARK(BM_BinaryPly10M)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_E57_10M(benchmark::State& state)
{
    const auto& scene = frames();
    for (auto _ : state)
        serializeToE57(scene, target("orbex_bench.e57"), {});
    state.SetItemsProcessed(state.iterations() * 10'000'000LL);
    std::remove(target("orbex_bench.e57").c_str());
}
BENCHMARK(BM_E57_10M)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
