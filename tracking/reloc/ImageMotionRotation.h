#pragma once

#include <TooN/TooN.h>
#include <TooN/se2.h>

#include "imaging/ImageRef.h"

class BasicCamera;

// Turns an in-plane image motion, found on a small pyramid level of a frame,
// into the camera rotation that produces it. Thirteen sample points of the
// level (corners, edge centres, centre and four inner points) are moved by the
// motion, both sets are unprojected into rays through the camera, and a
// rotation is fitted that turns the first rays onto the second ones (three
// Gauss-Newton steps from the identity). Points whose level-0 position falls
// outside the camera image take no part. Without any usable pair the result
// is the identity.
//
// motion: rotation R2 and translation t2 in level pixels, measured from the
// level image centre (levelSize / 2, integer halves).
TooN::Matrix<3, 3, double> rotationFromImageMotion(const TooN::SE2<float>& motion, int level,
                                                   CVD::ImageRef levelSize, const BasicCamera& camera);
