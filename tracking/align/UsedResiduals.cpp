/*
 * Finishes the photometric and geometric residuals of an image: takes out tile brightness means,
 * sums the squares of the residuals still in use, halves those pixels' gradients and turns the
 * sums into root mean squares. One entry point takes ready tile means and can split the rows into
 * bands on a thread pool; the other runs serially and first flags large geometric residuals in the
 * masks and builds the tile means itself. Both go through the same per-row step. Masks, residuals
 * and gradients are shared images, changed in place, so a pass must run once per evaluation.
 */
#include "tracking/align/UsedResiduals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

#include "imaging/CpuDispatch.h"
#include "imaging/ImageRows.h"
#include "imaging/Stripes.h"
#include "tracking/align/BandRunner.h"
#include "tracking/align/TileBrightness.h"

namespace rgbdAlign {

namespace {

// Sizes the fixed array of per-band sums, so the band count must be held to it.
constexpr int kMaxUsedResidualBands = 8;
// The root mean square of no pixel at all, as the residual kernels give it.
constexpr float kNoUsedPixelRms = 100000000.0f;

// The squares need 64 bits: a residual of -32768 squares to 2^30, and two of those already pass
// the largest signed 32-bit value.
struct SquareSums {
    std::int64_t squares = 0;
    int skipped = 0;
};

// Each band writes to its own copy, so the threads need no lock; the copies are added up
// afterwards.
struct BandSums {
    SquareSums photometric, geometric;
};

#if ORBEX_HAS_AVX2_PATHS
// Eight pixels at a time. The squares are integers (at most 2^30 each, so
// exact in 32 bits) and their sum is a 64-bit integer, so the order in which
// they are added changes nothing; a halved gradient is the arithmetic shift
// of each 16-bit component, as in the portable form.
ORBEX_TARGET_AVX2 int addRowSquaresAvx2(const TooN::Vector<2, unsigned char>* masks, const short* residuals,
                                        TooN::Vector<2, short>* gradients, int width, unsigned char rejectKey,
                                        short invalidResidual, SquareSums& sums)
{
    const __m128i key = _mm_set1_epi16(rejectKey);
    const __m128i invalid = _mm_set1_epi16(invalidResidual);
    __m256i squares0 = _mm256_setzero_si256(), squares1 = _mm256_setzero_si256();
    int skipped = 0;
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        // Channel 1 is the high byte of each pixel's 16-bit word.
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks + x));
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(residuals + x));
        // A pixel drops out when its mask holds the key or its residual is the invalid value, the
        // same test as in the scalar loop.
        const __m128i skip = _mm_or_si128(_mm_cmpeq_epi16(_mm_srli_epi16(m, 8), key), _mm_cmpeq_epi16(r, invalid));
        const unsigned skippedBits = static_cast<unsigned>(_mm_movemask_epi8(skip));
        skipped += __builtin_popcount(skippedBits) / 2;
        // Eight skipped pixels add nothing and keep their gradients.
        if (skippedBits == 0xFFFFu)
            continue;
        // One 32-bit lane per used pixel. It serves twice: to clear the squares of skipped pixels,
        // and to pick gradients, as a pair of two shorts is also 32 bits wide.
        const __m256i used = _mm256_cvtepi16_epi32(_mm_andnot_si128(skip, _mm_set1_epi16(-1)));
        const __m256i wide = _mm256_cvtepi16_epi32(r);
        const __m256i square = _mm256_and_si256(_mm256_mullo_epi32(wide, wide), used);
        // The squares are not negative, so widening them without sign to 64 bits keeps their
        // value. The lower and upper four pixels go to separate accumulators.
        squares0 = _mm256_add_epi64(squares0, _mm256_cvtepu32_epi64(_mm256_castsi256_si128(square)));
        squares1 = _mm256_add_epi64(squares1, _mm256_cvtepu32_epi64(_mm256_extracti128_si256(square, 1)));
        __m256i* g = reinterpret_cast<__m256i*>(gradients + x);
        const __m256i both = _mm256_loadu_si256(g);
        // The shift rounds down, so a component of -3 becomes -2, not -1. Skipped pixels get their
        // old gradient written back.
        _mm256_storeu_si256(g, _mm256_blendv_epi8(both, _mm256_srai_epi16(both, 1), used));
    }
    alignas(32) std::int64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), _mm256_add_epi64(squares0, squares1));
    sums.squares += lanes[0] + lanes[1] + lanes[2] + lanes[3];
    sums.skipped += skipped;
    // The count of columns done, a multiple of eight; the caller goes on from there.
    return x;
}

