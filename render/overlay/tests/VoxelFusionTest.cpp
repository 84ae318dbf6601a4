/*
 * Compares voxel fusion on the GPU with the processor's implementation and checks which layouts
 * and call orders are refused. A synthetic depth and weight image is fused into identical random
 * grids on both sides, and the two results are compared byte by byte. On the GPU side a volume
 * must be allocated before anything is uploaded, fused or read back.
 */
#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/InternalError.h"
#include "render/overlay/VoxelFusion.h"
#include "render/tests/RenderTestSupport.h"
#include "sensors/CameraFactory.h"
#include "sensors/CameraHelper.h"
#include "tracking/cpu/DenseVoxelization.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

// A key frame of a tilted, bumpy surface 800 - 1200 mm away with a hole and a
// stripe of too-low weights, seen by a distortion-free 160 x 120 camera.
struct SyntheticKeyFrame {
    CVD::Image<unsigned short> depth{CVD::ImageRef(kWidth, kHeight)};
    CVD::Image<unsigned char> weight{CVD::ImageRef(kWidth, kHeight)};
    std::shared_ptr<BasicCameraHelper> camera;

    SyntheticKeyFrame()
    {
        CameraIntrinsics intrinsics;
        intrinsics.fx = intrinsics.fy = 150.0f;
        intrinsics.cx = 79.5f;
        intrinsics.cy = 59.5f;
        camera = createCameraWithHelper(intrinsics, CVD::ImageRef(kWidth, kHeight), false);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const double d = 950.0 + 1.5 * x - 0.8 * y + 25.0 * std::sin(x * 0.2) * std::cos(y * 0.15);
                // The hole is a disc of radius 8 around pixel (100, 40), where depth 0 means no
                // measurement.
                const bool hole = (x - 100) * (x - 100) + (y - 40) * (y - 40) < 64;
                depth[CVD::ImageRef(x, y)] = hole ? 0 : static_cast<unsigned short>(d);
                // Rows 91 to 94 get weight 2; elsewhere the remainder keeps weights between 40 and
                // 254, so they vary from pixel to pixel without overflowing a byte.
                weight[CVD::ImageRef(x, y)] = static_cast<unsigned char>(y > 90 && y < 95 ? 2 : 40 + (x * 7 + y * 3) % 215);
            }
    }
};

class VoxelFusionTest : public rendertest::GlTest {};

