#include "imaging/DepthHoleFilling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/InternalError.h"
#include "imaging/CpuDispatch.h"
#include "imaging/HalfSampling.h"
#include "imaging/OperationExtents.h"
#include "imaging/ParallelFrame.h"

namespace CVD {

namespace {

// 16.16 fixed point of a float factor, rounded half away from zero.
constexpr std::uint32_t toFixed16(float factor)
{
    return static_cast<std::uint32_t>(factor * 65536.0f + 0.5f);
}

// Reciprocals of 0 to 8 valid samples. The factors are the float constants
// the stored depth pyramids were made with, hence 21843 for three samples.
constexpr std::uint32_t kReciprocals[9] = {0,
                                           toFixed16(1.0f),
                                           toFixed16(0.5f),
                                           toFixed16(0.3333f),
                                           toFixed16(0.25f),
                                           toFixed16(0.2f),
                                           toFixed16(0.16666667f),
                                           toFixed16(0.14285715f),
                                           toFixed16(0.125f)};
static_assert(kReciprocals[3] == 21843 && kReciprocals[5] == 13107 && kReciprocals[6] == 10923 &&
              kReciprocals[7] == 9362);
static_assert(kReciprocals[1] == kDepthMeanReciprocals[1] && kReciprocals[2] == kDepthMeanReciprocals[2] &&
                  kReciprocals[3] == kDepthMeanReciprocals[3] && kReciprocals[4] == kDepthMeanReciprocals[4],
              "the depth means of all operations share one table");

constexpr float kFloatMeanFactors[4] = {0.0f, 1.0f, 0.5f, 0.3333f};

// (sum * R[n] + 32767) >> 16 in 64 bits: sums of up to 8 samples of 65535
// times 65536 need more than 32.
std::int64_t fixedPointMean(std::int64_t sum, int count)
{
    return (sum * kReciprocals[count] + 32767) >> 16;
}

unsigned short limitedMean(std::int64_t mean, int maxDepth, unsigned short invalid)
{
    return mean <= maxDepth ? static_cast<unsigned short>(mean) : invalid;
}

unsigned short filledHole(const SubImage<unsigned short>& source, unsigned short invalid, int maxDepth,
                          ImageRef extent, int x, int y)
{
    std::int64_t sum = 0;
    int count = 0;
    for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, extent.y - 1); ++ny) {
        for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, extent.x - 1); ++nx) {
            const unsigned short value = source[ImageRef(nx, ny)];
            if ((nx != x || ny != y) && value != invalid) {
                sum += value;
                ++count;
            }
        }
    }
    if (count == 0)
        return invalid;
    const bool interior = x > 0 && y > 0 && x < extent.x - 1 && y < extent.y - 1;
    const std::int64_t mean = interior && count == 8 ? sum >> 3 : fixedPointMean(sum, count);
    return limitedMean(mean, maxDepth, invalid);
}

// filledHole for a pixel whose eight neighbours all lie inside the overlap;
// `up`, `row` and `down` are the source rows y - 1, y and y + 1.
unsigned short filledInteriorHole(const unsigned short* up, const unsigned short* row, const unsigned short* down,
                                  int x, unsigned short invalid, int maxDepth)
{
    std::uint32_t sum = 0;
    int count = 0;
    const auto take = [&](unsigned short value) {
        const bool valid = value != invalid;
        sum += valid ? value : 0u;
        count += valid ? 1 : 0;
    };
    take(up[x - 1]);
    take(up[x]);
    take(up[x + 1]);
    take(row[x - 1]);
    take(row[x + 1]);
    take(down[x - 1]);
    take(down[x]);
    take(down[x + 1]);
    if (count == 0)
        return invalid;
    const std::int64_t mean = count == 8 ? std::int64_t{sum >> 3} : fixedPointMean(sum, count);
    return limitedMean(mean, maxDepth, invalid);
}


unsigned short depthBlockMean(unsigned short a, unsigned short b, unsigned short c, unsigned short d,
                              unsigned short invalid, int maxDepth)
{
    const int count = (a != invalid) + (b != invalid) + (c != invalid) + (d != invalid);
    if (count == 4)
        return static_cast<unsigned short>((a + b + c + d) >> 2);
    if (count == 0)
        return invalid;
    const int sum = (a != invalid ? a : 0) + (b != invalid ? b : 0) + (c != invalid ? c : 0) + (d != invalid ? d : 0);
    return limitedMean(fixedPointMean(sum, count), maxDepth, invalid);
}