// The flags of eight pixels at a time: a residual above the threshold sets
// channel 1 (the high byte of the pixel's word) and counts where it was 0.
ORBEX_TARGET_AVX2 int flagRowAvx2(const short* residuals, short threshold, unsigned char flagValue,
                                  TooN::Vector<2, unsigned char>* masks, int width, int& flagged)
{
    const __m128i limit = _mm_set1_epi16(threshold);
    const __m128i channel1 = _mm_set1_epi16(static_cast<short>(0xFF00));
    const __m128i flag = _mm_set1_epi16(static_cast<short>(flagValue << 8));
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        // A signed, strict comparison: a residual equal to the threshold is not flagged.
        const __m128i above = _mm_cmpgt_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(residuals + x)), limit);
        __m128i* at = reinterpret_cast<__m128i*>(masks + x);
        const __m128i m = _mm_loadu_si128(at);
        // Taken from the mask as it was before the flag is written, so a pixel flagged earlier is
        // not counted again.
        const __m128i clear = _mm_cmpeq_epi16(_mm_and_si128(m, channel1), _mm_setzero_si128());
        flagged += __builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(above, clear)))) / 2;
        // Clears channel 1 and puts the flag there, leaving channel 0 as it is. The blend below
        // applies this only to pixels above the threshold.
        const __m128i set = _mm_or_si128(_mm_andnot_si128(channel1, m), flag);
        _mm_storeu_si128(at, _mm_blendv_epi8(m, set, above));
    }
    return x;
}
#endif

// The squares of one row's used residuals; their gradients are halved.
void addRowSquares(const TooN::Vector<2, unsigned char>* masks, const short* residuals,
                   TooN::Vector<2, short>* gradients, int width, unsigned char rejectKey, short invalidResidual,
                   SquareSums& sums)
{
    int x = 0;
#if ORBEX_HAS_AVX2_PATHS
    if (CVD::simd::useAvx2())
        x = addRowSquaresAvx2(masks, residuals, gradients, width, rejectKey, invalidResidual, sums);
#endif
    for (; x < width; ++x) {
        if (masks[x][1] == rejectKey || residuals[x] == invalidResidual) {
            ++sums.skipped;
            continue;
        }
        sums.squares += static_cast<std::int64_t>(residuals[x]) * residuals[x];
        gradients[x][0] = static_cast<short>(gradients[x][0] >> 1);
        gradients[x][1] = static_cast<short>(gradients[x][1] >> 1);
    }
}

// The means must leave the photometric row before its squares are summed. When the photometric
// term is off, the tile means are ignored and its sums stay 0, so for a non-empty image rmsOf
// reports 0 with nothing skipped. The same mask row serves both residuals, but invalid values are
// tested per residual, so the two skip counts can differ.
void finishRow(UsedResidualImages& images, const TileMeans* tiles, unsigned char rejectKey, short invalidResidual,
               int y, BandSums& sums)
{
    const int width = images.masks.size().x;
    const TooN::Vector<2, unsigned char>* masks = CVD::rowOf(images.masks, y);
    if (images.photometric.data() != nullptr) {
        short* photometric = CVD::rowOf(images.photometric, y);
        if (tiles != nullptr)
            tiles->subtractFromRow(y, invalidResidual, photometric, width);
        addRowSquares(masks, photometric, CVD::rowOf(images.intensityGradient, y), width, rejectKey,
                      invalidResidual, sums.photometric);
    }
    addRowSquares(masks, CVD::rowOf(images.geometric, y), CVD::rowOf(images.depthGradient, y), width, rejectKey,
                  invalidResidual, sums.geometric);
}

// Touches only its own rows and its own sums, which lets bands with separate rows run at the same
// time.
void finishBand(UsedResidualImages& images, const TileMeans* tiles, unsigned char rejectKey, short invalidResidual,
                int firstRow, int rows, BandSums& sums)
{
    for (int y = firstRow; y < firstRow + rows; ++y)
        finishRow(images, tiles, rejectKey, invalidResidual, y, sums);
}

// thresholdResidualFlags on one row: residuals above the threshold get the
// flag in channel 1, counted where the channel was 0.
int flagRow(const short* residuals, short threshold, unsigned char flagValue, TooN::Vector<2, unsigned char>* masks,
            int width)
{
    int flagged = 0;
    int x = 0;
#if ORBEX_HAS_AVX2_PATHS
    if (CVD::simd::useAvx2())
        x = flagRowAvx2(residuals, threshold, flagValue, masks, width, flagged);
#endif
    for (; x < width; ++x)
        if (residuals[x] > threshold) {
            // The count comes before the write. A pixel whose channel 1 already held another value
            // is overwritten with the flag but not counted as new.
            if (masks[x][1] == 0)
                ++flagged;
            masks[x][1] = flagValue;
        }
    return flagged;
}

// Divides by the used pixels, not by the image size: in a 2 x 2 image with two pixels skipped and
// residuals 3 and 4, the result is sqrt(25 / 2), about 3.54. With no used pixel, or an empty
// image, it returns the large constant instead of dividing by zero. The pixel count is formed in
// 64 bits.
ResidualRms rmsOf(const SquareSums& sums, CVD::ImageRef size)
{
    const std::int64_t valid = static_cast<std::int64_t>(size.x) * size.y - sums.skipped;
    ResidualRms out;
    out.skipped = sums.skipped;
    out.rms = valid <= 0 ? kNoUsedPixelRms : std::sqrt(static_cast<float>(sums.squares) / static_cast<float>(valid));
    return out;
}

} // namespace

