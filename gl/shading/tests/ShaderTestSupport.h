#pragma once

#include <GL/glew.h>

#include <array>
#include <cstdint>

#include "gl/shading/ShaderObject.h"
#include "testsupport/GlContext.h"

// A 4x4 RGBA8 framebuffer to draw into and read colours back from.
class ReadBackTarget {
public:
    ReadBackTarget()
    {
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
        complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glViewport(0, 0, kSize, kSize);
    }
    ~ReadBackTarget()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo_);
        glDeleteTextures(1, &texture_);
    }
    bool complete() const { return complete_; }

    // Fills the target with a full-screen quad through the bound shader and
    // returns the colour of its centre.
    std::array<std::uint8_t, 4> drawQuad(ShaderObject& shader)
    {
        static const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        shader.setAttributeArray(ShaderObject::kAttribVertex, 2, GL_FLOAT, false, 0, quad);
        shader.drawArrays(GL_TRIANGLE_STRIP, 0, 4);
        shader.disableAttributes();
        return pixel(kSize / 2, kSize / 2);
    }
    std::array<std::uint8_t, 4> pixel(int x, int y) const
    {
        std::array<std::uint8_t, 4> rgba{};
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }
    unsigned int framebuffer() const { return fbo_; }

    static constexpr int kSize = 4;

private:
    unsigned int texture_ = 0;
    unsigned int fbo_ = 0;
    bool complete_ = false;
};
