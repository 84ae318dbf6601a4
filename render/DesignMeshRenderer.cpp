/*
 * Draws a design mesh with its pick points into private textures, then merges that image with the
 * already rendered scan image in the scene target. compositeDesignOverlay drives the path: it
 * sizes the textures, redraws the design if it is visible enough, copies the scan out of the
 * target and has mergeLayers write the combined colour and depth back. Depth travels between the
 * passes as four bytes of an RGBA8 texel, so the GLSL codec and the C++ pack and unpack functions
 * must stay in step. The passes work on whichever framebuffer is bound, so the target's
 * framebuffer must be bound on entry, and sizing must come before any design drawing.
 */
#include "render/DesignMeshRenderer.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "core/InternalError.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GlStateSnapshot.h"
#include "gl/GlUtilities.h"
#include "render/CaptureShaderSources.h"
#include "render/SceneRenderer.h"
#include "scene/Scene.h"

namespace {

// Keys beyond the standard ones.
constexpr int kConstantOutput = 18;
// These integers link the identifiers registered in the constructor to the later setter calls. Two
// uniforms of the same program must not share a value, or one key would stand for both.
constexpr int kAttribNormal = 5;
constexpr int kSelectedFlag = 21;
constexpr int kSamplerScanColour = 24;
constexpr int kSamplerScanDepth = 25;
constexpr int kSamplerDesignColour = 26;
constexpr int kSamplerDesignDepth = 27;
constexpr int kPointSize = 35;
constexpr int kScanOpacity = 36;
constexpr int kDesignOpacity = 37;
constexpr int kDepthScaleKey = 47;
constexpr int kFocusPoint = 54;
constexpr int kDepthOffset = 55;
constexpr int kMeasuredFlag = 85;

// Range handed to setLogDepth for the pick points, in the same unit as eye-space z. Both ends must
// be positive because the shader takes a logarithm of depth.
constexpr float kNear = 150.0f;
constexpr float kFar = 75000.0f;
// The test against this is strictly greater: an opacity of exactly 0.01 neither redraws the design
// nor draws picks, while 0.02 does both.
constexpr float kVisibleOpacity = 0.01f;

// The packed-depth codec of this overlay's programs (see the header).
const char* const kDepthCodec = R"(
vec4 packDepth(float d, float scale)
{
    float z = 4096.0 * d / scale;
    float n = floor(z);
    float u = floor(fract(z) * 65536.0);
    return vec4(mod(u, 256.0), floor(u / 256.0), mod(n, 256.0), floor(n / 256.0)) / 255.0;
}
float unpackDepth(vec4 t, float scale)
{
    vec4 b = floor(t * 255.0 + 0.5);
    return (b.a * 256.0 + b.b + (b.g * 256.0 + b.r) / 65536.0) * scale / 4096.0;
}
)";

// OUTER0Z picks the output: 0 writes colour, 1 writes packed depth. Both variants share the
// front-layer test, so colour and depth of a pixel come from the same decision. A depth below 10
// or an opacity of 0 means the layer is absent there. The colour result is premultiplied: a front
// layer at opacity 0.5 over a back layer at 1.0 gives half of each colour and alpha 0.5 + 1.0 *
// 0.5 = 1.0. Equal depths put the design in front.
const char* const kBlendFragmentBody = R"(//CC OUTER0Z 0 1
uniform sampler2D uCoES0Z;
uniform sampler2D uDeET0Z;
uniform sampler2D uCoEU0Z;
uniform sampler2D uDeEV0Z;
uniform float uAlEW0Z;
uniform float uAlEX0Z;
uniform float uFaDL0Z;
varying vec2 vTexCoord;
void main()
{
    float r = unpackDepth(texture2D(uDeET0Z, vTexCoord), uFaDL0Z);
    float t = unpackDepth(texture2D(uDeEV0Z, vTexCoord), uFaDL0Z);
#if OUTER0Z == 0
    vec4 s = vec4(texture2D(uCoES0Z, vTexCoord).rgb, uAlEW0Z);
    vec4 d = vec4(texture2D(uCoEU0Z, vTexCoord).rgb, uAlEX0Z);
#else
    vec4 s = vec4(0.0, 0.0, 0.0, uAlEW0Z);
    vec4 d = vec4(0.0, 0.0, 0.0, uAlEX0Z);
#endif
    bool scan = !(r < 10.0 || uAlEW0Z == 0.0);
    bool design = !(t < 10.0 || uAlEX0Z == 0.0);
    vec4 colour = vec4(0.0);
    float depth = 0.0;
    if (scan && design) {
        // The scan is in front only when strictly nearer.
        bool scanFront = r < t;
        vec4 f = scanFront ? s : d;
        vec4 b = scanFront ? d : s;
        colour = vec4(f.rgb * f.a + b.rgb * b.a * (1.0 - f.a), f.a + b.a * (1.0 - f.a));
        depth = scanFront ? r : t;
    } else if (design) {
        colour = vec4(d.rgb * d.a, d.a);
        depth = t;
    } else if (scan) {
        colour = vec4(s.rgb * s.a, s.a);
        depth = r;
    }
#if OUTER0Z == 0
    gl_FragData[0] = colour;
#else
    gl_FragData[0] = depth > 0.0 ? packDepth(depth, uFaDL0Z) : vec4(0.0);
#endif
}
)";