void finishUsedResiduals(UsedResidualImages& images, const TileMeans* tiles, unsigned char rejectKey,
                         short invalidResidual, ResidualRms& photometric, ResidualRms& geometric, int parts,
                         ThreadPool* pool, int threadLimit)
{
    const CVD::ImageRef size = images.masks.size();
    // At most one band per row, and between 1 and 8 in all: 12 parts over 100 rows give 8 bands,
    // over 5 rows give 5, and 0 rows still give 1. Without a pool the work stays on the calling
    // thread.
    const int n = pool == nullptr ? 1 : std::clamp(std::min(parts, size.y), 1, kMaxUsedResidualBands);
    std::array<BandSums, kMaxUsedResidualBands> bands{};
    if (n == 1) {
        finishBand(images, tiles, rejectKey, invalidResidual, 0, size.y, bands[0]);
    } else {
        const CVD::StripePlan plan(size, static_cast<std::uint8_t>(n));
        // Captures locals by reference and is handed to other threads, so the images, the plan and
        // the sums must outlive the run. The merge below relies on the bands being finished when
        // runBands returns.
        const std::function<void(int)> band = [&](int k) {
            finishBand(images, tiles, rejectKey, invalidResidual, plan.firstRowOfStripe(k), plan.rowsOfStripe(k),
                       bands[static_cast<std::size_t>(k)]);
        };
        detail::runBands(*pool, n, band, threadLimit);
    }
    SquareSums photometricSums, geometricSums;
    for (int k = 0; k < n; ++k) {
        photometricSums.squares += bands[static_cast<std::size_t>(k)].photometric.squares;
        photometricSums.skipped += bands[static_cast<std::size_t>(k)].photometric.skipped;
        geometricSums.squares += bands[static_cast<std::size_t>(k)].geometric.squares;
        geometricSums.skipped += bands[static_cast<std::size_t>(k)].geometric.skipped;
    }
    photometric = rmsOf(photometricSums, size);
    geometric = rmsOf(geometricSums, size);
}

// The order within a band matters. Flags are written first, because the tile sums and the squares
// both skip pixels by channel 1; when the flag value equals the reject key, a pixel flagged here
// is already left out of both. The tile means come next, since finishRow subtracts them.
void flagAndFinishUsedResiduals(UsedResidualImages& images, short threshold, unsigned char flagValue,
                                int& newlyFlagged, const TileSources* tileSources, unsigned char rejectKey,
                                short invalidResidual, ResidualRms& photometric, ResidualRms& geometric)
{
    const CVD::ImageRef size = images.masks.size();
    const bool photometricOn = images.photometric.data() != nullptr;
    // The means of a tile depend only on its own pixels: a row of tiles is
    // flagged and summed, its means taken, and its rows finished while they
    // are still in the cache. Without tile means the rows go in the same
    // bands.
    std::optional<TileMeans> tiles;
    std::vector<int> sums, counts;
    if (tileSources != nullptr) {
        tiles = tileLayout(tileSources->grid, size);
        sums.assign(tiles->means.size(), 0);
        counts.assign(tiles->means.size(), 0);
    }
    // Used only for its row borders. With tile means it is a copy made while they are still 0, so
    // finishRow below is given the original, not this one. Without them, bands are about 16 rows
    // high: 480 rows give 30 bands, 100 rows give 6 with the last taking rows 80 to 99, and fewer
    // than 16 rows give one.
    const TileMeans bands = tiles ? *tiles : tileLayout(TileGrid{1, std::max(1, std::min(size.y, size.y / 16))}, size);
    BandSums total;
    int flagged = 0;
    for (int band = 0; band < bands.grid.y && size.x > 0; ++band) {
        const int first = bands.firstRowOfTileRow(band), end = bands.endRowOfTileRow(band, size.y);
        for (int y = first; y < end; ++y) {
            TooN::Vector<2, unsigned char>* masks = CVD::rowOf(images.masks, y);
            flagged += flagRow(CVD::rowOf(images.geometric, y), threshold, flagValue, masks, size.x);
            if (tiles)
                addRowToTileSums(*tiles, y, CVD::rowOf(tileSources->reference, y), CVD::rowOf(tileSources->key, y),
                                 masks, rejectKey, size.x, sums.data(), counts.data());
        }
        // Possible only now that the last image row of this row of tiles is in the sums.
        if (tiles)
            finishTileRow(*tiles, band, sums.data(), counts.data());
        // A second walk over the same rows, because a mean is known only after the whole tile has
        // been read.
        for (int y = first; y < end; ++y)
            finishRow(images, photometricOn && tiles ? &*tiles : nullptr, rejectKey, invalidResidual, y, total);
    }
    // Added to the caller's running count, while the two results below are overwritten.
    newlyFlagged += flagged;
    photometric = rmsOf(total.photometric, size);
    geometric = rmsOf(total.geometric, size);
}

} // namespace rgbdAlign
