/*
 * Evens out local brightness differences between two 16-bit intensity images. A layout cuts the
 * image into tiles, each image row adds its usable differences into integer sums and counts per
 * tile, and a finished row of tiles turns these into whole-number means, which are then taken out
 * of the residual rows. The row functions need that order: layout, then sums of a tile row's image
 * rows, then its means, then the subtraction. Rows go through an AVX2 path when the processor has
 * it, and a scalar loop gives the same integers otherwise.
 */
#include "tracking/align/TileBrightness.h"

#include <algorithm>
#include <vector>

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

#include "imaging/CpuDispatch.h"
#include "imaging/ImageRows.h"

namespace rgbdAlign {

namespace {

#if ORBEX_HAS_AVX2_PATHS
// The columns of a row are walked tile by tile, eight at a time within a tile
// (its column's tile is then the same for all eight); the pixels after the
// last whole eight of the last tile are left to the portable loop, which
// reads their tile from the column table. Sums and counts are integers.
ORBEX_TARGET_AVX2 int addRowToTileSumsAvx2(const TileMeans& tiles, const unsigned short* a, const unsigned short* b,
                                           const TooN::Vector<2, unsigned char>* m, unsigned char rejectKey,
                                           int width, int* rowSums, int* rowCounts)
{
    const __m128i none = _mm_set1_epi16(-1);
    const __m128i key = _mm_set1_epi16(rejectKey);
    for (int t = 0; t < tiles.grid.x; ++t) {
        const int end = tiles.endColumnOfTile(t, width);
        int x = tiles.firstColumnOfTile(t);
        __m256i sum = _mm256_setzero_si256();
        int count = 0;
        for (; x + 8 <= end; x += 8) {
            const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
            const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
            const __m128i vm = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + x));
            // All ones in a 16-bit lane marks a pixel to leave out. The value -1 has the bits of
            // 65535, and the shift by 8 brings channel 1, the high byte of the pair, down to
            // compare with the key.
            const __m128i skip = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(va, none), _mm_cmpeq_epi16(vb, none)),
                                              _mm_cmpeq_epi16(_mm_srli_epi16(vm, 8), key));
            // The byte mask has two bits per 16-bit lane, so three skipped pixels give six bits
            // and 8 - 6 / 2 = 5 are counted.
            count += 8 - __builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(skip))) / 2;
            const __m256i difference = _mm256_sub_epi32(_mm256_cvtepu16_epi32(va), _mm256_cvtepu16_epi32(vb));
            // Sign extension turns the 16-bit skip mask into a full 32-bit one, so a skipped lane
            // adds 0. The intensities were widened without sign, as a difference can reach 65535
            // either way and would not fit in 16 bits.
            sum = _mm256_add_epi32(sum, _mm256_andnot_si256(_mm256_cvtepi16_epi32(skip), difference));
        }
        alignas(32) int lanes[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sum);
        int total = 0;
        for (int k = 0; k < 8; ++k)
            total += lanes[k];
        // The columns after the last eight of a tile.
        for (; x < end; ++x) {
            // The same three tests as the vector mask above; the two must stay alike or the result
            // would depend on a pixel's place in its tile.
            if (a[x] == 0xFFFF || b[x] == 0xFFFF || m[x][1] == rejectKey)
                continue;
            total += static_cast<int>(a[x]) - static_cast<int>(b[x]);
            ++count;
        }
        rowSums[t] += total;
        rowCounts[t] += count;
    }
    // The last tile ends at the row's width and each tile has finished its own tail, so the
    // caller's scalar loop finds nothing left to do.
    return width;
}

// A mean leaves a residual in 16 bits (the cast of the portable form wraps
// the same way); invalid residuals stay.
ORBEX_TARGET_AVX2 int subtractTileMeansAvx2(const TileMeans& tiles, const int* rowMeans, short invalidResidual,
                                            short* residualRow, int width)
{
    const __m256i invalid = _mm256_set1_epi16(invalidResidual);
    for (int t = 0; t < tiles.grid.x; ++t) {
        const int end = tiles.endColumnOfTile(t, width);
        int x = tiles.firstColumnOfTile(t);
        // Wrapping the mean first gives the same 16 bits as wrapping the difference: with mean
        // 40000 and residual 100, 100 - 40000 = -39900 wraps to 25636, and 100 - (-25536) is 25636
        // too.
        const short mean = static_cast<short>(rowMeans[t]);
        const __m256i m = _mm256_set1_epi16(mean);
        for (; x + 16 <= end; x += 16) {
            __m256i* at = reinterpret_cast<__m256i*>(residualRow + x);
            const __m256i r = _mm256_loadu_si256(at);
            // The comparison uses the values before the subtraction, and the subtraction wraps
            // rather than saturates, to match the scalar tail.
            _mm256_storeu_si256(at, _mm256_blendv_epi8(_mm256_sub_epi16(r, m), r, _mm256_cmpeq_epi16(r, invalid)));
        }
        for (; x < end; ++x)
            if (residualRow[x] != invalidResidual)
                residualRow[x] = static_cast<short>(residualRow[x] - rowMeans[t]);
    }
    return width;
}
#endif

} // namespace

