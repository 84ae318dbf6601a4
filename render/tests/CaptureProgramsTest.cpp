/*
 * Draws the capture shader programs over tiny textures in a real GL context and compares the
 * pixels read back with hand-worked values. The shared fixture builds a shader library for each
 * test and binds inputs to texture units; programs with variants have their compile-time constants
 * selected before bind, and uniforms, addressed by number, are set after it. The derived blend
 * fixture wraps one whole pass in a helper that returns an inner and a border pixel. Inputs and
 * outputs are separate textures throughout, since GL leaves reading a texture while drawing into
 * it undefined.
 */
#include <GL/glew.h>

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "render/ShadersForCapturing.h"
#include "render/tests/RenderTestSupport.h"

namespace {

// Behaviour of the small capture programs, drawn over real textures.
class CaptureProgramsGl : public rendertest::GlTest {
protected:
    // The base SetUp goes first, because the shader library and the GL calls below need its
    // context. Depth test and blending are off so that a program's output reaches the targets
    // unchanged.
    void SetUp() override
    {
        rendertest::GlTest::SetUp();
        library_ = std::make_shared<ShadersForCapturing>();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
    }
    // Puts unit 0 back as the active one, so later GL calls that name no unit act on unit 0. The
    // tests create their textures before binding units, because making a texture may itself rebind
    // the active unit.
    void bindUnit(int unit, GLuint texture)
    {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, texture);
        glActiveTexture(GL_TEXTURE0);
    }
    std::shared_ptr<ShadersForCapturing> library_;
};

// Runs the smallest and the largest variant, index 0 with one target and index 7 with eight, and
// checks both the targets written and those that must stay black.
TEST_F(CaptureProgramsGl, MultiCopyFillsOneToEightTargets)
{
    std::vector<GLuint> sources;
    std::vector<GLuint> targets;
    for (int k = 0; k < 8; ++k) {
        // The red values 10, 20 up to 80 differ per source, so a sampler wired to the wrong unit
        // shows up as a wrong number and not just as a missing copy.
        const std::vector<std::uint8_t> texel = {static_cast<std::uint8_t>(10 * (k + 1)), 0, 0, 255};
        sources.push_back(rgba8(1, 1, &texel));
        targets.push_back(rgba8(1, 1));
    }
    for (int k = 0; k < 8; ++k)
        bindUnit(k, sources[static_cast<std::size_t>(k)]);
    const GLuint fbo = framebuffer({targets[0], targets[1], targets[2], targets[3], targets[4], targets[5],
                                    targets[6], targets[7]});
    glViewport(0, 0, 1, 1);
    for (int index : {0, 7}) {
        const float zero[4] = {0, 0, 0, 0};
        // glClearBufferfv clears draw buffer k, not attachment k, so its effect depends on the
        // list that glDrawBuffers set last.
        for (int k = 0; k < 8; ++k)
            glClearBufferfv(GL_COLOR, k, zero);
        // A pass draws only to the targets its variant writes.
        const GLenum buffers[8] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2,
                                   GL_COLOR_ATTACHMENT3, GL_COLOR_ATTACHMENT4, GL_COLOR_ATTACHMENT5,
                                   GL_COLOR_ATTACHMENT6, GL_COLOR_ATTACHMENT7};
        // The count cuts the list short: index 0 enables attachment 0 alone, index 7 all eight.
        // Attachments past the count can't be written by the draw and keep their zeros.
        glDrawBuffers(index + 1, buffers);
        ShaderObject& copy = library_->multiCopy;
        copy.selectCompileTimeConstant(ShadersForCapturing::kTargetCount, index);
        copy.bind();
        // Uniform 24 + k is the sampler for source k, which was bound to unit k above.
        for (int k = 0; k < 8; ++k)
            copy.setUniformInt(24 + k, k, false);
        drawUnitQuad(copy);
        // For index 0, target 0 must read 10 and targets 1 to 7 read 0; for index 7, target 7 must
        // read 80.
        for (int k = 0; k < 8; ++k) {
            const int expected = k <= index ? 10 * (k + 1) : 0;
            EXPECT_EQ(readRgba(fbo, k, 1, 1)[0], expected) << "index " << index << " target " << k;
        }
    }
}

