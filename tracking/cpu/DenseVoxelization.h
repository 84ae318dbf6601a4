#pragma once

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "imaging/Image.h"
#include "imaging/PixelTypes.h"

class Quince;
class ThreadPool;

// One voxel of a dense volume: the distance byte (255 far in front of the
// surface or free, 0 far behind it), then the weight byte (0 never observed).
using DenseVoxel = HVVector<2, unsigned char, unsigned char>;

// A cube of n x n x n voxels over caller-owned storage of 2 n^3 bytes,
// z-major: slice z starts at voxel z n^2 and holds n rows of n voxels.
struct VoxelGrid {
    int n = 0;
    unsigned char* storage = nullptr;

    // Clears `slices` and appends the n views of the storage in slice order.
    // A grid without storage is an internal error.
    void getSlices(int size, std::vector<CVD::BasicImage<DenseVoxel>>& slices) const;
};

// Fusion constants shared by the processor and GPU versions.
namespace voxelfusion {
inline constexpr double kDepthScale = 2000.0;
inline constexpr double kDistanceGain = 510.0;
inline constexpr double kDistanceClamp = 255.0;
inline constexpr double kNormalisingDivisor = 20.0;
inline constexpr double kWeightDivisor = 17.0;
inline constexpr double kMinimumDepth = 10.0;
inline constexpr double kMinimumWeight = 0.01;
inline constexpr double kWeightFloor = 0.0001;
} // namespace voxelfusion

// Where a volume point falls in the key frame: pixel (u, v) at the level and
// the point's camera depth; false when it does not project.
using VoxelProjection = std::function<bool(const TooN::Vector<3, double>& point, float& u, float& v, float& depth)>;

// The first slice and slice count of each of `parts` contiguous bands of n
// slices (n / parts each, the last takes the rest). Fewer slices than parts
// is an internal error.
std::vector<std::array<int, 2>> voxelSliceBands(int n, int parts);

// A key frame's contribution to the grid, on the processor: fusion of its
// signed distances, or carving (never-observed voxels in front of the measured
// surface become free). pose maps the volume's frame into the key frame's
// camera; side is the cube's edge in millimetres. With a pool and two or more
// parts the slices run in bands on the pool, which the calling thread owns.
// Nine parts or more, or a grid without storage, are internal errors. Each
// call keeps its own slice and index lists, so calls may overlap.
void denseVoxelizeQuince(const VoxelGrid& grid, const Quince& quince, const CVD::BasicImage<unsigned short>& depth,
                         const CVD::BasicImage<unsigned char>& weight, const TooN::SIM3<double>& pose, float side,
                         int n, int level, ThreadPool* pool, unsigned char parts, bool carving);

// The same over any projection (the key frame's own above).
void denseVoxelizeWithProjection(const VoxelGrid& grid, const VoxelProjection& project,
                                 const CVD::BasicImage<unsigned short>& depth,
                                 const CVD::BasicImage<unsigned char>& weight, float side, int n, ThreadPool* pool,
                                 unsigned char parts, bool carving);

// The worker of one band of slices.
void voxelizeQuinceSlices(const std::vector<int>& sliceIndices, std::vector<CVD::BasicImage<DenseVoxel>>& slices,
                          const CVD::BasicImage<unsigned short>& depth, const CVD::BasicImage<unsigned char>& weight,
                          const VoxelProjection& project, double voxelSize, bool carving);

// True when n >= 64, n and T are powers of two, T >= n and (T / n)^2 divides n.
bool isValidVoxelAtlasLayout(int n, int atlasSize);

// Sixteen floats in column order: scale times rotation, then the translation.
std::array<float, 16> sim3ToGlMatrix(const TooN::SIM3<double>& pose);