#if defined(__SSE2__)
// Four destination pixels at a time, computed exactly as depthBlockMean does:
// each 32-bit lane holds the two horizontal neighbours of one block row. The
// partial means need no 64 bits here: for one to three samples S * R[n] +
// 32767 stays below 2^32, R[1] leaves S unchanged and R[2] halves it.
class DepthBlockMeans {
public:
    DepthBlockMeans(unsigned short invalid, int maxDepth)
        : invalidLanes(_mm_set1_epi32(invalid)),
          invalidShorts(_mm_set1_epi16(static_cast<short>(invalid))),
          maxDepthLanes(_mm_set1_epi32(maxDepth)),
          lowHalves(_mm_set1_epi32(0xFFFF)),
          thirdReciprocal(_mm_set1_epi32(static_cast<int>(kReciprocals[3]))),
          rounding(_mm_set1_epi32(32767))
    {
    }

    // Eight destination pixels from 16 columns of the two source rows. Runs
    // of valid depth, the common case, take the plain means only.
    void eight(const unsigned short* top, const unsigned short* bottom, unsigned short* out) const
    {
        const __m128i top0 = load(top);
        const __m128i top1 = load(top + 8);
        const __m128i bottom0 = load(bottom);
        const __m128i bottom1 = load(bottom + 8);
        // The invalid value as 16-bit lanes bit for bit: a saturating pack would
        // turn values of 32768 and up (the grey key 65535) into 32767.
        const __m128i anyInvalid =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(top0, invalidShorts), _mm_cmpeq_epi16(top1, invalidShorts)),
                         _mm_or_si128(_mm_cmpeq_epi16(bottom0, invalidShorts), _mm_cmpeq_epi16(bottom1, invalidShorts)));
        const bool allValid = _mm_movemask_epi8(anyInvalid) == 0;
        const __m128i first = allValid ? fullMeans(top0, bottom0) : four(top0, bottom0);
        const __m128i second = allValid ? fullMeans(top1, bottom1) : four(top1, bottom1);
        // Values are 0..65535: shifted into the signed range, packed with
        // saturation (which then never clips) and shifted back.
        const __m128i bias = _mm_set1_epi32(32768);
        const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(first, bias), _mm_sub_epi32(second, bias));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_xor_si128(packed, _mm_set1_epi16(-32768)));
    }

private:
    static __m128i load(const unsigned short* pixels)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    }

    static __m128i select(__m128i mask, __m128i ifSet, __m128i otherwise)
    {
        return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, otherwise));
    }

    // The low 32 bits of each lane's product (SSE2 multiplies only two lanes
    // at a time).
    static __m128i multiplyLow(__m128i a, __m128i b)
    {
        const __m128i even = _mm_mul_epu32(a, b);
        const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
        return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                  _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
    }

    __m128i fullMeans(__m128i topPairs, __m128i bottomPairs) const
    {
        const __m128i sum =
            _mm_add_epi32(_mm_add_epi32(_mm_and_si128(topPairs, lowHalves), _mm_srli_epi32(topPairs, 16)),
                          _mm_add_epi32(_mm_and_si128(bottomPairs, lowHalves), _mm_srli_epi32(bottomPairs, 16)));
        return _mm_srli_epi32(sum, 2);
    }

    __m128i four(__m128i topPairs, __m128i bottomPairs) const
    {
        const __m128i a = _mm_and_si128(topPairs, lowHalves);
        const __m128i b = _mm_srli_epi32(topPairs, 16);
        const __m128i c = _mm_and_si128(bottomPairs, lowHalves);
        const __m128i d = _mm_srli_epi32(bottomPairs, 16);
        const __m128i invalidA = _mm_cmpeq_epi32(a, invalidLanes);
        const __m128i invalidB = _mm_cmpeq_epi32(b, invalidLanes);
        const __m128i invalidC = _mm_cmpeq_epi32(c, invalidLanes);
        const __m128i invalidD = _mm_cmpeq_epi32(d, invalidLanes);
        // Each invalid sample adds -1.
        const __m128i missing = _mm_sub_epi32(
            _mm_setzero_si128(), _mm_add_epi32(_mm_add_epi32(invalidA, invalidB), _mm_add_epi32(invalidC, invalidD)));
        const __m128i full = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(a, b), _mm_add_epi32(c, d)), 2);
        const __m128i sum = _mm_add_epi32(_mm_add_epi32(_mm_andnot_si128(invalidA, a), _mm_andnot_si128(invalidB, b)),
                                          _mm_add_epi32(_mm_andnot_si128(invalidC, c), _mm_andnot_si128(invalidD, d)));
        const __m128i ofThree = _mm_srli_epi32(_mm_add_epi32(multiplyLow(sum, thirdReciprocal), rounding), 16);
        __m128i mean = select(_mm_cmpeq_epi32(missing, _mm_set1_epi32(2)), _mm_srli_epi32(sum, 1), ofThree);
        mean = select(_mm_cmpeq_epi32(missing, _mm_set1_epi32(3)), sum, mean);
        const __m128i partial = select(_mm_cmpgt_epi32(mean, maxDepthLanes), invalidLanes, mean);
        const __m128i anyValid = select(_mm_cmpeq_epi32(missing, _mm_setzero_si128()), full, partial);
        return select(_mm_cmpeq_epi32(missing, _mm_set1_epi32(4)), invalidLanes, anyValid);
    }

    const __m128i invalidLanes;
    const __m128i invalidShorts;
    const __m128i maxDepthLanes;
    const __m128i lowHalves;
    const __m128i thirdReciprocal;
    const __m128i rounding;
};
#endif

