#include "imaging/FormatConversions.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/InternalError.h"
#include "imaging/CpuDispatch.h"
#include "imaging/ImageRows.h"
#include "imaging/OperationErrors.h"
#include "imaging/ParallelFrame.h"
#include "imaging/YuvVectorRows.h"

namespace CVD {

namespace {

using namespace conversion_lines;
using Rgb8 = Rgb<unsigned char>;
using Rgba8 = Rgba<unsigned char>;
using Bgrx8 = Bgrx<unsigned char>;

// A vector form of a conversion: converts a prefix of a row of `width`
// pixels and returns its length; the rest is left to the per-pixel rule.
template <typename S, typename D>
using RowPrefix = int (*)(const S* in, D* out, int width, const void* context);

// Converts every pixel of the overlap on its own. The pixel is taken by value
// before the destination is written, so an image may be converted onto itself.
// A row prefix, when given, does the start of each row (never in place).
template <typename S, typename D, typename Convert>
void convertOverlap(const SubImage<S>& source, SubImage<D>& destination, Convert convert,
                    RowPrefix<S, D> prefix = nullptr, const void* context = nullptr)
{
    const ImageRef overlap = overlapOf(source, destination);
    for (int y = 0; y < overlap.y; ++y) {
        const S* in = rowOf(source, y);
        D* out = rowOf(destination, y);
        int x = prefix != nullptr ? prefix(in, out, overlap.x, context) : 0;
        for (; x < overlap.x; ++x)
            out[x] = convert(in[x]);
    }
}

// ---- AVX2 rows of the colour-to-grey conversions ----
//
// Eight pixels per step in 32-bit lanes. The integer grey is exact in any
// order; the float luminance does the products and sums of luminance() in
// its order, one instruction each (no fused multiply-add), so every lane
// rounds as the scalar code does.

// The key colour and the value it becomes, for the keyed rows.
struct KeyContext {
    Rgb8 colour;
    unsigned short value;
};

enum class GreyRule { kGrey, kLuminance };

#if ORBEX_HAS_AVX2_PATHS
struct Channels {
    __m256i red;
    __m256i green;
    __m256i blue;
};

// Pixels x .. x + 7 of a packed RGB row; reads bytes up to 3 x + 27, so the
// row must hold pixel x + 9.
ORBEX_TARGET_AVX2 inline Channels loadRgb8(const Rgb8* row)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(row);
    const __m256i pixels =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes))),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 12)), 1);
    const __m256i red = _mm256_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1, 0, -1, -1, -1, 3,
                                         -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1);
    const __m256i one = _mm256_set1_epi32(1);
    return Channels{_mm256_shuffle_epi8(pixels, red), _mm256_shuffle_epi8(pixels, _mm256_add_epi8(red, one)),
                    _mm256_shuffle_epi8(pixels, _mm256_add_epi8(red, _mm256_add_epi8(one, one)))};
}

// Pixels x .. x + 7 of a blue-green-red-x row.
ORBEX_TARGET_AVX2 inline Channels loadBgrx8(const Bgrx8* row)
{
    const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row));
    const __m256i low = _mm256_set1_epi32(0xFF);
    return Channels{_mm256_and_si256(_mm256_srli_epi32(pixels, 16), low),
                    _mm256_and_si256(_mm256_srli_epi32(pixels, 8), low), _mm256_and_si256(pixels, low)};
}

ORBEX_TARGET_AVX2 inline __m256i greyOf8(const Channels& c)
{
    return _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(c.red, _mm256_slli_epi32(c.green, 1)), c.blue), 2);
}

ORBEX_TARGET_AVX2 inline __m256i luminanceOf8(const Channels& c)
{
    const __m256 weighted = _mm256_add_ps(
        _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(0.21f), _mm256_cvtepi32_ps(c.red)),
                      _mm256_mul_ps(_mm256_set1_ps(0.72f), _mm256_cvtepi32_ps(c.green))),
        _mm256_mul_ps(_mm256_set1_ps(0.07f), _mm256_cvtepi32_ps(c.blue)));
    // Neither limit of luminance() changes the result: no term is negative,
    // and the sum is at most its value for white (rounding is monotonic),
    // within 255.5, where the limited and the unlimited sum truncate alike
    // after adding 0.5.
    return _mm256_cvttps_epi32(_mm256_add_ps(weighted, _mm256_set1_ps(0.5f)));
}

