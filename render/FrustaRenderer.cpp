/*
 * Draws each camera frustum as four blended side triangles and a far face, with alpha growing with
 * distance from the viewer. The first draw() builds the program and index buffer; later ones reuse
 * them. draw() brackets the work with a GL state snapshot, drawAll() computes each model-view
 * matrix and fade and skips near frusta, and drawFrustum() issues five draw calls. The pyramid
 * outline is cut from filled triangles in the fragment program, using barycentric weights rather
 * than line primitives.
 */
#include "render/FrustaRenderer.h"

#include <GL/glew.h>

#include <cstdint>

#include "gl/GlStateSnapshot.h"

namespace {

// With LOG_DEPTH 1, depth follows the logarithm of view depth: at v.z equal to uNeCN0Z the log is
// 0 and z lands on -1, the near plane. Multiplying by clip.w cancels the later perspective divide.
const char* const kVertex = R"(//CC LOG_DEPTH 0 1
attribute vec3 aVeCA0Z;
attribute vec3 aWeights;
uniform vec4 uColour;
uniform mat4 uMoCQ0Z;
uniform mat4 uPrCR0Z;
uniform float uNeCN0Z;
uniform float uLoCP0Z;
varying vec3 vWeights;
varying vec4 vColour;
void main()
{
    vec4 v = uMoCQ0Z * vec4(aVeCA0Z, 1.0);
    vec4 clip = uPrCR0Z * v;
#if LOG_DEPTH == 1
    clip.z = (2.0 * log(v.z / uNeCN0Z) / uLoCP0Z - 1.0) * clip.w;
#endif
    gl_Position = clip;
    vWeights = aWeights;
    vColour = uColour;
}
)";

// inRange needs just one weight inside its range, so the three ranges are alternatives, not a box.
// The cut wins over the band.
const char* const kFragment = R"(
uniform float uFade;
uniform vec3 uBandLow;
uniform vec3 uBandHigh;
uniform vec3 uCutLow;
uniform vec3 uCutHigh;
varying vec3 vWeights;
varying vec4 vColour;
bool inRange(vec3 b, vec3 low, vec3 high)
{
    return (low.x <= b.x && b.x <= high.x) || (low.y <= b.y && b.y <= high.y) || (low.z <= b.z && b.z <= high.z);
}
void main()
{
    if (!inRange(vWeights, uBandLow, uBandHigh) || inRange(vWeights, uCutLow, uCutHigh))
        discard;
    gl_FragColor = vec4(vColour.rgb, vColour.a * uFade);
}
)";

enum Key : int {
    kFade = 36,
    kColour = 58,
    kBandLow = 89,
    kBandHigh = 90,
    kCutLow = 91,
    kCutHigh = 92,
    kWeights = 6,
};

// The four sides, apex first, then the far face as two triangles.
const std::uint8_t kIndices[18] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 2, 3, 3, 4, 1};
// Barycentric weights: the apex's first, the side's far corners the others.
const float kWeightTable[15] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1};

constexpr double kFadeStart = 75.0;
constexpr double kFadeLength = 475.0;

// Column-major product a x b.
void multiply(const float* a, const float* b, float* out)
{
    // out must not overlap a or b, because entries are written while the inputs are still being
    // read.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[4 * k + r] * b[4 * c + k];
            out[4 * c + r] = sum;
        }
}

} // namespace

FrustaRenderer::FrustaRenderer()
    : mShader("FrustaRenderer_FrustaShader"),
      mVertexIndicesBuffer(GL_ARRAY_BUFFER, GL_STATIC_DRAW, true, "FrustaRenderer mVertexIndicesBuffer")
{
}

FrustaRenderer::~FrustaRenderer()
{
    mVertexIndicesBuffer.release();
}

float FrustaRenderer::fadeForDepth(double viewDepth, float scale)
{
    // Scale 0 divides by 1: depth 312.5 gives (312.5 - 75) / 475 = 0.5. Scale 1 divides by 6, so
    // the fade starts at 450 and is full at 3300.
    const double d = viewDepth / (5.0 * static_cast<double>(scale) + 1.0);
    if (d < kFadeStart)
        return -1.0f;
    return d < kFadeStart + kFadeLength ? static_cast<float>((d - kFadeStart) / kFadeLength) : 1.0f;
}

