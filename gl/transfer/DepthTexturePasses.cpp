/*
 * Draws the scene helpers' quad through one of their shader programs to convert fused depth into a
 * depth texture, to edit a depth texture in place, or to derive a weight texture. Each pass
 * attaches its target to the framebuffer the caller has bound, sets viewport and state, binds its
 * program, sets the uniforms and draws. Where a target name is passed by reference, storage is
 * made on first use and the name goes back to the caller. Attachments, viewport and depth state
 * stay as the pass left them.
 */
#include "gl/transfer/DepthTexturePasses.h"

#include <GL/glew.h>

#include <string>

#include "core/InternalError.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GlUtilities.h"
#include "render/GLSceneHelpers.h"
#include "render/ShadersForCapturing.h"

namespace {

constexpr unsigned int kNoName = GLSceneHelpers::kNoName;

// Built on first use, then shared. It maps 0..1 in x and y to -1..1 in clip space, so 0.5 lands at
// 0 and the unit quad fills the viewport.
const GlMatrix4& unitSquareProjection()
{
    static const GlMatrix4 projection = orthographicMatrix(0, 1, 0, 1, -1, 1);
    return projection;
}

// The null pixel pointer leaves the contents undefined until a pass clears or draws them. Binding
// happens on the active texture unit, which ends up with no 2D texture, so this must run before a
// pass binds its inputs.
void createStorage(unsigned int& name, const char* label, CVD::ImageRef size, GLint internalFormat, GLenum format,
                   GLenum type)
{
    GLObjectRegistry::genTextures(1, &name, label);
    glBindTexture(GL_TEXTURE_2D, name);
    setTextureClampNearest();
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, size.x, size.y, 0, format, type, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void drawQuad(GLSceneHelpers& helpers, ShaderObject& program)
{
    program.setUniformMatrix(ShaderObject::kUniformScreenTransform, unitSquareProjection().data(), 4, false);
    helpers.draw(program, GL_TRIANGLE_STRIP);
    program.disableAttributes();
}

// Tells the driver that the colour result may be dropped, so it has to follow the draw. The weight
// pass skips it because there attachment 0 is the result.
void invalidateDummyColour()
{
    const unsigned int attachment = GL_COLOR_ATTACHMENT0;
    invalidateFramebufferIfSupported(GL_FRAMEBUFFER, 1, &attachment);
}

} // namespace

void packFusionDepthTexture(unsigned int sourceTexture, unsigned int& packedTexture, CVD::ImageRef size,
                            GLSceneHelpers& helpers, int maxDepth)
{
    const float cutOff = maxDepth > 0 ? static_cast<float>(maxDepth) : 999999.9f;
    glActiveTexture(GL_TEXTURE0);
    // The size counts only at creation: an existing texture keeps its storage, so a caller that
    // changes size must pass kNoName again.
    if (packedTexture == kNoName)
        createStorage(packedTexture, "Packed fusion depth texture", size, GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT,
                      GL_UNSIGNED_SHORT);
    helpers.dummyColorTexture(0, size);
    // Detaches whatever an earlier pass left here, since a leftover attachment of another size
    // could shrink the drawable area.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, packedTexture, 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    // The clear obeys the depth mask but not the depth test, so it takes effect even where the
    // quad's depth would not be written.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, size.x, size.y);
    glBindTexture(GL_TEXTURE_2D, sourceTexture);

    ShaderObject& program = helpers.depthTransfer;
    program.selectCompileTimeConstant(GLSceneHelpers::kSourceEncoding, ShadersForCapturing::kNibblePacked);
    program.selectCompileTimeConstant(GLSceneHelpers::kTargetEncoding, ShadersForCapturing::kDepthComponent);
    program.bind();
    program.setUniformFloat(48, cutOff, false);
    program.setUniformInt(24, 0, false);
    program.setUniformFloat(47, 8192.0f, false);
    drawQuad(helpers, program);
    invalidateDummyColour();
}

void filterDepthTexture(int type, unsigned int depthTexture, CVD::ImageRef size, unsigned int qualityTexture,
                        float threshold, unsigned int selectionTexture, GLSceneHelpers& helpers)
{
    if (type != 1 && type != 2)
        GS_RAISE_INTERNAL_ERROR_DETAIL("filterDepthTexture: unknown filter type", depth_pass_lines::kUnknownFilterType,
                                       std::to_string(type));
    helpers.dummyColorTexture(0, size);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTexture, 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    // Colour only: the depth attachment is what is being edited.
    glClear(GL_COLOR_BUFFER_BIT);
    // GL writes no depth while the test is disabled, and GL_ALWAYS lets the quad replace stored
    // depth whatever its value.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDisable(GL_CULL_FACE);
    glViewport(0, 0, size.x, size.y);
    glActiveTexture(GL_TEXTURE0);

    ShaderObject& program = helpers.depthFilter;
    if (type == 1) {
        glBindTexture(GL_TEXTURE_2D, qualityTexture);
        program.selectCompileTimeConstant(GLSceneHelpers::kFilterMode, 1);
        program.bind();
        program.setUniformInt(24, 0, false);
        program.setUniformFloat(75, threshold, false);
    } else {
        glBindTexture(GL_TEXTURE_2D, selectionTexture);
        program.selectCompileTimeConstant(GLSceneHelpers::kFilterMode, 2);
        program.bind();
        // The selection texture is bound to unit 0, so sampler 25 is pointed there; the weight
        // pass uses the same slot with unit 1.
        program.setUniformInt(25, 0, false);
    }
    drawQuad(helpers, program);
    invalidateDummyColour();
}

void renderWeightTexture(unsigned int depthTexture, unsigned int infoTexture, unsigned int& weightTexture,
                         float focusDepth, float maxDepth, CVD::ImageRef size, GLSceneHelpers& helpers)
{
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    if (weightTexture == kNoName) {
        glActiveTexture(GL_TEXTURE0);
        createStorage(weightTexture, "Weight texture", size, GL_R8, GL_RED, GL_UNSIGNED_BYTE);
    }
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, weightTexture, 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(0, 0, size.x, size.y);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, depthTexture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, infoTexture);
    glActiveTexture(GL_TEXTURE0);

    ShaderObject& program = helpers.weightTextureGenerator;
    program.bind();
    program.setUniformInt(24, 0, false);
    program.setUniformInt(25, 1, false);
    // With maxDepth 4000 the knots are 0, 2000, 3000 and 4000, and uniform 83 below becomes 1600
    // squared, 2560000.
    const float knots[4] = {0.0f, 0.5f * maxDepth, 0.75f * maxDepth, maxDepth};
    const float weights[4] = {1.0f, 0.9f, 0.3f, 0.1f};
    program.setUniformVector(80, knots, 4, false);
    program.setUniformVector(81, weights, 4, false);
    program.setUniformFloat(82, focusDepth, false);
    program.setUniformFloat(83, (0.4f * maxDepth) * (0.4f * maxDepth), false);
    drawQuad(helpers, program);
    // Unit 0 is made active again because the other code here binds textures without always
    // choosing a unit.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}
