#pragma once

#include <TooN/TooN.h>
#include <TooN/so3.h>

#include <string>
#include <string_view>

// Rules of the sequence-folder format that the reader and the writer share.

namespace playback::detail {

// (x, y, z, w) with w >= 0.
TooN::Vector<4, double> quaternionFromRotation(const TooN::SO3<double>& rotation);
// q must have unit length.
TooN::SO3<double> rotationFromQuaternion(double x, double y, double z, double w);

// Empty when `name` is a frame name the format allows: relative, '/'
// separators, no empty, "." or ".." components; else what is wrong with it.
std::string checkFrameName(std::string_view name);

} // namespace playback::detail