// Lanes equal to the key colour get keyValue.
ORBEX_TARGET_AVX2 inline __m256i withKey(const Channels& c, __m256i values, Rgb8 key, unsigned short keyValue)
{
    const __m256i isKey =
        _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi32(c.red, _mm256_set1_epi32(key.red)),
                                          _mm256_cmpeq_epi32(c.green, _mm256_set1_epi32(key.green))),
                         _mm256_cmpeq_epi32(c.blue, _mm256_set1_epi32(key.blue)));
    return _mm256_blendv_epi8(values, _mm256_set1_epi32(keyValue), isKey);
}

// Eight 32-bit lanes of 0..65535 into eight 16-bit values.
ORBEX_TARGET_AVX2 inline __m128i narrowTo16(__m256i values)
{
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi32(values, values), 0x08));
}

ORBEX_TARGET_AVX2 inline void store8(unsigned short* out, __m256i values)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), narrowTo16(values));
}

ORBEX_TARGET_AVX2 inline void store8(unsigned char* out, __m256i values)
{
    const __m128i words = narrowTo16(values);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
}

template <GreyRule rule, bool keyed>
ORBEX_TARGET_AVX2 inline __m256i rgbValues8(const Rgb8* in, const void* context)
{
    const Channels c = loadRgb8(in);
    __m256i values = rule == GreyRule::kGrey ? greyOf8(c) : luminanceOf8(c);
    if constexpr (keyed) {
        const auto* key = static_cast<const KeyContext*>(context);
        values = withKey(c, values, key->colour, key->value);
    }
    return values;
}

// Bytes are written 32 at a time from four groups of eight (two packs and
// one permutation per 32), then 16 at a time.
template <GreyRule rule, bool keyed, typename D>
ORBEX_TARGET_AVX2 int rgbRowAvx2(const Rgb8* in, D* out, int width, const void* context)
{
    int x = 0;
    if constexpr (sizeof(D) == 1) {
        // The packs leave groups of four pixels in the order 0, 2, 4, 6 | 1,
        // 3, 5, 7.
        const __m256i columnOrder = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
        for (; x + 34 <= width; x += 32) {
            const __m256i low = _mm256_packus_epi32(rgbValues8<rule, keyed>(in + x, context),
                                                    rgbValues8<rule, keyed>(in + x + 8, context));
            const __m256i high = _mm256_packus_epi32(rgbValues8<rule, keyed>(in + x + 16, context),
                                                     rgbValues8<rule, keyed>(in + x + 24, context));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                                _mm256_permutevar8x32_epi32(_mm256_packus_epi16(low, high), columnOrder));
        }
        for (; x + 18 <= width; x += 16) {
            const __m256i words = _mm256_permute4x64_epi64(
                _mm256_packus_epi32(rgbValues8<rule, keyed>(in + x, context),
                                    rgbValues8<rule, keyed>(in + x + 8, context)),
                0xD8);
            const __m128i bytes =
                _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), bytes);
        }
    }
    for (; x + 10 <= width; x += 8)
        store8(out + x, rgbValues8<rule, keyed>(in + x, context));
    return x;
}

ORBEX_TARGET_AVX2 int bgrxLuminanceRowAvx2(const Bgrx8* in, unsigned short* out, int width, const void*)
{
    int x = 0;
    for (; x + 8 <= width; x += 8)
        store8(out + x, luminanceOf8(loadBgrx8(in + x)));
    return x;
}
#endif

#if ORBEX_HAS_SSE41_PATHS
// The AVX2 rows above, four pixels per step in 128-bit lanes: the same
// integer and float operations lane by lane.
struct Channels4 {
    __m128i red;
    __m128i green;
    __m128i blue;
};

// Pixels x .. x + 3 of a packed RGB row; reads bytes up to 3 x + 15, so the
// row must hold pixel x + 5.
ORBEX_TARGET_SSE41 inline Channels4 loadRgb4(const Rgb8* row)
{
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
    const __m128i red = _mm_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1);
    const __m128i one = _mm_set1_epi32(1);
    return Channels4{_mm_shuffle_epi8(pixels, red), _mm_shuffle_epi8(pixels, _mm_add_epi8(red, one)),
                     _mm_shuffle_epi8(pixels, _mm_add_epi8(red, _mm_add_epi8(one, one)))};
}