// The normal is transformed with w = 0 so that the translation of the model-view matrix does not
// shift it. vDepth is the eye-space z before projection, which keeps the packed depth linear and
// independent of the projection matrix.
const char* const kMeshVertex = R"(//CC LOGCI0Z 0 1
attribute vec3 aVeCA0Z;
attribute vec3 aVeCZ0Z;
uniform mat4 uMoCQ0Z;
uniform mat4 uPrCR0Z;
uniform float uNeCN0Z;
uniform float uLoCP0Z;
varying vec3 vNormal;
varying float vDepth;
void main()
{
    vec4 z = uMoCQ0Z * vec4(aVeCA0Z, 1.0);
    vNormal = (uMoCQ0Z * vec4(aVeCZ0Z, 0.0)).xyz;
    vDepth = z.z;
    gl_Position = uPrCR0Z * z;
}
)";

// Output 0 is the shaded colour and output 1 the packed depth, so two draw buffers must be enabled
// for both to land. Shading runs from 0.2 to 1.0 of the colour: a normal with z = 0.5 gives 0.2 +
// 0.8 * 0.5 = 0.6.
const char* const kMeshFragmentBody = R"(
uniform vec4 uUnCL0Z;
uniform float uFaDL0Z;
varying vec3 vNormal;
varying float vDepth;
void main()
{
    vec3 n = normalize(vNormal);
    gl_FragData[0] = vec4(uUnCL0Z.rgb * (0.2 + 0.8 * max(n.z, 0.0)), uUnCL0Z.a);
    gl_FragData[1] = packDepth(vDepth, uFaDL0Z);
}
)";

// With LOGCI0Z at 1 the depth becomes logarithmic. Multiplying by clip.w cancels the later
// perspective division, so a point at z equal to uNeCN0Z has log 0 and lands at -1, the near
// plane.
const char* const kPointVertex = R"(//CC LOGCI0Z 0 1
attribute vec3 aVeCA0Z;
uniform mat4 uMoCQ0Z;
uniform mat4 uPrCR0Z;
uniform float uPoCM0Z;
uniform float uDeCY0Z;
uniform float uNeCN0Z;
uniform float uLoCP0Z;
void main()
{
    vec4 z = uMoCQ0Z * vec4(aVeCA0Z, 1.0);
    // Half a millimetre towards the camera, so a dot on a surface wins the
    // depth test against it.
    z.z = z.z - 0.5 + uDeCY0Z;
    vec4 clip = uPrCR0Z * z;
#if LOGCI0Z == 1
    clip.z = (2.0 * log(z.z / uNeCN0Z) / uLoCP0Z - 1.0) * clip.w;
#endif
    gl_Position = clip;
    gl_PointSize = uPoCM0Z;
}
)";

// gl_FragColor goes to every enabled draw buffer, so callers must enable only the colour buffer or
// the packed depth would be overwritten with this colour.
const char* const kPointFragment = R"(
uniform vec4 uUnCL0Z;
void main()
{
    gl_FragColor = uUnCL0Z;
}
)";

// The codec goes in front because GLSL needs a function declared before it is called.
std::string withCodec(const char* body)
{
    return std::string(kDepthCodec) + body;
}

