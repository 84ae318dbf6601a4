#pragma once

#include <TooN/TooN.h>

#include "imaging/ImageRef.h"
#include "sensors/Aff3.h"

// The pyramid level L in 0 ... 9 whose image (width >> L) x (height >> L) has
// the pixel count nearest to wanted's; the lower level wins a tie. difference,
// when given, receives that smallest distance.
int pyramidLevelForSize(CVD::ImageRef size, CVD::ImageRef wanted, int* difference = nullptr);

// The same choice without the upper bound of 9: every level that still has
// pixels takes part. 0 for an image without pixels.
unsigned closestPyramidLevel(CVD::ImageRef wanted, CVD::ImageRef size);

// [[fx, 0, cx], [0, fy, cy], [0, 0, 1]] from (fx, fy, cx, cy).
TooN::Matrix<3, 3, double> makeIntrinsicMatrix(const TooN::Vector<4, float>& intrinsics);

// Whether two poses agree: the L1 norm of the difference of their rotation
// matrices is at most rotationTolerance and their translations lie at most
// translationTolerance apart (Euclidean).
bool posesNearlyEqual(const Aff3<double>& a, const Aff3<double>& b, double rotationTolerance,
                      double translationTolerance);
// posesNearlyEqual to the identity with 1e-4 and 0.001.
bool isIdentityPose(const Aff3<double>& pose);
