#pragma once

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include "imaging/Image.h"
#include "imaging/ImageRef.h"
#include "imaging/SubImage.h"

class ThreadPool;

// The per-pixel quantities a dense alignment decides on once a source depth
// view has been warped into a target view: bounded residual magnitudes (three
// normalisations), viewpoint-change weights, occlusion counts and the local
// depth-offset correction on a coarse cell grid. Depths are millimetres with
// 0 for none; residuals are signed millimetres; flag channel 1 equal to the
// key rejects a pixel. Excluded pixels get the cap of their normalisation, so
// later thresholds treat them as the worst residual.

namespace CVD {

namespace alignment_residual_lines {
inline constexpr int kNormalisedSizes = 118;
inline constexpr int kViewpointSizes = 176;
inline constexpr int kOcclusionSizes = 231;
inline constexpr int kWeightedLevelSizes = 402;
inline constexpr int kDepthScaledSizes = 466;
// Occlusion counts keep one slot per stripe.
inline constexpr int kMaxOcclusionParts = 16;
} // namespace alignment_residual_lines

using FlagPixel = TooN::Vector<2, unsigned char>;

struct CountOcclusionsConfig {
    int minResidual = 0;         // a pixel counts only above this normalised residual
    unsigned char key = 1;
    bool skipChannel0 = false;   // also leave out pixels whose channel 0 equals key
    bool negate = false;         // count negative residuals instead of positive ones
    bool weighted = false;       // add min(weightCap, weightNumerator / depth) per pixel
    bool squared = false;        // square that weight (and weigh even when weighted is off)
    float weightNumerator = 0.0f;
    float weightCap = 0.0f;
};

// out = min(250, |r| 500 / d) truncated; 250 where d < 100 (no depth
// included) or channel 1 equals key. Striped; all four images of one size.
void depthNormalisedResidual(const SubImage<unsigned short>& depth, const SubImage<short>& residual,
                             const SubImage<FlagPixel>& mask, SubImage<short>& out, unsigned char key,
                             unsigned char nParts, ThreadPool* pool);

// weights = clamp(cos(angle between the target camera's ray to the warped
// point and the rotated source ray), 0.1, 1) where channel 0 equals key and
// channel 1 does not; 1 elsewhere. points hold (x/z, y/z, 1/z) of the warped
// point. Uses the fast inverse square root with one Newton step. Striped.
void viewpointChangeWeights(const SubImage<FlagPixel>& mask, const SubImage<unsigned short>& depth,
                            const SubImage<TooN::Vector<2, float>>& rays,
                            const SubImage<TooN::Vector<3, float>>& points, const TooN::SIM3<double>& pose,
                            unsigned char key, SubImage<float>& weights, unsigned char nParts, ThreadPool* pool);

// The number (or the depth-weighted amount, rounded per stripe) of unflagged
// pixels whose normalised residual exceeds minResidual and whose residual
// lies on the configured side of 0. Striped over at most 16 parts.
void countOcclusions(const SubImage<short>& normalisedResidual, const SubImage<short>& residual,
                     const SubImage<unsigned short>& depth, const SubImage<FlagPixel>& mask,
                     const CountOcclusionsConfig& config, int& count, unsigned char nParts, ThreadPool* pool);

// offsets(cell) = the mean of depthB - depthA over the cell's unflagged
// pixels where neither depth is `invalid`, rounded (+0.5, truncated); 0 for
// a cell without such pixels. The last cell of a row or column takes the
// remainder. A grid with more cells than the images have pixels gets cells
// of one pixel (the surplus cells stay empty) instead of dividing by zero.
void accumulateCellDepthOffsets(const SubImage<unsigned short>& depthA, const SubImage<unsigned short>& depthB,
                                const SubImage<FlagPixel>& mask, unsigned short invalid, unsigned char key,
                                BasicImage<int>& offsets, BasicImage<int>& counts);

// image -= offsets(cell) in 16 bits wherever the pixel is not `invalid`.
void subtractCellOffsets(const BasicImage<int>& offsets, short invalid, SubImage<short>& image);

// The slope-aware normalisation: with i = 1/d, g = (|gx| + |gy|) i focal/2,
// h = g^2 below 1 else g: out = min(250, w^2 |r| 625 i / (h + 1)) with
// w = min(1, i c) for c > 0 (no damping for c <= 0); 250 where d < 100 or
// channel 1 equals key. Pixels of a block-mask block equal to key are left
// untouched. Striped; all images of one size.
void weightedResidualLevel(const SubImage<unsigned short>& depth, const SubImage<TooN::Vector<2, short>>& gradients,
                           const SubImage<short>& residuals, const SubImage<FlagPixel>& mask, SubImage<short>& out,
                           unsigned char key, float focal, int c, const SubImage<unsigned char>* blockMask,
                           int shift, ImageRef offset, unsigned char nParts, ThreadPool* pool);

// out = min(255, min(1, c/d) |r| 510/d) truncated; 255 where d < 100 or
// channel 1 equals key, and in block-mask blocks equal to key. Striped.
void depthScaledResidual(const SubImage<unsigned short>& depth, const SubImage<short>& residuals,
                         const SubImage<FlagPixel>& mask, SubImage<short>& out, unsigned char key, int c,
                         const SubImage<unsigned char>* blockMask, int shift, ImageRef offset, unsigned char nParts,
                         ThreadPool* pool);

} // namespace CVD