// The full-screen quad of the merge, kept for the life of the process: the
// unit square at z = 0 with texture coordinates equal to its positions.
gl_assets::DynamicTextured& mergeQuad()
{
    // Built on the first call and reused afterwards; the emptiness test keeps later calls from
    // adding the corners again.
    static gl_assets::DynamicTextured quad;
    if (quad.isEmpty()) {
        quad.clear();
        // This corner order suits GL_TRIANGLE_STRIP: the two triangles share the diagonal from (0,
        // 1) to (1, 0). Another order would leave part of the square uncovered.
        quad.addVertex(0, 0, 0, 0, 0);
        quad.addVertex(0, 1, 0, 0, 1);
        quad.addVertex(1, 0, 0, 1, 0);
        quad.addVertex(1, 1, 0, 1, 1);
    }
    return quad;
}

// Maps the unit square to clip space: (x, y, z) -> (2x - 1, 2y - 1, -z).
constexpr GlMatrix4 kQuadMatrix = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};

// Does nothing when the name already exists, so it can run on every frame without leaking
// textures.
void createTexture(unsigned int& name, const char* label)
{
    if (name == DesignMeshRenderer::kNoName)
        GLObjectRegistry::genTextures(1, &name, label);
}

// Count may be 1 or 2, the length of the table. The setting belongs to the bound framebuffer
// object, so it must be repeated after switching to another one.
void drawBuffers(int count)
{
    static const GLenum kBuffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glDrawBuffers(count, kBuffers);
}

// Changes the framebuffer bound at the time of the call: colour goes to attachment 0, packed depth
// to attachment 1, matching the order in drawBuffers.
void attachTargets(unsigned int colour, unsigned int plainDepth)
{
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, plainDepth, 0);
}

} // namespace

// C++ counterpart of packDepth in the shader, with bytes in the order r, g, b, a. The whole part
// of z fills the last two bytes and its fraction, in 1/65536 steps, the first two. For z = 1.5 the
// whole part is 1 and the fraction 32768, giving {0, 128, 1, 0}. Depth must be non-negative and
// below 16 times kDepthScale; from there on z reaches 65536 and the top byte wraps.
std::array<unsigned char, 4> packDesignDepth(double millimetres)
{
    const double z = 4096.0 * millimetres / DesignMeshRenderer::kDepthScale;
    const double n = std::floor(z);
    const double u = std::floor((z - n) * 65536.0);
    // The cast to int drops the fraction before the mask keeps the low eight bits, which matches
    // floor and mod in the shader for non-negative values.
    const auto byte = [](double v) { return static_cast<unsigned char>(static_cast<int>(v) & 0xff); };
    return {byte(u), byte(u / 256.0), byte(n), byte(n / 256.0)};
}

// Inverse of packDesignDepth: {0, 128, 1, 0} gives 1 + 32768 / 65536 = 1.5 steps of kDepthScale /
// 4096. Packing rounds down, so the result can be lower than the original by less than 1/65536 of
// a step. A zero texel gives depth 0, which the merge treats as no surface.
double unpackDesignDepth(const unsigned char texel[4])
{
    return (texel[3] * 256.0 + texel[2] + (texel[1] * 256.0 + texel[0]) / 65536.0) * DesignMeshRenderer::kDepthScale
           / 4096.0;
}

