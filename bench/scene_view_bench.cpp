// The 3D view's own cost on top of the scene renderer: 40 key frames of a
// synthetic table-top scan (1280 x 720 cameras), a 1280 x 720 view, each
// frame ended with glFinish.
//
//   BM_RendererAloneOrbiting   the renderer by itself, the camera turning a
//                              little every frame (as scene_renderer_bench
//                              draws it, but moving): the yardstick
//   BM_ViewOrbiting            the same frames through the view: a drag step
//                              into the item's interaction handler, the
//                              synchronise step and the drawer's pass under
//                              the scan's busy gate (target: within 1.15 x
//                              the yardstick)
//   BM_ViewSettledPrerendered  a settled view redrawn from its pre-rendered
//                              scene (target: at most a quarter of an
//                              orbiting frame)
//   BM_HandlerStep             one pointer move through the handler and its
//                              orbit camera, with the live pose read back
//                              (target: under 20 microseconds)
//
// Argument 0 draws the key frames as points, 1 image-based.

#include <GL/glew.h>

#include <benchmark/benchmark.h>

#include <QMouseEvent>
#include <QOpenGLFramebufferObject>

#include <boost/make_shared.hpp>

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
#include "testsupport/GuiApplication.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/sceneview/HvSceneViewItem.h"

namespace {

const QSize kViewSize(1280, 720);

struct ViewBench {
    testsupport::OffscreenGlContext context;
    ThreadPool pool{2};
    boost::shared_ptr<TarnOperator> engine = boost::make_shared<TarnOperator>();
    std::unique_ptr<HvSceneViewItem> item;
    std::unique_ptr<HvSceneDrawer> drawer;
    std::unique_ptr<QOpenGLFramebufferObject> fbo;
    // The renderer alone, drawing into the same framebuffer object.
    std::unique_ptr<SceneRendererOSX> alone;
    SceneDrawSource source;
    TooN::SE3<double> home;
    double dragX = 0.0;

    ViewBench()
    {
        GpuCapabilities::instance().probe();
        GSGlobals::instance().registerThreadPool(&pool);
        testsupport::SyntheticSceneOptions options;
        options.keyFrames = 40;
        options.frameStep = 3;
        options.cameraSize = CVD::ImageRef(1280, 720);
        const float f = static_cast<float>(640.0 / std::tan(M_PI / 6.0));
        testsupport::buildSyntheticScene(engine->sceneModel(), options, CameraIntrinsics(f, f, 639.5f, 359.5f),
                                         synthetic::SceneKind::TableTop);
        source.scene = &engine->sceneModel();
        source.pointCloud = &engine->pointCloud;
        source.cameraHelpers = &engine->cameraHelperCache;

        item = std::make_unique<HvSceneViewItem>();
        item->onFileLoaded(engine, SceneState{});
        drawer.reset(static_cast<HvSceneDrawer*>(item->createRenderer()));
        fbo.reset(drawer->createFramebufferObject(kViewSize));
        // Delivers the view camera to the handler.
        QCoreApplication::processEvents();
        // From behind the first key frame, so that the whole scan is in view.
        const TooN::SIM3<double>& first = engine->sceneModel().mQuinces[0]->mPose;
        const TooN::SE3<double> back(TooN::SO3<double>(), TooN::makeVector(0.0, 0.0, 500.0));
        home = back * TooN::SE3<double>(first.get_rotation(), first.get_translation());
        item->viewInteractionHandler().setCameraPoseAndDistance(home, 1500.0);

        alone = std::make_unique<SceneRendererOSX>();
        alone->initGL(CVD::ImageRef(kViewSize.width(), kViewSize.height()));
        alone->setFieldOfView(float(HvSceneDrawer::kFieldOfViewDeg));
    }
    ~ViewBench()
    {
        alone.reset();
        drawer.reset();
        fbo.reset();
        item.reset();
        for (Quince* q : engine->sceneModel().mQuinces)
            q->releaseAllGpuObjects();
        flushGlObjectDeletions();
    }

