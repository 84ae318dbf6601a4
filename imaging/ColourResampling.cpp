#include "imaging/ColourResampling.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/InternalError.h"
#include "imaging/CpuDispatch.h"
#include "imaging/OperationExtents.h"
#include "imaging/ParallelFrame.h"

namespace CVD {

namespace {

// ---- bilinear resizing ----

template <typename T>
struct BilinearLine;
template <>
struct BilinearLine<unsigned char> {
    static constexpr int value = colour_resampling_lines::kBilinearGreySizes;
};
template <>
struct BilinearLine<Rgb<unsigned char>> {
    static constexpr int value = colour_resampling_lines::kBilinearRgbSizes;
};

bool isResizable(ImageRef size)
{
    return size.x >= 2 && size.y >= 2 && static_cast<std::int64_t>(size.x) * size.y >= 4;
}

// Where one source coordinate falls: the first of its two neighbours and the
// weight of the second. The first stays below the last pixel even where the
// clamped coordinate rounds up to it (1.0001 is below the float resolution of
// sizes from 2049 on); the fraction then is 1 and the result the same.
struct SamplePosition {
    int first;
    float fraction;
    float rest; // 1 - fraction
};

SamplePosition positionOf(float coordinate, int sourceExtent)
{
    const float clamped = std::clamp(coordinate, 0.0f, static_cast<float>(sourceExtent) - 1.0001f);
    SamplePosition p;
    p.first = std::min(static_cast<int>(clamped), sourceExtent - 2);
    p.fraction = clamped - static_cast<float>(p.first);
    p.rest = 1.0f - p.fraction;
    return p;
}

// The four weights of a pixel, in the order they are summed: the right-hand
// neighbour of the upper row, the upper-left, the lower-left, the
// lower-right.
struct BilinearWeights {
    float upperRight;
    float upperLeft;
    float lowerLeft;
    float lowerRight;
};

BilinearWeights weightsOf(const SamplePosition& column, const SamplePosition& row)
{
    return BilinearWeights{row.rest * column.fraction, row.rest * column.rest, column.rest * row.fraction,
                           row.fraction * column.fraction};
}

unsigned char blend(const BilinearWeights& w, unsigned char upperLeft, unsigned char upperRight,
                    unsigned char lowerLeft, unsigned char lowerRight)
{
    const float value =
        (((w.upperRight * static_cast<float>(upperRight) + w.upperLeft * static_cast<float>(upperLeft)) +
          w.lowerLeft * static_cast<float>(lowerLeft)) +
         w.lowerRight * static_cast<float>(lowerRight)) +
        0.5f;
    return static_cast<unsigned char>(static_cast<int>(std::min(255.0f, value)));
}

void blendPixel(const BilinearWeights& w, const unsigned char* upper, const unsigned char* lower, int x,
                unsigned char& out)
{
    out = blend(w, upper[x], upper[x + 1], lower[x], lower[x + 1]);
}

#if !defined(__SSE2__)
void blendPixel(const BilinearWeights& w, const Rgb<unsigned char>* upper, const Rgb<unsigned char>* lower, int x,
                Rgb<unsigned char>& out)
{
    const Rgb<unsigned char>& a = upper[x];
    const Rgb<unsigned char>& b = upper[x + 1];
    const Rgb<unsigned char>& c = lower[x];
    const Rgb<unsigned char>& d = lower[x + 1];
    out = Rgb<unsigned char>(blend(w, a.red, b.red, c.red, d.red), blend(w, a.green, b.green, c.green, d.green),
                             blend(w, a.blue, b.blue, c.blue, d.blue));
}
#endif

#if defined(__SSE2__)
// One colour pixel with its three channels in the lanes of a vector, computed
// exactly as blend() does channel by channel: the same products and sums in
// the same order, lane by lane. The weights of both rows come from one
// product, (1 - fy, 1 - fy, fy, fy) x (fx, 1 - fx, 1 - fx, fx), which gives
// the four weights of weightsOf (products commute exactly).
class RgbBlender {
public:
    explicit RgbBlender(int sourceWidth) : sourceWidth(sourceWidth) {}

    static __m128 columnFactors(const SamplePosition& column)
    {
        return _mm_setr_ps(column.fraction, column.rest, column.rest, column.fraction);
    }

    static __m128 rowFactors(const SamplePosition& row)
    {
        return _mm_setr_ps(row.rest, row.rest, row.fraction, row.fraction);
    }

