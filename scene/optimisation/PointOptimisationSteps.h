#pragma once

#include <memory>

#include <TooN/TooN.h>

#include "imaging/Image.h"
#include "imaging/ImageRef.h"
#include "imaging/SubImage.h"
#include "scene/optimisation/OptimisationPixels.h"
#include "scene/AlignmentSettings.h"

class Quince;
class ThreadPool;

// The per-key-frame steps of the point optimisation, run by the point work
// item after the pair stage has accumulated every neighbour's terms.
//
// Depth mode refines one additive depth correction per pixel (millimetres):
// H is the per-pixel sum of squared weighted derivatives, b the sum of
// weighted derivative times residual, and b / H the Gauss-Newton step.
// Colour mode levels colours: W is the per-pixel colour weight, S the
// weighted colour differences, and S / W the correction.
//
// Every step processes the region of `regionSize` at `regionOrigin` of the
// key frame's working level: accumulator pixel p belongs to key-frame pixel
// regionOrigin + p. With threads > 1 and a pool the region is cut into one
// horizontal stripe per thread (the last on the calling thread); the result
// is the same as on one thread. The pool must belong to the calling thread.
//
// Of the configuration the steps read the working level (endLevel, 1..4),
// the weight-image mode (weightImageMode) and the depth-ratio switch
// (depthWeighting).

namespace scene_optimisation {

using WeightImagePtr = std::shared_ptr<CVD::Image<float>>;
using ColourSum = TooN::Vector<3, float>;

inline constexpr float kEvidenceThreshold = 1e-8f;
inline constexpr float kFixedPriorFactor = 1000.0f;
inline constexpr float kDepthRatioPriorFactor = 0.08643042f;
inline constexpr int kMostColourStripes = 8;

// The key frame's own prior: H += (k w)^2 at pixels that received evidence
// (H > 1e-8 or |b| > 1e-8), w being the key frame's weight (0..1) and k 1000
// for a key frame held fixed, 0.08643042 with depth-ratio weighting, else 1.
// Pixels without depth get the mask value in the invalid-depth mask and no
// prior. With both maximum-weight images given, the first takes the
// per-pixel maximum of w.
void addPointPriorWeights(Quince* keyFrame, CVD::SubImage<float>& H, CVD::SubImage<float>& b,
                          unsigned char maskValue, const AlignmentConfiguration& configuration, bool keyFrameFixed,
                          unsigned char threads, ThreadPool* pool, CVD::ImageRef regionSize, bool depthRatioWeighting,
                          WeightImagePtr firstMaximumWeight, WeightImagePtr secondMaximumWeight,
                          CVD::ImageRef regionOrigin);

// depth correction += b / H where H >= 1e-8.
void applyPointUpdate(Quince* keyFrame, const CVD::SubImage<float>& H, const CVD::SubImage<float>& b,
                      unsigned char threads, ThreadPool* pool, CVD::ImageRef regionSize, CVD::ImageRef regionOrigin);

// Adds the key frame's own colour weight and marks (fill mask := mask value)
// the pixels whose correction must come from their surroundings: no depth,
// or neighbours' weight negligible against the key frame's own. Level 1 only.
void addColorSelfWeights(Quince* keyFrame, CVD::SubImage<float>& weights, CVD::SubImage<ColourSum>& sums,
                         CVD::SubImage<unsigned char>& fillMask, unsigned char maskValue,
                         const AlignmentConfiguration& configuration, unsigned char threads, ThreadPool* pool,
                         CVD::ImageRef regionSize, CVD::ImageRef regionOrigin);

// colour correction = rounded colour offset + trunc(S / W) per channel,
// clamped to the 16-bit range; (0, 0, 0) at key-colour pixels without weight.
void writeColorCorrection(Quince* keyFrame, const CVD::SubImage<float>& weights,
                          const CVD::SubImage<ColourSum>& sums, unsigned char threads, ThreadPool* pool,
                          CVD::ImageRef regionSize, CVD::ImageRef regionOrigin);

// The rounded colour offset: halves away from zero.
int roundedColourOffset(float offset);

// The key frame's depth-edge mask (depth jumps of more than 3 % between
// neighbours) and its zone, the mask widened by a pixel, in its
// post-processing images; the smoothing keeps corrections apart across them.
void markPostProcessingDepthEdges(Quince& keyFrame);

} // namespace scene_optimisation