#if ORBEX_HAS_AVX2_PATHS
// Sixteen destination pixels at a time with the results of depthBlockMean,
// without branches: with holes scattered over the frame, a test for blocks
// without holes guesses wrong too often to pay.
//
// The samples stay in 16-bit lanes: their validity is one comparison, and
// each pair of horizontal neighbours is summed into a 32-bit lane by a
// multiply-add after moving the unsigned values into the signed range. Every
// block then takes one formula, (S f[n] + o[n]) >> 16 over the sum S of its
// valid samples, with the factor and offset looked up by their number n:
// f[4] = 2^14 (the 16.16 quarter) without rounding gives the plain
// (a + b + c + d) >> 2, f[1..3] are the 16.16 reciprocals with the rounding
// 32767, and f[0] = o[0] = 0 gives 0. No product reaches 2^32. The sums are
// taken over all four samples, which is S plus (4 - n) times the invalid
// value: o[n] also takes (4 - n) invalid f[n] off, modulo 2^32 like the
// products, so no instruction clears the invalid samples and the bits are
// those of S. A block is kept when its mean lies below its bound: 2^31 - 1
// for four samples, maxDepth + 1 for one to three (maxDepth clamped to
// -1..65535, which leaves every comparison with a mean of 0..65535 as it
// was) and 0 for none, so a block without samples is always invalid.
//
// The lookups are byte shuffles within 128-bit lanes, which cost a fraction
// of a permutation across the register: each lane holds the four entries of
// one to four valid samples, entry k (k invalid samples) in bytes 4k..4k+3.
// A block's index bytes are 36k + 0..3: for k = 0..3 their low four bits are
// 4k + 0..3, and for k = 4 they are 144..147, whose top bit makes the shuffle
// give 0 (the factor, offset and bound of a block without samples).
class DepthBlockMeansAvx2 {
public:
    struct Tables {
        __m256i factors;
        __m256i offsets;
        __m256i keepBelow;
        __m256i invalidShorts;
    };

    ORBEX_TARGET_AVX2 static Tables tables(unsigned short invalid, int maxDepth)
    {
        // The sums come out 4 * 32768 low (see blockSums) and hold each
        // invalid sample's value: the offsets add the one back and take the
        // other off, times the factor, modulo 2^32 like the products.
        const auto offset = [invalid](std::uint32_t factor, std::uint32_t invalidSamples, std::uint32_t rounding) {
            return static_cast<int>(factor * (4u * 32768u) - factor * invalidSamples * invalid + rounding);
        };
        const auto factor = [](std::uint32_t value) { return static_cast<int>(value); };
        const int partialBound = std::clamp(maxDepth, -1, 65535) + 1;
        return {inBothLanes(factor(kReciprocals[4]), factor(kReciprocals[3]), factor(kReciprocals[2]),
                            factor(kReciprocals[1])),
                inBothLanes(offset(kReciprocals[4], 0, 0), offset(kReciprocals[3], 1, 32767),
                            offset(kReciprocals[2], 2, 32767), offset(kReciprocals[1], 3, 32767)),
                inBothLanes(std::numeric_limits<int>::max(), partialBound, partialBound, partialBound),
                _mm256_set1_epi16(static_cast<short>(invalid))};
    }

    ORBEX_TARGET_AVX2 static void sixteen(const unsigned short* top, const unsigned short* bottom, unsigned short* out,
                                          const Tables& tables)
    {
        __m256i keep0;
        __m256i keep1;
        const __m256i first = eight(load(top), load(bottom), tables, keep0);
        const __m256i second = eight(load(top + 16), load(bottom + 16), tables, keep1);
        // Means are 0..65535: the unsigned saturation never clips, and the
        // masks stay all ones or zero. Packing works within 128-bit halves;
        // the permutation restores the order.
        const __m256i means = _mm256_packus_epi32(first, second);
        const __m256i keep = _mm256_packs_epi32(keep0, keep1);
        const __m256i limited = _mm256_blendv_epi8(tables.invalidShorts, means, keep);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute4x64_epi64(limited, 0xD8));
    }