ORBEX_TARGET_SSE41 inline Channels4 loadBgrx4(const Bgrx8* row)
{
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
    const __m128i low = _mm_set1_epi32(0xFF);
    return Channels4{_mm_and_si128(_mm_srli_epi32(pixels, 16), low), _mm_and_si128(_mm_srli_epi32(pixels, 8), low),
                     _mm_and_si128(pixels, low)};
}

ORBEX_TARGET_SSE41 inline __m128i greyOf4(const Channels4& c)
{
    return _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(c.red, _mm_slli_epi32(c.green, 1)), c.blue), 2);
}

ORBEX_TARGET_SSE41 inline __m128i luminanceOf4(const Channels4& c)
{
    const __m128 weighted =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.21f), _mm_cvtepi32_ps(c.red)),
                              _mm_mul_ps(_mm_set1_ps(0.72f), _mm_cvtepi32_ps(c.green))),
                   _mm_mul_ps(_mm_set1_ps(0.07f), _mm_cvtepi32_ps(c.blue)));
    // The limits of luminance() never change the result (see luminanceOf8).
    return _mm_cvttps_epi32(_mm_add_ps(weighted, _mm_set1_ps(0.5f)));
}

ORBEX_TARGET_SSE41 inline __m128i withKey4(const Channels4& c, __m128i values, Rgb8 key, unsigned short keyValue)
{
    const __m128i isKey = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(c.red, _mm_set1_epi32(key.red)),
                                                      _mm_cmpeq_epi32(c.green, _mm_set1_epi32(key.green))),
                                        _mm_cmpeq_epi32(c.blue, _mm_set1_epi32(key.blue)));
    return _mm_blendv_epi8(values, _mm_set1_epi32(keyValue), isKey);
}

ORBEX_TARGET_SSE41 inline void store4(unsigned short* out, __m128i values)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi32(values, values));
}

ORBEX_TARGET_SSE41 inline void store4(unsigned char* out, __m128i values)
{
    const __m128i words = _mm_packus_epi32(values, values);
    const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    std::memcpy(out, &bytes, 4);
}

template <GreyRule rule, bool keyed>
ORBEX_TARGET_SSE41 inline __m128i rgbValues4(const Rgb8* in, const void* context)
{
    const Channels4 c = loadRgb4(in);
    __m128i values = rule == GreyRule::kGrey ? greyOf4(c) : luminanceOf4(c);
    if constexpr (keyed) {
        const auto* key = static_cast<const KeyContext*>(context);
        values = withKey4(c, values, key->colour, key->value);
    }
    return values;
}

// Bytes are written 16 at a time from four groups of four.
template <GreyRule rule, bool keyed, typename D>
ORBEX_TARGET_SSE41 int rgbRowSse41(const Rgb8* in, D* out, int width, const void* context)
{
    int x = 0;
    if constexpr (sizeof(D) == 1) {
        for (; x + 18 <= width; x += 16) {
            const __m128i low = _mm_packus_epi32(rgbValues4<rule, keyed>(in + x, context),
                                                 rgbValues4<rule, keyed>(in + x + 4, context));
            const __m128i high = _mm_packus_epi32(rgbValues4<rule, keyed>(in + x + 8, context),
                                                  rgbValues4<rule, keyed>(in + x + 12, context));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
        }
    }
    for (; x + 6 <= width; x += 4)
        store4(out + x, rgbValues4<rule, keyed>(in + x, context));
    return x;
}

ORBEX_TARGET_SSE41 int bgrxLuminanceRowSse41(const Bgrx8* in, unsigned short* out, int width, const void*)
{
    int x = 0;
    for (; x + 4 <= width; x += 4)
        store4(out + x, luminanceOf4(loadBgrx4(in + x)));
    return x;
}
#endif

#if ORBEX_HAS_AVX2_PATHS
#define AVX2_ROWS(function) &function
#define SSE41_ROWS(function) &function
#else
#define AVX2_ROWS(function) nullptr
#define SSE41_ROWS(function) nullptr
#endif

