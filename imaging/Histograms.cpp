/*
 * Counts pixels into histograms of kHistogramBins bins, derives statistics from such histograms
 * and zeroes depths outside a range. The depth histogram and the two clamping functions either cut
 * the image into stripes, each handled by the same function called again with one part, or work
 * row by row. In a row, a vector kernel picked by CPU feature handles a leading multiple of its
 * step and reports how many pixels it did, and scalar code finishes the rest by the same rule.
 * Nothing is kept between calls.
 */
#include "imaging/Histograms.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "imaging/CpuDispatch.h"
#include "imaging/ImageRows.h"
#include "imaging/ParallelFrame.h"

namespace CVD {

namespace {

// The private arrays of the parallel depth histogram live in the operation;
// four are enough because it never uses more parts.
constexpr int kMaxHistogramParts = 4;

void clearBins(std::int32_t* bins)
{
    std::memset(bins, 0, kHistogramBins * sizeof(std::int32_t));
}

// Number, sum and sum of squares of the samples in a range of bins, where a sample's value is its
// bin index.
struct Moments {
    std::int64_t count = 0;
    std::int64_t sum = 0;
    std::int64_t sumOfSquares = 0;
};

// Products in 64 bits: 255^2 times a bin of a VGA image already overflows 32.
Moments momentsOf(const std::int32_t* bins, int first, int last)
{
    Moments moments;
    for (int i = first; i <= last; ++i) {
        // Widening the bin to 64 bits here is what makes the product i * count below a 64-bit one.
        const std::int64_t count = bins[i];
        moments.count += count;
        moments.sum += i * count;
        moments.sumOfSquares += static_cast<std::int64_t>(i) * i * count;
    }
    return moments;
}

// Depths outside the range become 0; they are not moved to the nearer bound. Both bounds are
// inclusive: with 500 and 4000, the depths 500 and 4000 stay while 499 and 4001 turn into 0. The
// comparison is done in 32 bits so that a negative minimum or a bound beyond 65535 simply never
// excludes a pixel.
inline unsigned short clampedDepth(unsigned short value, std::int32_t upperBound, std::int32_t minimum)
{
    const std::int32_t depth = value;
    return depth > upperBound || depth < minimum ? 0 : value;
}

// A maximum of zero or less means no upper limit: the bound becomes 65535, which no 16-bit depth
// exceeds.
std::int32_t upperBoundOf(std::int32_t maximum)
{
    return maximum > 0 ? maximum : std::numeric_limits<unsigned short>::max();
}

// The bin of a depth histogram; the key's is one past the last.
inline std::uint16_t histogramIndex(unsigned short value, unsigned short keyValue)
{
    return static_cast<std::uint16_t>(value == keyValue ? kHistogramBins : std::min<int>(value, kHistogramBins - 1));
}

#if ORBEX_HAS_AVX2_PATHS
using HistogramLanes = std::int32_t[4][kHistogramBins + 1];

// Takes four 16-bit bin numbers packed in one word, lowest first, and counts each in its own lane.
// For 0x0005000500070005 that is bin 5 in lanes 0, 2 and 3 and bin 7 in lane 1, so equal
// neighbours touch different counters. Nothing is range checked: each bin must be at most
// kHistogramBins, the spare one.
inline void countFour(std::uint64_t four, HistogramLanes& lanes)
{
    ++lanes[0][four & 0xFFFF];
    ++lanes[1][(four >> 16) & 0xFFFF];
    ++lanes[2][(four >> 32) & 0xFFFF];
    ++lanes[3][four >> 48];
}

// Counts the bins of sixteen pixels per step into the four lanes, the bins
// taken from the register four at a time (no buffer to store and read
// back); returns the pixels done.
ORBEX_TARGET_AVX2 int countRowAvx2(const unsigned short* row, int width, unsigned short keyValue,
                                   HistogramLanes& lanes)
{
    const __m256i lastBin = _mm256_set1_epi16(kHistogramBins - 1);
    const __m256i key = _mm256_set1_epi16(static_cast<short>(keyValue));
    const __m256i keyBin = _mm256_set1_epi16(kHistogramBins);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m256i values = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
        // The key is compared with the raw values, not the limited ones, so a key beyond the last
        // bin still goes to the spare bin and does not take ordinary far depths with it. The
        // minimum has to be the unsigned one, since depths from 32768 up would count as negative
        // in a signed comparison.
        const __m256i bins = _mm256_blendv_epi8(_mm256_min_epu16(values, lastBin), keyBin, _mm256_cmpeq_epi16(values, key));
        const __m128i low = _mm256_castsi256_si128(bins);
        const __m128i high = _mm256_extracti128_si256(bins, 1);
        countFour(static_cast<std::uint64_t>(_mm_cvtsi128_si64(low)), lanes);
        countFour(static_cast<std::uint64_t>(_mm_extract_epi64(low, 1)), lanes);
        countFour(static_cast<std::uint64_t>(_mm_cvtsi128_si64(high)), lanes);
        countFour(static_cast<std::uint64_t>(_mm_extract_epi64(high, 1)), lanes);
    }
    return x;
}

// countRowAvx2 eight pixels per step.
ORBEX_TARGET_SSE41 int countRowSse41(const unsigned short* row, int width, unsigned short keyValue,
                                     HistogramLanes& lanes)
{
    const __m128i lastBin = _mm_set1_epi16(kHistogramBins - 1);
    const __m128i key = _mm_set1_epi16(static_cast<short>(keyValue));
    const __m128i keyBin = _mm_set1_epi16(kHistogramBins);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i bins = _mm_blendv_epi8(_mm_min_epu16(values, lastBin), keyBin, _mm_cmpeq_epi16(values, key));
        countFour(static_cast<std::uint64_t>(_mm_cvtsi128_si64(bins)), lanes);
        countFour(static_cast<std::uint64_t>(_mm_extract_epi64(bins, 1)), lanes);
    }
    return x;
}

