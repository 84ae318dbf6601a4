#include "imaging/HalfSampling.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/InternalError.h"
#include "imaging/CpuDispatch.h"
#include "imaging/OperationErrors.h"
#include "imaging/ImageRows.h"
#include "imaging/ParallelFrame.h"

namespace CVD {

namespace {

using namespace half_sampling_lines;

[[noreturn]] void raiseSizeError(const char* function, int reportLine, ImageRef first, ImageRef second)
{
    gs::raiseInternalError(GS_SCRAMBLED("Half-sampling images differ in size:"), GS_SCRAMBLED_SOURCE_FILE(),
                           function, reportLine, detail::sizesText(first, second));
}

// The source must hold every block the destination reads, offset included.
// The column offset is part of the test (the blocks start at column 2 ox),
// and a negative offset would read before the source.
void checkBlockSizes(ImageRef source, ImageRef destination, ImageRef offset, const char* function, int reportLine)
{
    const std::int64_t rowsNeeded = 2 * (static_cast<std::int64_t>(offset.y) + destination.y);
    const std::int64_t columnsNeeded = 2 * (static_cast<std::int64_t>(offset.x) + destination.x);
    if (offset.x < 0 || offset.y < 0 || source.y < rowsNeeded || source.x < columnsNeeded) {
        gs::raiseInternalError(GS_SCRAMBLED("Half-sampling source too small for destination and offset:"),
                               GS_SCRAMBLED_SOURCE_FILE(), function, reportLine,
                               detail::sizesText(source, destination, offset));
    }
}

void checkSameSize(ImageRef first, ImageRef second, const char* function, int reportLine)
{
    if (first != second)
        raiseSizeError(function, reportLine, first, second);
}

// The two source rows of destination row y, starting at the block of column 0.
template <typename T>
struct BlockRows {
    const T* top;
    const T* bottom;
};
template <typename T>
BlockRows<T> blockRows(const SubImage<T>& source, ImageRef offset, int y)
{
    const T* top = rowOf(source, 2 * (offset.y + y)) + 2 * offset.x;
    return BlockRows<T>{top, top + source.stride()};
}

// ---- discontinuity-clamped depth ----

struct ClampedThresholds {
    float unitsPerMetre;
    float inverseJump;
    int minJump;
    int maxJump;
};

// A pair of depths p, q whose difference is large against their product: the
// inverse depths differ by more than the threshold.
inline bool isRelativeJump(int difference, int p, int q, const ClampedThresholds& t)
{
    return static_cast<float>(difference) * t.unitsPerMetre >
           (static_cast<float>(p) * t.inverseJump) * static_cast<float>(q);
}

inline void sortPair(unsigned& low, unsigned& high)
{
    const unsigned a = std::min(low, high);
    high = std::max(low, high);
    low = a;
}

// Sorted position 1 for four valid depths, 2 for three or two, 3 for one:
// with the invalid value sorting first (callers pass 0), the lower median of
// the valid depths.
inline unsigned short medianOfValid(unsigned a, unsigned b, unsigned c, unsigned d, int valid)
{
    sortPair(a, b);
    sortPair(c, d);
    sortPair(a, c);
    sortPair(b, d);
    sortPair(b, c);
    const unsigned median = valid == 4 ? b : (valid == 1 ? d : c);
    return static_cast<unsigned short>(median);
}

// The median at a discontinuity, else the mean; the small-block test comes
// first because most blocks lie on one smooth surface.
inline unsigned short clampedBlockValue(int a, int b, int c, int d, const ClampedThresholds& t, int invalid)
{
    const int valid = (a != invalid) + (b != invalid) + (c != invalid) + (d != invalid);
    if (valid == 0)
        return static_cast<unsigned short>(invalid);
    const int top = std::abs(b - a);
    const int left = std::abs(c - a);
    const int bottom = std::abs(c - d);
    const int right = std::abs(b - d);
    const bool smallBlock = top < t.minJump && left < t.minJump && bottom < t.minJump && right < t.minJump;
    if (!smallBlock) {
        const bool largeJump = std::max(std::max(top, left), std::max(bottom, right)) > t.maxJump;
        if (largeJump || isRelativeJump(top, a, b, t) || isRelativeJump(left, a, c, t) ||
            isRelativeJump(bottom, d, c, t) || isRelativeJump(right, d, b, t))
            return medianOfValid(a, b, c, d, valid);
    }
    if (valid == 4)
        return static_cast<unsigned short>((a + b + c + d) >> 2);
    const int sum = (a != invalid ? a : 0) + (b != invalid ? b : 0) + (c != invalid ? c : 0) + (d != invalid ? d : 0);
    const std::uint64_t scaled = static_cast<std::uint64_t>(kDepthMeanReciprocals[valid]) * static_cast<unsigned>(sum);
    return static_cast<unsigned short>((scaled + 32767) >> 16);
}

#if ORBEX_HAS_AVX2_PATHS
// clampedBlockValue for eight blocks in 32-bit lanes, every case computed and
// the result chosen per lane: the same integer tests, the float products in
// the same order, the same sorting network, the partial means in 32 bits
// (for one to three samples S R[n] + 32767 stays below 2^32).
class ClampedBlocksAvx2 {
public:
    ORBEX_TARGET_AVX2 ClampedBlocksAvx2(const ClampedThresholds& t, int invalid)
        : unitsPerMetre(_mm256_set1_ps(t.unitsPerMetre)),
          inverseJump(_mm256_set1_ps(t.inverseJump)),
          minJump(_mm256_set1_epi32(t.minJump)),
          maxJump(_mm256_set1_epi32(t.maxJump)),
          invalidLanes(_mm256_set1_epi32(invalid))
    {
    }

