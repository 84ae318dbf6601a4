#pragma once

#include "imaging/SubImage.h"

class HVCalibration;

// Zeroes the depth near the frame's edges as the calibration asks: a
// triangle at each corner (side = depthBorderCornerFraction x width) and a
// band of trunc(width x depthBorderBandFraction + 0.5) columns at the left
// and at the right (never more than the width). A fraction of 0 or less
// masks nothing. Masking twice gives the same image.
void maskDepthImageBorders(const HVCalibration& calibration, CVD::SubImage<unsigned short>& depth);
