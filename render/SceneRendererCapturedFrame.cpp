// The scene renderer's operations on one captured frame instead of the key
// frames: the live frame with its fused depth, and a raw frame with extra
// lines for inspection.
#include <GL/glew.h>

#include <string>

#include "core/InternalError.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GlUtilities.h"
#include "gl/GpuCapabilities.h"
#include "gl/shading/CachedGPUBuffers.h"
#include "render/KeyframeDrawing.h"
#include "render/SceneRendererOSX.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraHelper.h"

using namespace scene_draw;

namespace {

// Each of these codes is passed by exactly one check below, so the number in a report tells which
// check failed. Keep them distinct when adding another.
constexpr int kFusedNotInitialised = 720;
constexpr int kFusedTooManyBands = 722;
constexpr int kFusedBandMismatch = 724;
constexpr int kFrameNoLevel = 740;
constexpr int kFrameTooManyBands = 742;
constexpr int kFrameBandMismatch = 744;

// The frame's points go where the frame was seen from: the view pose
// composed with the frame's camera-to-world pose (framePose maps world to
// the frame's camera), into the same matrices the key-frame pass sets.
void setFrameMatrices(ShaderObject& shader, const GlMatrix4& projection, const TooN::SIM3<double>& viewPose,
                      const TooN::SIM3<double>& framePose)
{
    setPointMatrices(shader, projection, rigidMatrix(viewPose * framePose.inverse()));
}

// Leaves the texture bound on the active unit, which both callers rely on for their colour input.
// With define false the storage must already exist at the image's size, because the texels are
// then overwritten in place.
void uploadRgb(unsigned int texture, const CVD::Image<CVD::Rgb<unsigned char>>& image, bool define)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    // Rows hold 3 bytes per pixel without padding: 641 pixels make 1923 bytes, and under GL's
    // default alignment of 4 each row would be read as 1924, shearing the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (define) {
        setTextureClampLinear();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, image.size().x, image.size().y, 0, GL_RGB, GL_UNSIGNED_BYTE,
                     image.data());
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.size().x, image.size().y, GL_RGB, GL_UNSIGNED_BYTE,
                        image.data());
    }
}

} // namespace

