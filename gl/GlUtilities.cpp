#include "gl/GlUtilities.h"

#include <GL/glew.h>

#include <algorithm>

#include "gl/GLObjectRegistry.h"
#include "gl/GpuCapabilities.h"

namespace {

void setTextureClamp(GLint filter)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

} // namespace

void setTextureClampLinear()
{
    setTextureClamp(GL_LINEAR);
}

void setTextureClampNearest()
{
    setTextureClamp(GL_NEAREST);
}

void invalidateFramebufferIfSupported(unsigned int target, int attachmentCount, const unsigned int* attachments)
{
    if (GpuCapabilities::instance().hasInvalidateFramebuffer && glInvalidateFramebuffer != nullptr)
        glInvalidateFramebuffer(target, attachmentCount, attachments);
}

void flipProjectionYZ(float* matrix)
{
    for (int i = 4; i < 12; ++i)
        matrix[i] = -matrix[i];
}

void flipProjectionZ(float* matrix)
{
    for (int i = 8; i < 12; ++i)
        matrix[i] = -matrix[i];
}

GlMatrix4 orthographicMatrix(float left, float right, float bottom, float top, float nearPlane, float farPlane)
{
    GlMatrix4 m{};
    m[0] = 2.0f / (right - left);
    m[5] = 2.0f / (top - bottom);
    m[10] = -2.0f / (farPlane - nearPlane);
    m[12] = -(right + left) / (right - left);
    m[13] = -(top + bottom) / (top - bottom);
    m[14] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    m[15] = 1.0f;
    return m;
}

void makeOrthographicProjection(float left, float right, float bottom, float top, float nearPlane, float farPlane,
                                float* out)
{
    const GlMatrix4 m = orthographicMatrix(left, right, bottom, top, nearPlane, farPlane);
    std::copy(m.begin(), m.end(), out);
}

GlMatrix4 frustumMatrix(float left, float right, float bottom, float top, float nearPlane, float farPlane)
{
    GlMatrix4 m{};
    m[0] = 2.0f * nearPlane / (right - left);
    m[5] = 2.0f * nearPlane / (top - bottom);
    m[8] = (right + left) / (right - left);
    m[9] = (top + bottom) / (top - bottom);
    m[10] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    m[11] = -1.0f;
    m[14] = -2.0f * farPlane * nearPlane / (farPlane - nearPlane);
    return m;
}

void makeFrustumProjection(float left, float right, float bottom, float top, float nearPlane, float farPlane,
                           float* out)
{
    const GlMatrix4 m = frustumMatrix(left, right, bottom, top, nearPlane, farPlane);
    std::copy(m.begin(), m.end(), out);
}

GlMatrix4 multiplyMatrices(const GlMatrix4& a, const GlMatrix4& b)
{
    GlMatrix4 out{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[static_cast<std::size_t>(4 * k + row)] * b[static_cast<std::size_t>(4 * column + k)];
            out[static_cast<std::size_t>(4 * column + row)] = sum;
        }
    return out;
}

void createClampNearestTexture(unsigned int& name, const char* label, int width, int height, int internalFormat,
                               unsigned int format, unsigned int type)
{
    GLObjectRegistry::genTextures(1, &name, label);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, type, nullptr);
    setTextureClampNearest();
}

void releaseTextureName(unsigned int& name)
{
    if (name == 0xdeadbeef)
        return;
    GLObjectRegistry::deleteTextures(1, &name);
    name = 0xdeadbeef;
}
