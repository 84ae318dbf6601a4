#pragma once

#include <TooN/TooN.h>

#include "imaging/Image.h"
#include "imaging/ImageRef.h"
#include "imaging/SubImage.h"

// Small serial pieces of the patch trackers: the 16.16 fixed-point affine
// patch warp, the invalid-pixel check, central differences of 16-bit
// patches, and operations on 2D affine transforms p -> M p + t (their 3 x 3
// homogeneous form [M t; 0 0 1] where a matrix is returned).

namespace CVD {

struct Transform2D {
    TooN::Matrix<2, 2, float> M = TooN::Identity;
    TooN::Vector<2, float> t = TooN::Zeros;
};

using Homography2D = TooN::Matrix<3, 3, float>;

// patch(j, i) = the bilinear 16.16 sample of source at
// A (j - patchCentre.x, i - patchCentre.y) + centre, or invalidValue when
// any of its four source pixels is invalid or the position lies outside
// [0, w - 1) x [0, h - 1). Returns how many positions fell outside.
int warpPatchAffine(const SubImage<unsigned short>& source, const TooN::Matrix<2, 2, float>& A,
                    const TooN::Vector<2, float>& centre, ImageRef patchCentre, SubImage<unsigned short>& patch,
                    unsigned short invalidValue);

// True when no pixel equals value (also for an empty image).
bool hasNoPixelEqualTo(const SubImage<unsigned short>& image, unsigned short value);

// Component 0 = I(x + 1, y) - I(x - 1, y), component 1 = I(x, y + 1) -
// I(x, y - 1), in 16-bit wrap-around (twice the derivative); border columns
// and rows copy their inner neighbour's component. False when the sizes
// differ.
bool computeCentralDepthDifferences(const SubImage<unsigned short>& image,
                                    SubImage<TooN::Vector<2, short>>& gradients);

// p -> M (p - c) + t + c with c = (w >> 1, h >> 1): a transform about the
// image centre expressed in pixel coordinates.
Homography2D centreTransform2D(const Transform2D& transform, ImageRef size);

// The transform re-expressed from level `fromLevel` pixels to level
// `toLevel` pixels (pixel centres on integers at every level).
Homography2D rescaleTransform2D(const Homography2D& transform, int fromLevel, int toLevel);

// Keeps the translation and makes the 2 x 2 block a rotation by Gram-Schmidt
// on its rows (twice), keeping the first row's direction.
Transform2D orthonormaliseTransform2D(const Homography2D& transform);

} // namespace CVD
