#pragma once

#include <vector>

#include <TooN/TooN.h>

#include "measure/primitives/PrimitiveExtent.h"
#include "measure/primitives/PrimitiveSamples.h"
#include "scene/measure/DetectedPrimitives.h"

class Quince;

namespace PrimitiveDetection {

// What a detection reads of its prepared detector: the key frames, their
// neighbour lists, and the span masks the extent step rebuilds.
struct PreparedKeyFrames {
    std::vector<Quince*> keyFrames;
    KeyFrameNeighbourLists keyFrameNeighbours;
    std::vector<SpanMask> keyFrameSpanMasks;
};

// Plane or cylinder detection at a picked point: samples, initial estimate,
// refit, anchoring at the pick, extent, cell quadtree and mesh. Each stage
// can end it with a log line; `valid` tells success. Throws only what the
// key-frame accessors throw.
void detectPrimitiveImpl(PreparedKeyFrames& prepared, DetectedPlane& plane, PrimitiveDetectionResult& result,
                         float& sizeValue, const TooN::Vector<3, double>& picked, const FacingFilter& filter);
void detectPrimitiveImpl(PreparedKeyFrames& prepared, DetectedCylinder& cylinder, PrimitiveDetectionResult& result,
                         float& sizeValue, const TooN::Vector<3, double>& picked, const FacingFilter& filter);

// The cylinder estimate over the prepared key frames (no extent or mesh).
bool estimateCylinderImpl(PreparedKeyFrames& prepared, DetectedCylinder& cylinder, PrimitiveDetectionResult& result,
                          const TooN::Vector<3, double>& picked, const FacingFilter& filter);

} // namespace PrimitiveDetection
