#include "gl/GlStateSnapshot.h"

#include <GL/glew.h>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GLVertexBuffer.h"
#include "testsupport/GlContext.h"

namespace {

GLint integerState(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

TEST(GlStateSnapshot, ApplyRestoresTheCapturedState)
{
    testsupport::OffscreenGlContext gl;
    ASSERT_TRUE(gl.valid());
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
    glFrontFace(GL_CW);
    glDepthFunc(GL_LEQUAL);
    glBlendEquationSeparate(GL_FUNC_SUBTRACT, GL_MAX);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);

    GlStateSnapshot snapshot;
    snapshot.capture();
    const GlStateSnapshot copy = snapshot;

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glBlendFunc(GL_ONE, GL_ONE);
    glFrontFace(GL_CCW);
    glDepthFunc(GL_ALWAYS);
    glBlendEquation(GL_FUNC_ADD);
    glClearColor(0, 0, 0, 0);
    glViewport(0, 0, 3, 3);

    copy.apply();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_FALSE);
    EXPECT_EQ(integerState(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(fbo));
    EXPECT_EQ(integerState(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(integerState(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    // Separate alpha factors survive.
    EXPECT_EQ(integerState(GL_BLEND_SRC_ALPHA), GL_ONE);
    EXPECT_EQ(integerState(GL_BLEND_DST_ALPHA), GL_ZERO);
    EXPECT_EQ(integerState(GL_FRONT_FACE), GL_CW);
    EXPECT_EQ(integerState(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(integerState(GL_BLEND_EQUATION_RGB), GL_FUNC_SUBTRACT);
    EXPECT_EQ(integerState(GL_BLEND_EQUATION_ALPHA), GL_MAX);
    float clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[2], 0.75f);
    // The viewport is not part of the snapshot.
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 3);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
}

std::vector<float> readBack(const GLVertexBuffer& buffer)
{
    std::vector<float> values(static_cast<std::size_t>(buffer.allocatedSize) / sizeof(float));
    glBindBuffer(GL_ARRAY_BUFFER, buffer.name);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, buffer.allocatedSize, values.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return values;
}

TEST(SphereVertexBuffer, FansAndBandsInTheirOrder)
{
    testsupport::OffscreenGlContext gl;
    ASSERT_TRUE(gl.valid());
    GLVertexBuffer buffer(GL_ARRAY_BUFFER, GL_STATIC_DRAW, false, "sphere");
    fillSphereVertexBuffer(buffer, 15.0, 15);
    EXPECT_EQ(buffer.allocatedSize, 5016);
    const std::vector<float> v = readBack(buffer);
    ASSERT_EQ(v.size(), 418u * 3);
    const auto vertex = [&](int i) { return std::vector<float>{v[3 * i], v[3 * i + 1], v[3 * i + 2]}; };
    const float ringHeight = 15.0f - 30.0f / 14.0f;
    EXPECT_EQ(vertex(0), (std::vector<float>{0, 0, 15}));
    EXPECT_NEAR(vertex(1)[2], ringHeight, 1e-4);
    EXPECT_NEAR(vertex(1)[0], std::sqrt(225.0 - ringHeight * ringHeight), 1e-4);
    EXPECT_NEAR(vertex(16)[0], vertex(1)[0], 1e-4); // the ring closes
    EXPECT_EQ(vertex(17), (std::vector<float>{0, 0, -15}));
    EXPECT_NEAR(vertex(18)[2], -ringHeight, 1e-4);
    // Bands pair ring i - 1 with ring i, from ring 1 upwards.
    EXPECT_NEAR(vertex(34)[2], -ringHeight, 1e-4);
    EXPECT_NEAR(vertex(35)[2], 2 * 15.0 * (2.0 / 14 - 0.5), 1e-4);
    EXPECT_NEAR(vertex(417)[2], ringHeight, 1e-4);

    GLVertexBuffer smallest(GL_ARRAY_BUFFER, GL_STATIC_DRAW, false, "sphere");
    fillSphereVertexBuffer(smallest, 1.0, 3);
    EXPECT_EQ(smallest.allocatedSize, 10 * 12);
    EXPECT_THROW(fillSphereVertexBuffer(smallest, 1.0, 2), GSInternalException);
    buffer.release();
    smallest.release();
    flushGlObjectDeletions();
}

} // namespace