// Only the blend and mesh programs handle packed depth, so only they get the codec. The point
// program writes colour alone.
DesignMeshRenderer::DesignMeshRenderer()
    : mBlendShader(capture_glsl::texturedQuadVertex(), withCodec(kBlendFragmentBody), "ColorBufferBlendShader"),
      mMeshShader(kMeshVertex, withCodec(kMeshFragmentBody), "DesignMesh"),
      mPointShader(kPointVertex, kPointFragment, "PointShader")
{
    // Ties the OUTER0Z switch to the key that mergeLayers uses to choose between the colour and
    // the depth variant.
    mBlendShader.mapCompileTimeConstant("OUTER0Z", kConstantOutput);
    mBlendShader.registerUniform("uCoES0Z", kSamplerScanColour);
    mBlendShader.registerUniform("uDeET0Z", kSamplerScanDepth);
    mBlendShader.registerUniform("uCoEU0Z", kSamplerDesignColour);
    mBlendShader.registerUniform("uDeEV0Z", kSamplerDesignDepth);
    mBlendShader.registerUniform("uAlEW0Z", kScanOpacity);
    mBlendShader.registerUniform("uAlEX0Z", kDesignOpacity);
    mBlendShader.registerUniform("uFaDL0Z", kDepthScaleKey);

    // Both the mesh and the point program expose the log-depth switch under the same key;
    // drawDesignMesh sets it to 0 and drawDesignPicks goes through setLogDepth.
    mMeshShader.mapCompileTimeConstant("LOGCI0Z", ShaderObject::kConstantLogDepth);
    mMeshShader.registerAttribute("aVeCZ0Z", kAttribNormal);
    mMeshShader.registerUniform("uFaDL0Z", kDepthScaleKey);
    // Registered like the scene's mesh program; this one never reads them.
    mMeshShader.registerUniform("uSeEY0Z", kSelectedFlag);
    mMeshShader.registerUniform("uMeEZ0Z", kMeasuredFlag);
    mMeshShader.registerUniform("uMeFA0Z", kFocusPoint);

    mPointShader.mapCompileTimeConstant("LOGCI0Z", ShaderObject::kConstantLogDepth);
    mPointShader.registerUniform("uPoCM0Z", kPointSize);
    mPointShader.registerUniform("uDeCY0Z", kDepthOffset);
}

// The five names are those made in ensureTextures. A texture added there needs its release here as
// well.
DesignMeshRenderer::~DesignMeshRenderer()
{
    releaseTextureName(mDesignColour);
    releaseTextureName(mDesignDepthBuffer);
    releaseTextureName(mDesignPlainDepth);
    releaseTextureName(mColourCopy);
    releaseTextureName(mScanPlainDepthCopy);
    mFramebuffer.release();
    mBlendShader.clear(true);
    mMeshShader.clear(true);
    mPointShader.clear(true);
}

// Checking the width is enough, because ensureTextures stores width and height together and
// compositeDesignOverlay refuses sizes that are not positive.
void DesignMeshRenderer::requireSized(const char* operation) const
{
    if (mWidth <= 0)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Design overlay used before its targets were sized:",
                                       design_overlay_lines::kUnsizedOverlay, operation);
}

// Names are created once, while storage is renewed only when the size changes. The size is
// recorded last, after the allocations, and that is also what lets requireSized pass.
void DesignMeshRenderer::ensureTextures(int width, int height)
{
    createTexture(mDesignColour, "designColorTexNum");
    createTexture(mDesignDepthBuffer, "designDepthBufferTexNum");
    createTexture(mDesignPlainDepth, "designPlainDepthTexNum");
    createTexture(mColourCopy, "colorCopyTexNum");
    createTexture(mScanPlainDepthCopy, "scanPlainDepthCopyTexNum");
    // Returning here also preserves the design image of the last frame, which the merge still
    // reads when the design opacity is too small for a redraw.
    if (width == mWidth && height == mHeight)
        return;
    allocateTexture2D(mDesignColour, GL_RGBA8, width, height, GL_RGBA, GL_UNSIGNED_BYTE);
    allocateTexture2D(mDesignDepthBuffer, GL_DEPTH_COMPONENT, width, height, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT);
    allocateTexture2D(mDesignPlainDepth, GL_RGBA8, width, height, GL_RGBA, GL_UNSIGNED_BYTE);
    // Storage has to exist beforehand because the scan depth is copied in with
    // glCopyTexSubImage2D, which fills an existing image and does not create one.
    allocateTexture2D(mScanPlainDepthCopy, GL_RGBA8, width, height, GL_RGBA, GL_UNSIGNED_BYTE);
    // The colour copy gets its storage from its first copy.
    mWidth = width;
    mHeight = height;
}

