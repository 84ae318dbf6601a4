#pragma once

#include <TooN/TooN.h>

#include "imaging/SubImage.h"

// The steps of a Gauss-Newton (Lucas-Kanade) estimate of the sub-pixel
// translation, plus a constant offset, that aligns one image onto another.
namespace calibration_ops {

using Gradient = TooN::Vector<2, double>;

// Central differences without the division by 2, the edge columns and rows
// copying their inner neighbours. False (nothing written) when the sizes
// differ.
bool centralDifferenceGradient(const CVD::SubImage<double>& source, CVD::SubImage<Gradient>& destination);

// destination(x, y) = source bilinearly sampled at (x + sx, y + sy); mask 1
// where that position leaves the source (the destination then keeps its
// value), 0 where sampled.
void resampleShiftedWithMask(const CVD::SubImage<double>& source, float sx, float sy,
                             CVD::SubImage<double>& destination, CVD::SubImage<unsigned char>& mask);
void resampleShiftedWithMask(const CVD::SubImage<Gradient>& source, float sx, float sy,
                             CVD::SubImage<Gradient>& destination, CVD::SubImage<unsigned char>& mask);

// One damped step over the unmasked pixels: the residual B - A - offset
// against half the gradient G of B. Writes the new offset (the mean of
// B - A), the mean square of the residual with the offset passed in, and the
// step (dx, dy) that the caller subtracts from the translation. False, with
// dx = dy = 0 and the offset unchanged, when nothing is unmasked or a
// gradient component is zero throughout.
bool shiftGaussNewtonStep(const CVD::SubImage<double>& a, const CVD::SubImage<double>& b,
                          const CVD::SubImage<unsigned char>& mask, const CVD::SubImage<Gradient>& gradient,
                          double damping, double& offset, double& dx, double& dy, double& meanSquare);

} // namespace calibration_ops
