/*
 * Gives tests a current GL context and the means to upload, read back and decode textures. The
 * first suite to start creates the context, later suites reuse it through the shared static
 * pointer, and SetUp fails a test when it is not valid. Deletions may be queued rather than done
 * at once, so TearDown and TearDownTestSuite flush them while the context still exists.
 */
#pragma once

// The GL fixture of the overlay tests: one offscreen context for the suite,
// texture helpers and the report line of a raised internal error.

#include <GL/glew.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "core/globals/GSGlobals.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GpuCapabilities.h"
#include "render/overlay/OverlayAndFusionOSX.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"
#include "testsupport/Display.h"
#include "testsupport/GlContext.h"
#include "testsupport/LogReader.h"

namespace overlaytest {

// Sums three digits of a depth in millimetres: red in steps of 512, green in steps of 32, blue for
// the last 32, up to 7680 + 480 + 32 = 8192. For example (17, 255, 64) gives 512 + 480 + 8.03,
// about 1000 mm.
inline double unpackNibble8192(const std::uint8_t* texel)
{
    return texel[0] / 255.0 * 15.0 * 512.0 + texel[1] / 255.0 * 15.0 * 32.0 + texel[2] / 255.0 * 32.0;
}

class OverlayGl : public ::testing::Test {
public:
    // One context for every suite of the program: the capture shader
    // library is process-wide, so its programs must outlive each suite.
    static void SetUpTestSuite()
    {
        testsupport::requireDisplay();
        if (context_ == nullptr) {
            context_ = new testsupport::OffscreenGlContext();
            if (context_->valid())
                GpuCapabilities::instance().probe();
        }
    }
    static void TearDownTestSuite()
    {
        GSGlobals::instance().flushGlDeletionsB();
        flushGlObjectDeletions();
    }
    void SetUp() override { ASSERT_TRUE(context_ != nullptr && context_->valid()); }
    void TearDown() override
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glUseProgram(0);
        flushGlObjectDeletions();
    }

    static unsigned int texture(GLint internalFormat, GLenum format, GLenum type, int w, int h, const void* data)
    {
        unsigned int name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // Rows are taken as tightly packed. With GL's default alignment of 4, a 2-texel RGB row of
        // 6 bytes would be read as 8.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0, format, type, data);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        return name;
    }
    static std::vector<std::uint8_t> readRgba(unsigned int name, int w, int h)
    {
        // w and h must be the true size of level 0, because glGetTexImage writes the whole level
        // and is not told how large the buffer is.
        std::vector<std::uint8_t> texels(static_cast<std::size_t>(4 * w * h));
        glBindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return texels;
    }
    static GLint level0(unsigned int name, GLenum parameter)
    {
        GLint value = 0;
        glBindTexture(GL_TEXTURE_2D, name);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, parameter, &value);
        glBindTexture(GL_TEXTURE_2D, 0);
        return value;
    }
    // The report line of the internal error `call` raises, or -1.
    static int errorLine(const std::function<void()>& call)
    {
        // The capture has to exist before the call so that it catches the report text written
        // while the error is raised.
        testsupport::ProcessLogCapture capture;
        try {
            call();
        } catch (const GSInternalException&) {
            // The first text that begins with the prefix decides: "Line: 123" yields 123. An error
            // without such a text yields 0, which stays distinct from the -1 for no error.
            // Exceptions of other types pass through to the test.
            for (const std::string& text : capture.texts())
                if (text.rfind("Line: ", 0) == 0)
                    return std::stoi(text.substr(6));
            return 0;
        }
        return -1;
    }

    static inline testsupport::OffscreenGlContext* context_ = nullptr;
};

inline std::shared_ptr<LinearCameraHelper> cameraFor(int width, int height)
{
    // The parameters are fx, fy, cx, cy. Pixel centres lie at whole numbers, so a width of 160
    // runs from 0 to 159 and its middle is 79.5.
    auto camera = std::make_shared<LinearCamera>(
        CVD::ImageRef(width, height),
        std::vector<float>{500.0f, 500.0f, width / 2.0f - 0.5f, height / 2.0f - 0.5f});
    return std::make_shared<LinearCameraHelper>(camera);
}

} // namespace overlaytest
