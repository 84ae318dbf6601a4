#include "imaging/kernels/DepthEdges.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/InternalError.h"
#include "imaging/CpuDispatch.h"
#include "imaging/ImageRows.h"
#include "imaging/ParallelFrame.h"
#include "imaging/kernels/KernelChecks.h"

namespace CVD {

namespace {

#if ORBEX_HAS_AVX2_PATHS
// The edge test of markDepthEdgeRows for eight centres x0 .. x0 + 7 of one
// row, in 32-bit lanes. The test only ever writes the key, whichever centre
// asks first, so marks can be gathered into byte masks and written late.
// Each step writes each of the two mask rows it touches once, eight bytes
// that do not overlap the previous step's: the centres' own marks move one
// byte up within the row's mask and the upper-right marks one byte up within
// the upper row's, and the byte pushed out of each is carried into the next
// step (overlapping stores and loads of neighbouring bytes would wait for
// each other). The steps are at most 65535, so the unsigned limits are
// clamped into that range for the signed comparisons.
class EdgeTestAvx2 {
public:
    ORBEX_TARGET_AVX2 EdgeTestAvx2(unsigned char key, float threshold, unsigned int minStep, unsigned int maxStep)
        : keyBytes(_mm_set1_epi8(static_cast<char>(key))),
          threshold(_mm256_set1_ps(threshold)),
          minStep(_mm256_set1_epi32(static_cast<int>(std::min(minStep, 65536u)))),
          maxStep(_mm256_set1_epi32(static_cast<int>(std::min(maxStep, 65535u))))
    {
    }

    // Marks still to be written after the last step: the row's byte just
    // before the next centre and the upper row's byte at it.
    struct Carry {
        __m128i row = _mm_setzero_si128();
        __m128i upper = _mm_setzero_si128();
    };

    ORBEX_TARGET_AVX2 void eight(const unsigned short* d, const unsigned short* dUp, const float* f, const float* fUp,
                                 unsigned char* m, unsigned char* mUp, int x0, Carry& carry) const
    {
        const __m256i depth = depthAt(d + x0);
        const __m256 inverse = _mm256_loadu_ps(f + x0);
        const __m256i invalid = _mm256_or_si256(
            _mm256_cmpeq_epi32(depth, _mm256_setzero_si256()),
            _mm256_castps_si256(_mm256_cmp_ps(inverse, _mm256_set1_ps(1e-4f), _CMP_LT_OQ)));
        const __m256i left = _mm256_or_si256(invalid, edge(depth, inverse, depthAt(d + x0 - 1), f + x0 - 1));
        const __m256i up = _mm256_or_si256(invalid, edge(depth, inverse, depthAt(dUp + x0), fUp + x0));
        const __m256i upRight = _mm256_or_si256(invalid, edge(depth, inverse, depthAt(dUp + x0 + 1), fUp + x0 + 1));
        // The centre is marked by any of its tests, each neighbour by its own.
        const __m128i centres = bytesOf(_mm256_or_si256(_mm256_or_si256(left, up), upRight));
        const __m128i upperRights = bytesOf(upRight);
        // Bytes x0 - 1 .. x0 + 6 of the row, x0 .. x0 + 7 of the upper row.
        mark(m + x0 - 1, _mm_or_si128(_mm_or_si128(bytesOf(left), _mm_slli_epi64(centres, 8)), carry.row));
        mark(mUp + x0, _mm_or_si128(_mm_or_si128(bytesOf(up), _mm_slli_epi64(upperRights, 8)), carry.upper));
        carry.row = _mm_srli_epi64(centres, 56);
        carry.upper = _mm_srli_epi64(upperRights, 56);
    }

    // The carried marks after the last step, whose next centre is x.
    static void finish(const Carry& carry, unsigned char* m, unsigned char* mUp, int x, unsigned char key)
    {
        if (_mm_cvtsi128_si32(carry.row) != 0)
            m[x - 1] = key;
        if (_mm_cvtsi128_si32(carry.upper) != 0)
            mUp[x] = key;
    }

private:
    ORBEX_TARGET_AVX2 static __m256i depthAt(const unsigned short* pixels)
    {
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)));
    }

    // step >= minStep and (|inverse difference| > threshold or step > maxStep).
    ORBEX_TARGET_AVX2 __m256i edge(__m256i depth, __m256 inverse, __m256i neighbourDepth,
                                   const float* neighbourInverse) const
    {
        const __m256i step = _mm256_abs_epi32(_mm256_sub_epi32(depth, neighbourDepth));
        const __m256 difference = _mm256_andnot_ps(_mm256_set1_ps(-0.0f),
                                                   _mm256_sub_ps(inverse, _mm256_loadu_ps(neighbourInverse)));
        const __m256i far = _mm256_or_si256(_mm256_castps_si256(_mm256_cmp_ps(difference, threshold, _CMP_GT_OQ)),
                                            _mm256_cmpgt_epi32(step, maxStep));
        return _mm256_andnot_si256(_mm256_cmpgt_epi32(minStep, step), far);
    }

    // Eight 32-bit lane masks as the low eight bytes (0 or -1 each).
    ORBEX_TARGET_AVX2 static __m128i bytesOf(__m256i lanes)
    {
        const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
        return _mm_packs_epi16(words, _mm_setzero_si128());
    }

    // The key into the eight bytes at `bytes` whose mask byte is set.
    ORBEX_TARGET_AVX2 void mark(unsigned char* bytes, __m128i chosen) const
    {
        const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes), _mm_blendv_epi8(old, keyBytes, chosen));
    }

    const __m128i keyBytes;
    const __m256 threshold;
    const __m256i minStep;
    const __m256i maxStep;
};

