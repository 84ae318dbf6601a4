#include "imaging/kernels/WireSphere.h"

#include <GL/glew.h>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/GlContext.h"

namespace {

// One line as GL feedback reports it; it starts a new strip when it does not
// continue from the end of the line before it.
struct FeedbackLine {
    bool startsStrip;
    float from[3];
    float to[3];
};

std::vector<FeedbackLine> feedbackOf(double radius, int slices, int stacks)
{
    std::vector<float> buffer(4096);
    glViewport(0, 0, 100, 100);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    drawWireSphere(radius, slices, stacks);
    const GLint used = glRenderMode(GL_RENDER);
    std::vector<FeedbackLine> lines;
    for (GLint i = 0; i + 6 < used;) {
        const auto token = static_cast<GLenum>(buffer[static_cast<std::size_t>(i)]);
        if (token != GL_LINE_TOKEN && token != GL_LINE_RESET_TOKEN) {
            ADD_FAILURE() << "unexpected feedback token " << buffer[static_cast<std::size_t>(i)];
            break;
        }
        FeedbackLine line{true, {}, {}};
        for (int k = 0; k < 3; ++k) {
            line.from[k] = buffer[static_cast<std::size_t>(i + 1 + k)];
            line.to[k] = buffer[static_cast<std::size_t>(i + 4 + k)];
        }
        if (!lines.empty()) {
            const FeedbackLine& previous = lines.back();
            line.startsStrip = std::abs(previous.to[0] - line.from[0]) > 1e-3f ||
                               std::abs(previous.to[1] - line.from[1]) > 1e-3f ||
                               std::abs(previous.to[2] - line.from[2]) > 1e-5f;
        }
        lines.push_back(line);
        i += 7;
    }
    return lines;
}

TEST(WireSphere, OneEquatorLoopAndFourMeridians)
{
    testsupport::OffscreenGlContext gl;
    ASSERT_TRUE(gl.valid());
    const std::vector<FeedbackLine> lines = feedbackOf(0.5, 4, 2);
    // The equator: 5 vertices (the first repeated) in a loop, then 4 meridians
    // of 3 vertices each (2 lines).
    ASSERT_EQ(lines.size(), 5u + 4u * 2u);
    int strips = 0;
    for (const FeedbackLine& line : lines)
        strips += line.startsStrip ? 1 : 0;
    EXPECT_EQ(strips, 5);
    // Window coordinates of a 100 x 100 viewport: the equator lies at depth
    // 0.5 on the circle of radius 25 about the centre.
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(lines[i].from[2], 0.5f, 1e-5f);
        EXPECT_NEAR(std::hypot(lines[i].from[0] - 50.0f, lines[i].from[1] - 50.0f), 25.0f, 1e-3f);
    }
    EXPECT_NEAR(lines[0].from[0], 75.0f, 1e-3f);
    // Each meridian runs from the north pole (z = +r, window depth 0.75) to
    // the south pole.
    for (int m = 0; m < 4; ++m) {
        const FeedbackLine& first = lines[5 + 2 * m];
        const FeedbackLine& second = lines[6 + 2 * m];
        EXPECT_TRUE(first.startsStrip);
        EXPECT_NEAR(first.from[0], 50.0f, 1e-3f);
        EXPECT_NEAR(first.from[2], 0.75f, 1e-5f);
        EXPECT_NEAR(second.to[2], 0.25f, 1e-5f);
    }

    // One stack: no latitude circle, only meridians.
    const std::vector<FeedbackLine> meridians = feedbackOf(0.5, 4, 1);
    EXPECT_EQ(meridians.size(), 4u);
}

TEST(WireSphere, CircleTables)
{
    double* sines = nullptr;
    double* cosines = nullptr;
    makeCircleTable(sines, cosines, -4);
    ASSERT_NE(sines, nullptr);
    ASSERT_NE(cosines, nullptr);
    // A negative count runs the circle the other way; the last entry repeats the first.
    EXPECT_NEAR(sines[1], -1.0, 1e-12);
    EXPECT_NEAR(cosines[2], -1.0, 1e-12);
    EXPECT_EQ(sines[4], 0.0);
    EXPECT_EQ(cosines[4], 1.0);
    delete[] sines;
    delete[] cosines;
}

} // namespace
