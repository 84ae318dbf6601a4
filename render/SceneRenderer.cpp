/*
 * Keeps the view's size, field of view and pose, turns them into projection and pose matrices for
 * fixed-function OpenGL, and moves finished frames between GPU and memory. Size and field of view
 * feed a camera model, the camera model feeds the frustum, and the projection is built from that
 * frustum, so each setter refreshes it. The read-back calls fill two view-sized images, from which
 * the patch getters later cut small clipped windows under the renderer lock. A drawn scene can
 * also be saved to an offscreen copy and blitted back. GL objects live between initBaseGL and
 * releaseBaseGL.
 */
#include "render/SceneRenderer.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "core/InternalError.h"
#include "core/globals/GSGlobals.h"
#include "gl/GLObjectRegistry.h"
#include "imaging/DepthWordUnpacking.h"
#include "render/DesignMeshRenderer.h"
#include "sensors/LinearCamera.h"

SceneRenderer::SceneRenderer() : mCentrePatch(CVD::ImageRef(16, 16), 0)
{
    identityMatrix(mProjection.data());
    identityMatrix(mModelView.data());
}

SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::initBaseGL()
{
    mPatchReader.initGL();
    mDesignOverlay = std::make_unique<DesignMeshRenderer>();
}

// The flush comes last because releasePrerenderTargets only queues its render buffer name for
// deletion.
void SceneRenderer::releaseBaseGL()
{
    mPatchReader.releaseGL();
    releasePrerenderTargets();
    mPrerenderFbo.release();
    mDesignOverlay.reset();
    flushGlObjectDeletions();
}

// The overlay exists from initBaseGL until releaseBaseGL; a call outside that span raises an
// internal error. The returned reference must not be kept past releaseBaseGL.
DesignMeshRenderer& SceneRenderer::requireDesignOverlay() const
{
    if (!mDesignOverlay)
        GS_RAISE_INTERNAL_ERROR("Scene renderer: the design overlay does not exist",
                                design_overlay_lines::kMissingOverlay);
    return *mDesignOverlay;
}

void SceneRenderer::setViewSize(CVD::ImageRef size)
{
    // Resized only on a real change, so a call with the same size keeps the pixels last read back.
    // Both images must match the view size, or requireReadBackTarget raises an error.
    if (mReadBackDepth.size() != size)
        mReadBackDepth.resize(size);
    if (mReadBackColor.size() != size)
        mReadBackColor.resize(size);
    // Has to be set before updateFrustum, which derives the frustum from it.
    mViewSize = size;
    updateFrustum();
    resize(size);
}

void SceneRenderer::setFieldOfView(float degrees)
{
    mFieldOfView = degrees;
    updateFrustum();
}

// The pose takes scan points into view space. The frustum does not depend on either value, so it
// is not refreshed; the orbit distance takes effect the next time a projection is computed with an
// orthographic share.
void SceneRenderer::setViewPose(const TooN::SE3<double>& pose, double orbitDistance)
{
    mViewPose = pose;
    mOrbitDistance = orbitDistance;
}

// Takes mRendererLock, which is not recursive: a thread that already holds it must not call this
// or the other locking getters.
float SceneRenderer::getFieldOfView() const
{
    std::lock_guard<std::mutex> lock(mRendererLock);
    return mFieldOfView;
}

CVD::ImageRef SceneRenderer::getViewSize() const
{
    std::lock_guard<std::mutex> lock(mRendererLock);
    return mViewSize;
}

// Pinhole camera with square pixels whose field of view spans the width. Dividing by 360 instead
// of 180 gives the half angle in radians: at 90 degrees and 1000 pixels the tangent is 1, so f is
// 500. The centre is 499.5 because whole numbers denote pixel centres.
LinearCamera SceneRenderer::viewCamera() const
{
    const double halfAngle = static_cast<double>(mFieldOfView) * M_PI / 360.0;
    const float f = static_cast<float>((mViewSize.x / 2.0) / std::tan(halfAngle));
    const float cx = static_cast<float>(mViewSize.x / 2.0 - 0.5);
    const float cy = static_cast<float>(mViewSize.y / 2.0 - 0.5);
    return LinearCamera(mViewSize, {f, f, cx, cy});
}

