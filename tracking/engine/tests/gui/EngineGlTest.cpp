/*
 * Checks that GL setup succeeds and leaves its traces when an offscreen context is current, and
 * that without one it reports failure by return value and log line.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include "gl/GpuCapabilities.h"
#include "testsupport/Display.h"
#include "testsupport/GlContext.h"
#include "testsupport/LogReader.h"
#include "tracking/engine/EngineContext.h"

namespace {

TEST(EngineGl, SetupInitialisesGlewOnTheCurrentContext)
{
    testsupport::requireDisplay();
    testsupport::OffscreenGlContext context;
    ASSERT_TRUE(context.valid());
    testsupport::ProcessLogCapture capture;
    EXPECT_TRUE(setupEngineGl());
    EXPECT_TRUE(capture.contains("Setup GL."));
    EXPECT_TRUE(capture.contains("setupAfterWeHaveGoodGlContext: Status: Using GLEW "));
    EXPECT_GE(GpuCapabilities::instance().majorVersion, 3);
    GLint alignment = 0;
    // GL starts a context with an unpack alignment of 4, so a 1 here was put there by the setup.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 1);
}

TEST(EngineGl, WithoutACurrentContextSetupFailsAndTheProcessLives)
{
    testsupport::requireDisplay();
    testsupport::OffscreenGlContext context;
    ASSERT_TRUE(context.valid());
    // The context still exists but is no longer current on this thread, which is the state the
    // setup has to detect.
    context.doneCurrent();
    testsupport::ProcessLogCapture capture;
    EXPECT_FALSE(setupAfterWeHaveGoodGlContext());
    EXPECT_TRUE(capture.contains("setupAfterWeHaveGoodGlContext: Error: "));
}

} // namespace
