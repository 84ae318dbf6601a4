/*
 * Exercises the capture overlay and its fusion passes against a real GL context supplied by the
 * OverlayGl fixture. Most cases build small synthetic images, run one pass and read the resulting
 * textures back, or query only their sizes. Others provoke a refused call and compare the reported
 * error line. The tests reach into the overlay's own texture members, so they depend on its
 * halving of sizes and on its pairs of fused views. Where a pass leaves its own framebuffer bound,
 * the default one is bound again before results are checked.
 */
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
#include "render/GLSceneHelpers.h"
#include "render/ShadersForCapturing.h"
#include "gl/transfer/LiveFusion.h"
#include "render/overlay/OverlayAndFusionOSX.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"
#include "testsupport/Display.h"
#include "testsupport/GlContext.h"
#include "testsupport/LogReader.h"
#include "render/overlay/tests/OverlayTestSupport.h"

namespace {

using namespace overlaytest;

// The shader library is compared by pointer, so equal but separately built libraries would fail.
TEST_F(OverlayGl, SecondObjectSharesTheLibraryAndKeepsItsOwnSizes)
{
    auto first = createOverlayAndFusion(CVD::ImageRef(640, 362));
    auto second = createOverlayAndFusion(CVD::ImageRef(1280, 720));
    EXPECT_EQ(first->shaders().get(), second->shaders().get());
    EXPECT_EQ(first->shaders().get(), ShadersForCapturing::sharedIfBuilt().get());
    // Half of the constructor's size, 640 x 362.
    EXPECT_EQ(first->qualitySize(), CVD::ImageRef(320, 181));
    // A size unlike the first, so that a quality size which followed the output would become 400 x
    // 300 and be noticed below.
    second->setOutputSize(800, 600);
    EXPECT_EQ(second->outputSize(), CVD::ImageRef(800, 600));
    EXPECT_EQ(second->qualitySize(), CVD::ImageRef(640, 360)) << "the quality size is fixed at construction";
    // The fusion textures do not come with construction; they need initFusionTextures().
    EXPECT_FALSE(first->hasFusionTextures());
}

TEST_F(OverlayGl, FusionTexturesAreHalfSizePairsAndRefuseDegenerateSizes)
{
    auto overlay = createOverlayAndFusion(CVD::ImageRef(640, 480));
    // Each size halves to zero in one direction: 1 / 2 = 0 in width, then 1 / 2 = 0 in height.
    for (CVD::ImageRef bad : {CVD::ImageRef(1, 480), CVD::ImageRef(2, 1)})
        EXPECT_EQ(errorLine([&] { overlay->initFusionTextures(bad); }), overlay_lines::kBadFusionSize);
    EXPECT_FALSE(overlay->hasFusionTextures());

    // Odd on purpose: 641 x 481 must round down to 320 x 240.
    overlay->initFusionTextures(CVD::ImageRef(641, 481));
    ASSERT_TRUE(overlay->hasFusionTextures());
    // A copy of both names, taken now so that the repeated call below can be shown to keep the
    // same textures.
    const auto depth0 = overlay->mCframeFusedDepthTex;
    for (int slot = 0; slot < 2; ++slot) {
        for (unsigned int name : {overlay->mCframeFusedDepthTex[static_cast<std::size_t>(slot)],
                                  overlay->mCframeFusionInfoTex[static_cast<std::size_t>(slot)]}) {
            EXPECT_EQ(level0(name, GL_TEXTURE_WIDTH), 320);
            EXPECT_EQ(level0(name, GL_TEXTURE_HEIGHT), 240);
            EXPECT_EQ(level0(name, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
        }
    }
    overlay->initFusionTextures(CVD::ImageRef(641, 481));
    EXPECT_EQ(overlay->mCframeFusedDepthTex, depth0) << "the same size keeps the views";
    // A changed size must take effect although textures already exist: 320 / 2 = 160.
    overlay->initFusionTextures(CVD::ImageRef(320, 240));
    EXPECT_EQ(level0(overlay->mCframeFusedDepthTex[0], GL_TEXTURE_WIDTH), 160);
}

TEST_F(OverlayGl, FuseFrameRefusesAnUnreadyMeshOrAOneSidedPreviousViewBeforeDrawing)
{
    auto overlay = createOverlayAndFusion(CVD::ImageRef(640, 480));
    auto camera = cameraFor(640, 480);
    const FusionPose identity;
    FusionMeshInput mesh;
    // The names 1 to 4 stand for no textures made here. That is enough because both calls are
    // expected to raise before anything is drawn.
    const auto fuse = [&](std::uint8_t ready) {
        overlay->fuseFrame(1, 2, 3, 4, mesh, identity, identity, true, 0, ready, *camera, *camera, SensorOptions{},
                           FusionDepthRange{});
    };
    // The binding is compared before and after, which shows that the refused calls did not leave
    // another framebuffer bound.
    GLint framebufferBefore = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebufferBefore);
    EXPECT_EQ(errorLine([&] { fuse(0); }), overlay_lines::kMeshNotReady);
    // Only the depth half of the previous view is set, so with the ready flag now 1 the one-sided
    // pair is what gets refused.
    mesh.previousFusedDepth = 7;
    EXPECT_EQ(errorLine([&] { fuse(1); }), overlay_lines::kOneSidedPrevious);
    GLint framebufferAfter = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebufferAfter);
    EXPECT_EQ(framebufferAfter, framebufferBefore);
}

// A current frame blended into an empty fused view: with gap filling every
// unmasked pixel takes the frame's depth; without it only the border band
// does; masked pixels stay empty.
TEST_F(OverlayGl, BlendFillsEmptyViewsByTheGapSwitchAndHonoursTheMask)
{
    // Size of the fused views. The overlay and the camera are made twice as large, because fusion
    // works at half resolution.
    constexpr int w = 40, h = 30;
    auto overlay = createOverlayAndFusion(CVD::ImageRef(2 * w, 2 * h));
    auto camera = cameraFor(2 * w, 2 * h);
    const std::vector<std::uint16_t> depth(w * h, 1000);
    const std::vector<std::uint8_t> weights(w * h, 255);
    std::vector<std::uint8_t> mask(w * h, 0);
    // The only masked pixel, (30, 15), lies in the interior, away from the border band and from
    // the unmasked probe at (20, 15).
    mask[static_cast<std::size_t>(15 * w + 30)] = 255;
    const std::vector<std::uint8_t> zeros(w * h, 0);
    const unsigned int depthTex = texture(GL_R16, GL_RED, GL_UNSIGNED_SHORT, w, h, depth.data());
    const unsigned int weightTex = texture(GL_R8, GL_RED, GL_UNSIGNED_BYTE, w, h, weights.data());
    const unsigned int maskTex = texture(GL_R8, GL_RED, GL_UNSIGNED_BYTE, w, h, mask.data());
    const unsigned int discTex = texture(GL_R8, GL_RED, GL_UNSIGNED_BYTE, w, h, zeros.data());

    for (int fillGaps : {1, 0}) {
        // The blend writes into these views, so each switch setting starts from fresh empty ones;
        // otherwise the second round would see the first round's depth.
        const std::vector<std::uint8_t> empty(4 * w * h, 0);
        const unsigned int fused = texture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, w, h, empty.data());
        const unsigned int info = texture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, w, h, empty.data());
        overlay->blendCurrentFrame(fused, info, depthTex, maskTex, discTex, weightTex, *camera, 1.0f,
                                   CVD::ImageRef(w, h), fillGaps, 0, FusionDepthRange{1000.0f, 0.03f});
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const auto d = readRgba(fused, w, h);
        const auto in = readRgba(info, w, h);
        // Byte offset of a pixel in the RGBA read-back: (20, 15) gives 4 * (15 * 40 + 20) = 2480.
        const auto at = [&](int x, int y) { return static_cast<std::size_t>(4 * (y * w + x)); };
        // The corner belongs to the border band, so it must be filled under both settings.
        EXPECT_NEAR(unpackNibble8192(&d[at(0, 0)]), 1000.0, 16.0) << "border, fillGaps " << fillGaps;
        EXPECT_GT(in[at(0, 0)], 0) << "a sample adds confidence";
        if (fillGaps)
            EXPECT_NEAR(unpackNibble8192(&d[at(20, 15)]), 1000.0, 16.0);
        else
            EXPECT_EQ(unpackNibble8192(&d[at(20, 15)]), 0.0) << "interior gaps stay without gap filling";
        // The mask has to win even when gap filling is on.
        EXPECT_EQ(unpackNibble8192(&d[at(30, 15)]), 0.0) << "masked pixel, fillGaps " << fillGaps;
        glDeleteTextures(1, &fused);
        glDeleteTextures(1, &info);
    }
    for (unsigned int name : {depthTex, weightTex, maskTex, discTex})
        glDeleteTextures(1, &name);
}