// Renders mesh and picks into the private framebuffer and then puts the caller's framebuffer back.
// The textures must already have the current size.
void DesignMeshRenderer::drawDesignIntoOwnTargets(SceneRenderer& renderer, const SceneRenderSettings& settings,
                                                  Scene& scene)
{
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    mFramebuffer.bind("designMeshFBO", GL_FRAMEBUFFER);
    attachTargets(mDesignColour, mDesignPlainDepth);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, mDesignDepthBuffer, 0);
    drawBuffers(2);
    glViewport(0, 0, mWidth, mHeight);
    // The caller's clear colour is saved and restored around the clear. Clearing to zero matters:
    // an untouched depth texel then unpacks to 0, below the limit of 10, and the merge sees no
    // design there.
    GLfloat clearColour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glClearColor(0, 0, 0, 0);
    // glClear obeys the depth mask, so a mask left off by earlier drawing would keep the old
    // depth.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    {
        // The braces end this read access before drawDesignPicks opens its own on the same data,
        // so the two do not overlap.
        GuardedValue<SceneDesignData>::ReadAccess design(scene.mShared.designData);
        // Without a stored pose the default SE3, the identity, is used and the design is drawn
        // directly in scan coordinates.
        drawDesignMesh(renderer, design->designMesh(), design->inverseDesignPose().value_or(TooN::SE3<double>()));
    }
    // Picks are drawn with colour output only. Their shader writes gl_FragColor, which would
    // otherwise also replace the packed depth under each dot.
    drawBuffers(1);
    drawDesignPicks(renderer, true, settings, scene);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

// The order is fixed: draw the design, copy the scan, clear the target, merge. The scan has to be
// copied because the merge writes to the target's textures and a texture cannot be reliably
// sampled while it is being rendered to.
void DesignMeshRenderer::compositeDesignOverlay(SceneRenderer& renderer, const SceneRenderSettings& settings,
                                                Scene& scene, const SceneRenderTarget& target)
{
    const int w = target.width, h = target.height;
    if (w <= 0 || h <= 0)
        GS_RAISE_INTERNAL_ERROR("Design overlay: the target has no size", design_overlay_lines::kEmptyTarget);
    ensureTextures(w, h);
    // Between 0 and 0.01 the design keeps last frame's image and only the
    // merge uses the small opacity.
    if (settings.designOpacity > kVisibleOpacity)
        drawDesignIntoOwnTargets(renderer, settings, scene);

    attachTargets(target.colorTexture, target.plainDepthTexture);
    drawBuffers(2);

    GLint readBuffer = 0;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glBindTexture(GL_TEXTURE_2D, mColourCopy);
    // Sets the filter on the bound colour copy. The default minifying filter expects mipmaps, and
    // with level 0 alone the texture would be incomplete and not sample properly.
    setTextureClampNearest();
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Allocates and fills in one call, so the colour copy follows the target size without a
    // separate allocation.
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 0, 0, w, h, 0);
    glBindTexture(GL_TEXTURE_2D, mScanPlainDepthCopy);
    // Attachment 1 holds the packed depth of the scan. The read buffer must be switched before
    // this copy, or the colour would be copied again.
    glReadBuffer(GL_COLOR_ATTACHMENT1);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
    glBindTexture(GL_TEXTURE_2D, 0);
    // GL_BACK names a buffer of the window and is an error for a framebuffer object, so it is not
    // restored.
    if (readBuffer != GL_BACK)
        glReadBuffer(static_cast<GLenum>(readBuffer));

    GLfloat clearColour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glClearColor(0, 0, 0, 0);
    glDepthMask(GL_TRUE);
    // Must follow both copies, since it wipes the scan's colour and packed depth from the target.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    drawBuffers(1);

    mergeLayers({mColourCopy, mScanPlainDepthCopy, mDesignColour, mDesignPlainDepth}, target, settings.scanOpacity,
                settings.designOpacity);
}