    void blend(__m128 rowFactors, __m128 columnFactors, const Rgb<unsigned char>* upper,
               const Rgb<unsigned char>* lower, int x, Rgb<unsigned char>& out) const
    {
        const __m128 weights = _mm_mul_ps(rowFactors, columnFactors);
        __m128i upperPair = loadPair(upper, x);
        __m128i lowerPair = loadPair(lower, x);
        const __m128 upperLeft = leftOf(upperPair);
        const __m128 upperRight = rightOf(upperPair);
        const __m128 lowerLeft = leftOf(lowerPair);
        const __m128 lowerRight = rightOf(lowerPair);
        __m128 value = _mm_mul_ps(_mm_shuffle_ps(weights, weights, _MM_SHUFFLE(0, 0, 0, 0)), upperRight);
        value = _mm_add_ps(value, _mm_mul_ps(_mm_shuffle_ps(weights, weights, _MM_SHUFFLE(1, 1, 1, 1)), upperLeft));
        value = _mm_add_ps(value, _mm_mul_ps(_mm_shuffle_ps(weights, weights, _MM_SHUFFLE(2, 2, 2, 2)), lowerLeft));
        value = _mm_add_ps(value, _mm_mul_ps(_mm_shuffle_ps(weights, weights, _MM_SHUFFLE(3, 3, 3, 3)), lowerRight));
        value = _mm_min_ps(_mm_add_ps(value, _mm_set1_ps(0.5f)), _mm_set1_ps(255.0f));
        const __m128i words = _mm_packs_epi32(_mm_cvttps_epi32(value), _mm_setzero_si128());
        const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, _mm_setzero_si128()));
        std::memcpy(&out, &bytes, sizeof out);
    }

private:
    // Pixels x and x + 1 as bytes 0..5 of the low 16-bit lanes. Eight bytes
    // are read at once where they all lie in the row.
    __m128i loadPair(const Rgb<unsigned char>* row, int x) const
    {
        std::uint64_t bytes = 0;
        if (x + 3 <= sourceWidth)
            std::memcpy(&bytes, row + x, 8);
        else
            std::memcpy(&bytes, row + x, 6);
        return _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(bytes)), _mm_setzero_si128());
    }

    static __m128 leftOf(__m128i pair) { return _mm_cvtepi32_ps(_mm_unpacklo_epi16(pair, _mm_setzero_si128())); }

    static __m128 rightOf(__m128i pair)
    {
        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_srli_si128(pair, 6), _mm_setzero_si128()));
    }

    const int sourceWidth;
};
#endif

#if ORBEX_HAS_AVX2_PATHS
// RgbBlender on 256 bits: two destination pixels per vector, one in each
// 128-bit half, with the same products and sums lane by lane.
class RgbPairBlender {
public:
    // Pixels `first` and `second` of a row, eight bytes each (so each must be
    // at least three pixels from the row's end).
    ORBEX_TARGET_AVX2 static __m256i pair(const Rgb<unsigned char>* row, int first, int second)
    {
        return _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + first))),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + second)), 1);
    }

    // Destination pixels j and j + 1 as 32-bit channel values.
    ORBEX_TARGET_AVX2 static __m256i blend(__m256 rows, const __m128* columnFactors, const int* firstSourceColumn,
                                           const Rgb<unsigned char>* upper, const Rgb<unsigned char>* lower, int j)
    {
        // Each half holds eight source bytes: pixel x in bytes 0..2, x + 1 in 3..5.
        const __m256i leftChannels = _mm256_setr_epi8(0, -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, -1, -1, -1, -1, 0,
                                                      -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, -1, -1, -1, -1);
        const __m256i rightChannels = _mm256_setr_epi8(3, -1, -1, -1, 4, -1, -1, -1, 5, -1, -1, -1, -1, -1, -1, -1, 3,
                                                       -1, -1, -1, 4, -1, -1, -1, 5, -1, -1, -1, -1, -1, -1, -1);
        const __m256 weights =
            _mm256_mul_ps(rows, _mm256_loadu_ps(reinterpret_cast<const float*>(columnFactors + j)));
        const __m256i upperPair = pair(upper, firstSourceColumn[j], firstSourceColumn[j + 1]);
        const __m256i lowerPair = pair(lower, firstSourceColumn[j], firstSourceColumn[j + 1]);
        const __m256 upperLeft = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(upperPair, leftChannels));
        const __m256 upperRight = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(upperPair, rightChannels));
        const __m256 lowerLeft = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(lowerPair, leftChannels));
        const __m256 lowerRight = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(lowerPair, rightChannels));
        __m256 value = _mm256_mul_ps(_mm256_permute_ps(weights, _MM_SHUFFLE(0, 0, 0, 0)), upperRight);
        value = _mm256_add_ps(value, _mm256_mul_ps(_mm256_permute_ps(weights, _MM_SHUFFLE(1, 1, 1, 1)), upperLeft));
        value = _mm256_add_ps(value, _mm256_mul_ps(_mm256_permute_ps(weights, _MM_SHUFFLE(2, 2, 2, 2)), lowerLeft));
        value = _mm256_add_ps(value, _mm256_mul_ps(_mm256_permute_ps(weights, _MM_SHUFFLE(3, 3, 3, 3)), lowerRight));
        value = _mm256_min_ps(_mm256_add_ps(value, _mm256_set1_ps(0.5f)), _mm256_set1_ps(255.0f));
        return _mm256_cvttps_epi32(value);
    }
};

