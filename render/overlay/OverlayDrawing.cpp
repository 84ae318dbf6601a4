// The live overlay: background, quality layer, plane highlight,
// relocalisation view, warning vignette, centre cross and AprilTags.
#include <GL/glew.h>

#include <cmath>
#include <string>

#include "core/InternalError.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GlStateSnapshot.h"
#include "gl/GlUtilities.h"
#include "gl/shading/CachedGPUBuffers.h"
#include "render/AprilTagRenderer.h"
#include "render/CaptureShaderSources.h"
#include "render/SceneRenderer.h"
#include "render/ShadersForCapturing.h"
#include "render/overlay/OverlayAndFusionOSX.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraGeometry.h"
#include "sensors/CameraHelper.h"

namespace {

// Stands for "no GL object yet"; the passes test names against it before use, and bindUnit turns
// it into an unbind.
constexpr unsigned int kNoName = AsyncGpuTransferInterface::kNoName;
constexpr float kNoDataColour[3] = {245.0f / 255.0f, 59.0f / 255.0f, 229.0f / 255.0f};

// Leaves the given unit active, so a later glBindTexture acts on that unit. The sentinel maps to
// texture 0 because its raw value is not a usable texture name.
void bindUnit(int unit, unsigned int texture)
{
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, texture == kNoName ? 0 : texture);
}

void createQualityTexture(unsigned int& name, const char* label, CVD::ImageRef size, GLint internalFormat,
                          GLenum format, GLenum type)
{
    createClampNearestTexture(name, label, size.x, size.y, internalFormat, format, type);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Camera frame (x right, y down, z forward, mm) to clip space, so that image
// row 0 lands at the bottom of the target and the quality texture's rows
// follow the camera image's.
GlMatrix4 cameraProjection(const std::array<double, 6>& f)
{
    // The depth row maps z = n to -1 and z = far to +1 after the divide by w, and p[11] makes w
    // equal to z. For y, image row 0 has y/z = -t/n, which gives (-2t + t + b) / (t - b) = -1, the
    // bottom edge.
    const double l = f[0], r = f[1], b = f[2], t = f[3], n = f[4], far = f[5];
    GlMatrix4 p{};
    p[0] = static_cast<float>(2 * n / (r - l));
    p[8] = static_cast<float>(-(r + l) / (r - l));
    p[5] = static_cast<float>(2 * n / (t - b));
    p[9] = static_cast<float>((t + b) / (t - b));
    p[10] = static_cast<float>((far + n) / (far - n));
    p[14] = static_cast<float>(-2 * far * n / (far - n));
    p[11] = 1.0f;
    return p;
}

// What drawOverlay restores, whatever its passes do or throw: the captured
// snapshot plus the viewport, program, texture unit and fixed-function
// matrices the tag pass sets.
class OverlayStateGuard {
public:
    // Only the current matrices are read, not pushed, so the guard uses no matrix stack space and
    // an early exit from a pass cannot unbalance the stacks.
    OverlayStateGuard()
    {
        snapshot_.capture();
        glGetIntegerv(GL_VIEWPORT, viewport_);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture_);
        glGetFloatv(GL_PROJECTION_MATRIX, projection_);
        glGetFloatv(GL_MODELVIEW_MATRIX, modelView_);
    }
    ~OverlayStateGuard()
    {
        // The snapshot goes back first so that the values read separately have the last word. The
        // texture unit is set at the very end for the same reason, and the matrix mode ends as
        // GL_MODELVIEW.
        snapshot_.apply();
        glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
        glUseProgram(static_cast<GLuint>(program_));
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection_);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(modelView_);
        glActiveTexture(static_cast<GLenum>(activeTexture_));
    }
    // A copy would restore the same state a second time, at the end of some other scope.
    OverlayStateGuard(const OverlayStateGuard&) = delete;
    OverlayStateGuard& operator=(const OverlayStateGuard&) = delete;

private:
    GlStateSnapshot snapshot_;
    GLint viewport_[4] = {0, 0, 0, 0};
    GLint program_ = 0;
    GLint activeTexture_ = GL_TEXTURE0;
    GLfloat projection_[16] = {};
    GLfloat modelView_[16] = {};
};

} // namespace