// The vector row prefix of the path the processor runs, else none.
template <typename S, typename D>
RowPrefix<S, D> vectorRows([[maybe_unused]] RowPrefix<S, D> avx2, [[maybe_unused]] RowPrefix<S, D> sse41)
{
#if ORBEX_HAS_AVX2_PATHS
    if (simd::useAvx2())
        return avx2;
#endif
#if ORBEX_HAS_SSE41_PATHS
    if (simd::useSse41())
        return sse41;
#endif
    return nullptr;
}

// ---- packed 4:2:2 channels ----

void checkYuv422ChannelSizes(ImageRef source, ImageRef destination, const char* function)
{
    if (destination.y != source.y || destination.x != 2 * static_cast<std::int64_t>(source.x)) {
        gs::raiseInternalError(GS_SCRAMBLED("Destination must be twice as wide as and as high as the 4:2:2 source:"),
                               GS_SCRAMBLED_SOURCE_FILE(), function, kYuv422ChannelSizes,
                               detail::sizesText(source, destination));
    }
}

struct ChannelPair {
    unsigned char left;
    unsigned char right;
};

inline ChannelPair channelOf(const Yuv422Xn& pixel, std::uint8_t channel)
{
    switch (channel) {
    case 0:
        return ChannelPair{pixel.y0, pixel.y1};
    case 1:
        return ChannelPair{pixel.u, pixel.u};
    case 2:
        return ChannelPair{pixel.v, pixel.v};
    default: {
        const auto mean = static_cast<unsigned char>((pixel.u + pixel.v) >> 1);
        return ChannelPair{mean, mean};
    }
    }
}

template <typename D>
void extractYuv422Channel(const SubImage<Yuv422Xn>& source, std::uint8_t channel, SubImage<D>& destination)
{
    for (int y = 0; y < source.size().y; ++y) {
        const Yuv422Xn* in = rowOf(source, y);
        D* out = rowOf(destination, y);
        for (int x = 0; x < source.size().x; ++x) {
            const ChannelPair pair = channelOf(in[x], channel);
            out[2 * x] = pair.left;
            out[2 * x + 1] = pair.right;
        }
    }
}

// ---- NV21 ----

int nv21LumaRows(int frameRows)
{
    return frameRows - frameRows / 3;
}

[[noreturn]] void raiseNv21Error(const char* function, int reportLine, ImageRef source, ImageRef destination,
                                 ImageRef offset)
{
    gs::raiseInternalError(GS_SCRAMBLED("NV21 frame and colour image do not fit:"), GS_SCRAMBLED_SOURCE_FILE(),
                           function, reportLine, detail::sizesText(source, destination, offset));
}

// The rules of the serial body. Besides the width and the horizontal offset,
// the destination rows after the offset must lie inside the luma plane and
// their chroma rows inside the frame, and the width must be even (the last
// column's U byte sits one past an odd row); otherwise rows or bytes past the
// frame would be read.
void checkNv21Serial(ImageRef source, ImageRef destination, ImageRef offset, const char* function)
{
    if (destination.x != source.x || source.x % 2 != 0)
        raiseNv21Error(function, kNv21Width, source, destination, offset);
    if (offset.x != 0)
        raiseNv21Error(function, kNv21HorizontalOffset, source, destination, offset);
    if (destination.y == 0)
        return;
    const int lumaRows = nv21LumaRows(source.y);
    const std::int64_t lastRow = static_cast<std::int64_t>(offset.y) + destination.y - 1;
    if (offset.y < 0 || lastRow >= lumaRows || lumaRows + lastRow / 2 >= source.y)
        raiseNv21Error(function, kNv21FrameSizes, source, destination, offset);
}

