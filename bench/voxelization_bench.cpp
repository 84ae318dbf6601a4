// One key frame of 640 x 480 fused into a dense volume of n = 128 (2 M
// voxels): on the processor in 1, 2 and 4 bands of slices, and on the GPU
// through the voxel fusion's atlas (T = 512, 8 textures, one group of eight
// draw buffers on the context's renderer; each iteration ends with glFinish).
// Yardsticks of the same run: a plain read-modify-write pass over the CPU
// grid's bytes, and the upload of the CPU grid into the GPU atlas. No target: the GPU
// figures come from a software rasteriser.
#include <GL/glew.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/ThreadPool.h"
#include "gl/GpuCapabilities.h"
#include "render/overlay/VoxelFusion.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"
#include "testsupport/GlContext.h"
#include "tracking/cpu/DenseVoxelization.h"

namespace {

using CVD::ImageRef;

constexpr int kN = 128;
constexpr int kAtlas = 512;
constexpr float kSide = 1280.0f;
const ImageRef kSize(640, 480);

// Input shared by the CPU and GPU benchmarks. The members are initialised in order of declaration,
// so the helper can take the camera declared above it, and the constructor body then fills images
// that already have their size.
struct VolumeRig {
    std::shared_ptr<LinearCamera> camera = std::make_shared<LinearCamera>(kSize, std::vector<float>{525, 525, 319.5f, 239.5f});
    LinearCameraHelper helper{camera};
    CVD::Image<unsigned short> depth{kSize};
    CVD::Image<unsigned char> weight{kSize};
    // Two bytes per voxel: 2 * 128 * 128 * 128 = 4,194,304 bytes, all zero at first.
    std::vector<unsigned char> grid = std::vector<unsigned char>(2 * static_cast<std::size_t>(kN) * kN * kN, 0);
    TooN::SIM3<double> pose{TooN::SO3<double>(TooN::makeVector(0.05, -0.03, 0.02)),
                            TooN::makeVector(-640.0, -480.0, 900.0), 1.0};
    ThreadPool pool{3};

    VolumeRig()
    {
        for (int y = 0; y < kSize.y; ++y)
            for (int x = 0; x < kSize.x; ++x) {
                // A slanted, gently waved surface. The divisions are integer ones: pixel (0, 3)
                // gives 1400 + 0 - 1 + 0 = 1399.
                depth[ImageRef(x, y)] = static_cast<unsigned short>(1400 + x / 2 - y / 3 + 40 * std::sin(x * 0.05));
                // The remainder is at most 189, so weights run from 60 to 249: they fit a byte and
                // are never zero.
                weight[ImageRef(x, y)] = static_cast<unsigned char>(60 + (x + y) % 190);
            }
    }
    // The returned function captures this, so the rig has to outlive it. On a false return the
    // outputs are not all set: a point behind the camera leaves u and v unwritten.
    VoxelProjection projection() const
    {
        return [this](const TooN::Vector<3, double>& point, float& u, float& v, float& z) {
            const TooN::Vector<3, double> c = pose * point;
            z = static_cast<float>(c[2]);
            // Tested before the divisions by c[2], which keeps zero and negative depths out of
            // them.
            if (c[2] <= 0.0)
                return false;
            camera->projectXY(static_cast<float>(c[0] / c[2]), static_cast<float>(c[1] / c[2]), u, v);
            // The upper limits are 638.999 and 478.999, so the pixels one to the right and one
            // below (u, v) still lie inside the image.
            return u >= 0.0f && v >= 0.0f && u < kSize.x - 1.001f && v < kSize.y - 1.001f;
        };
    }
};

// The instance is never deleted, so neither its destructor nor that of its thread pool runs at
// program exit.
VolumeRig& rig()
{
    static VolumeRig* instance = new VolumeRig();
    return *instance;
}

void BM_GridPass(benchmark::State& state)
{
    VolumeRig& r = rig();
    for (auto _ : state) {
        // Adds each voxel's first byte to its second; the cast wraps the sum modulo 256. The grid
        // is not restored afterwards, so later benchmarks see the changed bytes.
        for (std::size_t i = 1; i < r.grid.size(); i += 2)
            r.grid[i] = static_cast<unsigned char>(r.grid[i] + r.grid[i - 1]);
        benchmark::DoNotOptimize(r.grid.data());
    }
}
BENCHMARK(BM_GridPass)->Unit(benchmark::kMillisecond);

void BM_CpuVoxelization(benchmark::State& state)
{
    VolumeRig& r = rig();
    const auto parts = static_cast<unsigned char>(state.range(0));
    const VoxelGrid grid{kN, r.grid.data()};
    const VoxelProjection project = r.projection();
    // With one part no pool is passed. Wall-clock time is reported because the main thread's CPU
    // time would miss work done by the pool's workers.
    for (auto _ : state)
        denseVoxelizeWithProjection(grid, project, r.depth, r.weight, kSide, kN, parts > 1 ? &r.pool : nullptr, parts,
                                    false);
}
BENCHMARK(BM_CpuVoxelization)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The context is declared first, so it is constructed before the fusion object and would be
// destroyed after it. The constructor's GL calls rely on that context as well.
struct GpuRig {
    testsupport::OffscreenGlContext context;
    VoxelFusion fusion;
    unsigned int depthTexture = 0;
    unsigned int weightTexture = 0;

    GpuRig()
    {
        GpuCapabilities::instance().probe();
        fusion.allocate(kN, kAtlas);
        VolumeRig& r = rig();
        glGenTextures(1, &depthTexture);
        glBindTexture(GL_TEXTURE_2D, depthTexture);
        // Rows are read without padding between them: 1280 bytes per depth row and 640 per weight
        // row.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R16, kSize.x, kSize.y, 0, GL_RED, GL_UNSIGNED_SHORT, r.depth.data());
        glGenTextures(1, &weightTexture);
        glBindTexture(GL_TEXTURE_2D, weightTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kSize.x, kSize.y, 0, GL_RED, GL_UNSIGNED_BYTE, r.weight.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }
};

GpuRig& gpuRig()
{
    static GpuRig* instance = new GpuRig();
    return *instance;
}

void BM_AtlasUpload(benchmark::State& state)
{
    GpuRig& g = gpuRig();
    VolumeRig& r = rig();
    const VoxelGrid grid{kN, r.grid.data()};
    for (auto _ : state) {
        g.fusion.upload(grid);
        // GL calls may return before their work is done; waiting here puts the whole upload inside
        // the iteration.
        glFinish();
    }
}
BENCHMARK(BM_AtlasUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GpuVoxelization(benchmark::State& state)
{
    GpuRig& g = gpuRig();
    VolumeRig& r = rig();
    for (auto _ : state) {
        g.fusion.fuseQuince(g.depthTexture, g.weightTexture, r.helper, 0, r.pose, kSide);
        glFinish();
    }
}
BENCHMARK(BM_GpuVoxelization)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
