#pragma once

#include <array>

// Small GL helpers shared by the renderers and the GPU passes. All act on the
// context current on the calling thread.

// Parameters of the texture bound to GL_TEXTURE_2D: clamp to edge in S and T,
// linear or nearest filtering.
void setTextureClampLinear();
void setTextureClampNearest();

// glInvalidateFramebuffer where the capability probe found it; nothing otherwise.
void invalidateFramebufferIfSupported(unsigned int target, int attachmentCount, const unsigned int* attachments);

// A 4x4 float matrix stored as 16 values in GL's column order.
using GlMatrix4 = std::array<float, 16>;

// Multiplies a projection on the right by diag(1, -1, -1, 1): the camera
// convention (y down, z forward) into GL's (y up, z backward).
void flipProjectionYZ(float* matrix);
// Multiplies by diag(1, 1, -1, 1).
void flipProjectionZ(float* matrix);

// The orthographic projection as glOrtho builds it.
GlMatrix4 orthographicMatrix(float left, float right, float bottom, float top, float nearPlane, float farPlane);
void makeOrthographicProjection(float left, float right, float bottom, float top, float nearPlane, float farPlane,
                                float* out);
// The perspective projection as glFrustum builds it.
GlMatrix4 frustumMatrix(float left, float right, float bottom, float top, float nearPlane, float farPlane);
void makeFrustumProjection(float left, float right, float bottom, float top, float nearPlane, float farPlane,
                           float* out);

// The product a * b of two column-order matrices.
GlMatrix4 multiplyMatrices(const GlMatrix4& a, const GlMatrix4& b);

// A registered 2D texture with storage of `width` x `height` and no data,
// clamped to edge with nearest filtering; it is left bound to GL_TEXTURE_2D.
void createClampNearestTexture(unsigned int& name, const char* label, int width, int height, int internalFormat,
                               unsigned int format, unsigned int type);

// Queues a texture name for deletion by its creating thread unless it is the
// missing-name value, then sets it to that value.
void releaseTextureName(unsigned int& name);
