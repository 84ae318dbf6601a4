#include "tracking/align/TileBrightness.h"

#include <algorithm>
#include <vector>

#include "imaging/ImageRows.h"

namespace rgbdAlign {

// Row by row, with each column's tile looked up once per level: per-pixel
// divisions and image lookups cost more than the sums themselves. The sums
// are integers, so their order does not matter.
void compensateTileBrightness(const CVD::SubImage<unsigned short>& reference,
                              const CVD::SubImage<unsigned short>& key,
                              const CVD::SubImage<TooN::Vector<2, unsigned char>>& masks, TileGrid grid,
                              unsigned char rejectKey, short invalidResidual, CVD::SubImage<short>& residual)
{
    const CVD::ImageRef size = residual.size();
    const int tileWidth = size.x / grid.x, tileHeight = size.y / grid.y;
    std::vector<int> sums(static_cast<std::size_t>(grid.x * grid.y), 0), counts(sums.size(), 0);
    std::vector<int> columnTile(static_cast<std::size_t>(size.x));
    for (int x = 0; x < size.x; ++x)
        columnTile[static_cast<std::size_t>(x)] = std::min(x / tileWidth, grid.x - 1);
    const auto firstTileOfRow = [&](int y) { return std::min(y / tileHeight, grid.y - 1) * grid.x; };

    for (int y = 0; y < size.y; ++y) {
        const unsigned short* a = CVD::rowOf(reference, y);
        const unsigned short* b = CVD::rowOf(key, y);
        const TooN::Vector<2, unsigned char>* m = CVD::rowOf(masks, y);
        int* rowSums = sums.data() + firstTileOfRow(y);
        int* rowCounts = counts.data() + firstTileOfRow(y);
        for (int x = 0; x < size.x; ++x) {
            if (a[x] == 0xFFFF || b[x] == 0xFFFF || m[x][1] == rejectKey)
                continue;
            const int t = columnTile[static_cast<std::size_t>(x)];
            rowSums[t] += static_cast<int>(a[x]) - static_cast<int>(b[x]);
            ++rowCounts[t];
        }
    }
    std::vector<int> means(sums.size(), 0);
    for (std::size_t t = 0; t < sums.size(); ++t)
        if (counts[t] > 0)
            means[t] = static_cast<int>(static_cast<float>(sums[t]) / static_cast<float>(counts[t]) + 0.5f);
    for (int y = 0; y < size.y; ++y) {
        short* r = CVD::rowOf(residual, y);
        const int* rowMeans = means.data() + firstTileOfRow(y);
        for (int x = 0; x < size.x; ++x)
            if (r[x] != invalidResidual)
                r[x] = static_cast<short>(r[x] - rowMeans[columnTile[static_cast<std::size_t>(x)]]);
    }
}

} // namespace rgbdAlign
