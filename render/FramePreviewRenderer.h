#pragma once

#include "gl/shading/ShaderObject.h"
#include "gl/shading/VertexLists.h"

// Paints one 2-D texture over the whole bound framebuffer; texels carrying
// the invalid-colour key (245, 59, 229), or within one 8-bit step of it in one
// channel, come out fully transparent. Built and used on one render thread
// with its context current.
class FramePreviewRenderer {
public:
    FramePreviewRenderer();
    FramePreviewRenderer(const FramePreviewRenderer&) = delete;
    FramePreviewRenderer& operator=(const FramePreviewRenderer&) = delete;

    // A non-positive size makes no GL call at all; a negative texture (the
    // missing-name marker among them) leaves the framebuffer opaque black.
    // Blending, depth test and culling stay off afterwards, clear colour
    // (0, 0, 0, 0).
    void draw(int width, int height, int texture);

private:
    ShaderObject mShader;
    gl_assets::DynamicTextured mQuad;
};