// Runs two full-screen passes, colour and then packed depth, each through attachment 0. The inputs
// must be different textures from those of the target. Culling, depth test, blending and depth
// writes are still off on return, so later drawing has to set what it needs.
void DesignMeshRenderer::mergeLayers(const MergeInputs& inputs, const SceneRenderTarget& target, float scanOpacity,
                                     float designOpacity)
{
    glViewport(0, 0, target.width, target.height);
    // Each variant writes one image through attachment 0; a second draw
    // buffer would receive undefined values.
    drawBuffers(1);
    // The position in this array is the texture unit, and the sampler values 0 to 3 in setCommon
    // rely on this order.
    const unsigned int units[4] = {inputs.scanColour, inputs.scanDepth, inputs.designColour, inputs.designDepth};
    for (int i = 0; i < 4; ++i) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
        glBindTexture(GL_TEXTURE_2D, units[i]);
    }
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    // The shader has already combined the layers, so fixed-function blending would apply the
    // opacities a second time.
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);

    // Called after each bind, so that the variant in use receives its own values.
    const auto setCommon = [&](bool withColour) {
        mBlendShader.setUniformMatrix(ShaderObject::kUniformScreenTransform, kQuadMatrix.data(), 4, true);
        // The depth variant does not sample the colour textures, so their samplers are set only
        // for the colour variant.
        if (withColour) {
            mBlendShader.setUniformInt(kSamplerScanColour, 0, false);
            mBlendShader.setUniformInt(kSamplerDesignColour, 2, false);
        }
        mBlendShader.setUniformInt(kSamplerScanDepth, 1, false);
        mBlendShader.setUniformInt(kSamplerDesignDepth, 3, false);
        mBlendShader.setUniformFloat(kScanOpacity, scanOpacity, false);
        mBlendShader.setUniformFloat(kDesignOpacity, designOpacity, false);
        mBlendShader.setUniformFloat(kDepthScaleKey, kDepthScale, false);
    };

    mBlendShader.selectCompileTimeConstant(kConstantOutput, 0);
    mBlendShader.bind();
    setCommon(true);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.colorTexture, 0);
    mergeQuad().draw(mBlendShader, GL_TRIANGLE_STRIP);
    mBlendShader.disableAttributes();

    mBlendShader.selectCompileTimeConstant(kConstantOutput, 1);
    mBlendShader.bind();
    setCommon(false);
    // The depth variant also writes output 0, so the depth texture takes the place of the colour
    // texture on attachment 0 for this pass.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.plainDepthTexture, 0);
    mergeQuad().draw(mBlendShader, GL_TRIANGLE_STRIP);
    mBlendShader.disableAttributes();

    // Puts the colour texture back on attachment 0, so drawing that follows does not land in the
    // packed depth.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.colorTexture, 0);
    drawBuffers(1);
    // Counting down leaves texture unit 0 active at the end.
    for (int i = 3; i >= 0; --i) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glUseProgram(0);
}

// Draws into the bound framebuffer with designToScan placing the mesh in the scan's coordinates.
// An empty mesh returns before the model-view push, so push and pop stay balanced.
void DesignMeshRenderer::drawDesignMesh(SceneRenderer& renderer, const PrimitiveDetectionResult& mesh,
                                        const TooN::SE3<double>& designToScan)
{
    requireSized("drawDesignMesh");
    if (mesh.faceIndices.empty() || mesh.vertices.empty())
        return;
    renderer.pushModelView();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    // Clockwise triangles count as front faces here and the others are culled, so the winding of
    // the mesh decides which side is visible.
    glFrontFace(GL_CW);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);

    // Read from right to left: a design point goes first into scan coordinates and then into the
    // camera.
    renderer.modelView() = SceneRenderer::poseToMatrix(renderer.viewPose() * designToScan);

    mMeshShader.selectCompileTimeConstant(ShaderObject::kConstantLogDepth, 0);
    mMeshShader.bind();
    mMeshShader.setUniformMatrix(ShaderObject::kUniformModelView, renderer.modelView().data(), 4, false);
    mMeshShader.setUniformMatrix(ShaderObject::kUniformProjection, renderer.projectionMatrix().data(), 4, false);
    // With no buffer bound, GL takes the pointers below as client memory. A bound buffer would
    // turn them into offsets into that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    mMeshShader.setAttributeArray(ShaderObject::kAttribVertex, 3, GL_FLOAT, false, 0, mesh.vertices.data());
    // Normals are used only when their count equals that of the vertices; a shorter array would be
    // read past its end during the draw.
    if (mesh.normals.size() == mesh.vertices.size())
        mMeshShader.setAttributeArray(kAttribNormal, 3, GL_FLOAT, false, 0, mesh.normals.data());
    mMeshShader.setUniformFloat(kDepthScaleKey, kDepthScale, false);

    // The range is half open and counts indices, not triangles. The end is clipped to the index
    // count: a group from 6 to 12 in a mesh of 9 indices draws 3 indices, one triangle. A range
    // that is empty after clipping draws nothing.
    const auto drawRange = [&](const std::array<float, 4>& rgba, std::uint64_t first, std::uint64_t end) {
        end = std::min<std::uint64_t>(end, mesh.faceIndices.size());
        if (first >= end)
            return;
        // The design is drawn opaque; the merge applies the design opacity.
        const float colour[4] = {rgba[0], rgba[1], rgba[2], 1.0f};
        mMeshShader.setUniformVector(ShaderObject::kUniformColor, colour, 4, false);
        mMeshShader.drawElements(GL_TRIANGLES, static_cast<std::int32_t>(end - first), GL_UNSIGNED_INT,
                                 mesh.faceIndices.data() + first);
    };
    // A mesh without groups is drawn whole in light grey.
    if (mesh.indexGroups.empty()) {
        drawRange({0.75f, 0.75f, 0.75f, 1.0f}, 0, mesh.faceIndices.size());
    } else {
        for (const auto& group : mesh.indexGroups)
            drawRange(group.colour, group.first, group.end);
    }
    mMeshShader.disableAttributes();
    renderer.popModelView();
}

