#pragma once

// What the engine's per-frame step prepares of a frame, and how its readers
// reach what the preparation leaves out. The pyramids start at half the
// camera image's size, or at the camera image's size on frames of about
// 320 x 240 (ProcessedRGBDImage::preparedFirstLevel); the camera-size depth
// and colour that a new key frame keeps come from the frame's own images.

#include "imaging/Image.h"

class ProcessedRGBDImage;
class PyramidResources;
class SensorProperties;

namespace engine {

// The depth range the step limits a frame's depth to (0: no limit): the
// sensor's fused-depth limit above, no minimum, as in the capture pipeline.
int preparedMaxDepth(const SensorProperties& sensor);
inline constexpr int kPreparedMinDepth = 0;

// Whether `pyramids` hold a prepared frame's grey images.
bool holdsPreparedGrey(const PyramidResources& pyramids);

// The frame's depth at the camera image's size, limited to the range the
// step's preparation applies to its pyramids: the depth of record of a key
// frame made from this frame.
CVD::Image<unsigned short> preparedDepthOfRecord(const ProcessedRGBDImage& frame, const SensorProperties& sensor);

} // namespace engine
