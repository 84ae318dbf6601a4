/*
 * Takes one SceneFrame through two full life cycles: create, create again, resize, clear, read
 * back and release. Running the loop on the same object shows that a released frame can be
 * initialised anew. The two attachments get different colours, so a mix-up between them would show
 * in the read-back.
 */
#include <GL/glew.h>

#include <array>

#include <gtest/gtest.h>

#include "render/SceneFrame.h"
#include "render/tests/RenderTestSupport.h"

namespace {

class SceneFrameGl : public rendertest::GlTest {};

// Reads from whichever framebuffer is bound and leaves its read buffer on this attachment; y
// counts from the bottom.
std::array<unsigned char, 4> readAttachment(GLenum attachment, int x, int y)
{
    std::array<unsigned char, 4> p{};
    glReadBuffer(attachment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

TEST_F(SceneFrameGl, LifeCycleTwiceOverWithBothAttachmentsDrawable)
{
    SceneFrame frame;
    frame.releaseGL(); // not initialised: nothing to do, no error
    EXPECT_FALSE(frame.isInitialised());
    EXPECT_EQ(frame.colorTexture(), SceneFrame::kNoName);

    for (int cycle = 0; cycle < 2; ++cycle) {
        frame.initGL(CVD::ImageRef(16, 8));
        ASSERT_TRUE(frame.isInitialised());
        const unsigned int colour = frame.colorTexture(), depth = frame.plainDepthTexture(),
                           buffer = frame.depthBuffer();
        EXPECT_NE(colour, SceneFrame::kNoName);
        EXPECT_NE(depth, SceneFrame::kNoName);
        EXPECT_NE(buffer, SceneFrame::kNoName);
        EXPECT_TRUE(frame.quadShader().isValid());

        // A second initGL keeps everything, even for another size.
        frame.initGL(CVD::ImageRef(4, 4));
        EXPECT_EQ(frame.colorTexture(), colour);
        EXPECT_EQ(frame.depthBuffer(), buffer);
        EXPECT_EQ(frame.size(), CVD::ImageRef(16, 8));

        frame.resize(CVD::ImageRef(20, 10));
        EXPECT_EQ(frame.size(), CVD::ImageRef(20, 10));
        frame.bindForDrawing();
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, 20, 10);
        const float a[4] = {1, 0, 0, 1}, b[4] = {0, 0, 1, 1};
        // The second argument is a draw buffer slot, so clearing slot 1 works only if
        // bindForDrawing left both attachments enabled.
        glClearBufferfv(GL_COLOR, 0, a);
        glClearBufferfv(GL_COLOR, 1, b);
        // (19, 9) is the last pixel of 20 x 10 and lies outside the former 16 x 8, so it proves
        // that the storage grew.
        EXPECT_EQ(readAttachment(GL_COLOR_ATTACHMENT0, 19, 9), (std::array<unsigned char, 4>{255, 0, 0, 255}));
        EXPECT_EQ(readAttachment(GL_COLOR_ATTACHMENT1, 19, 9), (std::array<unsigned char, 4>{0, 0, 255, 255}));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        frame.releaseGL();
        EXPECT_FALSE(frame.isInitialised());
        EXPECT_EQ(frame.colorTexture(), SceneFrame::kNoName);
        EXPECT_EQ(frame.plainDepthTexture(), SceneFrame::kNoName);
        EXPECT_EQ(frame.depthBuffer(), SceneFrame::kNoName);
        EXPECT_TRUE(frame.quadShader().isValid()); // the program stays loaded
        // Releasing an already released frame must be harmless as well.
        frame.releaseGL();
    }
}

} // namespace
