#pragma once

#include <TooN/sim3.h>

#include <cstdint>
#include <vector>

#include "imaging/Image.h"
#include "tracking/cpu/DenseVoxelization.h"

class BasicCameraHelper;
class Quince;
class ThreadPool;

// The two places a key frame's depth is integrated into a dense volume: the
// engine's voxelisation hands each key frame to a GPU integrator and, when
// given, to a CPU one. The GPU one lives with the renderers (the live
// capture overlay's voxel fusion), so the engine sees it only through this
// interface.

class GpuVolumeIntegrator {
public:
    virtual ~GpuVolumeIntegrator() = default;
    // depthTexture: the key frame's fused depth (16-bit, millimetres / 65535);
    // weightTexture: 8-bit weights of the same size; camera: the key frame's
    // camera helper (level-0 size, intrinsics, distortion); level: the
    // pyramid level (the engine passes 0); pose: volume frame to key-frame
    // camera; side: the cube's edge in millimetres. GL context of the volume
    // current.
    virtual void integrate(unsigned int depthTexture, unsigned int weightTexture, const BasicCameraHelper& camera,
                           int level, const TooN::SIM3<double>& pose, float side) = 0;
};

// A dense volume on the processor: an n^3 grid of (distance, weight) bytes
// that owns its storage, starting at (0, 0) everywhere, fed key frame by key
// frame in fusion or carving mode.
class CpuVolumeIntegrator {
public:
    explicit CpuVolumeIntegrator(int n);

    int gridSize() const { return mGrid.n; }
    const VoxelGrid& grid() const { return mGrid; }
    std::vector<unsigned char>& storage() { return mStorage; }

    // weight null: every pixel counts fully. n must be the grid's size;
    // level is the pyramid level (the engine passes 0). parts > 1 with a pool
    // runs bands of slices on the pool, which the calling thread owns.
    void integrate(const Quince& quince, const CVD::BasicImage<unsigned short>& depth,
                   const CVD::BasicImage<unsigned char>* weight, const TooN::SIM3<double>& pose, float side, int n,
                   int level, ThreadPool* pool, unsigned char parts, bool carving);

private:
    std::vector<unsigned char> mStorage;
    VoxelGrid mGrid;
    CVD::Image<unsigned char> mFullWeight;
};
