/*
 * Checks that depths survive the FusionTransfer program as it converts between 16-bit textures and
 * two packed RGBA layouts. The fixture draws one row of depths through the program with a chosen
 * source and target encoding. The tests then compare the result with a decoder on the CPU, or send
 * it through a second pass with the encodings swapped and compare it with the input. A separate
 * test covers the cut-off that removes far depths.
 */
#include <GL/glew.h>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "render/ShadersForCapturing.h"
#include "render/tests/RenderTestSupport.h"

namespace {

using rendertest::unpackNibble8192;

// Each test has its own context, so each builds its own library rather than
// sharing one made in a context that is gone.
class DepthEncodingGl : public rendertest::GlTest {
protected:
    // Converts a row of 16-bit depths through FusionTransfer into the target
    // texture (bound to a fresh framebuffer) and returns that framebuffer.
    GLuint transfer(ShaderObject& program, GLuint source, int sourceEncoding, GLuint target, int targetEncoding,
                    int width, float cutOff)
    {
        const GLuint fbo = framebuffer({target});
        // The viewport is as wide as the row and one pixel high, so each target pixel lines up
        // with one source texel and no depths are mixed.
        glViewport(0, 0, width, 1);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, source);
        // The two encodings choose the program variant, so they have to be set before bind; the
        // uniforms follow it.
        program.selectCompileTimeConstant(ShadersForCapturing::kSourceDepthEncoding, sourceEncoding);
        program.selectCompileTimeConstant(ShadersForCapturing::kTargetDepthEncoding, targetEncoding);
        program.bind();
        program.setUniformInt(24, 0, false);
        program.setUniformFloat(47, 8192.0f, false);
        program.setUniformFloat(48, cutOff, false);
        drawUnitQuad(program);
        return fbo;
    }
};

// Reads the packed texels once on the CPU and once through the program, so an error made the same
// way in packing and unpacking on the GPU would still be noticed.
TEST_F(DepthEncodingGl, NibblePackingRoundTripsBelowItsRangeAndSaturatesAtIt)
{
    const auto library = std::make_shared<ShadersForCapturing>();
    // 511, 512 and 513 straddle a step of the first channel and 8191 is the last whole depth that
    // fits. 8192 has to stay last, because the loops below stop one short of the end to leave it
    // out.
    const std::vector<std::uint16_t> depths = {0, 1, 15, 255, 511, 512, 513, 1000, 4095, 4321, 8000, 8191, 8192};
    const int width = static_cast<int>(depths.size());
    const GLuint source = texture(GL_R16, width, 1, GL_RED, GL_UNSIGNED_SHORT, depths.data());
    const GLuint packed = rgba8(width, 1);
    // The cut-off of 999999.9 lies above the largest 16-bit value, 65535, so it removes nothing
    // here.
    const GLuint fbo = transfer(library->fusionTransfer, source, ShadersForCapturing::kNormalizedRed, packed,
                                ShadersForCapturing::kNibblePacked, width, 999999.9f);
    const std::vector<std::uint8_t> texels = readRgba(fbo, 0, width, 1);
    // 16 / 255 is half a step of the third channel, whose 255 steps share 32 mm: the most that
    // rounding can be off.
    for (int k = 0; k + 1 < width; ++k)
        EXPECT_NEAR(unpackNibble8192(&texels[static_cast<std::size_t>(4 * k)]), depths[static_cast<std::size_t>(k)],
                    16.0 / 255.0)
            << depths[static_cast<std::size_t>(k)];
    // 8192 cannot be held: the first channel saturates.
    EXPECT_EQ(texels[static_cast<std::size_t>(4 * (width - 1))], 255);
    // A full first channel stands for 15 * 512 = 7680. The bound of 8092 checks that the lower
    // channels don't make up for the rest.
    EXPECT_LT(unpackNibble8192(&texels[static_cast<std::size_t>(4 * (width - 1))]), 8192.0 - 100.0);

    // And the GPU reading of the packed texels gives the depths back.
    const GLuint unpacked = texture(GL_R16, width, 1, GL_RED, GL_UNSIGNED_SHORT, nullptr);
    transfer(library->fusionTransfer, packed, ShadersForCapturing::kNibblePacked, unpacked,
             ShadersForCapturing::kNormalizedRed, width, 999999.9f);
    const std::vector<std::uint16_t> back = readTexture16(unpacked, GL_RED, width, 1);
    // The packing error is below 0.07, but the 16-bit target holds whole numbers, so a value may
    // end up one off. The uint16 operands are promoted to int before the subtraction, so a
    // negative difference doesn't wrap.
    for (int k = 0; k + 1 < width; ++k)
        EXPECT_LE(std::abs(back[static_cast<std::size_t>(k)] - depths[static_cast<std::size_t>(k)]), 1)
            << depths[static_cast<std::size_t>(k)];
}

