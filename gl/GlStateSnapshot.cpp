#include "gl/GlStateSnapshot.h"

#include <GL/glew.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/InternalError.h"
#include "gl/GLVertexBuffer.h"

namespace {

bool booleanState(GLenum name)
{
    GLboolean value = GL_FALSE;
    glGetBooleanv(name, &value);
    return value == GL_TRUE;
}

std::int32_t integerState(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

void setCapability(GLenum capability, bool on)
{
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

} // namespace

void GlStateSnapshot::capture()
{
    *this = GlStateSnapshot{};
    depthTest = booleanState(GL_DEPTH_TEST);
    depthMask = booleanState(GL_DEPTH_WRITEMASK);
    cullFace = booleanState(GL_CULL_FACE);
    blend = booleanState(GL_BLEND);
    blendSrc = integerState(GL_BLEND_SRC_RGB);
    blendDst = integerState(GL_BLEND_DST_RGB);
    blendSrcAlpha = integerState(GL_BLEND_SRC_ALPHA);
    blendDstAlpha = integerState(GL_BLEND_DST_ALPHA);
    frontFace = integerState(GL_FRONT_FACE);
    depthFunc = integerState(GL_DEPTH_FUNC);
    blendEquationRgb = integerState(GL_BLEND_EQUATION_RGB);
    blendEquationAlpha = integerState(GL_BLEND_EQUATION_ALPHA);
    framebuffer = integerState(GL_FRAMEBUFFER_BINDING);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
}

void GlStateSnapshot::apply() const
{
    setCapability(GL_DEPTH_TEST, depthTest);
    setCapability(GL_CULL_FACE, cullFace);
    setCapability(GL_BLEND, blend);
    glDepthMask(depthMask ? GL_TRUE : GL_FALSE);
    glBlendFuncSeparate(static_cast<GLenum>(blendSrc), static_cast<GLenum>(blendDst),
                        static_cast<GLenum>(blendSrcAlpha), static_cast<GLenum>(blendDstAlpha));
    glFrontFace(static_cast<GLenum>(frontFace));
    glDepthFunc(static_cast<GLenum>(depthFunc));
    glBlendEquationSeparate(static_cast<GLenum>(blendEquationRgb), static_cast<GLenum>(blendEquationAlpha));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
}

namespace {

// Appends the n + 1 points of ring k (the last repeats the first).
struct SphereRings {
    double radius;
    int n;

    double height(int k) const { return 2.0 * radius * (static_cast<double>(k) / (n - 1) - 0.5); }
    double ringRadius(int k) const
    {
        const double z = height(k);
        return std::sqrt(std::max(0.0, radius * radius - z * z));
    }
    void appendPoint(std::vector<float>& out, int k, int j) const
    {
        const double angle = 2.0 * std::numbers::pi * j / n;
        const double rho = ringRadius(k);
        out.push_back(static_cast<float>(rho * std::cos(angle)));
        out.push_back(static_cast<float>(rho * std::sin(angle)));
        out.push_back(static_cast<float>(height(k)));
    }
    void appendFan(std::vector<float>& out, double poleZ, int ring) const
    {
        out.push_back(0.0f);
        out.push_back(0.0f);
        out.push_back(static_cast<float>(poleZ));
        for (int j = 0; j <= n; ++j)
            appendPoint(out, ring, j);
    }
};

} // namespace

void fillSphereVertexBuffer(GLVertexBuffer& buffer, double radius, std::int32_t rings)
{
    if (rings < 3)
        GS_RAISE_INTERNAL_ERROR_DETAIL("A sphere needs at least 3 rings", __LINE__, std::to_string(rings));
    const int n = rings;
    const std::int64_t vertexCount = static_cast<std::int64_t>(2 * n - 2) * n - 2;
    buffer.resize(12 * vertexCount);

    const SphereRings sphere{radius, n};
    std::vector<float> vertices;
    vertices.reserve(static_cast<std::size_t>(vertexCount) * 3);
    sphere.appendFan(vertices, radius, n - 2);
    sphere.appendFan(vertices, -radius, 1);
    for (int i = 2; i <= n - 2; ++i) {
        for (int j = 0; j <= n; ++j) {
            sphere.appendPoint(vertices, i - 1, j);
            sphere.appendPoint(vertices, i, j);
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffer.name);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}
