/*
 * Checks the unprojection data that a camera helper places in GL, by reading buffers and textures
 * back and comparing them with the helper's own level maps. Each test builds a helper for an image
 * size, asks for a level's buffers or texture, and inspects the returned names in an offscreen
 * context. Requests outside the supported range must throw. Released names disappear from GL only
 * at the next flush of queued deletions.
 */
#include "sensors/CameraHelper.h"

#include <GL/glew.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "gl/GLObjectRegistry.h"
#include "sensors/LinearCamera.h"
#include "testsupport/GlContext.h"

namespace {

// Returns the size GL holds for the buffer, and leaves no array buffer bound.
GLint bufferBytes(unsigned int name)
{
    GLint bytes = 0;
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return bytes;
}

std::unique_ptr<LinearCameraHelper> helperFor(int width, int height)
{
    // The last two parameters are the middle of the pixel grid: 640 columns run from 0 to 639,
    // which gives 319.5.
    auto camera = std::make_shared<LinearCamera>(CVD::ImageRef(width, height),
                                                 std::vector<float>{500.0f, 500.0f, width / 2 - 0.5f, height / 2 - 0.5f});
    auto helper = std::make_unique<LinearCameraHelper>(camera);
    helper->setFirstCachedLevel(0);
    return helper;
}

class CameraHelperGl : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gl_.valid()); }
    // Runs after the test body's locals are gone but before gl_ is destroyed, so the queued
    // deletions still have a context.
    void TearDown() override { flushGlObjectDeletions(); }
    testsupport::OffscreenGlContext gl_;
};

TEST_F(CameraHelperGl, VertexBuffersInRowBands)
{
    auto helper = helperFor(640, 480);
    struct Case {
        int level;
        std::vector<int> uploadedRows;
    };
    // Neighbouring bands share one row, so the rows add up to more than the level's height: 4 x 97
    // + 96 = 484 is 480 rows plus 4 shared ones, and 121 + 120 = 241 is 240 plus 1.
    const Case cases[] = {{0, {97, 97, 97, 97, 96}}, {1, {121, 120}}, {2, {120}}};
    for (const Case& c : cases) {
        const std::uint32_t* ids = nullptr;
        const int bands = helper->nccVertexBuffers(c.level, 0, ids);
        // Must stop the test on a mismatch, since the loop below indexes both ids and uploadedRows
        // by band.
        ASSERT_EQ(bands, static_cast<int>(c.uploadedRows.size())) << c.level;
        const int width = 640 >> c.level;
        for (int k = 0; k < bands; ++k)
            EXPECT_EQ(bufferBytes(ids[k]), c.uploadedRows[k] * width * 8) << c.level << "/" << k;
    }
    // The second band of level 1 starts at row 120 of the level map.
    const std::uint32_t* ids = nullptr;
    helper->nccVertexBuffers(1, 0, ids);
    float first[2] = {};
    glBindBuffer(GL_ARRAY_BUFFER, ids[1]);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(first), first);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(first[1], helper->unprojectionMap(1)[CVD::ImageRef(0, 120)][1]);

    // Too many bands: 1280 x 1024 needs 21 at level 0, 6 at level 1.
    auto large = helperFor(1280, 1024);
    EXPECT_THROW(large->nccVertexBuffers(0, 0, ids), GSInternalException);
    // The refused request must leave no name behind in the helper's table.
    EXPECT_EQ(large->nccVertexBufferIds[0][0][0], BasicCameraHelper::kNoGlName);
    EXPECT_EQ(large->nccVertexBuffers(1, 0, ids), 6);
    EXPECT_THROW(large->nccVertexBuffers(10, 0, ids), GSInternalException);
}

TEST_F(CameraHelperGl, TextureHoldsTheLevelMap)
{
    auto helper = helperFor(640, 480);
    const int name = helper->nccTexture(2, 0);
    // A repeated request returns the cached texture, while another second argument has a texture
    // of its own with the same contents.
    EXPECT_EQ(helper->nccTexture(2, 0), name);
    const int other = helper->nccTexture(2, 1);
    EXPECT_NE(other, name);

    for (int texture : {name, other}) {
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        GLint format = 0, width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        EXPECT_EQ(format, GL_RG32F);
        ASSERT_EQ(width, 160);
        ASSERT_EQ(height, 120);
        std::vector<float> texels(160 * 120 * 2);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RG, GL_FLOAT, texels.data());
        const auto& map = helper->unprojectionMap(2);
        for (CVD::ImageRef p : {CVD::ImageRef(0, 0), CVD::ImageRef(159, 0), CVD::ImageRef(17, 63), CVD::ImageRef(159, 119)}) {
            // Two floats per texel, rows packed without gaps: (17, 63) is texel 63 x 160 + 17 =
            // 10097, so its values start at 20194.
            const std::size_t at = (static_cast<std::size_t>(p.y) * 160 + p.x) * 2;
            EXPECT_EQ(texels[at], map[p][0]);
            EXPECT_EQ(texels[at + 1], map[p][1]);
        }
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_THROW(helper->nccTexture(10, 0), GSInternalException);
    EXPECT_THROW(helper->nccTexture(-1, 0), GSInternalException);

    helper->clearNccGlResources();
    // The table is indexed by the second argument first and the level second, the reverse of the
    // call.
    EXPECT_EQ(helper->nccTextureIds[0][2], BasicCameraHelper::kNoGlName);
    EXPECT_EQ(helper->nccTextureIds[1][2], BasicCameraHelper::kNoGlName);
    flushGlObjectDeletions();
    EXPECT_FALSE(glIsTexture(static_cast<GLuint>(name)));
    // After the clear the helper must be able to create the texture anew.
    EXPECT_NE(helper->nccTexture(2, 0), static_cast<int>(BasicCameraHelper::kNoGlName));
}

} // namespace
