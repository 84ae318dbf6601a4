#pragma once

#include "gl/PerContextFramebuffer.h"
#include "gl/shading/ShaderObject.h"
#include "imaging/ImageRef.h"
#include "render/SmallSceneRenderers.h"

// The off-screen target of the scene view: a colour texture, a texture that
// receives depth packed into colour, a depth renderbuffer, the framebuffer
// joining them, and a program that draws a texture on a quad. Belongs to the
// render thread whose context created it.
class SceneFrame {
public:
    static constexpr unsigned int kNoName = 0xdeadbeef;

    SceneFrame();
    ~SceneFrame();
    SceneFrame(const SceneFrame&) = delete;
    SceneFrame& operator=(const SceneFrame&) = delete;

    // Creates and joins the GL objects for the size; nothing when initialised.
    void initGL(CVD::ImageRef size);
    bool isInitialised() const { return mInitialised; }
    // Reallocates both textures and the renderbuffer, then stores the size.
    void resize(CVD::ImageRef size);
    void allocateTextures(CVD::ImageRef size);
    // Releases everything initGL created except the program; nothing when
    // not initialised.
    void releaseGL();

    // Binds the frame's framebuffer for drawing into both attachments.
    void bindForDrawing();

    CVD::ImageRef size() const { return mSize; }
    unsigned int colorTexture() const { return mColorTexture; }
    unsigned int plainDepthTexture() const { return mPlainDepthTexture; }
    unsigned int depthBuffer() const { return mDepthBuffer; }
    ShaderObject& quadShader() { return mQuadShader; }
    DepthPatchReader& patchReader() { return mPatchReader; }

private:
    bool mInitialised = false;
    CVD::ImageRef mSize{0, 0};
    unsigned int mColorTexture = kNoName;
    unsigned int mPlainDepthTexture = kNoName;
    unsigned int mDepthBuffer = kNoName;
    DepthPatchReader mPatchReader;
    PerContextFramebuffer mFrameFbo;
    ShaderObject mQuadShader;
};
