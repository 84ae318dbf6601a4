/*
 * Runs full-quad GPU passes that halve depth and info textures into a pyramid, mark depth
 * discontinuities and derive normals. The programs live in a set shared by the helpers of one
 * thread and GL context, so a new helper normally compiles nothing. A pyramid build goes level by
 * level, each pass reading what the one before wrote, and normals follow from the finished levels.
 * The passes share framebuffers whose attachments are replaced as they go, so the order of
 * attaching, drawing and detaching matters. The long-term passes save GL state at their begin call
 * and restore it at the end call.
 */
#include "render/GLSceneHelpers.h"

#include <GL/glew.h>

#include <cmath>
#include <string>

#include "core/InternalError.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GlUtilities.h"
#include "gl/shading/CachedGPUBuffers.h"
#include "render/CaptureShaderSources.h"
#include "render/ShadersForCapturing.h"
#include "sensors/CameraHelper.h"

namespace {

// Writes 1 or 0 for texels whose depth point projects inside uBounds, ordered y low, y high, x
// low, x high, and discards the rest, so their old selection survives. The point is (d * n.x, d *
// n.y, d), with n the view ray from the second texture. Texels without depth get 0.5. With
// uConvertSelection the bounds are ignored and a stored mask is inverted: below 0.1 becomes 1,
// above 0.9 becomes 0, and values between are left alone.
const char* const kFrustumSelectionFragment = R"(
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform sampler2D uTex2;
uniform bool uInsideValue;
uniform mat4 uMoCQ0Z;
uniform mat4 uSelectionProjection;
uniform vec4 uBounds;
uniform bool uConvertSelection;
varying vec2 vTexCoord;
void main()
{
    float d = texture2D(uTex0, vTexCoord).x * 65535.0;
    if (d <= 0.0) {
        gl_FragColor = vec4(0.5);
        return;
    }
    if (uConvertSelection) {
        float s = texture2D(uTex2, vTexCoord).x;
        if (s < 0.1)
            gl_FragColor = vec4(1.0);
        else if (s > 0.9)
            gl_FragColor = vec4(0.0);
        else
            discard;
        return;
    }
    vec2 n = texture2D(uTex1, vTexCoord).xy;
    vec4 q = uMoCQ0Z * vec4(d * n.x, d * n.y, d, 1.0);
    if (q.z <= 0.0)
        discard;
    vec4 r = uSelectionProjection * q;
    r /= r.w;
    if (r.y < uBounds.x || r.y > uBounds.y || r.x < uBounds.z || r.x > uBounds.w)
        discard;
    gl_FragColor = uInsideValue ? vec4(1.0) : vec4(0.0);
}
)";

// Fragments that survive the discard get depth 0, which the other programs here treat as no depth.
// Mode 1 erases where the first texture is below the threshold, mode 2 where the second is not
// exactly 1, and mode 0 erases nothing. GL writes gl_FragDepth only while the depth test is
// enabled, so the pass must run with it on.
const char* const kDepthFilterFragment = R"(//CC FILTER_MODE 0 1 2
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform float uQualityThreshold;
varying vec2 vTexCoord;
void main()
{
#if FILTER_MODE == 0
    discard;
#elif FILTER_MODE == 1
    if (texture2D(uTex0, vTexCoord).x >= uQualityThreshold)
        discard;
#else
    if (texture2D(uTex1, vTexCoord).x == 1.0)
        discard;
#endif
    gl_FragDepth = 0.0;
    gl_FragColor = vec4(1.0);
}
)";