// Builds what the passes draw with. It needs a current GL context and must run before the first
// drawOverlay, since the passes use the quads, the quality textures and mTagRenderer without
// checking that they exist.
void OverlayAndFusionOSX::createOverlayResources()
{
    mMeshDepth.loadShader(capture_glsl::meshDepthVertex(), capture_glsl::meshDepthFragment());
    mMeshDepth.mapCompileTimeConstant("HAVE_TANGENTIAL", ShadersForCapturing::kHaveTangential);
    registerCaptureKeys(mMeshDepth);

    // The corners are in triangle strip order, (0,0), (0,1), (1,0), (1,1), so two triangles cover
    // the unit square that fullViewport's projection stretches over the output. Sorting them
    // around the square would break the strip.
    const float corners[4][5] = {{0, 0, 0.168f, 0.137f, 0.42f},
                                 {0, 1, 0.25f, 0.137f, 0.42f},
                                 {1, 0, 0.043f, 0.235f, 0.451f},
                                 {1, 1, 0.08f, 0.08f, 0.08f}};
    for (const auto& c : corners) {
        mBackgroundQuad.addVertex(c[0], c[1], 0, c[0], c[1], c[2], c[3], c[4]);
        mFlatQuad.append(c[0], c[1], 0);
    }
    for (int k = 0; k < 4; ++k)
        mFlatQuad.color[k] = 1.0f;

    // Two-tone outline of a plus sign at the centre: arms 20/640 of the
    // width and 20/480 of the height long, 4/640 and 4/480 wide.
    const float white[8][2] = {{0.53125f, 0.495833f},  {0.503125f, 0.495833f}, {0.503125f, 0.495833f},
                               {0.503125f, 0.458333f}, {0.46875f, 0.504166f},  {0.496875f, 0.504166f},
                               {0.496875f, 0.504166f}, {0.496875f, 0.54166f}};
    const float black[8][2] = {{0.496875f, 0.458333f}, {0.496875f, 0.495833f}, {0.496875f, 0.495833f},
                               {0.46875f, 0.495833f},  {0.503125f, 0.54166f},  {0.503125f, 0.504166f},
                               {0.503125f, 0.504166f}, {0.53125f, 0.504166f}};
    for (int k = 0; k < 8; ++k) {
        mCrossWhite.append(white[k][0], white[k][1], 0);
        mCrossBlack.append(black[k][0], black[k][1], 0);
    }
    for (int k = 0; k < 4; ++k)
        mCrossWhite.color[k] = 1.0f;
    // Sets alpha alone; the cross is black only as long as the other three components start at
    // zero.
    mCrossBlack.color[3] = 1.0f;

    mTagRenderer = std::make_unique<AprilTagRenderer>(false, nullptr);
    // createQualityTexture unbinds on whichever unit is active, so unit 0 is chosen first.
    glActiveTexture(GL_TEXTURE0);
    // The quality and depth textures are attached to mFbo together and the result is coloured one
    // to one from the quality, so all three share mQualitySize. One 8-bit channel is enough for
    // the encoded quality; the coloured result has an alpha channel for the later blend.
    createQualityTexture(mArWarpedEncodedQualityTexture, "OverlayAndFusionOSX mArWarpedEncodedQualityTexture",
                         mQualitySize, GL_R8, GL_RED, GL_UNSIGNED_BYTE);
    createQualityTexture(mArDepthBuffer, "OverlayAndFusionOSX mArDepthBuffer", mQualitySize, GL_DEPTH_COMPONENT16,
                         GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT);
    createQualityTexture(mArResultVisTexture, "OverlayAndFusionOSX mArResultVisTexture", mQualitySize, GL_RGBA8,
                         GL_RGBA, GL_UNSIGNED_BYTE);
}

// Turns two opposite image corners into near-plane bounds for cameraProjection. Corner rays of
// (-0.6, -0.45) and (0.6, 0.45) give left -90, right 90, bottom -67.5 and top 67.5 at the near
// distance of 150. Vertical bounds are negated and swapped because image y points down.
// drawOverlay does not call this, so a changed camera needs a new call before the next quality
// pass.
void OverlayAndFusionOSX::setProjectionFromCamera(const BasicCamera& camera)
{
    const CVD::ImageRef size = camera.size;
    const BasicCamera::Vec2f first = camera.unproject(TooN::makeVector(0.0f, 0.0f));
    const BasicCamera::Vec2f last =
        camera.unproject(TooN::makeVector(static_cast<float>(size.x), static_cast<float>(size.y)));
    mFrustum = {150.0 * first[0], 150.0 * last[0], -150.0 * last[1], -150.0 * first[1], 150.0, 75000.0};
}