// Centres from column 1 while all their reads and writes stay in the row
// (the upper-right neighbour of x0 + 7 is x0 + 8 <= width - 1); returns the
// first centre not done.
ORBEX_TARGET_AVX2 int markDepthEdgeRowAvx2(const EdgeTestAvx2& test, const unsigned short* d,
                                           const unsigned short* dUp, const float* f, const float* fUp,
                                           unsigned char* m, unsigned char* mUp, int width, unsigned char key)
{
    EdgeTestAvx2::Carry carry;
    int x = 1;
    for (; x + 9 <= width; x += 8)
        test.eight(d, dUp, f, fUp, m, mUp, x, carry);
    EdgeTestAvx2::finish(carry, m, mUp, x, key);
    return x;
}

// EdgeTestAvx2 in 128-bit vectors: the same eight centres a step, as two
// halves of four 32-bit lanes, and the same marks, stores and carries.
class EdgeTestSse41 {
public:
    ORBEX_TARGET_SSE41 EdgeTestSse41(unsigned char key, float threshold, unsigned int minStep, unsigned int maxStep)
        : keyBytes(_mm_set1_epi8(static_cast<char>(key))),
          threshold(_mm_set1_ps(threshold)),
          minStep(_mm_set1_epi32(static_cast<int>(std::min(minStep, 65536u)))),
          maxStep(_mm_set1_epi32(static_cast<int>(std::min(maxStep, 65535u))))
    {
    }

    ORBEX_TARGET_SSE41 void eight(const unsigned short* d, const unsigned short* dUp, const float* f, const float* fUp,
                                  unsigned char* m, unsigned char* mUp, int x0, EdgeTestAvx2::Carry& carry) const
    {
        const Half low = half(d, dUp, f, fUp, x0);
        const Half high = half(d, dUp, f, fUp, x0 + 4);
        const __m128i centres = bytesOf(_mm_or_si128(_mm_or_si128(low.left, low.up), low.upRight),
                                        _mm_or_si128(_mm_or_si128(high.left, high.up), high.upRight));
        const __m128i upperRights = bytesOf(low.upRight, high.upRight);
        mark(m + x0 - 1,
             _mm_or_si128(_mm_or_si128(bytesOf(low.left, high.left), _mm_slli_epi64(centres, 8)), carry.row));
        mark(mUp + x0,
             _mm_or_si128(_mm_or_si128(bytesOf(low.up, high.up), _mm_slli_epi64(upperRights, 8)), carry.upper));
        carry.row = _mm_srli_epi64(centres, 56);
        carry.upper = _mm_srli_epi64(upperRights, 56);
    }

private:
    // The three tests of four centres, each or-ed with their invalidity.
    struct Half {
        __m128i left, up, upRight;
    };

    ORBEX_TARGET_SSE41 Half half(const unsigned short* d, const unsigned short* dUp, const float* f, const float* fUp,
                                 int x0) const
    {
        const __m128i depth = depthAt(d + x0);
        const __m128 inverse = _mm_loadu_ps(f + x0);
        const __m128i invalid = _mm_or_si128(_mm_cmpeq_epi32(depth, _mm_setzero_si128()),
                                             _mm_castps_si128(_mm_cmplt_ps(inverse, _mm_set1_ps(1e-4f))));
        return Half{_mm_or_si128(invalid, edge(depth, inverse, depthAt(d + x0 - 1), f + x0 - 1)),
                    _mm_or_si128(invalid, edge(depth, inverse, depthAt(dUp + x0), fUp + x0)),
                    _mm_or_si128(invalid, edge(depth, inverse, depthAt(dUp + x0 + 1), fUp + x0 + 1))};
    }

