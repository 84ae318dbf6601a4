#pragma once

#include "imaging/SubImage.h"

class ThreadPool;

// Operations on depth images (16-bit millimetres, or float in depth
// correction) that keep pixels holding the caller's invalid value out of every
// mean: filling single-pixel holes from their neighbours, halving the
// resolution, and cutting a small patch out at a sub-pixel centre.
//
// 16-bit means use no division: the mean of n valid samples with sum S is
// (S * R[n] + 32767) >> 16 in 64 bits, R being 16.16 reciprocals rounded from
// the float factors 1, 0.5, 0.3333, 0.25, 0.2, 0.16666667, 0.14285715. R[3] is
// therefore 21843, not 21845: depth pyramids built with it are what stored
// scenes were made with.
//
// maxDepth limits the means of partial neighbourhoods: a larger mean is
// invalid. A value above 65535 switches the limit off for 16-bit depth.

namespace CVD {

namespace depth_filling_lines {
inline constexpr int kHalfSampleFloatSizes = 808;
inline constexpr int kHalfSampleParallelSizes = 872;
inline constexpr int kHoleFillingOverlap = 2310;
} // namespace depth_filling_lines

// Serial. Every pixel of the overlap of source and destination: a valid
// source pixel is copied; a hole gets the mean of the valid pixels of its
// 3 x 3 neighbourhood inside the overlap (8, 5 on an edge, 3 in a corner), an
// interior hole with all 8 valid their sum >> 3. Holes read only the source,
// so filled holes never feed each other. The overlap must be at least 2 x 2
// (2310).
void fillDepthHoles3x3(const SubImage<unsigned short>& source, unsigned short invalid, int maxDepth,
                       SubImage<unsigned short>& destination);

// The same in up to `parts` row stripes on `pool` (serial with one part or
// no pool); the result is the serial one.
void fillDepthHoles3x3(const SubImage<unsigned short>& source, unsigned short invalid, int maxDepth,
                       SubImage<unsigned short>& destination, unsigned char parts, ThreadPool* pool);

// Serial 2 x 2 reduction of what fits: min(source / 2, destination) in each
// direction. A block with all four valid gives (a + b + c + d) >> 2 whatever
// maxDepth; with one to three valid, their fixed-point mean, limited by
// maxDepth; with none, invalid.
void halfSampleDepth(const SubImage<unsigned short>& source, unsigned short invalid, int maxDepth,
                     SubImage<unsigned short>& destination);

// The same reduction for every destination pixel, destination row i reading
// source rows 2 (rowOffset + i) and the next. The source must hold them
// (872). Parallel (see ParallelFrame.h): the destination is cut, every work
// item reads the whole source.
void halfSampleDepthParallel(const SubImage<unsigned short>& source, unsigned short invalid, int maxDepth,
                             SubImage<unsigned short>& destination, int rowOffset, unsigned char parts,
                             ThreadPool* pool);

// The float form over min(source / 2, destination) pixels, destination row i
// reading source rows 2 (rowOffset + i) and the next, which the source must
// hold (808). Means of partial blocks use the factors 1, 0.5 and 0.3333; a
// NaN sample is not the invalid value, so it counts as valid. Parallel like
// halfSampleDepthParallel.
void halfSampleDepthFloat(const SubImage<float>& source, float invalid, float maxDepth, SubImage<float>& destination,
                          int rowOffset, unsigned char parts, ThreadPool* pool);

// Fills `patch` with the bilinear depth around the 16.16 fixed-point centre
// (callers round their float centre half away from zero); a pixel whose four
// source neighbours are not all valid is invalid. False, writing nothing,
// when the patch would leave the source.
bool sampleDepthPatch(const SubImage<unsigned short>& source, unsigned short invalid, int centreX, int centreY,
                      SubImage<unsigned short>& patch);

} // namespace CVD