// The GPU atlas after one key frame reads back as the processor's grid after
// the same key frame, from the same varied start, within one step per byte.
TEST_F(VoxelFusionTest, AtlasMatchesTheProcessorGrid)
{
    const int n = 64;
    const float side = 320.0f;
    const SyntheticKeyFrame frame;
    // Apart from the slight rotation, points from 0 to 320 on each axis move to depths of 820 to
    // 1140 mm, so the volume straddles the surface, which is about 1020 mm away at the image
    // centre.
    const TooN::SIM3<double> pose(TooN::SO3<double>(TooN::makeVector(0.06, -0.04, 0.03)),
                                  TooN::makeVector(-160.0, -120.0, 820.0), 1.0);

    // Each voxel takes two bytes, 2 * 64 * 64 * 64 = 524288 in all. The fixed seed makes every run
    // start from the same grid, and the second byte of a voxel starts between 1 and 200, never at
    // 0.
    std::vector<unsigned char> start(2 * static_cast<std::size_t>(n) * n * n);
    std::mt19937 random(7);
    for (std::size_t i = 0; i < start.size(); i += 2) {
        start[i] = static_cast<unsigned char>(random() % 256);
        start[i + 1] = static_cast<unsigned char>(1 + random() % 200);
    }
    std::vector<unsigned char> cpu = start;
    const VoxelGrid cpuGrid{n, cpu.data()};
    const BasicCamera& model = *frame.camera->camera;
    const VoxelProjection project = [&](const TooN::Vector<3, double>& point, float& u, float& v, float& z) {
        const TooN::Vector<3, double> c = pose * point;
        z = static_cast<float>(c[2]);
        // Points at or behind the camera are rejected before the division by depth.
        if (c[2] <= 0.0)
            return false;
        model.projectXY(static_cast<float>(c[0] / c[2]), static_cast<float>(c[1] / c[2]), u, v);
        // The upper limits leave room for a right and a lower neighbour: u stays below 158.999, so
        // the pixel after it is at most 159, the last column.
        return u >= 0.0f && v >= 0.0f && u < kWidth - 1.001f && v < kHeight - 1.001f;
    };
    denseVoxelizeWithProjection(cpuGrid, project, frame.depth, frame.weight, side, n, nullptr, 1, false);

    const GLuint depthTexture = texture(GL_R16, kWidth, kHeight, GL_RED, GL_UNSIGNED_SHORT, frame.depth.data());
    const GLuint weightTexture = texture(GL_R8, kWidth, kHeight, GL_RED, GL_UNSIGNED_BYTE, frame.weight.data());

    // 16 textures in two groups of eight, then one texture with seven
    // detached outputs.
    for (int atlas : {128, 512}) {
        SCOPED_TRACE(atlas);
        VoxelFusion fusion;
        fusion.allocate(n, atlas);
        // A 128 x 128 texture holds 2 x 2 slices of 64 x 64, so 64 slices need 16 textures; a 512
        // x 512 one holds 8 x 8 and takes them all.
        EXPECT_EQ(fusion.atlasTextures().size(), atlas == 128 ? 16u : 1u);
        std::vector<unsigned char> gpu = start;
        const VoxelGrid gpuGrid{n, gpu.data()};
        fusion.upload(gpuGrid);
        fusion.fuseQuince(depthTexture, weightTexture, *frame.camera, 0, pose, side);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // Wiping the buffer after the upload means matching values can only come from the
        // read-back. gpuGrid points into this vector, so it must not be reallocated.
        std::fill(gpu.begin(), gpu.end(), 0);
        fusion.readBack(gpuGrid);

        std::size_t worst = 0, changed = 0, farOff = 0;
        for (std::size_t i = 0; i < gpu.size(); ++i) {
            const auto difference = static_cast<std::size_t>(std::abs(int(gpu[i]) - int(cpu[i])));
            worst = std::max(worst, difference);
            farOff += difference > 1;
            changed += cpu[i] != start[i];
        }
        EXPECT_LE(worst, 1u) << farOff << " bytes differ by more than one step";
        // The key frame reached a good part of the volume.
        EXPECT_GT(changed, gpu.size() / 10);
    }
}

TEST_F(VoxelFusionTest, LayoutsAndMissingVolume)
{
    VoxelFusion fusion;
    EXPECT_EQ(fusion.gridSize(), 0);
    EXPECT_FALSE(fusion.hasFramebuffer());
    const SyntheticKeyFrame frame;
    EXPECT_THROW(fusion.fuseQuince(0, 0, *frame.camera, 0, TooN::SIM3<double>(), 100.0f), GSInternalException);
    EXPECT_THROW(fusion.allocate(32, 64), GSInternalException);
    // An atlas side of 96 is no whole multiple of the 64-wide slices. The refused calls leave the
    // object usable, as the next allocation shows.
    EXPECT_THROW(fusion.allocate(64, 96), GSInternalException);
    fusion.allocate(64, 128);
    // This layout has 16 atlas textures, so no more than 16 scratch textures are needed, and fewer
    // when the driver offers fewer draw buffers.
    EXPECT_EQ(fusion.scratchTextures().size(),
              static_cast<std::size_t>(std::min(VoxelFusion::drawBufferCount(), 16)));
    // A grid of 32 does not match the allocated 64, and the read-back must refuse it instead of
    // filling a buffer of the wrong size.
    std::vector<unsigned char> wrongSize(2 * 32 * 32 * 32);
    EXPECT_THROW(fusion.readBack(VoxelGrid{32, wrongSize.data()}), GSInternalException);
    // Releasing returns the object to its state without a volume, so fusing fails again as it did
    // before the first allocation.
    fusion.releaseVolume();
    EXPECT_TRUE(fusion.atlasTextures().empty());
    EXPECT_THROW(fusion.fuseQuince(0, 0, *frame.camera, 0, TooN::SIM3<double>(), 100.0f), GSInternalException);
}

} // namespace
