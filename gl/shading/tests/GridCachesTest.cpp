/*
 * Checks the shared grid buffers and scratch textures by reading their contents and formats back
 * from GL. The strip tests cover index order, index width and reuse; the band tests cover how
 * large grids are split over several buffers that overlap by one row. The scratch textures are
 * tested for refused sizes and counts and for reuse per format and size. The caches are reached
 * through singletons, so their state is not owned by the fixture.
 */
#include "gl/shading/CachedGPUBuffers.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "testsupport/GlContext.h"

namespace {

template <typename T>
std::vector<T> readBuffer(GLenum target, unsigned int name)
{
    glBindBuffer(target, name);
    GLint bytes = 0;
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &bytes);
    // The length comes from GL and not from the caller, so an upload of the wrong size shows up as
    // a vector of the wrong length.
    std::vector<T> values(static_cast<std::size_t>(bytes) / sizeof(T));
    glGetBufferSubData(target, 0, bytes, values.data());
    glBindBuffer(target, 0);
    return values;
}

class GridCaches : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gl_.valid()); }
    // Declared before cache_, so the context is constructed before the cache instance is fetched.
    testsupport::OffscreenGlContext gl_;
    CachedGPUBuffers& cache_ = CachedGPUBuffers::instance();
};

TEST_F(GridCaches, StripsAreSerpentineAndKeyedByShapeAndStride)
{
    struct Case {
        CVD::ImageRef size;
        int stride;
        std::vector<std::uint16_t> expected;
    };
    // Row pairs alternate in direction. In the 2 x 3 case the first pair runs left to right as 0,
    // 2, 1, 3; repeating 3 and 5 joins it to the next pair through triangles of no area, and that
    // pair runs back as 5, 3, 4, 2. A stride of 3 changes the index values but not the pattern.
    const Case cases[] = {
        {{2, 2}, 2, {0, 2, 1, 3}},
        {{2, 3}, 2, {0, 2, 1, 3, 3, 5, 5, 3, 4, 2}},
        {{2, 3}, 3, {0, 3, 1, 4, 4, 7, 7, 4, 6, 3}},
    };
    for (const Case& c : cases) {
        unsigned int name = 0;
        unsigned int type = 0;
        const int count = cache_.getGridMeshStripElementVbo(c.size, c.stride, 0, name, &type);
        EXPECT_EQ(type, static_cast<unsigned>(GL_UNSIGNED_SHORT));
        EXPECT_EQ(count, static_cast<int>(c.expected.size()));
        EXPECT_EQ(readBuffer<std::uint16_t>(GL_ELEMENT_ARRAY_BUFFER, name), c.expected);
    }

    // Equal area, other shape: its own strip. The same request again: the same buffer.
    unsigned int wide = 0, tall = 0, again = 0;
    const int wideCount = cache_.getGridMeshStripElementVbo({40, 30}, 40, 1, wide);
    const int tallCount = cache_.getGridMeshStripElementVbo({30, 40}, 30, 1, tall);
    EXPECT_NE(wide, tall);
    // Each of the 29 row pairs takes 2 x 40 indices plus 2 for the join, and the last pair needs
    // no join: 29 x 82 - 2 = 2376.
    EXPECT_EQ(wideCount, 29 * 82 - 2);
    EXPECT_EQ(tallCount, 39 * 62 - 2);
    EXPECT_EQ(cache_.getGridMeshStripElementVbo({40, 30}, 40, 1, again), wideCount);
    EXPECT_EQ(again, wide);

    // Under 2 x 2 there is no strip.
    unsigned int none = 0;
    EXPECT_EQ(cache_.getGridMeshStripElementVbo({1, 100}, 1, 0, none), 0);
    EXPECT_EQ(none, CachedGPUBuffers::kNoName);
    EXPECT_EQ(cache_.getGridMeshStripElementVbo({100, 1}, 100, 0, none), 0);
}

TEST_F(GridCaches, IndexWidthFollowsVerticesAndLargestIndex)
{
    struct Case {
        CVD::ImageRef size;
        int stride;
        GLenum type;
    };
    // The vertex count and the largest index both matter. For 256 x 256 the largest index, 65,535,
    // would still fit in 16 bits, yet the count asks for 32. With a stride of 1000 there are just
    // 10,000 vertices, but the largest index is 1000 x 99 + 99 = 99,099.
    const Case cases[] = {
        {{255, 257}, 255, GL_UNSIGNED_SHORT},  // 65,535 vertices
        {{256, 256}, 256, GL_UNSIGNED_INT},    // 65,536 vertices
        {{100, 100}, 1000, GL_UNSIGNED_INT},   // few vertices, far-apart rows
    };
    for (const Case& c : cases) {
        unsigned int name = 0, type = 0;
        const int count = cache_.getGridMeshStripElementVbo(c.size, c.stride, 0, name, &type);
        EXPECT_EQ(type, c.type);
        if (c.type == GL_UNSIGNED_SHORT) {
            const auto values = readBuffer<std::uint16_t>(GL_ELEMENT_ARRAY_BUFFER, name);
            ASSERT_EQ(static_cast<int>(values.size()), count);
            // 257 rows make 256 row pairs. The last one runs right to left and so ends at the
            // first vertex of the row before the last: 255 x 255 = 65,025.
            EXPECT_EQ(values[count - 1], 256 * 255 - 255 + 0);
        } else {
            const auto values = readBuffer<std::uint32_t>(GL_ELEMENT_ARRAY_BUFFER, name);
            ASSERT_EQ(static_cast<int>(values.size()), count);
            EXPECT_EQ(*std::max_element(values.begin(), values.end()),
                      static_cast<std::uint32_t>(c.stride * (c.size.y - 1) + c.size.x - 1));
        }
    }
}