// clampedDepthRowAvx2 eight pixels per step in 128-bit lanes.
ORBEX_TARGET_SSE41 inline __m128i clampedDepths4(const unsigned short* pixels, __m128i upper, __m128i lower)
{
    // Loads exactly four pixels (8 bytes) and extends them with zeros, so every depth is a
    // non-negative 32-bit number and the signed comparisons below order them correctly.
    const __m128i depth = _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels)));
    const __m128i outside = _mm_or_si128(_mm_cmpgt_epi32(depth, upper), _mm_cmpgt_epi32(lower, depth));
    // The mask is all ones where the depth is out of range, so and-not leaves 0 there and the
    // depth elsewhere.
    return _mm_andnot_si128(outside, depth);
}

ORBEX_TARGET_SSE41 int clampedDepthRowSse41(const unsigned short* in, unsigned short* out, int width,
                                            std::int32_t upperBound, std::int32_t minimum)
{
    const __m128i upper = _mm_set1_epi32(upperBound);
    const __m128i lower = _mm_set1_epi32(minimum);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        // Both halves are loaded before the store, so in and out may be the same row. The packing
        // saturates to 0..65535, which changes nothing because the lanes hold depths or 0.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_packus_epi32(clampedDepths4(in + x, upper, lower), clampedDepths4(in + x + 4, upper, lower)));
    }
    return x;
}

ORBEX_TARGET_AVX2 inline __m256i clampedDepths8(const unsigned short* pixels, __m256i upper, __m256i lower)
{
    const __m256i depth = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)));
    const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi32(depth, upper), _mm256_cmpgt_epi32(lower, depth));
    return _mm256_andnot_si256(outside, depth);
}

// clampedDepth for sixteen pixels per step, in 32-bit lanes; returns the
// pixels done.
ORBEX_TARGET_AVX2 int clampedDepthRowAvx2(const unsigned short* in, unsigned short* out, int width,
                                          std::int32_t upperBound, std::int32_t minimum)
{
    const __m256i upper = _mm256_set1_epi32(upperBound);
    const __m256i lower = _mm256_set1_epi32(minimum);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m256i packed =
            _mm256_packus_epi32(clampedDepths8(in + x, upper, lower), clampedDepths8(in + x + 8, upper, lower));
        // The 256-bit pack works within each 128-bit half and leaves the quarters as pixels 0-3,
        // 8-11, 4-7, 12-15. Swapping the middle two (0xD8) restores the row order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_permute4x64_epi64(packed, 0xD8));
    }
    return x;
}
#else
using HistogramLanes = std::int32_t[4][kHistogramBins + 1];

