/*
 * Checks how the design mesh is laid over a rendered scan, from the packing of a depth into four
 * bytes up to the whole overlay pass. Single pixels pin down the merge rule: the nearer layer
 * wins, weighted by the two opacities. The larger tests place a mesh or pick points in a scene,
 * let the renderer create its overlay, draw into a target and read colour and depth back. They
 * also cover the overlay's life: it has no size until a composite runs, follows the target's size,
 * and is gone after releaseGL.
 */
#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/InternalError.h"
#include "render/DesignMeshRenderer.h"
#include "render/tests/OverlayTestSupport.h"
#include "render/tests/RenderTestSupport.h"
#include "scene/Scene.h"

namespace {

// Covers the packing on the CPU alone, without a GL context, because the other tests decode their
// depths with the same function.
TEST(DesignDepthPacking, WordIsDepthTimes8192)
{
    for (double d : {0.0, 8.0, 1000.0, 1234.5, 65535.0}) {
        const auto t = packDesignDepth(d);
        // The lowest byte comes first. The last byte is made unsigned before its shift, since a
        // byte of 128 or more shifted by 24 would run into the sign bit of an int.
        const std::uint32_t word = t[0] | (t[1] << 8) | (t[2] << 16) | (static_cast<std::uint32_t>(t[3]) << 24);
        EXPECT_EQ(word, static_cast<std::uint32_t>(d * 8192.0)) << d;
        // One unit of the word is 1 / 8192 = 0.00012 mm, well inside the margin. The largest case,
        // 65535 * 8192 = 536862720, still fits 32 bits.
        EXPECT_NEAR(unpackDesignDepth(t.data()), d, 1e-3) << d;
    }
}

class DesignOverlayTest : public rendertest::GlTest {};

// One row of the merge table: the two layers' depths and opacities, and the colour and depth that
// must come out. An expected depth of 0 means that neither layer left anything.
struct MergeCase {
    const char* name;
    double scanDepth;
    double designDepth;
    float scanOpacity;
    float designOpacity;
    std::array<float, 4> colour;  // expected RGBA, 0..1
    double depth;                 // expected, mm
};

// One pixel of scan (red-ish) and one of design (blue-ish) merged by depth.
TEST_F(DesignOverlayTest, MergeRuleOnSinglePixels)
{
    DesignMeshRenderer overlay;
    const std::vector<std::uint8_t> scanColour{200, 100, 0, 255};
    const std::vector<std::uint8_t> designColour{0, 50, 250, 255};
    // The same colours on a scale of 0 to 1, from which the table works out its expected values.
    const float s[3] = {200 / 255.f, 100 / 255.f, 0.f};
    const float d[3] = {0.f, 50 / 255.f, 250 / 255.f};
    // In the last row the scan covers half: red is 0.5 * 200 + 0.5 * 0 = 100, blue 0.5 * 0 + 0.5 *
    // 250 = 125, and the depth is the scan's 800 although it is half transparent. A layer with
    // opacity 0 gives up its depth as well: a scan at 500 in front of a design at 1000 yields
    // 1000.
    const MergeCase cases[] = {
        {"equal depths: the design is in front", 1000, 1000, 1, 1, {d[0], d[1], d[2], 1}, 1000},
        {"scan strictly nearer", 992, 1000, 1, 1, {s[0], s[1], s[2], 1}, 992},
        {"both under 10 mm", 9, 0, 1, 1, {0, 0, 0, 0}, 0},
        {"scan opacity 0: design premultiplied", 500, 1000, 0, 0.5f, {d[0] * .5f, d[1] * .5f, d[2] * .5f, .5f}, 1000},
        {"design opacity 0: scan premultiplied", 1000, 500, 0.5f, 0, {s[0] * .5f, s[1] * .5f, s[2] * .5f, .5f}, 1000},
        {"no scan depth: the design alone", 0, 1000, 1, 1, {d[0], d[1], d[2], 1}, 1000},
        {"half scan in front of the design",
         800,
         1000,
         0.5f,
         1,
         {s[0] * .5f + d[0] * .5f, s[1] * .5f + d[1] * .5f, s[2] * .5f + d[2] * .5f, 1},
         800},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto scanDepth = rendertest::packedDepthTexels(c.scanDepth, 1, 1);
        const auto designDepth = rendertest::packedDepthTexels(c.designDepth, 1, 1);
        // Scan colour, scan depth, design colour, design depth, in this order; all four are plain
        // RGBA textures, so a swap would compile.
        const DesignMeshRenderer::MergeInputs inputs{rgba8(1, 1, &scanColour), rgba8(1, 1, &scanDepth),
                                                    rgba8(1, 1, &designColour), rgba8(1, 1, &designDepth)};
        SceneRenderTarget target;
        target.width = target.height = 1;
        target.colorTexture = rgba8(1, 1);
        target.plainDepthTexture = rgba8(1, 1);
        const GLuint fbo = framebuffer({target.colorTexture, target.plainDepthTexture});
        overlay.mergeLayers(inputs, target, c.scanOpacity, c.designOpacity);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        const auto colour = readRgba(fbo, 0, 1, 1);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(colour[i], c.colour[i] * 255.0f, 1.01) << "channel " << i;
        const auto depth = readRgba(fbo, 1, 1, 1);
        // The merged depth is expected to match to 0.001 mm, so it has to be taken from one layer
        // and never mixed from both, even where the colours are.
        EXPECT_NEAR(unpackDesignDepth(depth.data()), c.depth, 1e-3);
    }
}

// The whole pass on a 32 x 32 view: a design square at 1000 mm in front of a
// scan at 2000 mm replaces it where it covers the view.
TEST_F(DesignOverlayTest, CompositeDrawsTheDesignInFrontOfAFartherScan)
{
    rendertest::OverlayTestRenderer renderer;
    renderer.startView(CVD::ImageRef(32, 32));
    Scene scene;
    {
        // The write access lives in this block alone, so it has ended before the scene is handed
        // to the renderer.
        GuardedValue<SceneDesignData>::WriteAccess design(scene.mShared.designData);
        // Two triangles covering x, y in [-100, 100], facing +z: at z = 1500
        // in centred design coordinates, placed at z = 1000 in the scan by
        // the design's offset.
        PrimitiveDetectionResult mesh;
        mesh.vertices = {-100, -100, 1500, 100, -100, 1500, 100, 100, 1500, -100, 100, 1500};
        mesh.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
        // The last two triples repeat the first two with reversed winding, so the square turns a
        // front face to either side.
        mesh.faceIndices = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
        design->replaceDesignMesh(std::move(mesh));
        design->designPose = TooN::SE3<double>();
        // The offset is taken away from the mesh coordinates: 1500 - 500 = 1000.
        design->designOffset = TooN::makeVector(0.0, 0.0, 500.0);
    }
    // Each byte is 90, alpha included, so a pixel the design did not touch can be recognised
    // below.
    const std::vector<std::uint8_t> scanColour(32 * 32 * 4, 90);
    const auto scanDepth = rendertest::packedDepthTexels(2000, 32, 32);
    SceneRenderTarget target;
    target.width = target.height = 32;
    target.colorTexture = rgba8(32, 32, &scanColour);
    target.plainDepthTexture = rgba8(32, 32, &scanDepth);
    const GLuint fbo = framebuffer({target.colorTexture, target.plainDepthTexture});

    SceneRenderSettings settings;
    settings.setDesignBlend(0.5f);  // both opaque
    DesignMeshRenderer& overlay = renderer.requireDesignOverlay();
    overlay.compositeDesignOverlay(renderer, settings, scene, target);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(overlay.storedSize(), CVD::ImageRef(32, 32));

    // Attaches the depth texture again, so that reading attachment 1 doesn't rely on what the pass
    // left bound there.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, target.plainDepthTexture, 0);
    const auto colour = readRgba(fbo, 0, 32, 32);
    const auto depth = readRgba(fbo, 1, 32, 32);
    const auto at = [](int x, int y) { return static_cast<std::size_t>((y * 32 + x) * 4); };
    // The square spans about 28 pixels around the centre at 60 degrees.
    const double grey = 0.75 * 255.0;
    // Without this flag the loop would also pass on an image in which the design was not drawn at
    // all.
    bool anyDesign = false;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const double z = unpackDesignDepth(&depth[at(x, y)]);
            // A pixel holds one depth or the other, with nothing in between at the rim of the
            // square. The scan's depth has the tight margin because it must come through
            // unchanged; the drawn design gets 8.5 mm.
            ASSERT_TRUE(std::abs(z - 1000.0) < 8.5 || std::abs(z - 2000.0) < 1e-3) << x << "," << y << ": " << z;
            if (std::abs(z - 1000.0) < 8.5) {
                anyDesign = true;
                EXPECT_NEAR(colour[at(x, y)], grey, 1.5);
            } else {
                EXPECT_EQ(colour[at(x, y)], 90);
            }
        }
    EXPECT_TRUE(anyDesign);
    EXPECT_NEAR(unpackDesignDepth(&depth[at(16, 16)]), 1000.0, 8.5);

