#pragma once

#include <utility>
#include <vector>

#include "imaging/ImageRef.h"
#include "imaging/SubImage.h"
#include "sensors/calibration/DepthUndistortionData.h"

class ThreadPool;

// The per-pixel depth error that an undistortion pattern set predicts for one
// depth image (millimetres; below 10 = no depth), and its addition to the
// depth. With more than one part and a pool every operation runs in
// horizontal stripes on the pool; the calling thread must own it.
//
// fullSize and rowOffset place a stripe in its whole image: the sample
// positions are computed from the whole image's size and absolute row, so a
// stripe yields exactly the rows the serial run yields. A fullSize without
// pixels means the depth image's own size.

// (u, v) = ((x + 0.5) scale.x - 0.5, (y + 0.5) scale.y - 0.5) in double,
// returned as floats.
inline std::pair<float, float> scalePixelCentre(std::pair<double, double> scale, int x, int y)
{
    return {static_cast<float>((x + 0.5) * scale.first - 0.5), static_cast<float>((y + 0.5) * scale.second - 0.5)};
}

// Two or more patterns stacked in `stack`: each pixel blends, in disparity,
// the two patterns that bracket its depth, each sampled at a position moved
// with the disparity. A depth that is not a finite number counts as no depth.
void computeUndistortionMap(const CVD::SubImage<unsigned short>& depth, float disparityConstant,
                            const CVD::SubImage<float>& stack,
                            const std::vector<DepthUndistortionData::Pattern>& patterns,
                            const std::vector<std::int32_t>& distanceIndex, CVD::ImageRef patternSize,
                            CVD::SubImage<float>& out, CVD::ImageRef fullSize, int rowOffset, unsigned char nParts,
                            ThreadPool* pool);
void computeUndistortionMap(const CVD::SubImage<float>& depth, float disparityConstant,
                            const CVD::SubImage<float>& stack,
                            const std::vector<DepthUndistortionData::Pattern>& patterns,
                            const std::vector<std::int32_t>& distanceIndex, CVD::ImageRef patternSize,
                            CVD::SubImage<float>& out, CVD::ImageRef fullSize, int rowOffset, unsigned char nParts,
                            ThreadPool* pool);

// Exactly one pattern: the sample position moves along x (or y with alongY)
// by the disparity difference to the pattern.
void computeUndistortionMapSingle(const CVD::SubImage<unsigned short>& depth, float disparityConstant, bool alongY,
                                  const DepthUndistortionData::Pattern& pattern, CVD::SubImage<float>& out,
                                  CVD::ImageRef fullSize, int rowOffset, unsigned char nParts, ThreadPool* pool);
void computeUndistortionMapSingle(const CVD::SubImage<float>& depth, float disparityConstant, bool alongY,
                                  const DepthUndistortionData::Pattern& pattern, CVD::SubImage<float>& out,
                                  CVD::ImageRef fullSize, int rowOffset, unsigned char nParts, ThreadPool* pool);

// Prepares the set for `depth`'s size and fills the top-left depth-sized part
// of `map` with the form the set calls for (single below two patterns).
void fillUndistortionMap(DepthUndistortionData& set, const CVD::SubImage<unsigned short>& depth,
                         CVD::SubImage<float>& map, unsigned char nParts, ThreadPool* pool);
void fillUndistortionMap(DepthUndistortionData& set, const CVD::SubImage<float>& depth, CVD::SubImage<float>& map,
                         unsigned char nParts, ThreadPool* pool);

// output = 0 where input < 10 (or not a number), else input + map(x >> shift,
// (row + rowOffset) >> shift). The map must cover the image at 2^shift.
void addUndistortionMap(const CVD::SubImage<float>& input, const CVD::SubImage<float>& map, int shift,
                        CVD::SubImage<float>& output, int rowOffset, unsigned char stripes, ThreadPool* pool);

// The size of a map for an image of `size` computed at 1 / 2^shift: rounded
// up, so that the last row and column of an odd size have map pixels (kept 0).
CVD::ImageRef undistortionMapSize(CVD::ImageRef size, int shift);
