#include "imaging/ImageGradients.h"

#include <algorithm>
#include <cstdint>
#include <string>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/InternalError.h"
#include "imaging/CpuDispatch.h"
#include "imaging/ImageRows.h"
#include "imaging/OperationErrors.h"
#include "imaging/OperationExtents.h"
#include "imaging/ParallelFrame.h"

namespace CVD {

namespace {

using Gradient = TooN::Vector<2, short>;
using Flags = TooN::Vector<2, unsigned char>;

// ---- gradients ----

struct Difference {
    short gradient;
    bool noGradient;
};

// The difference across `centre`, in 16-bit arithmetic.
Difference centralDifference(unsigned short before, unsigned short centre, unsigned short after,
                             unsigned short invalid)
{
    const bool beforeInvalid = before == invalid;
    const bool afterInvalid = after == invalid;
    const int from = beforeInvalid ? centre : before;
    const int to = afterInvalid ? centre : after;
    const auto difference = static_cast<short>(to - from);
    const int invalidCount = int(beforeInvalid) + int(centre == invalid) + int(afterInvalid);
    return Difference{beforeInvalid || afterInvalid ? static_cast<short>(2 * difference) : difference,
                      invalidCount >= 2};
}

// Columns from `first` on; the vector path may have done those before.
void horizontalPass(const unsigned short* source, Gradient* gradients, unsigned char* mask, int width,
                    unsigned short invalid, int first = 1)
{
    if (width < 3) {
        // No pixel has both neighbours: no x gradient anywhere.
        for (int x = 0; x < width; ++x) {
            gradients[x][0] = 0;
            mask[x] = 1;
        }
        return;
    }
    for (int x = std::max(first, 1); x < width - 1; ++x) {
        const Difference d = centralDifference(source[x - 1], source[x], source[x + 1], invalid);
        gradients[x][0] = d.gradient;
        mask[x] = d.noGradient ? 1 : 0;
    }
    gradients[width - 1][0] = gradients[width - 2][0];
    gradients[0][0] = gradients[1][0];
}

// Source row `row` has both vertical neighbours. Columns [first, end).
void verticalPass(const SubImage<unsigned short>& source, int row, Gradient* gradients, unsigned char* mask,
                  unsigned short invalid, int first, int end)
{
    const unsigned short* above = rowOf(source, row - 1);
    const unsigned short* centre = rowOf(source, row);
    const unsigned short* below = rowOf(source, row + 1);
    for (int x = first; x < end; ++x) {
        const Difference d = centralDifference(above[x], centre[x], below[x], invalid);
        gradients[x][1] = d.gradient;
        mask[x] = d.noGradient ? 1 : 0;
    }
}

// The top and bottom rows of the source take the y gradient of the row next
// to them, computed from the source itself so that a stripe needs no row of
// another stripe; the mask stays that of the horizontal pass.
void borderRowPass(const SubImage<unsigned short>& source, int row, Gradient* gradients, unsigned short invalid)
{
    const int height = source.size().y;
    if (height < 3) {
        for (int x = 0; x < source.size().x; ++x)
            gradients[x][1] = 0;
        return;
    }
    const int neighbour = row == 0 ? 1 : height - 2;
    const unsigned short* above = rowOf(source, neighbour - 1);
    const unsigned short* centre = rowOf(source, neighbour);
    const unsigned short* below = rowOf(source, neighbour + 1);
    for (int x = 0; x < source.size().x; ++x)
        gradients[x][1] = centralDifference(above[x], centre[x], below[x], invalid).gradient;
}

#if ORBEX_HAS_AVX2_PATHS
// centralDifference for sixteen pixels in 16-bit lanes (the same wrapping
// subtraction and doubling); `noGradient` lanes are all ones where at least
// two of the three pixels are invalid.
struct Differences16 {
    __m256i gradient;
    __m256i noGradient;
};

ORBEX_TARGET_AVX2 inline Differences16 centralDifferences16(__m256i before, __m256i centre, __m256i after,
                                                             __m256i invalid)
{
    const __m256i beforeInvalid = _mm256_cmpeq_epi16(before, invalid);
    const __m256i centreInvalid = _mm256_cmpeq_epi16(centre, invalid);
    const __m256i afterInvalid = _mm256_cmpeq_epi16(after, invalid);
    const __m256i from = _mm256_blendv_epi8(before, centre, beforeInvalid);
    const __m256i to = _mm256_blendv_epi8(after, centre, afterInvalid);
    const __m256i difference = _mm256_sub_epi16(to, from);
    const __m256i doubled = _mm256_add_epi16(difference, difference);
    // Each invalid pixel adds -1.
    const __m256i invalidCount =
        _mm256_add_epi16(_mm256_add_epi16(beforeInvalid, centreInvalid), afterInvalid);
    return Differences16{_mm256_blendv_epi8(difference, doubled, _mm256_or_si256(beforeInvalid, afterInvalid)),
                         _mm256_cmpgt_epi16(_mm256_set1_epi16(-1), invalidCount)};
}

ORBEX_TARGET_AVX2 inline __m256i load16(const unsigned short* pixels)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
}

// Both gradients and the (vertical) mask of a row with both vertical
// neighbours, sixteen columns per step from column 1 while column x + 16
// exists; returns the first column not done.
ORBEX_TARGET_AVX2 int interiorRowAvx2(const unsigned short* above, const unsigned short* centre,
                                      const unsigned short* below, Gradient* gradients, unsigned char* mask, int width,
                                      unsigned short invalid)
{
    const __m256i invalidLanes = _mm256_set1_epi16(static_cast<short>(invalid));
    int x = 1;
    for (; x + 17 <= width; x += 16) {
        const __m256i middle = load16(centre + x);
        const Differences16 across = centralDifferences16(load16(centre + x - 1), middle, load16(centre + x + 1),
                                                          invalidLanes);
        const Differences16 down = centralDifferences16(load16(above + x), middle, load16(below + x), invalidLanes);
        // (x, y) pairs: the unpacks interleave within 128-bit halves.
        const __m256i low = _mm256_unpacklo_epi16(across.gradient, down.gradient);
        const __m256i high = _mm256_unpackhi_epi16(across.gradient, down.gradient);
        auto* out = reinterpret_cast<__m256i*>(gradients + x);
        _mm256_storeu_si256(out, _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(low, high, 0x31));
        const __m256i flags = _mm256_and_si256(down.noGradient, _mm256_set1_epi16(1));
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(flags, flags), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mask + x), _mm256_castsi256_si128(bytes));
    }
    return x;
}