private:
    // A table of the entries for 0 to 3 invalid samples, in both 128-bit lanes.
    ORBEX_TARGET_AVX2 static __m256i inBothLanes(int k0, int k1, int k2, int k3)
    {
        return _mm256_setr_epi32(k0, k1, k2, k3, k0, k1, k2, k3);
    }

    ORBEX_TARGET_AVX2 static __m256i load(const unsigned short* pixels)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
    }

    // The sums of the four samples of eight blocks, invalid ones included,
    // less 4 * 32768.
    ORBEX_TARGET_AVX2 static __m256i blockSums(__m256i top, __m256i bottom)
    {
        const __m256i toSigned = _mm256_set1_epi16(static_cast<short>(0x8000));
        const __m256i ones = _mm256_set1_epi16(1);
        const __m256i topPairs = _mm256_madd_epi16(_mm256_xor_si256(top, toSigned), ones);
        const __m256i bottomPairs = _mm256_madd_epi16(_mm256_xor_si256(bottom, toSigned), ones);
        return _mm256_add_epi32(topPairs, bottomPairs);
    }

    // The table index bytes 36k + 0..3 of each block (see the class comment).
    ORBEX_TARGET_AVX2 static __m256i tableIndex(__m256i invalidTop, __m256i invalidBottom)
    {
        // Each invalid sample's mask is -1: the multiply-add leaves 36k in
        // the low byte of the block's lane, which is copied to its four bytes.
        const __m256i base = _mm256_madd_epi16(_mm256_add_epi16(invalidTop, invalidBottom), _mm256_set1_epi16(-36));
        const __m256i lowBytes = _mm256_setr_epi32(0, 0x04040404, 0x08080808, 0x0C0C0C0C, 0, 0x04040404, 0x08080808,
                                                   0x0C0C0C0C);
        return _mm256_add_epi8(_mm256_shuffle_epi8(base, lowBytes), _mm256_set1_epi32(0x03020100));
    }

    // The means of eight blocks before their limit, and where they are kept.
    ORBEX_TARGET_AVX2 static __m256i eight(__m256i top, __m256i bottom, const Tables& tables, __m256i& keep)
    {
        const __m256i index = tableIndex(_mm256_cmpeq_epi16(top, tables.invalidShorts),
                                         _mm256_cmpeq_epi16(bottom, tables.invalidShorts));
        const __m256i product = _mm256_mullo_epi32(blockSums(top, bottom), _mm256_shuffle_epi8(tables.factors, index));
        const __m256i mean =
            _mm256_srli_epi32(_mm256_add_epi32(product, _mm256_shuffle_epi8(tables.offsets, index)), 16);
        keep = _mm256_cmpgt_epi32(_mm256_shuffle_epi8(tables.keepBelow, index), mean);
        return mean;
    }
};

#if ORBEX_HAS_SSE41_PATHS
// Eight destination pixels per step with the results of depthBlockMean. The
// block sums are formed by multiply-adds as in DepthBlockMeansAvx2, of the
// valid samples only (invalid ones zeroed first); without a 32-bit lane
// permutation, blocks choose the reciprocal of their valid count by blends,
// and groups of blocks without holes take the plain means only.
class DepthBlockMeansSse41 {
public:
    ORBEX_TARGET_SSE41 static void eight(const unsigned short* top, const unsigned short* bottom, unsigned short* out,
                                         unsigned short invalid, int maxDepth)
    {
        const __m128i top0 = load(top);
        const __m128i top1 = load(top + 8);
        const __m128i bottom0 = load(bottom);
        const __m128i bottom1 = load(bottom + 8);
        const __m128i invalidShorts = _mm_set1_epi16(static_cast<short>(invalid));
        const __m128i first = four(top0, bottom0, _mm_cmpeq_epi16(top0, invalidShorts),
                                   _mm_cmpeq_epi16(bottom0, invalidShorts), invalid, maxDepth);
        const __m128i second = four(top1, bottom1, _mm_cmpeq_epi16(top1, invalidShorts),
                                    _mm_cmpeq_epi16(bottom1, invalidShorts), invalid, maxDepth);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi32(first, second));
    }

