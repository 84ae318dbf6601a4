#include "tracking/align/TileBrightness.h"

#include <algorithm>
#include <vector>

#include "imaging/ImageRows.h"

namespace rgbdAlign {

// Row by row, with each column's tile looked up once per level: per-pixel
// divisions and image lookups cost more than the sums themselves. The sums
// are integers, so their order does not matter.
TileMeans tileBrightnessMeans(const CVD::SubImage<unsigned short>& reference, const CVD::SubImage<unsigned short>& key,
                              const CVD::SubImage<TooN::Vector<2, unsigned char>>& masks, TileGrid grid,
                              unsigned char rejectKey, CVD::ImageRef size)
{
    TileMeans tiles;
    tiles.grid = grid;
    tiles.tileHeight = size.y / grid.y;
    const int tileWidth = size.x / grid.x;
    std::vector<int> sums(static_cast<std::size_t>(grid.x * grid.y), 0), counts(sums.size(), 0);
    tiles.columnTile.resize(static_cast<std::size_t>(size.x));
    for (int x = 0; x < size.x; ++x)
        tiles.columnTile[static_cast<std::size_t>(x)] = std::min(x / tileWidth, grid.x - 1);
    const auto firstTileOfRow = [&](int y) { return std::min(y / tiles.tileHeight, grid.y - 1) * grid.x; };

    for (int y = 0; y < size.y; ++y) {
        const unsigned short* a = CVD::rowOf(reference, y);
        const unsigned short* b = CVD::rowOf(key, y);
        const TooN::Vector<2, unsigned char>* m = CVD::rowOf(masks, y);
        int* rowSums = sums.data() + firstTileOfRow(y);
        int* rowCounts = counts.data() + firstTileOfRow(y);
        for (int x = 0; x < size.x; ++x) {
            if (a[x] == 0xFFFF || b[x] == 0xFFFF || m[x][1] == rejectKey)
                continue;
            const int t = tiles.columnTile[static_cast<std::size_t>(x)];
            rowSums[t] += static_cast<int>(a[x]) - static_cast<int>(b[x]);
            ++rowCounts[t];
        }
    }
    tiles.means.assign(sums.size(), 0);
    for (std::size_t t = 0; t < sums.size(); ++t)
        if (counts[t] > 0)
            tiles.means[t] = static_cast<int>(static_cast<float>(sums[t]) / static_cast<float>(counts[t]) + 0.5f);
    return tiles;
}

void TileMeans::subtractFromRow(int y, short invalidResidual, short* residualRow, int width) const
{
    const int* rowMeans = meansOfRow(y);
    for (int x = 0; x < width; ++x)
        if (residualRow[x] != invalidResidual)
            residualRow[x] = static_cast<short>(residualRow[x] - rowMeans[columnTile[static_cast<std::size_t>(x)]]);
}

void compensateTileBrightness(const CVD::SubImage<unsigned short>& reference,
                              const CVD::SubImage<unsigned short>& key,
                              const CVD::SubImage<TooN::Vector<2, unsigned char>>& masks, TileGrid grid,
                              unsigned char rejectKey, short invalidResidual, CVD::SubImage<short>& residual)
{
    const CVD::ImageRef size = residual.size();
    const TileMeans tiles = tileBrightnessMeans(reference, key, masks, grid, rejectKey, size);
    for (int y = 0; y < size.y; ++y)
        tiles.subtractFromRow(y, invalidResidual, CVD::rowOf(residual, y), size.x);
}

} // namespace rgbdAlign