// Weight = confidence x depth curve x focus falloff. For info.x = 0, e is 0.01 and the confidence
// is a tenth of info.z; for info.x = 1 it is about info.z itself. The curve is linear between the
// four stops and flat outside them. The falloff is 1 at uFocusDepth and never drops below 0.2. The
// floor of 0.004 is just above 1/255, so an 8-bit target stores at least 1 instead of 0.
const char* const kWeightTextureFragment = R"(
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform vec4 uDepthStops;
uniform vec4 uStopValues;
uniform float uFocusDepth;
uniform float uSpread;
varying vec2 vTexCoord;
float piecewise(float d)
{
    vec4 s = uDepthStops;
    vec4 t = uStopValues;
    if (d < s.x)
        return t.x;
    if (d < s.y)
        return mix(t.x, t.y, (d - s.x) / (s.y - s.x));
    if (d < s.z)
        return mix(t.y, t.z, (d - s.y) / (s.z - s.y));
    if (d < s.w)
        return mix(t.z, t.w, (d - s.z) / (s.w - s.z));
    return t.w;
}
void main()
{
    float d = texture2D(uTex0, vTexCoord).x * 65535.0;
    vec4 info = texture2D(uTex1, vTexCoord);
    float e = info.x + 0.01;
    float v = min(1.0, info.z * (e + 0.1 * e) / (e + 0.1));
    float m = piecewise(d) * (0.2 + 0.8 * exp(-(d - uFocusDepth) * (d - uFocusDepth) / uSpread));
    gl_FragColor = vec4(max(v * m, 0.004));
}
)";

void createTexture(unsigned int& name, const char* label, CVD::ImageRef size, GLint internalFormat, GLenum format,
                   GLenum type)
{
    createClampNearestTexture(name, label, size.x, size.y, internalFormat, format, type);
}

// Maps x and y from 0..1 to the full clip range, so the quad covers the viewport. It is built
// once, on first use.
const GlMatrix4& unitSquareProjection()
{
    static const GlMatrix4 projection = orthographicMatrix(0, 1, 0, 1, -1, 1);
    return projection;
}

// The marker for a missing texture turns into name 0, which unbinds the unit. The chosen unit
// stays active afterwards, so callers that finish with unit 0 leave that one active.
void bindTextureUnit(int unit, unsigned int texture)
{
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, texture == GLSceneHelpers::kNoName ? 0 : texture);
}

} // namespace

// The GLX call alone, without the X11 headers and their macros.
extern "C" {
// The signature has to match the GLX library's own, since the linker checks only the C name.
struct __GLXcontextRec;
__GLXcontextRec* glXGetCurrentContext();
}

// Loads all eight programs, so it needs a current GL context even when the context argument is
// null. The pointer is stored only to compare against later and is never used to make a context
// current.
SceneHelperPrograms::SceneHelperPrograms(const void* context)
    : multiCopy("MultiCopy"),
      fusionDownsample("FusionDownsample"),
      discMask("DiscMask"),
      computeNormals("ComputeNormals"),
      frustumSelection("FrustumSelection"),
      depthFilter("DepthFilter"),
      depthTransfer("DepthTransfer"),
      weightTextureGenerator("WeightTextureGenerator"),
      mContext(context)
{
    const std::string& quad = capture_glsl::texturedQuadVertex();
    multiCopy.loadShader(quad, capture_glsl::multiCopyFragment());
    multiCopy.mapCompileTimeConstant("TARGET_COUNT", GLSceneHelpers::kTargetCount);
    fusionDownsample.loadShader(quad, capture_glsl::fusionDownsampleFragment());
    discMask.loadShader(quad, capture_glsl::computeDiscMaskFragment());
    computeNormals.loadShader(quad, capture_glsl::computeNormalsFragment());
    depthTransfer.loadShader(quad, capture_glsl::fusionTransferFragment());
    // These four read depth and so come in one variant per source encoding. The two in the next
    // loop also write depth and vary by target encoding as well.
    for (ShaderObject* program : {&fusionDownsample, &discMask, &computeNormals, &depthTransfer}) {
        program->mapCompileTimeConstant("SOURCE_DEPTH_ENCODING", GLSceneHelpers::kSourceEncoding);
        registerCaptureKeys(*program);
    }
    for (ShaderObject* program : {&fusionDownsample, &depthTransfer})
        program->mapCompileTimeConstant("TARGET_DEPTH_ENCODING", GLSceneHelpers::kTargetEncoding);
    registerCaptureKeys(multiCopy);

    frustumSelection.loadShader(quad, kFrustumSelectionFragment);
    registerCaptureKeys(frustumSelection);
    // The numbers are keys: setter calls name a uniform by its key, not by its string, so both
    // places must agree.
    frustumSelection.registerUniform("uInsideValue", 78);
    frustumSelection.registerUniform("uSelectionProjection", 79);
    frustumSelection.registerUniform("uBounds", 77);
    frustumSelection.registerUniform("uConvertSelection", 84);

    depthFilter.loadShader(quad, kDepthFilterFragment);
    depthFilter.mapCompileTimeConstant("FILTER_MODE", GLSceneHelpers::kFilterMode);
    registerCaptureKeys(depthFilter);
    depthFilter.registerUniform("uQualityThreshold", 75);

    weightTextureGenerator.loadShader(quad, kWeightTextureFragment);
    registerCaptureKeys(weightTextureGenerator);
    weightTextureGenerator.registerUniform("uDepthStops", 80);
    weightTextureGenerator.registerUniform("uStopValues", 81);
    weightTextureGenerator.registerUniform("uFocusDepth", 82);
    weightTextureGenerator.registerUniform("uSpread", 83);
}