private:
    ORBEX_TARGET_SSE41 static __m128i load(const unsigned short* pixels)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    }

    ORBEX_TARGET_SSE41 static __m128i blockSums(__m128i top, __m128i bottom, __m128i invalidTop, __m128i invalidBottom)
    {
        const __m128i toSigned = _mm_set1_epi16(static_cast<short>(0x8000));
        const __m128i ones = _mm_set1_epi16(1);
        const __m128i topPairs = _mm_madd_epi16(_mm_xor_si128(_mm_andnot_si128(invalidTop, top), toSigned), ones);
        const __m128i bottomPairs =
            _mm_madd_epi16(_mm_xor_si128(_mm_andnot_si128(invalidBottom, bottom), toSigned), ones);
        return _mm_add_epi32(_mm_add_epi32(topPairs, bottomPairs), _mm_set1_epi32(4 * 32768));
    }

    ORBEX_TARGET_SSE41 static __m128i four(__m128i top, __m128i bottom, __m128i invalidTop, __m128i invalidBottom,
                                           unsigned short invalid, int maxDepth)
    {
        const __m128i anyInvalid = _mm_or_si128(invalidTop, invalidBottom);
        if (_mm_testz_si128(anyInvalid, anyInvalid))
            return _mm_srli_epi32(blockSums(top, bottom, anyInvalid, anyInvalid), 2);
        const __m128i sum = blockSums(top, bottom, invalidTop, invalidBottom);
        const __m128i count = _mm_add_epi32(
            _mm_set1_epi32(4), _mm_madd_epi16(_mm_add_epi16(invalidTop, invalidBottom), _mm_set1_epi16(1)));
        const __m128i reciprocal = _mm_blendv_epi8(
            _mm_blendv_epi8(_mm_set1_epi32(static_cast<int>(kReciprocals[3])),
                            _mm_set1_epi32(static_cast<int>(kReciprocals[2])), _mm_cmpeq_epi32(count, _mm_set1_epi32(2))),
            _mm_set1_epi32(static_cast<int>(kReciprocals[1])), _mm_cmpeq_epi32(count, _mm_set1_epi32(1)));
        const __m128i partial =
            _mm_srli_epi32(_mm_add_epi32(_mm_mullo_epi32(sum, reciprocal), _mm_set1_epi32(32767)), 16);
        const __m128i invalidLanes = _mm_set1_epi32(invalid);
        const __m128i limited =
            _mm_blendv_epi8(partial, invalidLanes, _mm_cmpgt_epi32(partial, _mm_set1_epi32(maxDepth)));
        const __m128i mean =
            _mm_blendv_epi8(limited, _mm_srli_epi32(sum, 2), _mm_cmpeq_epi32(count, _mm_set1_epi32(4)));
        return _mm_blendv_epi8(mean, invalidLanes, _mm_cmpeq_epi32(count, _mm_setzero_si128()));
    }
};

ORBEX_TARGET_SSE41 int halfSampleDepthRowSse41(const unsigned short* top, const unsigned short* bottom,
                                               unsigned short* out, int width, unsigned short invalid, int maxDepth)
{
    int x = 0;
    for (; x + 8 <= width; x += 8)
        DepthBlockMeansSse41::eight(top + 2 * x, bottom + 2 * x, out + x, invalid, maxDepth);
    return x;
}
#endif

// Asks for the cache line this many bytes ahead of a source row's reads
// (32 steps of sixteen pixels): a 640 x 480 frame does not fit the
// second-level cache, and without the hint the loads wait for the third-level
// one; on that frame half or a quarter of the distance leaves part of the
// wait, twice it gains nothing. A hint never faults, so it may point past the
// end of the image.
constexpr std::uintptr_t kDepthPrefetchBytes = 2048;

ORBEX_TARGET_AVX2 void prefetchAhead(const unsigned short* row)
{
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(row) + kDepthPrefetchBytes),
                 _MM_HINT_T0);
}

// The AVX2 prefix of destination rows [0, extent.y), as halfSampleDepthRows
// reads them; returns the pixels done in each row.
ORBEX_TARGET_AVX2 int halfSampleDepthRowsAvx2(const SubImage<unsigned short>& source, unsigned short invalid,
                                              int maxDepth, SubImage<unsigned short>& destination, ImageRef extent,
                                              int rowOffset)
{
    const DepthBlockMeansAvx2::Tables tables = DepthBlockMeansAvx2::tables(invalid, maxDepth);
    const int width = extent.x - extent.x % 16;
    for (int y = 0; y < extent.y; ++y) {
        const unsigned short* top = &source[ImageRef(0, 2 * (rowOffset + y))];
        const unsigned short* bottom = &source[ImageRef(0, 2 * (rowOffset + y) + 1)];
        unsigned short* out = &destination[ImageRef(0, y)];
        for (int x = 0; x < width; x += 16) {
            prefetchAhead(top + 2 * x);
            prefetchAhead(bottom + 2 * x);
            DepthBlockMeansAvx2::sixteen(top + 2 * x, bottom + 2 * x, out + x, tables);
        }
    }
    return width;
}
#endif

