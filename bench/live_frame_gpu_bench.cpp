// One live frame's GPU work at 640 x 480 on the context's renderer, each
// iteration ended with glFinish: the uploads (images, masks, depth mesh and
// texture), the level-1 normals pass against the CPU normals of the same
// depth, the packing and weight passes, and the CPU unpacking of an RGBA
// depth read-back with one and two parts. No target: the figures are read as
// ratios to the CPU yardsticks of the same run.
#include <GL/glew.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/ThreadPool.h"
#include "gl/GlUtilities.h"
#include "gl/GpuCapabilities.h"
#include "gl/transfer/AsyncGpuTransferInterface.h"
#include "gl/transfer/DepthTexturePasses.h"
#include "gl/transfer/LiveFusion.h"
#include "imaging/DepthWordUnpacking.h"
#include "imaging/Image.h"
#include "imaging/kernels/DepthNormals.h"
#include "render/GLSceneHelpers.h"
#include "render/ShadersForCapturing.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"
#include "testsupport/GlContext.h"

namespace {

using CVD::Image;
using CVD::ImageRef;

const ImageRef kSize(640, 480);

// The overlay's fusion passes are not part of this measurement.
class UploadsOnly : public AsyncGpuTransferInterface {
public:
    using AsyncGpuTransferInterface::AsyncGpuTransferInterface;
    void fuseFrame(unsigned int, unsigned int, unsigned int, unsigned int, const FusionMeshInput&, const FusionPose&,
                   const FusionPose&, bool, int, std::uint8_t, BasicCameraHelper&, BasicCameraHelper&,
                   const SensorOptions&, FusionDepthRange) override
    {
    }
    void downsampleFusionTexturesOneLevel(unsigned int, unsigned int, int, CVD::ImageRef, int, int, bool, float,
                                          unsigned int*, unsigned int*) override
    {
    }
    void packFusedDepth() override {}
    void readFusedDepth(CVD::SubImage<unsigned short>&) override {}
    void blendCurrentFrame(unsigned int, unsigned int, unsigned int, unsigned int, unsigned int, unsigned int,
                           BasicCameraHelper&, float, CVD::ImageRef, int, std::uint8_t, FusionDepthRange) override
    {
    }
};

struct Scene {
    testsupport::OffscreenGlContext context;
    std::shared_ptr<ShadersForCapturing> shaders;
    std::unique_ptr<UploadsOnly> transfer;
    std::shared_ptr<LinearCameraHelper> camera;
    std::unique_ptr<GLSceneHelpers> helpers;
    Image<unsigned short> depth{kSize};
    Image<unsigned char> grey{kSize, 90};
    Image<unsigned char> mask{kSize, 255};
    Image<CVD::Rgb<unsigned char>> colour{kSize, CVD::Rgb<unsigned char>(10, 20, 30)};
    Image<unsigned short> halfDepth{ImageRef(320, 240)};
    unsigned int halfDepthTexture = 0;

    Scene()
    {
        GpuCapabilities::instance().probe();
        shaders = std::make_shared<ShadersForCapturing>();
        transfer = std::make_unique<UploadsOnly>(shaders);
        auto model = std::make_shared<LinearCamera>(kSize, std::vector<float>{500, 500, 319.5f, 239.5f});
        camera = std::make_shared<LinearCameraHelper>(model);
        camera->setFirstCachedLevel(0);
        helpers = std::make_unique<GLSceneHelpers>();
        for (int y = 0; y < kSize.y; ++y)
            for (int x = 0; x < kSize.x; ++x)
                depth[ImageRef(x, y)] = static_cast<unsigned short>(1500 + x / 2 + y / 3);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                halfDepth[ImageRef(x, y)] = depth[ImageRef(2 * x, 2 * y)];
        glGenTextures(1, &halfDepthTexture);
        glBindTexture(GL_TEXTURE_2D, halfDepthTexture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, 320, 240, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
                     halfDepth.data());
        setTextureClampNearest();
    }
};

Scene& scene()
{
    static Scene* instance = new Scene();
    return *instance;
}

void BM_FrameUploads(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) {
        s.transfer->setCframeColor(s.colour);
        s.transfer->setCframeGrey(s.grey, 1);
        s.transfer->setCframeMaskForFusion(s.mask);
        s.transfer->setCframeMaskForIdle(s.mask);
        s.transfer->setCframeDepthVbos(s.depth, 1);
        s.transfer->setCframeDepthTexture(s.depth);
        glFinish();
    }
}
BENCHMARK(BM_FrameUploads)->Unit(benchmark::kMillisecond);

void BM_GpuNormalsLevel1(benchmark::State& state)
{
    Scene& s = scene();
    unsigned int normals = AsyncGpuTransferInterface::kNoName;
    for (auto _ : state) {
        computeNormalsTexture(*s.transfer, s.halfDepthTexture, 1, 0, *s.camera, *s.transfer->mComputeNormals,
                              s.transfer->quad(), normals);
        glFinish();
    }
    releaseTextureName(normals);
}
BENCHMARK(BM_GpuNormalsLevel1)->Unit(benchmark::kMillisecond);

void BM_CpuNormalsLevel1(benchmark::State& state)
{
    Scene& s = scene();
    Image<float> area(ImageRef(320, 240), 0.0f);
    Image<TooN::Vector<3, float>> normals(ImageRef(320, 240));
    const auto& unprojection = s.camera->unprojectionMap(1);
    for (auto _ : state) {
        CVD::computeNormalsFromDepth(s.halfDepth, area, unprojection, 0.0f, 0, 0, normals, false);
        benchmark::DoNotOptimize(normals.data());
    }
}
BENCHMARK(BM_CpuNormalsLevel1)->Unit(benchmark::kMillisecond);

void BM_PackAndWeightPasses(benchmark::State& state)
{
    Scene& s = scene();
    const ImageRef half(320, 240);
    std::vector<unsigned char> nibble(320 * 240 * 4);
    for (std::size_t k = 0; k < nibble.size(); k += 4) {
        nibble[k] = 34;
        nibble[k + 1] = 136;
        nibble[k + 2] = 64;
    }
    unsigned int source = 0;
    glGenTextures(1, &source);
    glBindTexture(GL_TEXTURE_2D, source);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 320, 240, 0, GL_RGBA, GL_UNSIGNED_BYTE, nibble.data());
    setTextureClampNearest();
    unsigned int packed = AsyncGpuTransferInterface::kNoName;
    unsigned int weights = AsyncGpuTransferInterface::kNoName;
    for (auto _ : state) {
        s.helpers->beginLongTermDepthPass();
        packFusionDepthTexture(source, packed, half, *s.helpers, 4000);
        s.helpers->endLongTermFboPass();
        s.helpers->beginLongTermFboPass();
        renderWeightTexture(packed, source, weights, 1500.0f, 3600.0f, half, *s.helpers);
        s.helpers->endLongTermFboPass();
        glFinish();
    }
    releaseTextureName(packed);
    releaseTextureName(weights);
    glDeleteTextures(1, &source);
}
BENCHMARK(BM_PackAndWeightPasses)->Unit(benchmark::kMillisecond);

void BM_UnpackRgbaToDepth(benchmark::State& state)
{
    Image<CVD::Rgba<unsigned char>> rgba(kSize, CVD::Rgba<unsigned char>(0, 0, 125, 0));
    Image<unsigned short> out(kSize);
    static ThreadPool pool(2);
    const auto parts = static_cast<std::uint8_t>(state.range(0));
    for (auto _ : state) {
        CVD::unpackRgbaToDepthParallel(rgba, out, parts, &pool);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_UnpackRgbaToDepth)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