// Common start of drawFusedCframe and drawFrameToFbo: a plain perspective projection, then both
// textures of the target attached to mFbo and cleared. mFbo stays bound, so the caller has to
// unbind it when done. The depth renderbuffer has the size last given to resize, so the target's
// textures are expected to have that size too.
void SceneRendererOSX::bindCapturedFrameTarget(SceneDrawSource& source, const SceneRenderTarget& target)
{
    glUseProgram(0);
    setupProjection(0.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_RESCALE_NORMAL);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    // drawDebugScene reads this later in the same frame to place a camera glyph.
    mSceneTransform = source.coordinateTransform;
    mFbo.bind("SceneRendererOSX mFbo", GL_FRAMEBUFFER);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.colorTexture, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, target.plainDepthTexture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mDepthBuffer);
    const GLenum both[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glDrawBuffers(2, both);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Draws one point per pixel of the camera's level 1 grid, with depth sampled from
// fusedDepthTexture. On return framebuffer 0 is bound, not the one the caller had, so a caller
// that goes on drawing must bind its own again.
void SceneRendererOSX::drawFusedCframe(SceneDrawSource& source, const CVD::Image<CVD::Rgb<unsigned char>>& colorImage,
                                       BasicCameraHelper& cameraHelper, const TooN::SIM3<double>& framePose,
                                       unsigned int fusedDepthTexture, const SceneRenderTarget& target)
{
    if (!mInitialised)
        GS_RAISE_INTERNAL_ERROR("SceneRendererOSX::drawFusedCframe: the renderer is not initialised",
                                kFusedNotInitialised);
    bindCapturedFrameTarget(source, target);
    glDisable(GL_BLEND);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glEnable(GL_TEXTURE_2D);
    ShaderObject& shader = mQuinceShader;
    // In another engine mode no points are drawn and the target stays cleared to zero.
    if (source.engineMode == 1) {
        // One colour texture for the process, refilled each call.
        static unsigned int rgbTexture = kNoName;
        static CVD::ImageRef rgbSize;
        // Storage is defined on the first call and whenever the image size changes. A second 640 x
        // 480 image after a first one only refills the existing texels.
        const bool define = rgbTexture == kNoName || rgbSize != colorImage.size();
        if (rgbTexture == kNoName)
            GLObjectRegistry::genTextures(1, &rgbTexture, "SceneRendererOSX::drawFusedCframe() rgbTex");
        glActiveTexture(GL_TEXTURE0);
        uploadRgb(rgbTexture, colorImage, define);
        rgbSize = colorImage.size();

        const BasicCamera& camera = *cameraHelper.camera;
        // Level 1 halves both sides: a 640 x 480 camera gives 320 x 240 = 76800 points, which at
        // 65536 vertices per buffer need 2 bands.
        const CVD::ImageRef grid = levelImageSize(camera, 1);
        const int bands = gridBandCount(grid, GpuCapabilities::instance().maxVerticesPerBuffer);
        if (bands > kMaxBands)
            GS_RAISE_INTERNAL_ERROR_DETAIL("Captured frame needs more than 24 bands", kFusedTooManyBands,
                                           std::to_string(bands));
        const bool linear = camera.isDistortionFree();
        shader.selectCompileTimeConstant(kConstLinear, linear ? 1 : 0);
        // The constants choose the program variant, so they are set before bind. Value 2 goes with
        // the depth texture on unit 1, and the band loop therefore feeds no depth attribute;
        // drawFrame uses 0 and feeds one.
        shader.selectCompileTimeConstant(kConstDepthSource, 2);
        shader.selectCompileTimeConstant(kConstColouring, 0);
        shader.selectCompileTimeConstant(kConstDistance, 0);
        shader.bind();
        shader.setUniformFloat(kUniformPointSize, 1.0f, false);
        shader.setUniformBool(kUniformHighlighted, false, false);
        shader.setUniformInt(kUniformColourTexture, 0, false);
        shader.setUniformFloat(kUniformDepthScale, kDepthPackingScale, false);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, fusedDepthTexture);
        glActiveTexture(GL_TEXTURE0);
        shader.setUniformInt(kUniformDepthTexture, 1, false);
        // The view pose is rigid; scale 1 turns it into a similarity that can be composed with
        // framePose.
        setFrameMatrices(shader, mProjection, TooN::SIM3<double>(mViewPose.get_rotation(), mViewPose.get_translation(), 1.0),
                         framePose);
        if (linear)
            setPinholeUniforms(shader, camera, 1, grid);
        GridSources sources;
        // A buffer count other than bands means that the cache split the grid differently, and
        // points would be paired with the wrong rows.
        if (!gatherGridSources(linear, grid, bands, &cameraHelper, 1, sources))
            GS_RAISE_INTERNAL_ERROR("Cached grid buffers do not match the band plan", kFusedBandMismatch);
        for (int i = 0; i < bands; ++i) {
            feedGridSources(shader, linear, sources, i);
            shader.drawArrays(GL_POINTS, 0, bandRows(grid.y, bands, i) * grid.x);
        }
        shader.disableAttributes();
    }
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Draws the frame and the debug lines into the target, then shows the target's colour on the
// default framebuffer. mProjection is left holding the matrix of the screen quad, so whatever
// draws the scene next must call setupProjection first, as bindCapturedFrameTarget and drawScene
// do.
void SceneRendererOSX::drawFrameToFbo(SceneDrawSource& source, const CVD::Image<unsigned short>& depthImage,
                                      const CVD::Image<CVD::Rgb<unsigned char>>& colorImage,
                                      BasicCameraHelper& cameraHelper, const TooN::SIM3<double>& framePose,
                                      const SceneRenderTarget& target)
{
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    bindCapturedFrameTarget(source, target);
    const TooN::SIM3<double> viewPose(mViewPose.get_rotation(), mViewPose.get_translation(), 1.0);
    drawFrame(source, viewPose, depthImage, colorImage, cameraHelper, framePose);
    drawDebugScene(source, viewPose);

    // The target has to be unbound before its colour texture is sampled: reading a texture that is
    // attached to the framebuffer being drawn gives undefined results in GL.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // The flip puts y = 0 of the quad at the top of the window.
    setupScreenPass(true);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, target.colorTexture);
    ShaderObject& shader = mNormalizeShader;
    shader.bind();
    shader.setUniformInt(kUniformColourTexture, 0, false);
    // setupScreenPass has just made mModelView the identity, so this product equals mProjection.
    const GlMatrix4 screen = multiply(mProjection, mModelView);
    shader.setUniformMatrix(kUniformScreen, screen.data(), 4, false);
    mScreenQuad.draw(shader, GL_TRIANGLE_STRIP);
    glBindTexture(GL_TEXTURE_2D, 0);
    glEnable(GL_DEPTH_TEST);
    glUseProgram(0);
    shader.disableAttributes();
}

