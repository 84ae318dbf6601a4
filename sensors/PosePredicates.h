#pragma once

#include <cmath>

#include <TooN/TooN.h>
#include <TooN/se3.h>

// Closeness of two rigid poses: the L1 norm of the difference of the rotation
// matrices and the distance between the translations. Used to recognise the
// identity and to tell which stored coordinate system a pose belongs to.

inline bool posesNearlyEqual(const TooN::SE3<double>& a, const TooN::SE3<double>& b, double rotationTolerance,
                             double translationTolerance)
{
    const TooN::Matrix<3, 3, double> ra = a.get_rotation().get_matrix();
    const TooN::Matrix<3, 3, double> rb = b.get_rotation().get_matrix();
    double rotationDifference = 0.0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rotationDifference += std::abs(ra[r][c] - rb[r][c]);
    const double translationDistance = TooN::norm(a.get_translation() - b.get_translation());
    return rotationDifference <= rotationTolerance && translationDistance <= translationTolerance;
}

inline bool isIdentityPose(const TooN::SE3<double>& pose)
{
    return posesNearlyEqual(pose, TooN::SE3<double>(), 1e-4, 0.001);
}