// Without the vector paths the kernels report 0 pixels done, so the callers' scalar loops start at
// column 0 and cover the whole row.
int countRowAvx2(const unsigned short*, int, unsigned short, HistogramLanes&)
{
    return 0;
}

int countRowSse41(const unsigned short*, int, unsigned short, HistogramLanes&)
{
    return 0;
}

int clampedDepthRowAvx2(const unsigned short*, unsigned short*, int, std::int32_t, std::int32_t)
{
    return 0;
}

int clampedDepthRowSse41(const unsigned short*, unsigned short*, int, std::int32_t, std::int32_t)
{
    return 0;
}
#endif

} // namespace

void buildDepthHistogram(const SubImage<unsigned short>& image, unsigned short keyValue, std::int32_t* bins,
                         std::uint8_t parts, ThreadPool* pool)
{
    if (runsInParallel(parts, pool)) {
        // More parts than private arrays would index past the end of partial, hence the limit.
        const int used = std::min<int>(parts, kMaxHistogramParts);
        std::int32_t partial[kMaxHistogramParts][kHistogramBins];
        // Each stripe reenters this function with one part and no pool, and so takes the serial
        // path below. That path assigns its bins instead of adding to them, so whatever a partial
        // array held before does not matter. The arrays are on this stack frame and are summed
        // right after, so all stripes must have finished when the call returns.
        frame::runInStripes(&buildDepthHistogram, used, *pool, frame::cut(image), keyValue,
                            frame::perStripe([&partial](int k) { return partial[k]; }), frame::onePart,
                            static_cast<ThreadPool*>(nullptr));
        for (int k = 1; k < used; ++k)
            for (int i = 0; i < kHistogramBins; ++i)
                partial[0][i] += partial[k][i];
        std::memcpy(bins, partial[0], sizeof(partial[0]));
        return;
    }
    // Neighbouring pixels often share a bin; counting them into four arrays
    // in turn keeps each increment from waiting for the one before. Key
    // pixels are counted in a spare bin past the last.
    HistogramLanes lanes = {};
    const bool avx2 = simd::useAvx2();
    const bool sse41 = simd::useSse41();
    for (int y = 0; y < image.size().y; ++y) {
        const unsigned short* row = rowOf(image, y);
        const int width = image.size().x;
        // Which lane a pixel is counted in does not affect the result, as the lanes are added up
        // at the end; the kernel and the two scalar loops can therefore split a row at any column.
        int x = avx2 ? countRowAvx2(row, width, keyValue, lanes) : sse41 ? countRowSse41(row, width, keyValue, lanes) : 0;
        for (; x + 4 <= width; x += 4) {
            ++lanes[0][histogramIndex(row[x], keyValue)];
            ++lanes[1][histogramIndex(row[x + 1], keyValue)];
            ++lanes[2][histogramIndex(row[x + 2], keyValue)];
            ++lanes[3][histogramIndex(row[x + 3], keyValue)];
        }
        for (; x < width; ++x)
            ++lanes[0][histogramIndex(row[x], keyValue)];
    }
    // The sum stops before the spare bin, so key pixels are left out and the caller's array needs
    // just kHistogramBins entries.
    for (int i = 0; i < kHistogramBins; ++i)
        bins[i] = (lanes[0][i] + lanes[1][i]) + (lanes[2][i] + lanes[3][i]);
}

// Unlike buildDepthHistogram this has no key value: every pixel is counted, zeros included. Values
// beyond the last bin are counted in the last bin.
template <typename T>
void histogram(const SubImage<T>& image, std::int32_t* bins)
{
    clearBins(bins);
    for (int y = 0; y < image.size().y; ++y) {
        const T* row = rowOf(image, y);
        for (int x = 0; x < image.size().x; ++x)
            ++bins[std::min<int>(row[x], kHistogramBins - 1)];
    }
}