// Four destination pixels per step while the last one's reads stay in the
// row (the columns only grow); returns the pixels done.
ORBEX_TARGET_AVX2 int blendRgbRowAvx2(__m128 rowFactors, const __m128* columnFactors, const int* firstSourceColumn,
                                      int blockWidth, int sourceWidth, const Rgb<unsigned char>* upper,
                                      const Rgb<unsigned char>* lower, Rgb<unsigned char>* out)
{
    const __m256 rows = _mm256_set_m128(rowFactors, rowFactors);
    // After the packs the four pixels sit as 32-bit lanes 0 (j), 4 (j + 1),
    // 1 (j + 2) and 5 (j + 3), each red, green, blue, 0.
    const __m256i inOrder = _mm256_setr_epi32(0, 4, 1, 5, 0, 0, 0, 0);
    const __m128i dropFourth = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int j = 0;
    for (; j + 4 <= blockWidth && firstSourceColumn[j + 3] + 3 <= sourceWidth; j += 4) {
        const __m256i first = RgbPairBlender::blend(rows, columnFactors, firstSourceColumn, upper, lower, j);
        const __m256i second = RgbPairBlender::blend(rows, columnFactors, firstSourceColumn, upper, lower, j + 2);
        const __m256i words = _mm256_packs_epi32(first, second);
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words, words), inOrder);
        const __m128i packed = _mm_shuffle_epi8(_mm256_castsi256_si128(bytes), dropFourth);
        auto* target = reinterpret_cast<unsigned char*>(out + j);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(target), packed);
        const int last = _mm_extract_epi32(packed, 2);
        std::memcpy(target + 8, &last, 4);
    }
    return j;
}

// RgbPairBlender::blend for one destination pixel in 128 bits: red, green,
// blue and 0 as 32-bit values.
ORBEX_TARGET_SSE41 inline __m128i blendRgbPixelSse41(__m128 rowFactors, __m128 columnFactors,
                                                     const Rgb<unsigned char>* upper,
                                                     const Rgb<unsigned char>* lower, int x)
{
    const __m128i leftChannels = _mm_setr_epi8(0, -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, -1, -1, -1, -1);
    const __m128i rightChannels = _mm_setr_epi8(3, -1, -1, -1, 4, -1, -1, -1, 5, -1, -1, -1, -1, -1, -1, -1);
    const __m128 weights = _mm_mul_ps(rowFactors, columnFactors);
    const __m128i upperPair = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper + x));
    const __m128i lowerPair = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower + x));
    const __m128 upperLeft = _mm_cvtepi32_ps(_mm_shuffle_epi8(upperPair, leftChannels));
    const __m128 upperRight = _mm_cvtepi32_ps(_mm_shuffle_epi8(upperPair, rightChannels));
    const __m128 lowerLeft = _mm_cvtepi32_ps(_mm_shuffle_epi8(lowerPair, leftChannels));
    const __m128 lowerRight = _mm_cvtepi32_ps(_mm_shuffle_epi8(lowerPair, rightChannels));
    __m128 value = _mm_mul_ps(_mm_shuffle_ps(weights, weights, _MM_SHUFFLE(0, 0, 0, 0)), upperRight);
    value = _mm_add_ps(value, _mm_mul_ps(_mm_shuffle_ps(weights, weights, _MM_SHUFFLE(1, 1, 1, 1)), upperLeft));
    value = _mm_add_ps(value, _mm_mul_ps(_mm_shuffle_ps(weights, weights, _MM_SHUFFLE(2, 2, 2, 2)), lowerLeft));
    value = _mm_add_ps(value, _mm_mul_ps(_mm_shuffle_ps(weights, weights, _MM_SHUFFLE(3, 3, 3, 3)), lowerRight));
    value = _mm_min_ps(_mm_add_ps(value, _mm_set1_ps(0.5f)), _mm_set1_ps(255.0f));
    return _mm_cvttps_epi32(value);
}

// blendRgbRowAvx2 in 128-bit vectors, one pixel a vector, four a step.
ORBEX_TARGET_SSE41 int blendRgbRowSse41(__m128 rowFactors, const __m128* columnFactors, const int* firstSourceColumn,
                                        int blockWidth, int sourceWidth, const Rgb<unsigned char>* upper,
                                        const Rgb<unsigned char>* lower, Rgb<unsigned char>* out)
{
    const __m128i dropFourth = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int j = 0;
    for (; j + 4 <= blockWidth && firstSourceColumn[j + 3] + 3 <= sourceWidth; j += 4) {
        __m128i pixels[4];
        for (int k = 0; k < 4; ++k)
            pixels[k] = blendRgbPixelSse41(rowFactors, columnFactors[j + k], upper, lower, firstSourceColumn[j + k]);
        const __m128i words = _mm_packs_epi32(pixels[0], pixels[1]);
        const __m128i moreWords = _mm_packs_epi32(pixels[2], pixels[3]);
        const __m128i packed = _mm_shuffle_epi8(_mm_packus_epi16(words, moreWords), dropFourth);
        auto* target = reinterpret_cast<unsigned char*>(out + j);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(target), packed);
        const int last = _mm_extract_epi32(packed, 2);
        std::memcpy(target + 8, &last, 4);
    }
    return j;
}
#endif