inline unsigned char clampToByte(int value)
{
    return static_cast<unsigned char>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// Integer BT.601 for studio-range YUV: offsets 16 and 128 and the rounding
// bias of the shift are folded into the constants.
inline Rgb8 nv21Pixel(int luma, int u, int v)
{
    const int scaledLuma = 298 * luma;
    return Rgb8(clampToByte((scaledLuma + 409 * v - 56992) >> 8),
                clampToByte((scaledLuma - 100 * u - 208 * v + 34784) >> 8),
                clampToByte((scaledLuma + 516 * u - 70688) >> 8));
}

#if ORBEX_HAS_AVX2_PATHS
// nv21Pixel in 16-bit lanes (see YuvVectorRows.h), the chroma terms worked
// out once for the two rows sharing them. `pairs` holds V, U of each pixel
// pair in two 16-bit lanes; both pixels of a pair get them.
ORBEX_TARGET_AVX2 inline yuv_vectors::TermsAvx2 nv21TermsAvx2(__m256i pairs)
{
    const __m256i lowHalf = _mm256_set1_epi32(0xFFFF);
    const __m256i v = _mm256_or_si256(_mm256_and_si256(pairs, lowHalf), _mm256_slli_epi32(pairs, 16));
    const __m256i u = _mm256_or_si256(_mm256_srli_epi32(pairs, 16), _mm256_andnot_si256(lowHalf, pairs));
    return yuv_vectors::termsAvx2(u, v);
}

// Thirty-two pixels of one row. The bytes are widened lane-wise (pixels
// 0..7 and 16..23, then 8..15 and 24..31), which matches the chroma bytes
// of those pixels.
ORBEX_TARGET_AVX2 void nv21RowBlockAvx2(const unsigned char* luma, const yuv_vectors::TermsAvx2& low,
                                        const yuv_vectors::TermsAvx2& high, Rgb8* out)
{
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(luma));
    const __m256i zero = _mm256_setzero_si256();
    yuv_vectors::storeRgbAvx2(_mm256_unpacklo_epi8(bytes, zero), _mm256_unpackhi_epi8(bytes, zero), low, high, out);
}

// The vector prefix of one row, or of two rows sharing their chroma row
// (secondLuma null for one); returns its width, a multiple of 32.
ORBEX_TARGET_AVX2 int nv21RowsAvx2(const unsigned char* chroma, const unsigned char* firstLuma, Rgb8* firstOut,
                                   const unsigned char* secondLuma, Rgb8* secondOut, int width)
{
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m256i pairs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(chroma + x));
        const auto low = nv21TermsAvx2(_mm256_unpacklo_epi8(pairs, _mm256_setzero_si256()));
        const auto high = nv21TermsAvx2(_mm256_unpackhi_epi8(pairs, _mm256_setzero_si256()));
        nv21RowBlockAvx2(firstLuma + x, low, high, firstOut + x);
        if (secondLuma != nullptr)
            nv21RowBlockAvx2(secondLuma + x, low, high, secondOut + x);
    }
    return x;
}
#endif

#if ORBEX_HAS_SSE41_PATHS
// The same in 128-bit vectors, sixteen pixels a step.
ORBEX_TARGET_SSE41 inline yuv_vectors::TermsSse41 nv21TermsSse41(__m128i pairs)
{
    const __m128i lowHalf = _mm_set1_epi32(0xFFFF);
    const __m128i v = _mm_or_si128(_mm_and_si128(pairs, lowHalf), _mm_slli_epi32(pairs, 16));
    const __m128i u = _mm_or_si128(_mm_srli_epi32(pairs, 16), _mm_andnot_si128(lowHalf, pairs));
    return yuv_vectors::termsSse41(u, v);
}

ORBEX_TARGET_SSE41 void nv21RowBlockSse41(const unsigned char* luma, const yuv_vectors::TermsSse41& low,
                                          const yuv_vectors::TermsSse41& high, Rgb8* out)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(luma));
    const __m128i zero = _mm_setzero_si128();
    yuv_vectors::storeRgbSse41(_mm_unpacklo_epi8(bytes, zero), _mm_unpackhi_epi8(bytes, zero), low, high, out);
}

ORBEX_TARGET_SSE41 int nv21RowsSse41(const unsigned char* chroma, const unsigned char* firstLuma, Rgb8* firstOut,
                                     const unsigned char* secondLuma, Rgb8* secondOut, int width)
{
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chroma + x));
        const auto low = nv21TermsSse41(_mm_unpacklo_epi8(pairs, _mm_setzero_si128()));
        const auto high = nv21TermsSse41(_mm_unpackhi_epi8(pairs, _mm_setzero_si128()));
        nv21RowBlockSse41(firstLuma + x, low, high, firstOut + x);
        if (secondLuma != nullptr)
            nv21RowBlockSse41(secondLuma + x, low, high, secondOut + x);
    }
    return x;
}
#endif