SceneHelperPrograms::~SceneHelperPrograms()
{
    // A kept set outlives its helpers; it may go at thread exit or after its
    // context was replaced, when its names mean nothing to the current one.
    if (keptForContext() && glXGetCurrentContext() != mContext)
        for (ShaderObject* program : {&weightTextureGenerator, &depthTransfer, &depthFilter, &frustumSelection,
                                      &computeNormals, &discMask, &fusionDownsample, &multiCopy})
            program->forgetGlNames();
}

// An equal pointer isn't proof enough, because a new context can be created at the address of a
// destroyed one. Asking GL whether the first program still exists catches that. The context passed
// in must be the current one, since glIsProgram asks the current context.
bool SceneHelperPrograms::servesContext(const void* context) const
{
    return context != nullptr && context == mContext && multiCopy.isValid() &&
           glIsProgram(multiCopy.program(0)) == GL_TRUE;
}

void SceneHelperPrograms::clear()
{
    for (ShaderObject* program : {&weightTextureGenerator, &depthTransfer, &depthFilter, &frustumSelection,
                                  &computeNormals, &discMask, &fusionDownsample, &multiCopy})
        program->clear(true);
}

// Returns this thread's program set, building it on first use or when the kept one no longer fits
// the current context. Without a current context the new set is handed out but not kept, so each
// such call makes another.
std::shared_ptr<SceneHelperPrograms> sceneHelperProgramsOfCurrentContext()
{
    thread_local std::shared_ptr<SceneHelperPrograms> kept;
    const void* context = glXGetCurrentContext();
    if (context == nullptr)
        return std::make_shared<SceneHelperPrograms>(nullptr);
    // A thread that changed contexts gets a new set; helpers still holding
    // the old one keep it for the old context.
    if (!kept || !kept->servesContext(context))
        kept = std::make_shared<SceneHelperPrograms>(context);
    return kept;
}

// The program members are references into the shared set. mPrograms must therefore be initialised
// before them, and holding it keeps them valid even after the thread has moved on to a newer set.
GLSceneHelpers::GLSceneHelpers()
    : mPrograms(sceneHelperProgramsOfCurrentContext()),
      multiCopy(mPrograms->multiCopy),
      fusionDownsample(mPrograms->fusionDownsample),
      discMask(mPrograms->discMask),
      computeNormals(mPrograms->computeNormals),
      frustumSelection(mPrograms->frustumSelection),
      depthFilter(mPrograms->depthFilter),
      depthTransfer(mPrograms->depthTransfer),
      weightTextureGenerator(mPrograms->weightTextureGenerator)
{
    // Triangle-strip order, with texture coordinates equal to positions. Every pass in this class
    // draws these four corners.
    addVertex(0, 0, 0, 0, 0);
    addVertex(0, 1, 0, 0, 1);
    addVertex(1, 0, 0, 1, 0);
    addVertex(1, 1, 0, 1, 1);
    mInfoTexCopies.fill(kNoName);
}

void GLSceneHelpers::releaseGlResources()
{
    // The markers and the size are reset together, so a later dummyColorTexture call would
    // allocate afresh instead of trusting an old size.
    releaseTextureName(mDummyColorTexture);
    mDummySize = CVD::ImageRef(0, 0);
    for (unsigned int& copy : mInfoTexCopies)
        releaseTextureName(copy);
    // A shared set stays with its thread for the next helpers.
    if (!mPrograms->keptForContext())
        mPrograms->clear();
    mLongTermFbo.release();
    mFusedNormalsFbo.release();
    mFbo.release();
    clear();
}