    ORBEX_TARGET_SSE41 static __m128i depthAt(const unsigned short* pixels)
    {
        return _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels)));
    }

    ORBEX_TARGET_SSE41 __m128i edge(__m128i depth, __m128 inverse, __m128i neighbourDepth,
                                    const float* neighbourInverse) const
    {
        const __m128i step = _mm_abs_epi32(_mm_sub_epi32(depth, neighbourDepth));
        const __m128 difference =
            _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_sub_ps(inverse, _mm_loadu_ps(neighbourInverse)));
        const __m128i far = _mm_or_si128(_mm_castps_si128(_mm_cmpgt_ps(difference, threshold)),
                                         _mm_cmpgt_epi32(step, maxStep));
        return _mm_andnot_si128(_mm_cmpgt_epi32(minStep, step), far);
    }

    ORBEX_TARGET_SSE41 static __m128i bytesOf(__m128i low, __m128i high)
    {
        return _mm_packs_epi16(_mm_packs_epi32(low, high), _mm_setzero_si128());
    }

    ORBEX_TARGET_SSE41 void mark(unsigned char* bytes, __m128i chosen) const
    {
        const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes), _mm_blendv_epi8(old, keyBytes, chosen));
    }

    const __m128i keyBytes;
    const __m128 threshold;
    const __m128i minStep;
    const __m128i maxStep;
};

ORBEX_TARGET_SSE41 int markDepthEdgeRowSse41(const EdgeTestSse41& test, const unsigned short* d,
                                             const unsigned short* dUp, const float* f, const float* fUp,
                                             unsigned char* m, unsigned char* mUp, int width, unsigned char key)
{
    EdgeTestAvx2::Carry carry;
    int x = 1;
    for (; x + 9 <= width; x += 8)
        test.eight(d, dUp, f, fUp, m, mUp, x, carry);
    EdgeTestAvx2::finish(carry, m, mUp, x, key);
    return x;
}
#endif

#if ORBEX_HAS_AVX2_PATHS
// factor / depth, eight pixels per step: the same single division.
ORBEX_TARGET_AVX2 int inverseDepthRowAvx2(const unsigned short* in, float* row, int width, float factor)
{
    const __m256 numerator = _mm256_set1_ps(factor);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i depth = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x)));
        const __m256 none = _mm256_castsi256_ps(_mm256_cmpeq_epi32(depth, _mm256_setzero_si256()));
        const __m256 safe = _mm256_blendv_ps(_mm256_cvtepi32_ps(depth), _mm256_set1_ps(1.0f), none);
        _mm256_storeu_ps(row + x, _mm256_andnot_ps(none, _mm256_div_ps(numerator, safe)));
    }
    return x;
}

ORBEX_TARGET_SSE41 int inverseDepthRowSse41(const unsigned short* in, float* row, int width, float factor)
{
    const __m128 numerator = _mm_set1_ps(factor);
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i depth = _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + x)));
        const __m128 none = _mm_castsi128_ps(_mm_cmpeq_epi32(depth, _mm_setzero_si128()));
        const __m128 safe = _mm_blendv_ps(_mm_cvtepi32_ps(depth), _mm_set1_ps(1.0f), none);
        _mm_storeu_ps(row + x, _mm_andnot_ps(none, _mm_div_ps(numerator, safe)));
    }
    return x;
}
#endif

// Rows firstRow ... lastRow - 1 of the edge test, on images of one overlap.
void markDepthEdgeRows(const SubImage<float>& inverse, const SubImage<unsigned short>& depth, unsigned char key,
                       float threshold, unsigned int minStep, unsigned int maxStep, SubImage<unsigned char>& mask,
                       int width, int firstRow, int lastRow)
{
#if ORBEX_HAS_AVX2_PATHS
    std::optional<EdgeTestAvx2> vectorTest;
    std::optional<EdgeTestSse41> sse41Test;
    if (simd::useAvx2())
        vectorTest.emplace(key, threshold, minStep, maxStep);
    else if (simd::useSse41())
        sse41Test.emplace(key, threshold, minStep, maxStep);
#endif
    for (int y = std::max(firstRow, 1); y < lastRow; ++y) {
        const unsigned short* d = rowOf(depth, y);
        const unsigned short* dUp = rowOf(depth, y - 1);
        const float* f = rowOf(inverse, y);
        const float* fUp = rowOf(inverse, y - 1);
        unsigned char* m = rowOf(mask, y);
        unsigned char* mUp = rowOf(mask, y - 1);
        int x = 1;
#if ORBEX_HAS_AVX2_PATHS
        if (vectorTest)
            x = markDepthEdgeRowAvx2(*vectorTest, d, dUp, f, fUp, m, mUp, width, key);
        else if (sse41Test)
            x = markDepthEdgeRowSse41(*sse41Test, d, dUp, f, fUp, m, mUp, width, key);
#endif
        for (; x < width - 1; ++x) {
            if (d[x] == 0 || f[x] < 1e-4f) {
                m[x] = key;
                m[x - 1] = key;
                mUp[x] = key;
                mUp[x + 1] = key;
                continue;
            }
            auto test = [&](unsigned short neighbourDepth, float neighbourInverse, unsigned char& neighbourMask) {
                const unsigned int step = static_cast<unsigned int>(std::abs(int(d[x]) - int(neighbourDepth)));
                const float diff = std::abs(f[x] - neighbourInverse);
                if (step >= minStep && (diff > threshold || step > maxStep)) {
                    m[x] = key;
                    neighbourMask = key;
                }
            };
            test(d[x - 1], f[x - 1], m[x - 1]);
            test(dUp[x], fUp[x], mUp[x]);
            test(dUp[x + 1], fUp[x + 1], mUp[x + 1]);
        }
    }
}

} // namespace

