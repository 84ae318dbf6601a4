/*
 * Checks how FramePreviewRenderer paints an image, how ViewFrustum turns a camera pose into a
 * record, and how FrustaRenderer fades and draws such records. The GL cases render into small
 * targets and compare pixels read back with values worked out by hand. The record and fade cases
 * call plain functions and need no GL fixture. Records flow from fromKeyFrame through frustumAt
 * into drawFrusta, so the default focal lengths checked on the record also shape the frusta that
 * are drawn.
 */
#include <GL/glew.h>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/io/HiResShot.h"
#include "render/FramePreviewRenderer.h"
#include "render/FrustaRenderer.h"
#include "render/ViewFrustum.h"
#include "render/tests/RenderTestSupport.h"

namespace {

using Pixel = std::array<int, 4>;

// Rows are packed without padding, four bytes per pixel: in a 4-wide image, (2, 3) starts at byte
// 4 * (3 * 4 + 2) = 56. x must stay below width, or the index lands in another row.
Pixel pixelAt(const std::vector<std::uint8_t>& rgba, int width, int x, int y)
{
    const std::size_t at = static_cast<std::size_t>(4 * (y * width + x));
    return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

class FramePreviewGl : public rendertest::GlTest {};

TEST_F(FramePreviewGl, NothingToShowMakesNoCallOrOpaqueBlack)
{
    FramePreviewRenderer renderer;
    const GLuint target = rgba8(4, 4);
    const GLuint fbo = framebuffer({target});
    glViewport(0, 0, 4, 4);
    // These values fall on whole 8-bit steps (0.2 * 255 = 51 up to 0.8 * 255 = 204), so an
    // untouched target can be compared for equality.
    glClearColor(0.2f, 0.4f, 0.6f, 0.8f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);

    // A size of 0 leaves everything as it was: no clear, no state change.
    renderer.draw(0, 4, 5);
    renderer.draw(4, 0, 5);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    float clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.2f);
    EXPECT_EQ(pixelAt(readRgba(fbo, 0, 4, 4), 4, 1, 1), (Pixel{51, 102, 153, 204}));

    // A negative texture, the missing-name marker among them, paints opaque black.
    for (int texture : {-1, static_cast<int>(0xdeadbeefu)}) {
        // Set again on each round, because a draw with a negative texture leaves a clear alpha of
        // 0 behind.
        glClearColor(0.2f, 0.4f, 0.6f, 0.8f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        renderer.draw(4, 4, texture);
        EXPECT_EQ(pixelAt(readRgba(fbo, 0, 4, 4), 4, 2, 3), (Pixel{0, 0, 0, 255})) << texture;
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        EXPECT_EQ(clear[3], 0.0f);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
    }
}

TEST_F(FramePreviewGl, KeyColourAndItsNearNeighboursTurnTransparent)
{
    FramePreviewRenderer renderer;
    // One texel per case, in a 4 x 1 image drawn over a 4 x 1 target.
    const std::vector<std::uint8_t> texels = {
        245, 59, 229, 255,  // the key
        246, 59, 229, 255,  // one step off in one channel: still the key
        246, 60, 229, 255,  // one step off in two channels: shown
        10,  20, 30,  128,  // an ordinary colour keeps its own alpha
    };
    const GLuint image = rgba8(4, 1, &texels);
    const GLuint target = rgba8(4, 1);
    const GLuint fbo = framebuffer({target});
    // Image and target have the same size, so each texel lands on one pixel and the key is not
    // mixed with its neighbours.
    renderer.draw(4, 1, static_cast<int>(image));
    const auto out = readRgba(fbo, 0, 4, 1);
    EXPECT_EQ(pixelAt(out, 4, 0, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixelAt(out, 4, 1, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixelAt(out, 4, 2, 0), (Pixel{246, 60, 229, 255}));
    // The colour comes back unscaled by its alpha; premultiplied, it would read about 5, 10, 15.
    EXPECT_EQ(pixelAt(out, 4, 3, 0), (Pixel{10, 20, 30, 128}));
}

TEST(ViewFrustumRecord, CornersFallBackToDefaultFocalLengths)
{
    // Focal lengths of 0 are replaced by 0.85 * width on both axes: 0.85 * 640 = 544. The height
    // plays no part, as 0.85 * 480 would give 408.
    const ViewFrustum record = ViewFrustum::fromKeyFrame(TooN::SIM3<double>(), 0.0f, 0.0f, 640, 480);
    EXPECT_FLOAT_EQ(record.fx, 544.0f);
    EXPECT_FLOAT_EQ(record.fy, 544.0f);
    const auto corners = record.cornerPoints();
    // The apex comes first, then four corners at depth 200: x = 200 * 320 / 544 = 117.65 and y =
    // 200 * 240 / 544 = 88.24.
    const float expected[15] = {0, 0, 0, 117.647057f, 88.235291f, 200, 117.647057f, -88.235291f, 200,
                                -117.647057f, -88.235291f, 200, -117.647057f, 88.235291f, 200};
    for (int k = 0; k < 15; ++k)
        EXPECT_NEAR(corners[static_cast<std::size_t>(k)], expected[k], 1e-3) << k;
    // Explicit focal lengths are kept.
    const auto explicitCorners = frustumCornerPoints(400.0f, 200.0f, 640.0f, 480.0f);
    EXPECT_FLOAT_EQ(explicitCorners[3], 160.0f);
    EXPECT_FLOAT_EQ(explicitCorners[4], 240.0f);
}

TEST(ViewFrustumRecord, HiResShotRecordHoldsTheCameraCentre)
{
    HiResShot shot;
    // With an identity rotation the camera centre is -t / scale, here -1000 / 2 = -500 along z.
    shot.pose = TooN::SIM3<double>(TooN::SO3<double>(), TooN::makeVector(0.0, 0.0, 1000.0), 2.0);
    CVD::Image<CVD::Rgb<unsigned char>> picture(CVD::ImageRef(64, 48), CVD::Rgb<unsigned char>(10, 10, 10));
    shot.image.compress(picture);
    const ViewFrustum record = ViewFrustum::fromHiResShot(shot);
    EXPECT_FLOAT_EQ(record.pose[3], 0.0f);
    EXPECT_FLOAT_EQ(record.pose[7], 0.0f);
    EXPECT_FLOAT_EQ(record.pose[11], -500.0f);
    EXPECT_FLOAT_EQ(record.pose[0], 1.0f);
    EXPECT_FLOAT_EQ(record.pose[15], 1.0f);
    EXPECT_FLOAT_EQ(record.fx, 0.85f * 64.0f);
    EXPECT_FLOAT_EQ(record.width, 64.0f);
    EXPECT_FLOAT_EQ(record.height, 48.0f);
}

TEST(FrustaFade, GrowsWithDepthAndStretchesWithScale)
{
    struct Case {
        double depth;
        float scale;
        float fade;  // negative: skipped
    };
    // At scale 0 the fade runs from 75 to 550, so 312.5 gives 237.5 / 475 = 0.5. At scale 1 both
    // ends lie six times as far, at 450 and 3300, and 1875 gives 1425 / 2850 = 0.5.
    const Case cases[] = {
        {75.0, 0, 0.0f},   {74.9, 0, -1.0f},   {312.5, 0, 0.5f},  {550.0, 0, 1.0f},   {9000.0, 0, 1.0f},
        {-300.0, 0, -1.0f}, {450.0, 1, 0.0f},  {449.0, 1, -1.0f}, {1875.0, 1, 0.5f}, {3300.0, 1, 1.0f},
    };
    for (const Case& c : cases) {
        const float fade = FrustaRenderer::fadeForDepth(c.depth, c.scale);
        if (c.fade < 0)
            EXPECT_LT(fade, 0.0f) << c.depth << " s=" << c.scale;
        else
            EXPECT_NEAR(fade, c.fade, 1e-6) << c.depth << " s=" << c.scale;
    }
}

class FrustaGl : public rendertest::GlTest {
protected:
    // Looks from the origin along +z at a 64 x 64 target.
    std::vector<std::uint8_t> drawFrusta(FrustaRenderer& renderer, const std::vector<ViewFrustum>& frusta)
    {
        const GLuint target = rgba8(64, 64);
        const GLuint fbo = framebuffer({target});
        glViewport(0, 0, 64, 64);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        GlMatrix4 projection = frustumMatrix(-100, 100, -100, 100, 150, 75000);
        // A GL projection looks down -z; the flip brings points at positive depth into view under
        // the identity view matrix.
        flipProjectionZ(projection.data());
        const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        glEnable(GL_CULL_FACE);
        renderer.draw(projection.data(), view, false, 0.0f, frusta);
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        return readRgba(fbo, 0, 64, 64);
    }
    static ViewFrustum frustumAt(float depth)
    {
        ViewFrustum f = ViewFrustum::fromKeyFrame(TooN::SIM3<double>(), 0, 0, 640, 480);
        f.pose[11] = depth;
        return f;
    }
};

TEST_F(FrustaGl, FarFaceFilledOnlyForFrustaFarEnoughAway)
{
    FrustaRenderer renderer;
    EXPECT_FALSE(renderer.initialised());
    // An empty list still builds the program and restores the state.
    drawFrusta(renderer, {});
    EXPECT_TRUE(renderer.initialised());

    // At 2000 mm (fade 1) the far face at 2200 mm covers the centre in pale blue.
    const auto far = drawFrusta(renderer, {frustumAt(2000.0f)});
    const Pixel centre = pixelAt(far, 64, 32, 32);
    EXPECT_NEAR(centre[0], 0.7 * 0.5 * 255, 2);
    EXPECT_NEAR(centre[2], 1.0 * 0.5 * 255, 2);

    // Nearer than 75 mm nothing is drawn at all.
    const auto near = drawFrusta(renderer, {frustumAt(70.0f)});
    for (std::size_t k = 0; k < near.size(); ++k)
        ASSERT_EQ(near[k], 0) << k;
}

} // namespace
