// One live 640 x 480 frame through the overlay object's fusion passes on the
// context's renderer, each iteration ended with glFinish: a full fusion of
// the depth mesh into the live view and the blend of the current depth into
// it. The yardstick is the same run's upload of the frame's depth mesh and
// texture. No target on a software rasteriser: the figures are read as ratios.
#include <GL/glew.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "gl/GpuCapabilities.h"
#include "gl/transfer/LiveFusion.h"
#include "imaging/Image.h"
#include "render/overlay/OverlayAndFusionOSX.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"
#include "testsupport/GlContext.h"

namespace {

using CVD::Image;
using CVD::ImageRef;

const ImageRef kSize(640, 480);
const ImageRef kHalf(320, 240);

struct Scene {
    testsupport::OffscreenGlContext context;
    std::unique_ptr<OverlayAndFusionOSX> overlay;
    std::shared_ptr<LinearCameraHelper> camera;
    Image<unsigned short> halfDepth{kHalf};
    Image<unsigned char> weights{kHalf, 200};
    Image<unsigned char> mask{kHalf, 0};
    SensorOptions options;

    Scene()
    {
        GpuCapabilities::instance().probe();
        overlay = createOverlayAndFusion(kSize);
        auto model = std::make_shared<LinearCamera>(kSize, std::vector<float>{500, 500, 319.5f, 239.5f});
        camera = std::make_shared<LinearCameraHelper>(model);
        for (int y = 0; y < kHalf.y; ++y)
            for (int x = 0; x < kHalf.x; ++x)
                halfDepth[ImageRef(x, y)] = static_cast<unsigned short>(1500 + x + y / 2);
        overlay->initFusionTextures(kSize);
        overlay->setCframeDepthVbos(halfDepth, 1);
        overlay->setCframeDepthTexture(halfDepth);
        overlay->setCframeMaskForFusion(mask);
        overlay->setFusionWeights(weights);
        overlay->mDiscontinuityMask = Image<unsigned char>(kHalf, 0);
        overlay->setDiscontinuityMask();
        overlay->mDiscontinuitySet = 1;
        overlay->setDiscontinuityMask();
        overlay->mDiscontinuitySet = 0;
        options.value12 = 0.03f;
    }
};

Scene& scene()
{
    static Scene* instance = new Scene();
    return *instance;
}

void BM_DepthMeshUpload(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) {
        s.overlay->setCframeDepthVbos(s.halfDepth, 1);
        s.overlay->setCframeDepthTexture(s.halfDepth);
        glFinish();
    }
}
BENCHMARK(BM_DepthMeshUpload)->Unit(benchmark::kMillisecond);

void BM_FuseFrameIntoLiveView(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) {
        fuseCurrentFrame(*s.overlay, FusionPose(), 0.0f, 0, *s.camera, true, s.options);
        glFinish();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
BENCHMARK(BM_FuseFrameIntoLiveView)->Unit(benchmark::kMillisecond);

void BM_BlendCurrentFrame(benchmark::State& state)
{
    Scene& s = scene();
    OverlayAndFusionOSX& o = *s.overlay;
    for (auto _ : state) {
        o.blendCurrentFrame(o.mCframeFusedDepthTex[0], o.mCframeFusionInfoTex[0], o.mCframeDepthTex,
                            o.mCframeMaskTexForFusion, o.mDiscontinuityMaskTexture[0], o.mFusionWeightsTexture,
                            *s.camera, 0.5f, kHalf, 1, 0, FusionDepthRange{1000.0f, 0.03f});
        glFinish();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
BENCHMARK(BM_BlendCurrentFrame)->Unit(benchmark::kMillisecond);

} // namespace
