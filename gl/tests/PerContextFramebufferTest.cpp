#include "gl/PerContextFramebuffer.h"

#include <GL/glew.h>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "gl/GLObjectRegistry.h"
#include "testsupport/GlContext.h"

namespace {

GLint boundFramebuffer()
{
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    return bound;
}

TEST(PerContextFramebuffer, EachOfTwoThreadsGetsItsOwnAndAThirdIsRefused)
{
    testsupport::OffscreenGlContext contextA;
    ASSERT_TRUE(contextA.valid());
    testsupport::SharingGlThread threadB(contextA);
    testsupport::SharingGlThread threadC(contextA);
    ASSERT_TRUE(threadB.valid() && threadC.valid());

    PerContextFramebuffer framebuffer;
    framebuffer.bind("test FBO", GL_FRAMEBUFFER);
    const unsigned int fboA = framebuffer.slot(1).fbo;
    ASSERT_NE(fboA, PerContextFramebuffer::kNoName);
    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(fboA));

    unsigned int fboB = 0;
    threadB.run([&] {
        framebuffer.bind("test FBO", GL_DRAW_FRAMEBUFFER);
        fboB = framebuffer.slot(0).fbo;
        EXPECT_NE(fboB, PerContextFramebuffer::kNoName);
        GLint drawBound = -1;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBound);
        EXPECT_EQ(drawBound, static_cast<GLint>(fboB));
    });

    // Later binds reuse the thread's own framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    framebuffer.bind("test FBO", GL_FRAMEBUFFER);
    EXPECT_EQ(framebuffer.slot(1).fbo, fboA);
    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(fboA));

    // A third thread gets an error and nothing bound.
    threadC.run([&] {
        EXPECT_THROW(framebuffer.bind("test FBO", GL_FRAMEBUFFER), GSInternalException);
        EXPECT_EQ(boundFramebuffer(), 0);
    });

    // A's release deletes A's framebuffer now and leaves B's to B's flush.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    framebuffer.release();
    EXPECT_FALSE(glIsFramebuffer(fboA));
    EXPECT_EQ(framebuffer.slot(0).fbo, PerContextFramebuffer::kNoName);
    threadB.run([&] {
        EXPECT_TRUE(glIsFramebuffer(fboB));
        flushGlObjectDeletions();
        EXPECT_FALSE(glIsFramebuffer(fboB));
    });

    // After release the next bind creates a new one.
    framebuffer.bind("test FBO", GL_FRAMEBUFFER);
    EXPECT_NE(framebuffer.slot(1).fbo, PerContextFramebuffer::kNoName);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

} // namespace
