#include "tracking/align/ResidualPasses.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

#include "imaging/CpuDispatch.h"
#include "imaging/ImageRows.h"
#include "imaging/kernels/ResidualStatistics.h"

namespace rgbdAlign {

namespace {

using Flags = TooN::Vector<2, unsigned char>;

// The normalisation's own constants: nearer than 100 mm no depth is used, and
// an excluded pixel gets the cap.
constexpr unsigned short kNearestUsableDepth = 100;
constexpr short kNormalisedCap = 250;
constexpr int kHistogramBins = 256;
// Histograms counted side by side (one per lane of eight), summed at the end;
// each has one bin more, never read, for the lanes that are not counted.
constexpr int kLaneHistograms = 8;
constexpr int kUncountedBin = kHistogramBins;

struct RowPointers {
    const unsigned short* referenceIntensity;
    const unsigned short* keyIntensity;
    const unsigned short* warpedDepth;
    const unsigned short* depth;
    const Flags* masks;
    short* photometric;  // null: the term is off
    short* residual;
    short* normalised;
};

void residualRowsPortable(const RowPointers& r, int from, int width, unsigned char rejectKey, short invalidResidual)
{
    if (r.photometric != nullptr)
        for (int x = from; x < width; ++x)
            r.photometric[x] = (r.referenceIntensity[x] == 0xFFFF || r.keyIntensity[x] == 0xFFFF)
                                   ? invalidResidual
                                   : static_cast<short>(static_cast<int>(r.referenceIntensity[x]) -
                                                        static_cast<int>(r.keyIntensity[x]));
    for (int x = from; x < width; ++x)
        r.residual[x] = static_cast<short>(static_cast<std::uint16_t>(r.warpedDepth[x] - r.depth[x]));
    for (int x = from; x < width; ++x) {
        if (r.depth[x] < kNearestUsableDepth || r.masks[x][1] == rejectKey) {
            r.normalised[x] = kNormalisedCap;
            continue;
        }
        const float v = std::fabs(static_cast<float>(r.residual[x])) * 500.0f / static_cast<float>(r.depth[x]);
        r.normalised[x] = static_cast<short>(std::min(250.0f, v));
    }
}

#if ORBEX_HAS_AVX2_PATHS
// Eight pixels at a time, the same integer and float operations per pixel:
// the 16-bit differences wrap as the casts of the portable form do, |r| 500 / d
// is one multiplication and one division in float, min(250, v) keeps v only
// below 250 (v is never NaN where it is kept: d >= 100 there), and the
// truncation to an integer is that of the cast. Excluded lanes divide by
// their own depth (0 gives inf or NaN) and are then replaced by the cap.
//
// The lanes also count for the scale estimate: a kept lane's normalised
// residual lies in 0 .. 250 (so its bin is itself, and two squares fit a
// 32-bit lane); a lane that is not kept counts in a bin of its own, and
// eight lanes without a kept one add nothing at all. Counts and squares
// are integers, so the order of the additions does not matter.
ORBEX_TARGET_AVX2 int residualRowsAvx2(const RowPointers& r, int width, unsigned char rejectKey,
                                       short invalidResidual, int (*bins)[kHistogramBins + 1], std::int64_t& counted,
                                       std::int64_t& squares)
{
    __m128i squareLanes = _mm_setzero_si128();
    int keptCount = 0;
    const __m128i allOnes = _mm_set1_epi16(-1);
    const __m128i invalid = _mm_set1_epi16(invalidResidual);
    const __m128i key = _mm_set1_epi16(rejectKey);
    const __m128i nearest = _mm_set1_epi16(static_cast<short>(kNearestUsableDepth));
    const __m128i cap = _mm_set1_epi16(kNormalisedCap);
    const __m128i uncounted = _mm_set1_epi16(kUncountedBin);
    const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 scale = _mm256_set1_ps(500.0f);
    const __m256 ceiling = _mm256_set1_ps(250.0f);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        if (r.photometric != nullptr) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.referenceIntensity + x));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.keyIntensity + x));
            const __m128i none = _mm_or_si128(_mm_cmpeq_epi16(a, allOnes), _mm_cmpeq_epi16(b, allOnes));
            const __m128i difference = _mm_sub_epi16(a, b);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(r.photometric + x),
                             _mm_blendv_epi8(difference, invalid, none));
        }
        const __m128i warped = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.warpedDepth + x));
        const __m128i depth = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.depth + x));
        const __m128i residual = _mm_sub_epi16(warped, depth);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(r.residual + x), residual);

        // Channel 1 is the high byte of each pixel's 16-bit word.
        const __m128i masks = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.masks + x));
        const __m128i rejected = _mm_cmpeq_epi16(_mm_srli_epi16(masks, 8), key);
        const __m128i usable = _mm_cmpeq_epi16(_mm_max_epu16(depth, nearest), depth);  // d >= 100
        const __m128i excluded = _mm_or_si128(rejected, _mm_andnot_si128(usable, allOnes));
        const __m256 a = _mm256_and_ps(_mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(residual)), absMask);
        const __m256 d = _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(depth));
        const __m256 v = _mm256_div_ps(_mm256_mul_ps(a, scale), d);
        const __m256 bounded = _mm256_min_ps(v, ceiling);
        const __m256i truncated = _mm256_cvttps_epi32(bounded);
        const __m128i packed =
            _mm_packs_epi32(_mm256_castsi256_si128(truncated), _mm256_extracti128_si256(truncated, 1));
        const __m128i normalised = _mm_blendv_epi8(packed, cap, excluded);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(r.normalised + x), normalised);

        const __m128i left = _mm_or_si128(rejected, _mm_cmpeq_epi16(normalised, invalid));
        const unsigned keptBits = ~static_cast<unsigned>(_mm_movemask_epi8(left)) & 0xFFFFu;
        if (keptBits == 0)
            continue;
        keptCount += __builtin_popcount(keptBits) / 2;
        const __m128i keptValue = _mm_andnot_si128(left, normalised);
        squareLanes = _mm_add_epi32(squareLanes, _mm_madd_epi16(keptValue, keptValue));
        // Every lane counts in a histogram of its own, without a branch per
        // lane (kept lanes come mixed with rejected ones) and without waiting
        // on another lane's increment of the same bin (most lanes fall in a
        // few bins); a lane that is not kept counts in the bin nobody reads.
        alignas(16) std::uint16_t binOfLane[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(binOfLane), _mm_blendv_epi8(normalised, uncounted, left));
