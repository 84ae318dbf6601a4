#pragma once

#include <string>
#include <vector>

#include <TooN/TooN.h>
#include <TooN/se3.h>
#include <TooN/sim3.h>

// Pose helpers the scene's coordinate systems and the exporters share.

// The 3 x 3 linear part and the translation of an affine map.
struct AffineTransform {
    TooN::Matrix<3, 3, double> linear = TooN::Identity;
    TooN::Vector<3, double> translation = TooN::Zeros;
};

// A coordinate transform (rotation A, translation a) applied after a key
// frame's camera-to-scan pose (rotation R, translation t, scale s).
AffineTransform composeTransformWithPose(const TooN::SE3<double>& transform, const TooN::SIM3<double>& pose);

bool isIdentitySim3(const TooN::SIM3<double>& pose);
bool isIdentityRotation(const TooN::SIM3<double>& pose);

// Appends the pieces of `text` between `delimiter` characters (n delimiters
// give n + 1 pieces, empty ones included).
void splitString(const std::string& text, char delimiter, std::vector<std::string>& out);

// The longest scale-bar definition text accepted, in bytes.
inline constexpr std::size_t kMaxScaleBarTextBytes = 1048576;
