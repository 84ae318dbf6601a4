#pragma once

// The second depth source of the processor-side volume integration. The
// integrators themselves are GpuVolumeIntegrator and CpuVolumeIntegrator of
// the tracking layer.

#include "imaging/Image.h"
#include "tracking/cpu/VolumeIntegrators.h"

class Quince;

namespace engine {

// Fills `depth` (already of the key frame's size, cleared) with its own depth
// for the key frame; 0 where it has none.
class KeyFrameDepthSource {
public:
    virtual ~KeyFrameDepthSource() = default;
    virtual void fillDepth(const Quince& keyFrame, int keyFrameIndex, CVD::BasicImage<unsigned short>& depth) = 0;
};

} // namespace engine
