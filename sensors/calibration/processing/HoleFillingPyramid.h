#pragma once

#include "imaging/Image.h"
#include "imaging/SubImage.h"
#include "imaging/pyramids/SimpleImagePyramid.h"

// Filling of the pixels of an int error map that hold a key value (no
// measurement) from coarser resolutions: an int pyramid whose every pixel is
// the mean of the valid full-resolution pixels below it, walked back from the
// coarsest level, each keyed pixel taking the nearest-neighbour enlargement
// (optionally smoothed) of the level above. Valid pixels never change.
namespace calibration_ops {

// In place: the top-left quarter of both images receives the 2 x 2
// half-sampled values and weights. A block's value is the weighted mean of its
// non-key values (rounded, halves away from zero) and its weight their summed
// weight; a block without a valid value gets the key and weight 0.
void halfSampleIntWeighted(CVD::SubImage<int>& values, int key, CVD::SubImage<unsigned int>& weights);

// Allocates the pyramid with `image` as level `firstLevel` (0 ... 9) and fills
// every further non-empty level by weighted half-sampling.
void buildIntPyramidWeighted(const CVD::SubImage<int>& image, int firstLevel, int key,
                             SimpleImagePyramid<int>& pyramid);

// Nearest-neighbour 2x enlargement of source into destination; an odd or
// larger destination repeats the last column and row once. Always true.
bool upsampleNearest2x(const CVD::SubImage<int>& source, CVD::SubImage<double>& destination, int levelShift);

// Every target pixel equal to the key becomes the source value truncated
// toward zero; returns how many changed. The source covers the target.
int replaceKeyedPixels(int key, CVD::SubImage<int>& target, const CVD::SubImage<double>& source);

// out = image with its keyed pixels filled (out may be the image itself).
// With `smooth` each enlargement is replaced by the 3 x 3 mean (edges
// replicated) of its valid pixels only, the key where none is valid, so the
// key never enters a mean.
void fillHolesFromPyramid(const CVD::SubImage<int>& image, int key, CVD::Image<int>& out, bool smooth);

// destination = source over the common size. Always true.
bool convertIntToDouble(const CVD::SubImage<int>& source, CVD::SubImage<double>& destination);

} // namespace calibration_ops
