#include "imaging/ColourConversions.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/InternalError.h"
#include "imaging/CpuDispatch.h"
#include "imaging/FormatConversions.h"
#include "imaging/OperationExtents.h"
#include "imaging/ParallelFrame.h"
#include "imaging/YuvVectorRows.h"

namespace CVD {

namespace {

// Calls pixel(x, y) for every pixel of an extent, row by row.
template <typename PixelFunction>
void forEachPixel(ImageRef extent, PixelFunction pixel)
{
    for (int y = 0; y < extent.y; ++y)
        for (int x = 0; x < extent.x; ++x)
            pixel(x, y);
}

bool isKey(const Rgb<unsigned char>& pixel, const Rgb<unsigned char>& key)
{
    return pixel.red == key.red && pixel.green == key.green && pixel.blue == key.blue;
}

#if defined(__SSE2__)
// Eight destination pixels from four packed source pixels, computed in 32-bit
// lanes exactly as yuvToRgb does (the same integer sums; 16-bit products
// through madd, whose second halves are 0). Packing with saturation to 16
// and then to 8 bits is the clamp to 0..255.
class Yuv422Converter {
public:
    void eight(const Yuv422Xn* in, Rgb<unsigned char>* out) const
    {
        const __m128i packed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i zero = _mm_setzero_si128();
        const __m128i first = four(_mm_unpacklo_epi8(packed, zero));
        const __m128i second = four(_mm_unpackhi_epi8(packed, zero));
        store(first, second, out);
    }

private:
    // The lanes hold values of -128..239: their low 16 bits as a signed
    // word, times the factor in the low word (the high word 0, so that the
    // lanes' high halves, all ones for negative values, add nothing).
    static __m128i multiply(__m128i lanes, int factor)
    {
        return _mm_madd_epi16(lanes, _mm_set1_epi32(factor & 0xFFFF));
    }

    // Two source pixels as 16-bit (U, Y0, V, Y1, U', Y0', V', Y1'): their four
    // output pixels as bytes R0..R3, G0..G3, B0..B3 in the 32-bit lanes 0..2.
    static __m128i four(__m128i words)
    {
        const __m128i luma = _mm_srli_epi32(words, 16);                          // Y0, Y1, Y0', Y1'
        const __m128i chroma = _mm_and_si128(words, _mm_set1_epi32(0xFFFF));      // U, V, U', V'
        const __m128i bias = _mm_set1_epi32(128);
        const __m128i d = _mm_sub_epi32(_mm_shuffle_epi32(chroma, _MM_SHUFFLE(2, 2, 0, 0)), bias);
        const __m128i e = _mm_sub_epi32(_mm_shuffle_epi32(chroma, _MM_SHUFFLE(3, 3, 1, 1)), bias);
        const __m128i c = _mm_add_epi32(multiply(_mm_sub_epi32(luma, _mm_set1_epi32(16)), 298), bias);
        const __m128i red = _mm_srai_epi32(_mm_add_epi32(c, multiply(e, 409)), 8);
        const __m128i green =
            _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(c, multiply(d, -100)), multiply(e, -208)), 8);
        const __m128i blue = _mm_srai_epi32(_mm_add_epi32(c, multiply(d, 516)), 8);
        const __m128i words16 = _mm_packs_epi32(red, green);
        return _mm_packus_epi16(words16, _mm_packs_epi32(blue, _mm_setzero_si128()));
    }

    // Interleaves the channel bytes into RGB triples. Each pixel is stored as
    // four bytes whose last the next pixel overwrites; the last pixel of the
    // eight is stored as three bytes, so nothing past it is touched.
    static void store(__m128i first, __m128i second, Rgb<unsigned char>* out)
    {
        // first: R0..R3 G0..G3 B0..B3 ....; second likewise for pixels 4..7.
        const __m128i red = _mm_unpacklo_epi32(first, second);                      // R0..R7, G0..G7
        const __m128i blue = _mm_unpackhi_epi32(first, second);                     // B0..B7, junk
        const __m128i greenHigh = _mm_unpackhi_epi64(red, red);                     // G0..G7
        const __m128i redGreen = _mm_unpacklo_epi8(red, greenHigh);                 // R0 G0 R1 G1 ...
        const __m128i blueZero = _mm_unpacklo_epi8(blue, _mm_setzero_si128());      // B0 0 B1 0 ...
        const __m128i low = _mm_unpacklo_epi16(redGreen, blueZero);                 // pixels 0..3 as RGB0
        const __m128i high = _mm_unpackhi_epi16(redGreen, blueZero);                // pixels 4..7
        auto* bytes = reinterpret_cast<unsigned char*>(out);
        storePixels(low, bytes, 4);
        storePixels(high, bytes + 12, 3);
        const int last = _mm_cvtsi128_si32(_mm_srli_si128(high, 12));
        std::memcpy(bytes + 21, &last, 3);
    }