void depthToInverseDepth(const SubImage<unsigned short>& depth, SubImage<float>& out, float factor,
                         unsigned char nParts, ThreadPool* pool)
{
    const long pixels = static_cast<long>(depth.size().x) * depth.size().y;
    if (runsInParallel(nParts, pool) && pixels > kInverseDepthParallelPixels) {
        KERNEL_REQUIRE_SAME_SIZE(depth.size(), out.size(), "Inverse depth of images of different sizes",
                                 depth_edge_lines::kInverseSizes);
        return frame::runInStripes(&depthToInverseDepth, nParts, *pool, frame::cut(depth), frame::cut(out), factor,
                                   frame::onePart, pool);
    }
    const ImageRef size = overlapOf(depth, out);
    [[maybe_unused]] const bool avx2 = simd::useAvx2();
    [[maybe_unused]] const bool sse41 = simd::useSse41();
    for (int y = 0; y < size.y; ++y) {
        const unsigned short* in = rowOf(depth, y);
        float* row = rowOf(out, y);
        int x = 0;
#if ORBEX_HAS_AVX2_PATHS
        if (avx2)
            x = inverseDepthRowAvx2(in, row, size.x, factor);
        else if (sse41)
            x = inverseDepthRowSse41(in, row, size.x, factor);
#endif
        // Branch-free so that the compiler can divide several pixels at once.
        for (; x < size.x; ++x) {
            const float value = static_cast<float>(in[x]);
            const float safe = in[x] != 0 ? value : 1.0f;
            const float quotient = factor / safe;
            row[x] = in[x] != 0 ? quotient : 0.0f;
        }
    }
}

void markDepthEdges(const SubImage<float>& inverse, const SubImage<unsigned short>& depth, unsigned char key,
                    float threshold, unsigned int minStep, unsigned int maxStep, SubImage<unsigned char>& mask,
                    unsigned char nParts, ThreadPool* pool)
{
    if (runsInParallel(nParts, pool)) {
        KERNEL_REQUIRE_SAME_SIZE(inverse.size(), mask.size(), "Depth edges of float and mask images of different sizes",
                                 depth_edge_lines::kEdgeFloatAndMask);
        KERNEL_REQUIRE_SAME_SIZE(depth.size(), mask.size(), "Depth edges of depth and mask images of different sizes",
                                 depth_edge_lines::kEdgeDepthAndMask);
        frame::runInStripes(&markDepthEdges, nParts, *pool, frame::cut(inverse), frame::cut(depth), key, threshold,
                            minStep, maxStep, frame::cut(mask), frame::onePart, pool);
        // Each stripe skipped its first row, whose test reaches into the
        // stripe above; those rows are finished here, now that no stripe runs.
        const int stripeHeight = mask.size().y / nParts;
        for (int k = 1; k < nParts; ++k)
            markDepthEdgeRows(inverse, depth, key, threshold, minStep, maxStep, mask, mask.size().x,
                              k * stripeHeight, k * stripeHeight + 1);
        return;
    }
    const int width = std::min({inverse.size().x, depth.size().x, mask.size().x});
    const int height = std::min({inverse.size().y, depth.size().y, mask.size().y});
    markDepthEdgeRows(inverse, depth, key, threshold, minStep, maxStep, mask, width, 1, height);
}

