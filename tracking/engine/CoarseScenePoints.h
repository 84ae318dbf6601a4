#pragma once

#include <vector>

#include <TooN/TooN.h>
#include <TooN/se3.h>

class Quince;

namespace engine {

// Grows the box [min, max] by the scan's coarse points (every fourth pixel of
// each key frame's half-size depth, in scene millimetres) mapped through
// `transform`. The caller starts the box empty (min 1e10, max -1e10).
// Key frames without depth or camera add nothing.
void collectCoarseKeyFramePoints(const std::vector<Quince*>& keyFrames, TooN::Vector<3, float>& min,
                                 TooN::Vector<3, float>& max, const TooN::SE3<double>& transform);

} // namespace engine