// Columns are handled in blocks whose sample positions are worked out once
// for all rows, on the stack.
constexpr int kColumnBlock = 512;

struct BilinearScales {
    float sx;
    float sy;
};

template <typename T>
BilinearScales scalesOf(const SubImage<T>& source, const SubImage<T>& destination, double yScale)
{
    return BilinearScales{
        static_cast<float>(source.size().x) / static_cast<float>(destination.size().x),
        yScale > 0.0 ? static_cast<float>(yScale)
                     : static_cast<float>(static_cast<double>(source.size().y) / destination.size().y)};
}

template <typename T>
SamplePosition rowPosition(const SubImage<T>& source, const BilinearScales& scales, int row)
{
    return positionOf((static_cast<float>(row) + 0.5f) * scales.sy - 0.5f, source.size().y);
}

template <typename T>
void resizeBilinearRows(const SubImage<T>& source, SubImage<T>& destination, int rowOffset, double yScale)
{
    const BilinearScales scales = scalesOf(source, destination, yScale);
    SamplePosition columns[kColumnBlock];
    for (int firstColumn = 0; firstColumn < destination.size().x; firstColumn += kColumnBlock) {
        const int blockWidth = std::min(kColumnBlock, destination.size().x - firstColumn);
        for (int j = 0; j < blockWidth; ++j)
            columns[j] = positionOf(scales.sx * (static_cast<float>(firstColumn + j) + 0.5f) - 0.5f, source.size().x);
        for (int i = 0; i < destination.size().y; ++i) {
            const SamplePosition row = rowPosition(source, scales, rowOffset + i);
            const T* upper = &source[ImageRef(0, row.first)];
            const T* lower = &source[ImageRef(0, row.first + 1)];
            T* out = &destination[ImageRef(firstColumn, i)];
            for (int j = 0; j < blockWidth; ++j)
                blendPixel(weightsOf(columns[j], row), upper, lower, columns[j].first, out[j]);
        }
    }
}

#if ORBEX_HAS_AVX2_PATHS
// A destination row seen as byte lanes, one per channel: lane C j + c is
// channel c of pixel j, blended from source bytes C first + c and C bytes on
// with the weights of pixel j, exactly as blend() does per channel. Eight
// lanes are read from one 16-byte window of each source row, broadcast to
// both halves of a vector, whose byte shuffle then places every lane's left
// and right sample as a 32-bit value: two shuffles a row per eight lanes,
// where picking bytes and widening them took four. Set up once per block of
// columns for all rows; a group does not `fit` where its samples spread over
// more than 16 bytes (reductions by more than about 1.8 for grey, 1.4 for
// colour) or the window would pass the row's end.
template <int C>
class BilinearLanes {
public:
    void setColumns(const SamplePosition* columns, int blockWidth, int sourceWidth)
    {
        lanes = blockWidth * C;
        int firstByte[kMaxLanes];
        for (int j = 0; j < blockWidth; ++j)
            for (int c = 0; c < C; ++c) {
                firstByte[C * j + c] = C * columns[j].first + c;
                fractions[C * j + c] = columns[j].fraction;
                rests[C * j + c] = columns[j].rest;
            }
        for (int g = 0; g < lanes / 8; ++g)
            groups[g] = groupOf(firstByte + 8 * g, C * sourceWidth);
    }

    // The row's lanes up to the first group that does not fit; returns the
    // lanes done (a pixel may be done in part).
    ORBEX_TARGET_AVX2 int blendRow(const SamplePosition& row, const unsigned char* upper, const unsigned char* lower,
                                   unsigned char* out) const
    {
        const __m256 rowRest = _mm256_set1_ps(row.rest);
        const __m256 rowFraction = _mm256_set1_ps(row.fraction);
        // After the packs lanes 0..3, 8..11, 4..7, 12..15 follow each other.
        const __m256i inOrder = _mm256_setr_epi32(0, 4, 1, 5, 0, 0, 0, 0);
        int l = 0;
        for (; l + 16 <= lanes && groups[l / 8].fits && groups[l / 8 + 1].fits; l += 16) {
            const __m256i first = blendEight(rowRest, rowFraction, upper, lower, l);
            const __m256i second = blendEight(rowRest, rowFraction, upper, lower, l + 8);
            const __m256i words = _mm256_packs_epi32(first, second);
            const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words, words), inOrder);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + l), _mm256_castsi256_si128(bytes));
        }
        if (l + 8 <= lanes && groups[l / 8].fits) {
            const __m256i only = blendEight(rowRest, rowFraction, upper, lower, l);
            const __m256i words = _mm256_packs_epi32(only, only);
            const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words, words), inOrder);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + l), _mm256_castsi256_si128(bytes));
            l += 8;
        }
        return l;
    }