void DesignMeshRenderer::drawDesignPicks(SceneRenderer& renderer, bool designSide,
                                         const SceneRenderSettings& settings, Scene& scene)
{
    // The scan side draws into the scene target before any composite of the
    // frame, and at design opacity 0 the composite never runs: it must not
    // depend on the overlay's own targets having been sized.
    if (designSide)
        requireSized("drawDesignPicks");
    const float opacity = designSide ? settings.designOpacity : settings.scanOpacity;
    // Written as a negated comparison, so an opacity that is not a number also draws nothing.
    if (!settings.designPicking || !(opacity > kVisibleOpacity))
        return;

    // One colour for each pick list, red, green and blue in that order. kPicksPerSet must not
    // exceed the three rows.
    static const float kColours[3][4] = {{0.8f, 0.2f, 0.2f, 1.0f}, {0.2f, 0.8f, 0.2f, 1.0f}, {0.2f, 0.2f, 0.8f, 1.0f}};
    GlStateSnapshot atStart;
    atStart.capture();
    // Uses the view pose alone, without the design pose that drawDesignMesh applies, so the points
    // are taken as scan coordinates on both sides.
    const GlMatrix4 modelView = SceneRenderer::poseToMatrix(renderer.viewPose());
    {
        // Held until all lists are drawn, because points refers into the guarded data and GL reads
        // it directly during the draw.
        GuardedValue<SceneDesignData>::ReadAccess design(scene.mShared.designData);
        for (int list = 0; list < DesignCompareSceneData::kPicksPerSet; ++list) {
            const std::vector<float>& points = design->pickSet(designSide)[static_cast<std::size_t>(list)].vertices;
            if (points.empty())
                continue;
            GlStateSnapshot state;
            state.capture();
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
            // Dots are tested against the depth buffer but do not write to it, so they leave it as
            // the surfaces made it.
            glDepthMask(GL_FALSE);
            glDisable(GL_BLEND);
            // Without this GL ignores gl_PointSize from the vertex shader.
            glEnable(GL_PROGRAM_POINT_SIZE);
            // The depth of a dot must be encoded like the surfaces it is tested against. The
            // design side is always linear, because drawDesignMesh turns the log variant off; the
            // scan side is logarithmic only for image-based rendering.
            mPointShader.setLogDepth(kNear, kFar, settings.imageBased && !designSide);
            mPointShader.setUniformFloat(kDepthOffset, 0.0f, false);
            mPointShader.setUniformVector(ShaderObject::kUniformColor, kColours[list], 4, false);
            mPointShader.setUniformFloat(kPointSize, 15.0f, false);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            mPointShader.setAttributeArray(ShaderObject::kAttribVertex, 3, GL_FLOAT, false, 0, points.data());
            mPointShader.setUniformMatrix(ShaderObject::kUniformModelView, modelView.data(), 4, false);
            mPointShader.setUniformMatrix(ShaderObject::kUniformProjection, renderer.projectionMatrix().data(), 4,
                                          false);
            // Three floats make one point, so 12 floats give the indices 0 to 3.
            std::vector<std::uint32_t> indices(points.size() / 3);
            std::iota(indices.begin(), indices.end(), 0u);
            mPointShader.drawElements(GL_POINTS, static_cast<std::int32_t>(indices.size()), GL_UNSIGNED_INT,
                                      indices.data());
            glDisable(GL_PROGRAM_POINT_SIZE);
            state.apply();
            mPointShader.disableAttributes();
        }
    }
    atStart.apply();
    glUseProgram(0);
}
