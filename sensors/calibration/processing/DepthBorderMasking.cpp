/*
 * Overwrites depth along the frame's edges in place, corners first and side bands second, each
 * step running only when its own fraction in the calibration is positive.
 */
#include "sensors/calibration/processing/DepthBorderMasking.h"

#include <algorithm>

#include "imaging/kernels/DepthCornerMasks.h"
#include "sensors/calibration/HVCalibration.h"
#include "sensors/calibration/processing/CalibrationImageOps.h"

void maskDepthImageBorders(const HVCalibration& calibration, CVD::SubImage<unsigned short>& depth)
{
    if (calibration.depthBorderCornerFraction > 0.0f)
        CVD::zeroDepthCornerTriangles(depth, calibration.depthBorderCornerFraction,
                                      CVD::kCornerTopLeft | CVD::kCornerTopRight | CVD::kCornerBottomRight |
                                          CVD::kCornerBottomLeft);
    if (calibration.depthBorderBandFraction > 0.0f) {
        const int width = depth.size().x;
        // A width of 640 and a fraction of 0.01 give 6.9, so 6 columns. The comparison with the
        // width is made in float, before the cast, so a huge fraction cannot overflow the int.
        const float columns = static_cast<float>(width) * calibration.depthBorderBandFraction + 0.5f;
        const int band = columns >= static_cast<float>(width) ? width : static_cast<int>(columns);
        // Left (2) and right (1) columns over every row.
        calibration_ops::fillImageBorder(depth, 0, band, 2 | 1);
    }
}