    static void storePixels(__m128i pixels, unsigned char* bytes, int count)
    {
        for (int k = 0; k < count; ++k) {
            const int pixel = _mm_cvtsi128_si32(pixels);
            std::memcpy(bytes + 3 * k, &pixel, 4);
            pixels = _mm_srli_si128(pixels, 4);
        }
    }
};
#endif

#if ORBEX_HAS_AVX2_PATHS
// yuvToRgb in 16-bit lanes (the regrouped formulas of YuvVectorRows.h; its
// sums expand to the same ones). Byte masks taking a destination pixel's
// luma, U or V out of the packed bytes of a 128-bit lane (eight pixels)
// into its 16-bit lane.
inline constexpr signed char kPackedLuma[16] = {1, -1, 3, -1, 5, -1, 7, -1, 9, -1, 11, -1, 13, -1, 15, -1};
inline constexpr signed char kPackedU[16] = {0, -1, 0, -1, 4, -1, 4, -1, 8, -1, 8, -1, 12, -1, 12, -1};
inline constexpr signed char kPackedV[16] = {2, -1, 2, -1, 6, -1, 6, -1, 10, -1, 10, -1, 14, -1, 14, -1};

ORBEX_TARGET_AVX2 inline __m256i laneMaskAvx2(const signed char* bytes)
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
}

// Thirty-two destination pixels from sixteen packed source pixels.
ORBEX_TARGET_AVX2 void yuv422ThirtyTwoAvx2(const Yuv422Xn* in, Rgb<unsigned char>* out)
{
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 8));
    // Destination pixels 0..7 and 16..23, then 8..15 and 24..31.
    const __m256i low = _mm256_permute2x128_si256(first, second, 0x20);
    const __m256i high = _mm256_permute2x128_si256(first, second, 0x31);
    const __m256i luma = laneMaskAvx2(kPackedLuma);
    const __m256i u = laneMaskAvx2(kPackedU);
    const __m256i v = laneMaskAvx2(kPackedV);
    yuv_vectors::storeRgbAvx2(
        _mm256_shuffle_epi8(low, luma), _mm256_shuffle_epi8(high, luma),
        yuv_vectors::termsAvx2(_mm256_shuffle_epi8(low, u), _mm256_shuffle_epi8(low, v)),
        yuv_vectors::termsAvx2(_mm256_shuffle_epi8(high, u), _mm256_shuffle_epi8(high, v)), out);
}

// Sixteen destination pixels from eight packed source pixels.
ORBEX_TARGET_SSE41 void yuv422SixteenSse41(const Yuv422Xn* in, Rgb<unsigned char>* out)
{
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4));
    const __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPackedLuma));
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPackedU));
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPackedV));
    yuv_vectors::storeRgbSse41(_mm_shuffle_epi8(low, luma), _mm_shuffle_epi8(high, luma),
                               yuv_vectors::termsSse41(_mm_shuffle_epi8(low, u), _mm_shuffle_epi8(low, v)),
                               yuv_vectors::termsSse41(_mm_shuffle_epi8(high, u), _mm_shuffle_epi8(high, v)), out);
}
#endif

} // namespace

void convertIntToRgb(const SubImage<int>& source, SubImage<Rgb<unsigned char>>& destination, unsigned char parts,
                     ThreadPool* pool)
{
    if (runsInParallel(parts, pool))
        return frame::runInStripes(&convertIntToRgb, parts, *pool, frame::cut(source), frame::cut(destination),
                                   frame::onePart, pool);
    forEachPixel(detail::overlapOf(source, destination), [&](int x, int y) {
        destination[ImageRef(x, y)] =
            Rgb<unsigned char>(static_cast<unsigned char>(source[ImageRef(x, y)] & 0xFF), 0, 0);
    });
}