private:
    static constexpr int kMaxLanes = kColumnBlock * C;

    // The byte shuffles of lanes l .. l + 7: in each 32-bit lane the index of
    // its sample in the window, then three bytes of zeros (index bit 7 set).
    struct Group {
        alignas(32) char left[32];
        alignas(32) char right[32];
        int base;
        bool fits;
    };

    static Group groupOf(const int* firstByte, int rowBytes)
    {
        Group group{};
        // Channels of one source pixel repeat for neighbouring destination
        // pixels when enlarging, so the first lane need not read first.
        const auto [lowest, highest] = std::minmax_element(firstByte, firstByte + 8);
        group.base = *lowest;
        const int last = *highest + C;
        group.fits = last - group.base < 16 && group.base + 16 <= rowBytes;
        std::memset(group.left, -1, sizeof group.left);
        std::memset(group.right, -1, sizeof group.right);
        if (!group.fits)
            return group;
        for (int k = 0; k < 8; ++k) {
            group.left[4 * k] = static_cast<char>(firstByte[k] - group.base);
            group.right[4 * k] = static_cast<char>(firstByte[k] + C - group.base);
        }
        return group;
    }

    ORBEX_TARGET_AVX2 static __m256 samples(__m256i window, const char* pick)
    {
        return _mm256_cvtepi32_ps(
            _mm256_shuffle_epi8(window, _mm256_load_si256(reinterpret_cast<const __m256i*>(pick))));
    }

    // blend() for lanes l .. l + 7 as 32-bit values: the same weights,
    // products and sums in the same order.
    ORBEX_TARGET_AVX2 __m256i blendEight(__m256 rowRest, __m256 rowFraction, const unsigned char* upper,
                                         const unsigned char* lower, int l) const
    {
        const Group& group = groups[l / 8];
        const __m256i upperWindow =
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + group.base)));
        const __m256i lowerWindow =
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + group.base)));
        const __m256 fraction = _mm256_loadu_ps(fractions + l);
        const __m256 rest = _mm256_loadu_ps(rests + l);
        // weightsOf: rest_y fx, rest_y rest_x, rest_x fy, fy fx.
        __m256 value = _mm256_mul_ps(_mm256_mul_ps(rowRest, fraction), samples(upperWindow, group.right));
        value = _mm256_add_ps(value, _mm256_mul_ps(_mm256_mul_ps(rowRest, rest), samples(upperWindow, group.left)));
        value = _mm256_add_ps(value, _mm256_mul_ps(_mm256_mul_ps(rest, rowFraction), samples(lowerWindow, group.left)));
        value =
            _mm256_add_ps(value, _mm256_mul_ps(_mm256_mul_ps(rowFraction, fraction), samples(lowerWindow, group.right)));
        value = _mm256_min_ps(_mm256_add_ps(value, _mm256_set1_ps(0.5f)), _mm256_set1_ps(255.0f));
        return _mm256_cvttps_epi32(value);
    }

    float fractions[kMaxLanes];
    float rests[kMaxLanes];
    Group groups[kMaxLanes / 8];
    int lanes = 0;
};
#endif

#if ORBEX_HAS_AVX2_PATHS
// Where the eight destination pixels j .. j + 7 of a grey row read: 16 bytes
// from the first one's first column on, a shuffle picking each pixel's left
// sample into bytes 0..7 and its right one into bytes 8..15. Set up once per
// block of columns for all rows; `fits` is false where the samples spread
// over more than 16 bytes (reductions by more than about 1.8) or the 16
// bytes would pass the row's end.
struct GreyGroup {
    __m128i pick;
    int base;
    bool fits;
};

GreyGroup greyGroupOf(const int* firstSourceColumn, int sourceWidth)
{
    GreyGroup group{};
    group.base = firstSourceColumn[0];
    group.fits = firstSourceColumn[7] + 1 - group.base < 16 && group.base + 16 <= sourceWidth;
    if (!group.fits)
        return group;
    alignas(16) char pick[16];
    for (int k = 0; k < 8; ++k) {
        pick[k] = static_cast<char>(firstSourceColumn[k] - group.base);
        pick[8 + k] = static_cast<char>(firstSourceColumn[k] + 1 - group.base);
    }
    group.pick = _mm_load_si128(reinterpret_cast<const __m128i*>(pick));
    return group;
}

ORBEX_TARGET_SSE41 inline __m128 floatsOfBytes(__m128i bytes)
{
    return _mm_cvtepi32_ps(_mm_cvtepu8_epi32(bytes));
}