TEST_F(DepthEncodingGl, TransferZeroesDepthsAboveTheCutOffAndKeepsOneEqualToIt)
{
    const auto library = std::make_shared<ShadersForCapturing>();
    // One depth below the limit of 1000, one equal to it and two above, which tells a strict
    // comparison from one that includes the limit.
    const std::vector<std::uint16_t> depths = {999, 1000, 1001, 3000};
    const GLuint source = texture(GL_R16, 4, 1, GL_RED, GL_UNSIGNED_SHORT, depths.data());
    // The cut-off has to act the same way whichever form the depth is written in.
    for (int target : {ShadersForCapturing::kNormalizedRed, ShadersForCapturing::kNibblePacked}) {
        const GLuint out = target == ShadersForCapturing::kNormalizedRed
                               ? texture(GL_R16, 4, 1, GL_RED, GL_UNSIGNED_SHORT, nullptr)
                               : rgba8(4, 1);
        const GLuint fbo = transfer(library->fusionTransfer, source, ShadersForCapturing::kNormalizedRed, out,
                                    target, 4, 1000.0f);
        std::vector<double> got;
        // The 16-bit target is read as a texture, the packed one through its framebuffer and the
        // CPU decoder; both end up as plain depths.
        if (target == ShadersForCapturing::kNormalizedRed) {
            for (std::uint16_t v : readTexture16(out, GL_RED, 4, 1))
                got.push_back(v);
        } else {
            const auto texels = readRgba(fbo, 0, 4, 1);
            for (int k = 0; k < 4; ++k)
                got.push_back(unpackNibble8192(&texels[static_cast<std::size_t>(4 * k)]));
        }
        // 0.07 leaves room for the nibble rounding of 0.063. Removed depths must be exactly 0,
        // since 0 means no depth.
        EXPECT_NEAR(got[0], 999, 0.07) << target;
        EXPECT_NEAR(got[1], 1000, 0.07) << target;
        EXPECT_EQ(got[2], 0) << target;
        EXPECT_EQ(got[3], 0) << target;
    }
}

// The fixed-point packing splits depth into steps of 1/256 while an 8-bit
// channel holds steps of 1/255, so it keeps depth to about 1/256 of its
// value: coarse, but every channel in its place.
TEST_F(DepthEncodingGl, FixedPointPackingRoundTripsToItsPrecision)
{
    const auto library = std::make_shared<ShadersForCapturing>();
    // 9999 and 16000 lie beyond the range of the nibble packing, which this layout has to hold.
    const std::vector<std::uint16_t> depths = {0, 17, 1234, 9999, 16000};
    const int width = static_cast<int>(depths.size());
    const GLuint source = texture(GL_R16, width, 1, GL_RED, GL_UNSIGNED_SHORT, depths.data());
    const GLuint packed = rgba8(width, 1);
    // The returned framebuffer is ignored: the packed texels are not read on the CPU, just fed to
    // the second pass.
    transfer(library->fusionTransfer, source, ShadersForCapturing::kNormalizedRed, packed,
             ShadersForCapturing::kFixedPointRgba, width, 999999.9f);
    const GLuint unpacked = texture(GL_R16, width, 1, GL_RED, GL_UNSIGNED_SHORT, nullptr);
    transfer(library->fusionTransfer, packed, ShadersForCapturing::kFixedPointRgba, unpacked,
             ShadersForCapturing::kNormalizedRed, width, 999999.9f);
    const std::vector<std::uint16_t> back = readTexture16(unpacked, GL_RED, width, 1);
    // The division is a whole-number one, so the allowed error is 1 for depth 17, 1 + 4 = 5 for
    // 1234 and 1 + 62 = 63 for 16000. The last entry is checked too, as it fits the range.
    for (int k = 0; k < width; ++k)
        EXPECT_LE(std::abs(back[static_cast<std::size_t>(k)] - depths[static_cast<std::size_t>(k)]),
                  1 + depths[static_cast<std::size_t>(k)] / 256)
            << depths[static_cast<std::size_t>(k)];
}

} // namespace
