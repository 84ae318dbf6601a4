/*
 * Pins literal expected values for two layouts, the tile counts chosen for an image size and the
 * byte positions of pyramid levels relative to level 2. The two tests share no state.
 */
#include <gtest/gtest.h>

#include <array>

#include "imaging/pyramids/SimpleImagePyramid.h"
#include "tracking/align/AlignmentEvaluation.h"

namespace {

TEST(AlignmentTables, TileGrids)
{
    struct Case {
        CVD::ImageRef size;
        int tilesX, tilesY, expectedX, expectedY;
    };
    // A zero in either requested count gives the default grid on both axes: 0 and 5 on 100 x 75
    // still yield 20 x 21. Nonzero requests can be adjusted too, as 7 becomes 8.
    const Case cases[] = {
        {{40, 30}, 0, 0, 10, 10},   {{80, 60}, 0, 0, 16, 12},  {{160, 120}, 0, 0, 20, 20},
        {{100, 75}, 0, 0, 20, 21},  {{100, 75}, 0, 5, 20, 21}, {{100, 75}, 7, 5, 8, 5},
        // A level smaller than its grid: no tile without rows or columns.
        {{10, 7}, 0, 0, 10, 7},     {{5, 3}, 0, 0, 5, 3},      {{2, 1}, 0, 0, 2, 1},
    };
    for (const Case& c : cases) {
        const rgbdAlign::TileGrid grid = rgbdAlign::tileGrid(c.tilesX, c.tilesY, c.size);
        EXPECT_EQ(grid.x, c.expectedX) << c.size.x << " x " << c.size.y;
        EXPECT_EQ(grid.y, c.expectedY) << c.size.x << " x " << c.size.y;
        EXPECT_GE(c.size.x / grid.x, 1);
        EXPECT_GE(c.size.y / grid.y, 1);
    }
}

TEST(AlignmentTables, PyramidStorageLayout)
{
    SimpleImagePyramid<unsigned short> pyramid;
    pyramid.allocate(CVD::ImageRef(640, 480), 2);
    // Offsets in bytes, each level starting at the next multiple of 128: 40 x 30 pixels of 2 bytes
    // end at 48000 + 2400 = 50400, so the next starts at 50432.
    const std::array<int, 7> offsets = {0, 38400, 48000, 50432, 51072, 51328, 51456};
    const std::array<CVD::ImageRef, 7> sizes = {CVD::ImageRef(160, 120), CVD::ImageRef(80, 60), CVD::ImageRef(40, 30),
                                                CVD::ImageRef(20, 15),   CVD::ImageRef(10, 7),  CVD::ImageRef(5, 3),
                                                CVD::ImageRef(2, 1)};
    const auto* base = reinterpret_cast<const unsigned char*>(pyramid.getImageAtLevel(2).data());
    for (int level = 2; level <= 8; ++level) {
        const CVD::SubImage<unsigned short>& image = pyramid.getImageAtLevel(level);
        EXPECT_EQ(image.size(), sizes[static_cast<std::size_t>(level - 2)]) << level;
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(image.data()) - base,
                  offsets[static_cast<std::size_t>(level - 2)])
            << level;
        // Pixels must read zero straight after allocation.
        for (int y = 0; y < image.size().y; ++y)
            for (int x = 0; x < image.size().x; ++x)
                ASSERT_EQ(image[CVD::ImageRef(x, y)], 0);
    }
    // Sizes halve rounding down, and 480 / 512 leaves no rows.
    EXPECT_FALSE(pyramid.hasLevel(9));
}

} // namespace
