#pragma once

#include <array>

#include <TooN/TooN.h>

// Where one AprilTag lies in a key frame: its four corners (in the tag's own
// corner order) and its centre, in the key frame's camera frame,
// millimetres. The key frame keeps one per tag id, built after capture either
// from the tags seen while scanning or from a fresh detection in its colour
// image placed on its depth; the loop closures and the control-target fit
// tie key frames together and to surveyed points through them.
struct AprilTagPoseRecord {
    int tagId = -1;
    std::array<TooN::Vector<3, float>, 4> corners{TooN::Zeros, TooN::Zeros, TooN::Zeros, TooN::Zeros};
    TooN::Vector<3, float> centre = TooN::Zeros;
    // True for a fresh detection, false for a tag seen while scanning.
    bool detected = false;
};