// Four pixels of blendGreyRowSse41: the samples' bytes 0..3 left, 8..11
// right.
ORBEX_TARGET_SSE41 inline __m128i blendGreyFourSse41(__m128 rowRest, __m128 rowFraction, __m128 fraction, __m128 rest,
                                                    __m128i upperSamples, __m128i lowerSamples)
{
    const __m128 upperLeft = floatsOfBytes(upperSamples);
    const __m128 upperRight = floatsOfBytes(_mm_srli_si128(upperSamples, 8));
    const __m128 lowerLeft = floatsOfBytes(lowerSamples);
    const __m128 lowerRight = floatsOfBytes(_mm_srli_si128(lowerSamples, 8));
    __m128 value = _mm_mul_ps(_mm_mul_ps(rowRest, fraction), upperRight);
    value = _mm_add_ps(value, _mm_mul_ps(_mm_mul_ps(rowRest, rest), upperLeft));
    value = _mm_add_ps(value, _mm_mul_ps(_mm_mul_ps(rest, rowFraction), lowerLeft));
    value = _mm_add_ps(value, _mm_mul_ps(_mm_mul_ps(rowFraction, fraction), lowerRight));
    value = _mm_min_ps(_mm_add_ps(value, _mm_set1_ps(0.5f)), _mm_set1_ps(255.0f));
    return _mm_cvttps_epi32(value);
}

// blend() for eight destination pixels of a grey row per step, as two
// halves of four float lanes: the same weights, products and sums in the
// same order. Stops at the first group that does not fit; returns the pixels
// done.
ORBEX_TARGET_SSE41 int blendGreyRowSse41(const SamplePosition& row, const float* columnFractions,
                                         const float* columnRests, const GreyGroup* groups, int blockWidth,
                                         const unsigned char* upper, const unsigned char* lower, unsigned char* out)
{
    const __m128 rowRest = _mm_set1_ps(row.rest);
    const __m128 rowFraction = _mm_set1_ps(row.fraction);
    int j = 0;
    for (; j + 8 <= blockWidth && groups[j / 8].fits; j += 8) {
        const GreyGroup& group = groups[j / 8];
        const __m128i upperSamples =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + group.base)), group.pick);
        const __m128i lowerSamples =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + group.base)), group.pick);
        const __m128i first =
            blendGreyFourSse41(rowRest, rowFraction, _mm_loadu_ps(columnFractions + j), _mm_loadu_ps(columnRests + j),
                               upperSamples, lowerSamples);
        const __m128i second = blendGreyFourSse41(rowRest, rowFraction, _mm_loadu_ps(columnFractions + j + 4),
                                                  _mm_loadu_ps(columnRests + j + 4), _mm_srli_si128(upperSamples, 4),
                                                  _mm_srli_si128(lowerSamples, 4));
        const __m128i words = _mm_packs_epi32(first, second);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + j), _mm_packus_epi16(words, words));
    }
    return j;
}

template <>
void resizeBilinearRows<unsigned char>(const SubImage<unsigned char>& source, SubImage<unsigned char>& destination,
                                       int rowOffset, double yScale)
{
    const BilinearScales scales = scalesOf(source, destination, yScale);
    const bool avx2 = simd::useAvx2();
    const bool sse41 = simd::useSse41();
    SamplePosition columns[kColumnBlock];
    int firstSourceColumn[kColumnBlock];
    float columnFractions[kColumnBlock];
    float columnRests[kColumnBlock];
    GreyGroup groups[kColumnBlock / 8];
    BilinearLanes<1> lanes;
    for (int firstColumn = 0; firstColumn < destination.size().x; firstColumn += kColumnBlock) {
        const int blockWidth = std::min(kColumnBlock, destination.size().x - firstColumn);
        for (int j = 0; j < blockWidth; ++j) {
            columns[j] = positionOf(scales.sx * (static_cast<float>(firstColumn + j) + 0.5f) - 0.5f, source.size().x);
            firstSourceColumn[j] = columns[j].first;
            columnFractions[j] = columns[j].fraction;
            columnRests[j] = columns[j].rest;
        }
        if (avx2)
            lanes.setColumns(columns, blockWidth, source.size().x);
        else if (sse41)
            for (int j = 0; j + 8 <= blockWidth; j += 8)
                groups[j / 8] = greyGroupOf(firstSourceColumn + j, source.size().x);
        for (int i = 0; i < destination.size().y; ++i) {
            const SamplePosition row = rowPosition(source, scales, rowOffset + i);
            const unsigned char* upper = &source[ImageRef(0, row.first)];
            const unsigned char* lower = &source[ImageRef(0, row.first + 1)];
            unsigned char* out = &destination[ImageRef(firstColumn, i)];
            int j = 0;
            if (avx2)
                j = lanes.blendRow(row, upper, lower, out);
            else if (sse41)
                j = blendGreyRowSse41(row, columnFractions, columnRests, groups, blockWidth, upper, lower, out);
            for (; j < blockWidth; ++j)
                blendPixel(weightsOf(columns[j], row), upper, lower, columns[j].first, out[j]);
        }
    }
}
#endif