TooN::Matrix<3, 3, double> SceneRenderer::viewIntrinsicMatrix() const
{
    const LinearCamera camera = viewCamera();
    TooN::Matrix<3, 3, double> k = TooN::Zeros;
    k(0, 0) = camera.fx;
    k(1, 1) = camera.fy;
    k(0, 2) = camera.cx;
    k(1, 2) = camera.cy;
    k(2, 2) = 1.0;
    return k;
}

void SceneRenderer::updateFrustum()
{
    // A view without height gets -1 in place of a division by zero.
    const double aspect = mViewSize.y > 0 ? static_cast<double>(mViewSize.x) / mViewSize.y : -1.0;
    mFrustum = viewCamera().frustumParameters(mViewSize, kNearPlane, kFarPlane, aspect);
}

// Blends perspective and orthographic matrices element by element; at blend 0 the orbit distance
// plays no part.
GlMatrix4 SceneRenderer::computeProjection(float orthoBlend) const
{
    const auto& f = mFrustum;
    // Top and bottom swap places: view space has y pointing down.
    GlMatrix4 p = frustumMatrix(static_cast<float>(f.left), static_cast<float>(f.right), static_cast<float>(f.top),
                                static_cast<float>(f.bottom), static_cast<float>(f.nearPlane),
                                static_cast<float>(f.farPlane));
    if (orthoBlend > 0.0f) {
        // Widens the near-plane window to its cross-section at the orbit distance: with the near
        // plane at 10 and an orbit distance of 1000, g is 100.
        const double g = mOrbitDistance / f.nearPlane;
        const GlMatrix4 o = orthographicMatrix(
            static_cast<float>(g * f.left), static_cast<float>(g * f.right), static_cast<float>(g * f.top),
            static_cast<float>(g * f.bottom), static_cast<float>(f.nearPlane), static_cast<float>(f.farPlane));
        // Scaling a whole projection matrix leaves its image unchanged, but here the factor d
        // gives the orthographic w the value the perspective w has at the orbit distance. Points
        // at that distance therefore stay put on screen while the blend runs from 0 to 1.
        const float x = orthoBlend;
        const float d = static_cast<float>(mOrbitDistance);
        for (int i = 0; i < 16; ++i)
            p[i] = x * d * o[i] + (1.0f - x) * p[i];
    }
    flipProjectionYZ(p.data());
    return p;
}

void SceneRenderer::setupProjection(float orthoBlend)
{
    glViewport(0, 0, mViewSize.x, mViewSize.y);
    mProjection = computeProjection(orthoBlend);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glLoadMatrixf(mProjection.data());
    // Leaves the model-view matrix current, so that later pose multiplications do not land in the
    // projection.
    glMatrixMode(GL_MODELVIEW);
}

void SceneRenderer::pushModelView() { mModelViewStack.push_back(mModelView); }

// Works on the renderer's own matrix, not on GL's stack; with nothing pushed the current matrix
// stays.
void SceneRenderer::popModelView()
{
    if (mModelViewStack.empty())
        return;
    mModelView = mModelViewStack.back();
    mModelViewStack.pop_back();
}

void SceneRenderer::identityMatrix(float* m)
{
    std::fill(m, m + 16, 0.0f);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

namespace {

// Column-major as GL expects: row r, column c goes to index c * 4 + r, so r(0, 2) lands in m[8]
// and the translation in m[12] to m[14].
GlMatrix4 rigidMatrix(const TooN::Matrix<3, 3, double>& r, const TooN::Vector<3, double>& t)
{
    GlMatrix4 m{};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            m[col * 4 + row] = static_cast<float>(r(row, col));
        m[12 + row] = static_cast<float>(t[row]);
    }
    m[15] = 1.0f;
    return m;
}

// Multiplies onto whichever GL matrix is current, from the right, so the pose acts on vertices
// before the transforms already there. The renderer's own mModelView is not changed.
void multiplyGlMatrix(const TooN::Matrix<3, 3, double>& r, const TooN::Vector<3, double>& t)
{
    double m[16] = {};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            m[col * 4 + row] = r(row, col);
        m[12 + row] = t[row];
    }
    m[15] = 1.0;
    glMultMatrixd(m);
}

} // namespace

