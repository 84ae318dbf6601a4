#pragma once

#include <utility>
#include <vector>

#include <TooN/TooN.h>

// Bounds of a list of 2D points (a projected tag's corners) and the rescaling
// of a key-frame pair term's normal-equation block to the scene's scale.

// Component-wise extremes. An empty list is refused with an internal error:
// there is no bound to give.
TooN::Vector<-1, float> pointListMax(const std::vector<std::pair<float, float>>& points);
TooN::Vector<-1, float> pointListMin(const std::vector<std::pair<float, float>>& points);

// For s != 1 (an ordered comparison: NaN rescales): the translation-rotation
// blocks divided by s, the rotation-rotation block by s * s. Row-major 6 x 6
// floats, or 6 x 7 doubles (column 6 untouched).
void rescalePointJacobian(double s, float* block6x6);
void rescalePointJacobian(double s, double* block6x7);
void rescalePointJacobianAndResidual(double s, float* block6x6, float* rhs6);
void rescalePointJacobianAndResidual(double s, double* block6x7, double* rhs6);
