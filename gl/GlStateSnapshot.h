#pragma once

#include <cstdint>

class GLVertexBuffer;

// The fixed GL state that off-screen passes change, recorded before a pass
// and restored after it so that the surrounding frame keeps its own state.
// Viewport, bound textures and the bound program are not part of it.
struct GlStateSnapshot {
    bool depthTest = false;
    bool depthMask = false;
    bool blend = false;
    bool cullFace = false;
    std::int32_t blendSrc = 0;
    std::int32_t blendDst = 0;
    // The alpha factors are kept apart so that a pass with separate alpha
    // blending gets them back.
    std::int32_t blendSrcAlpha = 0;
    std::int32_t blendDstAlpha = 0;
    std::int32_t frontFace = 0;
    std::int32_t depthFunc = 0;
    std::int32_t blendEquationRgb = 0;
    std::int32_t blendEquationAlpha = 0;
    std::int32_t framebuffer = 0;
    float clearColor[4] = {0, 0, 0, 0};

    void capture();
    void apply() const;
};

// Fills the buffer with a sphere of the given radius and ring count (>= 3):
// the top fan (pole and ring n-2, n+2 vertices), the bottom fan (pole and
// ring 1) and the bands between as one strip, three floats per vertex,
// (2n - 2) * n - 2 vertices in all. The owner draws it with
//   glDrawArrays(GL_TRIANGLE_FAN, 0, n + 2);
//   glDrawArrays(GL_TRIANGLE_FAN, n + 2, n + 2);
//   glDrawArrays(GL_TRIANGLE_STRIP, 2 * (n + 2), 2 * (n - 3) * (n + 1)).
void fillSphereVertexBuffer(GLVertexBuffer& buffer, double radius, std::int32_t rings);
