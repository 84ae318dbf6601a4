#pragma once

#include <cstdint>

#include "imaging/ImageRef.h"
#include "imaging/PixelTypes.h"
#include "imaging/SubImage.h"

class ThreadPool;

// Halving an image: each destination pixel (x, y) comes from the 2 x 2 source
// block at columns 2(ox + x), 2(ox + x) + 1 and rows 2(oy + y), 2(oy + y) + 1,
// (ox, oy) being the destination offset. The depth variants keep pixels
// holding the invalid value out of their means.
//
// All are parallel image operations of the half-sampling kind (see
// ParallelFrame.h): with parts > 1 and a pool only the destinations are cut,
// and every work item reads the whole source. Size errors are internal errors
// carrying the report lines below; they are raised before any pixel is
// written, in the parallel path on the calling thread.

namespace CVD {

// Depth-discontinuity thresholds of halfSampleDiscontinuityClamped.
struct ClampedDiscontinuityParams {
    float depthUnitsPerMetre;  // 1000 for millimetre depths
    float inverseDepthJump;    // in 1/m: a larger difference of inverse depths is a jump
    float minJump;             // differences below this (depth units, truncated) never are
    float maxJump;             // differences above this (depth units, truncated) always are

    // The thresholds for k further halvings: the inverse-depth jump grows
    // with the pixel footprint (doubled per halving, halved per level finer).
    ClampedDiscontinuityParams atLevel(int k) const
    {
        ClampedDiscontinuityParams params = *this;
        if (k >= 0)
            params.inverseDepthJump = inverseDepthJump * static_cast<float>(1 << k);
        else
            params.inverseDepthJump = inverseDepthJump / static_cast<float>(1 << -k);
        return params;
    }
};

namespace half_sampling_lines {
inline constexpr int kClampedSizes = 946;
inline constexpr int kWeightedSourceAndWeights = 1050;
inline constexpr int kWeightedDestinationAndWeights = 1054;
inline constexpr int kWeightedSizes = 1074;
inline constexpr int kCountedDestinationAndCounts = 1139;
inline constexpr int kCountedSizes = 1159;
inline constexpr int kGreySizes = 1444;
inline constexpr int kRgbSizes = 1489;
inline constexpr int kRgbaSizes = 1653;
inline constexpr int kBgrxToRgbSizes = 1731;
} // namespace half_sampling_lines

// 16.16 reciprocals of 0..4 valid samples for the depth means. The entry for
// 3 is 0.3333 rounded to 16.16 (21843), not 65536 / 3: depth pyramids built
// with it are what stored scenes were made with.
inline constexpr std::uint32_t kDepthMeanReciprocals[5] = {0, 65536, 32768, 21843, 16384};

// The mean of a 2 x 2 depth block that does not mix depths across a surface
// edge: at a discontinuity (relative jump of the inverse depths, or a
// difference above maxJump, unless all differences are below minJump) the
// lower median of the valid depths, else their mean.
void halfSampleDiscontinuityClamped(const SubImage<unsigned short>& source, const ClampedDiscontinuityParams& params,
                                    unsigned short invalidValue, SubImage<unsigned short>& destination,
                                    ImageRef offset, std::uint8_t parts, ThreadPool* pool);

// Weighted mean of the valid depths of each block; the destination weight is
// the sum of their weights (the largest unsigned int when that does not fit).
// Weights and depths go in pairs of equal size.
void halfSampleDepthWeighted(const SubImage<unsigned short>& source, const SubImage<unsigned int>& weights,
                             unsigned short invalidValue, SubImage<unsigned short>& destination,
                             SubImage<unsigned int>& destinationWeights, ImageRef offset, std::uint8_t parts,
                             ThreadPool* pool);

// Rounded mean of the valid depths of each block and their number.
void halfSampleDepthCounted(const SubImage<unsigned short>& source, unsigned short invalidValue,
                            SubImage<unsigned short>& destination, SubImage<unsigned int>& counts, ImageRef offset,
                            std::uint8_t parts, ThreadPool* pool);

// Truncating box mean of every channel. Instances: unsigned char,
// Rgb<unsigned char>, Rgba<unsigned char>.
template <typename T>
void halfSample(const SubImage<T>& source, SubImage<T>& destination, ImageRef offset, std::uint8_t parts,
                ThreadPool* pool);

// Box mean of red, green and blue; the fourth byte is dropped.
void halfSampleBgrxToRgb(const SubImage<Bgrx<unsigned char>>& source, SubImage<Rgb<unsigned char>>& destination,
                         ImageRef offset, std::uint8_t parts, ThreadPool* pool);

} // namespace CVD
