#pragma once

#include <cstdint>

#include <TooN/TooN.h>

#include "imaging/Image.h"
#include "scene/LevelUnprojectionMap.h"

class Quince;

namespace PrimitiveDetection {

// A prepared key frame's images at the detection level: depth (mm), stored
// normals (pointing away from the camera) and the viewing rays of its
// camera. Internal error when the key frame has no camera helper or the
// three differ in size.
struct KeyFrameLevel {
    KeyFrameLevel(Quince& keyFrame, std::uint8_t level);

    const CVD::Image<unsigned short>& depth;
    const CVD::Image<TooN::Vector<3, signed char>>& normals;
    LevelUnprojectionMap rays;

    // The measured surface normal of a pixel in camera coordinates (the
    // stored one negated), unnormalised.
    TooN::Vector<3, float> measuredNormal(CVD::ImageRef pixel) const
    {
        const TooN::Vector<3, signed char>& stored = normals[pixel];
        return TooN::makeVector<float>(-stored[0], -stored[1], -stored[2]);
    }
    // The camera point of a pixel at depth d.
    TooN::Vector<3, float> cameraPoint(CVD::ImageRef pixel, unsigned short d) const
    {
        const TooN::Vector<2, float>& ray = rays.view[pixel];
        return TooN::makeVector<float>(d * ray[0], d * ray[1], d);
    }
};

// Measured normals shorter than this (squared, in stored units) carry no
// direction.
inline constexpr float kMinNormalLengthSquared = 50.0f;

} // namespace PrimitiveDetection