GlMatrix4 SceneRenderer::poseToMatrix(const TooN::SE3<double>& pose)
{
    return rigidMatrix(pose.get_rotation().get_matrix(), pose.get_translation());
}

GlMatrix4 SceneRenderer::similarityToMatrix(const TooN::SIM3<double>& pose)
{
    // The scale goes into the 3x3 part only, so a point x maps to s * R * x + t with the
    // translation unscaled.
    return rigidMatrix(pose.get_rotation().get_matrix() * pose.get_scale(), pose.get_translation());
}

void SceneRenderer::applyPoseToGlMatrix(const TooN::SE3<double>& pose)
{
    multiplyGlMatrix(pose.get_rotation().get_matrix(), pose.get_translation());
}

// Drops the translation, for things that should turn with the pose but stay at the current origin.
void SceneRenderer::applyRotationToGlMatrix(const TooN::SE3<double>& pose)
{
    multiplyGlMatrix(pose.get_rotation().get_matrix(), TooN::Zeros);
}

namespace {

// Copies the part of source's rectangle (topLeft, out size) that lies inside
// it to the matching positions of out; the rest of out is left as it is.
template <class T>
void copyClippedPatch(const CVD::Image<T>& source, CVD::ImageRef topLeft, CVD::Image<T>& out)
{
    // The rectangle is clipped in source coordinates, and subtracting topLeft gives the place in
    // out. With topLeft.x = -3 and a 16-wide patch, source columns 0 to 12 go to patch columns 3
    // to 15.
    const CVD::ImageRef size = out.size();
    const int x0 = std::max(0, topLeft.x);
    const int y0 = std::max(0, topLeft.y);
    const int x1 = std::min(source.size().x, topLeft.x + size.x);
    const int y1 = std::min(source.size().y, topLeft.y + size.y);
    // Whole rows at a time: patches are read at pointer-move rate.
    if (x1 <= x0)
        return;
    // Positive thanks to the return above; a negative width would wrap to a huge byte count.
    const std::size_t rowBytes = sizeof(T) * static_cast<std::size_t>(x1 - x0);
    for (int y = y0; y < y1; ++y)
        std::memcpy(&out[CVD::ImageRef(x0 - topLeft.x, y - topLeft.y)], &source[CVD::ImageRef(x0, y)], rowBytes);
}

const CVD::Rgba<unsigned char> kOpaqueBlackPixel(0, 0, 0, 255);

// Copies count pixels, turning those without alpha (nothing drawn) into
// opaque black. Patches come at pointer-move rate, and a drawn edge makes a
// per-pixel branch unpredictable: four pixels at a time, without branches.
void copyOpaquePixels(const CVD::Rgba<unsigned char>* from, CVD::Rgba<unsigned char>* to, int count)
{
    int i = 0;
#if defined(__SSE2__)
    // Alpha is the fourth byte in memory, which is the top byte of a little-endian 32-bit word.
    const __m128i alphaBits = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; i + 4 <= count; i += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        // All ones in each pixel whose alpha is zero, all zeros elsewhere.
        const __m128i empty = _mm_cmpeq_epi32(_mm_and_si128(pixels, alphaBits), _mm_setzero_si128());
        // The mask picks opaque black or the pixel itself: 0x00123456 becomes 0xFF000000, while
        // 0x80123456 stays as it is, partial alpha included.
        const __m128i result = _mm_or_si128(_mm_andnot_si128(empty, pixels), _mm_and_si128(empty, alphaBits));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), result);
    }