TEST_F(OverlayGl, DownsamplingHalvesOddSizesThroughTheObjectsOwnHelpers)
{
    auto overlay = createOverlayAndFusion(CVD::ImageRef(640, 480));
    // All zero, since this test looks only at texture sizes and ownership, not at the downsampled
    // values.
    const std::vector<std::uint8_t> source(4 * 641 * 481, 0);
    const unsigned int depth = texture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 641, 481, source.data());
    const unsigned int info = texture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 641, 481, source.data());
    // Both results start as kNoName, so the checks after the call prove that a texture name was
    // written to each.
    unsigned int targetDepth = AsyncGpuTransferInterface::kNoName;
    unsigned int targetInfo = AsyncGpuTransferInterface::kNoName;
    overlay->downsampleFusionTexturesOneLevel(depth, info, 0, CVD::ImageRef(641, 481),
                                              ShadersForCapturing::kNibblePacked, ShadersForCapturing::kNibblePacked,
                                              true, 0.0f, &targetDepth, &targetInfo);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ASSERT_NE(targetDepth, AsyncGpuTransferInterface::kNoName);
    ASSERT_NE(targetInfo, AsyncGpuTransferInterface::kNoName);
    EXPECT_EQ(level0(targetDepth, GL_TEXTURE_WIDTH), 320);
    EXPECT_EQ(level0(targetDepth, GL_TEXTURE_HEIGHT), 240);
    EXPECT_EQ(level0(targetInfo, GL_TEXTURE_WIDTH), 320);
    ASSERT_NE(overlay->mSceneHelpers, nullptr);
    // A second object runs the same step on the same inputs; a copy shared between objects would
    // show up as equal names.
    auto other = createOverlayAndFusion(CVD::ImageRef(640, 480));
    unsigned int otherDepth = AsyncGpuTransferInterface::kNoName, otherInfo = AsyncGpuTransferInterface::kNoName;
    other->downsampleFusionTexturesOneLevel(depth, info, 0, CVD::ImageRef(641, 481),
                                            ShadersForCapturing::kNibblePacked, ShadersForCapturing::kNibblePacked,
                                            true, 0.0f, &otherDepth, &otherInfo);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_NE(overlay->mSceneHelpers->infoTexCopy(0), other->mSceneHelpers->infoTexCopy(0))
        << "each object keeps its own information copies";
    // Only the two source textures made by this test are deleted here.
    for (unsigned int name : {depth, info})
        glDeleteTextures(1, &name);
}

