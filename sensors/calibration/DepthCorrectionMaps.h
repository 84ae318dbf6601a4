#pragma once

#include <ostream>

#include "imaging/SubImage.h"
#include "sensors/calibration/DepthCorrectionData.h"

// Resamples a float image into a destination of another size, sampling the
// source at pixel centres: destination (x, y) reads source (u, v) =
// ((x + 0.5) sx - 0.5, (y + 0.5) sy - 0.5), sx and sy the size ratios.
// Bilinear: the four pixels at (int u, int v) to (int u + 1, int v + 1)
// (int truncating toward zero, so the first row and column extrapolate
// slightly); `invalid`, when given, wins when any of the four equals it.
// Nearest: the pixel at (int (u + 0.5), int (v + 0.5)). Samples with u or v at
// or beyond the last source column or row get `fill`. The band outputs, when
// given, receive the widest left/right band of columns and top/bottom band
// of rows that sample at or beyond a source edge. Both images must be at
// least 2 x 2, else an internal error.
void resampleFloatImage(const CVD::SubImage<float>& source, CVD::SubImage<float>& destination, float fill,
                        bool bilinear, int* bandWidth, int* bandHeight, const float* invalid);

// Appends the seven labelled lines of the parameters, each ended by a newline.
void dumpDepthCorrectionParams(std::ostream& line, const DepthCorrectionParams& params);