// Draws one point per pixel of depthImage, feeding the depth straight from the image's memory. The
// colour texture lives only for this call. Expects the framebuffer and mProjection to be set
// already, which bindCapturedFrameTarget does.
void SceneRendererOSX::drawFrame(SceneDrawSource&, const TooN::SIM3<double>& viewPose,
                                 const CVD::Image<unsigned short>& depthImage,
                                 const CVD::Image<CVD::Rgb<unsigned char>>& colorImage,
                                 BasicCameraHelper& cameraHelper, const TooN::SIM3<double>& framePose)
{
    glDisable(GL_BLEND);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glEnable(GL_TEXTURE_2D);
    glDepthFunc(GL_LESS);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    unsigned int rgbTexture = kNoName;
    GLObjectRegistry::genTextures(1, &rgbTexture, "SceneRendererOSX::drawFrame() rgbTex");
    glActiveTexture(GL_TEXTURE0);
    uploadRgb(rgbTexture, colorImage, true);

    const BasicCamera& camera = *cameraHelper.camera;
    // The level is found from the size of the depth image: with a 640 x 480 camera a 320 x 240
    // image is level 1. The intrinsics and the cached rays below have to belong to that same
    // level.
    int level = -1;
    for (int l = 0; l < BasicCameraHelper::kLevels; ++l)
        if (levelImageSize(camera, l) == depthImage.size()) {
            level = l;
            break;
        }
    if (level < 0) {
        // Only this local variable holds the texture's name, so it is released before each raise
        // from here on; otherwise a failed call would leak the texture.
        releaseTextureName(rgbTexture);
        GS_RAISE_INTERNAL_ERROR("The depth image matches no level of the frame's camera", kFrameNoLevel);
    }
    const CVD::ImageRef grid = depthImage.size();
    const int bands = gridBandCount(grid, GpuCapabilities::instance().maxVerticesPerBuffer);
    const bool linear = camera.isDistortionFree();
    if (bands > kMaxBands) {
        releaseTextureName(rgbTexture);
        GS_RAISE_INTERNAL_ERROR_DETAIL("Captured frame needs more than 24 bands", kFrameTooManyBands,
                                       std::to_string(bands));
    }
    ShaderObject& shader = mQuinceShader;
    shader.selectCompileTimeConstant(kConstLinear, linear ? 1 : 0);
    // Depth comes as a vertex attribute here, set band by band below.
    shader.selectCompileTimeConstant(kConstDepthSource, 0);
    shader.selectCompileTimeConstant(kConstColouring, 0);
    shader.selectCompileTimeConstant(kConstDistance, 0);
    shader.bind();
    shader.setUniformFloat(kUniformPointSize, 1.0f, false);
    // The frame is drawn highlighted, in translucent green.
    shader.setUniformBool(kUniformHighlighted, true, false);
    shader.setUniformInt(kUniformColourTexture, 0, false);
    shader.setUniformFloat(kUniformDepthScale, kDepthPackingScale, false);
    setFrameMatrices(shader, mProjection, viewPose, framePose);
    if (linear)
        setPinholeUniforms(shader, camera, level, grid);
    GridSources sources;
    if (!gatherGridSources(linear, grid, bands, &cameraHelper, level, sources)) {
        releaseTextureName(rgbTexture);
        GS_RAISE_INTERNAL_ERROR("Cached grid buffers do not match the band plan", kFrameBandMismatch);
    }
    for (int i = 0; i < bands; ++i) {
        // First pixel of the band: with 320 columns and first row 120 the offset is 38400. GL
        // reads this memory during drawArrays, so depthImage has to stay unchanged until then.
        const unsigned short* rows = depthImage.data() + std::size_t(bandFirstRow(grid.y, bands, i)) * grid.x;
        shader.setAttributeArray(kAttribDepth, 1, GL_UNSIGNED_SHORT, false, 0, rows);
        feedGridSources(shader, linear, sources, i);
        shader.drawArrays(GL_POINTS, 0, bandRows(grid.y, bands, i) * grid.x);
    }
    shader.disableAttributes();
    releaseTextureName(rgbTexture);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisable(GL_TEXTURE_2D);
    glLineWidth(2.0f);
    glUseProgram(0);
    // The lines below go through the fixed-function pipeline, which knows nothing of the matrices
    // given to the program, so the view pose is loaded again here.
    glLoadIdentity();
    applyPoseToGlMatrix(TooN::SE3<double>(viewPose.get_rotation(), viewPose.get_translation()));
    if (mDebugGeometry) {
        // Translation, rotation and scale are multiplied in that order, which equals the frame's
        // camera-to-world pose; the lines can then be given in the frame's own coordinates.
        const TooN::SIM3<double> toWorld = framePose.inverse();
        glPushMatrix();
        const TooN::Vector<3, double> t = toWorld.get_translation();
        glTranslated(t[0], t[1], t[2]);
        applyRotationToGlMatrix(TooN::SE3<double>(toWorld.get_rotation(), TooN::makeVector(0.0, 0.0, 0.0)));
        glScaled(toWorld.get_scale(), toWorld.get_scale(), toWorld.get_scale());
        glColor3f(1.0f, 0.0f, 1.0f);
        glBegin(GL_LINES);
        for (int axis = 0; axis < 3; ++axis) {
            glVertex3d(0, 0, 0);
            glVertex3d(axis == 0 ? 100 : 0, axis == 1 ? 100 : 0, axis == 2 ? 100 : 0);
        }
        glEnd();
        glPopMatrix();
    }
}