    void sendMove(QEvent::Type type, double x, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        const QPointF at(x, kViewSize.height() / 2.0);
        QMouseEvent event(type, at, at, at, button, buttons, Qt::NoModifier);
        ViewInteractionHandler& handler = item->viewInteractionHandler();
        if (type == QEvent::MouseButtonPress)
            handler.mousePressEvent(&event);
        else if (type == QEvent::MouseMove)
            handler.mouseMoveEvent(&event);
        else
            handler.mouseReleaseEvent(&event);
    }
    // A left drag in progress, moving back and forth by small steps so that
    // the sphere never re-anchors far from the centre.
    void beginDrag()
    {
        dragX = kViewSize.width() / 2.0;
        sendMove(QEvent::MouseButtonPress, dragX, Qt::LeftButton, Qt::LeftButton);
        sendMove(QEvent::MouseMove, dragX, Qt::NoButton, Qt::LeftButton);
    }
    void dragStep(std::int64_t i)
    {
        dragX = kViewSize.width() / 2.0 + ((i / 20) % 2 == 0 ? 1.0 : -1.0) * double(i % 20) * 2.0;
        sendMove(QEvent::MouseMove, dragX, Qt::NoButton, Qt::LeftButton);
    }
    void endDrag() { sendMove(QEvent::MouseButtonRelease, dragX, Qt::LeftButton, Qt::NoButton); }

    void viewFrame()
    {
        fbo->bind();
        drawer->synchronize(item.get());
        drawer->render();
        glFinish();
        fbo->release();
    }
    void aloneFrame(bool imageBased, double angle)
    {
        SceneRenderSettings settings;
        settings.imageBased = imageBased;
        settings.viewMoving = true;
        settings.viewPose = TooN::SE3<double>(TooN::SO3<double>::exp(TooN::makeVector(0.0, angle, 0.0)),
                                                  TooN::makeVector(0.0, 0.0, 0.0)) *
                            home;
        settings.orbitDistance = 1500.0;
        const QVector<GLuint> textures = fbo->textures();
        const SceneRenderTarget target{kViewSize.width(), kViewSize.height(), textures[0], textures[1]};
        fbo->bind();
        alone->setViewPose(settings.viewPose, settings.orbitDistance);
        alone->renderToAttachments(source, target, settings);
        glFinish();
        fbo->release();
    }
};

ViewBench& bench()
{
    testsupport::guiApplication();
    static ViewBench* b = new ViewBench();
    return *b;
}

void BM_RendererAloneOrbiting(benchmark::State& state)
{
    ViewBench& b = bench();
    const bool imageBased = state.range(0) != 0;
    std::int64_t i = 0;
    b.aloneFrame(imageBased, 0.0);
    for (auto _ : state)
        b.aloneFrame(imageBased, 0.002 * double(++i % 40));
}
BENCHMARK(BM_RendererAloneOrbiting)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ViewOrbiting(benchmark::State& state)
{
    ViewBench& b = bench();
    b.item->setUsingIbr(state.range(0) != 0);
    b.viewFrame();
    b.beginDrag();
    std::int64_t i = 0;
    for (auto _ : state) {
        b.dragStep(++i);
        b.viewFrame();
    }
    b.endDrag();
}
BENCHMARK(BM_ViewOrbiting)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ViewSettledPrerendered(benchmark::State& state)
{
    ViewBench& b = bench();
    b.item->setUsingIbr(state.range(0) != 0);
    // A full frame stores the pre-rendered scene; later ones compose from it.
    b.item->makeDirtyForceRerender();
    b.viewFrame();
    for (auto _ : state) {
        b.item->makeDirtyUsePrerender();
        b.viewFrame();
    }
}
BENCHMARK(BM_ViewSettledPrerendered)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HandlerStep(benchmark::State& state)
{
    ViewBench& b = bench();
    b.beginDrag();
    std::int64_t i = 0;
    for (auto _ : state) {
        b.dragStep(++i);
        benchmark::DoNotOptimize(b.item->viewInteractionHandler().cameraPose());
    }
    b.endDrag();
}
BENCHMARK(BM_HandlerStep)->Unit(benchmark::kMicrosecond);

} // namespace
