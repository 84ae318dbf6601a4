#include "gl/GpuCapabilities.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <gtest/gtest.h>

#include <string>

#include "testsupport/GlContext.h"
#include "testsupport/Display.h"
#include "testsupport/LogReader.h"

namespace {

// The record is process-wide; each rule test starts from a copy of its
// version fields so that the order of tests does not matter.
struct VersionCase {
    int major, minor;
    bool invalidateFramebuffer;
};

} // namespace

TEST(GpuCapabilities, ExtensionRulesFollowTheTextAndTheVersion)
{
    GpuCapabilities& caps = GpuCapabilities::instance();
    caps.isDesktopGL = true;
    for (const VersionCase& c : {VersionCase{4, 2, false}, VersionCase{4, 3, true}, VersionCase{4, 5, true},
                                 VersionCase{3, 3, false}, VersionCase{1, 0, false}}) {
        caps.majorVersion = c.major;
        caps.minorVersion = c.minor;
        caps.applyExtensions("");
        EXPECT_EQ(caps.hasInvalidateFramebuffer, c.invalidateFramebuffer) << c.major << "." << c.minor;
    }

    caps.applyExtensions("GL_EXT_framebuffer_blit GL_ARB_color_buffer_float GL_NV_depth_nonlinear "
                         "GL_EXT_texture_compression_s3tc");
    EXPECT_TRUE(caps.canRenderToFloatTexture);
    EXPECT_TRUE(caps.hasNonlinearDepth);
    EXPECT_TRUE(caps.hasFramebufferBlit);
    EXPECT_TRUE(caps.hasS3TextureCompression);

    caps.applyExtensions("GL_ARB_multitexture");
    EXPECT_FALSE(caps.canRenderToFloatTexture);
    EXPECT_FALSE(caps.hasNonlinearDepth);
    EXPECT_FALSE(caps.hasDiscardFramebuffer);
    EXPECT_TRUE(caps.ibrModeAvailable()) << "IBR counts as supported whatever the extensions";
    EXPECT_TRUE(caps.hasDepthTextures);
}

TEST(GpuCapabilities, FlagsOnlyTheKnownBadIntelDriverBuild)
{
    EXPECT_TRUE(GpuCapabilities::isProblematicDriver("Intel", "4.3.0 - Build 10.18.14.4170"));
    EXPECT_TRUE(GpuCapabilities::isProblematicDriver("intel corporation", "10.18.14.4170"));
    EXPECT_FALSE(GpuCapabilities::isProblematicDriver("NVIDIA Corporation", "4.3.0 - Build 10.18.14.4170"));
    EXPECT_FALSE(GpuCapabilities::isProblematicDriver("Intel", "4.3.0 - Build 10.18.14.5074"));
}

TEST(GpuCapabilities, ProbeOfARealContextMatchesWhatTheContextReports)
{
    ASSERT_NO_FATAL_FAILURE(testsupport::requireDisplay());
    int argc = 1;
    char name[] = "gl_tests";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);

    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    ASSERT_TRUE(context.create()) << "no GL context on this display";
    ASSERT_TRUE(context.makeCurrent(&surface));
    ASSERT_TRUE(testsupport::initialiseGlewOnCurrentContext());

    testsupport::ProcessLogCapture log;
    GpuCapabilities& caps = GpuCapabilities::instance();
    caps.probe();

    EXPECT_TRUE(caps.probed);
    EXPECT_TRUE(caps.isDesktopGL);
    const QSurfaceFormat format = context.format();
    // GLEW confirms versions up to 4.5 only.
    const int expectedMajor = std::min(format.majorVersion(), 4);
    const int expectedMinor = format.majorVersion() > 4 ? 5 : std::min(format.minorVersion(), 5);
    EXPECT_EQ(caps.majorVersion, expectedMajor);
    EXPECT_EQ(caps.minorVersion, expectedMinor);
    EXPECT_EQ(caps.versionString(), std::to_string(expectedMajor) + "." + std::to_string(expectedMinor));
    EXPECT_FALSE(caps.hasProblematicDriver);

    EXPECT_TRUE(log.contains("GPU data:"));
    EXPECT_TRUE(log.contains("\tOpenGL: " + caps.versionString()));
    EXPECT_TRUE(log.contains("\tgl_FragCoord position: 0.5, 0.5"));
    EXPECT_TRUE(log.contains("\tSupports IBR mode: 1"));
    EXPECT_TRUE(log.contains("\tHave glDiscardFramebufferEXT: 0"));
    EXPECT_TRUE(log.contains("\thave texture samplers: not tested"));
    context.doneCurrent();
}
