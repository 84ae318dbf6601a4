#pragma once

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "imaging/CpuDispatch.h"
#include "imaging/PixelTypes.h"

// Studio-range YUV to RGB in 16-bit lanes, for the vector paths of the
// packed and semi-planar conversions. The scalar formulas
//   red   = (298 Y + 409 V - 56992) >> 8
//   green = (298 Y - 100 U - 208 V + 34784) >> 8
//   blue  = (298 Y + 516 U - 70688) >> 8
// (clamped to 0..255) become, with 298 = 256 + 42 and the other factors
// split likewise, an integer part plus the floor of a remainder sum over
// 256, the offsets regrouped so that the sum stays in 0..65535:
//   red   = Y + V - 223     + (42 Y + 153 V + 96) >> 8
//   green = Y - U - V + 135 + (42 Y + 156 U + 48 V + 224) >> 8
//   blue  = Y + 2 U - 277   + (42 Y + 4 U + 224) >> 8
// Exact, since 256 times the integer part splits off the sum before the
// shift; the saturating pack to bytes is the clamp.

namespace CVD::yuv_vectors {

#if ORBEX_HAS_AVX2_PATHS

// Byte masks spreading sixteen red, green or blue bytes of a 128-bit lane
// over the three sixteen-byte thirds of their 48 RGB bytes.
struct Interleave {
    alignas(32) signed char mask[3][3][32]; // [third][channel][byte]
    constexpr Interleave() : mask{}
    {
        for (int third = 0; third < 3; ++third)
            for (int channel = 0; channel < 3; ++channel)
                for (int byte = 0; byte < 32; ++byte) {
                    const int k = 16 * third + byte % 16;
                    mask[third][channel][byte] = static_cast<signed char>(k % 3 == channel ? k / 3 : -128);
                }
    }
};
inline constexpr Interleave kInterleave{};

// The chroma parts of the formulas, per pixel (U and V in 16-bit lanes).
struct TermsAvx2 {
    __m256i redSum, greenSum, blueSum;    // remainder sums without 42 Y
    __m256i redBase, greenBase, blueBase; // integer parts without Y
};

ORBEX_TARGET_AVX2 inline TermsAvx2 termsAvx2(__m256i u, __m256i v)
{
    TermsAvx2 terms;
    terms.redSum = _mm256_add_epi16(_mm256_mullo_epi16(v, _mm256_set1_epi16(153)), _mm256_set1_epi16(96));
    terms.greenSum = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(u, _mm256_set1_epi16(156)),
                                                       _mm256_mullo_epi16(v, _mm256_set1_epi16(48))),
                                      _mm256_set1_epi16(224));
    terms.blueSum = _mm256_add_epi16(_mm256_slli_epi16(u, 2), _mm256_set1_epi16(224));
    terms.redBase = _mm256_sub_epi16(v, _mm256_set1_epi16(223));
    terms.greenBase = _mm256_sub_epi16(_mm256_set1_epi16(135), _mm256_add_epi16(u, v));
    terms.blueBase = _mm256_sub_epi16(_mm256_add_epi16(u, u), _mm256_set1_epi16(277));
    return terms;
}

ORBEX_TARGET_AVX2 inline __m256i channelAvx2(__m256i luma, __m256i scaledLuma, __m256i sum, __m256i base)
{
    return _mm256_add_epi16(_mm256_add_epi16(luma, base), _mm256_srli_epi16(_mm256_add_epi16(scaledLuma, sum), 8));
}

ORBEX_TARGET_AVX2 inline __m256i thirdAvx2(int third, __m256i red, __m256i green, __m256i blue)
{
    const auto* masks = reinterpret_cast<const __m256i*>(kInterleave.mask[third]);
    return _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(red, _mm256_load_si256(masks)),
                                           _mm256_shuffle_epi8(green, _mm256_load_si256(masks + 1))),
                           _mm256_shuffle_epi8(blue, _mm256_load_si256(masks + 2)));
}