void GLSceneHelpers::drawQuad(ShaderObject& program)
{
    draw(program, GL_TRIANGLE_STRIP);
    program.disableAttributes();
}

// Attaches a throwaway one-channel texture to the framebuffer bound at the call. It is allocated
// on first use and given new storage under the same name when the size changes; an unchanged size
// costs only the attach. Resizing rebinds the texture on whichever unit is active.
void GLSceneHelpers::dummyColorTexture(int attachmentIndex, CVD::ImageRef size)
{
    if (mDummyColorTexture == kNoName) {
        createTexture(mDummyColorTexture, "dummyColorTex", size, GL_R8, GL_RED, GL_UNSIGNED_BYTE);
        mDummySize = size;
    } else if (mDummySize != size) {
        glBindTexture(GL_TEXTURE_2D, mDummyColorTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size.x, size.y, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
        mDummySize = size;
    }
    glFramebufferTexture2D(GL_FRAMEBUFFER, static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + attachmentIndex),
                           GL_TEXTURE_2D, mDummyColorTexture, 0);
}

void GLSceneHelpers::computeFusedNormals(unsigned int depthTexture, int levelShift, int depthEncoding,
                                         BasicCameraHelper& camera, ShaderObject& program,
                                         gl_assets::DynamicTextured& quad, unsigned int& normalsTexture)
{
    renderFusedNormals(mFusedNormalsFbo, depthTexture, levelShift, depthEncoding, camera, program, quad,
                       normalsTexture);
}

// Draws one pyramid level's normals from its depth and the camera's coordinate texture. An
// existing normals texture is reused without a size check, so it must already match the level. The
// caller's framebuffer binding is restored, but the viewport and the disabled depth test, culling
// and blending are not.
void renderFusedNormals(PerContextFramebuffer& framebuffer, unsigned int depthTexture, int levelShift,
                        int depthEncoding, BasicCameraHelper& camera, ShaderObject& program,
                        gl_assets::DynamicTextured& quad, unsigned int& normalsTexture)
{
    constexpr unsigned int kNoName = GLSceneHelpers::kNoName;
    constexpr int kSourceEncoding = GLSceneHelpers::kSourceEncoding;
    if (depthTexture == kNoName)
        GS_RAISE_INTERNAL_ERROR("GLSceneHelpers::computeFusedNormals: no depth texture", 251);
    // Each level halves the size, rounding down: a 640x480 camera at shift 2 gives 160x120.
    const CVD::ImageRef size(camera.camera->size.x >> levelShift, camera.camera->size.y >> levelShift);
    GLint previousFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    if (normalsTexture == kNoName)
        createTexture(normalsTexture, "Normals Texture", size, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE);
    const auto coordinates = static_cast<unsigned int>(camera.nccTexture(levelShift, 0));

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    framebuffer.bind("mFusedNormalsFBO", GL_FRAMEBUFFER);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, normalsTexture, 0);
    // The framebuffer is reused, so attachments from an earlier pass are removed; one of another
    // size would shrink the area GL draws to.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(0, 0, size.x, size.y);

    bindTextureUnit(0, depthTexture);
    bindTextureUnit(1, coordinates);
    // Uniform values belong to a single GL program, so the variant is chosen and bound before any
    // of them is set.
    program.selectCompileTimeConstant(kSourceEncoding, depthEncoding);
    program.bind();
    program.setUniformInt(24, 0, false);
    program.setUniformInt(25, 1, false);
    const float step[2] = {1.0f / static_cast<float>(size.x), 1.0f / static_cast<float>(size.y)};
    program.setUniformVector(67, step, 2, false);
    // The first threshold grows as the image shrinks. The quotient is about 1 at 320x240, giving
    // 0.024; 160x120 gives 0.048 and 640x480 gives 0.012.
    const float thresholds[4] = {
        277.128f / std::sqrt(static_cast<float>(size.x) * static_cast<float>(size.y)) * 0.024f, 1000, 30, 150};
    program.setUniformVector(69, thresholds, 4, false);
    if (depthEncoding == ShadersForCapturing::kNibblePacked)
        program.setUniformFloat(47, 8192.0f, false);
    program.setUniformMatrix(ShaderObject::kUniformScreenTransform, unitSquareProjection().data(), 4, false);
    quad.draw(program, GL_TRIANGLE_STRIP);
    program.disableAttributes();

    // An attached texture keeps its storage even after its name is deleted while this framebuffer
    // is not bound, so it is detached as soon as the draw is done.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    bindTextureUnit(1, kNoName);
    bindTextureUnit(0, kNoName);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
}