#if defined(__SSE2__)
template <>
void resizeBilinearRows<Rgb<unsigned char>>(const SubImage<Rgb<unsigned char>>& source,
                                            SubImage<Rgb<unsigned char>>& destination, int rowOffset, double yScale)
{
    const BilinearScales scales = scalesOf(source, destination, yScale);
    const RgbBlender blender(source.size().x);
    [[maybe_unused]] const bool avx2 = simd::useAvx2();
    [[maybe_unused]] const bool sse41 = simd::useSse41();
    int firstSourceColumn[kColumnBlock];
    __m128 columnFactors[kColumnBlock];
#if ORBEX_HAS_AVX2_PATHS
    SamplePosition columns[kColumnBlock];
    BilinearLanes<3> lanes;
#endif
    for (int firstColumn = 0; firstColumn < destination.size().x; firstColumn += kColumnBlock) {
        const int blockWidth = std::min(kColumnBlock, destination.size().x - firstColumn);
        for (int j = 0; j < blockWidth; ++j) {
            const SamplePosition column =
                positionOf(scales.sx * (static_cast<float>(firstColumn + j) + 0.5f) - 0.5f, source.size().x);
            firstSourceColumn[j] = column.first;
            columnFactors[j] = RgbBlender::columnFactors(column);
#if ORBEX_HAS_AVX2_PATHS
            columns[j] = column;
#endif
        }
#if ORBEX_HAS_AVX2_PATHS
        if (avx2)
            lanes.setColumns(columns, blockWidth, source.size().x);
#endif
        for (int i = 0; i < destination.size().y; ++i) {
            const SamplePosition row = rowPosition(source, scales, rowOffset + i);
            const __m128 rowFactors = RgbBlender::rowFactors(row);
            const Rgb<unsigned char>* upper = &source[ImageRef(0, row.first)];
            const Rgb<unsigned char>* lower = &source[ImageRef(0, row.first + 1)];
            Rgb<unsigned char>* out = &destination[ImageRef(firstColumn, i)];
            int j = 0;
#if ORBEX_HAS_AVX2_PATHS
            // Where the byte lanes stop (colour reduced by more than about
            // 1.3, or near the row's end), whole pixels take over, the one
            // done in part included.
            if (avx2) {
                j = lanes.blendRow(row, reinterpret_cast<const unsigned char*>(upper),
                                   reinterpret_cast<const unsigned char*>(lower), reinterpret_cast<unsigned char*>(out)) /
                    3;
                j += blendRgbRowAvx2(rowFactors, columnFactors + j, firstSourceColumn + j, blockWidth - j,
                                     source.size().x, upper, lower, out + j);
            } else if (sse41)
                j = blendRgbRowSse41(rowFactors, columnFactors, firstSourceColumn, blockWidth, source.size().x, upper,
                                     lower, out);
#endif
            for (; j < blockWidth; ++j)
                blender.blend(rowFactors, columnFactors[j], upper, lower, firstSourceColumn[j], out[j]);
        }
    }
}
#endif

// ---- key-aware half-sampling ----

// 16.16 reciprocals of 1 to 3 pixels, from the float 1/3 rounded (21845),
// unlike the 21843 of the depth means.
constexpr std::uint32_t kColourReciprocals[4] = {0, 65536, 32768, 21845};

bool isKey(const Rgb<unsigned char>& pixel, const Rgb<unsigned char>& key)
{
    return pixel.red == key.red && pixel.green == key.green && pixel.blue == key.blue;
}

Rgb<unsigned char> keyedBlockMean(const Rgb<unsigned char>* block[4], const Rgb<unsigned char>& key)
{
    int count = 0;
    int red = 0;
    int green = 0;
    int blue = 0;
    for (int k = 0; k < 4; ++k) {
        if (isKey(*block[k], key))
            continue;
        ++count;
        red += block[k]->red;
        green += block[k]->green;
        blue += block[k]->blue;
    }
    if (count == 0)
        return key;
    if (count == 4)
        return Rgb<unsigned char>(static_cast<unsigned char>(red >> 2), static_cast<unsigned char>(green >> 2),
                                  static_cast<unsigned char>(blue >> 2));
    auto mean = [count](int sum) {
        const std::uint32_t scaled = (kColourReciprocals[count] * static_cast<std::uint32_t>(sum) + 32767) / 65536;
        return static_cast<unsigned char>(std::min<std::uint32_t>(255, scaled));
    };
    return Rgb<unsigned char>(mean(red), mean(green), mean(blue));
}

} // namespace

