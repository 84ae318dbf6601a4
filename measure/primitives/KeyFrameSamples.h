#pragma once

#include <vector>

#include <TooN/TooN.h>

#include "measure/primitives/PrimitiveSamples.h"

class Quince;

namespace PrimitiveDetection {

// Samples of the prepared key frames (depth and normal images at
// pyramidLevel) within the outer radius of the picked point, thinned to one
// randomly chosen sample per 5 mm voxel and octant around the pick, both
// lists shuffled. Key frames whose frustum misses the cube around the pick
// are skipped before any pixel is read. An inner radius above the outer one
// is an internal error, as are a key frame's depth, normal and ray images of
// different sizes.
void gatherKeyFrameSamples(const TooN::Vector<3, double>& picked, const PrimitiveDetectionParameters& parameters,
                           const std::vector<Quince*>& keyFrames, const FacingFilter& filter, bool wantInner,
                           SampleList& inner, SampleList& outer);

} // namespace PrimitiveDetection
