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
// Sixteen destination pixels from eight packed source pixels: yuvToRgb's
// integer sums in 32-bit lanes (exact 32-bit products), each 128-bit half
// doing four source pixels' worth, the clamp by saturating packs.
class Yuv422ConverterAvx2 {
public:
    ORBEX_TARGET_AVX2 static void sixteen(const Yuv422Xn* in, Rgb<unsigned char>* out)
    {
        const __m256i packed = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        const __m256i zero = _mm256_setzero_si256();
        // Halves: destination pixels 0..3 and 8..11, then 4..7 and 12..15.
        const __m256i first = four(_mm256_unpacklo_epi8(packed, zero));
        const __m256i second = four(_mm256_unpackhi_epi8(packed, zero));
        // R0..R3 G0..G3 B0..B3 into R0 G0 B0 R1 ... B3, four bytes left over.
        const __m256i interleave = _mm256_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1, 0, 4, 8, 1,
                                                    5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1);
        const __m256i a = _mm256_shuffle_epi8(first, interleave);
        const __m256i b = _mm256_shuffle_epi8(second, interleave);
        auto* bytes = reinterpret_cast<unsigned char*>(out);
        // Each store's last four bytes are overwritten by the next; the last
        // writes twelve bytes, nothing past the sixteenth pixel.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), _mm256_castsi256_si128(a));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 12), _mm256_castsi256_si128(b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 24), _mm256_extracti128_si256(a, 1));
        const __m128i last = _mm256_extracti128_si256(b, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + 36), last);
        const int tail = _mm_extract_epi32(last, 2);
        std::memcpy(bytes + 44, &tail, 4);
    }

private:
    // Per half, two source pixels as 16-bit (U, Y0, V, Y1, U', Y0', V', Y1'):
    // their four destination pixels as bytes R0..R3, G0..G3, B0..B3.
    ORBEX_TARGET_AVX2 static __m256i four(__m256i words)
    {
        const __m256i luma = _mm256_srli_epi32(words, 16);
        const __m256i chroma = _mm256_and_si256(words, _mm256_set1_epi32(0xFFFF));
        const __m256i bias = _mm256_set1_epi32(128);
        const __m256i d = _mm256_sub_epi32(_mm256_shuffle_epi32(chroma, _MM_SHUFFLE(2, 2, 0, 0)), bias);
        const __m256i e = _mm256_sub_epi32(_mm256_shuffle_epi32(chroma, _MM_SHUFFLE(3, 3, 1, 1)), bias);
        const __m256i c = _mm256_add_epi32(
            _mm256_mullo_epi32(_mm256_sub_epi32(luma, _mm256_set1_epi32(16)), _mm256_set1_epi32(298)), bias);
        const __m256i red = _mm256_srai_epi32(_mm256_add_epi32(c, _mm256_mullo_epi32(e, _mm256_set1_epi32(409))), 8);
        const __m256i green = _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_add_epi32(c, _mm256_mullo_epi32(d, _mm256_set1_epi32(-100))),
                             _mm256_mullo_epi32(e, _mm256_set1_epi32(-208))),
            8);
        const __m256i blue = _mm256_srai_epi32(_mm256_add_epi32(c, _mm256_mullo_epi32(d, _mm256_set1_epi32(516))), 8);
        const __m256i words16 = _mm256_packs_epi32(red, green);
        return _mm256_packus_epi16(words16, _mm256_packs_epi32(blue, _mm256_setzero_si256()));
    }
};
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
    for (int y = 0; y < source.size().y && source.size().x > 0; ++y) {
        const Yuv422Xn* in = &source[ImageRef(0, y)];
        Rgb<unsigned char>* out = &destination[ImageRef(0, y)];
        int x = 0;
#if ORBEX_HAS_AVX2_PATHS
        if (avx2)
            for (; x + 8 <= source.size().x; x += 8)
                Yuv422ConverterAvx2::sixteen(in + x, out + 2 * x);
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
