/*
 * Owns the GL objects behind an off-screen frame and keeps them attached to one framebuffer.
 * initGL makes names, storage and attachments once, resize replaces only the storage, and
 * releaseGL leaves the frame ready for another initGL. A name equal to kNoName marks an object
 * that does not exist. Creating and resizing put the earlier GL bindings back, whereas
 * bindForDrawing leaves the framebuffer bound.
 */
#include "render/SceneFrame.h"

#include <GL/glew.h>

#include "gl/GLObjectRegistry.h"
#include "gl/GlUtilities.h"
#include "render/CaptureShaderSources.h"

namespace {

const char* const kQuadFragment = R"(
uniform sampler2D uSoBZ0Z;
varying vec2 vTexCoord;
void main()
{
    gl_FragColor = texture2D(uSoBZ0Z, vTexCoord);
}
)";

constexpr int kSourceTextureKey = 24;

void releaseTexture(unsigned int& name)
{
    if (name == SceneFrame::kNoName)
        return;
    GLObjectRegistry::deleteTextures(1, &name);
    name = SceneFrame::kNoName;
}

} // namespace

SceneFrame::SceneFrame() : mQuadShader("SceneFrame quad") {}

// Deletes no texture or renderbuffer names itself, so releaseGL has to run first, with the GL
// context current.
SceneFrame::~SceneFrame() = default;

void SceneFrame::initGL(CVD::ImageRef size)
{
    // A repeated call does nothing even for another size; resize serves that case.
    if (mInitialised)
        return;
    if (mColorTexture == kNoName)
        GLObjectRegistry::genTextures(1, &mColorTexture, "SceneFrame mColorTexture");
    if (mPlainDepthTexture == kNoName)
        GLObjectRegistry::genTextures(1, &mPlainDepthTexture, "SceneFrame mPlainDepthTexture");
    if (mDepthBuffer == kNoName)
        GLObjectRegistry::genRenderbuffers(1, &mDepthBuffer, "SceneFrame mDepthBuffer");
    allocateTextures(size);

    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    mFrameFbo.bind("SceneFrame FBO", GL_FRAMEBUFFER);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mColorTexture, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, mPlainDepthTexture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mDepthBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));

    // The program survives releaseGL, so a second initGL finds it valid and skips the load.
    if (!mQuadShader.isValid()) {
        mQuadShader.loadShader(capture_glsl::texturedQuadVertex(), kQuadFragment);
        mQuadShader.registerAttribute("aVeCA0Z", ShaderObject::kAttribVertex);
        mQuadShader.registerAttribute("aTeAV0Z", ShaderObject::kAttribTexCoord);
        mQuadShader.registerUniform("uSoBZ0Z", kSourceTextureKey);
    }
    mPatchReader.initGL();
    mSize = size;
    mInitialised = true;
}

void SceneFrame::allocateTextures(CVD::ImageRef size)
{
    GLint texture = 0, renderbuffer = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    glBindTexture(GL_TEXTURE_2D, mColorTexture);
    setTextureClampNearest();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, size.x, size.y, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, mPlainDepthTexture);
    // Nearest filtering matters for packed depth: blending neighbouring texels would mix their
    // bytes into a depth that neither has.
    setTextureClampNearest();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindRenderbuffer(GL_RENDERBUFFER, mDepthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, size.x, size.y);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
}

void SceneFrame::resize(CVD::ImageRef size)
{
    // The object names stay the same, so the framebuffer's attachments hold without being joined
    // again. initGL must have made the names first.
    allocateTextures(size);
    mSize = size;
}

void SceneFrame::releaseGL()
{
    if (mInitialised) {
        releaseTexture(mPlainDepthTexture);
        releaseTexture(mColorTexture);
        if (mDepthBuffer != kNoName) {
            GLObjectRegistry::deleteRenderbuffers(1, &mDepthBuffer);
            mDepthBuffer = kNoName;
        }
        mFrameFbo.release();
        mPatchReader.releaseGL();
    }
    mInitialised = false;
}

void SceneFrame::bindForDrawing()
{
    mFrameFbo.bind("SceneFrame FBO", GL_FRAMEBUFFER);
    // The draw-buffer list belongs to the bound framebuffer, so it is set after the bind. Without
    // the second entry nothing would reach the depth texture.
    const GLenum both[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glDrawBuffers(2, both);
}
