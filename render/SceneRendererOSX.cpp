/*
 * Draws a frame of the scene view into the framebuffer the caller has bound, and holds matrix and
 * grid helpers that the captured-frame drawing shares. renderToAttachments drives the frame:
 * drawScene chooses the geometry and runs the overlay steps, then depth read-back and visibility
 * tests follow. Key frames are drawn as points, or as meshes blended in two passes through an
 * accumulation texture; both ways split the pixel grid into bands that must match the buffers
 * prepared before. initGL has to come first, and members such as mProjection, mDrawList and
 * mImageBasedPassRan carry state from step to step.
 */
#include "render/SceneRendererOSX.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/InternalError.h"
#include "core/globals/GSGlobals.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GlUtilities.h"
#include "gl/GpuCapabilities.h"
#include "gl/shading/CachedGPUBuffers.h"
#include "gl/shading/MeshBuffers.h"
#include "imaging/kernels/FrustumVisibility.h"
#include "render/DesignMeshRenderer.h"
#include "render/KeyframeDrawing.h"
#include "render/SceneShaderSources.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraHelper.h"
#include "sensors/CameraHelperCache.h"
#include "sensors/LinearCamera.h"

using namespace scene_draw;

namespace {

// Report lines of the failures below.
constexpr int kSceneNotInitialised = 640;
constexpr int kNoAllocator = 642;
constexpr int kPointsTooManyBands = 660;
// Shared by two checks, the key frame's own depth buffers and the cached grid buffers; the message
// tells them apart.
constexpr int kPointsBandMismatch = 662;
constexpr int kPointsNoHelper = 664;
constexpr int kImageBasedTooManyBands = 680;
// Shared by three checks of the image-based pass: the mesh band count, the cached grid buffers and
// a missing camera helper.
constexpr int kImageBasedBandMismatch = 682;

// These equal kNearPlane and kFarPlane of the base class. The image-based program gets the near
// value and log(75000 / 150) = log(500), about 6.21.
constexpr float kLogNear = 150.0f;
constexpr float kLogFar = 75000.0f;
// Frusta of key frames are cut here for the visibility test.
constexpr float kPointsFarDistance = 30000.0f;
// Lies beyond the view's far plane of 75000, unlike the cut for points.
constexpr float kImageBasedFarDistance = 100000.0f;

// Tells a real GL name from the marker that stands for no texture or buffer; the marker is not 0.
bool named(unsigned int name) { return name != kNoGlName; }

// Lets the rigid view pose be composed with key-frame poses, which carry a scale.
TooN::SIM3<double> unitSimilarity(const TooN::SE3<double>& pose)
{
    return TooN::SIM3<double>(pose.get_rotation(), pose.get_translation(), 1.0);
}

// Binds 0 in place of the marker for a missing texture, so that a texture from the previous key
// frame does not stay on the unit. The unit remains active afterwards; callers go back to unit 0
// before code that expects it.
void bindTextureOnUnit(int unit, unsigned int texture)
{
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, named(texture) ? texture : 0);
}

bool hasPackedFusedDepth(const Quince& k) { return named(k.mFusedDepthTexnumPacked); }