template <typename T>
void resizeBilinear(const SubImage<T>& source, SubImage<T>& destination, int rowOffset, double yScale,
                    unsigned char parts, ThreadPool* pool)
{
    if (!isResizable(source.size()) || !isResizable(destination.size()))
        GS_RAISE_INTERNAL_ERROR_DETAIL("Bilinear resizing needs images of at least 2 x 2:", (BilinearLine<T>::value),
                                       detail::listOfSizes(source.size(), destination.size()));
    if (runsInParallel(parts, pool)) {
        // Each stripe is resized as an image of its own.
        if (destination.size().y / parts < 2)
            GS_RAISE_INTERNAL_ERROR_DETAIL("Bilinear resizing into stripes of fewer than 2 rows:",
                                           (BilinearLine<T>::value),
                                           detail::listOfSizes(destination.size(), ImageRef(parts, 0)));
        // Every stripe scales by the whole images' ratio, not its own.
        const double wholeScale =
            yScale > 0.0 ? yScale : static_cast<double>(source.size().y) / static_cast<double>(destination.size().y);
        return frame::runInStripes(&resizeBilinear<T>, parts, *pool, source, frame::cut(destination),
                                   detail::stripeRowOffsets(rowOffset, destination, parts), wholeScale,
                                   frame::onePart, pool);
    }
    resizeBilinearRows(source, destination, rowOffset, yScale);
}

void halfSampleRgbWithKey(const SubImage<Rgb<unsigned char>>& source, Rgb<unsigned char> key,
                          SubImage<Rgb<unsigned char>>& destination, ImageRef offset, unsigned char parts,
                          ThreadPool* pool)
{
    const bool fits = offset.x >= 0 && offset.y >= 0 &&
                      2 * (static_cast<std::int64_t>(offset.y) + destination.size().y) <= source.size().y &&
                      2 * (static_cast<std::int64_t>(offset.x) + destination.size().x) <= source.size().x;
    if (!fits)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Colour source too small for half-sampling:",
                                       colour_resampling_lines::kHalfSampleWithKeySizes,
                                       detail::listOfSizes(source.size(), destination.size(), offset));
    if (runsInParallel(parts, pool))
        return frame::runInStripes(&halfSampleRgbWithKey, parts, *pool, source, key, frame::cut(destination),
                                   frame::stripeOffset(offset), frame::onePart, pool);
    for (int y = 0; y < destination.size().y && destination.size().x > 0; ++y) {
        const Rgb<unsigned char>* upper = &source[ImageRef(2 * offset.x, 2 * (offset.y + y))];
        const Rgb<unsigned char>* lower = &source[ImageRef(2 * offset.x, 2 * (offset.y + y) + 1)];
        Rgb<unsigned char>* out = &destination[ImageRef(0, y)];
        for (int x = 0; x < destination.size().x; ++x) {
            const Rgb<unsigned char>* block[4] = {&upper[2 * x], &upper[2 * x + 1], &lower[2 * x], &lower[2 * x + 1]};
            out[x] = keyedBlockMean(block, key);
        }
    }
}

void halfSampleYuv422(const SubImage<Yuv422Xn>& source, SubImage<Yuv422Xn>& destination)
{
    const int rows = std::min(source.size().y / 2, destination.size().y);
    const int columns = std::min(source.size().x / 2, destination.size().x);
    for (int y = 0; y < rows && columns > 0; ++y) {
        const Yuv422Xn* upper = &source[ImageRef(0, 2 * y)];
        const Yuv422Xn* lower = &source[ImageRef(0, 2 * y + 1)];
        Yuv422Xn* out = &destination[ImageRef(0, y)];
        for (int x = 0; x < columns; ++x) {
            const Yuv422Xn& s0 = upper[2 * x];
            const Yuv422Xn& s1 = upper[2 * x + 1];
            const Yuv422Xn& t0 = lower[2 * x];
            const Yuv422Xn& t1 = lower[2 * x + 1];
            // The left output pixel stands for the two pixels s0 and t0 cover,
            // the right one for those of s1 and t1.
            out[x] = Yuv422Xn{static_cast<std::uint8_t>((s0.u + s1.u + t0.u + t1.u) >> 2),
                              static_cast<std::uint8_t>((s0.y0 + s0.y1 + t0.y0 + t0.y1) >> 2),
                              static_cast<std::uint8_t>((s0.v + s1.v + t0.v + t1.v) >> 2),
                              static_cast<std::uint8_t>((s1.y0 + s1.y1 + t1.y0 + t1.y1) >> 2)};
        }
    }
}

template void resizeBilinear<unsigned char>(const SubImage<unsigned char>&, SubImage<unsigned char>&, int, double,
                                            unsigned char, ThreadPool*);
template void resizeBilinear<Rgb<unsigned char>>(const SubImage<Rgb<unsigned char>>&, SubImage<Rgb<unsigned char>>&,
                                                 int, double, unsigned char, ThreadPool*);

} // namespace CVD