// Thirty-two pixels from their luma and chroma terms in 16-bit lanes, `low`
// holding pixels 0..7 and 16..23, `high` 8..15 and 24..31 (the order the
// lane-wise unpacking of 32 bytes gives), so that the packs restore the
// order; 96 bytes stored.
ORBEX_TARGET_AVX2 inline void storeRgbAvx2(__m256i lumaLow, __m256i lumaHigh, const TermsAvx2& low,
                                           const TermsAvx2& high, Rgb<unsigned char>* out)
{
    const __m256i scaledLow = _mm256_mullo_epi16(lumaLow, _mm256_set1_epi16(42));
    const __m256i scaledHigh = _mm256_mullo_epi16(lumaHigh, _mm256_set1_epi16(42));
    const __m256i red = _mm256_packus_epi16(channelAvx2(lumaLow, scaledLow, low.redSum, low.redBase),
                                            channelAvx2(lumaHigh, scaledHigh, high.redSum, high.redBase));
    const __m256i green = _mm256_packus_epi16(channelAvx2(lumaLow, scaledLow, low.greenSum, low.greenBase),
                                              channelAvx2(lumaHigh, scaledHigh, high.greenSum, high.greenBase));
    const __m256i blue = _mm256_packus_epi16(channelAvx2(lumaLow, scaledLow, low.blueSum, low.blueBase),
                                             channelAvx2(lumaHigh, scaledHigh, high.blueSum, high.blueBase));
    // Each lane holds sixteen pixels: bytes 0..47, then 48..95.
    const __m256i first = thirdAvx2(0, red, green, blue);
    const __m256i second = thirdAvx2(1, red, green, blue);
    const __m256i third = thirdAvx2(2, red, green, blue);
    auto* target = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(target, _mm256_permute2x128_si256(first, second, 0x20));
    _mm256_storeu_si256(target + 1, _mm256_permute2x128_si256(third, first, 0x30));
    _mm256_storeu_si256(target + 2, _mm256_permute2x128_si256(second, third, 0x31));
}

// The same in 128-bit vectors, sixteen pixels (byte shuffles need SSSE3,
// part of SSE4.1).
struct TermsSse41 {
    __m128i redSum, greenSum, blueSum;
    __m128i redBase, greenBase, blueBase;
};

ORBEX_TARGET_SSE41 inline TermsSse41 termsSse41(__m128i u, __m128i v)
{
    TermsSse41 terms;
    terms.redSum = _mm_add_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(153)), _mm_set1_epi16(96));
    terms.greenSum = _mm_add_epi16(
        _mm_add_epi16(_mm_mullo_epi16(u, _mm_set1_epi16(156)), _mm_mullo_epi16(v, _mm_set1_epi16(48))),
        _mm_set1_epi16(224));
    terms.blueSum = _mm_add_epi16(_mm_slli_epi16(u, 2), _mm_set1_epi16(224));
    terms.redBase = _mm_sub_epi16(v, _mm_set1_epi16(223));
    terms.greenBase = _mm_sub_epi16(_mm_set1_epi16(135), _mm_add_epi16(u, v));
    terms.blueBase = _mm_sub_epi16(_mm_add_epi16(u, u), _mm_set1_epi16(277));
    return terms;
}

ORBEX_TARGET_SSE41 inline __m128i channelSse41(__m128i luma, __m128i scaledLuma, __m128i sum, __m128i base)
{
    return _mm_add_epi16(_mm_add_epi16(luma, base), _mm_srli_epi16(_mm_add_epi16(scaledLuma, sum), 8));
}

ORBEX_TARGET_SSE41 inline __m128i thirdSse41(int third, __m128i red, __m128i green, __m128i blue)
{
    const auto* masks = kInterleave.mask[third];
    return _mm_or_si128(
        _mm_or_si128(_mm_shuffle_epi8(red, _mm_load_si128(reinterpret_cast<const __m128i*>(masks[0]))),
                     _mm_shuffle_epi8(green, _mm_load_si128(reinterpret_cast<const __m128i*>(masks[1])))),
        _mm_shuffle_epi8(blue, _mm_load_si128(reinterpret_cast<const __m128i*>(masks[2]))));
}

// Sixteen pixels, `low` holding pixels 0..7, `high` 8..15; 48 bytes stored.
ORBEX_TARGET_SSE41 inline void storeRgbSse41(__m128i lumaLow, __m128i lumaHigh, const TermsSse41& low,
                                             const TermsSse41& high, Rgb<unsigned char>* out)
{
    const __m128i scaledLow = _mm_mullo_epi16(lumaLow, _mm_set1_epi16(42));
    const __m128i scaledHigh = _mm_mullo_epi16(lumaHigh, _mm_set1_epi16(42));
    const __m128i red = _mm_packus_epi16(channelSse41(lumaLow, scaledLow, low.redSum, low.redBase),
                                         channelSse41(lumaHigh, scaledHigh, high.redSum, high.redBase));
    const __m128i green = _mm_packus_epi16(channelSse41(lumaLow, scaledLow, low.greenSum, low.greenBase),
                                           channelSse41(lumaHigh, scaledHigh, high.greenSum, high.greenBase));
    const __m128i blue = _mm_packus_epi16(channelSse41(lumaLow, scaledLow, low.blueSum, low.blueBase),
                                          channelSse41(lumaHigh, scaledHigh, high.blueSum, high.blueBase));
    auto* target = reinterpret_cast<__m128i*>(out);
    for (int third = 0; third < 3; ++third)
        _mm_storeu_si128(target + third, thirdSse41(third, red, green, blue));
}

#endif

} // namespace CVD::yuv_vectors