// After a failed key-frame pass the frame is abandoned; what follows must
// find neither the pass's program nor its framebuffer bound.
struct PassStateGuard {
    // Draw and read bindings are kept apart because they may differ, and binding GL_FRAMEBUFFER
    // replaces both.
    GLint drawFramebuffer = 0;
    GLint readFramebuffer = 0;
    // Cleared at the normal end of a pass; the destructor then leaves the GL state alone.
    bool armed = true;
    PassStateGuard()
    {
        // The bindings are those at construction, so the guard has to be created before the pass
        // binds a framebuffer of its own.
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    }
    // Also called directly by the image-based pass on success, after the guard is disarmed.
    void restoreFramebuffers() const
    {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    }
    // Runs its clean-up when an exception leaves the pass, undoing what the second image-based
    // pass may have set: polygon offset, masked depth writes, blending and the reversed front
    // face.
    ~PassStateGuard()
    {
        if (!armed)
            return;
        glUseProgram(0);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glFrontFace(GL_CCW);
        glActiveTexture(GL_TEXTURE0);
        restoreFramebuffers();
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Level and weight tables

namespace keyframe_levels {

// Level 0 is full resolution and each further level halves both sides. More key frames mean a
// coarser level, and a moving view coarsens sooner: 20 key frames give level 0 at rest and 1 in
// motion, 60 give 1 and 2.
int pointLevel(int n, bool moving)
{
    if (moving)
        return n <= 6 ? 0 : (n < 40 ? 1 : 2);
    return n < 40 ? 0 : (n < 150 ? 1 : 2);
}

namespace {
int imageBasedRestLevel(int n) { return n < 100 ? 1 : 2; }
} // namespace

// Takes the finer of the two resting levels, image-based and points: 30 key frames give min(1, 0)
// = 0, and 120 give min(2, 1) = 1.
int imageBasedPreparationLevel(int n) { return std::min(imageBasedRestLevel(n), pointLevel(n, false)); }

// At rest the total count n decides; in motion only the count v of visible key frames does: 18
// give level 1, 19 to 55 give 2, and 56 or more give 3.
int imageBasedDrawingLevel(int n, int v, bool moving)
{
    if (!moving)
        return imageBasedRestLevel(n);
    if (v >= 56)
        return 3;
    return v < 19 ? 1 : 2;
}

// Level 0 is prepared only for a key frame that has packed fused depth; others get level 1.
// drawKeyframePoints raises its level by the same rule, so change both together.
int preparationLevelFor(int level, bool packedFusedDepth)
{
    if (level >= 1)
        return level;
    return packedFusedDepth ? 0 : 1;
}

} // namespace keyframe_levels

// The distance factor stops growing below depth 500, where 1000 / depth reaches 2. For t = 0.5 the
// shaped value is 0.125 + 0.1875 = 0.3125, and at depth 500 the weight is 0.3125 * 0.25 * 2 =
// 0.15625.
float imageBasedBlendWeight(float t, float depth)
{
    const float shaped = 0.25f * t + 0.75f * t * t;
    return shaped * 0.25f * std::min(1000.0f / depth, 2.0f);
}

// Division rounded up: 640 x 480 = 307200 pixels at 65536 vertices per buffer give 5 bands. The
// 64-bit product cannot overflow, a limit of 0 counts as 1 to avoid dividing by zero, and an empty
// grid gives 0 bands.
int gridBandCount(CVD::ImageRef size, std::uint32_t maxVertices)
{
    const std::int64_t pixels = std::int64_t(size.x) * size.y;
    const std::int64_t m = std::max<std::uint32_t>(1, maxVertices);
    return static_cast<int>((pixels + m - 1) / m);
}

// ---------------------------------------------------------------------------
// Life cycle

SceneRendererOSX::SceneRendererOSX()
    : mQuinceShader(scene_glsl::quinceVertex(), scene_glsl::quinceFragment(), "Quince"),
      mSimpleMeshShader(scene_glsl::simpleMeshVertex(), scene_glsl::simpleMeshFragment(), "SimpleMesh"),
      mPointCloudShader(scene_glsl::simplePointCloudVertex(), scene_glsl::simplePointCloudFragment(),
                        "SimplePointCloud"),
      mImageBasedShader(scene_glsl::quinceImageBasedVertex(), scene_glsl::quinceImageBasedFragment(),
                        "QuinceIBR_nonrobust"),
      mNormalizeShader(scene_glsl::normalizeAlphaVertex(), scene_glsl::normalizeAlphaFragment(), "NormalizeAlpha")
{
}

// Releases GL objects only if releaseGL has not done so already, which mInitialised tells. The
// thread's buffer allocators are given back in both cases.
SceneRendererOSX::~SceneRendererOSX()
{
    try {
        if (mInitialised) {
            releaseBaseGL();
            releaseSizedResources();
            mInitialised = false;
            mFbo.release();
            mIBRFbo.release();
        }
        // The key-frame passes took scratch buffers from this thread's allocators.
        GSGlobals::instance().releaseThreadBufferAllocators();
    } catch (const std::exception&) {
        // Only queues and bookkeeping remain; a destructor must not throw.
    }
}

// Ties the identifiers used in the GLSL sources to the integer keys that the drawing code passes.
// A string here has to match its shader source exactly, so a renamed shader variable must be
// renamed here too.
void SceneRendererOSX::bindProgramKeys()
{
    ShaderObject& q = mQuinceShader;
    q.mapCompileTimeConstant("HAVFC0Z", kConstLinear);
    q.mapCompileTimeConstant("HAVFR0Z", kConstDepthSource);
    q.mapCompileTimeConstant("SELEE0Z", kConstColouring);
    q.mapCompileTimeConstant("DISFF0Z", kConstDistance);
    q.registerAttribute("aDeFG0Z", kAttribDepth);
    q.registerAttribute("aInFI0Z", kAttribPixelIndex);
    q.registerAttribute("aNcFJ0Z", kAttribRay);
    for (const auto& [name, key] : std::initializer_list<std::pair<const char*, std::int32_t>>{
             {"uSeEY0Z", kUniformHighlighted},      {"uLiFN0Z", kUniformPinhole},
             {"uFrFO0Z", kUniformGridSize},         {"uFaDL0Z", kUniformDepthScale},
             {"uQtEH0Z", kUniformQualityThreshold}, {"uMoFP0Z", kUniformDepthRow},
             {"uRgFK0Z", kUniformColourTexture},    {"uDeDW0Z", kUniformDepthTexture},
             {"uQuEF0Z", kUniformQualityTexture},   {"uSeEG0Z", kUniformSelectionTexture},
             {"uDiFM0Z", kUniformDistanceTexture},  {"uPoCM0Z", kUniformPointSize},
             {"uDiFQ0Z", kUniformDistanceLimit},    {"uMoCQ0Z", kUniformModelView}})
        q.registerUniform(name, key);

    ShaderObject& mesh = mSimpleMeshShader;
    mesh.mapCompileTimeConstant("LOGCI0Z", kConstLogDepth);
    mesh.registerAttribute("aVeCA0Z", kAttribVertex);
    mesh.registerAttribute("aVeCZ0Z", kAttribNormal);
    for (const auto& [name, key] : std::initializer_list<std::pair<const char*, std::int32_t>>{
             {"uUnCL0Z", kUniformColour},
             {"uNeCN0Z", kUniformLogNear},
             {"uSeEY0Z", kUniformHighlighted},
             {"uMeEZ0Z", kUniformMeasured},
             {"uMeFA0Z", kUniformMeasuringPoint},
             {"uLoCP0Z", kUniformLogRange},
             {"uMoCQ0Z", kUniformModelView},
             {"uPrCR0Z", kUniformProjection}})
        mesh.registerUniform(name, key);

    mPointCloudShader.registerAttribute("aVeFV0Z", kAttribVertex);
    mPointCloudShader.registerAttribute("aCoFW0Z", kAttribColour);

    // Uses the same keys as the point program for the shared inputs, which lets
    // setPinholeUniforms, feedGridSources and setColouringInputs serve both. kUniformDepthTexture
    // names a different variable here: the drawing code puts the colour blend weights on it.
    ShaderObject& ibr = mImageBasedShader;
    ibr.mapCompileTimeConstant("HAVFC0Z", kConstLinear);
    ibr.mapCompileTimeConstant("DEPFD0Z", kConstFragmentOutput);
    ibr.mapCompileTimeConstant("DISFF0Z", kConstDistance);
    ibr.mapCompileTimeConstant("Z_OFE0Z", kConstDepthOffset);
    ibr.mapCompileTimeConstant("SELEE0Z", kConstColouring);
    ibr.registerAttribute("aDeFG0Z", kAttribDepth);
    ibr.registerAttribute("aInFI0Z", kAttribPixelIndex);
    ibr.registerAttribute("aNcFJ0Z", kAttribRay);
    for (const auto& [name, key] : std::initializer_list<std::pair<const char*, std::int32_t>>{
             {"uRgFK0Z", kUniformColourTexture},    {"uWeFL0Z", kUniformDepthTexture},
             {"uQuEF0Z", kUniformQualityTexture},   {"uSeEG0Z", kUniformSelectionTexture},
             {"uDiFM0Z", kUniformDistanceTexture},  {"uLiFN0Z", kUniformPinhole},
             {"uFrFO0Z", kUniformGridSize},         {"uMoFP0Z", kUniformDepthRow},
             {"uFaDL0Z", kUniformDepthScale},       {"uNeCN0Z", kUniformLogNear},
             {"uLoCP0Z", kUniformLogRange},         {"uQtEH0Z", kUniformQualityThreshold},
             {"uDiFQ0Z", kUniformDistanceLimit}})
        ibr.registerUniform(name, key);

    mNormalizeShader.registerUniform("uSoBZ0Z", kUniformColourTexture);
    mNormalizeShader.registerUniform("uBaFB0Z", kUniformBackgroundAlpha);
}

// Does nothing when already set up at this size. With another size it runs again in full, so the
// steps below have to stand being repeated.
void SceneRendererOSX::initGL(CVD::ImageRef size)
{
    if (mInitialised && size == mViewSize)
        return;
    initBaseGL();
    storeViewSize(size);
    bindProgramKeys();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // A repeated set-up keeps the names it has; generating new ones would leak the old.
    if (mDepthBuffer == kNoName)
        GLObjectRegistry::genRenderbuffers(1, &mDepthBuffer, "SceneRendererOSX mDepthBuffer");
    if (mHDRColorBuffer == kNoName)
        GLObjectRegistry::genTextures(1, &mHDRColorBuffer, "SceneRendererOSX mHDRColorBuffer");
    glBindTexture(GL_TEXTURE_2D, mHDRColorBuffer);
    setTextureClampNearest();
    setViewSize(size);
    // Cleared first so that a repeated set-up does not append a second quad. The four corners are
    // in triangle-strip order and cover the unit square, with texture coordinates equal to the
    // position.
    mScreenQuad.clear();
    mScreenQuad.addVertex(0, 0, 0, 0, 0);
    mScreenQuad.addVertex(0, 1, 0, 0, 1);
    mScreenQuad.addVertex(1, 0, 0, 1, 0);
    mScreenQuad.addVertex(1, 1, 0, 1, 1);
    updateFrustum();
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    // Colour images of captured frames are uploaded as tightly packed RGB.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Without this GL ignores the point size written by a vertex shader and uses the fixed
    // glPointSize.
    glEnable(GL_PROGRAM_POINT_SIZE);
    // Set last, so that a first set-up that throws part-way leaves drawScene refusing to draw.
    mInitialised = true;
}

// Gives the depth buffer and the accumulation texture storage of the new size. Both names must
// exist, so initGL has to have created them. The stored view size is not changed here.
void SceneRendererOSX::resize(CVD::ImageRef size)
{
    glActiveTexture(GL_TEXTURE0);
    glBindRenderbuffer(GL_RENDERBUFFER, mDepthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, size.x, size.y);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, mHDRColorBuffer);
    // 16-bit normalised channels hold values from 0 to 1, so the sums blended into them saturate
    // at 1. The contents are undefined until the image-based pass clears them.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_SHORT, nullptr);
}

// The names are queued at their registries and reset at once, so a second call does nothing and a
// later initGL creates new ones.
void SceneRendererOSX::releaseSizedResources()
{
    if (mHDRColorBuffer != kNoName) {
        textureRegistry.queueForDeletion(1, &mHDRColorBuffer);
        mHDRColorBuffer = kNoName;
    }
    if (mDepthBuffer != kNoName) {
        renderBufferRegistry.queueForDeletion(1, &mDepthBuffer);
        mDepthBuffer = kNoName;
    }
}

// After this drawScene raises an internal error until initGL has run again.
void SceneRendererOSX::releaseGL()
{
    releaseBaseGL();
    releaseSizedResources();
    mInitialised = false;
    mFbo.release();
    mIBRFbo.release();
}

// Shifting drops the remainder: 641 x 481 at level 2 is 160 x 120. Grids, buffers and textures of
// a level all have to use this rounding.
CVD::ImageRef SceneRendererOSX::levelImageSize(const BasicCamera& camera, int level)
{
    return CVD::ImageRef(camera.size.x >> level, camera.size.y >> level);
}

// ---------------------------------------------------------------------------
// One frame

void SceneRendererOSX::renderToAttachments(SceneDrawSource& source, const SceneRenderTarget& target,
                                           const SceneRenderSettings& settings)
{
    // Cleared at the very start, so a request made while this frame is being drawn is kept and one
    // left from before is dropped.
    clearInterruptRequests();
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mDepthBuffer);
    // Attachment 0 takes colour and attachment 1 the packed plain depth, so the clear below resets
    // both.
    const GLenum both[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glDrawBuffers(2, both);
    if (settings.clearTarget) {
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    drawScene(source, target, settings);
    if (settings.depthReadBackWanted)
        readBackDepth(target.plainDepthTexture);
    // Nothing later in the frame needs the depth attachment: the visibility pass works from the
    // target's plain depth texture. The driver may therefore discard the contents instead of
    // storing them.
    const GLenum depthAttachment = GL_DEPTH_ATTACHMENT;
    invalidateFramebufferIfSupported(GL_DRAW_FRAMEBUFFER, 1, &depthAttachment);
    runVisibilityPass(source, target, settings);
}

// Draws the scene, optionally saves or reads it back, then draws the overlays. The settings a pass
// needs are first copied into members, since the drawing methods and drawExtraLines read them from
// there.
void SceneRendererOSX::drawScene(SceneDrawSource& source, const SceneRenderTarget& target,
                                 const SceneRenderSettings& settings)
{
    if (!mInitialised)
        GS_RAISE_INTERNAL_ERROR("SceneRendererOSX::drawScene: the renderer is not initialised", kSceneNotInitialised);
    // Checked before GL state is touched, since preparing key-frame buffers needs scratch memory
    // from the drawing thread's own allocator.
    BufferAllocator* allocator = GSGlobals::instance().defaultBufferAllocator();
    if (allocator == nullptr)
        GS_RAISE_INTERNAL_ERROR("SceneRendererOSX::drawScene: no scratch allocator on this thread", kNoAllocator);
    mKeyframeColouringMode = settings.colouringMode;
    mKeyframeColouringParameter = settings.colouringThreshold;
    mDebugGeometry = settings.extraLines;
    mHighlightedKeyframe = settings.highlightedKeyframe;
    // Reset for each frame; drawKeyframesImageBased sets it only once the accumulation texture
    // really holds a blend.
    mImageBasedPassRan = false;

    glUseProgram(0);
    setupProjection(settings.orthoBlend);
    pushModelView();
    identityMatrix(mModelView.data());
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_RESCALE_NORMAL);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    const TooN::SIM3<double> viewPose = unitSimilarity(mViewPose);
    mSceneTransform = source.coordinateTransform;

    bool meshDrawn = false;
    if (source.surfaceMesh != nullptr) {
        drawSurfaceMesh(*source.surfaceMesh, viewPose);
        meshDrawn = true;
    }
    const bool hasPointCloud = source.pointCloud != nullptr && !source.pointCloud->pointCounts.empty();
    bool pointsDrawn = false;
    try {
        // The order of the cases is a priority: the saved copy replaces a scene pass, a mesh or
        // point cloud keeps key frames from being drawn, and key frames come only when neither is
        // there.
        if (settings.usePrerendered) {
            restorePrerenderedScene();
        } else if (meshDrawn) {
            if (hasPointCloud)
                drawPointCloud(source, viewPose);
        } else if (!hasPointCloud) {
            if (!settings.imageBased) {
                drawKeyframePoints(source, viewPose, settings, *allocator);
                pointsDrawn = true;
            } else {
                drawKeyframesImageBased(source, target.plainDepthTexture, viewPose, settings, *allocator,
                                        settings.viewMoving);
            }
        } else {
            drawPointCloud(source, viewPose);
        }
    } catch (...) {
        // An abandoned frame must not leave the model-view stack one deeper.
        popModelView();
        throw;
    }
    popModelView();
    // The accumulation texture holds a blend only after this frame's
    // image-based pass; otherwise it is stale (or undefined) and would
    // overwrite the colour just drawn.
    if (!pointsDrawn && settings.imageBased && mImageBasedPassRan) {
        // The quad covers the whole view, so with both draw buffers active it would overwrite the
        // packed depth in attachment 1.
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        drawNormalizedAccumulation(mHDRColorBuffer, false, 0.0f);
    }
    // Saved before the overlays, so a later frame can restore the bare scene and draw changed
    // overlays over it.
    if (settings.savePrerendered)
        savePrerenderedScene();

    glUseProgram(0);
    // The normalising quad left its unit-square matrix in mProjection and turned the depth test
    // off; the overlays need the scene's projection and depth test back.
    setupProjection(settings.orthoBlend);
    glEnable(GL_DEPTH_TEST);
    // Overlays write colour only. The packed depth keeps describing the scene's surfaces, which
    // the depth read-back and the visibility tests depend on.
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    // Read before the overlays are drawn, so the image shows the scene without them.
    if (settings.colorReadBackWanted)
        readBackColor(target.colorTexture);

    runPrimitivesPass(source, settings);
    runDesignPicksPass(source, settings);
    if (settings.designOpacity > 0.0f)
        runDesignCompositePass(source, target, settings);
    else
        runOverlaysPass(source, settings);

    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// meshPose maps world to mesh coordinates, so its inverse followed by the view pose takes the
// vertices to the view. similarityToMatrix keeps the scale, which rigidMatrix would drop.
void SceneRendererOSX::drawSurfaceMesh(const SurfaceMeshView& mesh, const TooN::SIM3<double>& viewPose)
{
    glDisable(GL_BLEND);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Without culling an open surface is also visible from behind.
    glDisable(GL_CULL_FACE);
    const GlMatrix4 modelView = similarityToMatrix(viewPose * mesh.meshPose.inverse());
    // Positions, normals and indices are plain memory here; with a buffer bound GL would take the
    // pointers as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ShaderObject& shader = mSimpleMeshShader;
    shader.bind();
    const float colour[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    shader.setUniformVector(kUniformColour, colour, 4, false);
    shader.setUniformMatrix(kUniformModelView, modelView.data(), 4, false);
    shader.setUniformMatrix(kUniformProjection, mProjection.data(), 4, false);
    shader.setAttributeArray(kAttribVertex, 3, GL_FLOAT, false, 0, mesh.positions);
    shader.setAttributeArray(kAttribNormal, 3, GL_FLOAT, false, 0, mesh.normals);
    shader.drawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, mesh.indices);
    shader.disableAttributes();
}

void SceneRendererOSX::drawPointCloud(SceneDrawSource& source, const TooN::SIM3<double>& viewPose)
{
    // The program multiplies by the fixed-function model-view: whatever an
    // earlier pass left there would move the cloud.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    ShaderObject& shader = mPointCloudShader;
    shader.bind();
    // The cloud's points are in world coordinates, so the view pose alone places them.
    const GlMatrix4 pose = rigidMatrix(viewPose);
    shader.setUniformMatrix(kUniformPose, pose.data(), 4, false);
    source.pointCloud->draw(shader);
    shader.disableAttributes();
}

// Maps the unit square to the whole view; flip swaps bottom and top. It overwrites both
// mProjection and mModelView, so the caller has to call setupProjection before drawing the scene
// again.
void SceneRendererOSX::setupScreenPass(bool flip)
{
    glViewport(0, 0, mViewSize.x, mViewSize.y);
    const float bottom = flip ? 1.0f : 0.0f;
    mProjection = orthographicMatrix(0.0f, 1.0f, bottom, 1.0f - bottom, -1.0f, 1.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(mProjection.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    identityMatrix(mModelView.data());
}

void SceneRendererOSX::drawNormalizedAccumulation(unsigned int texture, bool flip, float backgroundAlpha)
{
    setupScreenPass(flip);
    bindTextureOnUnit(0, texture);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    ShaderObject& shader = mNormalizeShader;
    shader.bind();
    shader.setUniformInt(kUniformColourTexture, 0, false);
    shader.setUniformFloat(kUniformBackgroundAlpha, backgroundAlpha, false);
    shader.setUniformMatrix(kUniformScreen, mProjection.data(), 4, false);
    mScreenQuad.draw(shader, GL_TRIANGLE_STRIP);
    glBindTexture(GL_TEXTURE_2D, 0);
    shader.disableAttributes();
}

// ---------------------------------------------------------------------------
// Key frames

void SceneRendererOSX::collectVisibleKeyframes(const std::vector<Quince*>& list, float farDistance,
                                               const TooN::SIM3<double>& viewPose, const BasicCamera& viewCamera,
                                               std::vector<Quince*>& out) const
{
    // The result keeps the order of the input list and replaces what out held before.
    out.clear();
    for (Quince* k : list)
        if (CVD::frustumIntersectsView(viewPose, viewCamera, k->mInversePose, *k->mCamera, farDistance))
            out.push_back(k);
}

// Sets only the inputs that the selected program variant has, so its conditions must follow the
// compile-time constants chosen by the callers. Units 0 and 1 belong to the callers; quality,
// selection and distance use 2, 3 and 4.
void SceneRendererOSX::setColouringInputs(ShaderObject& shader, const Quince& k, const SceneRenderSettings& settings)
{
    // Distance colours replace the quality colours, so the programs of that
    // pairing have no quality inputs to set.
    if (mKeyframeColouringMode == 1 && !settings.distanceColouring) {
        shader.setUniformFloat(kUniformQualityThreshold, mKeyframeColouringParameter, false);
        bindTextureOnUnit(2, k.mWeightTexnum);
        shader.setUniformInt(kUniformQualityTexture, 2, false);
    } else if (mKeyframeColouringMode == 2) {
        bindTextureOnUnit(3, k.mSelectionMaskTexnum);
        shader.setUniformInt(kUniformSelectionTexture, 3, false);
    }
    if (settings.distanceColouring) {
        shader.setUniformFloat(kUniformDistanceLimit, settings.distanceLimit, false);
        bindTextureOnUnit(4, k.mDistanceTexnum);
        shader.setUniformInt(kUniformDistanceTexture, 4, false);
    }
    // The bindings above leave another unit active, and code that follows binds its textures on
    // unit 0.
    glActiveTexture(GL_TEXTURE0);
}

namespace {

// Looks in the source's cache first, then at the key frame's own helper, which counts only if it
// was built for this very camera object. The pointer is borrowed, so the cache or the key frame
// must keep the helper alive while it is used.
BasicCameraHelper* helperFor(SceneDrawSource& source, const Quince& k, int failureLine)
{
    if (source.cameraHelpers != nullptr) {
        if (auto helper = source.cameraHelpers->findHelperFor(*k.mCamera))
            return helper.get();
    }
    if (k.mSourceCameraHelper && k.mSourceCameraHelper->camera == k.mCamera)
        return k.mSourceCameraHelper.get();
    GS_RAISE_INTERNAL_ERROR("No camera helper for a key frame with a distorted camera", failureLine);
}

// The level is settled per key frame, since one without packed fused depth starts at level 1.
// Unless keepGpuBuffers is set, the buffers are built again on each frame even when they are up to
// date.
void prepareKeyframeBuffers(const std::vector<Quince*>& keyframes, int level, bool keepGpuBuffers,
                            BufferAllocator& allocator)
{
    ThreadPool* pool = GSGlobals::instance().threadPool();
    for (Quince* k : keyframes) {
        const int p = keyframe_levels::preparationLevelFor(level, hasPackedFusedDepth(*k));
        if (!keepGpuBuffers || !k->glBuffersUpToDate(p))
            k->createGlBuffers(allocator, p, pool);
    }
}

} // namespace

// Prepares buffers for the whole list, then draws the visible key frames band by band, one point
// per grid pixel. Depth comes from a fused depth texture where one can be used and from vertex
// buffers otherwise.
void SceneRendererOSX::drawKeyframePoints(SceneDrawSource& source, const TooN::SIM3<double>& viewPose,
                                          const SceneRenderSettings& settings, BufferAllocator& allocator)
{
    // Cleared before the early return, so an empty scene leaves no pointers from an earlier frame
    // behind.
    mDrawList.clear();
    mVisibleList.clear();
    if (source.scene == nullptr || source.scene->mQuinces.empty())
        return;
    mDrawList = source.scene->mQuinces;
    const int n = static_cast<int>(mDrawList.size());
    const int level = keyframe_levels::pointLevel(n, settings.viewMoving);
    prepareKeyframeBuffers(mDrawList, level, settings.keepGpuBuffers, allocator);

    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glDepthFunc(GL_LESS);
    collectVisibleKeyframes(mDrawList, kPointsFarDistance, viewPose, viewCamera(), mVisibleList);
    glActiveTexture(GL_TEXTURE0);
    identityMatrix(mModelView.data());

    // An index outside the list, such as -1, highlights nothing: highlighted is then null and
    // matches no key frame.
    const bool highlightInList = mHighlightedKeyframe >= 0 && mHighlightedKeyframe < n;
    const Quince* highlighted = highlightInList ? mDrawList[static_cast<std::size_t>(mHighlightedKeyframe)] : nullptr;
    PassStateGuard guard;
    const std::uint32_t maxVertices = GpuCapabilities::instance().maxVerticesPerBuffer;
    ShaderObject& shader = mQuinceShader;
    for (Quince* k : mVisibleList) {
        bindTextureOnUnit(0, k->mRgbTexNum);
        // Full resolution needs packed fused depth and a key frame that is not marked
        // low-resolution only; others are drawn at level 1 even when the list's level is 0.
        const int m = (k->mLowResOnly || !hasPackedFusedDepth(*k)) ? std::max(level, 1) : level;
        const bool depthFromTexture = m <= 2 && k->hasFusedDepthTexture(m) && !k->mProvisional;
        const BasicCamera& camera = *k->mCamera;
        const bool linear = camera.isDistortionFree();
        const CVD::ImageRef grid = levelImageSize(camera, m);
        const int bands = gridBandCount(grid, maxVertices);
        if (bands > kMaxBands)
            GS_RAISE_INTERNAL_ERROR_DETAIL("Key-frame points need more than 24 bands", kPointsTooManyBands,
                                           std::to_string(bands));
        // Vertex buffers are needed only when depth does not come from a texture. Buffers split
        // into another number of bands would pair depths with the wrong pixels.
        if (!depthFromTexture && (k->mChunkCount[static_cast<std::size_t>(m)] != bands ||
                                  !named(k->mVboNumbers[static_cast<std::size_t>(m)][0])))
            GS_RAISE_INTERNAL_ERROR_DETAIL("Key-frame depth buffers do not match the band plan", kPointsBandMismatch,
                                           std::to_string(m));
        // The four constants pick the program variant, so they come before bind. The next key
        // frame may need another variant, which is why the uniforms are set again for each one.
        shader.selectCompileTimeConstant(kConstLinear, linear ? 1 : 0);
        shader.selectCompileTimeConstant(kConstDepthSource, depthFromTexture ? 1 : 0);
        shader.selectCompileTimeConstant(kConstColouring, mKeyframeColouringMode);
        shader.selectCompileTimeConstant(kConstDistance, settings.distanceColouring ? 1 : 0);
        shader.bind();
        // mInversePose takes the key frame's camera coordinates to the world, and the view pose
        // takes them on to the view.
        const GlMatrix4 kMatrix = rigidMatrix(viewPose * k->mInversePose);
        setPointMatrices(shader, mProjection, kMatrix);
        // Only plain colouring shows the highlight; the other modes must not
        // inherit it from the last key frame drawn.
        const bool plain = mKeyframeColouringMode == 0 && !settings.distanceColouring;
        shader.setUniformBool(kUniformHighlighted, plain && k == highlighted, false);
        shader.setUniformInt(kUniformColourTexture, 0, false);
        shader.setUniformFloat(kUniformDepthScale, kDepthPackingScale, false);
        if (depthFromTexture) {
            bindTextureOnUnit(1, k->fusedDepthTexture(m));
            shader.setUniformInt(kUniformDepthTexture, 1, false);
        }
        setColouringInputs(shader, *k, settings);
        if (linear)
            setPinholeUniforms(shader, camera, m, grid);
        GridSources sources;
        // Only a distorted camera needs a helper, for its table of rays; a distortion-free one
        // gets its rays from the pinhole uniforms.
        BasicCameraHelper* helper = linear ? nullptr : helperFor(source, *k, kPointsNoHelper);
        if (!gatherGridSources(linear, grid, bands, helper, m, sources))
            GS_RAISE_INTERNAL_ERROR("Cached grid buffers do not match the band plan", kPointsBandMismatch);
        shader.setUniformFloat(kUniformPointSize, std::max(settings.pointSize, 1.0f), false);
        for (int i = 0; i < bands; ++i) {
            if (!depthFromTexture)
                shader.setAttributeBuffer(kAttribDepth, 1, GL_UNSIGNED_SHORT, false, 0,
                                          k->mVboNumbers[static_cast<std::size_t>(m)][static_cast<std::size_t>(i)],
                                          0);
            feedGridSources(shader, linear, sources, i);
            shader.drawArrays(GL_POINTS, 0, bandRows(grid.y, bands, i) * grid.x);
        }
        // The next key frame may take its depth from a texture or have another camera type, and
        // arrays left enabled would still point at this one's buffers.
        shader.disableAttributes();
    }
    // All key frames are drawn, so the clean-up for a failed pass is no longer wanted.
    guard.armed = false;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glLineWidth(2.0f);
    glUseProgram(0);
    if (mDebugGeometry)
        drawExtraLines(source, viewPose, false);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Pass 1 finds the nearest surface, writing packed depth into plainDepthTexture; pass 2 sums
// weighted colours near that surface into mHDRColorBuffer. drawScene then turns the sums into
// colours. An empty scene returns early and leaves mImageBasedPassRan false.
void SceneRendererOSX::drawKeyframesImageBased(SceneDrawSource& source, unsigned int plainDepthTexture,
                                               const TooN::SIM3<double>& viewPose,
                                               const SceneRenderSettings& settings, BufferAllocator& allocator,
                                               bool viewMoving)
{
    mDrawList.clear();
    mVisibleList.clear();
    if (source.scene == nullptr || source.scene->mQuinces.empty())
        return;
    mDrawList = source.scene->mQuinces;
    const int n = static_cast<int>(mDrawList.size());
    prepareKeyframeBuffers(mDrawList, keyframe_levels::imageBasedPreparationLevel(n), settings.keepGpuBuffers,
                           allocator);
    collectVisibleKeyframes(mDrawList, kImageBasedFarDistance, viewPose, viewCamera(), mVisibleList);
    // The level needs the visible count, so it can be chosen only after the frustum test, whereas
    // the buffers were prepared from the total count.
    const int level = keyframe_levels::imageBasedDrawingLevel(n, static_cast<int>(mVisibleList.size()), viewMoving);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    // With back faces culled, this decides which side of the meshes is drawn. It is set back to
    // counter-clockwise at the end, or by the guard on failure.
    glFrontFace(GL_CW);
    glActiveTexture(GL_TEXTURE0);
    PassStateGuard guard;
    mIBRFbo.bind("SceneRendererOSX mIBRFbo", GL_FRAMEBUFFER);
    // mIBRFbo is kept between frames, so attachments from an earlier one are replaced or detached
    // here.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, 0, 0);
    // The same depth buffer is attached to the scene target, so the depth of pass 1 serves pass 2
    // and later the overlays.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mDepthBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, plainDepthTexture, 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    // Runs even when settings.clearTarget is false, because both passes need to start from empty
    // depth.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    identityMatrix(mModelView.data());

    const std::uint32_t maxVertices = GpuCapabilities::instance().maxVerticesPerBuffer;
    const float logRange = std::log(kLogFar / kLogNear);
    ShaderObject& shader = mImageBasedShader;
    // Pass 1 writes the nearest surface's packed depth; pass 2 adds every
    // key frame's weighted colour at that surface.
    for (int pass = 1; pass <= 2; ++pass) {
        if (pass == 2) {
            // Pass 2 only tests against the nearest surface. If it wrote depth, the first key
            // frame drawn could hide the contributions of the others.
            glDepthMask(GL_FALSE);
            glEnable(GL_BLEND);
            glBlendEquation(GL_FUNC_ADD);
            // Colour is added multiplied by its alpha, and alpha is added as it is, which gives
            // the two sums that normalising needs.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE);
            glEnable(GL_POLYGON_OFFSET_FILL);
            // Pulls the meshes towards the viewer by 10 times their depth slope. Under GL_LESS a
            // fragment at the very depth stored by pass 1 would fail without a shift; a slope of
            // 0.001 gives a shift of 0.01.
            glPolygonOffset(-10.0f, 0.0f);
            // Takes the place of plainDepthTexture, whose packed depth must survive the colour
            // pass.
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mHDRColorBuffer, 0);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, 0, 0);
            glDrawBuffer(GL_COLOR_ATTACHMENT0);
            // Colour only: the depth of pass 1 is what this pass tests against.
            glClear(GL_COLOR_BUFFER_BIT);
            identityMatrix(mModelView.data());
        }
        for (Quince* k : mVisibleList) {
            if (pass == 2) {
                bindTextureOnUnit(1, k->mColorBlendWeightTexnum);
                bindTextureOnUnit(0, k->mRgbTexNum);
            }
            const BasicCamera& camera = *k->mCamera;
            const bool linear = camera.isDistortionFree();
            const CVD::ImageRef grid = levelImageSize(camera, level);
            const int bands = gridBandCount(grid, maxVertices);
            if (bands > kMaxBands)
                GS_RAISE_INTERNAL_ERROR_DETAIL("Image-based key frame needs more than 24 bands",
                                               kImageBasedTooManyBands, std::to_string(bands));
            const auto L = static_cast<std::size_t>(level);
            if (k->mChunkCount[L] != bands)
                GS_RAISE_INTERNAL_ERROR_DETAIL("Key-frame meshes do not match the band plan", kImageBasedBandMismatch,
                                               std::to_string(level));
            shader.selectCompileTimeConstant(kConstLinear, linear ? 1 : 0);
            // Value 2 selects the packed-depth output of pass 1 and 0 the weighted colour of pass
            // 2.
            shader.selectCompileTimeConstant(kConstFragmentOutput, pass == 1 ? 2 : 0);
            shader.selectCompileTimeConstant(kConstDepthOffset, pass == 1 ? 0 : 1);
            shader.selectCompileTimeConstant(kConstColouring, mKeyframeColouringMode);
            shader.selectCompileTimeConstant(kConstDistance, settings.distanceColouring ? 1 : 0);
            shader.bind();
            setPointMatrices(shader, mProjection, rigidMatrix(viewPose * k->mInversePose));
            shader.setUniformFloat(kUniformLogNear, kLogNear, false);
            shader.setUniformFloat(kUniformLogRange, logRange, false);
            // Only the depth pass packs depth; the colour pass's program has
            // no depth scale, and asking for it logs an error every frame.
            if (pass == 1)
                shader.setUniformFloat(kUniformDepthScale, kDepthPackingScale, false);
            if (pass == 2) {
                shader.setUniformInt(kUniformColourTexture, 0, false);
                // In this program the key stands for the blend weights, bound on unit 1 above, and
                // not for a depth texture.
                shader.setUniformInt(kUniformDepthTexture, 1, false);
                setColouringInputs(shader, *k, settings);
            }
            if (linear)
                setPinholeUniforms(shader, camera, level, grid);
            GridSources sources;
            BasicCameraHelper* helper = linear ? nullptr : helperFor(source, *k, kImageBasedBandMismatch);
            if (!gatherGridSources(linear, grid, bands, helper, level, sources))
                GS_RAISE_INTERNAL_ERROR("Cached grid buffers do not match the band plan", kImageBasedBandMismatch);
            for (int i = 0; i < bands; ++i) {
                const auto band = static_cast<std::size_t>(i);
                shader.setAttributeBuffer(kAttribDepth, 1, GL_UNSIGNED_SHORT, false, 0, k->mVboNumbers[L][band], 0);
                feedGridSources(shader, linear, sources, i);
                const std::int32_t count = k->mIndexCounts[L][band];
                // A band without triangles has no strip to draw.
                if (count <= 0)
                    continue;
                // The strip indices were stored per band with the band's
                // shared row; their width follows that band's vertex count.
                const int rowsStored = bandRows(grid.y, bands, i) + (i + 1 < bands ? 1 : 0);
                // This choice has to agree with the width the indices were stored in: 121 rows of
                // 320 make 38720 vertices and 16-bit indices, 300 rows make 96000 and 32-bit ones.
                const GLenum indexType =
                    std::int64_t(rowsStored) * grid.x > 65535 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
                glBindBuffer(GL_ARRAY_BUFFER, 0);
                // With the index buffer bound, the null pointer passed to drawElements means
                // offset 0 in that buffer.
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, k->mDepthVboElementIndices[L][band]);
                shader.drawElements(GL_TRIANGLE_STRIP, count, indexType, nullptr);
            }
        }
    }
    shader.disableAttributes();
    guard.armed = false;
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisable(GL_TEXTURE_2D);
    glLineWidth(2.0f);
    glUseProgram(0);
    // The accumulation texture is still attached and blending is off, so the lines replace the
    // sums below them with alpha 1 and pass through normalising unchanged.
    if (mDebugGeometry)
        drawExtraLines(source, viewPose, true);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFrontFace(GL_CCW);
    // Brings back the scene target that the caller bound, into which drawScene then draws the
    // normalised colour.
    guard.restoreFramebuffers();
    mImageBasedPassRan = true;
}

namespace {

// Adds one segment; to be called between glBegin(GL_LINES) and glEnd.
void drawLine(const TooN::Vector<3, double>& a, const TooN::Vector<3, double>& b)
{
    glVertex3d(a[0], a[1], a[2]);
    glVertex3d(b[0], b[1], b[2]);
}

} // namespace

// Draws for each key frame in mDrawList its axes and lines to its neighbours. mDrawList must still
// be the scene's list in the scene's order, because mHighlightedKeyframe is an index into it.
void SceneRendererOSX::drawExtraLines(SceneDrawSource& source, const TooN::SIM3<double>& viewPose, bool imageBased)
{
    glLineWidth(2.0f);
    glDisable(GL_TEXTURE_2D);
    // Lines are colour only: the second attachment holds packed depth that
    // picking reads, which a line colour there would corrupt.
    GLint drawBuffers[2] = {GL_NONE, GL_NONE};
    glGetIntegerv(GL_DRAW_BUFFER0, &drawBuffers[0]);
    glGetIntegerv(GL_DRAW_BUFFER1, &drawBuffers[1]);
    // True when the scene target is bound with both outputs; the image-based pass has a single
    // draw buffer, and nothing needs switching then.
    const bool twoBuffers = drawBuffers[0] == GL_COLOR_ATTACHMENT0 && drawBuffers[1] == GL_COLOR_ATTACHMENT1;
    if (twoBuffers)
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
    const bool addProvisional = source.provisionalKeyframe != nullptr;
    // Appended at the end so that the indices of the scene's key frames do not shift, and removed
    // again after the loop.
    if (addProvisional)
        mDrawList.push_back(source.provisionalKeyframe);
    // Both passes load the view pose: the fixed-function model-view holds
    // whatever earlier GL code left.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    applyPoseToGlMatrix(TooN::SE3<double>(viewPose.get_rotation(), viewPose.get_translation()));
    for (std::size_t index = 0; index < mDrawList.size(); ++index) {
        Quince* k = mDrawList[index];
        const TooN::SIM3<double>& toWorld = k->mInversePose;
        // The matrix becomes view times camera-to-world, so the lines below are given in the key
        // frame's own camera coordinates with its centre at the origin.
        glPushMatrix();
        const TooN::Vector<3, double> t = toWorld.get_translation();
        glTranslated(t[0], t[1], t[2]);
        applyRotationToGlMatrix(TooN::SE3<double>(toWorld.get_rotation(), TooN::makeVector(0.0, 0.0, 0.0)));
        glScaled(toWorld.get_scale(), toWorld.get_scale(), toWorld.get_scale());
        // Key frames selected for tracking stand out by longer axes: 200 against 70 with points,
        // 400 against 100 image-based.
        const double length = k->mSelectedForTracking ? (imageBased ? 400.0 : 200.0) : (imageBased ? 100.0 : 70.0);
        const bool highlighted = static_cast<int>(index) == mHighlightedKeyframe;
        glBegin(GL_LINES);
        for (int axis = 0; axis < 3; ++axis) {
            // The first match wins, so a highlighted key frame that is also the reference is
            // yellow. Red, green and blue for x, y and z remain for the ordinary ones.
            if (k->mProvisional || k == source.provisionalKeyframe)
                glColor3f(1.0f, 0.5f, 0.0f);
            else if (k == source.referenceKeyframe)
                glColor3f(1.0f, 1.0f, 0.0f);
            else if (highlighted)
                glColor3f(0.2f, 1.0f, 1.0f);
            else
                glColor3f(axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f);
            TooN::Vector<3, double> end = TooN::Zeros;
            end[axis] = length;
            drawLine(TooN::Zeros, end);
        }
        if (!imageBased && k->hasDirections()) {
            glColor3f(1.0f, 1.0f, 0.0f);
            const TooN::Vector<3, float>& d = k->mDirections[11];
            drawLine(TooN::Zeros, TooN::makeVector(800.0 * d[0], 800.0 * d[1], 800.0 * d[2]));
        }
        for (const auto& [neighbour, weight] : k->mNeighbours) {
            // Stronger links are brighter: weight 0 gives 0.3, weight 0.35 gives full white, and
            // larger values are clamped by GL.
            const float grey = (weight + 0.15f) * 2.0f;
            glColor3f(grey, grey, grey);
            // The neighbour's camera centre in world coordinates, brought by mPose into this key
            // frame's coordinates because the loaded matrix starts from those.
            const TooN::Vector<3, double> centre = k->mPose * neighbour->mInversePose.get_translation();
            drawLine(TooN::Zeros, centre);
        }
        glEnd();
        glPopMatrix();
    }
    if (addProvisional)
        mDrawList.pop_back();
    // Put back because the caller expects both outputs to be active, as they were on entry.
    if (twoBuffers) {
        const GLenum both[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
        glDrawBuffers(2, both);
    }
}

// ---------------------------------------------------------------------------
// Overlay steps

void SceneRendererOSX::runPrimitivesPass(SceneDrawSource& source, const SceneRenderSettings& settings)
{
    // A source may come without a scene; the overlay steps then do nothing.
    if (source.scene != nullptr)
        drawPrimitives(*source.scene, mSimpleMeshShader, settings);
}

void SceneRendererOSX::runDesignPicksPass(SceneDrawSource& source, const SceneRenderSettings& settings)
{
    // Raises an internal error if the overlay does not exist, which is the case before initBaseGL
    // and after releaseBaseGL.
    if (source.scene != nullptr)
        requireDesignOverlay().drawDesignPicks(*this, false, settings, *source.scene);
}

void SceneRendererOSX::runDesignCompositePass(SceneDrawSource& source, const SceneRenderTarget& target,
                                              const SceneRenderSettings& settings)
{
    if (source.scene != nullptr)
        requireDesignOverlay().compositeDesignOverlay(*this, settings, *source.scene, target);
}

void SceneRendererOSX::runOverlaysPass(SceneDrawSource& source, const SceneRenderSettings& settings)
{
    if (source.scene == nullptr)
        return;
    // Uses the stored rigid view pose, the same one from which drawScene built its similarity.
    drawOverlays(*source.scene, mViewPose, settings);
    if (source.aprilTagPoseRecords)
        drawAprilTagPoseRecords(*source.scene, mViewPose, settings);
}

void SceneRendererOSX::runVisibilityPass(SceneDrawSource& source, const SceneRenderTarget& target,
                                         const SceneRenderSettings& settings)
{
    // Comes last in a frame, when the target's plain depth is complete.
    if (source.scene != nullptr)
        updateOverlayVisibility(*source.scene, target, settings);
}

// ---------------------------------------------------------------------------
// Shared pieces of the key-frame and captured-frame passes

namespace scene_draw {

// Matrices are column-major, element (row, col) at col * 4 + row. The result is a times b, so b is
// applied to a point first.
GlMatrix4 multiply(const GlMatrix4& a, const GlMatrix4& b)
{
    GlMatrix4 m{};
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[col * 4 + k];
            m[col * 4 + row] = sum;
        }
    return m;
}

// Takes only rotation and translation; the scale of the pose does not reach the matrix.
GlMatrix4 rigidMatrix(const TooN::SIM3<double>& pose)
{
    return SceneRenderer::poseToMatrix(TooN::SE3<double>(pose.get_rotation(), pose.get_translation()));
}

// k maps the points' own camera coordinates to the view. The program must be bound already, in the
// variant that will draw.
void setPointMatrices(ShaderObject& shader, const GlMatrix4& projection, const GlMatrix4& k)
{
    const GlMatrix4 screen = multiply(projection, k);
    shader.setUniformMatrix(kUniformScreen, screen.data(), 4, false);
    shader.setUniformMatrix(kUniformModelView, k.data(), 4, false);
    // The third row of k, whose product with (x, y, z, 1) is the depth in the view: with no
    // rotation and a z translation of 500 the row is (0, 0, 1, 500), and a point at z = 1000 gets
    // 1500.
    const float row[4] = {k[2], k[6], k[10], k[14]};
    shader.setUniformVector(kUniformDepthRow, row, 4, false);
}

// For distortion-free cameras only. level and grid have to belong together, since the intrinsics
// are those of the reduced image.
void setPinholeUniforms(ShaderObject& shader, const BasicCamera& camera, int level, CVD::ImageRef grid)
{
    const float size[2] = {static_cast<float>(grid.x), static_cast<float>(grid.y)};
    shader.setUniformVector(kUniformGridSize, size, 2, false);
    const TooN::Vector<4, float> p = camera.intrinsicsAtLevel(static_cast<std::uint8_t>(level));
    const float pinhole[4] = {p[0], p[1], p[2], p[3]};
    shader.setUniformVector(kUniformPinhole, pinhole, 4, false);
}

// Collects one buffer per band: pixel indices for a distortion-free camera, rays and texture
// coordinates for a distorted one, which also needs a helper. Returns false when a buffer count
// differs from bands; out must not be used then.
bool gatherGridSources(bool linear, CVD::ImageRef grid, int bands, BasicCameraHelper* helper, int level,
                       GridSources& out)
{
    CachedGPUBuffers& cache = CachedGPUBuffers::instance();
    if (linear)
        return cache.getVertexIndexVbo(grid, 1, out.indices, true) == bands;
    if (helper == nullptr || helper->nccVertexBuffers(level, 1, out.rays) != bands)
        return false;
    return cache.getTextureCoordinateVbo(grid, 1, out.texCoords) == bands;
}

// Binds the buffers of one band to the attributes of the bound program. linear must be the value
// given to gatherGridSources, because only that branch's arrays were filled.
void feedGridSources(ShaderObject& shader, bool linear, const GridSources& sources, int band)
{
    if (linear) {
        shader.setAttributeBuffer(kAttribPixelIndex, 1, GL_FLOAT, false, 0, sources.indices[band], 0);
        return;
    }
    shader.setAttributeBuffer(kAttribRay, 2, GL_FLOAT, false, 0, sources.rays[band], 0);
    shader.setAttributeBuffer(kAttribTexCoord, 2, GL_FLOAT, false, 0, sources.texCoords[band], 0);
}

} // namespace scene_draw