    // Sixteen destination pixels from 32 columns of the two source rows.
    ORBEX_TARGET_AVX2 void sixteen(const unsigned short* top, const unsigned short* bottom,
                                   unsigned short* out) const
    {
        const __m256i first = eight(load(top), load(bottom));
        const __m256i second = eight(load(top + 16), load(bottom + 16));
        // 0..65535 in every lane: the unsigned saturation never clips.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_permute4x64_epi64(_mm256_packus_epi32(first, second), 0xD8));
    }

private:
    ORBEX_TARGET_AVX2 static __m256i load(const unsigned short* pixels)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
    }

    ORBEX_TARGET_AVX2 __m256i relativeJump(__m256i difference, __m256i p, __m256i q) const
    {
        const __m256 left = _mm256_mul_ps(_mm256_cvtepi32_ps(difference), unitsPerMetre);
        const __m256 right = _mm256_mul_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(p), inverseJump), _mm256_cvtepi32_ps(q));
        return _mm256_castps_si256(_mm256_cmp_ps(left, right, _CMP_GT_OQ));
    }

    ORBEX_TARGET_AVX2 static void sortPair(__m256i& low, __m256i& high)
    {
        const __m256i smaller = _mm256_min_epu32(low, high);
        high = _mm256_max_epu32(low, high);
        low = smaller;
    }

    ORBEX_TARGET_AVX2 __m256i eight(__m256i topPairs, __m256i bottomPairs) const
    {
        const __m256i lowHalves = _mm256_set1_epi32(0xFFFF);
        const __m256i a = _mm256_and_si256(topPairs, lowHalves);
        const __m256i b = _mm256_srli_epi32(topPairs, 16);
        const __m256i c = _mm256_and_si256(bottomPairs, lowHalves);
        const __m256i d = _mm256_srli_epi32(bottomPairs, 16);
        const __m256i invalidA = _mm256_cmpeq_epi32(a, invalidLanes);
        const __m256i invalidB = _mm256_cmpeq_epi32(b, invalidLanes);
        const __m256i invalidC = _mm256_cmpeq_epi32(c, invalidLanes);
        const __m256i invalidD = _mm256_cmpeq_epi32(d, invalidLanes);
        // Each invalid sample's mask is -1.
        const __m256i valid = _mm256_add_epi32(
            _mm256_set1_epi32(4),
            _mm256_add_epi32(_mm256_add_epi32(invalidA, invalidB), _mm256_add_epi32(invalidC, invalidD)));

        const __m256i topJump = _mm256_abs_epi32(_mm256_sub_epi32(b, a));
        const __m256i leftJump = _mm256_abs_epi32(_mm256_sub_epi32(c, a));
        const __m256i bottomJump = _mm256_abs_epi32(_mm256_sub_epi32(c, d));
        const __m256i rightJump = _mm256_abs_epi32(_mm256_sub_epi32(b, d));
        const __m256i smallBlock =
            _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(minJump, topJump), _mm256_cmpgt_epi32(minJump, leftJump)),
                             _mm256_and_si256(_mm256_cmpgt_epi32(minJump, bottomJump),
                                              _mm256_cmpgt_epi32(minJump, rightJump)));
        // Blocks of four valid samples on one smooth surface, the common
        // case, are their plain means.
        const __m256i four = _mm256_set1_epi32(4);
        const __m256i fullMean =
            _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(a, b), _mm256_add_epi32(c, d)), 2);
        const __m256i plain = _mm256_and_si256(smallBlock, _mm256_cmpeq_epi32(valid, four));
        if (_mm256_movemask_epi8(plain) == -1)
            return fullMean;
        const __m256i largestJump =
            _mm256_max_epi32(_mm256_max_epi32(topJump, leftJump), _mm256_max_epi32(bottomJump, rightJump));
        const __m256i jump = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpgt_epi32(largestJump, maxJump), relativeJump(topJump, a, b)),
            _mm256_or_si256(_mm256_or_si256(relativeJump(leftJump, a, c), relativeJump(bottomJump, d, c)),
                            relativeJump(rightJump, d, b)));
        const __m256i discontinuity = _mm256_andnot_si256(smallBlock, jump);

        const __m256i sumOfValid =
            _mm256_add_epi32(_mm256_add_epi32(_mm256_andnot_si256(invalidA, a), _mm256_andnot_si256(invalidB, b)),
                             _mm256_add_epi32(_mm256_andnot_si256(invalidC, c), _mm256_andnot_si256(invalidD, d)));
        const __m256i reciprocal = _mm256_permutevar8x32_epi32(
            _mm256_setr_epi32(0, static_cast<int>(kDepthMeanReciprocals[1]), static_cast<int>(kDepthMeanReciprocals[2]),
                              static_cast<int>(kDepthMeanReciprocals[3]), 0, 0, 0, 0),
            valid);
        const __m256i partialMean = _mm256_srli_epi32(
            _mm256_add_epi32(_mm256_mullo_epi32(sumOfValid, reciprocal), _mm256_set1_epi32(32767)), 16);
        const __m256i mean = _mm256_blendv_epi8(partialMean, fullMean, _mm256_cmpeq_epi32(valid, four));

        __m256i s0 = a;
        __m256i s1 = b;
        __m256i s2 = c;
        __m256i s3 = d;
        sortPair(s0, s1);
        sortPair(s2, s3);
        sortPair(s0, s2);
        sortPair(s1, s3);
        sortPair(s1, s2);
        const __m256i median = _mm256_blendv_epi8(
            _mm256_blendv_epi8(s2, s3, _mm256_cmpeq_epi32(valid, _mm256_set1_epi32(1))), s1,
            _mm256_cmpeq_epi32(valid, four));

        const __m256i value = _mm256_blendv_epi8(mean, median, discontinuity);
        return _mm256_blendv_epi8(value, invalidLanes, _mm256_cmpeq_epi32(valid, _mm256_setzero_si256()));
    }

    const __m256 unitsPerMetre;
    const __m256 inverseJump;
    const __m256i minJump;
    const __m256i maxJump;
    const __m256i invalidLanes;
};