#if ORBEX_HAS_AVX2_PATHS
// Copies the row's pixels in blocks of sixteen, holes included, and writes
// for each block a mask with bits 2 i and 2 i + 1 set where pixel i of the
// block is a hole. Returns the first pixel not copied (fewer than sixteen are
// left from there).
ORBEX_TARGET_AVX2 int copyRowMarkingHolesAvx2(const unsigned short* in, unsigned short* out, int width,
                                              unsigned short invalid, std::uint32_t* holeMasks)
{
    const __m256i holes = _mm256_set1_epi16(static_cast<short>(invalid));
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x));
        holeMasks[x / 16] = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(pixels, holes)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), pixels);
    }
    return x;
}

// Copies runs of eight pixels without a hole from x on; returns the first
// pixel not copied (a hole lies among the eight from there, or fewer than
// eight are left).
ORBEX_TARGET_SSE41 int copyUntilHoleSse41(const unsigned short* in, unsigned short* out, int x, int width,
                                          unsigned short invalid)
{
    const __m128i holes = _mm_set1_epi16(static_cast<short>(invalid));
    for (; x + 8 <= width; x += 8) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        if (!_mm_testz_si128(_mm_cmpeq_epi16(pixels, holes), _mm_set1_epi16(-1)))
            return x;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), pixels);
    }
    return x;
}
#endif

// Destination rows [0, rows) from source rows 2 (rowOffset + i) and the next.
void halfSampleDepthRows(const SubImage<unsigned short>& source, unsigned short invalid, int maxDepth,
                         SubImage<unsigned short>& destination, ImageRef extent, int rowOffset)
{
#if defined(__SSE2__)
    const DepthBlockMeans means(invalid, maxDepth);
#endif
    [[maybe_unused]] const bool avx2 = simd::useAvx2();
    [[maybe_unused]] const bool sse41 = simd::useSse41();
    if (extent.x <= 0)
        return;
    int vectorPixels = 0;
#if ORBEX_HAS_AVX2_PATHS
    if (avx2)
        vectorPixels = halfSampleDepthRowsAvx2(source, invalid, maxDepth, destination, extent, rowOffset);
#endif
    for (int y = 0; y < extent.y; ++y) {
        const unsigned short* top = &source[ImageRef(0, 2 * (rowOffset + y))];
        const unsigned short* bottom = &source[ImageRef(0, 2 * (rowOffset + y) + 1)];
        unsigned short* out = &destination[ImageRef(0, y)];
        int x = vectorPixels;
#if ORBEX_HAS_AVX2_PATHS
        if (!avx2 && sse41)
            x = halfSampleDepthRowSse41(top, bottom, out, extent.x, invalid, maxDepth);
#endif
#if defined(__SSE2__)
        for (; x + 8 <= extent.x; x += 8)
            means.eight(top + 2 * x, bottom + 2 * x, out + x);
#endif
        for (; x < extent.x; ++x)
            out[x] = depthBlockMean(top[2 * x], top[2 * x + 1], bottom[2 * x], bottom[2 * x + 1], invalid, maxDepth);
    }
}

float floatBlockMean(float a, float b, float c, float d, float invalid, float maxDepth)
{
    const bool validA = a != invalid;
    const bool validB = b != invalid;
    const bool validC = c != invalid;
    const bool validD = d != invalid;
    const int count = validA + validB + validC + validD;
    if (count == 4)
        return (a + b + c + d) * 0.25f;
    if (count == 0)
        return invalid;
    float sum = 0.0f;
    if (validA)
        sum = sum + a;
    if (validB)
        sum = sum + b;
    if (validC)
        sum = sum + c;
    if (validD)
        sum = sum + d;
    const float mean = sum * kFloatMeanFactors[count];
    return mean > maxDepth ? invalid : mean;
}

// Whether the source holds rows 2 (rowOffset + i) + 1 for every i below
// `rows` and columns 2 j + 1 for every j below `columns`.
bool sourceHoldsBlocks(ImageRef sourceSize, int rowOffset, int rows, int columns)
{
    return rowOffset >= 0 && 2 * (static_cast<std::int64_t>(rowOffset) + rows) <= sourceSize.y &&
           2 * static_cast<std::int64_t>(columns) <= sourceSize.x;
}

