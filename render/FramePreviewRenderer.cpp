/*
 * Clears the bound framebuffer, then draws a unit square that samples one texture and swaps texels
 * near a key colour for transparent ones. The constructor builds the program and the four corners
 * once, and draw() sets the GL state it relies on afresh, so no set-up call is needed but its
 * state stays behind. A bad size or a negative texture ends the call before the program is bound.
 */
#include "render/FramePreviewRenderer.h"

#include <GL/glew.h>

namespace {

const char* const kVertex = R"(
attribute vec3 aVeCA0Z;
attribute vec2 aTeAV0Z;
uniform mat4 uMoCF0Z;
varying vec2 vTexCoord;
void main()
{
    vTexCoord = aTeAV0Z;
    gl_Position = uMoCF0Z * vec4(aVeCA0Z, 1.0);
}
)";

// Squared distance 2e-05 lets a texel one 8-bit step off the key in one
// channel (about 1.54e-05) count as the key, but not one off in two.
const char* const kFragment = R"(
uniform sampler2D uImage;
uniform vec3 uNoDataColour;
uniform vec4 uReplacement;
varying vec2 vTexCoord;
void main()
{
    vec4 texel = texture2D(uImage, vTexCoord);
    vec3 fromKey = uNoDataColour - texel.rgb;
    gl_FragColor = dot(fromKey, fromKey) < 2e-05 ? uReplacement : texel;
}
)";

enum Key : int { kImage = 24, kNoDataColour = 58, kReplacement = 59 };

} // namespace

FramePreviewRenderer::FramePreviewRenderer() : mShader(kVertex, kFragment, "FramePreviewRenderer_Shader")
{
    mShader.registerAttribute("aVeCA0Z", ShaderObject::kAttribVertex);
    mShader.registerAttribute("aTeAV0Z", ShaderObject::kAttribTexCoord);
    mShader.registerUniform("uImage", kImage);
    mShader.registerUniform("uNoDataColour", kNoDataColour);
    mShader.registerUniform("uReplacement", kReplacement);
    mQuad.clear();
    // Corner order suits a triangle strip: the first three make one triangle, the last three the
    // other, sharing the diagonal from (0, 1) to (1, 0).
    mQuad.addVertex(0, 0, 0, 0, 0);
    mQuad.addVertex(0, 1, 0, 0, 1);
    mQuad.addVertex(1, 0, 0, 1, 0);
    mQuad.addVertex(1, 1, 0, 1, 1);
}

void FramePreviewRenderer::draw(int width, int height, int texture)
{
    if (width <= 0 || height <= 0)
        return;
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    if (texture < 0) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
        return;
    }
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(0, 0, width, height);
    // Attachment 0 is a valid draw buffer only while a framebuffer object is bound, not for the
    // default framebuffer.
    glDrawBuffer(GL_COLOR_ATTACHMENT0);

    mShader.bind();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    mShader.setUniformInt(kImage, 0, false);
    // Clip x = 2x - 1, y = 2y - 1: the unit square covers the viewport.
    static const float kUnitSquareToClip[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
    mShader.setUniformMatrix(ShaderObject::kUniformScreenTransform, kUnitSquareToClip, 4, false);
    const float noData[3] = {245.0f / 255.0f, 59.0f / 255.0f, 229.0f / 255.0f};
    mShader.setUniformVector(kNoDataColour, noData, 3, false);
    // Blending is off, so these zeros overwrite the pixel, alpha included, whatever was there
    // before.
    const float replacement[4] = {0, 0, 0, 0};
    mShader.setUniformVector(kReplacement, replacement, 4, false);
    mQuad.draw(mShader, GL_TRIANGLE_STRIP);
    mShader.disableAttributes();
}