#endif
    // Takes the up to three pixels left by the blocks of four, or the whole run where SSE2 is not
    // available.
    for (; i < count; ++i)
        to[i] = from[i].alpha == 0 ? kOpaqueBlackPixel : from[i];
}

} // namespace

void SceneRenderer::getColorPatch(CVD::ImageRef topLeft, CVD::Image<CVD::Rgba<unsigned char>>& out) const
{
    std::lock_guard<std::mutex> lock(mRendererLock);
    const CVD::ImageRef size = out.size();
    if (out.data() == nullptr)
        return;
    // The window's columns and rows inside the read-back, in patch pixels;
    // everything else is nothing drawn: opaque black. Each pixel is written once.
    const int left = std::clamp(-topLeft.x, 0, size.x);
    // The lower limit left keeps the span from turning negative. For an 800-wide read-back and a
    // 16-wide patch, topLeft.x = 790 gives columns 0 to 9, while 900 gives right == left == 0 and
    // so black rows.
    const int right = std::clamp(mReadBackColor.size().x - topLeft.x, left, size.x);
    const int top = std::clamp(-topLeft.y, 0, size.y);
    const int bottom = std::clamp(mReadBackColor.size().y - topLeft.y, top, size.y);
    for (int y = 0; y < size.y; ++y) {
        CVD::Rgba<unsigned char>* row = &out[CVD::ImageRef(0, y)];
        if (y < top || y >= bottom || left == right) {
            std::fill_n(row, size.x, kOpaqueBlackPixel);
            continue;
        }
        std::fill_n(row, left, kOpaqueBlackPixel);
        copyOpaquePixels(&mReadBackColor[CVD::ImageRef(topLeft.x + left, topLeft.y + y)], row + left, right - left);
        std::fill_n(row + right, size.x - right, kOpaqueBlackPixel);
    }
}

void SceneRenderer::getDepthPatch(CVD::ImageRef topLeft, CVD::Image<unsigned short>& out) const
{
    std::lock_guard<std::mutex> lock(mRendererLock);
    // Cleared first because the copy leaves positions outside the read-back untouched; those then
    // read as depth 0.
    out.zero();
    copyClippedPatch(mReadBackDepth, topLeft, out);
}

namespace {

void createPrerenderTexture(unsigned int& name, const char* label, CVD::ImageRef size)
{
    GLObjectRegistry::genTextures(1, &name, label);
    glBindTexture(GL_TEXTURE_2D, name);
    // Allocates storage without contents; the blit in savePrerenderedScene fills it.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    setTextureClampNearest();
    glBindTexture(GL_TEXTURE_2D, 0);
}

// The target is a parameter because the same framebuffer object is written as the draw side when
// saving and read as the read side when restoring.
void attachPrerenderTargets(GLenum target, unsigned int color, unsigned int plainDepth, unsigned int depth)
{
    glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, plainDepth, 0);
    glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
}

// Colour of attachment 0 to attachment 0, then colour of attachment 1 with
// the depth buffer to attachment 1, over the whole rectangle.
void blitBothAttachments(CVD::ImageRef size)
{
    const int w = size.x, h = size.y;
    // A blit reads one colour buffer and writes it to every enabled draw buffer, so the two
    // attachments need a pass each. Depth goes along once, and blitting it requires GL_NEAREST.
    // The read and draw buffer selections are left changed for the caller to restore.
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glReadBuffer(GL_COLOR_ATTACHMENT1);
    glDrawBuffer(GL_COLOR_ATTACHMENT1);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
}

void restoreDrawBuffers(GLint drawBuffer0, GLint drawBuffer1)
{
    // Puts back at most two draw buffers; GL_NONE in the second slot means a single one was
    // active.
    if (drawBuffer1 != GL_NONE) {
        const GLenum buffers[2] = {static_cast<GLenum>(drawBuffer0), static_cast<GLenum>(drawBuffer1)};
        glDrawBuffers(2, buffers);
    } else {
        glDrawBuffer(static_cast<GLenum>(drawBuffer0));
    }
}

} // namespace