// fillDepthHoles3x3 for the rows of `rows`, whose row 0 is row `firstRow` of
// the whole destination; `extent` is the overlap of the source and the whole
// destination. Rows at or past extent.y are left alone.
void fillDepthHoleRows(const SubImage<unsigned short>& source, unsigned short invalid, int maxDepth,
                       SubImage<unsigned short>& rows, int firstRow, ImageRef extent)
{
    [[maybe_unused]] const bool avx2 = simd::useAvx2();
    [[maybe_unused]] const bool sse41 = simd::useSse41();
    [[maybe_unused]] std::vector<std::uint32_t> holeMasks(static_cast<std::size_t>(extent.x / 16 + 1));
    const int endRow = std::min(extent.y, firstRow + rows.size().y);
    for (int y = firstRow; y < endRow; ++y) {
        const unsigned short* in = &source[ImageRef(0, y)];
        unsigned short* out = &rows[ImageRef(0, y - firstRow)];
        const bool interiorRow = y > 0 && y < extent.y - 1;
        const unsigned short* up = interiorRow ? &source[ImageRef(0, y - 1)] : nullptr;
        const unsigned short* down = interiorRow ? &source[ImageRef(0, y + 1)] : nullptr;
        const auto fill = [&](int x) {
            return interiorRow && x > 0 && x < extent.x - 1 ? filledInteriorHole(up, in, down, x, invalid, maxDepth)
                                                           : filledHole(source, invalid, maxDepth, extent, x, y);
        };
        int x = 0;
#if ORBEX_HAS_AVX2_PATHS
        if (avx2) {
            // Whole blocks are copied first; their holes are then filled from
            // the source, which the copy does not touch.
            x = copyRowMarkingHolesAvx2(in, out, extent.x, invalid, holeMasks.data());
            for (int block = 0; block < x / 16; ++block)
                for (std::uint32_t mask = holeMasks[std::size_t(block)] & 0x55555555u; mask != 0; mask &= mask - 1) {
                    const int pixel = block * 16 + __builtin_ctz(mask) / 2;
                    out[pixel] = fill(pixel);
                }
        }
#endif
        for (; x < extent.x; ++x) {
#if ORBEX_HAS_AVX2_PATHS
            if (sse41 && !avx2) {
                x = copyUntilHoleSse41(in, out, x, extent.x, invalid);
                if (x >= extent.x)
                    break;
            }
#endif
            out[x] = in[x] != invalid ? in[x] : fill(x);
        }
    }
}

// The stripe operation of the parallel fillDepthHoles3x3.
void fillDepthHoleStripe(const SubImage<unsigned short>& source, unsigned short invalid, int maxDepth,
                         SubImage<unsigned short>& rows, int firstRow, ImageRef extent, unsigned char parts,
                         ThreadPool* pool)
{
    (void)parts;
    (void)pool;
    fillDepthHoleRows(source, invalid, maxDepth, rows, firstRow, extent);
}

} // namespace

void fillDepthHoles3x3(const SubImage<unsigned short>& source, unsigned short invalid, int maxDepth,
                       SubImage<unsigned short>& destination)
{
    const ImageRef extent = detail::overlapOf(source, destination);
    if (extent.x < 2 || extent.y < 2)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Depth hole filling needs images of at least 2 x 2 pixels:",
                                       depth_filling_lines::kHoleFillingOverlap,
                                       detail::listOfSizes(source.size(), destination.size()));
    fillDepthHoleRows(source, invalid, maxDepth, destination, 0, extent);
}

void fillDepthHoles3x3(const SubImage<unsigned short>& source, unsigned short invalid, int maxDepth,
                       SubImage<unsigned short>& destination, unsigned char parts, ThreadPool* pool)
{
    const ImageRef extent = detail::overlapOf(source, destination);
    if (extent.x < 2 || extent.y < 2)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Depth hole filling needs images of at least 2 x 2 pixels:",
                                       depth_filling_lines::kHoleFillingOverlap,
                                       detail::listOfSizes(source.size(), destination.size()));
    // Holes read only the source, so the destination's rows can be cut
    // anywhere; every work item sees the whole source. Stripes keep at least
    // two rows.
    const int stripes = std::min<int>(parts, destination.size().y / 2);
    if (!runsInParallel(stripes, pool)) {
        fillDepthHoleRows(source, invalid, maxDepth, destination, 0, extent);
        return;
    }
    frame::runInStripes(&fillDepthHoleStripe, stripes, *pool, source, invalid, maxDepth, frame::cut(destination),
                        detail::stripeRowOffsets(0, destination, stripes), extent, frame::onePart, pool);
}

void halfSampleDepth(const SubImage<unsigned short>& source, unsigned short invalid, int maxDepth,
                     SubImage<unsigned short>& destination)
{
    const ImageRef extent(std::min(source.size().x / 2, destination.size().x),
                          std::min(source.size().y / 2, destination.size().y));
    halfSampleDepthRows(source, invalid, maxDepth, destination, extent, 0);
}