void convertRgbaToGrey(const SubImage<Rgba<unsigned char>>& source, SubImage<unsigned char>& destination, int parts,
                       ThreadPool* pool)
{
    if (runsInParallel(parts, pool))
        return frame::runInStripes(&convertRgbaToGrey, parts, *pool, frame::cut(source), frame::cut(destination),
                                   frame::onePart, pool);
    forEachPixel(detail::overlapOf(source, destination), [&](int x, int y) {
        const Rgba<unsigned char>& p = source[ImageRef(x, y)];
        destination[ImageRef(x, y)] = static_cast<unsigned char>(greyOf(p.red, p.green, p.blue));
    });
}

void convertRgbaToRgb(const SubImage<Rgba<unsigned char>>& source, SubImage<Rgb<unsigned char>>& destination,
                      unsigned char parts, ThreadPool* pool)
{
    if (runsInParallel(parts, pool))
        return frame::runInStripes(&convertRgbaToRgb, parts, *pool, frame::cut(source), frame::cut(destination),
                                   frame::onePart, pool);
    forEachPixel(detail::overlapOf(source, destination), [&](int x, int y) {
        const Rgba<unsigned char>& p = source[ImageRef(x, y)];
        destination[ImageRef(x, y)] = Rgb<unsigned char>(p.red, p.green, p.blue);
    });
}

void convertYuv422ToRgb(const SubImage<Yuv422Xn>& source, SubImage<Rgb<unsigned char>>& destination,
                        unsigned char parts, ThreadPool* pool)
{
    // Whole images on the caller, stripes in each work item: equal heights
    // keep the rule true for every stripe.
    if (destination.size() != ImageRef(2 * source.size().x, source.size().y))
        GS_RAISE_INTERNAL_ERROR_DETAIL("Packed YUV conversion needs a destination twice as wide as its source:",
                                       colour_conversion_lines::kYuv422ToRgbSizes,
                                       detail::listOfSizes(source.size(), destination.size()));
    if (runsInParallel(parts, pool))
        return frame::runInStripes(&convertYuv422ToRgb, parts, *pool, frame::cut(source), frame::cut(destination),
                                   frame::onePart, pool);
    [[maybe_unused]] const bool avx2 = simd::useAvx2();
    [[maybe_unused]] const bool sse41 = simd::useSse41();
    for (int y = 0; y < source.size().y && source.size().x > 0; ++y) {
        const Yuv422Xn* in = &source[ImageRef(0, y)];
        Rgb<unsigned char>* out = &destination[ImageRef(0, y)];
        int x = 0;
#if ORBEX_HAS_AVX2_PATHS
        if (avx2)
            for (; x + 16 <= source.size().x; x += 16)
                yuv422ThirtyTwoAvx2(in + x, out + 2 * x);
        if (sse41)
            for (; x + 8 <= source.size().x; x += 8)
                yuv422SixteenSse41(in + x, out + 2 * x);
#endif
#if defined(__SSE2__)
        const Yuv422Converter converter;
        for (; x + 4 <= source.size().x; x += 4)
            converter.eight(in + x, out + 2 * x);
#endif
        for (; x < source.size().x; ++x) {
            const YuvChroma chroma(in[x].u, in[x].v);
            out[2 * x] = yuvToRgb(in[x].y0, chroma);
            out[2 * x + 1] = yuvToRgb(in[x].y1, chroma);
        }
    }
}