// The same in 128-bit vectors, eight columns per step (blendv is SSE4.1).
struct Differences8 {
    __m128i gradient;
    __m128i noGradient;
};

ORBEX_TARGET_SSE41 inline Differences8 centralDifferences8(__m128i before, __m128i centre, __m128i after,
                                                            __m128i invalid)
{
    const __m128i beforeInvalid = _mm_cmpeq_epi16(before, invalid);
    const __m128i centreInvalid = _mm_cmpeq_epi16(centre, invalid);
    const __m128i afterInvalid = _mm_cmpeq_epi16(after, invalid);
    const __m128i from = _mm_blendv_epi8(before, centre, beforeInvalid);
    const __m128i to = _mm_blendv_epi8(after, centre, afterInvalid);
    const __m128i difference = _mm_sub_epi16(to, from);
    const __m128i doubled = _mm_add_epi16(difference, difference);
    const __m128i invalidCount = _mm_add_epi16(_mm_add_epi16(beforeInvalid, centreInvalid), afterInvalid);
    return Differences8{_mm_blendv_epi8(difference, doubled, _mm_or_si128(beforeInvalid, afterInvalid)),
                        _mm_cmpgt_epi16(_mm_set1_epi16(-1), invalidCount)};
}

ORBEX_TARGET_SSE41 inline __m128i load8(const unsigned short* pixels)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
}

ORBEX_TARGET_SSE41 int interiorRowSse41(const unsigned short* above, const unsigned short* centre,
                                        const unsigned short* below, Gradient* gradients, unsigned char* mask,
                                        int width, unsigned short invalid)
{
    const __m128i invalidLanes = _mm_set1_epi16(static_cast<short>(invalid));
    int x = 1;
    for (; x + 9 <= width; x += 8) {
        const __m128i middle = load8(centre + x);
        const Differences8 across =
            centralDifferences8(load8(centre + x - 1), middle, load8(centre + x + 1), invalidLanes);
        const Differences8 down = centralDifferences8(load8(above + x), middle, load8(below + x), invalidLanes);
        auto* out = reinterpret_cast<__m128i*>(gradients + x);
        _mm_storeu_si128(out, _mm_unpacklo_epi16(across.gradient, down.gradient));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(across.gradient, down.gradient));
        const __m128i flags = _mm_and_si128(down.noGradient, _mm_set1_epi16(1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(mask + x), _mm_packus_epi16(flags, flags));
    }
    return x;
}
#endif

void checkGradientSizes(const SubImage<unsigned short>& source, const SubImage<Gradient>& destination,
                        const SubImage<unsigned char>& mask, ImageRef offset)
{
    if (source.size().x != destination.size().x)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Gradient source and destination differ in width:",
                                       gradient_lines::kSourceWidth,
                                       detail::sizesText(source.size(), destination.size()));
    if (offset.y < 0 || static_cast<std::int64_t>(source.size().y) - offset.y < destination.size().y)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Gradient source does not hold the destination's rows:",
                                       gradient_lines::kSourceRows,
                                       detail::sizesText(source.size(), destination.size(), offset));
    if (mask.size() != destination.size())
        GS_RAISE_INTERNAL_ERROR_DETAIL("Gradient mask and destination differ in size:",
                                       gradient_lines::kGradientMaskSize,
                                       detail::sizesText(mask.size(), destination.size()));
}

// ---- flags ----

void checkComponent(unsigned char component)
{
    if (component > 1)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Flag component must be 0 or 1:", gradient_lines::kFlagComponent,
                                       std::to_string(component));
}