#pragma GCC unroll 8
        for (int lane = 0; lane < 8; ++lane)
            ++bins[lane][binOfLane[lane]];
    }
    alignas(16) int lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), squareLanes);
    squares += static_cast<std::int64_t>(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
    counted += keptCount;
    return x;
}
#endif

// The occlusion count's and the scale estimate's tests per pixel, in the
// order of the pixels (the weighted count is a float sum).
struct RowCounter {
    const CVD::CountOcclusionsConfig* occlusions;
    bool weigh;
    unsigned char rejectKey;
    short invalidResidual;
    int* histogram;
    std::int64_t counted = 0, squares = 0;
    int plain = 0;
    float sum = 0.0f;
    int bins[kLaneHistograms][kHistogramBins + 1] = {};

    void countOccluded(const RowPointers& r, int x)
    {
        const CVD::CountOcclusionsConfig& config = *occlusions;
        const int side = config.negate ? -r.residual[x] : r.residual[x];
        if (r.masks[x][1] == config.key || r.normalised[x] <= config.minResidual || side <= 0)
            return;
        if (config.skipChannel0 && r.masks[x][0] == config.key)
            return;
        if (!weigh) {
            ++plain;
        } else if (r.depth[x] != 0) {
            float v = config.weightNumerator / static_cast<float>(r.depth[x]);
            if (config.squared)
                v = v * v;
            sum += std::min(config.weightCap, v);
        }
    }

    // The pixels before `from` are already in the histogram, the count and
    // the squares.
    void countRow(const RowPointers& r, int width, int from)
    {
        if (occlusions != nullptr) {
            int x = 0;
#if ORBEX_HAS_AVX2_PATHS
            if (CVD::simd::useAvx2())
                x = countOccludedAvx2(r, width);
#endif
            for (; x < width; ++x)
                countOccluded(r, x);
        }
        // Without branches: most rows mix rejected and kept pixels at random.
        // A rejected pixel adds 0 to its bin, the count and the squares.
        // Neighbouring pixels often fall in one bin (the cap, or 0): they
        // count into eight histograms by column, so that an increment does
        // not wait for the one before it. The counts are integers.
        for (int x = from; x < width; ++x) {
            const short n = r.normalised[x];
            const int kept = (r.masks[x][1] != rejectKey) & (n != invalidResidual);
            bins[x % kLaneHistograms][std::clamp<int>(n, 0, kHistogramBins - 1)] += kept;
            counted += kept;
            squares += static_cast<std::int64_t>(kept * (static_cast<int>(n) * n));
        }
    }