// Three independent passes share this test. Each one binds its own framebuffer, viewport and unit
// 0 texture, so nothing carries over from the pass before.
TEST_F(CaptureProgramsGl, QualityColoursAndMarkersAtTheirEdges)
{
    // VisAR: a quality below 1/255 is fully transparent; 1.0 is the full green.
    const std::vector<std::uint8_t> qualities = {0, 0, 0, 255, 255, 0, 0, 255};
    // Two pixels that differ in red alone: quality 0 on the left and 1.0 on the right.
    const GLuint quality = rgba8(2, 1, &qualities);
    const GLuint target = rgba8(2, 1);
    const GLuint fbo = framebuffer({target});
    glViewport(0, 0, 2, 1);
    bindUnit(0, quality);
    library_->visAR.bind();
    library_->visAR.setUniformInt(24, 0, false);
    drawUnitQuad(library_->visAR);
    const auto vis = readRgba(fbo, 0, 2, 1);
    EXPECT_EQ(std::vector<int>(vis.begin(), vis.begin() + 4), (std::vector<int>{0, 0, 0, 0}));
    // Bytes 4 to 7 belong to the second pixel, so 5 is its green and 7 its alpha. 0.59 * 255 is
    // 150.45, and the margin of 2 accepts 149 to 152.
    EXPECT_NEAR(vis[5], 0.59 * 255, 2);
    EXPECT_EQ(vis[7], 255);

    // BoxFilter keeps the marker at a marker pixel whatever its neighbours
    // hold, and averages the other pixels over their non-marker neighbours.
    const std::vector<std::uint8_t> values = {255, 0, 0, 255, 51, 0, 0, 255, 102, 0, 0, 255};
    // One marker pixel (red 255) followed by two ordinary values, 51 and 102, so the middle pixel
    // has the marker on one side.
    const GLuint image = rgba8(3, 1, &values);
    const GLuint filtered = rgba8(3, 1);
    const GLuint filterFbo = framebuffer({filtered});
    glViewport(0, 0, 3, 1);
    bindUnit(0, image);
    library_->boxFilter.bind();
    library_->boxFilter.setUniformInt(24, 0, false);
    library_->boxFilter.setUniformFloat(39, 1.0f, false);
    drawUnitQuad(library_->boxFilter);
    const auto box = readRgba(filterFbo, 0, 3, 1);
    EXPECT_EQ(box[0], 255);
    // The sum is (153 + 306) / 6 = 76.5, so 76 or 77 passes. Counting the marker as well would
    // give (255 + 51 + 102) / 3 = 136, far outside the margin.
    EXPECT_NEAR(box[4], (51 * 3 + 102 * 3) / 6.0, 1);  // the marker pixel is left out

    // DownsampleMask with a minimum count of 0 sets every pixel.
    const GLuint empty = rgba8(4, 4);
    const GLuint mask = rgba8(2, 2);
    const GLuint maskFbo = framebuffer({mask});
    glViewport(0, 0, 2, 2);
    bindUnit(0, empty);
    ShaderObject& downsample = library_->downsampleMask;
    downsample.bind();
    downsample.setUniformInt(24, 0, false);
    // A count of zero already meets a minimum of 0, so the expected 255 doesn't depend on what the
    // source holds.
    downsample.setUniformInt(38, 0, false);
    downsample.setUniformFloat(39, 1.0f, false);
    const float identity[4] = {1, 1, 0, 0};
    downsample.setUniformVector(63, identity, 4, false);
    // Half a texel of the 4-pixel source. From the first target pixel's centre at 0.25 it leads to
    // 0.125 and 0.375, the centres of source texels 0 and 1.
    const float offset[2] = {0.125f, 0.125f};
    downsample.setUniformVector(67, offset, 2, false);
    drawUnitQuad(downsample);
    for (std::uint8_t v : readRgba(maskFbo, 0, 2, 2))
        EXPECT_EQ(v, 255);
}

} // namespace

