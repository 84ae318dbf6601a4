#pragma once

#include <cstddef>
#include <cstdint>

#include <TooN/TooN.h>

#include "imaging/SubImage.h"
#include "imaging/kernels/KeyFrameConversions.h"

class BufferAllocator;
class ThreadPool;

// Reductions of normalised residuals: a robust scale (the median magnitude
// turned into a standard deviation, corrected for the number of model
// parameters and clamped), the RMS of the unflagged residuals, and the
// robustly weighted sums of signed luminance differences from which the scene
// optimisation solves one brightness offset per key frame.

namespace CVD {

namespace residual_statistics_lines {
inline constexpr int kOffsetSumSizes = 1127;
inline constexpr int kMaxOffsetSumParts = 16;
} // namespace residual_statistics_lines

using FlagPixel = TooN::Vector<2, unsigned char>;

// The 512 ints a scale estimate needs: 256 counts and 256 scratch entries for
// the tail clipping.
inline constexpr int kResidualHistogramEntries = 512;

// Counts the residuals (pixels whose mask channel differs from key and whose
// value is not `invalid`) into histogram[0 .. 255]; values outside 0 .. 255
// count in the nearest end bin, so no write leaves the histogram. With n
// counted and n <= p: rmsOut = 9999999, medianOut untouched, result 0.
// Otherwise medianOut = the bin where the running count reaches n / 2,
// rmsOut = sqrt(sum of squares / n) and the result is
// (1 + 5 / (n - p)) k 1.4826 median clamped to [lo, hi] (lo wins when lo > hi).
// With clip the tail above the result is capped at its median count and the
// estimate repeated.
float estimateResidualScale(const SubImage<short>& residuals, const SubImage<FlagPixel>& mask, unsigned char key,
                            unsigned char channel, short invalid, int* histogram, int p, short lo, short hi,
                            float k, bool clip, float* rmsOut, float* medianOut);

// The estimate above from its counts: histogram[0 .. 255] counted (the scratch
// half is overwritten), n the residuals counted and `squares` the sum of their
// squares. For a caller that counts the residuals within a pass of its own.
float residualScaleOfCounts(int* histogram, std::int64_t n, std::int64_t squares, int p, short lo, short hi, float k,
                            bool clip, float* rmsOut, float* medianOut);

// sumW = sum Y^2 and sumWR = sum r Y^2 over unflagged pixels with a value,
// where Y = X^2 W: X fades from 1 at the threshold T = round(clamp(scale, 0,
// 254)) to 0 at 255, W = 0.1 for pixels marked in mask2 or mask channel 0.
// Striped over at most 16 parts; all four images of one size.
void robustOffsetSums(const SubImage<short>& signedResiduals, const SubImage<short>& absResiduals,
                      const SubImage<FlagPixel>& mask, const SubImage<unsigned char>& mask2, unsigned char key,
                      short invalid, float scale, double& sumW, double& sumWR, unsigned char parts,
                      ThreadPool* pool);

// The RMS of the residuals not flagged in `channel` and not `invalid`
// (100000000 when there are none), skippedOut the number left out. Halves
// the vector image at every counted pixel, or with vectors2 sets it to
// (a + b) >> 2 per component.
void residualRms(const SubImage<FlagPixel>& mask, const SubImage<short>& residuals,
                 SubImage<TooN::Vector<2, short>>& vectors, unsigned char key, unsigned char channel, short invalid,
                 int& skippedOut, float& rmsOut, SubImage<TooN::Vector<2, short>>* vectors2);

// Gives back the handle's buffer (as releaseAllocatorBuffer does), then takes
// `count` elements of that alignment and slot from `allocator` when both are
// non-zero (callers pass the allocator the handle holds).
template <typename T>
void resetAllocatorBuffer(AllocatorBuffer<T>& handle, std::size_t count, BufferAllocator* allocator,
                          std::size_t alignment, int slot);

} // namespace CVD