namespace {

// Which pair of samples a direction's difference uses.
enum class DifferenceMode { kForward, kBackward, kCentral };

struct Direction {
    bool usable;
    DifferenceMode mode;
};

// before/after: the neighbour exists; beforeMasked/afterMasked: it carries the key.
Direction directionAt(bool beforeExists, bool afterExists, bool beforeMasked, bool afterMasked)
{
    const bool usable = (beforeExists && !beforeMasked) || (afterExists && !afterMasked);
    if (!beforeExists || (afterExists && beforeMasked))
        return {usable, DifferenceMode::kForward};
    if (!afterExists || afterMasked)
        return {usable, DifferenceMode::kBackward};
    return {usable, DifferenceMode::kCentral};
}

struct Samples {
    int depthBefore, depthCentre, depthAfter;
    float inverseBefore, inverseCentre, inverseAfter;
};

struct StepAndDifference {
    int step;
    float difference;
};

StepAndDifference plainStep(const Samples& s, DifferenceMode mode)
{
    switch (mode) {
    case DifferenceMode::kForward:
        return {std::abs(s.depthAfter - s.depthCentre), std::abs(s.inverseAfter - s.inverseCentre)};
    case DifferenceMode::kBackward:
        return {std::abs(s.depthCentre - s.depthBefore), std::abs(s.inverseCentre - s.inverseBefore)};
    case DifferenceMode::kCentral:
    default:
        return {std::max(std::abs(s.depthCentre - s.depthBefore), std::abs(s.depthAfter - s.depthCentre)),
                std::max(std::abs(s.inverseCentre - s.inverseBefore), std::abs(s.inverseAfter - s.inverseCentre))};
    }
}

bool plainEdge(const Samples& h, Direction hDir, const Samples& v, Direction vDir, float threshold, int minStep,
               int maxStep)
{
    const StepAndDifference sh = plainStep(h, hDir.mode);
    const StepAndDifference sv = plainStep(v, vDir.mode);
    if (hDir.usable) {
        if (sh.step <= minStep && vDir.usable && sv.step <= minStep)
            return false;
        if (sh.step > maxStep)
            return true;
    }
    return (vDir.usable && sv.step > maxStep) || (hDir.usable && sh.difference > threshold) ||
           (vDir.usable && sv.difference > threshold);
}

// The two one-sided steps of a direction in the isolated rule, the side that
// the mode leaves out read as depth 0 and inverse depth 0.
void isolatedSteps(const Samples& s, Direction dir, int steps[2], float diffs[2])
{
    if (!dir.usable) {
        steps[0] = steps[1] = 0;
        diffs[0] = diffs[1] = 0.0f;
        return;
    }
    const bool keepBefore = dir.mode != DifferenceMode::kForward;
    const bool keepAfter = dir.mode != DifferenceMode::kBackward;
    const int before = keepBefore ? s.depthBefore : 0;
    const int after = keepAfter ? s.depthAfter : 0;
    const float inverseBefore = keepBefore ? s.inverseBefore : 0.0f;
    const float inverseAfter = keepAfter ? s.inverseAfter : 0.0f;
    steps[0] = std::abs(after - s.depthCentre);
    steps[1] = std::abs(before - s.depthCentre);
    diffs[0] = std::abs(inverseAfter - s.inverseCentre);
    diffs[1] = std::abs(inverseBefore - s.inverseCentre);
}

bool isolatedEdge(const Samples& h, Direction hDir, const Samples& v, Direction vDir, float threshold, int minStep,
                  int maxStep)
{
    int hSteps[2], vSteps[2];
    float hDiffs[2], vDiffs[2];
    isolatedSteps(h, hDir, hSteps, hDiffs);
    isolatedSteps(v, vDir, vSteps, vDiffs);
    const int smallestStep = std::min({hSteps[0], vSteps[0], hSteps[1], vSteps[1]});
    const float smallestDiff = std::min({hDiffs[0], vDiffs[0], hDiffs[1], vDiffs[1]});
    return smallestStep > minStep && (smallestStep > maxStep || smallestDiff > threshold);
}

} // namespace

namespace {

bool maskedEdge(const Samples& h, Direction hDir, const Samples& v, Direction vDir, bool isolatedOnly,
                float threshold, int minStep, int maxStep)
{
    return isolatedOnly ? isolatedEdge(h, hDir, v, vDir, threshold, minStep, maxStep)
                        : plainEdge(h, hDir, v, vDir, threshold, minStep, maxStep);
}

// The masked edge rule at one pixel of an image of w x h pixels, where any
// neighbour may lie outside the image (read as depth 0 and inverse depth 0).
void markMaskedEdgeAt(const SubImage<float>& inverse, const SubImage<unsigned short>& depth,
                      const SubImage<unsigned char>& invalid, unsigned char key, float threshold, int minStep,
                      int maxStep, SubImage<unsigned char>& out, bool isolatedOnly, int w, int h, int x, int y)
{
    auto masked = [&](int px, int py) { return invalid[ImageRef(px, py)] == key; };
    auto depthAt = [&](int px, int py) { return static_cast<int>(depth[ImageRef(px, py)]); };
    auto inverseAt = [&](int px, int py) { return inverse[ImageRef(px, py)]; };
    if (masked(x, y)) {
        out[ImageRef(x, y)] = 0;
        return;
    }
    const bool hasLeft = x > 0, hasRight = x < w - 1, hasUp = y > 0, hasDown = y < h - 1;
    const Direction hDir =
        directionAt(hasLeft, hasRight, hasLeft && masked(x - 1, y), hasRight && masked(x + 1, y));
    const Direction vDir = directionAt(hasUp, hasDown, hasUp && masked(x, y - 1), hasDown && masked(x, y + 1));
    const int centre = depthAt(x, y);
    const float centreInverse = inverseAt(x, y);
    const Samples hs{hasLeft ? depthAt(x - 1, y) : 0, centre, hasRight ? depthAt(x + 1, y) : 0,
                     hasLeft ? inverseAt(x - 1, y) : 0.0f, centreInverse, hasRight ? inverseAt(x + 1, y) : 0.0f};
    const Samples vs{hasUp ? depthAt(x, y - 1) : 0, centre, hasDown ? depthAt(x, y + 1) : 0,
                     hasUp ? inverseAt(x, y - 1) : 0.0f, centreInverse, hasDown ? inverseAt(x, y + 1) : 0.0f};
    if (maskedEdge(hs, hDir, vs, vDir, isolatedOnly, threshold, minStep, maxStep))
        out[ImageRef(x, y)] = key;
}

#if ORBEX_HAS_AVX2_PATHS
// The plain masked edge rule for the centres x0 .. x0 + 7 of an inner row, in
// 32-bit lanes: the same integer steps and float differences as plainEdge,
// with every branch turned into a lane select, so the result is the same bit
// for bit. A direction's difference mode follows its masked neighbours as in
// directionAt, where both neighbours exist.
class MaskedEdgeTestAvx2 {
public:
    ORBEX_TARGET_AVX2 MaskedEdgeTestAvx2(unsigned char key, float threshold, int minStep, int maxStep)
        : key(_mm256_set1_epi32(key)), keyBytes(_mm_set1_epi8(static_cast<char>(key))),
          threshold(_mm256_set1_ps(threshold)), minStep(_mm256_set1_epi32(minStep)),
          maxStep(_mm256_set1_epi32(maxStep))
    {
    }

