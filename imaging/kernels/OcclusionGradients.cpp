#include "imaging/kernels/OcclusionGradients.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <string>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/InternalError.h"
#include "imaging/CpuDispatch.h"
#include "imaging/ImageRows.h"

namespace CVD {

namespace {

// 16.16 reciprocals of 1 to 4 neighbours (one third as 21843, as everywhere
// in the depth code).
constexpr std::int64_t kReciprocals[5] = {0, 65536, 32768, 21843, 16384};

using Gradient = TooN::Vector<2, short>;

// The forward pass rounds halves toward zero, symmetrically for negative sums.
short symmetricMean(std::int64_t sum, std::int64_t reciprocal)
{
    if (sum >= 0)
        return static_cast<short>((reciprocal * sum + 32767) >> 16);
    return static_cast<short>(-((reciprocal * -sum + 32767) >> 16));
}

// The backward pass floors through the arithmetic shift for either sign.
short flooredMean(std::int64_t sum, std::int64_t reciprocal)
{
    return static_cast<short>((reciprocal * sum + 32767) >> 16);
}

struct Neighbourhood {
    ImageRef positions[4];
    int count = 0;
};

template <typename Mean>
Gradient meanOf(const SubImage<Gradient>& gradients, const Neighbourhood& selected, Mean mean)
{
    std::int64_t sums[2] = {0, 0};
    for (int i = 0; i < selected.count; ++i) {
        const Gradient& g = gradients[selected.positions[i]];
        sums[0] += g[0];
        sums[1] += g[1];
    }
    const std::int64_t r = kReciprocals[selected.count];
    return TooN::makeVector<short>(mean(sums[0], r), mean(sums[1], r));
}

#if ORBEX_HAS_AVX2_PATHS
// Most pixels fail the passes' first test, which reads the inverse depths and
// the forward pass's mask only (neither pass writes them). These find the next
// pixel that may pass it, eight pixels at a time; the scalar test then decides.

// Forward: from x up, the first pixel with f[x + 1] - f[x] >= t or
// below[x] - f[x] >= t, or where the vector stops (at most `end`).
ORBEX_TARGET_AVX2 int nextForwardCandidate(const float* f, const float* below, int x, int end, float t)
{
    const __m256 threshold = _mm256_set1_ps(t);
    for (; x + 8 <= end; x += 8) {
        const __m256 centre = _mm256_loadu_ps(f + x);
        const __m256 right = _mm256_sub_ps(_mm256_loadu_ps(f + x + 1), centre);
        const __m256 down = _mm256_sub_ps(_mm256_loadu_ps(below + x), centre);
        const int hits = _mm256_movemask_ps(_mm256_or_ps(_mm256_cmp_ps(right, threshold, _CMP_GE_OQ),
                                                         _mm256_cmp_ps(down, threshold, _CMP_GE_OQ)));
        if (hits != 0)
            return x + __builtin_ctz(static_cast<unsigned>(hits));
    }
    return x;
}

// Backward: from x down, the first pixel with f[x - 1] - f[x] >= t,
// above[x] - f[x] >= t or marked[x] == key, or where the vector stops (the
// lowest pixel looked at is `first`).
ORBEX_TARGET_AVX2 int nextBackwardCandidate(const float* f, const float* above, const unsigned char* marked,
                                            unsigned char key, int x, int first, float t)
{
    const __m256 threshold = _mm256_set1_ps(t);
    const __m256i keyLanes = _mm256_set1_epi32(key);
    for (; x - 7 >= first; x -= 8) {
        const int low = x - 7;
        const __m256 centre = _mm256_loadu_ps(f + low);
        const __m256 left = _mm256_sub_ps(_mm256_loadu_ps(f + low - 1), centre);
        const __m256 up = _mm256_sub_ps(_mm256_loadu_ps(above + low), centre);
        const __m256i marks = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(marked + low)));
        const __m256 steps = _mm256_or_ps(_mm256_cmp_ps(left, threshold, _CMP_GE_OQ),
                                          _mm256_cmp_ps(up, threshold, _CMP_GE_OQ));
        const int hits = _mm256_movemask_ps(
            _mm256_or_ps(steps, _mm256_castsi256_ps(_mm256_cmpeq_epi32(marks, keyLanes))));
        if (hits != 0)
            return low + 31 - __builtin_clz(static_cast<unsigned>(hits));
    }
    return x;
}

// The same searches four pixels at a time.
ORBEX_TARGET_SSE41 int nextForwardCandidateSse41(const float* f, const float* below, int x, int end, float t)
{
    const __m128 threshold = _mm_set1_ps(t);
    for (; x + 4 <= end; x += 4) {
        const __m128 centre = _mm_loadu_ps(f + x);
        const __m128 right = _mm_sub_ps(_mm_loadu_ps(f + x + 1), centre);
        const __m128 down = _mm_sub_ps(_mm_loadu_ps(below + x), centre);
        const int hits = _mm_movemask_ps(_mm_or_ps(_mm_cmpge_ps(right, threshold), _mm_cmpge_ps(down, threshold)));
        if (hits != 0)
            return x + __builtin_ctz(static_cast<unsigned>(hits));
    }
    return x;
}

