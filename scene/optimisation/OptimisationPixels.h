#pragma once

#include <algorithm>

#include "imaging/ImageRef.h"
#include "imaging/PixelTypes.h"

// Pixel conventions shared by the point optimisation's steps and kernels.
namespace scene_optimisation {

// 8-bit weights to 0..1.
inline constexpr float kWeightNormalisation = 0.003921569f; // 1 / 255

// Colour pixels without colour carry the key colour.
inline bool isKeyColour(const CVD::Rgb<unsigned char>& c)
{
    return c.red == 245 && c.green == 59 && c.blue == 229;
}

inline CVD::ImageRef smallerOf(CVD::ImageRef a, CVD::ImageRef b)
{
    return CVD::ImageRef(std::min(a.x, b.x), std::min(a.y, b.y));
}

} // namespace scene_optimisation
