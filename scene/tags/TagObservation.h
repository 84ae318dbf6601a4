#pragma once

#include <array>
#include <memory>

#include <TooN/TooN.h>

#include "imaging/ImageRef.h"

class BasicCamera;
class Quince;

// One 2D observation of an AprilTag in an image. The centre is zeroed, not
// left undefined: a consumer that reads it before a detector fills it gets
// the image origin, never garbage.
struct TagObservation {
    int tagId = -1;
    Quince* keyFrame = nullptr;
    std::shared_ptr<BasicCamera> camera;
    CVD::ImageRef imageSize;
    TooN::Matrix<3, 3, float> homography = TooN::Identity;
    TooN::Vector<3, float> vector = TooN::Zeros;
    std::array<TooN::Vector<3, float>, 4> corners{TooN::Zeros, TooN::Zeros, TooN::Zeros, TooN::Zeros};
    TooN::Vector<3, float> centre = TooN::Zeros;
    std::array<float, 4> values{};
    // Where a live frame saw the tag from: key-frame coordinates into the
    // frame's camera coordinates (x_frame = rotation x_key + translation).
    TooN::Matrix<3, 3, float> rotation = TooN::Identity;
    TooN::Vector<3, float> translation = TooN::Zeros;
    // Depth (depth units) at the four corners and at the centre; 0 = none.
    std::array<float, 4> cornerDepths{};
    float centreDepth = 0.0f;
};