ORBEX_TARGET_SSE41 int nextBackwardCandidateSse41(const float* f, const float* above, const unsigned char* marked,
                                                  unsigned char key, int x, int first, float t)
{
    const __m128 threshold = _mm_set1_ps(t);
    const __m128i keyLanes = _mm_set1_epi32(key);
    for (; x - 3 >= first; x -= 4) {
        const int low = x - 3;
        const __m128 centre = _mm_loadu_ps(f + low);
        const __m128 left = _mm_sub_ps(_mm_loadu_ps(f + low - 1), centre);
        const __m128 up = _mm_sub_ps(_mm_loadu_ps(above + low), centre);
        int markBytes;
        std::memcpy(&markBytes, marked + low, 4);
        const __m128i marks = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(markBytes));
        const __m128 steps = _mm_or_ps(_mm_cmpge_ps(left, threshold), _mm_cmpge_ps(up, threshold));
        const int hits = _mm_movemask_ps(_mm_or_ps(steps, _mm_castsi128_ps(_mm_cmpeq_epi32(marks, keyLanes))));
        if (hits != 0)
            return low + 31 - __builtin_clz(static_cast<unsigned>(hits));
    }
    return x;
}
#endif

} // namespace

void repairOcclusionGradients(const SubImage<unsigned short>& depth, const SubImage<float>& inverse,
                              unsigned char key, unsigned char component, SubImage<unsigned char>& outMask,
                              SubImage<TooN::Vector<2, unsigned char>>& flags, SubImage<Gradient>& gradientsA,
                              SubImage<Gradient>& gradientsB)
{
    if (component > 1)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Flag images have components 0 and 1 only",
                                       occlusion_repair_lines::kBadComponent, std::to_string(component));
    const int w = std::min({depth.size().x, gradientsA.size().x, gradientsB.size().x, inverse.size().x,
                            flags.size().x, outMask.size().x});
    const int h = std::min({depth.size().y, gradientsA.size().y, gradientsB.size().y, inverse.size().y,
                            flags.size().y, outMask.size().y});
    outMask.zero();
    if (w < 3 || h < 3)
        return;
    const float t = 0.015f * std::sqrt(76800.0f / static_cast<float>(w * h));
    [[maybe_unused]] const bool avx2 = simd::useAvx2();
    [[maybe_unused]] const bool sse41 = simd::useSse41();
    auto F = [&](int x, int y) { return rowOf(inverse, y)[x]; };
    auto flagged = [&](int x, int y) { return rowOf(flags, y)[x][component] == key; };

    auto select = [&](int x, int y, const int (*offsets)[2]) {
        Neighbourhood selected;
        const float centre = F(x, y);
        for (int i = 0; i < 4; ++i) {
            const int nx = x + offsets[i][0], ny = y + offsets[i][1];
            if (!flagged(nx, ny) && std::abs(centre - F(nx, ny)) < t)
                selected.positions[selected.count++] = ImageRef(nx, ny);
        }
        return selected;
    };

    // Forward: the causal neighbours left, upper, upper-left, upper-right.
    // Most pixels have no nearer neighbour, so that test comes first.
    static constexpr int kBefore[4][2] = {{-1, 0}, {0, -1}, {-1, -1}, {1, -1}};
    for (int y = 1; y < h - 1; ++y) {
        const float* f = rowOf(inverse, y);
        const float* below = rowOf(inverse, y + 1);
        const unsigned short* d = rowOf(depth, y);
        for (int x = 1; x < w - 1; ++x) {
#if ORBEX_HAS_AVX2_PATHS
            if (avx2)
                x = nextForwardCandidate(f, below, x, w - 1, t);
            else if (sse41)
                x = nextForwardCandidateSse41(f, below, x, w - 1, t);
            if (x >= w - 1)
                break;
#endif
            if (!(f[x + 1] - f[x] >= t || below[x] - f[x] >= t))
                continue;
            if (d[x] == 0 || flagged(x, y))
                continue;
            const Neighbourhood selected = select(x, y, kBefore);
            if (selected.count == 0) {
                outMask[ImageRef(x, y)] = key;
                continue;
            }
            gradientsA[ImageRef(x, y)] = meanOf(gradientsA, selected, symmetricMean);
            gradientsB[ImageRef(x, y)] = meanOf(gradientsB, selected, symmetricMean);
        }
    }

    // Backward: right, lower, lower-left, lower-right.
    static constexpr int kAfter[4][2] = {{1, 0}, {0, 1}, {-1, 1}, {1, 1}};
    for (int y = h - 2; y >= 1; --y) {
        const float* f = rowOf(inverse, y);
        const float* above = rowOf(inverse, y - 1);
        const unsigned short* d = rowOf(depth, y);
        const unsigned char* marked = rowOf(outMask, y);
        for (int x = w - 2; x >= 1; --x) {
#if ORBEX_HAS_AVX2_PATHS
            if (avx2)
                x = nextBackwardCandidate(f, above, marked, key, x, 1, t);
            else if (sse41)
                x = nextBackwardCandidateSse41(f, above, marked, key, x, 1, t);
            if (x < 1)
                break;
#endif
            if (!(f[x - 1] - f[x] >= t || above[x] - f[x] >= t || marked[x] == key))
                continue;
            if (d[x] == 0)
                continue;
            const Neighbourhood selected = select(x, y, kAfter);
            if (selected.count == 0) {
                flags[ImageRef(x, y)][component] = key;
                continue;
            }
            gradientsA[ImageRef(x, y)] = meanOf(gradientsA, selected, flooredMean);
            gradientsB[ImageRef(x, y)] = meanOf(gradientsB, selected, flooredMean);
        }
    }
}

} // namespace CVD