void FrustaRenderer::initialise()
{
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mVertexIndicesBuffer.name);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(kIndices), kIndices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // A build failure leaves the renderer uninitialised, so the next draw tries again.
    mShader.loadShader(kVertex, kFragment);
    mShader.mapCompileTimeConstant("LOG_DEPTH", ShaderObject::kConstantLogDepth);
    mShader.registerUniform("uColour", kColour);
    mShader.registerUniform("uFade", kFade);
    mShader.registerUniform("uBandLow", kBandLow);
    mShader.registerUniform("uBandHigh", kBandHigh);
    mShader.registerUniform("uCutLow", kCutLow);
    mShader.registerUniform("uCutHigh", kCutHigh);
    mShader.registerAttribute("aWeights", kWeights);
    mInitialised = true;
}

void FrustaRenderer::draw(const float* projection, const float* view, bool logDepth, float scale,
                          const std::vector<ViewFrustum>& frusta)
{
    if (!mInitialised)
        initialise();
    GlStateSnapshot state;
    state.capture();
    try {
        drawAll(projection, view, logDepth, scale, frusta);
    } catch (...) {
        mShader.disableAttributes();
        // drawFrustum unbinds the index buffer only at its end, so an exception on the way can
        // leave it bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        state.apply();
        throw;
    }
    mShader.disableAttributes();
    state.apply();
}

void FrustaRenderer::drawAll(const float* projection, const float* view, bool logDepth, float scale,
                             const std::vector<ViewFrustum>& frusta)
{
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    // Frusta are tested against the scene's depth but write none, so one translucent face doesn't
    // hide another drawn after it.
    glDepthMask(GL_FALSE);
    mShader.setLogDepth(150.0f, 75000.0f, logDepth);

    for (const ViewFrustum& frustum : frusta) {
        // The record is row by row; GL wants columns.
        float pose[16];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                pose[4 * c + r] = frustum.pose[4 * r + c];
        float modelView[16];
        multiply(view, pose, modelView);
        // Element 14 is row 2 of the translation column: the view depth of the frustum's own
        // origin. A fade of exactly 0 is still drawn; only the negative marker skips.
        const float fade = fadeForDepth(static_cast<double>(modelView[14]), scale);
        if (fade < 0)
            continue;
        drawFrustum(frustum.cornerPoints(), modelView, projection, fade);
    }
}

void FrustaRenderer::drawFrustum(const ViewFrustum::CornerPoints& points, const float* modelView,
                                 const float* projection, float fade)
{
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mVertexIndicesBuffer.name);
    mShader.setUniformFloat(kFade, fade, false);
    // Set again for each frustum, because the far face below overwrites them. By default weights
    // (0.78, 0.11, 0.11) lie in the ring and (0.5, 0.02, 0.48) in an edge strip, while (0.9, 0.08,
    // 0.02) is cut near the apex. The other two cut ranges are empty, low above high.
    mShader.setUniformVector(kBandLow, mBandBounds[0], 3, false);
    mShader.setUniformVector(kBandHigh, mBandBounds[1], 3, false);
    mShader.setUniformVector(kCutLow, mBandBounds[2], 3, false);
    mShader.setUniformVector(kCutHigh, mBandBounds[3], 3, false);
    // Corners 1 to 4 alternate between the second and third weight, so neighbours always differ
    // and five shared vertices serve all four sides.
    mShader.setAttributeArray(kWeights, 3, GL_FLOAT, false, 0, kWeightTable);
    mShader.setAttributeArray(ShaderObject::kAttribVertex, 3, GL_FLOAT, false, 0, points.data());
    // setAttributeArray unbinds the array buffer only; the index buffer stays.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mVertexIndicesBuffer.name);
    mShader.setUniformMatrix(ShaderObject::kUniformModelView, modelView, 4, false);
    mShader.setUniformMatrix(ShaderObject::kUniformProjection, projection, 4, false);
    for (int side = 0; side < 4; ++side) {
        mShader.setUniformVector(kColour, mSideColours[side], 4, false);
        // Indices are single bytes, so the offset equals the index count: side 2 starts at byte 6
        // and reads 0, 3, 4.
        mShader.drawElements(GL_TRIANGLES, 3, GL_UNSIGNED_BYTE, reinterpret_cast<const void*>(3 * side));
    }
    // Every far-face fragment in band, none cut out.
    const float zero[3] = {0, 0, 0};
    const float one[3] = {1, 1, 1};
    mShader.setUniformVector(kBandLow, zero, 3, false);
    mShader.setUniformVector(kBandHigh, one, 3, false);
    mShader.setUniformVector(kCutLow, one, 3, false);
    mShader.setUniformVector(kCutHigh, zero, 3, false);
    mShader.setUniformVector(kColour, mFarFaceColour, 4, false);
    mShader.drawElements(GL_TRIANGLES, 6, GL_UNSIGNED_BYTE, reinterpret_cast<const void*>(12));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}