namespace {

// FusionBlendCframe over a 16 x 16 grid: the outer ring of pixels lies in the
// border band (texture coordinate below 0.07 or above 0.93), the rest inside.
class BlendCurrentFrameGl : public CaptureProgramsGl {
protected:
    // One pixel read back from both targets: the depth decoded to mm, and the info bytes left raw
    // so that they can be compared exactly.
    struct Fused {
        double depth;
        std::array<int, 4> info;
    };
    // Packs a depth as the counterpart of unpackNibble8192: steps of 512, then steps of 32, then
    // the fraction of a 32 step. A nibble is scaled by 17 so that 15 becomes 255. For 1000 this
    // gives 1 * 17 = 17, 15 * 17 = 255 and 0.25 * 255, rounded to 64. The depth must lie in 0 to
    // below 8192; at 8192 the first value would be 272, which does not fit a byte.
    static std::vector<std::uint8_t> nibble(double depth)
    {
        const double high = std::floor(depth / 512.0);
        const double rest = (depth - high * 512.0) / 32.0;
        return {static_cast<std::uint8_t>(high * 17), static_cast<std::uint8_t>(std::floor(rest) * 17),
                static_cast<std::uint8_t>(std::lround((rest - std::floor(rest)) * 255)), 0};
    }
    // A uniform image makes neighbour lookups return the same value everywhere, so differences
    // between result pixels come from their position alone.
    static std::vector<std::uint8_t> repeat(const std::vector<std::uint8_t>& texel)
    {
        std::vector<std::uint8_t> all;
        for (int k = 0; k < 16 * 16; ++k)
            all.insert(all.end(), texel.begin(), texel.end());
        return all;
    }
    // Blends a current depth into a uniform fused state with the given switches
    // and returns the results at an inner pixel and at a border pixel.
    std::array<Fused, 2> blend(double oldDepth, const std::vector<std::uint8_t>& oldInfo, std::uint16_t current,
                               int fillGaps, int clearConflicts, float conflictThreshold)
    {
        const auto depthTexels = repeat(nibble(oldDepth));
        const auto infoTexels = repeat(oldInfo);
        const GLuint fusedCopy = rgba8(16, 16, &depthTexels);
        const GLuint infoCopy = rgba8(16, 16, &infoTexels);
        const std::vector<std::uint16_t> currentDepth(16 * 16, current);
        // GL_R16 is a normalized format: a stored 1000 reaches the shader as 1000 / 65535.
        const GLuint currentTexture = texture(GL_R16, 16, 16, GL_RED, GL_UNSIGNED_SHORT, currentDepth.data());
        const std::vector<std::uint8_t> zeros(16 * 16, 0);
        const std::vector<std::uint8_t> ones(16 * 16, 255);
        // The zero mask serves two of the inputs, units 3 and 4, while the weight is full
        // everywhere, 255 being read as 1.0.
        const GLuint mask = texture(GL_R8, 16, 16, GL_RED, GL_UNSIGNED_BYTE, zeros.data());
        const GLuint weight = texture(GL_R8, 16, 16, GL_RED, GL_UNSIGNED_BYTE, ones.data());
        const GLuint fused = rgba8(16, 16);
        const GLuint info = rgba8(16, 16);
        const GLuint fbo = framebuffer({fused, info});
        glViewport(0, 0, 16, 16);
        // The order is the contract with the program: entry k goes to unit k and is read through
        // sampler uniform 24 + k.
        const GLuint units[6] = {fusedCopy, infoCopy, currentTexture, mask, mask, weight};
        for (int k = 0; k < 6; ++k)
            bindUnit(k, units[k]);
        ShaderObject& program = library_->fusionBlendCframe;
        // The switches pick the program variant, so they are set before bind and the uniforms
        // after it.
        program.selectCompileTimeConstant(ShadersForCapturing::kFillGapsBlend, fillGaps);
        program.selectCompileTimeConstant(ShadersForCapturing::kStoreDiscontinuity, 0);
        program.selectCompileTimeConstant(ShadersForCapturing::kClearConflictsBlend, clearConflicts);
        program.bind();
        for (int k = 0; k < 6; ++k)
            program.setUniformInt(24 + k, k, false);
        program.setUniformFloat(38, conflictThreshold, false);
        program.setUniformFloat(39, 1000.0f, false);
        // One texel of the 16-pixel grid in texture coordinates.
        const float step[2] = {1.0f / 16, 1.0f / 16};
        program.setUniformVector(67, step, 2, false);
        program.setUniformFloat(68, 1.0f, false);
        drawUnitQuad(program);
        // The targets are not cleared before the draw, so an old depth found here was copied over
        // by the program itself.
        const auto depths = readRgba(fbo, 0, 16, 16);
        const auto infos = readRgba(fbo, 1, 16, 16);
        std::array<Fused, 2> out;
        for (int which = 0; which < 2; ++which) {
            // The inner pixel is (8, 8) at byte 544, the border pixel (0, 8) at byte 512. Column 0
            // has its centre at 0.5 / 16 = 0.031, inside the band below 0.07; column 1 at 0.094 is
            // already outside it.
            const std::size_t at = static_cast<std::size_t>(4 * (which == 0 ? 8 * 16 + 8 : 8 * 16 + 0));
            out[static_cast<std::size_t>(which)] = {rendertest::unpackNibble8192(&depths[at]),
                                                    {infos[at], infos[at + 1], infos[at + 2], infos[at + 3]}};
        }
        return out;
    }
};

// The fused state starts empty and the sample is good, so the gap switch and the pixel's position
// alone decide whether the depth is taken.
TEST_F(BlendCurrentFrameGl, EmptyPixelsFilledPerSwitchAndBorder)
{
    const std::vector<std::uint8_t> emptyInfo = {0, 0, 0, 0};
    // Without gap filling only the border band takes the new depth.
    const auto noFill = blend(0.0, emptyInfo, 1000, 0, 0, 1.0f);
    EXPECT_EQ(noFill[0].depth, 0.0);
    // 0.07 is just above half a step of the third channel, 32 / 255 / 2 = 0.063, the rounding
    // error of the packing.
    EXPECT_NEAR(noFill[1].depth, 1000.0, 0.07);
    // The filled pixel: confidence up by at least one count, largest weight
    // the blended weight 0.08, fused weight the sample's.
    EXPECT_EQ(noFill[1].info, (std::array<int, 4>{2, 20, 255, 0}));
    // Checks the inner pixel, which stayed empty above; the border pixel takes the depth with the
    // switch off too.
    const auto fill = blend(0.0, emptyInfo, 1000, 1, 0, 1.0f);
    EXPECT_NEAR(fill[0].depth, 1000.0, 0.07);
}

// Starts from a well-seen pixel at 1000 mm and varies the sample, the conflict threshold and the
// clearing switch.
TEST_F(BlendCurrentFrameGl, BlendsAgreeingDepthsAndClearsConflictsOnRequest)
{
    const std::vector<std::uint8_t> seenTenTimes = {10, 255, 255, 0};
    // Agreeing depth: blended by 0.08 toward the sample.
    const auto agree = blend(1000.0, seenTenTimes, 1100, 0, 0, 1.0f);
    // 1000 + 0.08 * (1100 - 1000) = 1008, give or take the packing error of the old and the new
    // depth.
    EXPECT_NEAR(agree[0].depth, 1008.0, 0.1);
    // Contradicting depth (inverse-depth jump above the threshold): replaced,
    // or cleared with the clearing switch.
    const auto replaced = blend(1000.0, seenTenTimes, 2000, 0, 0, 0.1f);
    // Blending would have given 1000 + 0.08 * 1000 = 1080, so 2000 shows that the old depth was
    // dropped.
    EXPECT_NEAR(replaced[0].depth, 2000.0, 0.07);
    const auto cleared = blend(1000.0, seenTenTimes, 2000, 0, 1, 0.1f);
    // A cleared pixel looks like one that was never filled: depth 0 and all info bytes 0.
    EXPECT_EQ(cleared[0].depth, 0.0);
    EXPECT_EQ(cleared[0].info, (std::array<int, 4>{0, 0, 0, 0}));
    // A masked-out or too-near sample changes nothing.
    const auto tooNear = blend(1000.0, seenTenTimes, 10, 1, 1, 0.1f);
    // Both switches are on here, so neither gap filling nor conflict clearing may let a 10 mm
    // sample touch the old state.
    EXPECT_NEAR(tooNear[0].depth, 1000.0, 0.07);
    EXPECT_EQ(tooNear[0].info, (std::array<int, 4>{10, 255, 255, 0}));
}

} // namespace