// The overlay is fresh, so none of the textures these calls read exists yet, and each call must
// report its own error line instead of reading.
TEST_F(OverlayGl, ReadBacksWithoutTheirTexturesRaiseNamedErrors)
{
    auto overlay = createOverlayAndFusion(CVD::ImageRef(640, 480));
    EXPECT_EQ(errorLine([&] { overlay->packFusedDepth(); }), overlay_lines::kNoFusedDepth);
    CVD::Image<unsigned short> image(CVD::ImageRef(4, 4));
    CVD::SubImage<unsigned short> view = image;
    EXPECT_EQ(errorLine([&] { overlay->readFusedDepth(view); }), overlay_lines::kNoPackedDepth);
    // 0xdeadbeef is the value the fusion code uses for a missing texture name, so the guard is
    // tested with that marker rather than with 0.
    EXPECT_EQ(errorLine([&] { OverlayAndFusionOSX::readKeyframeMeshDepth(0xdeadbeef, view); }),
              overlay_lines::kNoMeshDepthTexture);
    CVD::Image<TooN::Vector<3, signed char>> normals(CVD::ImageRef(4, 4));
    CVD::SubImage<TooN::Vector<3, signed char>> normalsView = normals;
    EXPECT_EQ(errorLine([&] { overlay->readKeyframeNormals(0xdeadbeef, CVD::ImageRef(4, 4), normalsView); }),
              overlay_lines::kNoNormalsTexture);
}

} // namespace