// The template body is visible only in this source file, so a further pixel type needs its own
// instantiation here to link.
template void histogram<unsigned char>(const SubImage<unsigned char>&, std::int32_t*);
template void histogram<unsigned short>(const SubImage<unsigned short>&, std::int32_t*);

#if ORBEX_HAS_AVX2_PATHS
// The zero pixels among the first multiple of sixteen of a row: each lane
// counts its zeros (at most 4095 steps per batch, so 16 bits hold them),
// summed per batch.
ORBEX_TARGET_AVX2 int zerosOfRowAvx2(const unsigned short* row, int width, int& done)
{
    constexpr int kBatch = 4095 * 16;
    int zeros = 0;
    int x = 0;
    while (x + 16 <= width) {
        // The end is a multiple of sixteen at or before the row's end, at most one batch ahead. A
        // row of 70000 pixels runs to 65520 first and then to 70000.
        const int end = std::min(width - width % 16, x + kBatch);
        __m256i counts = _mm256_setzero_si256();
        for (; x < end; x += 16) {
            const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
            // Equal lanes compare as -1, so subtracting the mask adds one per zero pixel.
            counts = _mm256_sub_epi16(counts, _mm256_cmpeq_epi16(pixels, _mm256_setzero_si256()));
        }
        // Multiplying by 1 and adding neighbours widens the sixteen counters to eight 32-bit sums.
        // It reads them as signed, so a batch long enough to push a counter past 32767 would give
        // negative sums.
        const __m256i pairs = _mm256_madd_epi16(counts, _mm256_set1_epi16(1));
        const __m128i four = _mm_add_epi32(_mm256_castsi256_si128(pairs), _mm256_extracti128_si256(pairs, 1));
        const __m128i two = _mm_add_epi32(four, _mm_shuffle_epi32(four, _MM_SHUFFLE(1, 0, 3, 2)));
        zeros += _mm_cvtsi128_si32(_mm_add_epi32(two, _mm_shuffle_epi32(two, _MM_SHUFFLE(2, 3, 0, 1))));
    }
    done = x;
    return zeros;
}
#endif

template <typename T>
std::int32_t countNonZero(const SubImage<T>& image)
{
    [[maybe_unused]] const bool avx2 = simd::useAvx2();
    std::int32_t count = 0;
    for (int y = 0; y < image.size().y; ++y) {
        const T* row = rowOf(image, y);
        int x = 0;
#if ORBEX_HAS_AVX2_PATHS
        if constexpr (std::is_same_v<T, unsigned short>) {
            if (avx2) {
                // The call moves x to the first pixel not yet examined, so x must be read after
                // it. With 20 pixels and 3 zeros among the first 16, x is 16, 13 is added and the
                // loop below tests the last 4.
                const int zeros = zerosOfRowAvx2(row, image.size().x, x);
                count += x - zeros;
            }
        }
#endif
        for (; x < image.size().x; ++x)
            count += row[x] != 0 ? 1 : 0;
    }
    return count;
}

template std::int32_t countNonZero<unsigned short>(const SubImage<unsigned short>&);

// Root mean square distance between the normalised cumulative histogram and the ramp i / binCount.
// The bins are overwritten with their running sums, so a caller that still needs the counts must
// keep a copy; the total has to fit 32 bits. Counts 2, 3, 5 become 2, 5, 10; with scale 1/8 and
// shift -0.25 they map to 0, 0.375, 1, compared with 0, 1/3, 2/3, giving about 0.194.
float histogramCdfDeviation(std::int32_t* bins, int binCount)
{
    if (binCount < 1)
        return std::numeric_limits<float>::quiet_NaN();
    std::int64_t running = 0;
    for (int i = 0; i < binCount; ++i) {
        running += bins[i];
        bins[i] = static_cast<std::int32_t>(running);
    }
    // Scale and shift that take bin 0 to 0 and the total to 1.
    const float first = static_cast<float>(bins[0]);
    const float total = static_cast<float>(bins[binCount - 1]);
    const float scale = -1.0f / (first - total);
    const float shift = 1.0f - total * scale;
    const float step = 1.0f / static_cast<float>(binCount);
    double sumOfSquares = 0.0;
    for (int i = 0; i < binCount; ++i) {
        const float distance = (static_cast<float>(bins[i]) * scale + shift) - static_cast<float>(i) * step;
        sumOfSquares += distance * distance;
    }
    return static_cast<float>(std::sqrt(sumOfSquares / binCount));
}