void composeRgbaFromDepthAndKey(const SubImage<unsigned short>& depth, const SubImage<Rgb<unsigned char>>& colour,
                                Rgb<unsigned char> key, SubImage<Rgba<unsigned char>>& destination,
                                unsigned char parts, ThreadPool* pool)
{
    // The destination's whole extent is read from both inputs.
    if (!detail::covers(depth.size(), destination.size()) || !detail::covers(colour.size(), destination.size()))
        GS_RAISE_INTERNAL_ERROR_DETAIL("Depth or colour image smaller than the composed image:",
                                       colour_conversion_lines::kComposeRgbaSizes,
                                       detail::listOfSizes(depth.size(), colour.size(), destination.size()));
    if (runsInParallel(parts, pool))
        return frame::runInStripes(&composeRgbaFromDepthAndKey, parts, *pool, frame::cut(depth), frame::cut(colour),
                                   key, frame::cut(destination), frame::onePart, pool);
    forEachPixel(destination.size(), [&](int x, int y) {
        const ImageRef p(x, y);
        const Rgb<unsigned char>& c = colour[p];
        const bool visible = depth[p] != 0 && !isKey(c, key);
        destination[p] = Rgba<unsigned char>(c.red, c.green, c.blue, visible ? 255 : 0);
    });
}

void snapNearColour(SubImage<Rgb<unsigned char>>& image, Rgb<unsigned char> colour, float radius,
                    unsigned char parts, ThreadPool* pool)
{
    if (runsInParallel(parts, pool))
        return frame::runInStripes(&snapNearColour, parts, *pool, frame::cut(image), colour, radius, frame::onePart,
                                   pool);
    constexpr float kChannelScale = 1.0f / 255.0f;
    const float radiusSquared = radius * radius;
    forEachPixel(image.size(), [&](int x, int y) {
        Rgb<unsigned char>& p = image[ImageRef(x, y)];
        const float dr = static_cast<float>(colour.red - p.red) * kChannelScale;
        const float dg = static_cast<float>(colour.green - p.green) * kChannelScale;
        const float db = static_cast<float>(colour.blue - p.blue) * kChannelScale;
        if (radiusSquared > dr * dr + dg * dg + db * db)
            p = colour;
    });
}

void convertNv21ToYuv444Half(const SubImage<unsigned char>& source, SubImage<Yuv444>& destination)
{
    const int totalRows = source.size().y;
    const int lumaRows = totalRows - totalRows / 3;
    // A frame whose height is not a multiple of 3 holds fewer chroma rows than
    // half its luma rows; the rows without one are not read past the frame.
    const int chromaRows = totalRows - lumaRows;
    const int rows = std::min({lumaRows / 2, destination.size().y, chromaRows});
    const int columns = std::min(source.size().x / 2, destination.size().x);
    for (int y = 0; y < rows; ++y) {
        const unsigned char* upper = &source[ImageRef(0, 2 * y)];
        const unsigned char* lower = &source[ImageRef(0, 2 * y + 1)];
        const unsigned char* chroma = &source[ImageRef(0, lumaRows + y)];
        for (int x = 0; x < columns; ++x) {
            const int luma = upper[2 * x] + upper[2 * x + 1] + lower[2 * x] + lower[2 * x + 1];
            destination[ImageRef(x, y)] =
                Yuv444{static_cast<std::uint8_t>(luma >> 2), chroma[2 * x + 1], chroma[2 * x]};
        }
    }
}

void convertYuv444ToRgb(const SubImage<Yuv444>& source, SubImage<Rgb<unsigned char>>& destination)
{
    if (!detail::covers(destination.size(), source.size()))
        GS_RAISE_INTERNAL_ERROR_DETAIL("Destination smaller than the YUV image it converts:",
                                       colour_conversion_lines::kYuv444ToRgbSizes,
                                       detail::listOfSizes(source.size(), destination.size()));
    forEachPixel(source.size(), [&](int x, int y) {
        const Yuv444& p = source[ImageRef(x, y)];
        destination[ImageRef(x, y)] = yuvToRgb(p.y, p.u, p.v);
    });
}

void extractYuv444Luma(const SubImage<Yuv444>& source, SubImage<unsigned short>& destination)
{
    if (!detail::covers(destination.size(), source.size()))
        GS_RAISE_INTERNAL_ERROR_DETAIL("Destination smaller than the YUV image it takes the luma of:",
                                       colour_conversion_lines::kYuv444LumaSizes,
                                       detail::listOfSizes(source.size(), destination.size()));
    forEachPixel(source.size(), [&](int x, int y) { destination[ImageRef(x, y)] = source[ImageRef(x, y)].y; });
}

} // namespace CVD
