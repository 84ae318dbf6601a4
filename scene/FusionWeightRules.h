#pragma once

#include <array>
#include <cstdint>

#include "imaging/SubImage.h"

// The background rule of a key frame's fusion weights: pixels far away
// (beyond 70 % of the sensor range) that were fused from few observations
// are background and lose their weight.

// With `pixelCount` pixels of the camera image and the histogram of the
// fusion-information red channel over the far pixels: walking the bins
// 0 to 12, the first bin c after which fewer than 17 % of the pixels remain
// gives c - 1; 13 when none does.
int fusionBackgroundBin(const std::array<std::int64_t, 256>& histogram, std::int64_t pixelCount);

// Zeroes the half-size weight (i / 2, j / 2) of every camera pixel (j, i)
// whose red information is below `bin` and whose depth exceeds `farDepth`.
// The last row or column of an odd camera size has no half-size pixel and
// is skipped.
void clearBackgroundWeights(const CVD::SubImage<unsigned short>& depth, const CVD::SubImage<unsigned char>& infoRed,
                            int bin, float farDepth, CVD::SubImage<unsigned char>& weights);