// The first value doubles per level: 0.01, 0.02, 0.04, 0.08 for levels 0 to 3. The other three are
// the same at every level.
std::array<float, 4> GLSceneHelpers::downsampleThresholds(int levelIndex)
{
    const float inverse = levelIndex == 0 ? 0.01f : 0.02f * std::pow(2.0f, static_cast<float>(levelIndex - 1));
    return {inverse, 1000.0f, 20.0f, 130.0f};
}

// Renders depth, and info when there is a source for it, at half size. Targets holding the missing
// marker are created here; others are written in place and must already have the halved size and
// the right format. On return mFbo is still bound, without its attachments, and the viewport has
// the target's size, so a caller that needs its own framebuffer must bind it again.
void GLSceneHelpers::downsampleFusionTexturesOneLevel(unsigned int sourceDepth, unsigned int sourceInfo,
                                                      int levelIndex, CVD::ImageRef sourceSize, int sourceEncoding,
                                                      int targetEncoding, bool computeDiscontinuity, float maxDepth,
                                                      unsigned int& targetDepth, unsigned int& targetInfo)
{
    if (targetEncoding < 0 || targetEncoding > 3)
        GS_RAISE_INTERNAL_ERROR_DETAIL("GLSceneHelpers::downsampleFusionTexturesOneLevel: unsupported encoding",
                                       318, std::to_string(targetEncoding));
    // Odd sizes round down: 5 texels become 2.
    const CVD::ImageRef targetSize(sourceSize.x >> 1, sourceSize.y >> 1);
    const std::array<float, 4> thresholds = downsampleThresholds(levelIndex);
    // A limit below 1, zero included, means no limit: the replacement lies far above 65535, the
    // largest 16-bit depth value.
    const float cutOff = maxDepth >= 1.0f ? maxDepth : 999999.875f;
    const bool haveInfo = sourceInfo != kNoName;

    if (targetDepth == kNoName) {
        glActiveTexture(GL_TEXTURE0);
        const char* label = "GLSceneHelpers::downsampleFusionTexturesOneLevel() dstDepthTex";
        if (targetEncoding == ShadersForCapturing::kDepthComponent)
            createTexture(targetDepth, label, targetSize, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT,
                          GL_UNSIGNED_SHORT);
        else if (targetEncoding == ShadersForCapturing::kNormalizedRed)
            createTexture(targetDepth, label, targetSize, GL_R16, GL_RED, GL_UNSIGNED_SHORT);
        else
            createTexture(targetDepth, label, targetSize, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    }
    if (haveInfo && targetInfo == kNoName)
        createTexture(targetInfo, "GLSceneHelpers::downsampleFusionTexturesOneLevel() dstInfoTex", targetSize,
                      GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);

    glViewport(0, 0, targetSize.x, targetSize.y);
    const bool depthTarget = targetEncoding == ShadersForCapturing::kDepthComponent;
    if (depthTarget) {
        // GL writes depth only while the depth test is enabled; GL_ALWAYS then lets every fragment
        // through, whatever the texture held.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDisable(GL_CULL_FACE);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    // Attachment 1 takes the info texture. A depth-only pass borrows a one-channel texture
    // instead, because older GL rules call a framebuffer incomplete when its draw buffer has no
    // image. 0 means no second output.
    unsigned int secondTarget = 0;
    if (haveInfo) {
        secondTarget = targetInfo;
    } else if (depthTarget) {
        CachedGPUTextures::instance().getTextureR8(targetSize, 1, &secondTarget);
    }

    mFbo.bind("GLSceneHelpers mFbo", GL_FRAMEBUFFER);
    // The read buffer is part of the framebuffer's own state, so it is queried after the bind.
    GLint previousReadBuffer = 0;
    glGetIntegerv(GL_READ_BUFFER, &previousReadBuffer);
    if (!depthTarget) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, targetDepth, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, secondTarget, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
        const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
        glDrawBuffers(secondTarget != 0 ? 2 : 1, buffers);
        glReadBuffer(GL_COLOR_ATTACHMENT1);
        if (targetEncoding == ShadersForCapturing::kNormalizedRed) {
            const float zero[4] = {0, 0, 0, 0};
            // Clears the depth output alone, to zero whatever clear colour is set; the info output
            // is not cleared here. The glClear branches use the clear colour and clear depth
            // current at the call.
            glClearBufferfv(GL_COLOR, 0, zero);
        } else {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
    } else {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, secondTarget, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, targetDepth, 0);
        glDrawBuffer(GL_COLOR_ATTACHMENT1);
        glReadBuffer(GL_COLOR_ATTACHMENT1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    bindTextureUnit(0, sourceDepth);
    bindTextureUnit(1, haveInfo ? sourceInfo : kNoName);
    fusionDownsample.selectCompileTimeConstant(kSourceEncoding, sourceEncoding);
    fusionDownsample.selectCompileTimeConstant(kTargetEncoding, targetEncoding);
    fusionDownsample.bind();
    fusionDownsample.setUniformVector(69, thresholds.data(), 4, false);
    fusionDownsample.setUniformFloat(48, cutOff, false);
    // Half a source texel. With even sizes a target texel's centre falls on the corner shared by
    // four source texels, and this offset in each direction reaches their centres. For a 640-wide
    // source it is about 0.00078.
    const float offset[2] = {0.5f / static_cast<float>(sourceSize.x), 0.5f / static_cast<float>(sourceSize.y)};
    fusionDownsample.setUniformVector(67, offset, 2, false);
    fusionDownsample.setUniformInt(24, 0, false);
    fusionDownsample.setUniformInt(25, 1, false);
    if (sourceEncoding == ShadersForCapturing::kNibblePacked || targetEncoding == ShadersForCapturing::kNibblePacked)
        fusionDownsample.setUniformFloat(47, 8192.0f, false);
    fusionDownsample.setUniformMatrix(ShaderObject::kUniformScreenTransform, unitSquareProjection().data(), 4,
                                      false);
    drawQuad(fusionDownsample);

    // Puts back GL_LESS and a disabled test, not the state found on entry.
    if (depthTarget) {
        glDepthFunc(GL_LESS);
        glDisable(GL_DEPTH_TEST);
    }
    // GL_BACK is not a legal read buffer for a framebuffer object, so setting it here would only
    // raise a GL error.
    if (previousReadBuffer != GL_BACK)
        glReadBuffer(static_cast<GLenum>(previousReadBuffer));

    // Has to run before the detaching below: it draws through the mFbo binding and the viewport
    // set above.
    if (haveInfo && computeDiscontinuity)
        markDiscontinuities(targetDepth, targetInfo, levelIndex, targetEncoding, targetSize);

    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    bindTextureUnit(1, kNoName);
    bindTextureUnit(0, kNoName);
}

// Rewrites the info texture with discontinuities found in the new depth. A program can't reliably
// sample the texture it draws into, so the info is first copied and then read back from the copy.
// Expects mFbo bound and the viewport at targetSize.
void GLSceneHelpers::markDiscontinuities(unsigned int targetDepth, unsigned int targetInfo, int levelIndex,
                                         int targetEncoding, CVD::ImageRef targetSize)
{
    if (levelIndex < 0 || levelIndex >= kMaxLevels)
        GS_RAISE_INTERNAL_ERROR_DETAIL("GLSceneHelpers: level index out of range", 371, std::to_string(levelIndex));
    const auto level = static_cast<std::size_t>(levelIndex);
    // One copy per level lets a pyramid build run repeatedly without reallocating as the size
    // changes from level to level. A copy is replaced only when its own level changes size.
    unsigned int& copy = mInfoTexCopies[level];
    if (copy == kNoName || mInfoTexCopySizes[level] != targetSize) {
        releaseTextureName(copy);
        createTexture(copy, "GLSceneHelpers::downsampleFusionTexturesOneLevel() infoTexCopies", targetSize,
                      GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
        mInfoTexCopySizes[level] = targetSize;
        flushGlObjectDeletions();
    }
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, copy, 0);
    // The info and depth textures may still be attached from the downsample pass. They are about
    // to be sampled, so they must stop being draw targets first.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glClear(GL_COLOR_BUFFER_BIT);
    bindTextureUnit(0, targetInfo);
    multiCopy.selectCompileTimeConstant(kTargetCount, 0);
    multiCopy.bind();
    multiCopy.setUniformInt(24, 0, false);
    multiCopy.setUniformMatrix(ShaderObject::kUniformScreenTransform, unitSquareProjection().data(), 4, false);
    drawQuad(multiCopy);

    // The info is now in the copy and can be cleared and drawn over. Unit 0 switches from info to
    // depth before the draw, so the target isn't read while it is written.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, targetInfo, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    bindTextureUnit(0, targetDepth);
    bindTextureUnit(1, copy);
    discMask.selectCompileTimeConstant(kSourceEncoding, targetEncoding);
    discMask.bind();
    // Same scaling as for the normals with half the factor: about 0.012 at 320x240 and 0.024 at
    // 160x120.
    const float thresholds[4] = {
        277.128f / std::sqrt(static_cast<float>(targetSize.x) * static_cast<float>(targetSize.y)) * 0.012f, 1000, 20,
        120};
    discMask.setUniformVector(69, thresholds, 4, false);
    const float step[2] = {1.0f / static_cast<float>(targetSize.x), 1.0f / static_cast<float>(targetSize.y)};
    discMask.setUniformVector(67, step, 2, false);
    discMask.setUniformInt(24, 0, false);
    discMask.setUniformInt(25, 1, false);
    if (targetEncoding == ShadersForCapturing::kNibblePacked)
        discMask.setUniformFloat(47, 8192.0f, false);
    discMask.setUniformMatrix(ShaderObject::kUniformScreenTransform, unitSquareProjection().data(), 4, false);
    drawQuad(discMask);
}

// Fills levels firstLevel + 1 to firstLevel + levelCount. From 640x480 with firstLevel 0 and three
// levels, entries 1, 2 and 3 get 320x240, 160x120 and 80x60. Entry firstLevel itself is neither
// read nor written, since the source textures stand in for it, and the arrays must reach index
// firstLevel + levelCount. A levelCount of zero does nothing.
void GLSceneHelpers::downsampleFusionPyramid(unsigned int sourceDepth, unsigned int sourceInfo, int firstLevel,
                                             CVD::ImageRef size, int levelCount, int sourceEncoding,
                                             int targetEncoding, float maxDepth, unsigned int* depthLevels,
                                             unsigned int* infoLevels)
{
    CVD::ImageRef current = size;
    // Info is carried only when there is both a source and an array for the results; otherwise
    // just depth is reduced.
    const bool carryInfo = sourceInfo != kNoName && infoLevels != nullptr;
    for (int i = 0; i < levelCount; ++i) {
        const int k = firstLevel + i;
        const unsigned int depth = i == 0 ? sourceDepth : depthLevels[k];
        const unsigned int info = !carryInfo ? kNoName : (i == 0 ? sourceInfo : infoLevels[k]);
        // Gives the reference parameter something to bind to. It keeps the missing marker, because
        // a pass without source info creates no info target.
        unsigned int noInfo = kNoName;
        unsigned int& infoTarget = carryInfo ? infoLevels[k + 1] : noInfo;
        // Only the first pass decodes the source's encoding; later ones read depth this loop wrote
        // in the target encoding. k also picks the threshold and the info copy, so with info it
        // must stay below kMaxLevels.
        downsampleFusionTexturesOneLevel(depth, info, k, current, i == 0 ? sourceEncoding : targetEncoding,
                                         targetEncoding, true, maxDepth, depthLevels[k + 1], infoTarget);
        current = CVD::ImageRef(current.x >> 1, current.y >> 1);
    }
}

void GLSceneHelpers::buildPyramid(KeyFrameGlTextures& keyFrame, const BasicCameraHelper& camera, int levelCount,
                                  bool fromPackedDepth)
{
    const unsigned int source = fromPackedDepth ? keyFrame.packedDepthLevel0 : keyFrame.fusedDepth;
    if (source == kNoName)
        GS_RAISE_INTERNAL_ERROR("GLSceneHelpers::buildKeyframePyramid: the key frame has no source depth", 423);
    // The highest entry written is levelCount itself, so it may be at most kLevels - 1.
    if (levelCount > KeyFrameGlTextures::kLevels - 1)
        GS_RAISE_INTERNAL_ERROR_DETAIL("GLSceneHelpers::buildKeyframePyramid: too many levels", 425,
                                       std::to_string(levelCount));
    // The flag picks the decoding along with the texture: packedDepthLevel0 is read as a
    // depth-component texture, fusedDepth as nibble-packed colour. Both end as depth-component
    // levels.
    downsampleFusionPyramid(source, keyFrame.fusionInfo, 0, camera.camera->size, levelCount,
                            fromPackedDepth ? ShadersForCapturing::kDepthComponent : ShadersForCapturing::kNibblePacked,
                            ShadersForCapturing::kDepthComponent, keyFrame.sensorMaxDepth,
                            keyFrame.depthLevels.data(), keyFrame.infoLevels.data());
}

void GLSceneHelpers::buildKeyframePyramid(KeyFrameGlTextures& keyFrame, const BasicCameraHelper& camera, int levelCount,
                                          bool fromPackedDepth)
{
    buildPyramid(keyFrame, camera, levelCount, fromPackedDepth);
}

void GLSceneHelpers::buildKeyframePyramidAndNormals(KeyFrameGlTextures& keyFrame, BasicCameraHelper& camera,
                                                    int levelCount, bool fromPackedDepth)
{
    // Checked before any drawing, so a missing program leaves the key frame's textures untouched.
    if (!computeNormals.isValid())
        GS_RAISE_INTERNAL_ERROR("GLSceneHelpers::buildKeyframePyramidAndNormals: normals program not loaded", 441);
    buildPyramid(keyFrame, camera, levelCount, fromPackedDepth);
    // Covers every level that has depth, not just those built now. The pyramid starts writing at
    // level 1, so level 0 gets normals only if its depth texture was already there.
    for (int i = 0; i < KeyFrameGlTextures::kLevels; ++i) {
        const auto level = static_cast<std::size_t>(i);
        if (keyFrame.depthLevels[level] != kNoName)
            computeFusedNormals(keyFrame.depthLevels[level], i, ShadersForCapturing::kDepthComponent, camera,
                                computeNormals, *this, keyFrame.normals[level]);
    }
}

// Saves the GL state and binds the long-term framebuffer empty, for the caller to attach its
// targets. There is a single saved state, so passes must not nest: a second begin before
// endLongTermFboPass would overwrite the state to return to.
void GLSceneHelpers::beginLongTermFboPass()
{
    mSavedState.capture();
    mLongTermFbo.bind("scene view long term FBO", GL_FRAMEBUFFER);
    for (int k = 0; k < 8; ++k)
        glFramebufferTexture2D(GL_FRAMEBUFFER, static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + k), GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
}

// The variant for passes that write depth: the test is on and accepts every fragment. Unlike the
// other begin call it leaves the depth attachment and blending as they are. It shares the saved
// state, so the same end call closes it.
void GLSceneHelpers::beginLongTermDepthPass()
{
    mSavedState.capture();
    mLongTermFbo.bind("scene view long term FBO", GL_FRAMEBUFFER);
    for (int k = 0; k < 8; ++k)
        glFramebufferTexture2D(GL_FRAMEBUFFER, static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + k), GL_TEXTURE_2D, 0, 0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDisable(GL_CULL_FACE);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GLSceneHelpers::endLongTermFboPass()
{
    // Restores what the latest begin call captured, so it must follow one.
    mSavedState.apply();
}
