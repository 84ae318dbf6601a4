#pragma once

#include <TooN/TooN.h>

#include "imaging/KeyFrameImageViews.h"
#include "imaging/SubImage.h"
#include "scene/Quince.h"
#include "scene/optimisation/PointOptimisationSteps.h"

class BufferAllocator;
class ThreadPool;

namespace scene_optimisation {

// A neighbour's depth made ready for the warp to sample, at the working
// level: the gradients of its hole-filled depth, and flags whose component 0
// is its depth-edge mask and component 1 marks pixels without usable depth
// (in colour mode also those on depth edges). It depends on the neighbour's
// depth and depth-edge mask alone, which the passes leave as they are: a
// caller may make it once for all the pairs of a stage.
struct NeighbourSampling {
    CVD::Image<TooN::Vector<2, short>> gradients;
    CVD::Image<TooN::Vector<2, unsigned char>> flags;
    bool colourMode = false;
};
NeighbourSampling neighbourSampling(Quince& neighbour, int level, bool colourMode, BufferAllocator* allocator);

// One neighbour's contribution to a key frame's point pass: warps the
// key frame into the neighbour at the working level (configuration.endLevel,
// 1..4) through the scene's key-frame warp, classifies the depth residuals
// and adds every usable pixel's terms to the accumulators (depth mode: H and
// b; colour mode, selected by colourSums: the colour weights in `first` and
// the colour sums). On the way, as asked: grows the neighbour box (box pass),
// counts strong negative outliers per pixel, sums the brightness-offset
// statistics, and keeps the per-pixel maximum of the warped confidence.
//
// Configuration fields read: endLevel (working level), photometricWeight
// (first parameter), mestimatorSettings (residual cut-off; the installed
// defaults when null), normalThreshold (normal test, -1 off),
// depthWeighting (depth-ratio switch), weightedDepthResidual (level
// weighting), depthWeightCap (depth-scaled weights when above 0),
// classifyDepthThreshold, weightImageMode, skipResidualAnalysis (the
// accumulation-off switch: no normal test and nothing accumulated).
void accumulateNeighbourTerms(Quince* keyFrame, Quince* neighbour, bool neighbourFixed,
                              const AlignmentConfiguration& configuration, CVD::SubImage<float>& first,
                              CVD::SubImage<float>& second, CVD::SubImage<unsigned char>& outlierCounts,
                              KeyFrameImageViews& neighbourViews, BufferAllocator* allocator, unsigned char mainLevel,
                              IntegerBox* neighbourBox, bool boxPass, bool brightnessStatistics,
                              WeightImagePtr* firstMaximumWeight, WeightImagePtr* secondMaximumWeight,
                              ThreadPool* pool, CVD::SubImage<ColourSum>* colourSums, double* weightSum,
                              double* differenceSum, const CVD::SubImage<unsigned short>* correctedKeyDepth = nullptr,
                              const NeighbourSampling* sampling = nullptr);

// The key frame's depth with the corrections of the passes so far: each pass
// then takes a step from where the last one ended instead of repeating it.
// Pixels without depth stay without (the smoothing spreads corrections into
// them). The depth mode of accumulateNeighbourTerms warps it, made there
// unless the caller made it once for all the key frame's pairs
// (correctedKeyDepth, of the working level's size). Likewise the neighbour's
// sampling images (made here unless `sampling` is of the mode and size).
void correctedDepth(const CVD::Image<unsigned short>& depth, const CVD::Image<float>& correction,
                    CVD::SubImage<unsigned short>& out);

// output = |input| over the common size; striped (at most 4) with a pool.
template <typename T>
void absImageParallel(const CVD::SubImage<T>& input, CVD::SubImage<T>& output, unsigned char threads,
                      ThreadPool* pool);

// The number of pixels whose component 1 equals key.
long countFlagsEqual(const CVD::SubImage<TooN::Vector<2, unsigned char>>& flags, unsigned char key);

// (kernel threads, warp threads) for a working image of `pixels` pixels:
// small images stay on one thread, large ones use up to four.
struct PairThreadCounts {
    unsigned char kernels = 1;
    unsigned char warp = 1;
};
PairThreadCounts pairThreadCounts(long pixels);

} // namespace scene_optimisation
