#pragma once

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include "imaging/SubImage.h"

class BasicCamera;
class BasicCameraHelper;
class BufferAllocator;

namespace CVD {

// The mean distance in level pixels between where each depth pixel's point,
// moved by the pose, reprojects and where it started (the camera's
// projection of its ray when a camera is given, else the pixel itself).
// Points closer than 1 mm count as failed; so do reprojections farther than
// the image diagonal (they still add to the mean). -1 when nothing could be
// projected; failedFraction = failed / valid (1 without valid pixels). The
// helper's level map is used when it keeps maps from level 0, else a scratch
// map from the allocator.
float depthReprojectionError(const SubImage<unsigned short>& depth, BasicCameraHelper& helper,
                             const TooN::SIM3<double>& pose, int level, BufferAllocator* allocator,
                             const BasicCamera* camera, float* failedFraction);

} // namespace CVD