// Returns the population variance of the bin indices and stores their mean unless the pointer is
// null. One sample in bin 10 and three in bin 20 give mean 17.5 and variance 1300 / 4 - 17.5^2 =
// 18.75. With skipEnds the first and last bins are left out.
float histogramMeanVariance(const std::int32_t* bins, float* mean, bool skipEnds)
{
    const int first = skipEnds ? 1 : 0;
    const Moments moments = momentsOf(bins, first, kHistogramBins - 1 - first);
    if (moments.count == 0) {
        // If all samples lie in the end bins, they are used after all. The second call passes
        // false, so it cannot recurse again; an entirely empty histogram yields mean and variance
        // 0.
        if (skipEnds)
            return histogramMeanVariance(bins, mean, false);
        if (mean != nullptr)
            *mean = 0.0f;
        return 0.0f;
    }
    const double average = static_cast<double>(moments.sum) / static_cast<double>(moments.count);
    if (mean != nullptr)
        *mean = static_cast<float>(average);
    return static_cast<float>(static_cast<double>(moments.sumOfSquares) / static_cast<double>(moments.count) -
                              average * average);
}

void clampDepthRange(std::int32_t maximum, std::int32_t minimum, SubImage<unsigned short>& image, std::uint8_t parts,
                     ThreadPool* pool)
{
    if (runsInParallel(parts, pool)) {
        // The arguments follow the parameter order of clampDepthRange, so a change to its
        // signature has to be repeated here. The maximum is passed on unconverted, as each stripe
        // applies upperBoundOf itself.
        return frame::runInStripes(&clampDepthRange, parts, *pool, maximum, minimum, frame::cut(image),
                                   frame::onePart, pool);
    }
    const std::int32_t upperBound = upperBoundOf(maximum);
    const bool avx2 = simd::useAvx2();
    const bool sse41 = simd::useSse41();
    for (int y = 0; y < image.size().y; ++y) {
        unsigned short* row = rowOf(image, y);
        int x = avx2    ? clampedDepthRowAvx2(row, row, image.size().x, upperBound, minimum)
                : sse41 ? clampedDepthRowSse41(row, row, image.size().x, upperBound, minimum)
                        : 0;
        for (; x < image.size().x; ++x)
            row[x] = clampedDepth(row[x], upperBound, minimum);
    }
}

// Like clampDepthRange, but the source stays unchanged. If the sizes differ only the overlap is
// written, and destination pixels outside it keep their values.
void clampDepthRangeCopy(const SubImage<unsigned short>& source, std::int32_t maximum, std::int32_t minimum,
                         SubImage<unsigned short>& destination, std::uint8_t parts, ThreadPool* pool)
{
    if (runsInParallel(parts, pool)) {
        return frame::runInStripes(&clampDepthRangeCopy, parts, *pool, frame::cut(source), maximum, minimum,
                                   frame::cut(destination), frame::onePart, pool);
    }
    const std::int32_t upperBound = upperBoundOf(maximum);
    const ImageRef overlap = overlapOf(source, destination);
    const bool avx2 = simd::useAvx2();
    const bool sse41 = simd::useSse41();
    for (int y = 0; y < overlap.y; ++y) {
        const unsigned short* in = rowOf(source, y);
        unsigned short* out = rowOf(destination, y);
        int x = avx2    ? clampedDepthRowAvx2(in, out, overlap.x, upperBound, minimum)
                : sse41 ? clampedDepthRowSse41(in, out, overlap.x, upperBound, minimum)
                        : 0;
        for (; x < overlap.x; ++x)
            out[x] = clampedDepth(in[x], upperBound, minimum);
    }
}

} // namespace CVD
