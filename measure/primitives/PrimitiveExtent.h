#pragma once

#include <cstdint>
#include <vector>

#include <TooN/TooN.h>

#include "imaging/ImageRef.h"
#include "measure/primitives/CellImageGrid.h"
#include "measure/primitives/SpanMasks.h"
#include "scene/measure/PrimitiveFrames.h"

class Quince;

namespace PrimitiveDetection {

// Neighbour list i: indices (into the key-frame list) of the key frames that
// overlap key frame i.
using KeyFrameNeighbourLists = std::vector<std::vector<std::int32_t>>;

// How far a plane or cylinder really extends in the scan: the key frames'
// inlier regions reached from the one holding the picked point through
// neighbouring key frames, rasterised into `grid` in the primitive's own
// coordinates and grown wherever a key frame confirms the surface; the grid
// is flattened at the end. `keyFrameSpanMasks` is rebuilt (one mask per key
// frame, only reached regions left). The primitive's point or axis point
// must already lie at the foot of the picked point. A pick in no region
// leaves the grid without cells.
void computePlaneExtent(const PlaneParameters& plane, const TooN::Vector<3, double>& picked,
                        const std::vector<Quince*>& keyFrames, const KeyFrameNeighbourLists& neighbours,
                        CellImageGrid& grid, std::vector<SpanMask>& keyFrameSpanMasks);
void computeCylinderExtent(const CylinderParameters& cylinder, const TooN::Vector<3, double>& picked,
                           const std::vector<Quince*>& keyFrames, const KeyFrameNeighbourLists& neighbours,
                           CellImageGrid& grid, std::vector<SpanMask>& keyFrameSpanMasks);

// The pixel of the detection level that a world point projects to, rounded
// half away from zero. False for a point on or behind the camera plane
// (its projection would be mirrored into the image) and outside the image.
bool projectIntoKeyFrame(const Quince& keyFrame, const TooN::Vector<3, double>& world, CVD::ImageRef levelSize,
                         CVD::ImageRef& pixel, double& cameraDepth);

} // namespace PrimitiveDetection
