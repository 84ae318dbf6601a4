#include "imaging/BoxFilter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <sstream>
#include <type_traits>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/InternalError.h"
#include "imaging/CpuDispatch.h"
#include "imaging/SerialPixelOperations.h"
#include "imaging/TruncatingConversions.h"

namespace CVD {

namespace {

// A pixel seen as `count` scalar channels, and the type its running sums are
// kept in: int sums wrap, so they run in unsigned arithmetic, where wrapping
// is defined.
template <typename T>
struct Channels;

template <>
struct Channels<float> {
    using Scalar = float;
    using Sum = float;
    static constexpr int count = 1;
};

template <>
struct Channels<double> {
    using Scalar = double;
    using Sum = double;
    static constexpr int count = 1;
};

template <>
struct Channels<int> {
    using Scalar = int;
    using Sum = std::uint32_t;
    static constexpr int count = 1;
};

template <>
struct Channels<TooN::Vector<3, float>> {
    using Scalar = float;
    using Sum = float;
    static constexpr int count = 3;
};

static_assert(sizeof(TooN::Vector<3, float>) == 3 * sizeof(float), "a 3-vector pixel is three packed floats");

// How many scalars the vertical pass carries along at once: enough for the
// inner loop to vectorise, few enough for the sums to live on the stack.
constexpr int kMaxLanes = 192;

// One running-sum pass over `lanes` independent sequences of n samples each,
// sample i of lane l at base[i * step + l * laneStride], written in place:
// output i is the sum of samples i - h .. i - h + a - 1 (h = a / 2), samples
// outside taking the first or last sample (replicate) or 0. The leaving
// samples, which are overwritten by the time they leave, wait in `ring`
// (h x lanes sums). Several lanes at once let the additions of independent
// sequences overlap (and, with adjacent lanes, vectorise).
// The order of the additions is part of the result for float sums: the first
// h steps add (entering - border), the later ones subtract, then add.
template <typename Scalar, typename Sum, bool kAdjacentLanes>
void runningSumPass(Scalar* base, std::ptrdiff_t step, std::ptrdiff_t laneStride, int lanes, int n, int a,
                    bool replicate, Sum* ring)
{
    const std::ptrdiff_t laneStep = kAdjacentLanes ? 1 : laneStride;
    const int h = a / 2;
    const int e = a - h;
    Sum before[kMaxLanes];
    Sum after[kMaxLanes];
    Sum sum[kMaxLanes];
    const Scalar* lastSample = base + static_cast<std::ptrdiff_t>(n - 1) * step;
    for (int l = 0; l < lanes; ++l) {
        before[l] = replicate ? static_cast<Sum>(base[l * laneStep]) : Sum(0);
        after[l] = replicate ? static_cast<Sum>(lastSample[l * laneStep]) : Sum(0);
        Sum s = static_cast<Sum>(base[l * laneStep]);
        for (int i = 1; i < e; ++i)
            s = s + static_cast<Sum>(base[i * step + l * laneStep]);
        sum[l] = s + static_cast<Sum>(h) * before[l];
    }
    int slotIndex = 0;  // i % h, kept without a division per sample
    for (int i = 0; i < n; ++i) {
        Scalar* current = base + i * step;
        Sum* slot = ring + static_cast<std::ptrdiff_t>(slotIndex) * lanes;
        slotIndex = slotIndex + 1 == h ? 0 : slotIndex + 1;
        // Moves a lane's sample into the ring and its sum into the image;
        // returns the sample that leaves the window.
        auto emit = [&](int l) {
            const Sum leaving = slot[l];
            slot[l] = static_cast<Sum>(current[l * laneStep]);
            current[l * laneStep] = static_cast<Scalar>(sum[l]);
            return leaving;
        };
        if (i + e >= n) {
            for (int l = 0; l < lanes; ++l)
                sum[l] = (sum[l] - emit(l)) + after[l];
            continue;
        }
        const Scalar* entering = base + (i + e) * step;
        if (i < h) {
            for (int l = 0; l < lanes; ++l) {
                emit(l);
                sum[l] = sum[l] + (static_cast<Sum>(entering[l * laneStep]) - before[l]);
            }
        } else {
            for (int l = 0; l < lanes; ++l)
                sum[l] = (sum[l] - emit(l)) + static_cast<Sum>(entering[l * laneStep]);
        }
    }
}

#if ORBEX_HAS_AVX2_PATHS
// Vectors of float, double or the unsigned 32-bit sums of int images, in
// GCC's vector types (loads and stores need no alignment), as wide as the
// instruction set's registers (kBytes): the same source serves all, and the
// float operations stay the scalar ones, lane by lane.
template <typename Sum, int kBytes>
using VectorOf [[gnu::vector_size(kBytes)]] = Sum;

// Vectors are read and written through memcpy: the buffers promise only the
// scalars' alignment, and an alignment attribute on the vector type is not
// honoured by every compiler. Both compile this to one unaligned load or
// store.
template <typename V, typename Sum>
[[gnu::always_inline]] inline V loadVector(const Sum* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename V, typename Sum>
[[gnu::always_inline]] inline void storeVector(Sum* p, const V& v)
{
    std::memcpy(p, &v, sizeof v);
}

// The transpositions take square tiles of 32 bytes a row: 8 x 8 floats or
// 32-bit sums, 4 x 4 doubles.
template <typename Sum>
constexpr int kTile = 32 / sizeof(Sum);

// Rows per block of the two-pass filter: at least eight (a float tile) and
// enough vectors of sums for the horizontal running sums of a column to form
// four or more independent chains over all channels (two at least per
// channel). Each step of a chain is a subtraction then an addition, so with
// fewer chains the additions' latency, not the loads, sets the pace.
template <typename Sum, int kBytes, int C>
constexpr int kBlockRows = std::max(8, std::max(2, 4 / C) * kBytes / static_cast<int>(sizeof(Sum)));

// Rows of `in` (eight of them, `inStride` apart) into columns of `out`, each
// value times `factor` when scaling (float only: int bits pass unchanged).
// The loops are unrolled in full (at -O2 they would not be), so that the
// arrays live in registers instead of on the stack.
template <bool kScale>
[[gnu::always_inline]] ORBEX_TARGET_AVX2 inline void transpose8x8Avx2(const float* in, std::ptrdiff_t inStride,
                                                                      float* out, std::ptrdiff_t outStride,
                                                                      float scale)
{
    const __m256 factor = _mm256_set1_ps(scale);
    __m256 r[8];
    #pragma GCC unroll 8
    for (int k = 0; k < 8; ++k)
        r[k] = _mm256_loadu_ps(in + k * inStride);
    __m256 t[8];
    #pragma GCC unroll 8
    for (int k = 0; k < 8; k += 2) {
        t[k] = _mm256_unpacklo_ps(r[k], r[k + 1]);
        t[k + 1] = _mm256_unpackhi_ps(r[k], r[k + 1]);
    }
    __m256 q[8];
    #pragma GCC unroll 8
    for (int k = 0; k < 8; k += 4) {
        q[k] = _mm256_shuffle_ps(t[k], t[k + 2], 0x44);
        q[k + 1] = _mm256_shuffle_ps(t[k], t[k + 2], 0xEE);
        q[k + 2] = _mm256_shuffle_ps(t[k + 1], t[k + 3], 0x44);
        q[k + 3] = _mm256_shuffle_ps(t[k + 1], t[k + 3], 0xEE);
    }
    #pragma GCC unroll 8
    for (int k = 0; k < 4; ++k) {
        __m256 low = _mm256_permute2f128_ps(q[k], q[k + 4], 0x20);
        __m256 high = _mm256_permute2f128_ps(q[k], q[k + 4], 0x31);
        if constexpr (kScale) {
            low = _mm256_mul_ps(factor, low);
            high = _mm256_mul_ps(factor, high);
        }
        _mm256_storeu_ps(out + k * outStride, low);
        _mm256_storeu_ps(out + (k + 4) * outStride, high);
    }
}

#if ORBEX_HAS_SSE41_PATHS
// transpose8x8Avx2 as four 4 x 4 transpositions of 128-bit vectors.
template <bool kScale>
[[gnu::always_inline]] ORBEX_TARGET_SSE41 inline void transpose8x8Sse41(const float* in, std::ptrdiff_t inStride,
                                                                        float* out, std::ptrdiff_t outStride,
                                                                        float scale)
{
    const __m128 factor = _mm_set1_ps(scale);
    #pragma GCC unroll 8
    for (int rowBlock = 0; rowBlock < 8; rowBlock += 4) {
        #pragma GCC unroll 8
        for (int columnBlock = 0; columnBlock < 8; columnBlock += 4) {
            __m128 r[4];
            #pragma GCC unroll 8
            for (int k = 0; k < 4; ++k)
                r[k] = _mm_loadu_ps(in + (rowBlock + k) * inStride + columnBlock);
            _MM_TRANSPOSE4_PS(r[0], r[1], r[2], r[3]);
            #pragma GCC unroll 8
            for (int k = 0; k < 4; ++k) {
                if constexpr (kScale)
                    r[k] = _mm_mul_ps(factor, r[k]);
                _mm_storeu_ps(out + (columnBlock + k) * outStride + rowBlock, r[k]);
            }
        }
    }
}
#endif

// Rows of `in` (four of them, `inStride` apart) into columns of `out`, each
// value times `scale` when scaling, in double as normaliseBy's scaling does.
template <bool kScale>
[[gnu::always_inline]] ORBEX_TARGET_AVX2 inline void transpose4x4Avx2(const double* in, std::ptrdiff_t inStride,
                                                                      double* out, std::ptrdiff_t outStride,
                                                                      double scale)
{
    const __m256d r0 = _mm256_loadu_pd(in), r1 = _mm256_loadu_pd(in + inStride);
    const __m256d r2 = _mm256_loadu_pd(in + 2 * inStride), r3 = _mm256_loadu_pd(in + 3 * inStride);
    const __m256d even01 = _mm256_unpacklo_pd(r0, r1), odd01 = _mm256_unpackhi_pd(r0, r1);
    const __m256d even23 = _mm256_unpacklo_pd(r2, r3), odd23 = _mm256_unpackhi_pd(r2, r3);
    __m256d c0 = _mm256_permute2f128_pd(even01, even23, 0x20), c1 = _mm256_permute2f128_pd(odd01, odd23, 0x20);
    __m256d c2 = _mm256_permute2f128_pd(even01, even23, 0x31), c3 = _mm256_permute2f128_pd(odd01, odd23, 0x31);
    if constexpr (kScale) {
        const __m256d factor = _mm256_set1_pd(scale);
        c0 = _mm256_mul_pd(factor, c0);
        c1 = _mm256_mul_pd(factor, c1);
        c2 = _mm256_mul_pd(factor, c2);
        c3 = _mm256_mul_pd(factor, c3);
    }
    _mm256_storeu_pd(out, c0);
    _mm256_storeu_pd(out + outStride, c1);
    _mm256_storeu_pd(out + 2 * outStride, c2);
    _mm256_storeu_pd(out + 3 * outStride, c3);
}

#if ORBEX_HAS_SSE41_PATHS
// transpose4x4Avx2 as four 2 x 2 transpositions of 128-bit vectors.
template <bool kScale>
[[gnu::always_inline]] ORBEX_TARGET_SSE41 inline void transpose4x4Sse41(const double* in, std::ptrdiff_t inStride,
                                                                        double* out, std::ptrdiff_t outStride,
                                                                        double scale)
{
    const __m128d factor = _mm_set1_pd(scale);
    for (int rowBlock = 0; rowBlock < 4; rowBlock += 2)
        for (int columnBlock = 0; columnBlock < 4; columnBlock += 2) {
            const __m128d upper = _mm_loadu_pd(in + rowBlock * inStride + columnBlock);
            const __m128d lower = _mm_loadu_pd(in + (rowBlock + 1) * inStride + columnBlock);
            __m128d left = _mm_unpacklo_pd(upper, lower), right = _mm_unpackhi_pd(upper, lower);
            if constexpr (kScale) {
                left = _mm_mul_pd(factor, left);
                right = _mm_mul_pd(factor, right);
            }
            _mm_storeu_pd(out + columnBlock * outStride + rowBlock, left);
            _mm_storeu_pd(out + (columnBlock + 1) * outStride + rowBlock, right);
        }
}
#endif

// What is left of a block's width after its whole tiles, value by value;
// float and double every value times `factor` on the way back (kScale).
template <typename Sum, int B>
[[gnu::always_inline]] inline void rowsToColumnsTail(const Sum* rows, std::ptrdiff_t rowStep, int x, int width,
                                                     Sum* columns)
{
    for (; x < width; ++x)
        for (int r = 0; r < B; ++r)
            columns[B * x + r] = rows[r * rowStep + x];
}

template <typename Sum, int B, bool kScale>
[[gnu::always_inline]] inline void columnsToRowsTail(const Sum* columns, int x, int width, float factor, Sum* rows,
                                                     std::ptrdiff_t rowStep)
{
    for (; x < width; ++x)
        for (int r = 0; r < B; ++r) {
            if constexpr (kScale)
                rows[r * rowStep + x] = factor * columns[B * x + r];
            else
                rows[r * rowStep + x] = columns[B * x + r];
        }
}

// The instruction sets the two-pass filter is compiled for. A block of B
// rows of `width` scalars goes into the column-major `columns` (column x's
// values at columns + B x) and back, a tile at a time: 8 x 8 for 32-bit sums,
// 4 x 4 for double. Float and double sums are scaled by `factor` on the way
// back, as normaliseBy's scaling does (int images are normalised afterwards:
// their scaling rounds through float).
// The tile loops carry the set's target, so the transpositions inline into
// them; the generic block body calls them once per block.
struct Avx2Passes {
    static constexpr int kBytes = 32;

    template <typename Sum, int B>
    ORBEX_TARGET_AVX2 static void rowsToColumns(const Sum* rows, std::ptrdiff_t rowStep, int width, Sum* columns)
    {
        constexpr int T = kTile<Sum>;
        int x = 0;
        for (; x + T <= width; x += T)
            for (int r = 0; r < B; r += T) {
                if constexpr (std::is_same_v<Sum, double>)
                    transpose4x4Avx2<false>(rows + r * rowStep + x, rowStep, columns + B * x + r, B, 1.0);
                else
                    transpose8x8Avx2<false>(reinterpret_cast<const float*>(rows + r * rowStep + x), rowStep,
                                            reinterpret_cast<float*>(columns + B * x + r), B, 1.0f);
            }
        rowsToColumnsTail<Sum, B>(rows, rowStep, x, width, columns);
    }

    template <typename Sum, int B, bool kScale>
    ORBEX_TARGET_AVX2 static void columnsToRows(const Sum* columns, int width, float factor, Sum* rows,
                                                std::ptrdiff_t rowStep)
    {
        constexpr int T = kTile<Sum>;
        int x = 0;
        for (; x + T <= width; x += T)
            for (int r = 0; r < B; r += T) {
                if constexpr (std::is_same_v<Sum, double>)
                    transpose4x4Avx2<kScale>(columns + B * x + r, B, rows + r * rowStep + x, rowStep, factor);
                else
                    transpose8x8Avx2<kScale>(reinterpret_cast<const float*>(columns + B * x + r), B,
                                             reinterpret_cast<float*>(rows + r * rowStep + x), rowStep, factor);
            }
        columnsToRowsTail<Sum, B, kScale>(columns, x, width, factor, rows, rowStep);
    }
};

#if ORBEX_HAS_SSE41_PATHS
struct Sse41Passes {
    static constexpr int kBytes = 16;

    template <typename Sum, int B>
    ORBEX_TARGET_SSE41 static void rowsToColumns(const Sum* rows, std::ptrdiff_t rowStep, int width, Sum* columns)
    {
        constexpr int T = kTile<Sum>;
        int x = 0;
        for (; x + T <= width; x += T)
            for (int r = 0; r < B; r += T) {
                if constexpr (std::is_same_v<Sum, double>)
                    transpose4x4Sse41<false>(rows + r * rowStep + x, rowStep, columns + B * x + r, B, 1.0);
                else
                    transpose8x8Sse41<false>(reinterpret_cast<const float*>(rows + r * rowStep + x), rowStep,
                                             reinterpret_cast<float*>(columns + B * x + r), B, 1.0f);
            }
        rowsToColumnsTail<Sum, B>(rows, rowStep, x, width, columns);
    }

    template <typename Sum, int B, bool kScale>
    ORBEX_TARGET_SSE41 static void columnsToRows(const Sum* columns, int width, float factor, Sum* rows,
                                                 std::ptrdiff_t rowStep)
    {
        constexpr int T = kTile<Sum>;
        int x = 0;
        for (; x + T <= width; x += T)
            for (int r = 0; r < B; r += T) {
                if constexpr (std::is_same_v<Sum, double>)
                    transpose4x4Sse41<kScale>(columns + B * x + r, B, rows + r * rowStep + x, rowStep, factor);
                else
                    transpose8x8Sse41<kScale>(reinterpret_cast<const float*>(columns + B * x + r), B,
                                              reinterpret_cast<float*>(rows + r * rowStep + x), rowStep, factor);
            }
        columnsToRowsTail<Sum, B, kScale>(columns, x, width, factor, rows, rowStep);
    }
};
#endif

// One row of the vertical running sums: `out` takes the current column
// sums, which then move one row on in runningSumPass's order of additions
// (the first h steps add (entering - border), later ones subtract, then
// add; past the last row the entering samples are the after-edge).
template <typename Sum, int kBytes, bool kFirstSteps>
[[gnu::always_inline]] inline void verticalStep(Sum* sums, const Sum* leaving, const Sum* entering, const Sum* before,
                                                Sum* out, int K)
{
    using V = VectorOf<Sum, kBytes>;
    constexpr int W = kBytes / sizeof(Sum);
    int k = 0;
    for (; k + W <= K; k += W) {
        const V sum = loadVector<V>(sums + k);
        const V in = loadVector<V>(entering + k);
        storeVector(out + k, sum);
        if constexpr (kFirstSteps)
            storeVector(sums + k, sum + (in - loadVector<V>(before + k)));
        else
            storeVector(sums + k, (sum - loadVector<V>(leaving + k)) + in);
    }
    for (; k < K; ++k) {
        out[k] = sums[k];
        sums[k] = kFirstSteps ? sums[k] + (entering[k] - before[k]) : (sums[k] - leaving[k]) + entering[k];
    }
}

// Both passes over blocks of B rows (kBlockRows), no sample written before
// every window needing it is summed. Vertical: the running column sums of
// the block's rows across the whole row width into `vertical` (B rows), the
// sums carried from block to block; the rows leaving the window are read from
// the image while the block has not overwritten them, else from `saved`, a
// ring of the last h original rows (h x width scalars). Then the B rows
// turned into columns, the horizontal running sums of each channel read off
// them into a second column buffer (their inputs stay intact, so no ring),
// and turned back onto the image, float and double scaled by `factor` on
// the way. A column's B sums fill two or more vectors, each an independent
// chain.
// The same sums in the same order as the two scalar passes.
template <typename Sum, int C, typename Isa>
[[gnu::always_inline]] inline void rowBlockPasses(Sum* data, std::ptrdiff_t rowStep, ImageRef size, int a,
                                                  bool replicate, float factor, Sum* saved)
{
    using V = VectorOf<Sum, Isa::kBytes>;
    constexpr int W = Isa::kBytes / sizeof(Sum);
    constexpr int B = kBlockRows<Sum, Isa::kBytes, C>;
    constexpr int P = B / W; // vectors per column of a block
    constexpr bool kScale = !std::is_same_v<Sum, std::uint32_t>;
    const auto at = [](const Sum* p) { return loadVector<V>(p); };
    const int h = a / 2;
    const int e = a - h;
    const int n = size.y;
    const int K = size.x * C; // scalars per row
    const auto row = [&](int y) { return data + static_cast<std::ptrdiff_t>(y) * rowStep; };

    // Left uninitialised: the vertical sums' rows a short last block leaves
    // unused are cleared there, before it turns them into columns.
    const auto buffers = std::make_unique_for_overwrite<Sum[]>(static_cast<std::size_t>(K) * (3 + 3 * B));
    Sum* sums = buffers.get();
    Sum* before = sums + K;
    Sum* after = before + K;
    Sum* vertical = after + K;
    Sum* columns = vertical + B * static_cast<std::size_t>(K);
    Sum* results = columns + B * static_cast<std::size_t>(K);
    const V borderCount = V{} + static_cast<Sum>(h);

    // Column sums of the first window.
    for (int k = 0; k < K; ++k) {
        before[k] = replicate ? row(0)[k] : Sum(0);
        after[k] = replicate ? row(n - 1)[k] : Sum(0);
        Sum s = row(0)[k];
        for (int i = 1; i < e; ++i)
            s = s + row(i)[k];
        sums[k] = s + static_cast<Sum>(h) * before[k];
    }

    for (int y0 = 0; y0 < n; y0 += B) {
        const int rows = std::min(B, n - y0);
        for (int r = 0; r < rows; ++r) {
            const int i = y0 + r;
            const int leavingRow = i - h;
            Sum* leaving = leavingRow < 0 ? before
                           : leavingRow >= y0 ? row(leavingRow)
                                              : saved + static_cast<std::ptrdiff_t>(leavingRow % h) * K;
            // Past the last row, the entering samples are the after-edge.
            Sum* entering = i + e < n ? row(i + e) : after;
            Sum* out = vertical + static_cast<std::ptrdiff_t>(r) * K;
            if (i < h)
                verticalStep<Sum, Isa::kBytes, true>(sums, leaving, entering, before, out, K);
            else
                verticalStep<Sum, Isa::kBytes, false>(sums, leaving, entering, before, out, K);
        }
        // The originals later blocks still read as leaving rows.
        for (int y = std::max(y0, y0 + rows - h); y < y0 + rows; ++y)
            std::copy(row(y), row(y) + K, saved + static_cast<std::ptrdiff_t>(y % h) * K);

        // Rows past the image's last one (in the last block) are summed too
        // but never written back.
        std::fill(vertical + static_cast<std::ptrdiff_t>(rows) * K, vertical + B * static_cast<std::ptrdiff_t>(K), Sum(0));
        Isa::template rowsToColumns<Sum, B>(vertical, K, K, columns);
        // The channels' sums, a vector of rows each, are independent chains,
        // advanced side by side: chain j = P c + p holds rows W p .. W p +
        // W - 1 of channel c, column i's at B (i C + c) + W p.
        // Every loop over the chains is unrolled, so that their sums live in
        // registers (an array indexed by a variable stays in memory, and each
        // step of a chain would wait for its store to be forwarded).
        V edgeBefore[C * P], edgeAfter[C * P], sum[C * P];
        #pragma GCC unroll 16
        for (int j = 0; j < C * P; ++j) {
            const int offset = B * (j / P) + W * (j % P);
            const V first = at(columns + offset);
            edgeBefore[j] = replicate ? first : V{};
            edgeAfter[j] = replicate ? at(columns + B * (size.x - 1) * C + offset) : V{};
            V s = first;
            for (int i = 1; i < e; ++i)
                s = s + at(columns + B * i * C + offset);
            sum[j] = s + borderCount * edgeBefore[j];
        }
        Sum* leaving = columns - B * h * C;
        Sum* entering = columns + B * e * C;
        const int middleEnd = size.x - e;
        int i = 0;
        for (; i < h; ++i) {
            #pragma GCC unroll 16
            for (int j = 0; j < C * P; ++j) {
                const int k = B * (i * C + j / P) + W * (j % P);
                storeVector(results + k, sum[j]);
                sum[j] = sum[j] + (at(entering + k) - edgeBefore[j]);
            }
        }
        for (; i < middleEnd; ++i) {
            #pragma GCC unroll 16
            for (int j = 0; j < C * P; ++j) {
                const int k = B * (i * C + j / P) + W * (j % P);
                storeVector(results + k, sum[j]);
                sum[j] = (sum[j] - at(leaving + k)) + at(entering + k);
            }
        }
        for (; i < size.x; ++i) {
            #pragma GCC unroll 16
            for (int j = 0; j < C * P; ++j) {
                const int k = B * (i * C + j / P) + W * (j % P);
                storeVector(results + k, sum[j]);
                sum[j] = (sum[j] - at(leaving + k)) + edgeAfter[j];
            }
        }
        if (rows == B) {
            Isa::template columnsToRows<Sum, B, kScale>(results, K, factor, row(y0), rowStep);
        } else {
            Isa::template columnsToRows<Sum, B, kScale>(results, K, factor, vertical, K);
            for (int r = 0; r < rows; ++r)
                std::copy(vertical + static_cast<std::ptrdiff_t>(r) * K, vertical + static_cast<std::ptrdiff_t>(r + 1) * K,
                          row(y0 + r));
        }
    }
}

template <typename Sum, int C>
ORBEX_TARGET_AVX2 void rowBlockPassesAvx2(Sum* data, std::ptrdiff_t rowStep, ImageRef size, int a, bool replicate,
                                          float factor, Sum* saved)
{
    rowBlockPasses<Sum, C, Avx2Passes>(data, rowStep, size, a, replicate, factor, saved);
}

#if ORBEX_HAS_SSE41_PATHS
template <typename Sum, int C>
ORBEX_TARGET_SSE41 void rowBlockPassesSse41(Sum* data, std::ptrdiff_t rowStep, ImageRef size, int a, bool replicate,
                                            float factor, Sum* saved)
{
    rowBlockPasses<Sum, C, Sse41Passes>(data, rowStep, size, a, replicate, factor, saved);
}
#endif
#endif

template <typename T>
void normaliseBy(SubImage<T>& image, int window)
{
    const float factor = 1.0f / static_cast<float>(window * window);
    scaleImage<T>(image, static_cast<typename ScaleFactorOf<T>::type>(factor), image, false);
}

template <typename Scalar>
Scalar fromDouble(double value)
{
    if constexpr (std::is_same_v<Scalar, int>)
        return detail::truncatedLowBits<int>(value);
    else
        return static_cast<Scalar>(value);
}

} // namespace

template <typename T>
void boxFilter(SubImage<T>& image, std::uint8_t window, bool replicateEdges, bool normalise, T* scratch)
{
    using Scalar = typename Channels<T>::Scalar;
    using Sum = typename Channels<T>::Sum;
    constexpr int C = Channels<T>::count;

    const int a = window;
    if (a < 2)
        return;
    const ImageRef size = image.size();
    if (size.x <= 0 || size.y <= 0) {
        std::ostringstream detail;
        detail << size;
        gs::raiseInternalError(GS_SCRAMBLED("Box filter on an image without pixels:"), GS_SCRAMBLED_SOURCE_FILE(),
                               __func__, __LINE__, detail.str());
    }
    if (a >= size.x || a >= size.y) {
        boxFilterDirect(image, window, replicateEdges, normalise);
        return;
    }

    const int h = a / 2;
    std::unique_ptr<T[]> ownScratch;
    if (scratch == nullptr) {
        ownScratch = std::make_unique<T[]>(static_cast<std::size_t>(h) * (size.x + 1));
        scratch = ownScratch.get();
    }
    // The ring of leaving sums never needs more than h x (width + 1) pixels'
    // worth of scalars, the size callers supply.
    Sum* ring = reinterpret_cast<Sum*>(scratch);
    Scalar* data = reinterpret_cast<Scalar*>(image.data());
    const std::ptrdiff_t rowStep = static_cast<std::ptrdiff_t>(image.stride()) * C;

#if ORBEX_HAS_AVX2_PATHS
    // Float, 3-float and double sums, and int ones in unsigned 32-bit
    // arithmetic, in blocks of rows (AVX2 or SSE4.1).
    if constexpr (std::is_same_v<Sum, float> || std::is_same_v<Sum, std::uint32_t> || std::is_same_v<Sum, double>) {
        if (simd::useAvx2() || simd::useSse41()) {
            constexpr bool kScaledOnTheWay = !std::is_same_v<Sum, std::uint32_t>;
            const float factor = normalise && kScaledOnTheWay ? 1.0f / static_cast<float>(a * a) : 1.0f;
            Sum* sums = reinterpret_cast<Sum*>(data);
            if (simd::useAvx2())
                rowBlockPassesAvx2<Sum, C>(sums, rowStep, size, a, replicateEdges, factor, ring);
            else
                rowBlockPassesSse41<Sum, C>(sums, rowStep, size, a, replicateEdges, factor, ring);
            if (normalise && !kScaledOnTheWay)
                normaliseBy(image, a);
            return;
        }
    }
#endif
    // Vertical pass, a block of adjacent columns (all channels) at a time.
    const int blockPixels = std::min(kMaxLanes / C, size.x);
    for (int x0 = 0; x0 < size.x; x0 += blockPixels) {
        const int pixels = std::min(blockPixels, size.x - x0);
        runningSumPass<Scalar, Sum, true>(data + static_cast<std::ptrdiff_t>(x0) * C, rowStep, 1, pixels * C, size.y,
                                          a, replicateEdges, ring);
    }
    // Horizontal pass on the vertical sums, a block of rows per channel at a
    // time. The ring of such a block (h x rows) stays within h x (width + 1).
    const int blockRows = std::min({kMaxLanes, size.y, size.x + 1});
    for (int y0 = 0; y0 < size.y; y0 += blockRows) {
        const int rows = std::min(blockRows, size.y - y0);
        for (int c = 0; c < C; ++c)
            runningSumPass<Scalar, Sum, false>(data + y0 * rowStep + c, C, rowStep, rows, size.x, a, replicateEdges,
                                               ring);
    }

    if (normalise)
        normaliseBy(image, a);
}

template <typename T>
void boxFilterDirect(SubImage<T>& image, std::uint8_t window, bool replicateEdges, bool normalise)
{
    using Scalar = typename Channels<T>::Scalar;
    constexpr int C = Channels<T>::count;

    const int a = window;
    const ImageRef size = image.size();
    if (a < 2 || size.x <= 0 || size.y <= 0)
        return;
    const int h = a / 2;
    const std::size_t w = static_cast<std::size_t>(size.x);
    Scalar* data = reinterpret_cast<Scalar*>(image.data());
    const std::ptrdiff_t rowStep = static_cast<std::ptrdiff_t>(image.stride()) * C;

    // The window sums in double, separably: row sums first, then the column
    // sums of those. Each window is still the plain sum of its samples.
    std::vector<double> rowSums(w * size.y * C);
    for (int y = 0; y < size.y; ++y) {
        const Scalar* row = data + y * rowStep;
        for (int x = 0; x < size.x; ++x)
            for (int c = 0; c < C; ++c) {
                double s = 0.0;
                for (int i = x - h; i < x - h + a; ++i) {
                    if (replicateEdges)
                        s += static_cast<double>(row[std::clamp(i, 0, size.x - 1) * C + c]);
                    else if (i >= 0 && i < size.x)
                        s += static_cast<double>(row[i * C + c]);
                }
                rowSums[(y * w + x) * C + c] = s;
            }
    }
    std::vector<double> sums(rowSums.size());
    for (int y = 0; y < size.y; ++y)
        for (std::size_t k = 0; k < w * C; ++k) {
            double s = 0.0;
            for (int j = y - h; j < y - h + a; ++j) {
                if (replicateEdges)
                    s += rowSums[std::clamp(j, 0, size.y - 1) * w * C + k];
                else if (j >= 0 && j < size.y)
                    s += rowSums[j * w * C + k];
            }
            sums[y * w * C + k] = s;
        }

    const double factor = static_cast<double>(1.0f / static_cast<float>(a * a));
    for (int y = 0; y < size.y; ++y) {
        Scalar* row = data + y * rowStep;
        for (std::size_t k = 0; k < w * C; ++k) {
            const double s = sums[y * w * C + k];
            row[k] = fromDouble<Scalar>(normalise ? s * factor : s);
        }
    }
}

template void boxFilter<float>(SubImage<float>&, std::uint8_t, bool, bool, float*);
template void boxFilter<int>(SubImage<int>&, std::uint8_t, bool, bool, int*);
template void boxFilter<double>(SubImage<double>&, std::uint8_t, bool, bool, double*);
template void boxFilter<TooN::Vector<3, float>>(SubImage<TooN::Vector<3, float>>&, std::uint8_t, bool, bool,
                                                TooN::Vector<3, float>*);
template void boxFilterDirect<float>(SubImage<float>&, std::uint8_t, bool, bool);
template void boxFilterDirect<int>(SubImage<int>&, std::uint8_t, bool, bool);
template void boxFilterDirect<double>(SubImage<double>&, std::uint8_t, bool, bool);
template void boxFilterDirect<TooN::Vector<3, float>>(SubImage<TooN::Vector<3, float>>&, std::uint8_t, bool, bool);

} // namespace CVD
