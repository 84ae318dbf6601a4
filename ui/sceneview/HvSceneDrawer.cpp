/*
 * Draws the scan into the framebuffer of a Qt Quick item on the render thread. Qt first has
 * synchronize() copy the item's settings and its weak hold on the engine; render() then works from
 * those copies. The scan is drawn only if the engine still exists, the settings are active and the
 * scan's busy state can be taken without waiting. The renderer is guarded by its own lock, and the
 * item's callbacks and window by the mutex they share with the item.
 */
#include "ui/sceneview/HvSceneDrawer.h"

#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include <QOpenGLFramebufferObject>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "gl/GLObjectRegistry.h"
#include "render/SceneDrawSource.h"
#include "render/SceneRendererOSX.h"
#include "scene/Scene.h"
#include "tracking/engine/TarnOperator.h"

namespace {

std::string threadId()
{
    std::ostringstream text;
    text << std::this_thread::get_id();
    return text.str();
}

// Renderers the whole process keeps for the shutdown; nothing adds to it yet.
std::mutex registryMutex;
std::vector<boost::shared_ptr<SceneRenderer>> rendererRegistry;
std::vector<bool> rendererRegistryFlags;

// The scan's hold taken by this render pass; given back (flag and callback
// untouched, so an engine's busy report is never overwritten) however the
// pass ends.
class RenderPassHold
{
public:
    // Does not take the state itself: the caller must already have acquired it, or the destructor
    // gives back a hold that was never taken.
    explicit RenderPassHold(SceneBusyState& gate) : mGate(gate) {}
    ~RenderPassHold()
    {
        mGate.release();
        // Runs on the render thread, where the context is current, so GL objects dropped during
        // the pass can be deleted here.
        flushGlObjectDeletions();
    }
    // A copy would release the same hold twice.
    RenderPassHold(const RenderPassHold&) = delete;
    RenderPassHold& operator=(const RenderPassHold&) = delete;

private:
    SceneBusyState& mGate;
};

// The engine's surface mesh as the renderer borrows it; nullopt when the
// engine holds none or one whose arrays disagree.
std::optional<SurfaceMeshView> surfaceMeshViewOf(const TarnOperator& engine)
{
    const EngineSurfaceMesh* mesh = engine.surfaceMesh.get();
    if (mesh == nullptr)
        return std::nullopt;
    if (!mesh->isDrawable()) {
        Tlog::verboseLine() << "The engine's surface mesh is not drawn: its arrays disagree." << std::endl;
        return std::nullopt;
    }
    // The view only points into the engine's arrays, so it is valid as long as the mesh is left
    // unchanged.
    SurfaceMeshView view;
    view.positions = mesh->positions.data();
    view.normals = mesh->normals.data();
    view.indices = mesh->indices.data();
    // Counts indices, not triangles.
    view.indexCount = static_cast<std::int32_t>(mesh->indices.size());
    view.meshPose = mesh->pose;
    return view;
}

// Everything the frame draws, borrowed from the engine for this frame only:
// the caller holds the scan's busy state, so the engine changes none of it.
SceneDrawSource drawSourceOf(TarnOperator& engine, const std::optional<SurfaceMeshView>& mesh)
{
    SceneDrawSource source;
    source.scene = &engine.sceneModel();
    source.pointCloud = &engine.pointCloud;
    // Points into the caller's optional, which must therefore outlive the returned source.
    source.surfaceMesh = mesh ? &*mesh : nullptr;
    const TooN::SE3<double> transform = engine.sceneModel().controlTargetTransform();
    // The control target transform is rigid; the similarity type needs a scale as well, and 1.0
    // leaves lengths as they are.
    source.coordinateTransform = TooN::SIM3<double>(transform.get_rotation(), transform.get_translation(), 1.0);
    source.engineMode = static_cast<std::int32_t>(engine.trackingMode());
    source.provisionalKeyframe = engine.scratchQuince.get();
    source.referenceKeyframe = engine.referenceQuince;
    source.cameraHelpers = &engine.cameraHelperCache;
    source.aprilTagPoseRecords = engine.hasAprilTagPoseRecords();
    return source;
}

} // namespace

HvSceneDrawer::HvSceneDrawer(boost::shared_ptr<SceneRenderer> renderer) : mSceneRenderer(std::move(renderer)) {}

// Must run with the GL context current, because it releases GL resources and then deletes the
// queued objects. The renderer lock covers only the release and is free again before the queues
// are flushed.
HvSceneDrawer::~HvSceneDrawer()
{
    Tlog::line() << "HvSceneDrawer DTOR." << std::endl;
    Tlog::line() << "~HvSceneDrawer on thread " << threadId() << std::endl;
    GSGlobals::instance().stopIdlePoolThreads();
    if (mSceneRenderer) {
        std::lock_guard<std::mutex> lock(mSceneRenderer->rendererLock());
        mSceneRenderer->releaseGL();
    }
    // The programs released above are queued; delete them while this
    // thread's context is still current.
    GSGlobals::instance().flushGlDeletionsB();
    flushGlObjectDeletions();
}

boost::shared_ptr<SceneRenderer> HvSceneDrawer::makeSceneRenderer()
{
    return boost::shared_ptr<SceneRenderer>(new SceneRendererOSX());
}

void HvSceneDrawer::destroyAllSceneRenderers()
{
    Tlog::line() << "destroyAllSceneRenderers." << std::endl;
    std::lock_guard<std::mutex> lock(registryMutex);
    rendererRegistry.clear();
    rendererRegistryFlags.clear();
}

// Runs the call under the mutex shared with the item, and does nothing when no callbacks are
// registered. The mutex is not recursive, so a callback must not take it again.
template <typename Call> void HvSceneDrawer::withCallbacks(Call call)
{
    if (!mLiveness)
        return;
    std::lock_guard<std::mutex> lock(mLiveness->mutex);
    if (mLiveness->callbacks)
        call(*mLiveness->callbacks);
}

