/*
 * Compares the tile-wise brightness compensation with a plain reference that computes everything
 * pixel by pixel. Both take the mean of reference minus key over the usable pixels of each tile
 * and subtract it from the residuals of that tile in place. The test fills images at random, runs
 * the reference on a copy of the residuals, checks that this changed something, and only then runs
 * the real function on the originals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "imaging/Image.h"
#include "tracking/align/TileBrightness.h"

namespace {

using TileTestMask = TooN::Vector<2, unsigned char>;
constexpr short kTileTestNoResidual = 0x7FFF;
constexpr unsigned char kTileTestRejectKey = 1;

// The compensation as first written, pixel by pixel with a division per
// lookup: the reference the row-wise form must reproduce bit for bit.
void compensatePixelByPixel(const CVD::SubImage<unsigned short>& reference, const CVD::SubImage<unsigned short>& key,
                            const CVD::SubImage<TileTestMask>& masks, rgbdAlign::TileGrid grid,
                            CVD::SubImage<short>& residual)
{
    const CVD::ImageRef size = residual.size();
    // Both must be at least 1, since tileOf divides by them. The 5 x 3 case asks for 20 x 20 tiles
    // and so depends on tileGrid returning no more tiles than there are pixels on a side.
    const int tileWidth = size.x / grid.x, tileHeight = size.y / grid.y;
    std::vector<int> sums(static_cast<std::size_t>(grid.x * grid.y), 0), counts(sums.size(), 0);
    // The last tile in each direction also takes the remainder. With 5 tiles over 119 rows the
    // height is 23, so row 117 gives 117 / 23 = 5, which is held to 4.
    auto tileOf = [&](int x, int y) {
        return std::min(y / tileHeight, grid.y - 1) * grid.x + std::min(x / tileWidth, grid.x - 1);
    };
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const CVD::ImageRef at(x, y);
            // A pixel missing on either side, or rejected, must stay out of both the sum and the
            // count, or the mean would shift.
            if (reference[at] == 0xFFFF || key[at] == 0xFFFF || masks[at][1] == kTileTestRejectKey)
                continue;
            const std::size_t t = static_cast<std::size_t>(tileOf(x, y));
            sums[t] += static_cast<int>(reference[at]) - static_cast<int>(key[at]);
            ++counts[t];
        }
    std::vector<int> means(sums.size(), 0);
    // Adding 0.5 and cutting off rounds positive means to the nearest, but -2.6 becomes -2.1 and
    // then -2. The function under test has to repeat this to match. A tile without usable pixels
    // keeps mean 0 and leaves its residuals alone.
    for (std::size_t t = 0; t < sums.size(); ++t)
        if (counts[t] > 0)
            means[t] = static_cast<int>(static_cast<float>(sums[t]) / static_cast<float>(counts[t]) + 0.5f);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            // Only the marker for a missing residual is left out here. A rejected pixel still has
            // the mean of its tile subtracted, though it did not contribute to it.
            short& r = residual[CVD::ImageRef(x, y)];
            if (r != kTileTestNoResidual)
                r = static_cast<short>(r - means[static_cast<std::size_t>(tileOf(x, y))]);
        }
}

// The tracking levels (automatic grids), sizes the grid does not divide, a
// grid coarser than the level and an empty tile (every pixel rejected in a
// band of columns), with missing intensities and residuals throughout.
TEST(TileBrightness, RowWiseCompensationEqualsThePixelByPixelFormBitForBit)
{
    struct Case {
        CVD::ImageRef size;
        int tilesX, tilesY;
    };
    const Case cases[] = {{{40, 30}, 0, 0}, {{80, 60}, 0, 0}, {{160, 120}, 0, 0}, {{37, 23}, 0, 0},
                          {{161, 119}, 7, 5}, {{5, 3}, 20, 20}};
    std::mt19937 rng(52);
    std::uniform_int_distribution<int> grey(0, 255), draw(0, 19), residualValue(-300, 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.x << " x " << c.size.y);
        const rgbdAlign::TileGrid grid = rgbdAlign::tileGrid(c.tilesX, c.tilesY, c.size);
        CVD::Image<unsigned short> reference(c.size), key(c.size);
        CVD::Image<TileTestMask> masks(c.size);
        CVD::Image<short> residual(c.size);
        for (int y = 0; y < c.size.y; ++y)
            for (int x = 0; x < c.size.x; ++x) {
                const CVD::ImageRef at(x, y);
                reference[at] = draw(rng) == 0 ? 0xFFFF : static_cast<unsigned short>(grey(rng));
                // Brighter frame on the left half: tiles get different means.
                const int darker = x < c.size.x / 2 ? 9 : 0;
                key[at] = draw(rng) == 0 ? 0xFFFF : static_cast<unsigned short>(std::max(0, grey(rng) - darker));
                // On the wide levels the first eight columns are rejected throughout, so a tile
                // that lies within them has a count of zero.
                const bool emptyColumns = c.size.x > 100 && x < 8;
                masks[at] = TooN::makeVector<unsigned char>(draw(rng) == 1,
                                                           emptyColumns || draw(rng) < 3 ? kTileTestRejectKey : 0);
                residual[at] = draw(rng) == 2 ? kTileTestNoResidual : static_cast<short>(residualValue(rng));
            }
        CVD::Image<short> expected(c.size);
        // The copy has to be taken first, because both forms overwrite the residuals they are
        // given.
        std::copy(residual.data(), residual.data() + c.size.x * c.size.y, expected.data());
        CVD::SubImage<short> expectedView = expected;
        compensatePixelByPixel(reference, key, masks, grid, expectedView);
        const int pixels = c.size.x * c.size.y;
        // Guards against an empty comparison: if the reference had changed nothing, a function
        // that does nothing would pass. residual still holds the input at this point.
        EXPECT_FALSE(std::equal(expected.data(), expected.data() + pixels, residual.data()))
            << "the case compensates nothing";
        CVD::SubImage<short> residualView = residual;
        rgbdAlign::compensateTileBrightness(reference, key, masks, grid, kTileTestRejectKey, kTileTestNoResidual,
                                            residualView);
        for (int y = 0; y < c.size.y; ++y)
            for (int x = 0; x < c.size.x; ++x)
                ASSERT_EQ(residual[CVD::ImageRef(x, y)], expected[CVD::ImageRef(x, y)]) << x << ", " << y;
    }
}

} // namespace
