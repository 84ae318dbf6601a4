// One live 640 x 480 frame through the overlay object's passes on the
// context's renderer, each iteration ended with glFinish: a full fusion of
// the depth mesh into the live view, an incremental one from the previous
// view, the blend of the current depth into it, the overlay drawn with ten
// key frames in the quality layer, and the three together as one frame. The
// yardstick is the same run's upload of the frame's depth mesh and texture.
// No target on a software rasteriser: the figures are read as ratios.
#include <GL/glew.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <TooN/so3.h>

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
// Half of kSize each way. Depth, fusion weights, the fusion mask and the discontinuity mask have
// this size, while colour and the idle mask have the full one.
const ImageRef kHalf(320, 240);

// The context is the first member because members are constructed in the order they are declared:
// the GL calls in the constructor body need it to exist already. Moving it below the overlay would
// also change the order of destruction.
struct Scene {
    testsupport::OffscreenGlContext context;
    std::unique_ptr<OverlayAndFusionOSX> overlay;
    std::shared_ptr<LinearCameraHelper> camera;
    Image<unsigned short> halfDepth{kHalf};
    Image<unsigned char> weights{kHalf, 200};
    Image<unsigned char> mask{kHalf, 0};
    SensorOptions options;
    // The overlay's target and ten key frames' augmented-reality meshes: a
    // plane at 1500 mm on the 80 x 60 grid, seen from nearby poses.
    unsigned int targetColour = 0, targetFramebuffer = 0;
    unsigned int arDepthVbo = 0, arIndexVbo = 0, arInfo = 0;
    std::int32_t arIndexCount = 0;
    OverlayFrame frame;

    // Fills in once what the timed passes read, so that an iteration pays only for its own pass.
    // makeKeyFrames comes after the camera is made, as it stores a pointer to it.
    Scene()
    {
        GpuCapabilities::instance().probe();
        overlay = createOverlayAndFusion(kSize);
        // 319.5 and 239.5 are the middle of the image with pixels counted from 0, (640 - 1) / 2
        // and (480 - 1) / 2.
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
        // The mask is uploaded once for each value of mDiscontinuitySet, 1 on the second call, and
        // the index then goes back to 0. The incremental benchmarks flip that index, so both sets
        // need contents beforehand.
        overlay->mDiscontinuityMask = Image<unsigned char>(kHalf, 0);
        overlay->setDiscontinuityMask();
        overlay->mDiscontinuitySet = 1;
        overlay->setDiscontinuityMask();
        overlay->mDiscontinuitySet = 0;
        options.value12 = 0.03f;
        overlay->setProjectionFromCamera(*camera->camera);
        overlay->setCframeColor(Image<CVD::Rgb<unsigned char>>(kSize, CVD::Rgb<unsigned char>(90, 120, 150)));
        overlay->setCframeMaskForIdle(Image<unsigned char>(kSize, 0));
        makeTarget();
        makeKeyFrames();
    }