void OverlayAndFusionOSX::drawOverlay(const OverlayFrame& frame, const BasicCamera& camera,
                                      unsigned int targetFramebuffer)
{
    // Framebuffer 0, the window's own, is refused as well as the sentinel. The check comes before
    // the guard, so a refused call has not touched any GL state.
    if (targetFramebuffer == 0 || targetFramebuffer == kNoName)
        GS_RAISE_INTERNAL_ERROR_DETAIL("OverlayAndFusionOSX::drawOverlay: no target framebuffer",
                                       overlay_lines::kNoTargetFramebuffer, std::to_string(targetFramebuffer));
    // A pass that throws (a key frame's buffers, the tag renderer) must not
    // leave the capture item's GL state changed for the next frame.
    OverlayStateGuard guard;
    drawOverlayPasses(frame, camera, targetFramebuffer);
}

// Runs the passes back to front, each painting over the last. Modes 2 and 3 replace the live
// picture with the relocalisation view; other modes get the background, with the quality layer in
// mode 1 if it is switched on, and then the plane highlight. Vignette and cross follow in every
// mode, tags in mode 1 alone.
void OverlayAndFusionOSX::drawOverlayPasses(const OverlayFrame& frame, const BasicCamera& camera,
                                            unsigned int targetFramebuffer)
{
    const bool quality = frame.mode == 1 && frame.qualityDisplay;
    if (frame.mode == 2 || frame.mode == 3) {
        drawRelocalisationView(frame, targetFramebuffer);
    } else {
        // Must precede the binding of the target: the pass renders into mFbo and leaves it bound.
        if (quality)
            drawQualityPass(frame, camera);
        // Placed before the target is bound, so the picture does not depend on which framebuffer
        // this work leaves behind. It is not reached in modes 2 and 3.
        runScheduledAdfComputations();
        glBindFramebuffer(GL_FRAMEBUFFER, targetFramebuffer);
        // Needed although drawBackground does the same, because that returns early when a live
        // texture is missing, while the quality composite and the plane highlight still read
        // mProjection.
        fullViewport();
        drawBackground();
        if (quality) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            ShaderObject& composite = mShaders->drawAR;
            // The constant picks the shader variant, so it is selected before bind and the
            // uniforms below go to the right one.
            composite.selectCompileTimeConstant(ShadersForCapturing::kUseUniformColor, 0);
            composite.bind();
            bindUnit(0, mArResultVisTexture);
            composite.setUniformMatrix(ShaderObject::kUniformScreenTransform, mProjection.data(), 4, false);
            composite.setUniformInt(24, 0, false);
            composite.setUniformFloat(36, 0.75f, false);
            mQuad.draw(composite, GL_TRIANGLE_STRIP);
            composite.disableAttributes();
            glDisable(GL_BLEND);
        }
        // A fourth component of exactly zero means there is no plane to show; a negative one still
        // draws, hence the absolute value.
        if (frame.estimatePlane && std::abs(frame.planeOverlay[3]) > 0.0f)
            drawPlaneHighlight(frame);
    }
    bindUnit(0, kNoName);
    drawWarningVignette(frame.warningLevel);
    drawCentreCross();

    // Pixel-centred fixed-function state, what the tag renderer draws in.
    glViewport(0, 0, mOutputSize.x, mOutputSize.y);
    // Program 0 hands drawing back to the fixed-function pipeline, which is what makes the
    // matrices below take effect.
    glUseProgram(0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The half-pixel shift puts whole coordinates on pixel centres: with a width of 640, x = 0
    // lands at window position 0.5 and x = 639 at 639.5.
    glOrtho(-0.5, mOutputSize.x - 0.5, -0.5, mOutputSize.y - 0.5, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (frame.mode == 1)
        drawAprilTags(frame, camera);
    // Unit 1 is cleared first so that unit 0 is the active one when the passes end.
    bindUnit(1, kNoName);
    bindUnit(0, kNoName);
}

// Besides the viewport, this resets mProjection, which the passes share, to map the unit square
// onto the whole output. A pass that draws a quad relies on it having run since the projection
// last changed.
void OverlayAndFusionOSX::fullViewport()
{
    glViewport(0, 0, mOutputSize.x, mOutputSize.y);
    mProjection = orthographicMatrix(0, 1, 0, 1, -1, 1);
}

void OverlayAndFusionOSX::drawBackground()
{
    // Without both live textures nothing is drawn and the target keeps its earlier content.
    if (mCframeImageTex == kNoName || mCframeMaskTexForIdle == kNoName)
        return;
    fullViewport();
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // With no array buffer bound, vertex pointers mean client memory; with one bound they would be
    // read as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ShaderObject& background = mShaders->maskedBackground;
    background.bind();
    bindUnit(0, mCframeImageTex);
    bindUnit(1, mCframeMaskTexForIdle);
    background.setUniformInt(24, 0, false);
    background.setUniformInt(25, 1, false);
    // Uniform numbers are slots whose type depends on the shader: 43 is a single float here, 16
    // for an output 640 wide, but a pair in the relocalisation and vignette passes.
    background.setUniformFloat(43, static_cast<float>(mOutputSize.x) / 40.0f, false);
    background.setUniformMatrix(ShaderObject::kUniformScreenTransform, mProjection.data(), 4, false);
    background.setUniformVector(58, kNoDataColour, 3, false);
    mBackgroundQuad.draw(background, GL_TRIANGLE_STRIP);
    background.disableAttributes();
}

// Draws the key-frame meshes with the variant the caller has already bound. Both stages of
// drawQualityPass come through here with the same matrices and meshes, which is what lets the
// second stage compare its depths with those the first one left.
void OverlayAndFusionOSX::drawQualityKeyFrames(const OverlayFrame& frame, ShaderObject& program, int level,
                                               bool depthOnly)
{
    const GlMatrix4 projection = cameraProjection(mFrustum);
    for (const OverlayQualityKeyFrame& keyFrame : frame.qualityKeyFrames) {
        // An incomplete key frame is passed over silently; the others still draw.
        if (keyFrame.helper == nullptr || keyFrame.arDepthVbo == kNoName || keyFrame.arIndexCount <= 0)
            continue;
        const GlMatrix4 modelView = SceneRenderer::similarityToMatrix(keyFrame.toLiveCamera);
        const GlMatrix4 transform = multiplyMatrices(projection, modelView);
        program.setUniformMatrix(ShaderObject::kUniformScreenTransform, transform.data(), 4, false);
        program.setUniformMatrix(16, modelView.data(), 4, false);
        const std::uint32_t* coordinates = nullptr;
        keyFrame.helper->nccVertexBuffers(level, 0, coordinates);
        const unsigned int* texCoords = nullptr;
        // Position, depth and texture coordinate are fetched with one shared index, so all three
        // buffers must describe the same grid. An image of 640x480 at level 3 gives 80x60, or 4800
        // vertices, well inside the range of the 16-bit indices; the full 307200 would not fit.
        CachedGPUBuffers::instance().getTextureCoordinateVbo(
            CVD::ImageRef(keyFrame.imageSize.x >> level, keyFrame.imageSize.y >> level), 0, texCoords);
        program.setAttributeBuffer(3, 2, GL_FLOAT, false, 0, coordinates[0], 0);
        program.setAttributeBuffer(1, 1, GL_UNSIGNED_SHORT, false, 0, keyFrame.arDepthVbo, 0);
        program.setAttributeBuffer(8, 2, GL_FLOAT, false, 0, texCoords[0], 0);
        // The depth stage leaves unit 0 alone, as it needs no fusion information.
        if (!depthOnly)
            bindUnit(0, keyFrame.fusionInfo != kNoName ? keyFrame.fusionInfo : mDefaultFusionInfoTexnum);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, keyFrame.arIndexVbo);
        program.drawElements(GL_TRIANGLES, keyFrame.arIndexCount, GL_UNSIGNED_SHORT, nullptr);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    program.disableAttributes();
}

// Works off screen in three stages that hand over through textures: nearest depth, best quality
// per pixel, then colouring into mArResultVisTexture, which drawOverlayPasses blends over the
// background. Leaves mFbo bound, so the caller must bind its own target afterwards.
void OverlayAndFusionOSX::drawQualityPass(const OverlayFrame& frame, const BasicCamera& camera)
{
    mFbo.bind("OverlayAndFusionOSX mFbo", GL_FRAMEBUFFER);
    // One level, chosen from the live camera's size, serves all key frames.
    const int level = pyramidLevelForSize(camera.size, CVD::ImageRef(80, 60));
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mArWarpedEncodedQualityTexture, 0);
    // mFbo is shared with other passes, so an attachment left by one of them is removed before
    // drawing.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, mArDepthBuffer, 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, mQualitySize.x, mQualitySize.y);

    // Depth pass: the nearest key-frame surface per pixel.
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    // Clockwise triangles count as front faces here and the rest are culled. Both settings are
    // undone after the quality stage, or the later quads could vanish.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    ShaderObject& info = mShaders->infoAR;
    info.selectCompileTimeConstant(ShadersForCapturing::kDepthOnly, 1);
    info.bind();
    // These two values agree with mFrustum: its near distance is 150 and 75000 / 150 = 500. Keep
    // them in step with setProjectionFromCamera.
    info.setUniformFloat(57, std::log(500.0f), false);
    info.setUniformFloat(56, 150.0f, false);
    drawQualityKeyFrames(frame, info, level, true);

    // Quality proper: only the surfaces that won, nudged toward the camera,
    // pass; the image keeps the best quality per pixel.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // GL_MAX keeps the larger value, so 0.4 and 0.7 on one pixel give 0.7 whichever key frame is
    // drawn first. It ignores the blend factors.
    glBlendEquation(GL_MAX);
    glBlendFunc(GL_ONE, GL_ONE);
    // Clears colour only. The depth just laid down must survive, while any colour from the first
    // stage would otherwise win the maximum.
    glClear(GL_COLOR_BUFFER_BIT);
    info.selectCompileTimeConstant(ShadersForCapturing::kDepthOnly, 0);
    info.bind();
    // Uniform values belong to a program, so the ones set for the depth variant are sent again to
    // this one.
    info.setUniformFloat(57, std::log(500.0f), false);
    info.setUniformFloat(56, 150.0f, false);
    info.setUniformFloat(38, 30.0f, false);
    info.setUniformFloat(39, 2000.0f, false);
    info.setUniformFloat(63, 510.0f, false);
    info.setUniformFloat(49, 5900.0f, false);
    info.setUniformInt(24, 0, false);
    drawQualityKeyFrames(frame, info, level, false);

    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // Later passes set only blend factors, so a leftover GL_MAX would turn their alpha blending
    // into a maximum.
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ZERO);

    // Colouring into the result texture.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mArResultVisTexture, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glClear(GL_COLOR_BUFFER_BIT);
    fullViewport();
    // Comes after fullViewport, which is called here for mProjection alone and sets the output's
    // viewport rather than the texture's.
    glViewport(0, 0, mQualitySize.x, mQualitySize.y);
    bindUnit(0, mArWarpedEncodedQualityTexture);
    ShaderObject& colouring = mShaders->visAR;
    colouring.bind();
    colouring.setUniformInt(24, 0, false);
    colouring.setUniformMatrix(ShaderObject::kUniformScreenTransform, mProjection.data(), 4, false);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    mQuad.draw(colouring, GL_TRIANGLE_STRIP);
    colouring.disableAttributes();
}

