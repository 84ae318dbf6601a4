#pragma once

// The last pass of an evaluation over its residuals before the normal
// equations: the tile means leave the photometric residuals, and the root mean
// squares of both residuals are taken over the pixels that stay in use, whose
// gradients are halved on the way. One pass over the rows instead of three, in
// bands on the pool.

#include <TooN/TooN.h>

#include "imaging/SubImage.h"
#include "tracking/align/AlignmentEvaluation.h"

class ThreadPool;

namespace rgbdAlign {

struct TileMeans;

struct ResidualRms {
    int skipped = 0;  // rejected (mask channel 1) or invalid pixels
    float rms = 0.0f;
};

struct UsedResidualImages {
    CVD::SubImage<TooN::Vector<2, unsigned char>> masks;
    CVD::SubImage<short> photometric;  // no data: the photometric term is off
    CVD::SubImage<short> geometric;
    CVD::SubImage<TooN::Vector<2, short>> intensityGradient;
    CVD::SubImage<TooN::Vector<2, short>> depthGradient;
};

// Bit for bit what subtracting the tile means (when `tiles` is given) and
// then CVD::residualRms over each residual (channel 1) give; the images share
// one size. The sums are integers, so the bands change no result. `parts`
// bands on at most threadLimit threads (when positive) of the pool.
void finishUsedResiduals(UsedResidualImages& images, const TileMeans* tiles, unsigned char rejectKey,
                         short invalidResidual, ResidualRms& photometric, ResidualRms& geometric, int parts,
                         ThreadPool* pool, int threadLimit);

// The images the tile means are taken from (the frame's intensity and the
// key frame's, warped) and their grid.
struct TileSources {
    CVD::SubImage<unsigned short> reference;
    CVD::SubImage<unsigned short> key;
    TileGrid grid{1, 1};
};

// Bit for bit the serial passes it replaces, in their order:
// CVD::thresholdResidualFlags over the geometric residual (channel 1, adding
// to newlyFlagged), tileBrightnessMeans over `tileSources` when given (used
// only with the photometric term), then finishUsedResiduals in one band. One
// walk over the rows, a row of tiles at a time.
void flagAndFinishUsedResiduals(UsedResidualImages& images, short threshold, unsigned char flagValue,
                                int& newlyFlagged, const TileSources* tileSources, unsigned char rejectKey,
                                short invalidResidual, ResidualRms& photometric, ResidualRms& geometric);

} // namespace rgbdAlign