    struct Rows {
        const unsigned char *maskUp, *mask, *maskDown;
        const unsigned short *depthUp, *depth, *depthDown;
        const float *inverseUp, *inverse, *inverseDown;
        unsigned char* marks;
    };

    ORBEX_TARGET_AVX2 void eight(const Rows& r, int x0) const
    {
        const __m256i centreMasked = masked(r.mask + x0);
        const __m256i depth = depthAt(r.depth + x0);
        const __m256 inverse = _mm256_loadu_ps(r.inverse + x0);
        Direction h = direction(masked(r.mask + x0 - 1), masked(r.mask + x0 + 1), depth, inverse,
                                depthAt(r.depth + x0 - 1), _mm256_loadu_ps(r.inverse + x0 - 1),
                                depthAt(r.depth + x0 + 1), _mm256_loadu_ps(r.inverse + x0 + 1));
        Direction v = direction(masked(r.maskUp + x0), masked(r.maskDown + x0), depth, inverse,
                                depthAt(r.depthUp + x0), _mm256_loadu_ps(r.inverseUp + x0), depthAt(r.depthDown + x0),
                                _mm256_loadu_ps(r.inverseDown + x0));
        const __m256i quiet = _mm256_and_si256(_mm256_and_si256(h.usable, v.usable),
                                               _mm256_andnot_si256(_mm256_or_si256(_mm256_cmpgt_epi32(h.step, minStep),
                                                                                   _mm256_cmpgt_epi32(v.step, minStep)),
                                                                   _mm256_set1_epi32(-1)));
        const __m256i edge = _mm256_andnot_si256(quiet, _mm256_or_si256(far(h), far(v)));
        // Masked centres are reset, marked ones take the key, the rest keep
        // their byte.
        const __m128i reset = bytesOf(centreMasked);
        const __m128i marked = _mm_andnot_si128(reset, bytesOf(edge));
        const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r.marks + x0));
        const __m128i kept = _mm_andnot_si128(reset, _mm_blendv_epi8(old, keyBytes, marked));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(r.marks + x0), kept);
    }

private:
    struct Direction {
        __m256i usable;
        __m256i step;
        __m256 difference;
    };

    ORBEX_TARGET_AVX2 static __m256i depthAt(const unsigned short* pixels)
    {
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)));
    }

    ORBEX_TARGET_AVX2 __m256i masked(const unsigned char* bytes) const
    {
        return _mm256_cmpeq_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes))),
                                  key);
    }

    ORBEX_TARGET_AVX2 static __m256 absolute(__m256 value) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), value); }

    // Forward past a masked neighbour before, backward before a masked one
    // after, central otherwise; usable unless both neighbours are masked.
    ORBEX_TARGET_AVX2 static Direction direction(__m256i beforeMasked, __m256i afterMasked, __m256i depth,
                                                 __m256 inverse, __m256i depthBefore, __m256 inverseBefore,
                                                 __m256i depthAfter, __m256 inverseAfter)
    {
        const __m256i forwardStep = _mm256_abs_epi32(_mm256_sub_epi32(depthAfter, depth));
        const __m256i backwardStep = _mm256_abs_epi32(_mm256_sub_epi32(depth, depthBefore));
        const __m256 forwardDifference = absolute(_mm256_sub_ps(inverseAfter, inverse));
        const __m256 backwardDifference = absolute(_mm256_sub_ps(inverse, inverseBefore));
        __m256i step = _mm256_max_epi32(backwardStep, forwardStep);
        __m256 difference = _mm256_max_ps(backwardDifference, forwardDifference);
        step = _mm256_blendv_epi8(step, backwardStep, afterMasked);
        difference = _mm256_blendv_ps(difference, backwardDifference, _mm256_castsi256_ps(afterMasked));
        step = _mm256_blendv_epi8(step, forwardStep, beforeMasked);
        difference = _mm256_blendv_ps(difference, forwardDifference, _mm256_castsi256_ps(beforeMasked));
        const __m256i usable = _mm256_xor_si256(_mm256_and_si256(beforeMasked, afterMasked), _mm256_set1_epi32(-1));
        return {usable, step, difference};
    }

    // A usable direction whose step exceeds maxStep or whose difference
    // exceeds the threshold.
    ORBEX_TARGET_AVX2 __m256i far(const Direction& d) const
    {
        return _mm256_and_si256(
            d.usable, _mm256_or_si256(_mm256_cmpgt_epi32(d.step, maxStep),
                                      _mm256_castps_si256(_mm256_cmp_ps(d.difference, threshold, _CMP_GT_OQ))));
    }

    ORBEX_TARGET_AVX2 static __m128i bytesOf(__m256i lanes)
    {
        const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
        return _mm_packs_epi16(words, _mm_setzero_si128());
    }

    __m256i key;
    __m128i keyBytes;
    __m256 threshold;
    __m256i minStep;
    __m256i maxStep;
};