// Expects the target bound and mProjection set by an earlier fullViewport. Blending is switched on
// for the tint and off again at the end.
void OverlayAndFusionOSX::drawPlaneHighlight(const OverlayFrame& frame)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ShaderObject& plane = mShaders->planeOverlay;
    plane.bind();
    bindUnit(0, mCframeImageTex);
    bindUnit(1, mCframePlaneWeightsTex);
    plane.setUniformInt(24, 0, false);
    plane.setUniformInt(25, 1, false);
    plane.setUniformMatrix(ShaderObject::kUniformScreenTransform, mProjection.data(), 4, false);
    const float colour[3] = {0.59f, 0.25f, 0.9f};
    plane.setUniformVector(ShaderObject::kUniformColor, colour, 3, false);
    plane.setUniformVector(40, frame.planeOverlay.data(), 4, false);
    mQuad.draw(plane, GL_TRIANGLE_STRIP);
    plane.disableAttributes();
    glDisable(GL_BLEND);
}

// Binds and clears the target itself, as drawOverlayPasses skips its own binding in modes 2 and 3.
void OverlayAndFusionOSX::drawRelocalisationView(const OverlayFrame& frame, unsigned int targetFramebuffer)
{
    glBindFramebuffer(GL_FRAMEBUFFER, targetFramebuffer);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    fullViewport();
    // An empty guidance image is not uploaded, so the texture from an earlier frame, if there is
    // one, is shown again.
    if (frame.guidance.data() != nullptr && frame.guidance.size().x > 0 && frame.guidance.size().y > 0)
        uploadRelocGuidanceImage(frame.guidance);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ShaderObject& reloc = mShaders->relocImages;
    reloc.bind();
    bindUnit(0, mCframeImageTex);
    bindUnit(1, mRelocGuidanceImageTex);
    reloc.setUniformInt(24, 0, false);
    reloc.setUniformInt(25, 1, false);
    // The single input that tells the shader resuming (1) from relocalising (0).
    reloc.setUniformFloat(36, frame.mode == 3 ? 1.0f : 0.0f, false);
    reloc.setUniformMatrix(ShaderObject::kUniformScreenTransform, mProjection.data(), 4, false);
    const float size[2] = {static_cast<float>(mOutputSize.x), static_cast<float>(mOutputSize.y)};
    const float origin[2] = {0.0f, 0.0f};
    reloc.setUniformVector(43, size, 2, false);
    reloc.setUniformVector(55, origin, 2, false);
    reloc.setUniformVector(58, kNoDataColour, 3, false);
    mBackgroundQuad.draw(reloc, GL_TRIANGLE_STRIP);
    reloc.disableAttributes();
}

