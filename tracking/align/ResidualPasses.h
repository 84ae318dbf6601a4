#pragma once

// The first walk of an evaluation over its warped view, in one pass over the
// rows instead of five: the photometric and depth residuals, the
// depth-normalised residual, the occlusion count and the counts of the robust
// scale estimate. Each row's residuals are made and then counted while the
// row is still in the cache.

#include <cstdint>

#include <TooN/TooN.h>

#include "imaging/SubImage.h"
#include "imaging/kernels/AlignmentResiduals.h"

namespace rgbdAlign {

struct WarpedResidualImages {
    CVD::SubImage<unsigned short> referenceIntensity;  // the frame's own
    CVD::SubImage<unsigned short> keyIntensity;        // the key frame's, warped
    CVD::SubImage<unsigned short> warpedDepth;         // the frame's depth as the key frame sees it
    CVD::SubImage<unsigned short> depth;               // the key frame's depth, sampled
    CVD::SubImage<TooN::Vector<2, unsigned char>> masks;
    CVD::SubImage<short> photometric;  // no data: the photometric term is off
    CVD::SubImage<short> residual;
    CVD::SubImage<short> normalised;
};

struct WarpedResidualCounts {
    int* histogram = nullptr;  // CVD::kResidualHistogramEntries ints, cleared here
    std::int64_t counted = 0;  // residuals in the histogram
    std::int64_t squares = 0;  // their sum of squares
    int occluded = 0;          // as CVD::countOcclusions gives it serially
};

// Bit for bit the serial passes it replaces, in their order: photometric
// residual (invalidResidual where either intensity is 65535), depth residual
// (warped - sampled, in 16 bits), CVD::depthNormalisedResidual, then, when
// `occlusions` is given, CVD::countOcclusions over all rows, and the counting
// of CVD::estimateResidualScale over channel 1 (finish it with
// CVD::residualScaleOfCounts). All images share one size.
void warpedResidualPass(WarpedResidualImages& images, unsigned char rejectKey, short invalidResidual,
                        const CVD::CountOcclusionsConfig* occlusions, WarpedResidualCounts& counts);

} // namespace rgbdAlign
