#pragma once

#include <TooN/TooN.h>

#include "imaging/ImageRef.h"

class ThreadPool;

// The sum over all pixels of first-record x second-record outer products, the
// normal-equation blocks of the dense pair term of the scene optimisation.

namespace CVD {

// How many components of a per-pixel record take part: 3 (records of 4
// floats) or 6 and 7 (records of 8 floats). Other values give a zero sum.
enum PoseAlignDof : int { kPoseAlignDof3 = 3, kPoseAlignDof6 = 6, kPoseAlignDof7 = 7 };

namespace outer_product_lines {
// More than this many parts are cut to it: one result slot per stripe.
inline constexpr int kMaxParts = 8;
} // namespace outer_product_lines

// result = sum over the size.y rows of size.x records of first[i] * second[j]
// for i, j < dof; the rest of the 7 x 7 matrix is 0. Rows start rowStride
// floats apart. Each row is summed in single precision and rows are added in
// double precision, so the rounding error is bounded by one row. Striped over
// at most 8 parts; fewer rows than parts is an internal error (after the
// result has been cleared).
void accumulateOuterProducts(const float* first, const float* second, ImageRef size, int rowStride,
                             TooN::Matrix<7, 7, double>& result, PoseAlignDof dof, unsigned char nParts,
                             ThreadPool* pool);

} // namespace CVD
