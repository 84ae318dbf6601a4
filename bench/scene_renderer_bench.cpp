// One 1280 x 720 frame of the scene view with 40 key frames of a synthetic
// table-top scan (640 x 480 cameras), drawn as points and image-based, each
// with both read-backs (packed depth and colour), each iteration ended with
// glFinish. The yardstick is the same run's read-back of the two attachments
// alone. No target on a software rasteriser: the figures are read as ratios.
#include <GL/glew.h>

#include <benchmark/benchmark.h>

#include <TooN/se3.h>

#include <cmath>
#include <memory>

#include "core/ThreadPool.h"
#include "core/globals/GSGlobals.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GpuCapabilities.h"
#include "render/SceneRendererOSX.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/GlContext.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"

namespace {

const CVD::ImageRef kView(1280, 720);

struct Frame {
    testsupport::OffscreenGlContext context;
    ThreadPool pool{2};
    Scene scene;
    SceneDrawSource source;
    SceneRenderTarget target;
    GLuint textures[2] = {0, 0};
    GLuint fbo = 0;
    std::unique_ptr<SceneRendererOSX> renderer;

    Frame()
    {
        GpuCapabilities::instance().probe();
        GSGlobals::instance().registerThreadPool(&pool);
        testsupport::SyntheticSceneOptions options;
        options.keyFrames = 40;
        options.frameStep = 3;
        options.cameraSize = CVD::ImageRef(640, 480);
        options.sceneKind = synthetic::SceneKind::TableTop;
        testsupport::buildSyntheticScene(scene, options);
        source.scene = &scene;

        glGenTextures(2, textures);
        for (GLuint t : textures) {
            glBindTexture(GL_TEXTURE_2D, t);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kView.x, kView.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        }
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[0], 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, textures[1], 0);
        target = {kView.x, kView.y, textures[0], textures[1]};

        renderer = std::make_unique<SceneRendererOSX>();
        renderer->initGL(kView);
        renderer->setFieldOfView(60.0f);
        // From behind the first key frame, so that the whole scan is in view.
        const TooN::SIM3<double>& first = scene.mQuinces[0]->mPose;
        const TooN::SE3<double> back(TooN::SO3<double>(), TooN::makeVector(0.0, 0.0, 500.0));
        renderer->setViewPose(back * TooN::SE3<double>(first.get_rotation(), first.get_translation()), 1500.0);
    }
    ~Frame()
    {
        renderer.reset();
        for (Quince* q : scene.mQuinces)
            q->releaseAllGpuObjects();
        flushGlObjectDeletions();
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(2, textures);
    }

    void render(bool imageBased)
    {
        SceneRenderSettings settings;
        settings.imageBased = imageBased;
        settings.keepGpuBuffers = true;
        settings.depthReadBackWanted = true;
        settings.colorReadBackWanted = true;
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        renderer->renderToAttachments(source, target, settings);
        glFinish();
    }
};

Frame& frame()
{
    static Frame* f = new Frame();
    return *f;
}

void BM_FramePoints(benchmark::State& state)
{
    Frame& f = frame();
    f.render(false);
    for (auto _ : state)
        f.render(false);
    state.counters["visible"] = static_cast<double>(f.renderer->visibleList().size());
}
BENCHMARK(BM_FramePoints)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameImageBased(benchmark::State& state)
{
    Frame& f = frame();
    f.render(true);
    for (auto _ : state)
        f.render(true);
    state.counters["visible"] = static_cast<double>(f.renderer->visibleList().size());
}
BENCHMARK(BM_FrameImageBased)->Unit(benchmark::kMillisecond)->UseRealTime();

// Yardstick: the two read-backs alone.
void BM_ReadBacksOnly(benchmark::State& state)
{
    Frame& f = frame();
    for (auto _ : state) {
        f.renderer->readBackDepth(f.target.plainDepthTexture);
        f.renderer->readBackColor(f.target.colorTexture);
        glFinish();
    }
}
BENCHMARK(BM_ReadBacksOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