namespace {

// A fronto-parallel plane at 1000 mm, uploaded as the live depth mesh at half
// the camera's resolution and fused from scratch into the live view.
TEST_F(OverlayGl, FullFusionOfAPlaneMeshWritesItsDepthAndConfidence)
{
    constexpr int cw = 160, ch = 120, w = cw / 2, h = ch / 2;
    auto overlay = createOverlayAndFusion(CVD::ImageRef(cw, ch));
    auto camera = cameraFor(cw, ch);
    // Takes the full camera size and halves it, which gives views of 80 x 60 like the depth image
    // below.
    overlay->initFusionTextures(CVD::ImageRef(cw, ch));
    CVD::Image<unsigned short> depth(CVD::ImageRef(w, h), 1000);
    CVD::Image<unsigned char> weights(CVD::ImageRef(w, h), 255);
    overlay->setCframeDepthVbos(depth, 1);
    overlay->setCframeDepthTexture(depth);
    overlay->setFusionWeights(weights);
    // The mask is put straight into the member, and setDiscontinuityMask() then passes it on. All
    // zero means that no pixel is marked as a depth edge.
    overlay->mDiscontinuityMask = CVD::Image<unsigned char>(CVD::ImageRef(w, h), 0);
    overlay->setDiscontinuityMask();
    SensorOptions options;
    options.value12 = 0.03f;
    fuseCurrentFrame(*overlay, FusionPose(), 0.0f, 0, *camera, true, options);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The low bit of the counter selects one of the two fused views: 2 selects view 0, 3 selects
    // view 1.
    const std::size_t slot = overlay->mFusionSet & 1u;
    const auto d = readRgba(overlay->mCframeFusedDepthTex[slot], w, h);
    const auto in = readRgba(overlay->mCframeFusionInfoTex[slot], w, h);
    int fused = 0;
    // Leaves out two pixels on each side, so the edge of the mesh does not affect the result.
    for (int y = 2; y < h - 2; ++y)
        for (int x = 2; x < w - 2; ++x) {
            const std::size_t at = static_cast<std::size_t>(4 * (y * w + x));
            // Empty pixels are passed over here, so the loop alone would also succeed on a blank
            // view; the count after it rules that out.
            if (unpackNibble8192(&d[at]) > 0.0) {
                ++fused;
                EXPECT_NEAR(unpackNibble8192(&d[at]), 1000.0, 16.0) << x << "," << y;
                EXPECT_GE(in[at], 1) << "one sample counts";
            }
        }
    // The interior has 76 * 56 = 4256 pixels, so more than 4256 * 9 / 10 = 3830 must carry a
    // depth.
    EXPECT_GT(fused, (w - 4) * (h - 4) * 9 / 10) << "the plane covers the interior";
}

} // namespace

namespace {

// A guidance image that grows after the first one shows whole: the texture
// takes the new size, and its far corner holds the new image's texel.
TEST_F(OverlayGl, GrownGuidanceImageReCreatesItsTexture)
{
    auto overlay = createOverlayAndFusion(CVD::ImageRef(640, 480));
    // The first upload fixes the texture at 8 x 6, smaller than the next image in both directions.
    CVD::Image<CVD::Rgb<unsigned char>> small(CVD::ImageRef(8, 6), CVD::Rgb<unsigned char>(10, 20, 30));
    overlay->uploadRelocGuidanceImage(small);
    const unsigned int first = overlay->relocGuidanceTexture();
    EXPECT_EQ(level0(first, GL_TEXTURE_WIDTH), 8);

    CVD::Image<CVD::Rgb<unsigned char>> large(CVD::ImageRef(16, 12), CVD::Rgb<unsigned char>(1, 2, 3));
    // The far corner differs from the fill colour and lies outside the first image's 8 x 6, so it
    // can only be right if the whole new image arrived.
    large[CVD::ImageRef(15, 11)] = CVD::Rgb<unsigned char>(200, 100, 50);
    overlay->uploadRelocGuidanceImage(large);
    // The name is asked for again because growing may replace the texture, which would leave the
    // first name stale.
    const unsigned int grown = overlay->relocGuidanceTexture();
    ASSERT_EQ(level0(grown, GL_TEXTURE_WIDTH), 16);
    ASSERT_EQ(level0(grown, GL_TEXTURE_HEIGHT), 12);
    const auto texels = readRgba(grown, 16, 12);
    // Byte offset of pixel (15, 11): 4 * (11 * 16 + 15) = 764.
    const std::size_t corner = static_cast<std::size_t>(4 * (11 * 16 + 15));
    EXPECT_EQ(texels[corner], 200);
    EXPECT_EQ(texels[corner + 1], 100);
    EXPECT_EQ(texels[corner + 2], 50);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