void convertNv21Tail(const unsigned char* luma, const unsigned char* chroma, Rgb8* out, int from, int width)
{
    for (int x = from; x < width; ++x) {
        const int pair = x - (x % 2);
        out[x] = nv21Pixel(luma[x], chroma[pair + 1], chroma[pair]);
    }
}

void convertNv21Rows(const SubImage<unsigned char>& source, SubImage<Rgb8>& destination, ImageRef offset)
{
    const int lumaRows = nv21LumaRows(source.size().y);
    const int width = destination.size().x;
    [[maybe_unused]] const bool avx2 = simd::useAvx2();
    [[maybe_unused]] const bool sse41 = simd::useSse41();
    for (int y = 0; y < destination.size().y;) {
        const int pictureRow = offset.y + y;
        const unsigned char* chroma = rowOf(source, lumaRows + pictureRow / 2);
        // Two rows at once where the next row shares this chroma row.
        const int rows = pictureRow % 2 == 0 && y + 1 < destination.size().y ? 2 : 1;
        const unsigned char* luma[2] = {rowOf(source, pictureRow), rows == 2 ? rowOf(source, pictureRow + 1) : nullptr};
        Rgb8* out[2] = {rowOf(destination, y), rows == 2 ? rowOf(destination, y + 1) : nullptr};
        int x = 0;
#if ORBEX_HAS_AVX2_PATHS
        if (avx2)
            x = nv21RowsAvx2(chroma, luma[0], out[0], luma[1], out[1], width);
#endif
#if ORBEX_HAS_SSE41_PATHS
        if (sse41)
            x = nv21RowsSse41(chroma, luma[0], out[0], luma[1], out[1], width);
#endif
        for (int row = 0; row < rows; ++row)
            convertNv21Tail(luma[row], chroma, out[row], x, width);
        y += rows;
    }
}

// ---- per-pixel rules ----

inline Rgb8 rgb565ToRgb(unsigned short value)
{
    const int red = value >> 11;
    const int green = (value >> 5) & 0x3F;
    const int blue = value & 0x1F;
    return Rgb8(static_cast<unsigned char>((red * 527 + 23) >> 6), static_cast<unsigned char>((green * 259 + 33) >> 6),
                static_cast<unsigned char>((blue * 527 + 23) >> 6));
}

inline unsigned char lowByte(unsigned short value)
{
    return static_cast<unsigned char>(value & 0xFF);
}

} // namespace

void convertYuv422XnToGrey(const SubImage<Yuv422Xn>& source, std::uint8_t channel, SubImage<unsigned char>& destination,
                           std::uint8_t parts, ThreadPool* pool)
{
    checkYuv422ChannelSizes(source.size(), destination.size(), __func__);
    if (runsInParallel(parts, pool)) {
        return frame::runInStripes(&convertYuv422XnToGrey, parts, *pool, frame::cut(source), channel,
                                   frame::cut(destination), frame::onePart, pool);
    }
    extractYuv422Channel(source, channel, destination);
}

void convertYuv422XnToU16(const SubImage<Yuv422Xn>& source, std::uint8_t channel,
                          SubImage<unsigned short>& destination, std::uint8_t parts, ThreadPool* pool)
{
    checkYuv422ChannelSizes(source.size(), destination.size(), __func__);
    if (runsInParallel(parts, pool)) {
        return frame::runInStripes(&convertYuv422XnToU16, parts, *pool, frame::cut(source), channel,
                                   frame::cut(destination), frame::onePart, pool);
    }
    extractYuv422Channel(source, channel, destination);
}

void convertNv21ToRgb(const SubImage<unsigned char>& source, SubImage<Rgb8>& destination, ImageRef offset,
                      std::uint8_t parts, ThreadPool* pool)
{
    if (runsInParallel(parts, pool)) {
        const ImageRef frameSize = source.size();
        if (destination.size() != ImageRef(frameSize.x, nv21LumaRows(frameSize.y)))
            raiseNv21Error(__func__, kNv21FrameSizes, frameSize, destination.size(), offset);
        // Once here for the whole picture, so that no work item throws.
        checkNv21Serial(frameSize, destination.size(), offset, __func__);
        return frame::runInStripes(&convertNv21ToRgb, parts, *pool, source, frame::cut(destination),
                                   frame::stripeOffset(offset), frame::onePart, pool);
    }
    checkNv21Serial(source.size(), destination.size(), offset, __func__);
    convertNv21Rows(source, destination, offset);
}