// Drawn at every strength, zero included; the value goes to the shader unchanged. It sets up the
// depth, culling and blend state it needs, because it follows either the live picture or the
// relocalisation view.
void OverlayAndFusionOSX::drawWarningVignette(float strength)
{
    fullViewport();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ShaderObject& radiation = mShaders->radiation;
    radiation.bind();
    radiation.setUniformMatrix(ShaderObject::kUniformScreenTransform, mProjection.data(), 4, false);
    const float size[2] = {static_cast<float>(mOutputSize.x), static_cast<float>(mOutputSize.y)};
    const float origin[2] = {0.0f, 0.0f};
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    radiation.setUniformVector(43, size, 2, false);
    radiation.setUniformVector(55, origin, 2, false);
    radiation.setUniformVector(58, red, 4, false);
    radiation.setUniformFloat(36, strength, false);
    mFlatQuad.draw(radiation, GL_TRIANGLE_STRIP);
    radiation.disableAttributes();
    glDisable(GL_BLEND);
}

void OverlayAndFusionOSX::drawCentreCross()
{
    fullViewport();
    ShaderObject& flat = mShaders->unicolorRecovery;
    flat.bind();
    glDisable(GL_DEPTH_TEST);
    glLineWidth(1.0f);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    flat.setUniformMatrix(ShaderObject::kUniformScreenTransform, mProjection.data(), 4, false);
    // White comes second, so it wins where the two outlines share pixels on a small output.
    mCrossBlack.draw(flat, GL_LINES);
    mCrossWhite.draw(flat, GL_LINES);
    flat.disableAttributes();
}

void OverlayAndFusionOSX::drawAprilTags(const OverlayFrame& frame, const BasicCamera& camera)
{
    if (!frame.hasReference || frame.tagKeyFrames.empty())
        return;
    // The renderer holds the camera only for this call. The pointer is taken back on both the
    // normal and the throwing path, so none is kept beyond the caller's camera; the exception then
    // travels on and drawOverlay's guard restores the GL state.
    mTagRenderer->setCamera(&camera);
    try {
        mTagRenderer->draw(frame.tagKeyFrames, frame.referenceToCamera, frame.scaleBarColour, CVD::ImageRef(0, 0),
                           mOutputSize);
    } catch (...) {
        mTagRenderer->setCamera(nullptr);
        throw;
    }
    mTagRenderer->setCamera(nullptr);
}