namespace {

// A camera glyph: the frustum of a camera of the given size, apex at the
// camera centre, drawn at a camera-to-world pose.
void drawCameraGlyph(const TooN::SIM3<double>& toWorld, double size)
{
    // Half extents of the far rectangle: size 150 gives w = 90 and h = 67.5, a rectangle of 180 x
    // 135 at distance 150.
    const double w = 0.6 * size, h = 0.45 * size;
    const TooN::Vector<3, double> apex = toWorld * TooN::makeVector(0.0, 0.0, 0.0);
    const TooN::Vector<3, double> corners[4] = {
        toWorld * TooN::makeVector(-w, -h, size), toWorld * TooN::makeVector(w, -h, size),
        toWorld * TooN::makeVector(w, h, size), toWorld * TooN::makeVector(-w, h, size)};
    glBegin(GL_LINES);
    // Each turn draws the edge from the apex to corner i and the side from corner i to the next;
    // the modulo joins corner 3 to corner 0.
    for (int i = 0; i < 4; ++i) {
        const auto& a = corners[i];
        const auto& b = corners[(i + 1) % 4];
        glVertex3d(apex[0], apex[1], apex[2]);
        glVertex3d(a[0], a[1], a[2]);
        glVertex3d(a[0], a[1], a[2]);
        glVertex3d(b[0], b[1], b[2]);
    }
    glEnd();
}

} // namespace

// The GL state is set before the test of mDebugGeometry, so blending and line smoothing are on
// after the call even when no line was drawn; drawFrameToFbo turns blending off again.
void SceneRendererOSX::drawDebugScene(SceneDrawSource& source, const TooN::SIM3<double>& viewPose)
{
    glUseProgram(0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    applyPoseToGlMatrix(TooN::SE3<double>(viewPose.get_rotation(), viewPose.get_translation()));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_TEXTURE_2D);
    if (!mDebugGeometry)
        return;
    glLineWidth(1.5f);
    glBegin(GL_LINES);
    // Each world axis fades from opaque at the origin to alpha 0 at 10000, which shows only
    // because blending is on.
    for (int axis = 0; axis < 3; ++axis) {
        glColor4f(0.8f, 0.8f, 0.8f, 1.0f);
        glVertex3d(0, 0, 0);
        glColor4f(0.8f, 0.8f, 0.8f, 0.0f);
        glVertex3d(axis == 0 ? 10000 : 0, axis == 1 ? 10000 : 0, axis == 2 ? 10000 : 0);
    }
    glEnd();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // The glyph's corners are transformed on the CPU, so the matrix in GL needs to hold only the
    // view pose.
    drawCameraGlyph(mSceneTransform, 150.0);
    // These poses map world to camera; the inverse places the glyph, and its translation is the
    // camera centre that the line from the origin ends at.
    for (const TooN::SIM3<double>& pose : source.debugPoses) {
        glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
        drawCameraGlyph(pose.inverse(), 120.0);
        const TooN::Vector<3, double> centre = pose.inverse().get_translation();
        glBegin(GL_LINES);
        glVertex3d(0, 0, 0);
        glVertex3d(centre[0], centre[1], centre[2]);
        glEnd();
    }
}