    // Allocates a colour texture without contents and attaches it to a framebuffer of its own,
    // with no depth attachment. The default framebuffer is bound again at the end.
    void makeTarget()
    {
        glGenTextures(1, &targetColour);
        glBindTexture(GL_TEXTURE_2D, targetColour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize.x, kSize.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &targetFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, targetFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, targetColour, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    void makeKeyFrames()
    {
        const std::vector<std::uint16_t> depth(80 * 60, 1500);
        // 16-bit indices are enough, as the grid has 80 x 60 = 4800 vertices. The byte sizes below
        // are twice the element counts for the same reason.
        std::vector<std::uint16_t> indices;
        makeGridTriangleIndices(80, 60, 80, indices);
        glGenBuffers(1, &arDepthVbo);
        glBindBuffer(GL_ARRAY_BUFFER, arDepthVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(2 * depth.size()), depth.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glGenBuffers(1, &arIndexVbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, arIndexVbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(2 * indices.size()), indices.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        arIndexCount = static_cast<std::int32_t>(indices.size());
        glGenTextures(1, &arInfo);
        glBindTexture(GL_TEXTURE_2D, arInfo);
        const std::vector<std::uint8_t> info(4 * kSize.x * kSize.y, 200);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize.x, kSize.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, info.data());
        // Only level 0 is uploaded, and the default minifying filter expects mipmaps; without this
        // line the texture would be incomplete and could not be sampled properly.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        frame.mode = 1;
        frame.qualityDisplay = true;
        // The ten key frames share one mesh and one info texture and differ only in pose. For k =
        // 5 that is a turn of 0.05 rad about y and a shift of (0, 0, 50); the x shift runs from
        // -100 to 80.
        for (int k = 0; k < 10; ++k) {
            OverlayQualityKeyFrame keyFrame;
            keyFrame.toLiveCamera = TooN::SIM3<double>(TooN::SO3<double>(TooN::makeVector(0.0, 0.01 * k, 0.0)),
                                                       TooN::makeVector(20.0 * k - 100.0, 0.0, 10.0 * k), 1.0);
            // A plain pointer, so the scene's camera must outlive the frame that holds it.
            keyFrame.helper = camera.get();
            keyFrame.imageSize = kSize;
            keyFrame.arDepthVbo = arDepthVbo;
            keyFrame.arIndexVbo = arIndexVbo;
            keyFrame.arIndexCount = arIndexCount;
            keyFrame.fusionInfo = arInfo;
            frame.qualityKeyFrames.push_back(keyFrame);
        }
    }
};

// Made at the first call and never deleted, so no GL clean-up runs at program exit. All benchmarks
// here work on this one object, and what one leaves in the overlay, set indices included, is what
// the next one finds.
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
        // GL calls may return before their work is done. Waiting here puts the drawing or upload
        // itself into the iteration's time, not just the queueing of commands.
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
    // Binds the default framebuffer again, so that the next benchmark does not inherit a binding
    // left by the passes.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
BENCHMARK(BM_FuseFrameIntoLiveView)->Unit(benchmark::kMillisecond);

void BM_BlendCurrentFrame(benchmark::State& state)
{
    Scene& s = scene();
    OverlayAndFusionOSX& o = *s.overlay;
    for (auto _ : state) {
        // The fused textures and the discontinuity mask are taken from set 0 by number, whatever
        // the overlay's current set indices are.
        o.blendCurrentFrame(o.mCframeFusedDepthTex[0], o.mCframeFusionInfoTex[0], o.mCframeDepthTex,
                            o.mCframeMaskTexForFusion, o.mDiscontinuityMaskTexture[0], o.mFusionWeightsTexture,
                            *s.camera, 0.5f, kHalf, 1, 0, FusionDepthRange{1000.0f, 0.03f});
        glFinish();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
BENCHMARK(BM_BlendCurrentFrame)->Unit(benchmark::kMillisecond);

void BM_IncrementalFusionFromPreviousView(benchmark::State& state)
{
    Scene& s = scene();
    // An untimed full fusion first, so that the incremental one has a previous view to start from
    // even when this benchmark is run alone.
    fuseCurrentFrame(*s.overlay, FusionPose(), 0.0f, 0, *s.camera, true, s.options);
    for (auto _ : state) {
        // Swaps the two sets before each fusion, so that the view fused last becomes the previous
        // one: from 0 the index goes 1, 0, 1. Both indices flip together, and after an odd number
        // of iterations they stay flipped.
        s.overlay->mFusionSet ^= 1u;
        s.overlay->mDiscontinuitySet ^= 1u;
        fuseCurrentFrame(*s.overlay, FusionPose(), 0.5f, 0, *s.camera, false, s.options);
        glFinish();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
BENCHMARK(BM_IncrementalFusionFromPreviousView)->Unit(benchmark::kMillisecond);

// Draws the frame description prepared by makeKeyFrames into the scene's own target; nothing is
// fused or uploaded by the loop itself.
void BM_DrawOverlayWithTenKeyFrames(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) {
        s.overlay->drawOverlay(s.frame, *s.camera->camera, s.targetFramebuffer);
        glFinish();
    }
}
BENCHMARK(BM_DrawOverlayWithTenKeyFrames)->Unit(benchmark::kMillisecond);

// One live frame as the capture step runs it: the incremental fusion (fuse
// from the previous view, then blend) and the overlay.
void BM_LiveFrame(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) {
        // The same swap as in the incremental benchmark, here continuing from whatever set the
        // shared scene was left with.
        s.overlay->mFusionSet ^= 1u;
        s.overlay->mDiscontinuitySet ^= 1u;
        fuseCurrentFrame(*s.overlay, FusionPose(), 0.5f, 0, *s.camera, false, s.options);
        s.overlay->drawOverlay(s.frame, *s.camera->camera, s.targetFramebuffer);
        // One wait for the whole frame, after both fusion and overlay, so this time need not equal
        // the sum of the separately finished passes.
        glFinish();
    }
}
BENCHMARK(BM_LiveFrame)->Unit(benchmark::kMillisecond);

} // namespace