TEST_F(GridCaches, CoordinatesAndIndicesInBandsSharingOneRow)
{
    const unsigned int* names = nullptr;
    ASSERT_EQ(cache_.getTextureCoordinateVbo({640, 480}, 0, names), 5);
    // Bands start every 96 rows and repeat the first row of the next band. The last starts at row
    // 384 and has only the remaining 96 rows.
    const int rowsPerBand[5] = {97, 97, 97, 97, 96};
    for (int k = 0; k < 5; ++k) {
        const auto values = readBuffer<float>(GL_ARRAY_BUFFER, names[k]);
        ASSERT_EQ(values.size(), static_cast<std::size_t>(rowsPerBand[k]) * 640 * 2) << k;
        // Element 1 is the second coordinate of the band's first vertex, which must continue the
        // whole grid's count: band 1 starts at 96.5 / 480, not at 0.5 / 480.
        EXPECT_FLOAT_EQ(values[1], (96.0f * k + 0.5f) / 480.0f) << k;
    }
    const unsigned int* again = nullptr;
    EXPECT_EQ(cache_.getTextureCoordinateVbo({640, 480}, 0, again), 5);
    // Compares pointers, not names: the repeated request must return the very same array.
    EXPECT_EQ(again, names);

    const unsigned int* indexNames = nullptr;
    ASSERT_EQ(cache_.getVertexIndexVbo({640, 480}, 1, indexNames, true), 5);
    const auto band4 = readBuffer<float>(GL_ARRAY_BUFFER, indexNames[4]);
    ASSERT_EQ(band4.size(), 96u * 640);
    // Indices count over the whole grid, so band 4 starts at 384 x 640 = 245,760 and ends at
    // 307,199. Floats hold such integers exactly, which permits an exact comparison.
    EXPECT_EQ(band4.front(), 384.0f * 640);
    EXPECT_EQ(band4.back(), 640.0f * 480 - 1);
    const unsigned int* intNames = nullptr;
    ASSERT_EQ(cache_.getVertexIndexVbo({640, 480}, 1, intNames, false), 5);
    EXPECT_EQ(readBuffer<std::uint32_t>(GL_ARRAY_BUFFER, intNames[1])[0], 96u * 640);

    // A small grid in one buffer: ((x + 0.5) / w, (y + 0.5) / h).
    ASSERT_EQ(cache_.getTextureCoordinateVbo({4, 2}, 0, names), 1);
    const auto small = readBuffer<float>(GL_ARRAY_BUFFER, names[0]);
    ASSERT_EQ(small.size(), 16u);
    EXPECT_EQ((std::vector<float>(small.begin(), small.begin() + 4)), (std::vector<float>{0.125f, 0.25f, 0.375f, 0.25f}));
    // Elements 14 and 15 belong to the last vertex, (3, 1): 3.5 / 4 and 1.5 / 2.
    EXPECT_EQ(small[14], 0.875f);
    EXPECT_EQ(small[15], 0.75f);

    // More than 32 bands is refused.
    EXPECT_THROW(cache_.getTextureCoordinateVbo({2048, 2048}, 0, names), GSInternalException);
}

TEST_F(GridCaches, ScratchTexturesPerFormatAndSize)
{
    CachedGPUTextures& textures = CachedGPUTextures::instance();
    unsigned int names[3] = {0, 0, 0};
    EXPECT_THROW(textures.getTextureR8({1, 100}, 1, names), GSInternalException);
    EXPECT_THROW(textures.getTextureR8({4096, 10}, 1, names), GSInternalException);
    EXPECT_THROW(textures.getTextureRGBA8({8, 8}, 4, names), GSInternalException);
    EXPECT_THROW(textures.getTextureRGBA8({8, 8}, 0, names), GSInternalException);

    textures.getTextureRGBA8({8, 4}, 1, names);
    const unsigned int first = names[0];
    // Asking for two where one exists keeps the first texture and adds a second.
    textures.getTextureRGBA8({8, 4}, 2, names);
    EXPECT_EQ(names[0], first);
    EXPECT_NE(names[1], first);
    glBindTexture(GL_TEXTURE_2D, names[1]);
    GLint width = 0, format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(format, GL_RGBA8);
    unsigned int other[1] = {0};
    // Same area with the sides swapped must not share the texture.
    textures.getTextureRGBA8({4, 8}, 1, other);
    EXPECT_NE(other[0], first);
    unsigned int depth[1] = {0};
    textures.getTextureDepth({8, 4}, 1, depth);
    glBindTexture(GL_TEXTURE_2D, depth[0]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    // format still holds GL_RGBA8 from the query above, so a query that wrote nothing would fail
    // here as well.
    EXPECT_NE(format, GL_RGBA8);
    glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace
