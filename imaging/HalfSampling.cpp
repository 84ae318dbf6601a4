#include "imaging/HalfSampling.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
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

// The vector paths' range test: the two samples spanning a block's range
// are at most two steps apart, so a range above twice maxJump means a step
// above maxJump. Held below 2^15 for signed comparisons; the paths use it
// only where twice maxJump is.
inline short largeRangeLimit(const ClampedThresholds& t)
{
    return static_cast<short>(std::min(2 * std::clamp(t.maxJump, 0, 0xFFFF), 0x7FFF));
}

#if ORBEX_HAS_AVX2_PATHS
// clampedBlockValue for sixteen blocks in 16-bit lanes: the integer tests,
// the sorting network and the four-sample mean fit 16 bits exactly. Only the
// relative-jump products (float, same order of operations) and the partial
// means of one to three samples (S R[n] + 32767 stays below 2^32) need 32-bit
// lanes, and they are computed only when a lane of the group needs them:
// most blocks lie on one smooth surface, and most of the rest have a jump
// above maxJump (a hole beside a depth is one).
//
// The lanes hold the blocks in the order packus_epi32 leaves them; every
// step is per lane, and the 32-bit excursions unpack and pack back within
// each 128-bit half, so only the final store restores the column order.
class ClampedBlocksAvx2 {
public:
    ORBEX_TARGET_AVX2 ClampedBlocksAvx2(const ClampedThresholds& t, int invalid)
        : unitsPerMetre(_mm256_set1_ps(t.unitsPerMetre)),
          inverseJump(_mm256_set1_ps(t.inverseJump)),
          invalidLanes(_mm256_set1_epi16(static_cast<short>(invalid))),
          // |difference| < minJump as |difference| <= minJump - 1.
          smallLimit(_mm256_set1_epi16(static_cast<short>(std::clamp(t.minJump - 1, 0, 0xFFFF)))),
          largeLimit(_mm256_set1_epi16(static_cast<short>(std::clamp(t.maxJump, 0, 0xFFFF)))),
          largeRange(_mm256_set1_epi16(largeRangeLimit(t))),
          smallLimitValue(std::clamp(t.minJump - 1, 0, 0xFFFF)),
          largeLimitValue(std::clamp(t.maxJump, 0, 0xFFFF)),
          neverSmall(t.minJump <= 0),
          alwaysLarge(t.maxJump < 0),
          neverLarge(t.maxJump >= 0xFFFF)
    {
    }

    // Sixteen destination pixels from 32 columns of the two source rows.
    [[gnu::noinline]] ORBEX_TARGET_AVX2 void sixteen(const unsigned short* top, const unsigned short* bottom, unsigned short* out) const
    {
        storeInColumnOrder(out, value(load(top, bottom)));
    }

    // Whether sixteenZeroInvalid() applies: invalid depths of 0, which every
    // caller of the pyramids uses, and thresholds that leave both tests open,
    // a small block never being a large one, a large step below 2^15 and a
    // small one below 2^14.
    bool zeroInvalidApplies(int invalid) const
    {
        return invalid == 0 && !neverSmall && !alwaysLarge && smallLimitValue <= largeLimitValue &&
               largeLimitValue < 0x7FFF && 4 * smallLimitValue < 0x10000;
    }

    // Whether sixteenZeroInvalid<true>() applies: as sixteenZeroInvalid(),
    // with twice the large step below 2^15.
    bool rangeApplies(int invalid) const { return zeroInvalidApplies(invalid) && 2 * largeLimitValue < 0x7FFF; }

    // sixteen() for invalid depths of 0 and open thresholds, on groups where
    // every block is small without holes or large: false (nothing written)
    // where a block needs the float test or a partial mean, which sixteen()
    // then gives. Nothing is live across that call, so the common path keeps
    // its values in registers. Zero sorts first, so the sorted samples tell
    // how many are valid and no per-sample masks are needed.
    //
    // With kByRange the blocks are first told apart by their range: a
    // block's largest step lies between half its range and its range (see
    // largeRangeLimit), so a range below minJump makes it small, one above
    // twice maxJump large. Blocks on one surface and blocks beside a hole or
    // across an edge fall on either side; only groups with a block in
    // between need the four steps of each block.
    template <bool kByRange>
    ORBEX_TARGET_AVX2 bool sixteenZeroInvalid(const unsigned short* top, const unsigned short* bottom,
                                              unsigned short* out) const
    {
        const Block s = deinterleaved(top, bottom);
        const SortedPairs p = sortedPairs(s);
        const __m256i lowest = _mm256_min_epu16(p.topLow, p.bottomLow);
        const __m256i highest = _mm256_max_epu16(p.topHigh, p.bottomHigh);
        const __m256i anyInvalid = isZero(lowest);
        // Small blocks with a hole beside a depth need a partial mean (inside
        // a hole the mean of four is the 0 due).
        const __m256i partly = partlyValid(highest, anyInvalid);
        __m256i large;
        if (!(kByRange && decided(clampedToSigned(_mm256_sub_epi16(highest, lowest)), largeRange, partly, large)) &&
            !decided(largestStep(s, p), largeLimit, partly, large))
            return false;
        storeInColumnOrder(out, meanOrMedian(p, lowest, highest, anyInvalid, large));
        return true;
    }

private:
    struct Block {
        __m256i a, b, c, d;
    };

    // The first stage of the sorting network: the top and the bottom pair
    // in order.
    struct SortedPairs {
        __m256i topLow, topHigh, bottomLow, bottomHigh;
    };

    ORBEX_TARGET_AVX2 static SortedPairs sortedPairs(const Block& s)
    {
        return {_mm256_min_epu16(s.a, s.b), _mm256_max_epu16(s.a, s.b), _mm256_min_epu16(s.c, s.d),
                _mm256_max_epu16(s.c, s.d)};
    }

    // Whether every block is small without a hole beside a depth (`partly`
    // zero) or large, by a measure of its steps held below 2^15 that is
    // below minJump for small blocks and above `largeAbove` for large ones
    // (marked in `large`). Small blocks lie within the not-large ones;
    // not-large blocks that are not small need the float test.
    ORBEX_TARGET_AVX2 bool decided(__m256i measure, __m256i largeAbove, __m256i partly, __m256i& large) const
    {
        const __m256i notSmall = _mm256_cmpgt_epi16(measure, smallLimit);
        large = _mm256_cmpgt_epi16(measure, largeAbove);
        return _mm256_testc_si256(large, _mm256_or_si256(notSmall, partly));
    }

    // The largest of the four steps, held below 2^15; the sorted pairs give
    // the top and bottom steps in one subtraction.
    ORBEX_TARGET_AVX2 static __m256i largestStep(const Block& s, const SortedPairs& p)
    {
        const __m256i topStep = _mm256_sub_epi16(p.topHigh, p.topLow);
        const __m256i bottomStep = _mm256_sub_epi16(p.bottomHigh, p.bottomLow);
        return clampedToSigned(_mm256_max_epu16(_mm256_max_epu16(topStep, bottomStep),
                                                _mm256_max_epu16(absoluteDifference(s.c, s.a),
                                                                 absoluteDifference(s.b, s.d))));
    }

    // Steps held below 2^15 for the signed comparisons (both limits are).
    ORBEX_TARGET_AVX2 static __m256i clampedToSigned(__m256i step)
    {
        return _mm256_min_epu16(step, _mm256_set1_epi16(0x7FFF));
    }

    // Non-zero in the blocks with a hole beside a depth: the highest sample
    // where the lowest is a hole.
    ORBEX_TARGET_AVX2 static __m256i partlyValid(__m256i highest, __m256i anyInvalid)
    {
        return _mm256_min_epu16(highest, anyInvalid);
    }

    // The value of blocks that are small without holes or large (`large`
    // marks them), from the rest of the sorting network.
    ORBEX_TARGET_AVX2 static __m256i meanOrMedian(const SortedPairs& p, __m256i lowest, __m256i highest,
                                                  __m256i anyInvalid, __m256i large)
    {
        const __m256i middleLow = _mm256_max_epu16(p.topLow, p.bottomLow);
        const __m256i middleHigh = _mm256_min_epu16(p.topHigh, p.bottomHigh);
        const __m256i second = _mm256_min_epu16(middleLow, middleHigh);
        const __m256i third = _mm256_max_epu16(middleLow, middleHigh);
        // Four valid: the second; three or two: the third; one: the highest.
        // As maxima of masked samples (each choice is at least the one it
        // replaces), which cost less than blends.
        const __m256i lowestValid = _mm256_max_epu16(third, _mm256_and_si256(highest, isZero(third)));
        const __m256i median = _mm256_max_epu16(second, _mm256_and_si256(anyInvalid, lowestValid));
        // The mean is kept for small blocks only, whose samples exceed the
        // lowest by less than 2^16 in all.
        const __m256i excess = _mm256_add_epi16(_mm256_sub_epi16(highest, lowest),
                                                _mm256_add_epi16(_mm256_sub_epi16(middleLow, lowest),
                                                                 _mm256_sub_epi16(middleHigh, lowest)));
        const __m256i mean = _mm256_add_epi16(lowest, _mm256_srli_epi16(excess, 2));
        return _mm256_blendv_epi8(mean, median, large);
    }

    // The lanes hold the blocks in packus order: one permutation restores
    // the columns.
    ORBEX_TARGET_AVX2 static void storeInColumnOrder(unsigned short* out, __m256i blocks)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute4x64_epi64(blocks, 0xD8));
    }

    // The samples a, b (top row) and c, d (bottom row) of sixteen blocks, in
    // the lane order packus_epi32 would leave them: one shuffle per load
    // gathers each 128-bit half's even and odd samples, an unpack joins two.
    ORBEX_TARGET_AVX2 static Block deinterleaved(const unsigned short* top, const unsigned short* bottom)
    {
        const __m256i evenThenOdd =
            _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15, 0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7,
                             10, 11, 14, 15);
        const __m256i top0 = _mm256_shuffle_epi8(loadRaw(top), evenThenOdd);
        const __m256i top1 = _mm256_shuffle_epi8(loadRaw(top + 16), evenThenOdd);
        const __m256i bottom0 = _mm256_shuffle_epi8(loadRaw(bottom), evenThenOdd);
        const __m256i bottom1 = _mm256_shuffle_epi8(loadRaw(bottom + 16), evenThenOdd);
        return {_mm256_unpacklo_epi64(top0, top1), _mm256_unpackhi_epi64(top0, top1),
                _mm256_unpacklo_epi64(bottom0, bottom1), _mm256_unpackhi_epi64(bottom0, bottom1)};
    }

    ORBEX_TARGET_AVX2 static __m256i evenSamples(const unsigned short* pixels)
    {
        const __m256i lowHalves = _mm256_set1_epi32(0xFFFF);
        return _mm256_packus_epi32(_mm256_and_si256(loadRaw(pixels), lowHalves),
                                   _mm256_and_si256(loadRaw(pixels + 16), lowHalves));
    }

    ORBEX_TARGET_AVX2 static __m256i oddSamples(const unsigned short* pixels)
    {
        return _mm256_packus_epi32(_mm256_srli_epi32(loadRaw(pixels), 16), _mm256_srli_epi32(loadRaw(pixels + 16), 16));
    }

    ORBEX_TARGET_AVX2 static __m256i loadRaw(const unsigned short* pixels)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
    }

    ORBEX_TARGET_AVX2 static Block load(const unsigned short* top, const unsigned short* bottom)
    {
        return {evenSamples(top), oddSamples(top), evenSamples(bottom), oddSamples(bottom)};
    }

    ORBEX_TARGET_AVX2 static __m256i absoluteDifference(__m256i p, __m256i q)
    {
        return _mm256_or_si256(_mm256_subs_epu16(p, q), _mm256_subs_epu16(q, p));
    }

    ORBEX_TARGET_AVX2 static __m256i isZero(__m256i v) { return _mm256_cmpeq_epi16(v, _mm256_setzero_si256()); }

    // floor((a + b + c + d) / 4) without leaving 16 bits: the quarters of the
    // samples plus a quarter of their remainders.
    ORBEX_TARGET_AVX2 static __m256i meanOfFour(const Block& s)
    {
        const __m256i three = _mm256_set1_epi16(3);
        const __m256i quarters = _mm256_add_epi16(_mm256_add_epi16(_mm256_srli_epi16(s.a, 2), _mm256_srli_epi16(s.b, 2)),
                                                  _mm256_add_epi16(_mm256_srli_epi16(s.c, 2), _mm256_srli_epi16(s.d, 2)));
        const __m256i remainders =
            _mm256_add_epi16(_mm256_add_epi16(_mm256_and_si256(s.a, three), _mm256_and_si256(s.b, three)),
                             _mm256_add_epi16(_mm256_and_si256(s.c, three), _mm256_and_si256(s.d, three)));
        return _mm256_add_epi16(quarters, _mm256_srli_epi16(remainders, 2));
    }

    ORBEX_TARGET_AVX2 static void sortPair(__m256i& low, __m256i& high)
    {
        const __m256i smaller = _mm256_min_epu16(low, high);
        high = _mm256_max_epu16(low, high);
        low = smaller;
    }

    // The lower median of the valid samples (see medianOfValid).
    ORBEX_TARGET_AVX2 static __m256i median(const Block& s, __m256i validCount)
    {
        __m256i s0 = s.a, s1 = s.b, s2 = s.c, s3 = s.d;
        sortPair(s0, s1);
        sortPair(s2, s3);
        sortPair(s0, s2);
        sortPair(s1, s3);
        sortPair(s1, s2);
        const __m256i one = _mm256_cmpeq_epi16(validCount, _mm256_set1_epi16(1));
        const __m256i four = _mm256_cmpeq_epi16(validCount, _mm256_set1_epi16(4));
        return _mm256_blendv_epi8(_mm256_blendv_epi8(s2, s3, one), s1, four);
    }

    // Lanes 0-3 and 4-7 of each 128-bit half widened to 32 bits.
    ORBEX_TARGET_AVX2 static __m256i lowWide(__m256i v) { return _mm256_unpacklo_epi16(v, _mm256_setzero_si256()); }
    ORBEX_TARGET_AVX2 static __m256i highWide(__m256i v) { return _mm256_unpackhi_epi16(v, _mm256_setzero_si256()); }

    ORBEX_TARGET_AVX2 __m256i relativeJump(__m256i difference, __m256i p, __m256i q) const
    {
        const __m256 left = _mm256_mul_ps(_mm256_cvtepi32_ps(difference), unitsPerMetre);
        const __m256 right = _mm256_mul_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(p), inverseJump), _mm256_cvtepi32_ps(q));
        return _mm256_castps_si256(_mm256_cmp_ps(left, right, _CMP_GT_OQ));
    }

    template <__m256i (*widen)(__m256i)>
    ORBEX_TARGET_AVX2 __m256i relativeJumpsWide(const Block& s, const Block& jumps) const
    {
        const __m256i a = widen(s.a), b = widen(s.b), c = widen(s.c), d = widen(s.d);
        return _mm256_or_si256(_mm256_or_si256(relativeJump(widen(jumps.a), a, b), relativeJump(widen(jumps.b), a, c)),
                               _mm256_or_si256(relativeJump(widen(jumps.c), d, c), relativeJump(widen(jumps.d), d, b)));
    }

    // The top, left, bottom and right differences.
    ORBEX_TARGET_AVX2 static Block jumpsOf(const Block& s)
    {
        return {absoluteDifference(s.b, s.a), absoluteDifference(s.c, s.a), absoluteDifference(s.c, s.d),
                absoluteDifference(s.b, s.d)};
    }

    ORBEX_TARGET_AVX2 Block invalidOf(const Block& s) const
    {
        return {_mm256_cmpeq_epi16(s.a, invalidLanes), _mm256_cmpeq_epi16(s.b, invalidLanes),
                _mm256_cmpeq_epi16(s.c, invalidLanes), _mm256_cmpeq_epi16(s.d, invalidLanes)};
    }

    // The rare paths recompute differences and masks: keeping them live
    // through the common path would spill registers.
    ORBEX_TARGET_AVX2 __m256i relativeJumps(const Block& s) const
    {
        const Block jumps = jumpsOf(s);
        return _mm256_packs_epi32(relativeJumpsWide<lowWide>(s, jumps), relativeJumpsWide<highWide>(s, jumps));
    }

    template <__m256i (*widen)(__m256i)>
    ORBEX_TARGET_AVX2 static __m256i partialMeanWide(const Block& valid, __m256i validCount)
    {
        const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(widen(valid.a), widen(valid.b)),
                                             _mm256_add_epi32(widen(valid.c), widen(valid.d)));
        const __m256i reciprocal = _mm256_permutevar8x32_epi32(
            _mm256_setr_epi32(0, static_cast<int>(kDepthMeanReciprocals[1]), static_cast<int>(kDepthMeanReciprocals[2]),
                              static_cast<int>(kDepthMeanReciprocals[3]), 0, 0, 0, 0),
            widen(validCount));
        return _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(sum, reciprocal), _mm256_set1_epi32(32767)), 16);
    }

    ORBEX_TARGET_AVX2 __m256i validCountOf(const Block& s) const
    {
        // Each invalid sample's mask is -1.
        const Block invalid = invalidOf(s);
        return _mm256_add_epi16(_mm256_set1_epi16(4), _mm256_add_epi16(_mm256_add_epi16(invalid.a, invalid.b),
                                                                       _mm256_add_epi16(invalid.c, invalid.d)));
    }

    // Rounded means of the valid samples of blocks with one to three of them.
    ORBEX_TARGET_AVX2 __m256i partialMean(const Block& s, __m256i validCount) const
    {
        const Block invalid = invalidOf(s);
        const Block valid{_mm256_andnot_si256(invalid.a, s.a), _mm256_andnot_si256(invalid.b, s.b),
                          _mm256_andnot_si256(invalid.c, s.c), _mm256_andnot_si256(invalid.d, s.d)};
        return _mm256_packus_epi32(partialMeanWide<lowWide>(valid, validCount),
                                   partialMeanWide<highWide>(valid, validCount));
    }

    ORBEX_TARGET_AVX2 __m256i value(const Block& s) const
    {
        const __m256i allLanes = _mm256_set1_epi16(-1);
        __m256i anyInvalid;
        {
            const Block invalid = invalidOf(s);
            anyInvalid = _mm256_or_si256(_mm256_or_si256(invalid.a, invalid.b), _mm256_or_si256(invalid.c, invalid.d));
        }
        const __m256i validCount = validCountOf(s);
        __m256i largest;
        {
            const Block jumps = jumpsOf(s);
            largest = _mm256_max_epu16(_mm256_max_epu16(jumps.a, jumps.b), _mm256_max_epu16(jumps.c, jumps.d));
        }
        const __m256i small = neverSmall ? _mm256_setzero_si256() : isZero(_mm256_subs_epu16(largest, smallLimit));
        const __m256i large = alwaysLarge  ? allLanes
                              : neverLarge ? _mm256_setzero_si256()
                                           : _mm256_andnot_si256(isZero(_mm256_subs_epu16(largest, largeLimit)), allLanes);
        // No early exit for groups of plain blocks: a few holes make that
        // branch a coin toss, dearer than the median of every group.
        __m256i jump = large;
        const __m256i undecided = _mm256_andnot_si256(_mm256_or_si256(small, large), allLanes);
        if (!_mm256_testz_si256(undecided, undecided))
            jump = _mm256_or_si256(jump, relativeJumps(s));
        const __m256i discontinuity = _mm256_andnot_si256(small, jump);

        __m256i mean = meanOfFour(s);
        const __m256i needsPartial = _mm256_andnot_si256(discontinuity, anyInvalid);
        if (!_mm256_testz_si256(needsPartial, needsPartial))
            mean = _mm256_blendv_epi8(mean, partialMean(s, validCount), anyInvalid);

        const __m256i result = _mm256_blendv_epi8(mean, median(s, validCount), discontinuity);
        return _mm256_blendv_epi8(result, invalidLanes, isZero(validCount));
    }

    const __m256 unitsPerMetre;
    const __m256 inverseJump;
    const __m256i invalidLanes;
    const __m256i smallLimit;
    const __m256i largeLimit;
    const __m256i largeRange;
    const int smallLimitValue;
    const int largeLimitValue;
    const bool neverSmall;
    const bool alwaysLarge;
    const bool neverLarge;
};

ORBEX_TARGET_AVX2 int clampedRowAvx2(const ClampedBlocksAvx2& blocks, const unsigned short* top,
                                     const unsigned short* bottom, unsigned short* out, int width, bool zeroInvalid,
                                     bool byRange)
{
    int x = 0;
    if (byRange) {
        for (; x + 16 <= width; x += 16)
            if (!blocks.sixteenZeroInvalid<true>(top + 2 * x, bottom + 2 * x, out + x))
                blocks.sixteen(top + 2 * x, bottom + 2 * x, out + x);
    } else if (zeroInvalid) {
        for (; x + 16 <= width; x += 16)
            if (!blocks.sixteenZeroInvalid<false>(top + 2 * x, bottom + 2 * x, out + x))
                blocks.sixteen(top + 2 * x, bottom + 2 * x, out + x);
    } else {
        for (; x + 16 <= width; x += 16)
            blocks.sixteen(top + 2 * x, bottom + 2 * x, out + x);
    }
    return x;
}

ORBEX_TARGET_AVX2 void clampedRowsAvx2(const SubImage<unsigned short>& source, const ClampedThresholds& thresholds,
                                       int invalid, SubImage<unsigned short>& destination, ImageRef offset)
{
    const ClampedBlocksAvx2 blocks(thresholds, invalid);
    const bool zeroInvalid = blocks.zeroInvalidApplies(invalid);
    const bool byRange = blocks.rangeApplies(invalid);
    const int width = destination.size().x;
    for (int y = 0; y < destination.size().y; ++y) {
        const BlockRows<unsigned short> rows = blockRows(source, offset, y);
        unsigned short* out = rowOf(destination, y);
        for (int x = clampedRowAvx2(blocks, rows.top, rows.bottom, out, width, zeroInvalid, byRange); x < width; ++x) {
            out[x] = clampedBlockValue(rows.top[2 * x], rows.top[2 * x + 1], rows.bottom[2 * x],
                                       rows.bottom[2 * x + 1], thresholds, invalid);
        }
    }
}
#endif

#if ORBEX_HAS_SSE41_PATHS
// The zero-invalid form of the AVX2 path (ClampedBlocksAvx2::
// sixteenZeroInvalid) for eight blocks in 128-bit lanes, where the unpacks
// keep the column order. Groups with a block that needs the float test or a
// partial mean, rare on real depth, are left to the per-block formula.
class ClampedBlocksSse41 {
public:
    ORBEX_TARGET_SSE41 explicit ClampedBlocksSse41(const ClampedThresholds& t)
        : smallLimit(_mm_set1_epi16(static_cast<short>(std::clamp(t.minJump - 1, 0, 0xFFFF)))),
          largeLimit(_mm_set1_epi16(static_cast<short>(std::clamp(t.maxJump, 0, 0xFFFF)))),
          largeRange(_mm_set1_epi16(largeRangeLimit(t)))
    {
    }

    // Whether the path applies: invalid depths of 0, thresholds that leave
    // both tests open, a small block never being a large one, a large step
    // below 2^15 and a small one below 2^14 (as for the AVX2 form).
    static bool applies(const ClampedThresholds& t, int invalid)
    {
        return invalid == 0 && t.minJump > 0 && t.maxJump >= 0 && t.minJump - 1 <= t.maxJump && t.maxJump < 0x7FFF &&
               4 * (t.minJump - 1) < 0x10000;
    }

    // Whether eight<true>() applies: as eight(), with twice the large step
    // below 2^15.
    static bool rangeApplies(const ClampedThresholds& t, int invalid)
    {
        return applies(t, invalid) && 2 * t.maxJump < 0x7FFF;
    }

    // Eight destination pixels from 16 columns of the two source rows;
    // false (nothing written) where a block needs the per-block formula.
    // With kByRange the blocks are first told apart by their range, as in
    // ClampedBlocksAvx2::sixteenZeroInvalid().
    template <bool kByRange>
    ORBEX_TARGET_SSE41 bool eight(const unsigned short* top, const unsigned short* bottom, unsigned short* out) const
    {
        const Block s = deinterleaved(top, bottom);
        const SortedPairs p = sortedPairs(s);
        const __m128i lowest = _mm_min_epu16(p.topLow, p.bottomLow);
        const __m128i highest = _mm_max_epu16(p.topHigh, p.bottomHigh);
        const __m128i anyInvalid = isZero(lowest);
        const __m128i partly = _mm_min_epu16(highest, anyInvalid);
        __m128i large;
        if (!(kByRange && decided(clampedToSigned(_mm_sub_epi16(highest, lowest)), largeRange, partly, large)) &&
            !decided(largestStep(s, p), largeLimit, partly, large))
            return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), meanOrMedian(p, lowest, highest, anyInvalid, large));
        return true;
    }

private:
    struct Block {
        __m128i a, b, c, d;
    };

    struct SortedPairs {
        __m128i topLow, topHigh, bottomLow, bottomHigh;
    };

    // Each load's even samples to its low half, odd ones to its high half;
    // an unpack joins two loads in column order.
    ORBEX_TARGET_SSE41 static Block deinterleaved(const unsigned short* top, const unsigned short* bottom)
    {
        const __m128i evenThenOdd = _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
        const __m128i top0 = _mm_shuffle_epi8(loadRaw(top), evenThenOdd);
        const __m128i top1 = _mm_shuffle_epi8(loadRaw(top + 8), evenThenOdd);
        const __m128i bottom0 = _mm_shuffle_epi8(loadRaw(bottom), evenThenOdd);
        const __m128i bottom1 = _mm_shuffle_epi8(loadRaw(bottom + 8), evenThenOdd);
        return {_mm_unpacklo_epi64(top0, top1), _mm_unpackhi_epi64(top0, top1), _mm_unpacklo_epi64(bottom0, bottom1),
                _mm_unpackhi_epi64(bottom0, bottom1)};
    }

    ORBEX_TARGET_SSE41 static SortedPairs sortedPairs(const Block& s)
    {
        return {_mm_min_epu16(s.a, s.b), _mm_max_epu16(s.a, s.b), _mm_min_epu16(s.c, s.d), _mm_max_epu16(s.c, s.d)};
    }

    // ClampedBlocksAvx2::decided() in 128-bit lanes.
    ORBEX_TARGET_SSE41 bool decided(__m128i measure, __m128i largeAbove, __m128i partly, __m128i& large) const
    {
        const __m128i notSmall = _mm_cmpgt_epi16(measure, smallLimit);
        large = _mm_cmpgt_epi16(measure, largeAbove);
        return _mm_testc_si128(large, _mm_or_si128(notSmall, partly));
    }

    ORBEX_TARGET_SSE41 static __m128i largestStep(const Block& s, const SortedPairs& p)
    {
        const __m128i topStep = _mm_sub_epi16(p.topHigh, p.topLow);
        const __m128i bottomStep = _mm_sub_epi16(p.bottomHigh, p.bottomLow);
        return clampedToSigned(_mm_max_epu16(_mm_max_epu16(topStep, bottomStep),
                                             _mm_max_epu16(absoluteDifference(s.c, s.a), absoluteDifference(s.b, s.d))));
    }

    ORBEX_TARGET_SSE41 static __m128i clampedToSigned(__m128i step)
    {
        return _mm_min_epu16(step, _mm_set1_epi16(0x7FFF));
    }

    // ClampedBlocksAvx2::meanOrMedian() in 128-bit lanes.
    ORBEX_TARGET_SSE41 static __m128i meanOrMedian(const SortedPairs& p, __m128i lowest, __m128i highest,
                                                   __m128i anyInvalid, __m128i large)
    {
        const __m128i middleLow = _mm_max_epu16(p.topLow, p.bottomLow);
        const __m128i middleHigh = _mm_min_epu16(p.topHigh, p.bottomHigh);
        const __m128i second = _mm_min_epu16(middleLow, middleHigh);
        const __m128i third = _mm_max_epu16(middleLow, middleHigh);
        const __m128i lowestValid = _mm_max_epu16(third, _mm_and_si128(highest, isZero(third)));
        const __m128i median = _mm_max_epu16(second, _mm_and_si128(anyInvalid, lowestValid));
        const __m128i excess = _mm_add_epi16(_mm_sub_epi16(highest, lowest),
                                             _mm_add_epi16(_mm_sub_epi16(middleLow, lowest),
                                                           _mm_sub_epi16(middleHigh, lowest)));
        const __m128i mean = _mm_add_epi16(lowest, _mm_srli_epi16(excess, 2));
        return _mm_blendv_epi8(mean, median, large);
    }

    ORBEX_TARGET_SSE41 static __m128i loadRaw(const unsigned short* pixels)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    }

    ORBEX_TARGET_SSE41 static __m128i absoluteDifference(__m128i p, __m128i q)
    {
        return _mm_or_si128(_mm_subs_epu16(p, q), _mm_subs_epu16(q, p));
    }

    ORBEX_TARGET_SSE41 static __m128i isZero(__m128i v) { return _mm_cmpeq_epi16(v, _mm_setzero_si128()); }

    const __m128i smallLimit;
    const __m128i largeLimit;
    const __m128i largeRange;
};

ORBEX_TARGET_SSE41 void clampedRowsSse41(const SubImage<unsigned short>& source, const ClampedThresholds& thresholds,
                                         SubImage<unsigned short>& destination, ImageRef offset)
{
    const ClampedBlocksSse41 blocks(thresholds);
    const bool byRange = ClampedBlocksSse41::rangeApplies(thresholds, 0);
    const int width = destination.size().x;
    for (int y = 0; y < destination.size().y; ++y) {
        const BlockRows<unsigned short> rows = blockRows(source, offset, y);
        unsigned short* out = rowOf(destination, y);
        int x = 0;
        for (; x + 8 <= width; x += 8) {
            if (byRange ? blocks.eight<true>(rows.top + 2 * x, rows.bottom + 2 * x, out + x)
                        : blocks.eight<false>(rows.top + 2 * x, rows.bottom + 2 * x, out + x))
                continue;
            for (int i = x; i < x + 8; ++i)
                out[i] = clampedBlockValue(rows.top[2 * i], rows.top[2 * i + 1], rows.bottom[2 * i],
                                           rows.bottom[2 * i + 1], thresholds, 0);
        }
        for (; x < width; ++x)
            out[x] = clampedBlockValue(rows.top[2 * x], rows.top[2 * x + 1], rows.bottom[2 * x],
                                       rows.bottom[2 * x + 1], thresholds, 0);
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
#if ORBEX_HAS_SSE41_PATHS
    if (simd::useSse41() && ClampedBlocksSse41::applies(thresholds, invalid))
        return clampedRowsSse41(source, thresholds, destination, offset);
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

#if ORBEX_HAS_AVX2_PATHS
// Box means of byte channels, exact like boxMeanRow: the four samples of a
// channel sum to at most 1020 in 16-bit lanes, and the mean is that sum
// shifted right by 2.
class BoxMeansAvx2 {
public:
    // Grey: 32 destination pixels from 64 columns of each row. A multiply-add
    // by ones sums the horizontal pairs.
    ORBEX_TARGET_AVX2 static void thirtyTwoGrey(const unsigned char* top, const unsigned char* bottom,
                                                unsigned char* out)
    {
        const __m256i first = pairMeans(top, bottom);
        const __m256i second = pairMeans(top + 32, bottom + 32);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8));
    }

    // Four destination pixels of four channels from two groups of four
    // source pixels per row (four-byte slots): 16 bytes, pixels in order.
    ORBEX_TARGET_AVX2 static __m128i fourOfFour(__m128i top0, __m128i top1, __m128i bottom0, __m128i bottom1)
    {
        const __m256i first = _mm256_add_epi16(_mm256_cvtepu8_epi16(top0), _mm256_cvtepu8_epi16(bottom0));
        const __m256i second = _mm256_add_epi16(_mm256_cvtepu8_epi16(top1), _mm256_cvtepu8_epi16(bottom1));
        // Each 128-bit half holds two source pixels: add the upper to the lower.
        const __m256i firstPairs = _mm256_add_epi16(first, _mm256_srli_si256(first, 8));
        const __m256i secondPairs = _mm256_add_epi16(second, _mm256_srli_si256(second, 8));
        const __m256i means = _mm256_srli_epi16(_mm256_unpacklo_epi64(firstPairs, secondPairs), 2);
        // Bytes per half: pixels 0, 2 | 1, 3 of the destination.
        const __m256i bytes = _mm256_packus_epi16(means, means);
        return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 0, 0, 0, 0)));
    }

    ORBEX_TARGET_AVX2 static __m128i load(const unsigned char* bytes)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    }

    // Twelve bytes, nothing past them.
    ORBEX_TARGET_AVX2 static void storeTwelve(unsigned char* out, __m128i bytes)
    {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
        const int last = _mm_extract_epi32(bytes, 2);
        std::memcpy(out + 8, &last, 4);
    }

private:
    ORBEX_TARGET_AVX2 static __m256i pairMeans(const unsigned char* top, const unsigned char* bottom)
    {
        const __m256i ones = _mm256_set1_epi8(1);
        const __m256i sums =
            _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(top)), ones),
                             _mm256_maddubs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom)), ones));
        return _mm256_srli_epi16(sums, 2);
    }
};

// The vector prefix of boxMeanRow for the layouts the frames use; returns
// the destination pixels done.
template <int SourceChannels, int DestinationChannels>
ORBEX_TARGET_AVX2 int boxMeanRowAvx2(const unsigned char* top, const unsigned char* bottom, unsigned char* out,
                                     int width, const int (&order)[DestinationChannels])
{
    int x = 0;
    if constexpr (SourceChannels == 1) {
        for (; x + 32 <= width; x += 32)
            BoxMeansAvx2::thirtyTwoGrey(top + 2 * x, bottom + 2 * x, out + x);
    } else if constexpr (SourceChannels == 4 && DestinationChannels == 4) {
        for (; x + 4 <= width; x += 4) {
            const unsigned char* t = top + 8 * x;
            const unsigned char* b = bottom + 8 * x;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x),
                             BoxMeansAvx2::fourOfFour(BoxMeansAvx2::load(t), BoxMeansAvx2::load(t + 16),
                                                      BoxMeansAvx2::load(b), BoxMeansAvx2::load(b + 16)));
        }
    } else {
        static_assert(DestinationChannels == 3 && (SourceChannels == 3 || SourceChannels == 4), "a frame layout");
        // Three channels out of each four-byte slot, in `order`.
        const __m128i pick =
            _mm_setr_epi8(static_cast<char>(order[0]), static_cast<char>(order[1]), static_cast<char>(order[2]),
                          static_cast<char>(4 + order[0]), static_cast<char>(4 + order[1]),
                          static_cast<char>(4 + order[2]), static_cast<char>(8 + order[0]),
                          static_cast<char>(8 + order[1]), static_cast<char>(8 + order[2]),
                          static_cast<char>(12 + order[0]), static_cast<char>(12 + order[1]),
                          static_cast<char>(12 + order[2]), -1, -1, -1, -1);
        if constexpr (SourceChannels == 4) {
            for (; x + 4 <= width; x += 4) {
                const unsigned char* t = top + 8 * x;
                const unsigned char* b = bottom + 8 * x;
                const __m128i means = BoxMeansAvx2::fourOfFour(BoxMeansAvx2::load(t), BoxMeansAvx2::load(t + 16),
                                                               BoxMeansAvx2::load(b), BoxMeansAvx2::load(b + 16));
                BoxMeansAvx2::storeTwelve(out + 3 * x, _mm_shuffle_epi8(means, pick));
            }
        } else {
            // Four packed source pixels (twelve bytes) into four-byte slots.
            const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
            // The second group's load reads four bytes past the eight source
            // pixels: one more destination pixel keeps it inside the row.
            for (; x + 5 <= width; x += 4) {
                const unsigned char* t = top + 6 * x;
                const unsigned char* b = bottom + 6 * x;
                const __m128i means = BoxMeansAvx2::fourOfFour(
                    _mm_shuffle_epi8(BoxMeansAvx2::load(t), spread), _mm_shuffle_epi8(BoxMeansAvx2::load(t + 12), spread),
                    _mm_shuffle_epi8(BoxMeansAvx2::load(b), spread), _mm_shuffle_epi8(BoxMeansAvx2::load(b + 12), spread));
                BoxMeansAvx2::storeTwelve(out + 3 * x, _mm_shuffle_epi8(means, pick));
            }
        }
    }
    return x;
}
#endif

