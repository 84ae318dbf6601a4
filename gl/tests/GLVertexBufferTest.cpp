#include "gl/GLVertexBuffer.h"

#include <GL/glew.h>

#include <sstream>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GlObjectCalls.h"
#include "gl/GlShaderCompiler.h"
#include "gl/GlUtilities.h"
#include "platform/ThreadId.h"
#include "testsupport/GlContext.h"
#include "testsupport/LogReader.h"

namespace {

GLint bufferSize(unsigned int name)
{
    GLint size = -1;
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return size;
}

GLint boundArrayBuffer()
{
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    return bound;
}

TEST(GLVertexBuffer, StorageGrowsShrinksOnlyOnResizeAndLeavesNothingBound)
{
    testsupport::OffscreenGlContext gl;
    ASSERT_TRUE(gl.valid());
    GLVertexBuffer buffer(GL_ARRAY_BUFFER, GL_STATIC_DRAW, false, nullptr);
    EXPECT_FALSE(buffer.hasName());

    buffer.reserve(200);
    ASSERT_TRUE(buffer.hasName());
    EXPECT_EQ(bufferSize(buffer.name), 200);
    buffer.reserve(100);
    EXPECT_EQ(buffer.allocatedSize, 200);
    EXPECT_EQ(bufferSize(buffer.name), 200);
    buffer.resize(100);
    EXPECT_EQ(buffer.allocatedSize, 100);
    EXPECT_EQ(bufferSize(buffer.name), 100);
    EXPECT_EQ(boundArrayBuffer(), 0);

    // A holder that is created empty gets a name but no storage.
    GLVertexBuffer empty(GL_ARRAY_BUFFER, GL_STATIC_DRAW, false, "empty");
    empty.resize(0);
    EXPECT_TRUE(empty.hasName());
    EXPECT_EQ(empty.allocatedSize, 0);
}

TEST(GLVertexBuffer, SetDataWithoutANameNeverWritesAForeignBuffer)
{
    testsupport::OffscreenGlContext gl;
    ASSERT_TRUE(gl.valid());
    GLVertexBuffer foreign(GL_ARRAY_BUFFER, GL_STATIC_DRAW, false, "foreign");
    foreign.resize(64);
    foreign.bind();

    GLVertexBuffer fresh(GL_ARRAY_BUFFER, GL_STATIC_DRAW, false, "fresh");
    const float values[3] = {1.0f, 2.0f, 3.0f};
    fresh.setData(sizeof(values), values);
    ASSERT_TRUE(fresh.hasName());
    EXPECT_EQ(bufferSize(foreign.name), 64);
    EXPECT_EQ(bufferSize(fresh.name), static_cast<GLint>(sizeof(values)));
    float back[3] = {};
    glBindBuffer(GL_ARRAY_BUFFER, fresh.name);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(back), back);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(back[2], 3.0f);

    // Release queues the name; the creating thread's flush deletes it.
    const unsigned int name = fresh.name;
    fresh.release();
    EXPECT_FALSE(fresh.hasName());
    EXPECT_TRUE(glIsBuffer(name));
    flushGlObjectDeletions();
    EXPECT_FALSE(glIsBuffer(name));

    GLVertexBuffer nameless(GL_ARRAY_BUFFER, GL_STATIC_DRAW, false, nullptr);
    EXPECT_THROW(nameless.bind(), GSInternalException);
}

TEST(CreateGlShader, FailuresAreLoggedAndThrown)
{
    testsupport::OffscreenGlContext gl;
    ASSERT_TRUE(gl.valid());
    {
        // An empty stream fails before any shader is created.
        static int createCalls = 0;
        const GlObjectCalls saved = glObjectCalls();
        glObjectCalls().createShader = [](unsigned int) -> unsigned int {
            ++createCalls;
            return 0;
        };
        testsupport::ProcessLogCapture log;
        std::istringstream empty;
        EXPECT_THROW(createGlShader(empty, GL_VERTEX_SHADER), GSInternalException);
        glObjectCalls() = saved;
        EXPECT_EQ(createCalls, 0);
        EXPECT_TRUE(log.contains("createGlShader(): Could not open shader."));
    }
    {
        testsupport::ProcessLogCapture log;
        const std::string bad = "void main() { gl_FragColor = undefinedThing; }\n";
        EXPECT_THROW(createGlShaderFromString(bad, GL_FRAGMENT_SHADER), GSInternalException);
        EXPECT_TRUE(log.contains("createGlShader() failed."));
        EXPECT_TRUE(log.contains("Shader Compile Log: "));
        EXPECT_TRUE(log.contains("For fragment shader:"));
        EXPECT_TRUE(log.contains("undefinedThing"));
        // Any type but the vertex type is reported as a fragment shader.
        EXPECT_THROW(createGlShaderFromString(bad, GL_GEOMETRY_SHADER), GSInternalException);
    }
    // The two failed shaders were released: they wait in this thread's queue.
    const auto queued = shaderRegistry.queuedFor(platform::currentThreadId());
    ASSERT_TRUE(queued.has_value());
    EXPECT_EQ(queued->size(), 2u);
    for (unsigned int name : *queued)
        EXPECT_TRUE(glIsShader(name));
    flushGlObjectDeletions();
    for (unsigned int name : *queued)
        EXPECT_FALSE(glIsShader(name));
}

TEST(GlUtilities, ProjectionMatrices)
{
    float m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i + 1);
    flipProjectionYZ(m);
    EXPECT_EQ(m[3], 4.0f);
    EXPECT_EQ(m[4], -5.0f);
    EXPECT_EQ(m[11], -12.0f);
    EXPECT_EQ(m[12], 13.0f);
    flipProjectionYZ(m);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], static_cast<float>(i + 1));
    flipProjectionZ(m);
    EXPECT_EQ(m[7], 8.0f);
    EXPECT_EQ(m[8], -9.0f);

    // The unit quad of the textured passes covers the viewport.
    const GlMatrix4 ortho = orthographicMatrix(0, 1, 0, 1, -1, 1);
    EXPECT_FLOAT_EQ(ortho[0], 2.0f);
    EXPECT_FLOAT_EQ(ortho[5], 2.0f);
    EXPECT_FLOAT_EQ(ortho[10], -1.0f);
    EXPECT_FLOAT_EQ(ortho[12], -1.0f);
    EXPECT_FLOAT_EQ(ortho[13], -1.0f);
    EXPECT_FLOAT_EQ(ortho[14], 0.0f);
}

TEST(GlUtilities, MatricesMatchTheFixedFunctionOnes)
{
    testsupport::OffscreenGlContext gl;
    ASSERT_TRUE(gl.valid());
    struct Case {
        bool frustum;
        float l, r, b, t, n, f;
    };
    const Case cases[] = {{false, -3, 5, -2, 7, 0.5f, 100}, {true, -75, 75, -60, 60, 150, 75000}};
    for (const Case& c : cases) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        if (c.frustum)
            glFrustum(c.l, c.r, c.b, c.t, c.n, c.f);
        else
            glOrtho(c.l, c.r, c.b, c.t, c.n, c.f);
        float expected[16];
        glGetFloatv(GL_PROJECTION_MATRIX, expected);
        float ours[16];
        if (c.frustum)
            makeFrustumProjection(c.l, c.r, c.b, c.t, c.n, c.f, ours);
        else
            makeOrthographicProjection(c.l, c.r, c.b, c.t, c.n, c.f, ours);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(ours[i], expected[i], 1e-4f * (1.0f + std::abs(expected[i]))) << i;
    }
    glLoadIdentity();
}

} // namespace