ORBEX_TARGET_AVX2 int clampedRowAvx2(const ClampedBlocksAvx2& blocks, const unsigned short* top,
                                     const unsigned short* bottom, unsigned short* out, int width)
{
    int x = 0;
    for (; x + 16 <= width; x += 16)
        blocks.sixteen(top + 2 * x, bottom + 2 * x, out + x);
    return x;
}

ORBEX_TARGET_AVX2 void clampedRowsAvx2(const SubImage<unsigned short>& source, const ClampedThresholds& thresholds,
                                       int invalid, SubImage<unsigned short>& destination, ImageRef offset)
{
    const ClampedBlocksAvx2 blocks(thresholds, invalid);
    const int width = destination.size().x;
    for (int y = 0; y < destination.size().y; ++y) {
        const BlockRows<unsigned short> rows = blockRows(source, offset, y);
        unsigned short* out = rowOf(destination, y);
        for (int x = clampedRowAvx2(blocks, rows.top, rows.bottom, out, width); x < width; ++x) {
            out[x] = clampedBlockValue(rows.top[2 * x], rows.top[2 * x + 1], rows.bottom[2 * x],
                                       rows.bottom[2 * x + 1], thresholds, invalid);
        }
    }
}
#endif

void clampedRows(const SubImage<unsigned short>& source, const ClampedThresholds& thresholds, int invalid,
                 SubImage<unsigned short>& destination, ImageRef offset)
{
#if ORBEX_HAS_AVX2_PATHS
    if (simd::useAvx2())
        return clampedRowsAvx2(source, thresholds, invalid, destination, offset);
#endif
    const int width = destination.size().x;
    for (int y = 0; y < destination.size().y; ++y) {
        const BlockRows<unsigned short> rows = blockRows(source, offset, y);
        unsigned short* out = rowOf(destination, y);
        for (int x = 0; x < width; ++x) {
            out[x] = clampedBlockValue(rows.top[2 * x], rows.top[2 * x + 1], rows.bottom[2 * x],
                                       rows.bottom[2 * x + 1], thresholds, invalid);
        }
    }
}

