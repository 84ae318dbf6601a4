#pragma once

#include <TooN/TooN.h>
#include <TooN/sim3.h>

// A similarity pose p -> s R p + t taken to single precision once per call,
// for kernels that move millions of points with it.

namespace CVD::kernels {

struct PoseFloat {
    TooN::Matrix<3, 3, float> rotation;     // R
    TooN::Matrix<3, 3, float> scaled;       // s R
    TooN::Vector<3, float> translation;     // t
    float scale = 1.0f;

    explicit PoseFloat(const TooN::SIM3<double>& pose)
    {
        const TooN::Matrix<3, 3, double>& r = pose.get_rotation().get_matrix();
        const double s = pose.get_scale();
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                rotation[i][j] = static_cast<float>(r[i][j]);
                scaled[i][j] = static_cast<float>(s * r[i][j]);
            }
            translation[i] = static_cast<float>(pose.get_translation()[i]);
        }
        scale = static_cast<float>(s);
    }

    // s R p + t.
    TooN::Vector<3, float> apply(float x, float y, float z) const
    {
        return TooN::makeVector(scaled[0][0] * x + scaled[0][1] * y + scaled[0][2] * z + translation[0],
                                scaled[1][0] * x + scaled[1][1] * y + scaled[1][2] * z + translation[1],
                                scaled[2][0] * x + scaled[2][1] * y + scaled[2][2] * z + translation[2]);
    }
};

// Rounds half away from zero, as the fixed-point conversions do.
inline int roundHalfAway(float value)
{
    return static_cast<int>(value < 0.0f ? value - 0.5f : value + 0.5f);
}
inline int roundHalfAway(double value)
{
    return static_cast<int>(value < 0.0 ? value - 0.5 : value + 0.5);
}

} // namespace CVD::kernels
