#pragma once

#include "imaging/SubImage.h"
#include "imaging/kernels/DepthCornerMasks.h"

class ThreadPool;

// Preparation of a 16-bit depth frame (millimetres, 0 = none): scaled inverse
// depth, and byte masks of depth discontinuities. The mask builders only
// write the caller's key (and markDepthEdgesMasked also 0); callers clear the
// masks first. Their float thresholds compare inverse depths and are scaled
// by the caller with the image width (k * 320 / width) so that one k serves
// every pyramid level.

namespace CVD {

namespace depth_edge_lines {
inline constexpr int kInverseSizes = 212;
inline constexpr int kEdgeFloatAndMask = 297;
inline constexpr int kEdgeDepthAndMask = 301;
inline constexpr int kMaskedEdgeTooSmall = 398;
} // namespace depth_edge_lines

// Frames up to this many pixels are converted on the calling thread whatever
// part count is asked: handing them to the pool costs more than it saves.
inline constexpr int kInverseDepthParallelPixels = 500000;

// out = factor / depth, 0 where depth is 0, over the overlap. Striped only
// for depth images of more than kInverseDepthParallelPixels pixels, which
// must then have the output's size.
void depthToInverseDepth(const SubImage<unsigned short>& depth, SubImage<float>& out, float factor,
                         unsigned char nParts, ThreadPool* pool);

// Marks invalid pixels (depth 0 or inverse depth below 1e-4) with their left,
// upper and upper-right neighbours, and every pair of a pixel and its left,
// upper or upper-right neighbour whose depth step is at least minStep and
// whose inverse-depth difference exceeds threshold or whose step exceeds
// maxStep. The first row and the first and last columns are never centres.
// Striped (all three images, of one size) with the stripe seams finished on
// the calling thread; the result equals the serial one.
void markDepthEdges(const SubImage<float>& inverse, const SubImage<unsigned short>& depth, unsigned char key,
                    float threshold, unsigned int minStep, unsigned int maxStep, SubImage<unsigned char>& mask,
                    unsigned char nParts, ThreadPool* pool);

// Marks discontinuities judged only from neighbours that the invalid mask
// does not mark with key (one-sided differences beside masked pixels); masked
// pixels are reset to 0. With isolatedOnly a pixel is marked only when it
// differs from all of its usable neighbours. Serial, over the overlap of the
// four images, which must be at least 2 x 2.
void markDepthEdgesMasked(const SubImage<float>& inverse, const SubImage<unsigned short>& depth,
                          const SubImage<unsigned char>& invalid, unsigned char key, float threshold, int minStep,
                          int maxStep, SubImage<unsigned char>& out, bool isolatedOnly);
// The same in nParts stripes on the pool (the seam rows finished on the
// calling thread; the result equals the serial one). Images of unequal sizes
// or fewer than two rows per stripe run serially.
void markDepthEdgesMasked(const SubImage<float>& inverse, const SubImage<unsigned short>& depth,
                          const SubImage<unsigned char>& invalid, unsigned char key, float threshold, int minStep,
                          int maxStep, SubImage<unsigned char>& out, bool isolatedOnly, unsigned char nParts,
                          ThreadPool* pool);

// Blanks the triangular corners selected by DepthCorner bits, of
// c = trunc(clamp(fraction, 0, 1) * width) rows (at most the image height);
// the left triangles include the diagonal.
void zeroDepthCorners(SubImage<unsigned short>& depth, float fraction, int corners);

} // namespace CVD