TileMeans tileLayout(TileGrid grid, CVD::ImageRef size)
{
    TileMeans tiles;
    tiles.grid = grid;
    tiles.tileHeight = size.y / grid.y;
    const int tileWidth = size.x / grid.x;
    tiles.tileWidth = tileWidth;
    tiles.columnTile.resize(static_cast<std::size_t>(size.x));
    // The division rounds down, so columns can remain at the right edge. With 10 columns and 3
    // tiles the width is 3, column 9 gives 9 / 3 = 3 and is held to tile 2, which then spans
    // columns 6 to 9. The tile borders in TileMeans follow the same rule.
    for (int x = 0; x < size.x; ++x)
        tiles.columnTile[static_cast<std::size_t>(x)] = std::min(x / tileWidth, grid.x - 1);
    // A mean of 0 is also the final value of a tile without usable pixels, whose residuals then
    // stay unchanged.
    tiles.means.assign(static_cast<std::size_t>(grid.x * grid.y), 0);
    return tiles;
}

// Each column's tile is looked up once per level: per-pixel divisions and
// image lookups cost more than the sums themselves. The sums are integers,
// so their order does not matter.
void addRowToTileSums(const TileMeans& tiles, int y, const unsigned short* a, const unsigned short* b,
                      const TooN::Vector<2, unsigned char>* m, unsigned char rejectKey, int width, int* sums,
                      int* counts)
{
    // Shifts both arrays to the row's own tiles, so that below a tile is just its column in the
    // grid. With 50 rows and a grid 4 wide and 3 high, tiles are 16 rows high; row 49 gives 3,
    // held to 2, so the first tile is 8.
    const int first = tiles.firstTileOfRow(y);
    int* rowSums = sums + first;
    int* rowCounts = counts + first;
    int x = 0;
#if ORBEX_HAS_AVX2_PATHS
    if (CVD::simd::useAvx2() && static_cast<int>(tiles.columnTile.size()) >= width)
        x = addRowToTileSumsAvx2(tiles, a, b, m, rejectKey, width, rowSums, rowCounts);
#endif
    for (; x < width; ++x) {
        if (a[x] == 0xFFFF || b[x] == 0xFFFF || m[x][1] == rejectKey)
            continue;
        const int t = tiles.columnTile[static_cast<std::size_t>(x)];
        rowSums[t] += static_cast<int>(a[x]) - static_cast<int>(b[x]);
        ++rowCounts[t];
    }
}

// Reads totals over the tile row, so an image row added later would not change the mean. A tile
// with a count of 0 is passed over, which avoids a division by zero. A sum of 7 over 2 pixels
// gives 3.5 + 0.5, so 4.
void finishTileRow(TileMeans& tiles, int tileRow, const int* sums, const int* counts)
{
    const int from = tileRow * tiles.grid.x;
    for (int t = from; t < from + tiles.grid.x; ++t)
        if (counts[t] > 0)
            tiles.means[static_cast<std::size_t>(t)] =
                static_cast<int>(static_cast<float>(sums[t]) / static_cast<float>(counts[t]) + 0.5f);
}

TileMeans tileBrightnessMeans(const CVD::SubImage<unsigned short>& reference, const CVD::SubImage<unsigned short>& key,
                              const CVD::SubImage<TooN::Vector<2, unsigned char>>& masks, TileGrid grid,
                              unsigned char rejectKey, CVD::ImageRef size)
{
    TileMeans tiles = tileLayout(grid, size);
    std::vector<int> sums(tiles.means.size(), 0), counts(sums.size(), 0);
    for (int y = 0; y < size.y; ++y)
        addRowToTileSums(tiles, y, CVD::rowOf(reference, y), CVD::rowOf(key, y), CVD::rowOf(masks, y), rejectKey,
                         size.x, sums.data(), counts.data());
    for (int t = 0; t < grid.y; ++t)
        finishTileRow(tiles, t, sums.data(), counts.data());
    return tiles;
}

// Changes the row in place, so a second call on the same row would take the means out twice. The
// vector path works from the tile borders, the scalar loop from the column table; for a layout
// made by tileLayout both name the same tile.
void TileMeans::subtractFromRow(int y, short invalidResidual, short* residualRow, int width) const
{
    const int* rowMeans = meansOfRow(y);
    int x = 0;
#if ORBEX_HAS_AVX2_PATHS
    if (CVD::simd::useAvx2() && static_cast<int>(columnTile.size()) >= width)
        x = subtractTileMeansAvx2(*this, rowMeans, invalidResidual, residualRow, width);
#endif
    for (; x < width; ++x)
        if (residualRow[x] != invalidResidual)
            residualRow[x] = static_cast<short>(residualRow[x] - rowMeans[columnTile[static_cast<std::size_t>(x)]]);
}

void compensateTileBrightness(const CVD::SubImage<unsigned short>& reference,
                              const CVD::SubImage<unsigned short>& key,
                              const CVD::SubImage<TooN::Vector<2, unsigned char>>& masks, TileGrid grid,
                              unsigned char rejectKey, short invalidResidual, CVD::SubImage<short>& residual)
{
    const CVD::ImageRef size = residual.size();
    // The means come from the intensities and masks, not from the residuals, so changing the
    // residuals row by row cannot disturb them.
    const TileMeans tiles = tileBrightnessMeans(reference, key, masks, grid, rejectKey, size);
    for (int y = 0; y < size.y; ++y)
        tiles.subtractFromRow(y, invalidResidual, CVD::rowOf(residual, y), size.x);
}

} // namespace rgbdAlign