void SceneRenderer::savePrerenderedScene()
{
    // The targets are made on the first save and reused until released, at the size recorded in
    // mPrerenderSize, which both blit directions use.
    if (mPrerenderColor == kNoName) {
        releasePrerenderTargets();
        createPrerenderTexture(mPrerenderColor, "SceneRenderer: Pre-rendered scene colors", mViewSize);
        createPrerenderTexture(mPrerenderPlainDepth, "SceneRenderer: Pre-rendered scene plain depth", mViewSize);
        GLObjectRegistry::genRenderbuffers(1, &mPrerenderDepthBuffer,
                                           "SceneRenderer: Pre-rendered scene depth buffer");
        glBindRenderbuffer(GL_RENDERBUFFER, mPrerenderDepthBuffer);
        // GL blits depth only between equal formats, so the framebuffer drawn to must have a
        // 24-bit depth buffer as well.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, mViewSize.x, mViewSize.y);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        mPrerenderSize = mViewSize;
    }
    GLint drawFbo = 0, drawBuffer0 = 0, drawBuffer1 = 0, readBuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
    glGetIntegerv(GL_DRAW_BUFFER0, &drawBuffer0);
    glGetIntegerv(GL_DRAW_BUFFER1, &drawBuffer1);
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);

    // Only the draw side is switched, so the blit reads from whatever framebuffer is bound for
    // reading, which must hold the finished scene.
    mPrerenderFbo.bind("SceneRenderer mPrerenderFBO", GL_DRAW_FRAMEBUFFER);
    attachPrerenderTargets(GL_DRAW_FRAMEBUFFER, mPrerenderColor, mPrerenderPlainDepth, mPrerenderDepthBuffer);
    blitBothAttachments(mPrerenderSize);

    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFbo));
    restoreDrawBuffers(drawBuffer0, drawBuffer1);
    glReadBuffer(static_cast<GLenum>(readBuffer));
}

void SceneRenderer::restorePrerenderedScene()
{
    // Without an earlier save the target is left as it is.
    if (mPrerenderColor == kNoName)
        return;
    GLint readFbo = 0, drawBuffer0 = 0, drawBuffer1 = 0, readBuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
    glGetIntegerv(GL_DRAW_BUFFER0, &drawBuffer0);
    glGetIntegerv(GL_DRAW_BUFFER1, &drawBuffer1);
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);

    mPrerenderFbo.bind("SceneRenderer mPrerenderFBO", GL_READ_FRAMEBUFFER);
    attachPrerenderTargets(GL_READ_FRAMEBUFFER, mPrerenderColor, mPrerenderPlainDepth, mPrerenderDepthBuffer);
    blitBothAttachments(mPrerenderSize);

    restoreDrawBuffers(drawBuffer0, drawBuffer1);
    // Later steps of the same frame read the scene through the read
    // framebuffer; leaving the copy bound would hand them stale pixels.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFbo));
    // Must follow the rebind: the read buffer belongs to the bound read framebuffer, so setting it
    // earlier would alter the copy's selection instead.
    glReadBuffer(static_cast<GLenum>(readBuffer));
}

void SceneRenderer::releasePrerenderTargets()
{
    releaseTextureName(mPrerenderColor);
    releaseTextureName(mPrerenderPlainDepth);
    if (mPrerenderDepthBuffer != kNoName) {
        // Only queued here; resetting the name keeps a second call from queueing it twice.
        renderBufferRegistry.queueForDeletion(1, &mPrerenderDepthBuffer);
        mPrerenderDepthBuffer = kNoName;
    }
}