    // A smaller target resizes the overlay's own images.
    SceneRenderTarget small = target;
    small.width = small.height = 16;
    small.colorTexture = rgba8(16, 16);
    small.plainDepthTexture = rgba8(16, 16);
    framebuffer({small.colorTexture, small.plainDepthTexture});
    renderer.setViewSize(CVD::ImageRef(16, 16));
    overlay.compositeDesignOverlay(renderer, settings, scene, small);
    EXPECT_EQ(overlay.storedSize(), CVD::ImageRef(16, 16));
    // Asks GL for the width of the real texture, so the test doesn't rest on the recorded size
    // alone.
    GLint width = 0;
    glBindTexture(GL_TEXTURE_2D, overlay.designColourTexture());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(width, 16);
    // Only the width is set to 0; one empty side is enough for the composite to refuse the target.
    SceneRenderTarget empty = small;
    empty.width = 0;
    EXPECT_THROW(overlay.compositeDesignOverlay(renderer, settings, scene, empty), GSInternalException);
    // The overlay reference taken above must not be used from here on, as the renderer no longer
    // has an overlay.
    renderer.releaseGL();
    EXPECT_EQ(renderer.designOverlay(), nullptr);
}

// At design opacity 0 the composite never runs and the overlay stays
// unsized; the scan-side picks must still draw (they used to fail each frame).
TEST_F(DesignOverlayTest, ScanSidePicksDrawBeforeTheOverlayIsSized)
{
    rendertest::OverlayTestRenderer renderer;
    renderer.startView(CVD::ImageRef(32, 32));
    Scene scene;
    {
        GuardedValue<SceneDesignData>::WriteAccess design(scene.mShared.designData);
        // Both pick sets hold one point on the view axis, which lands in the middle of the image
        // at pixel (16, 16).
        design->firstPickSet[0].vertices = {0.0f, 0.0f, 1000.0f};
        design->secondPickSet[0].vertices = {0.0f, 0.0f, 1000.0f};
    }
    SceneRenderTarget target;
    target.width = target.height = 32;
    target.colorTexture = rgba8(32, 32);
    target.plainDepthTexture = rgba8(32, 32);
    const GLuint depthTexture = texture(GL_DEPTH_COMPONENT24, 32, 32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    const GLuint fbo = framebuffer({target.colorTexture}, depthTexture);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    SceneRenderSettings settings;
    settings.designPicking = true;
    settings.imageBased = false;
    settings.setDesignBlend(0.0f);
    DesignMeshRenderer& overlay = renderer.requireDesignOverlay();
    // A width of -1 marks an overlay that has not been given any images yet; the picks below have
    // to cope with that.
    ASSERT_EQ(overlay.storedSize().x, -1);
    EXPECT_NO_THROW(overlay.drawDesignPicks(renderer, false, settings, scene));
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const auto colour = readRgba(fbo, 0, 32, 32);
    const std::size_t centre = static_cast<std::size_t>((16 * 32 + 16) * 4);
    // The target was cleared to black, so 204 in red and 51 in green can only come from a pick
    // drawn at the centre.
    EXPECT_NEAR(colour[centre], 0.8 * 255, 1.5);
    EXPECT_NEAR(colour[centre + 1], 0.2 * 255, 1.5);
    // The design side draws into the overlay's own targets: unsized, it is an error.
    EXPECT_THROW(overlay.drawDesignPicks(renderer, true, settings, scene), GSInternalException);
    renderer.releaseGL();
    // Once released, asking for the overlay throws and does not build a new one, whereas
    // designOverlay() just returns null.
    EXPECT_THROW(renderer.requireDesignOverlay(), GSInternalException);
}

} // namespace
