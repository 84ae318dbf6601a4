/*
 * Runs the packing, filtering and weighting passes on textures one row high and compares the
 * texels read back with values worked out by hand. A test makes its inputs, opens a framebuffer
 * pass on the scene helpers, draws, closes the pass and then reads the result. Inputs are deleted
 * at teardown through a list, whereas textures created by a pass are released by the test itself.
 */
#include <GL/glew.h>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "gl/GlUtilities.h"
#include "gl/transfer/DepthTexturePasses.h"
#include "gl/transfer/tests/TransferTestSupport.h"

namespace {

using CVD::ImageRef;
constexpr unsigned int kNoName = GLSceneHelpers::kNoName;

class DepthPasses : public transfertest::TransferGl {
protected:
    // The order matters: releasing the helpers can queue GL names for deletion, so the queue is
    // flushed afterwards and before the base fixture is torn down.
    void TearDown() override
    {
        for (unsigned int name : made_)
            glDeleteTextures(1, &name);
        helpers_.releaseGlResources();
        GSGlobals::instance().flushGlDeletionsB();
        TransferGl::TearDown();
    }
    unsigned int texture(GLint internalFormat, int width, GLenum format, GLenum type, const void* data)
    {
        unsigned int name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // Rows are tightly packed, and widths such as two one-byte texels do not fill the default
        // alignment of four.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, 1, 0, format, type, data);
        // This acts on the bound texture, so it has to come before the unbinding. Without a filter
        // that needs no mipmaps, a texture with only level 0 would be incomplete and could not be
        // sampled properly.
        setTextureClampNearest();
        glBindTexture(GL_TEXTURE_2D, 0);
        made_.push_back(name);
        return name;
    }
    unsigned int depthTexture(const std::vector<unsigned short>& depths)
    {
        return texture(GL_DEPTH_COMPONENT, static_cast<int>(depths.size()), GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
                       depths.data());
    }
    static std::vector<unsigned short> readDepth(unsigned int name, int width)
    {
        std::vector<unsigned short> depths(static_cast<std::size_t>(width));
        glBindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, depths.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return depths;
    }

    GLSceneHelpers helpers_;
    std::vector<unsigned int> made_;
};

TEST_F(DepthPasses, PackingDecodesNibbleDepthAndCutsBeyondTheLimit)
{
    // 1000 mm: red 1/15, green 15/15, blue 0.25; 3000 mm: 5/15, 13/15, 0.75.
    const std::uint8_t texels[] = {17, 255, 64, 0, 85, 221, 191, 0, 0, 0, 0, 0};
    const unsigned int source = texture(GL_RGBA8, 3, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    struct Case {
        int maxDepth;
        unsigned short far;
    };
    // A limit of 2800 cuts the 3000 mm texel to 0 and keeps the 1000 mm one. A limit of 0 means no
    // cut, so 3000 survives. The third texel has no depth and stays 0 in both cases.
    for (const Case& c : {Case{2800, 0}, Case{0, 3000}}) {
        unsigned int packed = kNoName;
        // Packing writes a depth texture, so it runs in the depth pass and not in the colour pass
        // used by the weight test.
        helpers_.beginLongTermDepthPass();
        packFusionDepthTexture(source, packed, ImageRef(3, 1), helpers_, c.maxDepth);
        helpers_.endLongTermFboPass();
        ASSERT_NE(packed, kNoName);
        const std::vector<unsigned short> depths = readDepth(packed, 3);
        EXPECT_NEAR(depths[0], 1000, 1) << c.maxDepth;
        EXPECT_NEAR(depths[1], c.far, 1) << c.maxDepth;
        EXPECT_EQ(depths[2], 0) << c.maxDepth;
        releaseTextureName(packed);
    }
}

TEST_F(DepthPasses, FilteringZeroesLowQualityOrUnselectedDepth)
{
    // As fractions these are about 0.502 and 0.498, on either side of the 0.5 threshold passed
    // below.
    const unsigned char quality[] = {128, 127};  // just above and below 0.5
    const unsigned char selection[] = {255, 0};
    struct Case {
        int type;
        const unsigned char* mask;
    };
    for (const Case& c : {Case{1, quality}, Case{2, selection}}) {
        const unsigned int depth = depthTexture({1500, 1500});
        const unsigned int mask = texture(GL_R8, 2, GL_RED, GL_UNSIGNED_BYTE, c.mask);
        helpers_.beginLongTermFboPass();
        // Type 1 reads the weight texture and type 2 the selection mask; the slot that is not used
        // gets 0. The result lands in the depth texture itself, so every case needs a fresh one.
        filterDepthTexture(c.type, depth, ImageRef(2, 1), c.type == 1 ? mask : 0, 0.5f, c.type == 2 ? mask : 0,
                           helpers_);
        helpers_.endLongTermFboPass();
        EXPECT_EQ(readDepth(depth, 2), (std::vector<unsigned short>{1500, 0})) << "type " << c.type;
    }
    const unsigned int depth = depthTexture({1500, 1500});
    // An unknown type has to throw before anything is drawn, which the unchanged depths below
    // confirm.
    EXPECT_THROW(filterDepthTexture(3, depth, ImageRef(2, 1), 0, 0.5f, 0, helpers_), GSInternalException);
    EXPECT_EQ(readDepth(depth, 2), (std::vector<unsigned short>{1500, 1500}));
}

TEST_F(DepthPasses, WeightsFollowTheDepthKnotsConfidenceAndFloor)
{
    struct Case {
        unsigned short depth;
        unsigned char confidence;  // blue of the information texel
        int weight;                // in 1/255
    };
    // With full confidence and the focus at the pixel's own depth only the
    // knots speak: 0.9 at 1500 mm, 0.2 halfway between 2250 and 3000, 0.1 beyond.
    for (const Case& c : {Case{1500, 255, 230}, Case{2625, 255, 51}, Case{3500, 255, 26}, Case{1500, 0, 1}}) {
        // Weights are stored in eight bits: 0.9 x 255 gives about 230, 0.2 gives 51 and 0.1 gives
        // about 26. The last case has no confidence, yet its weight is 1 and not 0, which shows
        // the floor. The comparison allows one step for rounding.
        const unsigned int depth = depthTexture({c.depth});
        const unsigned char info[] = {255, 0, c.confidence, 0};
        const unsigned int information = texture(GL_RGBA8, 1, GL_RGBA, GL_UNSIGNED_BYTE, info);
        unsigned int weights = kNoName;
        helpers_.beginLongTermFboPass();
        // Passing the pixel's own depth as the focus keeps the focus term from lowering the
        // weight.
        renderWeightTexture(depth, information, weights, static_cast<float>(c.depth), 3000.0f, ImageRef(1, 1),
                            helpers_);
        helpers_.endLongTermFboPass();
        ASSERT_NE(weights, kNoName);
        unsigned char value = 0;
        glBindTexture(GL_TEXTURE_2D, weights);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, &value);
        EXPECT_NEAR(value, c.weight, 1) << c.depth << " mm, confidence " << int(c.confidence);
        releaseTextureName(weights);
    }
}

} // namespace
