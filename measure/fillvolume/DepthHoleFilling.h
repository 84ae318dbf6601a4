#pragma once

#include "imaging/Image.h"

// Fills holes of a depth image read back from the 3D view (pixels with the
// key value, 0 for depth) push-pull fashion: a pyramid whose coarse pixels
// average only the valid pixels below them, then, from the coarsest level
// down, every hole takes the (optionally 3 x 3 smoothed) value of the level
// above. Holes remain only where a whole top-level pixel saw nothing.
namespace fillvolume {

// `target` must have the source's size; it receives a copy of the source
// with the reachable key pixels replaced. A source with fewer than two rows
// or columns is only copied.
void fillHolesByPyramid(const CVD::SubImage<unsigned short>& source, int key, CVD::Image<unsigned short>& target,
                        bool smooth);

// One half-sampling step in place: output pixel (i, j) is the weighted mean
// of the valid (non-key) pixels of the 2 x 2 block at (2i, 2j), its weight
// their summed weights; the key with weight 0 when none is valid.
void halfSampleValidWeighted(CVD::SubImage<unsigned short>& image, int key, CVD::SubImage<unsigned int>& weights);

// Nearest-neighbour doubling of `coarse` into `fine`; rows and columns past
// twice the coarse size repeat their neighbours.
bool upsampleNearestToDouble(const CVD::BasicImage<unsigned short>& coarse, CVD::SubImage<double>& fine);

// Replaces every key pixel by the value truncated towards zero; returns how
// many were replaced.
int replaceKeyPixels(CVD::SubImage<unsigned short>& image, int key, const CVD::SubImage<double>& values);

} // namespace fillvolume
