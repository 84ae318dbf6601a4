#pragma once

#include <TooN/TooN.h>

#include "imaging/Image.h"

class BasicCameraHelper;
class Quince;

// A key frame's depth and the normalised camera coordinates (u, v) of every
// depth pixel at one coarse pyramid level, for whole-scan point sampling
// (depth z at (u, v) is the camera point (u z, v z, z)).
struct QuinceDepthAndRays {
    CVD::Image<unsigned short> depth;
    CVD::Image<TooN::Vector<2, float>> rays;
    int level = 0; // the level actually used
};

// The level is the smaller of `level` and the one at which the depth image
// stays at least `minWidth` pixels wide (never below 0). A requested level
// above 5 is an internal error. Level 0 uses the fused depth from the GPU
// when the key frame has it (needs the GL context), otherwise the stored
// depth; coarser levels resample the stored depth without blurring edges.
QuinceDepthAndRays depthAndRaysAtLevel(const Quince& keyFrame, const BasicCameraHelper& helper, int level,
                                       int minWidth);
