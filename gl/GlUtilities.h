#pragma once

#include <array>

// Small GL helpers shared by the renderers and the GPU passes. All act on the
// context current on the calling thread.

// Parameters of the texture bound to GL_TEXTURE_2D: clamp to edge in S and T,
// linear or nearest filtering.
void setTextureClampLinear();
void setTextureClampNearest();
// Gives a texture name storage of the size and format (contents undefined),
// with edge clamping and nearest filtering; leaves no texture bound.
void allocateTexture2D(unsigned int texture, int internalFormat, int width, int height, unsigned int format,
                       unsigned int type);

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

// Queues a texture name for deletion by its creating thread unless it is the
// missing-name value, then sets it to that value.
void releaseTextureName(unsigned int& name);
