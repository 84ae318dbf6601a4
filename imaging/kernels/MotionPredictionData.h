#pragma once

#include "imaging/ImageRef.h"
#include "imaging/kernels/PatchTransforms.h"

// The per-frame 2D motion the tracking engine predicts, as the key-point
// search reads it: a rigid-ish 2D transform of the image, whether it is
// expressed about the image centre, the image size it belongs to (a
// non-positive area means there is no transform) and its pyramid level.
struct MotionPredictionData {
    CVD::Transform2D transform;
    bool centred = false;
    CVD::ImageRef size = CVD::ImageRef(0, 0);
    int level = 0;
};
