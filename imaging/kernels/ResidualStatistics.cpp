#include "imaging/kernels/ResidualStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/BufferAllocator.h"
#include "core/InternalError.h"
#include "imaging/ImageRows.h"
#include "imaging/ParallelFrame.h"
#include "imaging/kernels/KernelChecks.h"

namespace CVD {

namespace {

using kernels::detail::minOf;

constexpr int kBins = 256;
constexpr float kNoScaleRms = 9999999.0f;
constexpr float kNothingValidRms = 100000000.0f;
// 1.4826 turns a median absolute value into a standard deviation for normally
// distributed residuals.
constexpr float kMadToSigma = 1.4826f;

// The bin where the running count first reaches total / 2 (0 when that half
// is 0 or nothing is counted).
int medianBin(const int* histogram, std::int64_t total)
{
    const std::int64_t half = total / 2;
    std::int64_t running = 0;
    int taken = 0;
    while (running < half && taken < kBins)
        running += histogram[taken++];
    return taken == 0 ? 0 : taken - 1;
}

float clampedScale(int median, float k, std::int64_t n, int p, short lo, short hi)
{
    const float smallSample = 1.0f + 5.0f / static_cast<float>(n - p);
    const float factor = k * kMadToSigma;
    const float scale = static_cast<float>(static_cast<double>(smallSample) * static_cast<double>(factor) * median);
    return std::max(static_cast<float>(lo), std::min(scale, static_cast<float>(hi)));
}

void offsetSumsSerial(const SubImage<short>& signedResiduals, const SubImage<short>& absResiduals,
                      const SubImage<FlagPixel>& mask, const SubImage<unsigned char>& mask2, unsigned char key,
                      short invalid, float scale, double& sumW, double& sumWR, unsigned char, ThreadPool*)
{
    // The sums live in registers and are written once: sumW and sumWR may
    // alias, so adding into them directly stores both on every pixel, and
    // the stripes' outputs share one cache line, which then bounces between
    // the cores on every pixel. The order of the additions is unchanged.
    double weights = 0.0, weighted = 0.0;
    const float s = scale < 0.0f ? 0.0f : std::min(scale, 254.0f);
    const short threshold = static_cast<short>(s + 0.5f);
    const float ramp = 1.0f / static_cast<float>(255 - threshold);
    const int w = minOf(minOf(signedResiduals.size().x, absResiduals.size().x), minOf(mask.size().x, mask2.size().x));
    const int h = minOf(minOf(signedResiduals.size().y, absResiduals.size().y), minOf(mask.size().y, mask2.size().y));
    for (int y = 0; y < h; ++y) {
        const short* r = rowOf(signedResiduals, y);
        const short* a = rowOf(absResiduals, y);
        const FlagPixel* m = rowOf(mask, y);
        const unsigned char* m2 = rowOf(mask2, y);
        for (int x = 0; x < w; ++x) {
            if (m[x][1] == key || r[x] == invalid)
                continue;
            const float weight = (m2[x] == key || m[x][0] == key) ? 0.1f : 1.0f;
            const float fade = a[x] > threshold ? 1.0f - static_cast<float>(a[x] - threshold) * ramp : 1.0f;
            const float y2 = fade * fade * weight;
            const float squared = y2 * y2;
            weights += static_cast<double>(squared);
            weighted += static_cast<double>(static_cast<float>(r[x]) * squared);
        }
    }
    sumW = weights;
    sumWR = weighted;
}

} // namespace

float estimateResidualScale(const SubImage<short>& residuals, const SubImage<FlagPixel>& mask, unsigned char key,
                            unsigned char channel, short invalid, int* histogram, int p, short lo, short hi,
                            float k, bool clip, float* rmsOut, float* medianOut)
{
    std::fill(histogram, histogram + kResidualHistogramEntries, 0);
    const int w = minOf(residuals.size().x, mask.size().x);
    const int h = minOf(residuals.size().y, mask.size().y);
    std::int64_t n = 0;
    std::int64_t squares = 0;
    for (int y = 0; y < h; ++y) {
        const short* r = rowOf(residuals, y);
        const FlagPixel* m = rowOf(mask, y);
        for (int x = 0; x < w; ++x) {
            if (m[x][channel] == key || r[x] == invalid)
                continue;
            // Out-of-range values stay inside the counts instead of writing
            // past the histogram.
            ++histogram[std::clamp<int>(r[x], 0, kBins - 1)];
            ++n;
            squares += static_cast<std::int64_t>(r[x]) * r[x];
        }
    }
    return residualScaleOfCounts(histogram, n, squares, p, lo, hi, k, clip, rmsOut, medianOut);
}

float residualScaleOfCounts(int* histogram, std::int64_t n, std::int64_t squares, int p, short lo, short hi, float k,
                            bool clip, float* rmsOut, float* medianOut)
{
    if (n <= p) {
        *rmsOut = kNoScaleRms;
        return 0.0f;
    }
    const int median = medianBin(histogram, n);
    *rmsOut = static_cast<float>(std::sqrt(static_cast<double>(squares) / static_cast<double>(n)));
    *medianOut = static_cast<float>(median);
    float result = clampedScale(median, k, n, p, lo, hi);
    if (!clip)
        return result;

    const int t = std::max(30, static_cast<int>(result + 0.5f));
    if (t >= kBins)
        return result;
    int* tail = histogram + kBins;
    std::copy(histogram + t, histogram + kBins, tail);
    std::sort(tail, tail + (kBins - t));
    const int cap = tail[(kBins - t) / 2];
    std::int64_t total = 0;
    for (int j = 0; j < kBins; ++j) {
        if (j >= t)
            histogram[j] = std::min(histogram[j], cap);
        total += histogram[j];
    }
    if (total <= p)
        return result;
    const int clippedMedian = medianBin(histogram, total);
    *rmsOut = static_cast<float>(std::sqrt(static_cast<double>(squares) / static_cast<double>(total)));
    return clampedScale(clippedMedian, k, total, p, lo, hi);
}

void robustOffsetSums(const SubImage<short>& signedResiduals, const SubImage<short>& absResiduals,
                      const SubImage<FlagPixel>& mask, const SubImage<unsigned char>& mask2, unsigned char key,
                      short invalid, float scale, double& sumW, double& sumWR, unsigned char parts, ThreadPool* pool)
{
    if (!runsInParallel(parts, pool))
        return offsetSumsSerial(signedResiduals, absResiduals, mask, mask2, key, invalid, scale, sumW, sumWR, 1,
                                nullptr);
    using namespace residual_statistics_lines;
    for (ImageRef size : {absResiduals.size(), mask.size(), mask2.size()})
        KERNEL_REQUIRE_SAME_SIZE(signedResiduals.size(), size, "Robust offset sums over images of unequal sizes",
                                 kOffsetSumSizes);
    const int n = std::min<int>(parts, kMaxOffsetSumParts);
    double weights[kMaxOffsetSumParts] = {};
    double weighted[kMaxOffsetSumParts] = {};
    frame::runInStripes(&offsetSumsSerial, n, *pool, frame::cut(signedResiduals), frame::cut(absResiduals),
                        frame::cut(mask), frame::cut(mask2), key, invalid, scale,
                        frame::perStripe([&weights](int k) -> double& { return weights[k]; }),
                        frame::perStripe([&weighted](int k) -> double& { return weighted[k]; }), frame::onePart,
                        static_cast<ThreadPool*>(nullptr));
    sumW = 0.0;
    sumWR = 0.0;
    for (int k = 0; k < n; ++k) {
        sumW += weights[k];
        sumWR += weighted[k];
    }
}

void residualRms(const SubImage<FlagPixel>& mask, const SubImage<short>& residuals,
                 SubImage<TooN::Vector<2, short>>& vectors, unsigned char key, unsigned char channel, short invalid,
                 int& skippedOut, float& rmsOut, SubImage<TooN::Vector<2, short>>* vectors2)
{
    skippedOut = 0;
    int w = minOf(minOf(mask.size().x, residuals.size().x), vectors.size().x);
    int h = minOf(minOf(mask.size().y, residuals.size().y), vectors.size().y);
    if (vectors2 != nullptr) {
        w = minOf(w, vectors2->size().x);
        h = minOf(h, vectors2->size().y);
    }
    std::int64_t squares = 0;
    for (int y = 0; y < h; ++y) {
        const FlagPixel* m = rowOf(mask, y);
        const short* r = rowOf(residuals, y);
        TooN::Vector<2, short>* v = rowOf(vectors, y);
        const TooN::Vector<2, short>* other = vectors2 != nullptr ? rowOf(*vectors2, y) : nullptr;
        for (int x = 0; x < w; ++x) {
            if (m[x][channel] == key || r[x] == invalid) {
                ++skippedOut;
                continue;
            }
            squares += static_cast<std::int64_t>(r[x]) * r[x];
            for (int c = 0; c < 2; ++c)
                v[x][c] = other == nullptr ? static_cast<short>(v[x][c] >> 1)
                                           : static_cast<short>((v[x][c] + other[x][c]) >> 2);
        }
    }
    const std::int64_t valid = static_cast<std::int64_t>(std::max(0, w)) * std::max(0, h) - skippedOut;
    rmsOut = valid <= 0 ? kNothingValidRms
                        : std::sqrt(static_cast<float>(squares) / static_cast<float>(valid));
}

template <typename T>
void resetAllocatorBuffer(AllocatorBuffer<T>& handle, std::size_t count, BufferAllocator* allocator,
                          std::size_t alignment, int slot)
{
    releaseAllocatorBuffer(handle);
    // The buffer belongs to the allocator it came from, which the handle
    // records so that its release goes back there.
    if (count != 0 && alignment != 0)
        acquireAllocatorBuffer(handle, count, allocator, alignment, slot);
}

template void resetAllocatorBuffer<int>(AllocatorBuffer<int>&, std::size_t, BufferAllocator*, std::size_t, int);

} // namespace CVD