// ---- weighted and counted depth ----

struct WeightedValue {
    unsigned short depth;
    unsigned int weight;
};

// Sums in 64 bits: four weights of up to 2^32 - 1, each times a depth of up
// to 65535, overflow 32 bits long before a mean stops making sense. Where 32
// bits do not overflow the result is the same float mean.
inline WeightedValue weightedBlockValue(const unsigned short depths[4], const unsigned int weights[4], int invalid)
{
    std::uint64_t weightSum = 0;
    std::uint64_t weightedDepthSum = 0;
    int valid = 0;
    for (int i = 0; i < 4; ++i) {
        if (depths[i] == invalid)
            continue;
        ++valid;
        weightSum += weights[i];
        weightedDepthSum += static_cast<std::uint64_t>(weights[i]) * depths[i];
    }
    if (valid == 0)
        return WeightedValue{static_cast<unsigned short>(invalid), 0};
    unsigned short depth = 0;
    if (weightSum != 0) {
        const float mean = static_cast<float>(weightedDepthSum) / static_cast<float>(weightSum);
        depth = static_cast<unsigned short>(static_cast<int>(mean + 0.5f));
    }
    const unsigned int weight = static_cast<unsigned int>(
        std::min<std::uint64_t>(weightSum, std::numeric_limits<unsigned int>::max()));
    return WeightedValue{depth, weight};
}

inline WeightedValue countedBlockValue(const unsigned short depths[4], int invalid)
{
    float sum = 0.0f;
    int valid = 0;
    for (int i = 0; i < 4; ++i) {
        if (depths[i] == invalid)
            continue;
        ++valid;
        sum += static_cast<float>(depths[i]);
    }
    if (valid == 0)
        return WeightedValue{static_cast<unsigned short>(invalid), 0};
    const float mean = sum / static_cast<float>(valid);
    return WeightedValue{static_cast<unsigned short>(static_cast<int>(mean + 0.5f)), static_cast<unsigned>(valid)};
}

// ---- box means ----

// Box mean of every byte channel of pixels `Channels` bytes wide; `order`
// maps destination channel i to source channel order[i].
template <int SourceChannels, int DestinationChannels>
void boxMeanRow(const unsigned char* top, const unsigned char* bottom, unsigned char* out, int width,
                const int (&order)[DestinationChannels])
{
    for (int x = 0; x < width; ++x) {
        const int left = 2 * x * SourceChannels;
        const int right = left + SourceChannels;
        for (int i = 0; i < DestinationChannels; ++i) {
            const int c = order[i];
            out[x * DestinationChannels + i] =
                static_cast<unsigned char>((top[left + c] + top[right + c] + bottom[left + c] + bottom[right + c]) >> 2);
        }
    }
}