void halfSampleDepthParallel(const SubImage<unsigned short>& source, unsigned short invalid, int maxDepth,
                             SubImage<unsigned short>& destination, int rowOffset, unsigned char parts,
                             ThreadPool* pool)
{
    // For the whole destination and the caller's offset, so that no work item
    // throws; a negative offset would read rows above the source.
    if (!sourceHoldsBlocks(source.size(), rowOffset, destination.size().y, destination.size().x))
        GS_RAISE_INTERNAL_ERROR_DETAIL("Depth source too small for half-sampling:",
                                       depth_filling_lines::kHalfSampleParallelSizes,
                                       detail::listOfSizes(source.size(), destination.size(), ImageRef(0, rowOffset)));
    if (runsInParallel(parts, pool))
        return frame::runInStripes(&halfSampleDepthParallel, parts, *pool, source, invalid, maxDepth,
                                   frame::cut(destination), detail::stripeRowOffsets(rowOffset, destination, parts),
                                   frame::onePart, pool);
    halfSampleDepthRows(source, invalid, maxDepth, destination, destination.size(), rowOffset);
}

void halfSampleDepthFloat(const SubImage<float>& source, float invalid, float maxDepth, SubImage<float>& destination,
                          int rowOffset, unsigned char parts, ThreadPool* pool)
{
    const ImageRef extent(std::min(source.size().x / 2, destination.size().x),
                          std::min(source.size().y / 2, destination.size().y));
    if (!sourceHoldsBlocks(source.size(), rowOffset, extent.y, extent.x))
        GS_RAISE_INTERNAL_ERROR_DETAIL("Depth source too small for half-sampling:",
                                       depth_filling_lines::kHalfSampleFloatSizes,
                                       detail::listOfSizes(source.size(), destination.size(), ImageRef(0, rowOffset)));
    if (extent.x <= 0 || extent.y <= 0)
        return;
    if (runsInParallel(parts, pool)) {
        // Only the rows and columns the serial body writes are cut: stripes of
        // a destination taller than half the source would reach past it.
        SubImage<float> written = destination.sub_image(ImageRef(0, 0), extent);
        return frame::runInStripes(&halfSampleDepthFloat, parts, *pool, source, invalid, maxDepth,
                                   frame::cut(written), detail::stripeRowOffsets(rowOffset, written, parts),
                                   frame::onePart, pool);
    }
    for (int y = 0; y < extent.y; ++y) {
        const float* top = &source[ImageRef(0, 2 * (rowOffset + y))];
        const float* bottom = &source[ImageRef(0, 2 * (rowOffset + y) + 1)];
        float* out = &destination[ImageRef(0, y)];
        for (int x = 0; x < extent.x; ++x)
            out[x] = floatBlockMean(top[2 * x], top[2 * x + 1], bottom[2 * x], bottom[2 * x + 1], invalid, maxDepth);
    }
}

bool sampleDepthPatch(const SubImage<unsigned short>& source, unsigned short invalid, int centreX, int centreY,
                      SubImage<unsigned short>& patch)
{
    constexpr std::int64_t kOne = 65536;
    const int halfWidth = patch.size().x / 2;
    const int halfHeight = patch.size().y / 2;
    // In 64 bits: the limits of images wider than 32767 pixels overflow 32.
    const bool inside = centreX >= halfWidth * kOne && centreY >= halfHeight * kOne &&
                        centreX <= (source.size().x - halfWidth) * kOne - 65537 &&
                        centreY < (source.size().y - halfHeight) * kOne - 65537;
    if (!inside)
        return false;
    const int originX = centreX / 65536 - halfWidth;
    const int originY = centreY / 65536 - halfHeight;
    const std::uint64_t fx = static_cast<std::uint32_t>(centreX) & 0xFFFF;
    const std::uint64_t fy = static_cast<std::uint32_t>(centreY) & 0xFFFF;
    for (int i = 0; i < patch.size().y; ++i) {
        const unsigned short* upper = &source[ImageRef(originX, originY + i)];
        const unsigned short* lower = &source[ImageRef(originX, originY + i + 1)];
        unsigned short* out = &patch[ImageRef(0, i)];
        for (int j = 0; j < patch.size().x; ++j) {
            const std::uint64_t t = upper[j];
            const std::uint64_t u = upper[j + 1];
            const std::uint64_t v = lower[j];
            const std::uint64_t w = lower[j + 1];
            if (t == invalid || u == invalid || v == invalid || w == invalid) {
                out[j] = invalid;
                continue;
            }
            const std::uint64_t value =
                ((t * (kOne - fx) + u * fx) * (kOne - fy) + (w * fx + v * (kOne - fx)) * fy + 32767) >> 32;
            out[j] = static_cast<unsigned short>(std::min<std::uint64_t>(value, 65535));
        }
    }
    return true;
}

} // namespace CVD