void convertBgrxToRgb(const SubImage<Bgrx8>& source, SubImage<Rgb8>& destination, int parts, ThreadPool* pool)
{
    if (runsInParallel(parts, pool)) {
        return frame::runInStripes(&convertBgrxToRgb, parts, *pool, frame::cut(source), frame::cut(destination),
                                   frame::onePart, pool);
    }
    convertOverlap(source, destination, [](Bgrx8 p) { return Rgb8(p.red, p.green, p.blue); });
}

void convertBgrxToLuminance(const SubImage<Bgrx8>& source, SubImage<unsigned short>& destination, int parts,
                            ThreadPool* pool)
{
    if (runsInParallel(parts, pool)) {
        return frame::runInStripes(&convertBgrxToLuminance, parts, *pool, frame::cut(source),
                                   frame::cut(destination), frame::onePart, pool);
    }
    convertOverlap(
        source, destination, [](Bgrx8 p) { return static_cast<unsigned short>(luminance(p.red, p.green, p.blue)); },
        vectorRows<Bgrx8, unsigned short>(AVX2_ROWS(bgrxLuminanceRowAvx2), SSE41_ROWS(bgrxLuminanceRowSse41)));
}

void convertGreyToRgb(const SubImage<unsigned char>& source, SubImage<Rgb8>& destination, std::uint8_t parts,
                      ThreadPool* pool)
{
    if (runsInParallel(parts, pool)) {
        return frame::runInStripes(&convertGreyToRgb, parts, *pool, frame::cut(source), frame::cut(destination),
                                   frame::onePart, pool);
    }
    convertOverlap(source, destination, [](unsigned char g) { return Rgb8(g, g, g); });
}

void convertU16ToRgbWithKey(const SubImage<unsigned short>& source, Rgb8 keyColour, unsigned short keyValue,
                            SubImage<Rgb8>& destination, std::uint8_t parts, ThreadPool* pool)
{
    if (runsInParallel(parts, pool)) {
        return frame::runInStripes(&convertU16ToRgbWithKey, parts, *pool, frame::cut(source), keyColour, keyValue,
                                   frame::cut(destination), frame::onePart, pool);
    }
    convertOverlap(source, destination, [keyColour, keyValue](unsigned short value) {
        const unsigned char low = lowByte(value);
        return value == keyValue ? keyColour : Rgb8(low, low, low);
    });
}

void packU16IntoRgb(const SubImage<unsigned short>& source, SubImage<Rgb8>& destination, int parts, ThreadPool* pool)
{
    if (runsInParallel(parts, pool)) {
        return frame::runInStripes(&packU16IntoRgb, parts, *pool, frame::cut(source), frame::cut(destination),
                                   frame::onePart, pool);
    }
    convertOverlap(source, destination, [](unsigned short value) {
        return Rgb8(lowByte(value), static_cast<unsigned char>(value >> 8), 0);
    });
}

void convertRgb565ToRgb(const SubImage<unsigned short>& source, SubImage<Rgb8>& destination, std::uint8_t parts,
                        ThreadPool* pool)
{
    if (runsInParallel(parts, pool)) {
        return frame::runInStripes(&convertRgb565ToRgb, parts, *pool, frame::cut(source), frame::cut(destination),
                                   frame::onePart, pool);
    }
    convertOverlap(source, destination, rgb565ToRgb);
}

void swapRedBlue(const SubImage<Rgb8>& source, SubImage<Rgb8>& destination, int parts, ThreadPool* pool)
{
    if (runsInParallel(parts, pool)) {
        return frame::runInStripes(&swapRedBlue, parts, *pool, frame::cut(source), frame::cut(destination),
                                   frame::onePart, pool);
    }
    convertOverlap(source, destination, [](Rgb8 p) { return Rgb8(p.blue, p.green, p.red); });
}

void convertRgbToGrey(const SubImage<Rgb8>& source, SubImage<unsigned char>& destination, int parts,
                      ThreadPool* pool)
{
    if (runsInParallel(parts, pool)) {
        return frame::runInStripes(&convertRgbToGrey, parts, *pool, frame::cut(source), frame::cut(destination),
                                   frame::onePart, pool);
    }
    convertOverlap(
        source, destination, [](Rgb8 p) { return static_cast<unsigned char>(greyOf(p.red, p.green, p.blue)); },
        vectorRows<Rgb8, unsigned char>(AVX2_ROWS((rgbRowAvx2<GreyRule::kGrey, false, unsigned char>)), SSE41_ROWS((rgbRowSse41<GreyRule::kGrey, false, unsigned char>))));
}