    void finishHistogram() const
    {
        for (int b = 0; b < kHistogramBins; ++b)
            for (int lane = 0; lane < kLaneHistograms; ++lane)
                histogram[b] += bins[lane][b];
    }

#if ORBEX_HAS_AVX2_PATHS
    // Eight pixels at a time are tested for the first conditions of the
    // portable test (not rejected, above the minimum, on the side counted);
    // only the pixels that pass are then counted by it, in their order, so
    // the weighted sum adds the same values in the same order.
    ORBEX_TARGET_AVX2 int countOccludedAvx2(const RowPointers& r, int width)
    {
        const CVD::CountOcclusionsConfig& config = *occlusions;
        const __m128i key = _mm_set1_epi16(config.key);
        const __m128i minimum = _mm_set1_epi16(static_cast<short>(std::clamp(config.minResidual, -32769, 32767)));
        const bool belowAll = config.minResidual < -32768;
        const __m128i zero = _mm_setzero_si128();
        int x = 0;
        for (; x + 8 <= width; x += 8) {
            const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.masks + x));
            const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.normalised + x));
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.residual + x));
            // -r > 0 exactly where r < 0 (r is widened before it is negated).
            const __m128i side = config.negate ? _mm_cmpgt_epi16(zero, v) : _mm_cmpgt_epi16(v, zero);
            const __m128i above = belowAll ? _mm_set1_epi16(-1) : _mm_cmpgt_epi16(n, minimum);
            const __m128i kept = _mm_andnot_si128(_mm_cmpeq_epi16(_mm_srli_epi16(m, 8), key), _mm_and_si128(above, side));
            unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(kept));
            while (bits != 0) {
                const int lane = __builtin_ctz(bits) / 2;
                bits &= ~(3u << (2 * lane));
                countOccluded(r, x + lane);
            }
        }
        return x;
    }
#endif
};

} // namespace

void warpedResidualPass(WarpedResidualImages& images, unsigned char rejectKey, short invalidResidual,
                        const CVD::CountOcclusionsConfig* occlusions, WarpedResidualCounts& counts)
{
    std::fill(counts.histogram, counts.histogram + CVD::kResidualHistogramEntries, 0);
    const CVD::ImageRef size = images.residual.size();
    const bool photometricOn = images.photometric.data() != nullptr;
    RowCounter counter{occlusions, occlusions != nullptr && (occlusions->weighted || occlusions->squared),
                       rejectKey, invalidResidual, counts.histogram};
#if ORBEX_HAS_AVX2_PATHS
    const bool avx2 = CVD::simd::useAvx2();
#endif
    for (int y = 0; y < size.y; ++y) {
        const RowPointers r{photometricOn ? CVD::rowOf(images.referenceIntensity, y) : nullptr,
                            photometricOn ? CVD::rowOf(images.keyIntensity, y) : nullptr,
                            CVD::rowOf(images.warpedDepth, y),
                            CVD::rowOf(images.depth, y),
                            CVD::rowOf(images.masks, y),
                            photometricOn ? CVD::rowOf(images.photometric, y) : nullptr,
                            CVD::rowOf(images.residual, y),
                            CVD::rowOf(images.normalised, y)};
        int done = 0;
#if ORBEX_HAS_AVX2_PATHS
        if (avx2)
            done = residualRowsAvx2(r, size.x, rejectKey, invalidResidual, counter.bins, counter.counted,
                                    counter.squares);
#endif
        residualRowsPortable(r, done, size.x, rejectKey, invalidResidual);
        counter.countRow(r, size.x, done);
    }
    counter.finishHistogram();
    counts.counted = counter.counted;
    counts.squares = counter.squares;
    counts.occluded = counter.weigh ? static_cast<int>(counter.sum + 0.5f) : counter.plain;
}

} // namespace rgbdAlign