template <typename S, typename D, int SourceChannels, int DestinationChannels>
void boxMeanRows(const SubImage<S>& source, SubImage<D>& destination, ImageRef offset,
                 const int (&order)[DestinationChannels])
{
    static_assert(sizeof(S) == SourceChannels && sizeof(D) == DestinationChannels, "pixels of byte channels");
    for (int y = 0; y < destination.size().y; ++y) {
        const BlockRows<S> rows = blockRows(source, offset, y);
        boxMeanRow<SourceChannels, DestinationChannels>(reinterpret_cast<const unsigned char*>(rows.top),
                                                        reinterpret_cast<const unsigned char*>(rows.bottom),
                                                        reinterpret_cast<unsigned char*>(rowOf(destination, y)),
                                                        destination.size().x, order);
    }
}

template <typename T>
struct BoxMeanOf;
template <>
struct BoxMeanOf<unsigned char> {
    static constexpr int kLine = kGreySizes;
    static constexpr int kOrder[1] = {0};
};
template <>
struct BoxMeanOf<Rgb<unsigned char>> {
    static constexpr int kLine = kRgbSizes;
    static constexpr int kOrder[3] = {0, 1, 2};
};
template <>
struct BoxMeanOf<Rgba<unsigned char>> {
    static constexpr int kLine = kRgbaSizes;
    static constexpr int kOrder[4] = {0, 1, 2, 3};
};

// Bgrx holds blue, green, red: red is source byte 2.
constexpr int kBgrxToRgbOrder[3] = {2, 1, 0};

} // namespace

void halfSampleDiscontinuityClamped(const SubImage<unsigned short>& source, const ClampedDiscontinuityParams& params,
                                    unsigned short invalidValue, SubImage<unsigned short>& destination,
                                    ImageRef offset, std::uint8_t parts, ThreadPool* pool)
{
    checkBlockSizes(source.size(), destination.size(), offset, __func__, kClampedSizes);
    if (runsInParallel(parts, pool)) {
        return frame::runInStripes(&halfSampleDiscontinuityClamped, parts, *pool, source, params, invalidValue,
                                   frame::cut(destination), frame::stripeOffset(offset), frame::onePart, pool);
    }
    const ClampedThresholds thresholds{params.depthUnitsPerMetre, params.inverseDepthJump,
                                       static_cast<int>(params.minJump), static_cast<int>(params.maxJump)};
    clampedRows(source, thresholds, invalidValue, destination, offset);
}

void halfSampleDepthWeighted(const SubImage<unsigned short>& source, const SubImage<unsigned int>& weights,
                             unsigned short invalidValue, SubImage<unsigned short>& destination,
                             SubImage<unsigned int>& destinationWeights, ImageRef offset, std::uint8_t parts,
                             ThreadPool* pool)
{
    // The pairs are checked in the serial body too: a smaller weight image
    // would be read, a smaller destination weight image written, out of bounds.
    checkSameSize(source.size(), weights.size(), __func__, kWeightedSourceAndWeights);
    checkSameSize(destination.size(), destinationWeights.size(), __func__, kWeightedDestinationAndWeights);
    checkBlockSizes(source.size(), destination.size(), offset, __func__, kWeightedSizes);
    if (runsInParallel(parts, pool)) {
        return frame::runInStripes(&halfSampleDepthWeighted, parts, *pool, source, weights, invalidValue,
                                   frame::cut(destination), frame::cut(destinationWeights),
                                   frame::stripeOffset(offset), frame::onePart, pool);
    }
    for (int y = 0; y < destination.size().y; ++y) {
        const BlockRows<unsigned short> depthRows = blockRows(source, offset, y);
        const BlockRows<unsigned int> weightRows = blockRows(weights, offset, y);
        unsigned short* out = rowOf(destination, y);
        unsigned int* outWeights = rowOf(destinationWeights, y);
        for (int x = 0; x < destination.size().x; ++x) {
            const unsigned short depths[4] = {depthRows.top[2 * x], depthRows.top[2 * x + 1],
                                              depthRows.bottom[2 * x], depthRows.bottom[2 * x + 1]};
            const unsigned int blockWeights[4] = {weightRows.top[2 * x], weightRows.top[2 * x + 1],
                                                  weightRows.bottom[2 * x], weightRows.bottom[2 * x + 1]};
            const WeightedValue value = weightedBlockValue(depths, blockWeights, invalidValue);
            out[x] = value.depth;
            outWeights[x] = value.weight;
        }
    }
}

