/*
 * Gives GL tests a fixture that owns an offscreen context, plus helpers that make textures and
 * framebuffers, draw a quad and read pixels back. Names made by the texture and framebuffer
 * helpers are collected in two lists, which TearDown deletes while the context still exists. A
 * derived fixture that overrides SetUp calls the base first, and one that overrides TearDown calls
 * the base last. The readers trust the sizes they are given, so these have to match the GL object.
 */
#pragma once

#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals/GSGlobals.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GlUtilities.h"
#include "gl/shading/ShaderObject.h"
#include "gl/shading/VertexLists.h"
#include "testsupport/Display.h"
#include "testsupport/GlContext.h"

namespace rendertest {

// A GL test with its own context; GL objects made through these helpers are
// deleted with the fixture.
class GlTest : public ::testing::Test {
protected:
    // A failed assertion leaves just this function: the test body is skipped, but a derived SetUp
    // carries on after the call.
    void SetUp() override
    {
        testsupport::requireDisplay();
        ASSERT_TRUE(gl_.valid());
    }
    void TearDown() override
    {
        // GL keeps a deleted program alive while it is current, so it is unbound before the
        // deletions below.
        glUseProgram(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Framebuffers go before textures, because an attachment keeps a deleted texture's storage
        // alive.
        if (!framebuffers_.empty())
            glDeleteFramebuffers(static_cast<GLsizei>(framebuffers_.size()), framebuffers_.data());
        if (!textures_.empty())
            glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
        // Programs released during the test wait in the engine state's queue:
        // hand them to the registry and delete them while the context lives,
        // rather than at process exit.
        GSGlobals::instance().flushGlDeletionsB();
        flushGlObjectDeletions();
    }

    GLuint texture(GLint internalFormat, int width, int height, GLenum format, GLenum type, const void* data)
    {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // The default alignment of 4 would expect padded rows: three 16-bit texels take 6 bytes,
        // but GL would step 8.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, type, data);
        // The default minifying filter wants mipmaps; with level 0 alone the texture would be
        // incomplete when sampled.
        setTextureClampNearest();
        glBindTexture(GL_TEXTURE_2D, 0);
        textures_.push_back(name);
        return name;
    }
    // The vector needs width * height * 4 bytes, as GL gets no length to check. Without data the
    // texels are undefined until drawn.
    GLuint rgba8(int width, int height, const std::vector<std::uint8_t>* data = nullptr)
    {
        return texture(GL_RGBA8, width, height, GL_RGBA, GL_UNSIGNED_BYTE, data ? data->data() : nullptr);
    }
    // Colours take attachments 0, 1 and so on in list order. The new framebuffer stays bound on
    // return, so later clears and draws land in it.
    GLuint framebuffer(std::initializer_list<GLuint> colours, GLuint depth = 0)
    {
        GLuint name = 0;
        glGenFramebuffers(1, &name);
        glBindFramebuffer(GL_FRAMEBUFFER, name);
        std::vector<GLenum> buffers;
        for (GLuint colour : colours) {
            const auto attachment = static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + buffers.size());
            glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, colour, 0);
            buffers.push_back(attachment);
        }
        if (depth != 0)
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
        // A new framebuffer draws to attachment 0 alone; without this call, output for the others
        // would be dropped.
        glDrawBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        framebuffers_.push_back(name);
        return name;
    }
    // RGBA bytes of a colour attachment, rows bottom first.
    static std::vector<std::uint8_t> readRgba(GLuint fbo, int attachment, int width, int height)
    {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4));
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glReadBuffer(static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + attachment));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    static std::vector<std::uint16_t> readTexture16(GLuint texture, GLenum format, int width, int height)
    {
        // glGetTexImage returns the whole level, so the size must be the texture's own and the
        // format must have one component.
        std::vector<std::uint16_t> values(static_cast<std::size_t>(width * height));
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_SHORT, values.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return values;
    }
    // Draws the unit square over the whole viewport through a quad program.
    static void drawUnitQuad(ShaderObject& program)
    {
        gl_assets::DynamicTextured quad;
        quad.addVertex(0, 0, 0, 0, 0);
        quad.addVertex(0, 1, 0, 0, 1);
        quad.addVertex(1, 0, 0, 1, 0);
        quad.addVertex(1, 1, 0, 1, 1);
        const GlMatrix4 projection = orthographicMatrix(0, 1, 0, 1, -1, 1);
        program.setUniformMatrix(ShaderObject::kUniformScreenTransform, projection.data(), 4, false);
        quad.draw(program, GL_TRIANGLE_STRIP);
        // Enabled attribute arrays are context state and would otherwise leak into the next draw.
        program.disableAttributes();
    }

    testsupport::OffscreenGlContext gl_;

private:
    std::vector<GLuint> textures_;
    std::vector<GLuint> framebuffers_;
};

// The nibble-packed reading of an RGBA8 texel with range 8192.
inline double unpackNibble8192(const std::uint8_t* texel)
{
    // Red and green count in steps of 17 (255 / 15), worth 512 and 32 each; blue adds a fraction
    // of 32. So {17, 17, 0} gives 544 and three full channels give 7680 + 480 + 32 = 8192. Alpha
    // is not read.
    return texel[0] / 255.0 * 15.0 * 512.0 + texel[1] / 255.0 * 15.0 * 32.0 + texel[2] / 255.0 * 32.0;
}

} // namespace rendertest