void convertRgbToU16WithKey(const SubImage<Rgb8>& source, Rgb8 keyColour, unsigned short keyPixelValue,
                            SubImage<unsigned short>& destination, int parts, ThreadPool* pool)
{
    if (runsInParallel(parts, pool)) {
        return frame::runInStripes(&convertRgbToU16WithKey, parts, *pool, frame::cut(source), keyColour,
                                   keyPixelValue, frame::cut(destination), frame::onePart, pool);
    }
    const KeyContext key{keyColour, keyPixelValue};
    convertOverlap(
        source, destination,
        [keyColour, keyPixelValue](Rgb8 p) {
            return p == keyColour ? keyPixelValue : static_cast<unsigned short>(greyOf(p.red, p.green, p.blue));
        },
        vectorRows<Rgb8, unsigned short>(AVX2_ROWS((rgbRowAvx2<GreyRule::kGrey, true, unsigned short>)), SSE41_ROWS((rgbRowSse41<GreyRule::kGrey, true, unsigned short>))), &key);
}

void convertRgbToLuminance(const SubImage<Rgb8>& source, SubImage<unsigned char>& destination, int parts,
                           ThreadPool* pool)
{
    if (runsInParallel(parts, pool)) {
        return frame::runInStripes(&convertRgbToLuminance, parts, *pool, frame::cut(source), frame::cut(destination),
                                   frame::onePart, pool);
    }
    convertOverlap(
        source, destination, [](Rgb8 p) { return static_cast<unsigned char>(luminance(p.red, p.green, p.blue)); },
        vectorRows<Rgb8, unsigned char>(AVX2_ROWS((rgbRowAvx2<GreyRule::kLuminance, false, unsigned char>)), SSE41_ROWS((rgbRowSse41<GreyRule::kLuminance, false, unsigned char>))));
}

void convertRgbToLuminanceWithKey(const SubImage<Rgb8>& source, Rgb8 keyColour, unsigned short keyPixelValue,
                                  SubImage<unsigned short>& destination, int parts, ThreadPool* pool)
{
    if (runsInParallel(parts, pool)) {
        return frame::runInStripes(&convertRgbToLuminanceWithKey, parts, *pool, frame::cut(source), keyColour,
                                   keyPixelValue, frame::cut(destination), frame::onePart, pool);
    }
    const KeyContext key{keyColour, keyPixelValue};
    convertOverlap(
        source, destination,
        [keyColour, keyPixelValue](Rgb8 p) {
            return p == keyColour ? keyPixelValue : static_cast<unsigned short>(luminance(p.red, p.green, p.blue));
        },
        vectorRows<Rgb8, unsigned short>(AVX2_ROWS((rgbRowAvx2<GreyRule::kLuminance, true, unsigned short>)), SSE41_ROWS((rgbRowSse41<GreyRule::kLuminance, true, unsigned short>))), &key);
}

void convertRgbToRgbaWithKey(const SubImage<Rgb8>& source, Rgb8 keyColour, SubImage<Rgba8>& destination, int parts,
                             ThreadPool* pool)
{
    if (runsInParallel(parts, pool)) {
        return frame::runInStripes(&convertRgbToRgbaWithKey, parts, *pool, frame::cut(source), keyColour,
                                   frame::cut(destination), frame::onePart, pool);
    }
    convertOverlap(source, destination, [keyColour](Rgb8 p) {
        return p == keyColour ? Rgba8(0, 0, 0, 0) : Rgba8(p.red, p.green, p.blue, 255);
    });
}

template <typename S, typename D>
bool convertImage(const SubImage<S>& source, SubImage<D>& destination)
{
    convertOverlap(source, destination, [](S value) { return static_cast<D>(value); });
    return true;
}

template bool convertImage<unsigned char, unsigned short>(const SubImage<unsigned char>&, SubImage<unsigned short>&);
template bool convertImage<unsigned char, int>(const SubImage<unsigned char>&, SubImage<int>&);

} // namespace CVD