void halfSampleDepthCounted(const SubImage<unsigned short>& source, unsigned short invalidValue,
                            SubImage<unsigned short>& destination, SubImage<unsigned int>& counts, ImageRef offset,
                            std::uint8_t parts, ThreadPool* pool)
{
    checkSameSize(destination.size(), counts.size(), __func__, kCountedDestinationAndCounts);
    checkBlockSizes(source.size(), destination.size(), offset, __func__, kCountedSizes);
    if (runsInParallel(parts, pool)) {
        return frame::runInStripes(&halfSampleDepthCounted, parts, *pool, source, invalidValue,
                                   frame::cut(destination), frame::cut(counts), frame::stripeOffset(offset),
                                   frame::onePart, pool);
    }
    for (int y = 0; y < destination.size().y; ++y) {
        const BlockRows<unsigned short> rows = blockRows(source, offset, y);
        unsigned short* out = rowOf(destination, y);
        unsigned int* outCounts = rowOf(counts, y);
        for (int x = 0; x < destination.size().x; ++x) {
            const unsigned short depths[4] = {rows.top[2 * x], rows.top[2 * x + 1], rows.bottom[2 * x],
                                              rows.bottom[2 * x + 1]};
            const WeightedValue value = countedBlockValue(depths, invalidValue);
            out[x] = value.depth;
            outCounts[x] = value.weight;
        }
    }
}

template <typename T>
void halfSample(const SubImage<T>& source, SubImage<T>& destination, ImageRef offset, std::uint8_t parts,
                ThreadPool* pool)
{
    checkBlockSizes(source.size(), destination.size(), offset, __func__, BoxMeanOf<T>::kLine);
    if (runsInParallel(parts, pool)) {
        return frame::runInStripes(&halfSample<T>, parts, *pool, source, frame::cut(destination),
                                   frame::stripeOffset(offset), frame::onePart, pool);
    }
    boxMeanRows<T, T, sizeof(T), sizeof(T)>(source, destination, offset, BoxMeanOf<T>::kOrder);
}

template void halfSample<unsigned char>(const SubImage<unsigned char>&, SubImage<unsigned char>&, ImageRef,
                                        std::uint8_t, ThreadPool*);
template void halfSample<Rgb<unsigned char>>(const SubImage<Rgb<unsigned char>>&, SubImage<Rgb<unsigned char>>&,
                                             ImageRef, std::uint8_t, ThreadPool*);
template void halfSample<Rgba<unsigned char>>(const SubImage<Rgba<unsigned char>>&, SubImage<Rgba<unsigned char>>&,
                                              ImageRef, std::uint8_t, ThreadPool*);

void halfSampleBgrxToRgb(const SubImage<Bgrx<unsigned char>>& source, SubImage<Rgb<unsigned char>>& destination,
                         ImageRef offset, std::uint8_t parts, ThreadPool* pool)
{
    checkBlockSizes(source.size(), destination.size(), offset, __func__, kBgrxToRgbSizes);
    if (runsInParallel(parts, pool)) {
        return frame::runInStripes(&halfSampleBgrxToRgb, parts, *pool, source, frame::cut(destination),
                                   frame::stripeOffset(offset), frame::onePart, pool);
    }
    boxMeanRows<Bgrx<unsigned char>, Rgb<unsigned char>, 4, 3>(source, destination, offset, kBgrxToRgbOrder);
}

} // namespace CVD
