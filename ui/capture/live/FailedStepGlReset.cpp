/*
 * Puts the recorded state back first and unbinds afterwards, so that the zero bindings win over
 * whatever the snapshot sets.
 */
#include "ui/capture/live/FailedStepGlReset.h"

#include <GL/glew.h>

#include "gl/GlStateSnapshot.h"

void restoreGlStateAfterFailedStep(const GlStateSnapshot& before)
{
    before.apply();
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // GLEW leaves this entry point null when the context offers no vertex array objects.
    if (glBindVertexArray != nullptr)
        glBindVertexArray(0);
    GLint attributes = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
    for (GLint i = 0; i < attributes; ++i)
        glDisableVertexAttribArray(static_cast<GLuint>(i));
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
}