// Qt blocks the user interface thread during this call, so the item can be read directly. An item
// of another type leaves the previous values in place.
void HvSceneDrawer::synchronize(QQuickFramebufferObject* item)
{
    auto* provider = dynamic_cast<SceneDrawerItem*>(item);
    if (provider == nullptr)
        return;
    mLiveness = provider->drawerLiveness();
    mScene = provider->scene();
    mSettings = provider->renderSettings();
}

QOpenGLFramebufferObject* HvSceneDrawer::createFramebufferObject(const QSize& size)
{
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::NoAttachment);
    auto* fbo = new QOpenGLFramebufferObject(size, format);
    Tlog::line() << "HvSceneDrawer::createFramebufferObject on thread " << threadId() << std::endl;
    // The constructor made the first colour texture and this adds the second. Without support for
    // several colour attachments only one exists, which the check below catches.
    fbo->addColorAttachment(size);
    const QVector<GLuint> textures = fbo->textures();
    if (textures.size() < 2) {
        // Nothing owns the object yet, so it has to be deleted before the error is raised.
        delete fbo;
        GS_RAISE_INTERNAL_ERROR("Scene view: the framebuffer object has fewer than two colour textures", __LINE__);
    }
    resizeRenderer(size, textures[0], textures[1]);
    return fbo;
}

void HvSceneDrawer::resizeRenderer(const QSize& size, unsigned int colorTexture0, unsigned int colorTexture1)
{
    // Stored before the size check, because a new framebuffer of the same size still brings new
    // textures.
    mColorTextures[0] = colorTexture0;
    mColorTextures[1] = colorTexture1;
    TooN::Matrix<3> intrinsics;
    {
        std::lock_guard<std::mutex> lock(mSceneRenderer->rendererLock());
        // Also set ahead of the size check: the new textures are empty even when the size is
        // unchanged.
        mNeedsFullRender = true;
        Tlog::line() << "HvSceneDrawer::resizeRenderer on thread " << threadId() << " [" << size.width() << " "
                     << size.height() << "]" << std::endl;
        if (size == mFboSize)
            return;
        mFboSize = size;
        const CVD::ImageRef viewSize(size.width(), size.height());
        if (!mSceneRenderer->isInitialised())
            mSceneRenderer->initGL(viewSize);
        else
            mSceneRenderer->setViewSize(viewSize);
        mSceneRenderer->setFieldOfView(float(kFieldOfViewDeg));
        intrinsics = mSceneRenderer->viewIntrinsicMatrix();
    }
    // Called after the renderer lock has been given back, with a copy of the matrix, so the
    // receiver may use the renderer.
    withCallbacks([&](RenderCallbacks& callbacks) { callbacks.viewCameraChanged(size, intrinsics, kFieldOfViewDeg); });
}

void HvSceneDrawer::render()
{
    if (mFboSize.width() <= 0 || mFboSize.height() <= 0)
        return;
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    // Clears an error left by earlier GL code, so that it is not put down to this pass.
    gl->glGetError();
    withCallbacks([](RenderCallbacks& callbacks) { callbacks.beforeRender(); });

    // Held to the end of the pass, so renderDone runs under it and must not lock the renderer
    // again.
    std::lock_guard<std::mutex> lock(mSceneRenderer->rendererLock());
    gl->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // Keeps the engine alive for the whole pass; once the scan is closed this is null and nothing
    // is drawn.
    const boost::shared_ptr<TarnOperator> engine = mScene.lock();
    if (mNeedsFullRender) {
        // These go into the drawer's copy of the settings, which the next synchronize()
        // overwrites.
        mSettings.render.depthReadBackWanted = true;
        mSettings.render.colorReadBackWanted = true;
        mSettings.render.savePrerendered = true;
        mNeedsFullRender = false;
    }
    if (engine && mSettings.active) {
        if (!mSceneRenderer->isInitialised())
            mSceneRenderer->initGL(CVD::ImageRef(mFboSize.width(), mFboSize.height()));
        mSceneRenderer->setViewPose(mSettings.render.viewPose, mSettings.render.orbitDistance);
        if (mSettings.drawScene)
            drawScanUnderGate(*engine);
    }
    // Qt Quick draws its own items in the same context and relies on its GL state, so this is done
    // even when no scan was drawn.
    if (mLiveness) {
        std::lock_guard<std::mutex> itemLock(mLiveness->mutex);
        if (mLiveness->item && mLiveness->item->window())
            mLiveness->item->window()->resetOpenGLState();
    }
}

void HvSceneDrawer::drawScanUnderGate(TarnOperator& engine)
{
    SceneBusyState& gate = engine.busyState();
    // An engine operation or the user interface's busy flag: skip, never wait.
    if (gate.isBusy() || !gate.tryAcquire())
        return;
    // Created directly after the acquire, so an exception while drawing also gives the scan back.
    // It is declared before the borrowed mesh view and source, and so is destroyed after them.
    RenderPassHold hold(gate);
    flushGlObjectDeletions();
    const std::optional<SurfaceMeshView> mesh = surfaceMeshViewOf(engine);
    SceneDrawSource source = drawSourceOf(engine, mesh);
    const SceneRenderTarget target{mFboSize.width(), mFboSize.height(), mColorTextures[0], mColorTextures[1]};
    mSceneRenderer->renderToAttachments(source, target, mSettings.render);
    // The scan is still held here, and the callback gets the settings the frame was drawn with,
    // including the read-backs added in render().
    withCallbacks([this](RenderCallbacks& callbacks) { callbacks.renderDone(mSettings); });
}