// Centres from x = 1 on in steps of eight while the right neighbours stay
// inside the row; returns the first centre left to the scalar loop.
ORBEX_TARGET_AVX2 int markMaskedEdgeRowAvx2(const MaskedEdgeTestAvx2& test, const MaskedEdgeTestAvx2::Rows& rows,
                                            int w)
{
    int x = 1;
    for (; x + 8 <= w - 1; x += 8)
        test.eight(rows, x);
    return x;
}
#endif

// The same rule for the centres x = 1 .. w - 2 of an inner row y (0 < y <
// h - 1), whose neighbours all exist: straight row reads in place of the
// border checks, which key-frame creation would otherwise pay at every pixel
// of the frame.
void markMaskedEdgeInnerRow(const SubImage<float>& inverse, const SubImage<unsigned short>& depth,
                            const SubImage<unsigned char>& invalid, unsigned char key, float threshold, int minStep,
                            int maxStep, SubImage<unsigned char>& out, bool isolatedOnly, int w, int y)
{
    const unsigned char* maskUp = rowOf(invalid, y - 1);
    const unsigned char* mask = rowOf(invalid, y);
    const unsigned char* maskDown = rowOf(invalid, y + 1);
    const unsigned short* depthUp = rowOf(depth, y - 1);
    const unsigned short* depthRow = rowOf(depth, y);
    const unsigned short* depthDown = rowOf(depth, y + 1);
    const float* inverseUp = rowOf(inverse, y - 1);
    const float* inverseRow = rowOf(inverse, y);
    const float* inverseDown = rowOf(inverse, y + 1);
    unsigned char* marks = rowOf(out, y);
    int x = 1;
#if ORBEX_HAS_AVX2_PATHS
    if (!isolatedOnly && simd::useAvx2()) {
        const MaskedEdgeTestAvx2 test(key, threshold, minStep, maxStep);
        x = markMaskedEdgeRowAvx2(test, {maskUp, mask, maskDown, depthUp, depthRow, depthDown, inverseUp, inverseRow,
                                         inverseDown, marks},
                                  w);
    }
#endif
    for (; x < w - 1; ++x) {
        if (mask[x] == key) {
            marks[x] = 0;
            continue;
        }
        const Direction hDir = directionAt(true, true, mask[x - 1] == key, mask[x + 1] == key);
        const Direction vDir = directionAt(true, true, maskUp[x] == key, maskDown[x] == key);
        const int centre = depthRow[x];
        const float centreInverse = inverseRow[x];
        const Samples hs{depthRow[x - 1], centre, depthRow[x + 1], inverseRow[x - 1], centreInverse,
                         inverseRow[x + 1]};
        const Samples vs{depthUp[x], centre, depthDown[x], inverseUp[x], centreInverse, inverseDown[x]};
        if (maskedEdge(hs, hDir, vs, vDir, isolatedOnly, threshold, minStep, maxStep))
            marks[x] = key;
    }
}

// Rows [yBegin, yEnd) of the masked edge rule over images of w x h pixels.
void markMaskedEdgeRows(const SubImage<float>& inverse, const SubImage<unsigned short>& depth,
                        const SubImage<unsigned char>& invalid, unsigned char key, float threshold, int minStep,
                        int maxStep, SubImage<unsigned char>& out, bool isolatedOnly, int w, int h, int yBegin,
                        int yEnd)
{
    for (int y = yBegin; y < yEnd; ++y) {
        if (y == 0 || y == h - 1) {
            for (int x = 0; x < w; ++x)
                markMaskedEdgeAt(inverse, depth, invalid, key, threshold, minStep, maxStep, out, isolatedOnly, w, h,
                                 x, y);
            continue;
        }
        markMaskedEdgeAt(inverse, depth, invalid, key, threshold, minStep, maxStep, out, isolatedOnly, w, h, 0, y);
        markMaskedEdgeInnerRow(inverse, depth, invalid, key, threshold, minStep, maxStep, out, isolatedOnly, w, y);
        if (w > 1)
            markMaskedEdgeAt(inverse, depth, invalid, key, threshold, minStep, maxStep, out, isolatedOnly, w, h,
                             w - 1, y);
    }
}

} // namespace