constexpr int kMaxResidualParts = 8;

} // namespace

void computeDepthGradients(const SubImage<unsigned short>& source, SubImage<Gradient>& destination,
                           unsigned short invalid, SubImage<unsigned char>& mask, ImageRef offset, int parts,
                           ThreadPool* pool)
{
    checkGradientSizes(source, destination, mask, offset);
    if (runsInParallel(parts, pool))
        return frame::runInStripes(&computeDepthGradients, parts, *pool, source, frame::cut(destination), invalid,
                                   frame::cut(mask), frame::stripeOffset(offset), frame::onePart,
                                   static_cast<ThreadPool*>(nullptr));
    // Row by row: each row's passes read the source only and write that row.
    const int width = destination.size().x;
    [[maybe_unused]] const bool avx2 = simd::useAvx2();
    [[maybe_unused]] const bool sse41 = simd::useSse41();
    for (int y = 0; y < destination.size().y; ++y) {
        const int row = offset.y + y;
        Gradient* gradients = rowOf(destination, y);
        unsigned char* maskRow = rowOf(mask, y);
        const bool interior = row >= 1 && row <= source.size().y - 2;
        int done = 1; // columns 1 .. done - 1 have both gradients and their mask
#if ORBEX_HAS_AVX2_PATHS
        if (avx2 && interior)
            done = interiorRowAvx2(rowOf(source, row - 1), rowOf(source, row), rowOf(source, row + 1), gradients,
                                   maskRow, width, invalid);
        if (sse41 && interior)
            done = interiorRowSse41(rowOf(source, row - 1), rowOf(source, row), rowOf(source, row + 1), gradients,
                                    maskRow, width, invalid);
#endif
        horizontalPass(rowOf(source, row), gradients, maskRow, width, invalid, done);
        if (interior) {
            verticalPass(source, row, gradients, maskRow, invalid, 0, std::min(1, width));
            verticalPass(source, row, gradients, maskRow, invalid, std::max(done, 1), width);
        } else {
            borderRowPass(source, row, gradients, invalid);
        }
    }
}

void markFlagsWhereBoth(const SubImage<unsigned char>& first, const SubImage<unsigned char>& second,
                        SubImage<Flags>& flags, bool component, unsigned char parts, ThreadPool* pool)
{
    if (runsInParallel(parts, pool)) {
        if (first.size() != second.size())
            GS_RAISE_INTERNAL_ERROR_DETAIL("Flag inputs differ in size:", gradient_lines::kFlagsFirstAndSecond,
                                           detail::sizesText(first.size(), second.size()));
        if (flags.size() != second.size())
            GS_RAISE_INTERNAL_ERROR_DETAIL("Flags and inputs differ in size:", gradient_lines::kFlagsAndSecond,
                                           detail::sizesText(flags.size(), second.size()));
        return frame::runInStripes(&markFlagsWhereBoth, parts, *pool, frame::cut(first), frame::cut(second),
                                   frame::cut(flags), component, frame::onePart, static_cast<ThreadPool*>(nullptr));
    }
    const ImageRef extent = detail::overlapOf(first, second, flags);
    const int c = component ? 1 : 0;
    for (int y = 0; y < extent.y; ++y) {
        const unsigned char* a = rowOf(first, y);
        const unsigned char* b = rowOf(second, y);
        Flags* to = rowOf(flags, y);
        for (int x = 0; x < extent.x; ++x)
            to[x][c] = static_cast<unsigned char>(to[x][c] | (a[x] & b[x]));
    }
}

void thresholdResidualFlags(const SubImage<short>& residual, short threshold, SubImage<Flags>& flags,
                            unsigned char flagValue, unsigned char component, int& counter, unsigned char parts,
                            ThreadPool* pool)
{
    checkComponent(component);
    if (runsInParallel(parts, pool)) {
        if (residual.size() != flags.size())
            GS_RAISE_INTERNAL_ERROR_DETAIL("Residual and flags differ in size:", gradient_lines::kResidualAndFlags,
                                           detail::sizesText(residual.size(), flags.size()));
        const int n = std::min<int>(parts, kMaxResidualParts);
        int partial[kMaxResidualParts] = {};
        frame::runInStripes(&thresholdResidualFlags, n, *pool, frame::cut(residual), threshold, frame::cut(flags),
                            flagValue, component, frame::perStripe([&partial](int k) -> int& { return partial[k]; }),
                            frame::onePart, static_cast<ThreadPool*>(nullptr));
        // Added, not assigned, so that a counter the caller did not clear
        // grows exactly as in the serial run.
        for (int k = 0; k < n; ++k)
            counter += partial[k];
        return;
    }
    const ImageRef extent = detail::overlapOf(residual, flags);
    for (int y = 0; y < extent.y; ++y) {
        const short* r = rowOf(residual, y);
        Flags* to = rowOf(flags, y);
        for (int x = 0; x < extent.x; ++x) {
            if (r[x] > threshold) {
                if (to[x][component] == 0)
                    ++counter;
                to[x][component] = flagValue;
            }
        }
    }
}

} // namespace CVD
