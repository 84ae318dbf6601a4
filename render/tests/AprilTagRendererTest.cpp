#include "render/AprilTagRenderer.h"

#include <GL/glew.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "render/tests/RenderTestSupport.h"
#include "sensors/LinearCamera.h"

namespace {

using Vec3 = TooN::Vector<3, double>;

AprilTagSighting square(int id, bool flagged, double half, double z, double dx = 0.0)
{
    AprilTagSighting tag;
    tag.id = id;
    tag.flagged = flagged;
    tag.corners = {TooN::makeVector(dx - half, half, z), TooN::makeVector(dx + half, half, z),
                   TooN::makeVector(dx + half, -half, z), TooN::makeVector(dx - half, -half, z)};
    return tag;
}

TEST(AprilTagMesh, RingLiesOneHalfStepOutside)
{
    const std::array<Vec3, 4> corners = {TooN::makeVector(0.0, 0.0, 1.0), TooN::makeVector(10.0, 0.0, 1.0),
                                         TooN::makeVector(10.0, 10.0, 1.0), TooN::makeVector(0.0, 10.0, 1.0)};
    const AprilTagRenderer::Points p = AprilTagRenderer::tagMesh(corners);
    const auto at = [&](int vertex) { return std::array<float, 3>{p[3 * vertex], p[3 * vertex + 1], p[3 * vertex + 2]}; };
    using P = std::array<float, 3>;
    EXPECT_EQ(at(0), (P{0, 0, 1}));
    EXPECT_EQ(at(4), (P{-5, -5, 1}));   // R0
    EXPECT_EQ(at(5), (P{5, -5, 1}));    // R1, opposite the middle of C0-C1
    EXPECT_EQ(at(7), (P{15, -5, 1}));   // R3
    EXPECT_EQ(at(9), (P{15, 5, 1}));    // R5
    EXPECT_EQ(at(10), (P{15, 15, 1}));  // R6
    EXPECT_EQ(at(11), (P{5, 15, 1}));   // R7
    EXPECT_EQ(at(13), (P{-5, 15, 1}));  // R9
    EXPECT_EQ(at(15), (P{-5, 5, 1}));   // R11
}

class AprilTagGl : public rendertest::GlTest {
protected:
    std::shared_ptr<LinearCamera> camera(int width, int height)
    {
        return std::make_shared<LinearCamera>(CVD::ImageRef(width, height),
                                              std::vector<float>{500.0f, 500.0f, width / 2.0f, height / 2.0f});
    }
    std::vector<std::uint8_t> drawInto(AprilTagRenderer& renderer, const std::vector<TaggedKeyFrame>& keyFrames,
                                       CVD::ImageRef viewport, const AprilTagRenderer::ScaleBarColour& colours = {})
    {
        const GLuint target = rgba8(viewport.x, viewport.y);
        const GLuint fbo = framebuffer({target});
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        renderer.draw(keyFrames, TooN::SIM3<double>(), colours, CVD::ImageRef(0, 0), viewport);
        return readRgba(fbo, 0, viewport.x, viewport.y);
    }
    static std::array<int, 4> pixel(const std::vector<std::uint8_t>& rgba, int width, int x, int y)
    {
        const std::size_t at = static_cast<std::size_t>(4 * (y * width + x));
        return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
    }
};

TEST_F(AprilTagGl, FirstKeyFrameWinsAndUnflaggedTagsStayOut)
{
    const bool drawUnflagged = false;
    AprilTagRenderer renderer(drawUnflagged, nullptr);
    TaggedKeyFrame reference;
    reference.tags = {square(3, true, 50, 1000), square(9, false, 50, 1000)};
    TaggedKeyFrame neighbour;
    // Seen from the neighbour a world point's x grows by 100; its view of
    // tag 3 disagrees with the reference's.
    neighbour.pose = TooN::SIM3<double>(TooN::SO3<double>(), TooN::makeVector(100.0, 0.0, 0.0), 1.0);
    neighbour.tags = {square(3, true, 50, 1000, 300.0), square(5, true, 20, 800, 100.0)};
    drawInto(renderer, {reference, neighbour}, CVD::ImageRef(64, 48));

    ASSERT_EQ(renderer.flaggedTags().size(), 2u);
    EXPECT_TRUE(renderer.unflaggedTags().empty());
    EXPECT_FLOAT_EQ(renderer.flaggedTags().at(3)[0], -50.0f);  // the reference's corners
    // Tag 5 is carried from the neighbour's frame into the reference's.
    EXPECT_FLOAT_EQ(renderer.flaggedTags().at(5)[0], -20.0f);
    EXPECT_EQ(renderer.tagsDrawnLastTime(), 0);  // no camera: nothing drawn

    const bool withUnflagged = true;
    AprilTagRenderer all(withUnflagged, nullptr);
    drawInto(all, {reference}, CVD::ImageRef(64, 48));
    EXPECT_EQ(all.unflaggedTags().count(9), 1u);
}

TEST_F(AprilTagGl, TagColourInsideAndGlowFallingToAFewPercent)
{
    const auto model = camera(640, 480);
    const bool drawUnflagged = false;
    AprilTagRenderer renderer(drawUnflagged, model.get());
    TaggedKeyFrame keyFrame;
    keyFrame.tags = {square(1, true, 100, 1000)};  // 100 pixels wide around (320, 240)
    const auto image = drawInto(renderer, {keyFrame}, CVD::ImageRef(640, 480), [](int) {
        return std::optional<std::array<float, 4>>(std::array<float, 4>{0.0f, 1.0f, 0.0f, 1.0f});
    });
    ASSERT_EQ(renderer.tagsDrawnLastTime(), 1);
    EXPECT_EQ(pixel(image, 640, 320, 240), (std::array<int, 4>{0, 255, 0, 255}));
    // Just beyond the middle of an edge the glow is 0.7 opaque; at the ring
    // vertex opposite it, 0.7 e^-3.
    EXPECT_NEAR(pixel(image, 640, 320, 291)[0], 0.7 * 255, 4);
    EXPECT_NEAR(pixel(image, 640, 320, 339)[0], 0.7 * std::exp(-3.0) * 255, 3);
}

TEST_F(AprilTagGl, TagsWhoseRingLeavesTheViewAreNotDrawn)
{
    const auto model = camera(640, 480);
    const bool drawUnflagged = false;
    AprilTagRenderer renderer(drawUnflagged, model.get());
    TaggedKeyFrame keyFrame;
    // Tag 2 is inside the image but its ring is not (left edge at x = 20 px,
    // ring 50 px beyond); tag 4 lies behind the camera.
    keyFrame.tags = {square(1, true, 100, 1000), square(2, true, 100, 1000, -500.0), square(4, true, 100, -1000)};
    drawInto(renderer, {keyFrame}, CVD::ImageRef(640, 480));
    EXPECT_EQ(renderer.flaggedTags().size(), 3u);
    EXPECT_EQ(renderer.tagsDrawnLastTime(), 1);
}

TEST_F(AprilTagGl, OverlayOfRoundedSizeStillDrawsAndKeepsTheState)
{
    // The scanning screen's overlay for an 848 x 480 camera is 640 x 362: the
    // aspect ratios differ slightly, which must not stop the draw.
    const auto model = camera(848, 480);
    const bool drawUnflagged = false;
    AprilTagRenderer renderer(drawUnflagged, model.get());
    TaggedKeyFrame keyFrame;
    keyFrame.tags = {square(1, true, 100, 1000)};
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    const auto image = drawInto(renderer, {keyFrame}, CVD::ImageRef(640, 362));
    EXPECT_EQ(renderer.tagsDrawnLastTime(), 1);
    // The tag centre (424, 240) of the camera lands at (320, 181).
    // The default colour (1, 0.75, 0.35) at alpha 0.8 over black.
    EXPECT_EQ(pixel(image, 640, 320, 181)[0], 204);
    EXPECT_EQ(pixel(image, 640, 20, 181)[0], 0);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

} // namespace