namespace {

// The fusion program fed from vertex attributes: single points projected onto
// a 16 x 16 target whose fused textures are empty.
TEST_F(CaptureProgramsGl, FusionFillsEmptyPixelsAndRejectsTooNearSamples)
{
    // The old state the program reads: depth 0 and info 0 at each pixel.
    const std::vector<std::uint8_t> empty(16 * 16 * 4, 0);
    const GLuint fusedCopy = rgba8(16, 16, &empty);
    const GLuint infoCopy = rgba8(16, 16, &empty);
    const GLuint fused = rgba8(16, 16);
    const GLuint info = rgba8(16, 16);
    const GLuint fbo = framebuffer({fused, info});
    glViewport(0, 0, 16, 16);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    bindUnit(0, fusedCopy);
    bindUnit(1, infoCopy);

    for (int fillGaps : {0, 1}) {
        ShaderObject& fusion = library_->fusion;
        fusion.selectCompileTimeConstant(ShadersForCapturing::kPointsFromTextures, 0);
        fusion.selectCompileTimeConstant(ShadersForCapturing::kHaveTangential, 0);
        fusion.selectCompileTimeConstant(ShadersForCapturing::kRestrictToBox, 0);
        fusion.selectCompileTimeConstant(ShadersForCapturing::kFillGapsFusion, fillGaps);
        fusion.bind();
        fusion.setUniformInt(24, 0, false);
        fusion.setUniformInt(25, 1, false);
        // With an identity pose the points stay in the camera's own frame, and the intrinsics
        // alone decide where they land.
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        fusion.setUniformMatrix(ShaderObject::kUniformPose, identity, 4, false);
        // Maps pixel coordinates 0 to 16 straight onto the 16-pixel viewport; the wide depth range
        // keeps both points from being clipped.
        const GlMatrix4 projection = orthographicMatrix(0, 16, 0, 16, -10000, 10000);
        fusion.setUniformMatrix(ShaderObject::kUniformProjection, projection.data(), 4, false);
        // The principal point 8.5 is the centre of pixel 8, so a point on the optical axis falls
        // in the middle of a pixel and not on an edge.
        const float intrinsics[4] = {10, 10, 8.5f, 8.5f};
        fusion.setUniformVector(40, intrinsics, 4, false);
        const float zero[3] = {0, 0, 0};
        fusion.setUniformVector(41, zero, 3, false);
        const float size[2] = {16, 16};
        fusion.setUniformVector(61, size, 2, false);
        fusion.setUniformVector(43, size, 2, false);
        fusion.setUniformFloat(38, 1.0f, false);
        fusion.setUniformFloat(39, 1000.0f, false);
        // Two points: (8, 8) at 1000 mm and (12, 8) at 14 mm, too near to fuse.
        const float depths[2] = {1000.0f, 14.0f};
        // Image-plane coordinates, one x, y pair per point: 10 * 0 + 8.5 = 8.5 is pixel 8, and 10
        // * 0.4 + 8.5 = 12.5 is pixel 12.
        const float ncc[4] = {0.0f, 0.0f, 0.4f, 0.0f};
        const float weights[2] = {1.0f, 1.0f};
        const float discontinuities[2] = {0.0f, 0.0f};
        fusion.setAttributeArray(1, 1, GL_FLOAT, false, 0, depths);
        fusion.setAttributeArray(3, 2, GL_FLOAT, false, 0, ncc);
        fusion.setAttributeArray(9, 1, GL_FLOAT, false, 0, weights);
        fusion.setAttributeArray(7, 1, GL_FLOAT, false, 0, discontinuities);
        // Cleared to grey, so that pixels without a fragment stand apart from
        // pixels a fragment rewrote with the (empty) old values.
        glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
        glClear(GL_COLOR_BUFFER_BIT);
        fusion.drawArrays(GL_POINTS, 0, 2);
        // The arrays are local to this round of the loop, so no attribute may stay enabled with a
        // pointer into them.
        fusion.disableAttributes();

        const auto depthTexels = readRgba(fbo, 0, 16, 16);
        const auto infoTexels = readRgba(fbo, 1, 16, 16);
        const std::size_t centre = static_cast<std::size_t>(4 * (8 * 16 + 8));
        const std::size_t nearOne = static_cast<std::size_t>(4 * (8 * 16 + 12));
        if (fillGaps == 1) {
            EXPECT_NEAR(rendertest::unpackNibble8192(&depthTexels[centre]), 1000.0, 0.07);
            // The same bytes a filled pixel gets from the current-frame blend; 20 is 0.08 * 255 =
            // 20.4, rounded.
            EXPECT_EQ(std::vector<int>(infoTexels.begin() + static_cast<long>(centre),
                                       infoTexels.begin() + static_cast<long>(centre) + 4),
                      (std::vector<int>{2, 20, 255, 0}));
        } else {
            // Zero and not the grey 128: a fragment was drawn here and wrote the empty old state
            // back.
            EXPECT_EQ(rendertest::unpackNibble8192(&depthTexels[centre]), 0.0);
            EXPECT_EQ(infoTexels[centre], 0);
        }
        // The too-near sample makes no fragment at all: the target keeps its clear value.
        EXPECT_EQ(depthTexels[nearOne], 128) << fillGaps;
        // The clear value 0.5 * 255 = 127.5 is read back as 128.
        EXPECT_EQ(infoTexels[nearOne + 2], 128) << fillGaps;
    }
}

} // namespace
