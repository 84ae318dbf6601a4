/*
 * Adds one key frame's depth image to a cube of voxels, either by fusing truncated signed
 * distances or by marking unseen space as free. The key frame's projection is wrapped in a
 * callback, the cube is cut into bands of slices, and a worker projects each voxel and updates its
 * two bytes in place. Bands write disjoint slices, so voxel updates take no lock. The atlas check
 * and the matrix conversion at the end are independent helpers.
 */
#include "tracking/cpu/DenseVoxelization.h"

#include <algorithm>
#include <cmath>

#include "core/InternalError.h"
#include "core/ThreadPool.h"
#include "imaging/Stripes.h"
#include "scene/Quince.h"
#include "tracking/align/BandRunner.h"

namespace {

constexpr int kMaxParts = 8;

// Bilinear depth of the four pixels around (u, v); 0 when any of them has none.
double depthAt(const CVD::BasicImage<unsigned short>& depth, float u, float v)
{
    // The neighbourhood reaches x + 1 and y + 1, so the projection may only accept points that
    // leave one more column and row inside the image.
    const int x = static_cast<int>(u), y = static_cast<int>(v);
    const double fx = u - x, fy = v - y;
    const double a = depth[CVD::ImageRef(x, y)], b = depth[CVD::ImageRef(x + 1, y)];
    const double c = depth[CVD::ImageRef(x, y + 1)], d = depth[CVD::ImageRef(x + 1, y + 1)];
    // Blending a missing pixel would invent a surface: halfway between 0 and 2000 lies 1000.
    if (a == 0 || b == 0 || c == 0 || d == 0)
        return 0.0;
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

// Same blend as depthAt scaled to 0..1, but a zero here is a real weight and simply lowers the
// result.
double weightAt(const CVD::BasicImage<unsigned char>& weight, float u, float v)
{
    const int x = static_cast<int>(u), y = static_cast<int>(v);
    const double fx = u - x, fy = v - y;
    const double a = weight[CVD::ImageRef(x, y)], b = weight[CVD::ImageRef(x + 1, y)];
    const double c = weight[CVD::ImageRef(x, y + 1)], d = weight[CVD::ImageRef(x + 1, y + 1)];
    return ((a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy) / 255.0;
}

// Clamps first, because converting an out-of-range double to a byte is undefined, then truncates:
// 143.76 becomes 143.
unsigned char toByte(double value) { return static_cast<unsigned char>(std::clamp(value, 0.0, 255.0)); }

void fuseVoxel(DenseVoxel& voxel, double measured, double w, double cameraDepth)
{
    using namespace voxelfusion;
    const bool valid = measured >= kMinimumDepth && w >= kMinimumWeight;
    const double k = 1.0 / (measured + 1.0);
    // Positive in front of the surface. The gain falls with measured depth, so the band widens
    // with distance: at 1999, k is 1/2000 and a voxel 10 nearer gets 10 * 510 / 2000 = 2.55.
    const double sd = std::clamp((measured - cameraDepth) * kDistanceGain * k * std::min(5.0, kDepthScale * k),
                                 -kDistanceClamp, kDistanceClamp);
    const double g = 0.05 * sd;
    const double j = std::clamp(g, -1.0, 1.0);
    // A voxel far behind the surface is hidden, so it gets no weight. A missing depth of 0 ends
    // here too, or fails `valid`.
    const double kWeight = g < -1.0 ? 0.0 : (valid ? w : 0.0) / kWeightDivisor;
    const double l = voxel[1] / 255.0;
    const double d = 2.0 * voxel[0] / 255.0 - 1.0;
    const double m = kWeight + l;
    // Weighted mean of the stored and the new distance. Near zero total weight the divisor becomes
    // 1 + m, which avoids 0 / 0 and leaves a never-observed voxel at the middle value 127.
    const double fused = (d * l + kWeight * j) / (m < kWeightFloor ? 1.0 + m : m);
    voxel[0] = toByte((fused * 0.5 + 0.5) * 255.0);
    // The stored weight saturates at 1, so a full voxel keeps adapting: a new sample of weight
    // 1/17 then has a share of 1/18.
    voxel[1] = toByte(std::min(m, 1.0) * 255.0);
}

} // namespace

// The views alias the grid's storage, so writing to a slice changes the grid. The edge comes from
// `size`, not from the member n, and the storage must hold 2 * size^3 bytes.
void VoxelGrid::getSlices(int size, std::vector<CVD::BasicImage<DenseVoxel>>& slices) const
{
    if (storage == nullptr)
        GS_RAISE_INTERNAL_ERROR("VoxelGrid::getSlices: the grid has no storage", 61);
    slices.clear();
    auto* voxels = reinterpret_cast<DenseVoxel*>(storage);
    const std::size_t sliceVoxels = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
    for (int z = 0; z < size; ++z)
        slices.emplace_back(voxels + sliceVoxels * static_cast<std::size_t>(z), CVD::ImageRef(size, size));
}

std::vector<std::array<int, 2>> voxelSliceBands(int n, int parts)
{
    // Only the rows of the plan are read; they stand for slices. With n = 64 and 6 parts, five
    // bands get 10 slices and the last gets 14.
    const CVD::StripePlan plan(CVD::ImageRef(100, n), static_cast<std::uint8_t>(parts));
    std::vector<std::array<int, 2>> bands;
    for (int i = 0; i < parts; ++i)
        bands.push_back({plan.firstRowOfStripe(i), plan.rowsOfStripe(i)});
    return bands;
}

void voxelizeQuinceSlices(const std::vector<int>& sliceIndices, std::vector<CVD::BasicImage<DenseVoxel>>& slices,
                          const CVD::BasicImage<unsigned short>& depth, const CVD::BasicImage<unsigned char>& weight,
                          const VoxelProjection& project, double voxelSize, bool carving)
{
    for (const int z : sliceIndices) {
        CVD::BasicImage<DenseVoxel>& slice = slices[static_cast<std::size_t>(z)];
        const int n = slice.size().x;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                DenseVoxel& voxel = slice[CVD::ImageRef(x, y)];
                // Voxel i lies at i * voxelSize, not half a voxel further: with side 640 and n =
                // 64 the last plane is at 630.
                const TooN::Vector<3, double> point =
                    TooN::makeVector(static_cast<double>(static_cast<float>(x * voxelSize)),
                                     static_cast<double>(static_cast<float>(y * voxelSize)),
                                     static_cast<double>(static_cast<float>(z * voxelSize)));
                float u = 0, v = 0, cameraDepth = 0;
                if (!project(point, u, v, cameraDepth))
                    continue;
                if (carving) {
                    // Any weight, from fusion or an earlier carving, protects the voxel.
                    if (voxel[1] != 0)
                        continue;
                    const double m = depthAt(depth, u, v);
                    // A pixel without depth reads as 0 and so counts as free space as well.
                    if (m < voxelfusion::kMinimumDepth || m > cameraDepth) {
                        voxel[0] = 255;
                        // The smallest non-zero weight marks the voxel as seen, yet a later fusion
                        // at full weight (1/17 against 1/255) outweighs it fifteen to one.
                        voxel[1] = 1;
                    }
                } else {
                    fuseVoxel(voxel, depthAt(depth, u, v), weightAt(weight, u, v), cameraDepth);
                }
            }
    }
}

void denseVoxelizeWithProjection(const VoxelGrid& grid, const VoxelProjection& project,
                                 const CVD::BasicImage<unsigned short>& depth,
                                 const CVD::BasicImage<unsigned char>& weight, float side, int n, ThreadPool* pool,
                                 unsigned char parts, bool carving)
{
    if (pool != nullptr && parts > kMaxParts)
        GS_RAISE_INTERNAL_ERROR("denseVoxelizeQuince: more than eight parts", 131);
    // Per call, so that voxelisations of several grids may run at once.
    std::vector<CVD::BasicImage<DenseVoxel>> slices;
    grid.getSlices(n, slices);
    const double voxelSize = static_cast<double>(side) / n;
    if (pool == nullptr || parts < 2) {
        std::vector<int> all(static_cast<std::size_t>(n));
        for (int z = 0; z < n; ++z)
            all[static_cast<std::size_t>(z)] = z;
        voxelizeQuinceSlices(all, slices, depth, weight, project, voxelSize, carving);
        return;
    }
    pool->checkOwnerThread();
    std::vector<std::vector<int>> indexLists;
    for (const auto& band : voxelSliceBands(n, parts)) {
        indexLists.emplace_back();
        for (int z = band[0]; z < band[0] + band[1]; ++z)
            indexLists.back().push_back(z);
    }
    // The bands borrow this call's slices and index lists by reference, so runBands must not
    // return before the last band is done.
    rgbdAlign::detail::runBands(*pool, static_cast<int>(indexLists.size()), [&](int k) {
        voxelizeQuinceSlices(indexLists[static_cast<std::size_t>(k)], slices, depth, weight, project, voxelSize,
                             carving);
    });
}

void denseVoxelizeQuince(const VoxelGrid& grid, const Quince& quince, const CVD::BasicImage<unsigned short>& depth,
                         const CVD::BasicImage<unsigned char>& weight, const TooN::SIM3<double>& pose, float side,
                         int n, int level, ThreadPool* pool, unsigned char parts, bool carving)
{
    const CVD::ImageRef size = depth.size();
    // The depth image's size goes to the projection as its bounds, so the weight image must have
    // the same size. The normalised x and y are not needed.
    const VoxelProjection project = [&](const TooN::Vector<3, double>& point, float& u, float& v, float& z) {
        float x = 0, y = 0;
        return quince.projectScenePoint(point, level, size, u, v, x, y, z, false, &pose);
    };
    denseVoxelizeWithProjection(grid, project, depth, weight, side, n, pool, parts, carving);
}

bool isValidVoxelAtlasLayout(int n, int atlasSize)
{
    const auto powerOfTwo = [](int v) { return v > 0 && (v & (v - 1)) == 0; };
    if (n < 64 || !powerOfTwo(n) || !powerOfTwo(atlasSize) || atlasSize < n)
        return false;
    // Both are powers of two with atlasSize >= n, so the division is exact and at least 1. For n =
    // 64, an atlas of 512 gives 8 tiles a side and 64 divides 64; 1024 gives 16, and 256 does not.
    const int tiles = atlasSize / n;
    return n % (tiles * tiles) == 0;
}

std::array<float, 16> sim3ToGlMatrix(const TooN::SIM3<double>& pose)
{
    const TooN::Matrix<3, 3, double> r = pose.get_rotation().get_matrix() * pose.get_scale();
    const TooN::Vector<3, double> t = pose.get_translation();
    std::array<float, 16> m{};
    for (int row = 0; row < 3; ++row) {
        // Only the rotation carries the scale; the translation is stored as it is, matching x' = s
        // R x + t.
        for (int col = 0; col < 3; ++col)
            m[static_cast<std::size_t>(col * 4 + row)] = static_cast<float>(r(row, col));
        m[static_cast<std::size_t>(12 + row)] = static_cast<float>(t[row]);
    }
    m[15] = 1.0f;
    return m;
}