// The orthographic branch uses frustum and mViewPose and ignores cameraMatrix; the perspective
// branch does the reverse, so cameraMatrix must already combine pose and intrinsics. A true result
// does not mean that the pixel lies inside the view or the point in front of the camera.
bool SceneRenderer::projectPointToView(const TooN::Vector<3, double>& point, bool orthographic,
                                       const FrustumParameters& frustum, const GlMatrix4& cameraMatrix,
                                       CVD::ImageRef& pixel, TooN::Vector<4, double>& viewPoint) const
{
    if (orthographic) {
        // The same widening of the near-plane window as in computeProjection, so that picked
        // pixels agree with a fully orthographic drawing.
        const double s = mOrbitDistance / frustum.nearPlane;
        const double left = frustum.left * s, right = frustum.right * s;
        const double bottom = frustum.bottom * s, top = frustum.top * s;
        const TooN::Vector<3, double> v = mViewPose * point;
        pixel.x = static_cast<int>((v[0] - left) / (right - left) * mViewSize.x);
        pixel.y = static_cast<int>((v[1] - bottom) / (top - bottom) * mViewSize.y);
        viewPoint = TooN::makeVector(v[0], v[1], v[2], 1.0);
        return true;
    }
    double c[4];
    for (int row = 0; row < 4; ++row)
        c[row] = cameraMatrix[row] * point[0] + cameraMatrix[4 + row] * point[1] + cameraMatrix[8 + row] * point[2]
                 + cameraMatrix[12 + row];
    viewPoint = TooN::makeVector(c[0], c[1], c[2], c[3]);
    // The third component is the divisor: c = (640, 360, 2, 1) gives pixel (320, 180).
    const double u = (c[0] / c[3]) / (c[2] / c[3]);
    const double v = (c[1] / c[3]) / (c[2] / c[3]);
    // A zero depth gives infinity or NaN, whose conversion to int is undefined. viewPoint is
    // filled in even then.
    if (!std::isfinite(u) || !std::isfinite(v)) {
        pixel = CVD::ImageRef(0, 0);
        return false;
    }
    pixel = CVD::ImageRef(static_cast<int>(std::round(u)), static_cast<int>(std::round(v)));
    return true;
}

void SceneRenderer::clearInterruptRequests()
{
    mRenderInterrupt.store(false);
    mDepthReadBackInterrupt.store(false);
}

namespace {

// Checked before the transfer because glGetTexImage takes no buffer size and writes the whole
// texture; the texture itself must be of view size too.
void requireReadBackTarget(CVD::ImageRef view, CVD::ImageRef image, unsigned int texture)
{
    if (view.x <= 0 || view.y <= 0)
        GS_RAISE_INTERNAL_ERROR("SceneRenderer read-back: the view has no size", 412);
    if (image != view)
        GS_RAISE_INTERNAL_ERROR("SceneRenderer read-back: the read-back image is not of view size", 414);
    if (texture == SceneRenderer::kNoName)
        GS_RAISE_INTERNAL_ERROR("SceneRenderer read-back: no texture to read", 416);
}

void readTexture(unsigned int texture, void* out)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    // Rows are packed without padding, matching the contiguous image memory they are written to.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out);
    glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace

void SceneRenderer::readBackDepth(unsigned int texture)
{
    requireReadBackTarget(mViewSize, mReadBackDepth.size(), texture);
    // Shared by every renderer of the render thread; only its size changes.
    static thread_local CVD::Image<CVD::Rgba<unsigned char>> scratch;
    if (scratch.size() != mViewSize)
        scratch.resize(mViewSize);
    readTexture(texture, scratch.data());
    // The pool splits the rows only when the calling thread runs one.
    ThreadPool* pool = GSGlobals::instance().threadPool();
    // The upper limit matters because the count is passed on as 8 bits, where 256 would become 0.
    // Without a pool a single worker unpacks on the calling thread.
    const int workers = pool ? std::clamp(GSGlobals::instance().workerThreadCount(), 1, 255) : 1;
    CVD::unpackRgbaToDepthParallel(scratch, mReadBackDepth, static_cast<std::uint8_t>(workers),
                                   workers > 1 ? pool : nullptr);
}

// Needs no scratch image, since the pixels are kept as RGBA bytes. Alpha is kept too:
// getColorPatch uses it to tell undrawn pixels.
void SceneRenderer::readBackColor(unsigned int texture)
{
    requireReadBackTarget(mViewSize, mReadBackColor.size(), texture);
    readTexture(texture, mReadBackColor.data());
}