#if ORBEX_HAS_SSE41_PATHS
// BoxMeansAvx2 in 128-bit lanes.
class BoxMeansSse41 {
public:
    // Grey: 16 destination pixels from 32 columns of each row.
    ORBEX_TARGET_SSE41 static void sixteenGrey(const unsigned char* top, const unsigned char* bottom,
                                               unsigned char* out)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_packus_epi16(pairMeans(top, bottom), pairMeans(top + 16, bottom + 16)));
    }

    // Two destination pixels of four channels from four source pixels per
    // row (four-byte slots): eight bytes.
    ORBEX_TARGET_SSE41 static __m128i twoOfFour(__m128i top, __m128i bottom)
    {
        const __m128i first = _mm_add_epi16(_mm_cvtepu8_epi16(top), _mm_cvtepu8_epi16(bottom));
        const __m128i second =
            _mm_add_epi16(_mm_cvtepu8_epi16(_mm_srli_si128(top, 8)), _mm_cvtepu8_epi16(_mm_srli_si128(bottom, 8)));
        const __m128i firstPair = _mm_add_epi16(first, _mm_srli_si128(first, 8));
        const __m128i secondPair = _mm_add_epi16(second, _mm_srli_si128(second, 8));
        const __m128i means = _mm_srli_epi16(_mm_unpacklo_epi64(firstPair, secondPair), 2);
        return _mm_packus_epi16(means, means);
    }

    ORBEX_TARGET_SSE41 static __m128i load(const unsigned char* bytes)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    }

private:
    ORBEX_TARGET_SSE41 static __m128i pairMeans(const unsigned char* top, const unsigned char* bottom)
    {
        const __m128i ones = _mm_set1_epi8(1);
        return _mm_srli_epi16(_mm_add_epi16(_mm_maddubs_epi16(load(top), ones), _mm_maddubs_epi16(load(bottom), ones)),
                              2);
    }
};

// boxMeanRowAvx2 on the SSE4.1 path; returns the destination pixels done.
template <int SourceChannels, int DestinationChannels>
ORBEX_TARGET_SSE41 int boxMeanRowSse41(const unsigned char* top, const unsigned char* bottom, unsigned char* out,
                                       int width, const int (&order)[DestinationChannels])
{
    int x = 0;
    if constexpr (SourceChannels == 1) {
        for (; x + 16 <= width; x += 16)
            BoxMeansSse41::sixteenGrey(top + 2 * x, bottom + 2 * x, out + x);
    } else if constexpr (SourceChannels == 4 && DestinationChannels == 4) {
        for (; x + 2 <= width; x += 2) {
            const __m128i means = BoxMeansSse41::twoOfFour(BoxMeansSse41::load(top + 8 * x),
                                                           BoxMeansSse41::load(bottom + 8 * x));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * x), means);
        }
    } else {
        static_assert(DestinationChannels == 3 && (SourceChannels == 3 || SourceChannels == 4), "a frame layout");
        const __m128i pick = _mm_setr_epi8(static_cast<char>(order[0]), static_cast<char>(order[1]),
                                           static_cast<char>(order[2]), static_cast<char>(4 + order[0]),
                                           static_cast<char>(4 + order[1]), static_cast<char>(4 + order[2]), -1, -1,
                                           -1, -1, -1, -1, -1, -1, -1, -1);
        // Six bytes are written through an eight-byte store while a further
        // destination pixel follows (the next step rewrites its bytes).
        if constexpr (SourceChannels == 4) {
            for (; x + 3 <= width; x += 2) {
                const __m128i means = BoxMeansSse41::twoOfFour(BoxMeansSse41::load(top + 8 * x),
                                                               BoxMeansSse41::load(bottom + 8 * x));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * x), _mm_shuffle_epi8(means, pick));
            }
        } else {
            const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
            // The load reads 16 bytes for four source pixels: the next
            // destination pixel keeps it inside the row.
            for (; x + 3 <= width; x += 2) {
                const __m128i means =
                    BoxMeansSse41::twoOfFour(_mm_shuffle_epi8(BoxMeansSse41::load(top + 6 * x), spread),
                                             _mm_shuffle_epi8(BoxMeansSse41::load(bottom + 6 * x), spread));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * x), _mm_shuffle_epi8(means, pick));
            }
        }
    }
    return x;
}
#endif

template <typename S, typename D, int SourceChannels, int DestinationChannels>
void boxMeanRows(const SubImage<S>& source, SubImage<D>& destination, ImageRef offset,
                 const int (&order)[DestinationChannels])
{
    static_assert(sizeof(S) == SourceChannels && sizeof(D) == DestinationChannels, "pixels of byte channels");
    [[maybe_unused]] const bool avx2 = simd::useAvx2();
    [[maybe_unused]] const bool sse41 = simd::useSse41();
    for (int y = 0; y < destination.size().y; ++y) {
        const BlockRows<S> rows = blockRows(source, offset, y);
        const auto* top = reinterpret_cast<const unsigned char*>(rows.top);
        const auto* bottom = reinterpret_cast<const unsigned char*>(rows.bottom);
        auto* out = reinterpret_cast<unsigned char*>(rowOf(destination, y));
        int x = 0;
#if ORBEX_HAS_AVX2_PATHS
        if (avx2)
            x = boxMeanRowAvx2<SourceChannels, DestinationChannels>(top, bottom, out, destination.size().x, order);
        else if (sse41)
            x = boxMeanRowSse41<SourceChannels, DestinationChannels>(top, bottom, out, destination.size().x, order);
#endif
        boxMeanRow<SourceChannels, DestinationChannels>(top + 2 * x * SourceChannels,
                                                        bottom + 2 * x * SourceChannels,
                                                        out + x * DestinationChannels, destination.size().x - x,
                                                        order);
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
