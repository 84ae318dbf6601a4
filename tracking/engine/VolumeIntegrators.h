#pragma once

// The voxel-volume integrators the engine feeds its key frames into, and the
// second depth source of the processor-side integration. The GPU integrator
// lives with the renderer; the processor one is the dense voxelisation of
// the tracking layer (makeDenseVoxelCpuIntegrator).

#include <memory>

#include <TooN/sim3.h>

#include "imaging/Image.h"

class BasicCameraHelper;
class BufferAllocator;
class Quince;
class ThreadPool;
struct VoxelGrid;

namespace engine {

class GpuVolumeIntegrator {
public:
    virtual ~GpuVolumeIntegrator() = default;
    // cameraToVolume: the key frame's camera into the volume (origin at the
    // cube's centre); volumeSize: the cube's edge in millimetres.
    virtual void integrate(Quince& keyFrame, unsigned fusedDepthTexture, unsigned weightsTexture,
                           BasicCameraHelper& cameraHelper, bool flag, const TooN::SIM3<double>& cameraToVolume,
                           float volumeSize) = 0;
};

class CpuVolumeIntegrator {
public:
    virtual ~CpuVolumeIntegrator() = default;
    // weights may be null (every pixel counts fully).
    virtual void integrate(const Quince& keyFrame, const CVD::BasicImage<unsigned short>& depth,
                           const CVD::BasicImage<unsigned char>* weights, const TooN::SIM3<double>& cameraToVolume,
                           float volumeSize, int volumeResolution, bool flag, ThreadPool* pool, int parts,
                           bool lastFlag) = 0;
};

// Fills `depth` (already of the key frame's size) with its own depth for the
// key frame; 0 where it has none.
class KeyFrameDepthSource {
public:
    virtual ~KeyFrameDepthSource() = default;
    virtual void fillDepth(const Quince& keyFrame, int keyFrameIndex, CVD::BasicImage<unsigned short>& depth) = 0;
};

// The processor integrator over a grid of caller-owned storage: fusion, or
// carving when its last flag is set.
std::unique_ptr<CpuVolumeIntegrator> makeDenseVoxelCpuIntegrator(const VoxelGrid& grid);

} // namespace engine