void markDepthEdgesMasked(const SubImage<float>& inverse, const SubImage<unsigned short>& depth,
                          const SubImage<unsigned char>& invalid, unsigned char key, float threshold, int minStep,
                          int maxStep, SubImage<unsigned char>& out, bool isolatedOnly)
{
    const int w = std::min({inverse.size().x, depth.size().x, invalid.size().x, out.size().x});
    const int h = std::min({inverse.size().y, depth.size().y, invalid.size().y, out.size().y});
    if (w < 2 || h < 2)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Masked depth edges need at least 2 x 2 pixels",
                                       depth_edge_lines::kMaskedEdgeTooSmall,
                                       kernels::detail::sizePairText(ImageRef(w, h), ImageRef(2, 2)));
    markMaskedEdgeRows(inverse, depth, invalid, key, threshold, minStep, maxStep, out, isolatedOnly, w, h, 0, h);
}

void markDepthEdgesMasked(const SubImage<float>& inverse, const SubImage<unsigned short>& depth,
                          const SubImage<unsigned char>& invalid, unsigned char key, float threshold, int minStep,
                          int maxStep, SubImage<unsigned char>& out, bool isolatedOnly, unsigned char nParts,
                          ThreadPool* pool)
{
    const ImageRef size = out.size();
    const bool sameSize = inverse.size() == size && depth.size() == size && invalid.size() == size;
    // Stripes of fewer than two rows would be refused: such images run serially.
    if (!runsInParallel(nParts, pool) || !sameSize || size.y < 2 * nParts) {
        markDepthEdgesMasked(inverse, depth, invalid, key, threshold, minStep, maxStep, out, isolatedOnly);
        return;
    }
    using Serial = void (*)(const SubImage<float>&, const SubImage<unsigned short>&, const SubImage<unsigned char>&,
                            unsigned char, float, int, int, SubImage<unsigned char>&, bool, unsigned char,
                            ThreadPool*);
    // The rows on either side of a seam judge the seam as the image border
    // in their stripe; they are redone with the whole images once no stripe
    // runs, from the values they held before (the rule only ever writes the
    // key, or 0 at masked pixels).
    const int stripeHeight = size.y / nParts;
    std::vector<unsigned char> seamRows(static_cast<std::size_t>(nParts - 1) * 2 * size.x);
    auto seamRow = [&](int k, int side) { return seamRows.data() + (static_cast<std::size_t>(k - 1) * 2 + side) * size.x; };
    for (int k = 1; k < nParts; ++k)
        for (int side = 0; side < 2; ++side)
            std::copy_n(&out[ImageRef(0, k * stripeHeight - 1 + side)], size.x, seamRow(k, side));
    frame::runInStripes(static_cast<Serial>(&markDepthEdgesMasked), nParts, *pool, frame::cut(inverse),
                        frame::cut(depth), frame::cut(invalid), key, threshold, minStep, maxStep, frame::cut(out),
                        isolatedOnly, frame::onePart, pool);
    if (size.x < 2)
        return;
    for (int k = 1; k < nParts; ++k) {
        for (int side = 0; side < 2; ++side)
            std::copy_n(seamRow(k, side), size.x, &out[ImageRef(0, k * stripeHeight - 1 + side)]);
        markMaskedEdgeRows(inverse, depth, invalid, key, threshold, minStep, maxStep, out, isolatedOnly, size.x,
                           size.y, k * stripeHeight - 1, k * stripeHeight + 1);
    }
}

void zeroDepthCorners(SubImage<unsigned short>& depth, float fraction, int corners)
{
    const int width = depth.size().x;
    const int height = depth.size().y;
    const float clamped = fraction > 0.0f ? std::min(fraction, 1.0f) : 0.0f;
    // A corner taller than the image would reach rows outside it.
    const int c = std::min(static_cast<int>(clamped * static_cast<float>(width)), height);
    auto clearRun = [&](int row, int firstColumn, int lastColumn) {
        unsigned short* pixels = rowOf(depth, row);
        for (int x = std::max(firstColumn, 0); x <= std::min(lastColumn, width - 1); ++x)
            pixels[x] = 0;
    };
    for (int i = 0; i < c; ++i) {
        if (corners & kCornerTopLeft)
            clearRun(i, 0, std::min(c - 1, c - i));
        if (corners & kCornerTopRight)
            clearRun(i, width - c + i, width - 1);
        if (corners & kCornerBottomRight)
            clearRun(height - c + i, width - i, width - 1);
        if (corners & kCornerBottomLeft)
            clearRun(height - c + i, 0, i);
    }
}

} // namespace CVD
