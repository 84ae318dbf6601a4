#pragma once

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include "imaging/ImageRef.h"
#include "imaging/SubImage.h"

class BasicCamera;
class ThreadPool;

// Which warped pixels of a dense alignment can be trusted: the depth reader
// that never mixes depth with holes, the fold-over test of the warp, the
// occlusion cross-check against another view's depth, and the depth
// agreement mask of the multi-key-frame aligner. Flag pixels hold two
// channels; a channel counts as set when it equals the caller's key byte, and
// channel 1 is the rejection flag that the kernels here write.

namespace CVD {

namespace warp_validity_lines {
inline constexpr int kFoldOverSizes = 141;
inline constexpr int kInconsistentDepthSizes = 213;
inline constexpr int kDepthAgreementSizes = 297;
// Fold-over and depth cross-check keep one count slot per stripe.
inline constexpr int kMaxParts = 16;
} // namespace warp_validity_lines

using FlagPixel = TooN::Vector<2, unsigned char>;

// The depth at (x, y) (pixel centres on integers), 0 when there is none:
// bilinear when all four neighbours hold depth, else the nearest pixel's
// depth when it has one, else the first non-zero neighbour (top-left,
// top-right, bottom-left, bottom-right). Positions outside
// [0, W - 1.001] x [0, H - 1.001] and not-a-number positions give 0.
int sampleDepthBilinear(const SubImage<unsigned short>& depth, float x, float y);

// Per pixel (du/dx, dv/dx, du/dy, dv/dy) of the coordinate image by forward
// differences. The views sit at `offset` in a coordinate image of `fullSize`;
// the last row of a view that does not end the whole image differences with
// the row below it (read through the stride). The last column, and the last
// row of the whole image, get (1, 0, 1, 0), whose determinant is 0.
void computeWarpJacobian(const SubImage<TooN::Vector<2, float>>& coords, SubImage<TooN::Vector<4, float>>& jacobian,
                         ImageRef fullSize, ImageRef offset);

// Ors the key into channel 1 wherever the Jacobian's determinant is not
// positive (NaN included) and sets foldCount to the number of pixels with a
// negative determinant whose channel 1 did not equal the key. Striped over at
// most 16 parts; coords and jacobian must have the mask's size.
void markWarpFoldOver(const SubImage<TooN::Vector<2, float>>& coords, SubImage<TooN::Vector<4, float>>& jacobian,
                      SubImage<FlagPixel>& mask, unsigned char key, ImageRef fullSize, int& foldCount,
                      ImageRef offset, unsigned char nParts, ThreadPool* pool);

// Sets channel 1 to the key for every pixel with depth whose point
// d (u, v, 1), moved by the pose into the other view, lies behind that view,
// projects where it has no depth (below 100 mm), or whose relative depth
// error (z - S) 510 / S, clamped to +-255, exceeds behindLimit or falls below
// -frontLimit. Striped over at most 16 parts; points and depth must have the
// mask's size.
void rejectInconsistentDepth(const SubImage<TooN::Vector<3, float>>& points, const SubImage<unsigned short>& depth,
                             const SubImage<unsigned short>& otherDepth, const BasicCamera& otherCamera,
                             const TooN::SIM3<double>& pose, SubImage<FlagPixel>& mask, int behindLimit,
                             int frontLimit, unsigned char key, unsigned char nParts, ThreadPool* pool);

// out = flag where the point of depth along its ray, moved by the pose into
// the view of otherDepth (camera `camera`), agrees with the fixed-point
// bilinear depth there (score |z - f| 510 / f min(5, referenceDepth / f)
// below threshold), else 0; every output pixel is written. Striped; rays and
// depth must have the same size.
void markDepthAgreement(const SubImage<TooN::Vector<2, float>>& rays, const SubImage<unsigned short>& depth,
                        const TooN::SIM3<double>& pose, const BasicImage<unsigned short>& otherDepth,
                        int referenceDepth, float threshold, unsigned char flag, const BasicCamera& camera,
                        SubImage<unsigned char>& out, unsigned char nParts, ThreadPool* pool);

} // namespace CVD
