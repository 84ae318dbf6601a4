/*
 * Checks voxel fusion and carving on small grids through a fake projection in which voxel indices,
 * pixels and millimetres coincide, so expected bytes can be worked out by hand. Grid owns the
 * bytes that the voxeliser writes through its VoxelGrid, and straightOn supplies pixel and depth
 * for a voxel's position. The tests voxelise a flat surface at depth 20, then read single voxels
 * back or compare whole byte arrays between serial, pooled and concurrent runs. Band splitting,
 * atlas sizes and the pose matrix are checked separately, without a grid.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "core/GSException.h"
#include "core/ThreadPool.h"
#include "tracking/cpu/DenseVoxelization.h"

namespace {

// A grid of n^3 voxels with its storage, every voxel (distance, weight).
struct Grid {
    // grid.storage points into this object's own bytes, so a copied Grid would still write to the
    // source's voxels; pass it by reference.
    explicit Grid(int n, unsigned char distance = 127, unsigned char weight = 0) : bytes(2u * n * n * n)
    {
        grid.n = n;
        grid.storage = bytes.data();
        for (std::size_t i = 0; i < bytes.size(); i += 2) {
            bytes[i] = distance;
            bytes[i + 1] = weight;
        }
    }
    DenseVoxel at(int x, int y, int z) const
    {
        // x runs fastest, then y, then z, with two bytes per voxel: for n = 32, voxel (1, 1, 10)
        // has index (10 * 32 + 1) * 32 + 1 = 10273 and starts at byte 20546.
        const std::size_t i = 2u * ((static_cast<std::size_t>(z) * grid.n + y) * grid.n + x);
        return DenseVoxel{{bytes[i], bytes[i + 1]}};
    }
    std::vector<unsigned char> bytes;
    VoxelGrid grid;
};

// An orthographic stand-in for the key frame: the volume's (x, y) is the
// pixel at one pixel per millimetre, z is the camera depth.
bool straightOn(const TooN::Vector<3, double>& p, float& u, float& v, float& depth)
{
    u = static_cast<float>(p[0]);
    v = static_cast<float>(p[1]);
    depth = static_cast<float>(p[2]);
    // The upper limit puts column 31 of a 32-pixel image outside already, which the carving test
    // relies on.
    return u >= 0 && v >= 0 && u < 30.999f && v < 30.999f;
}

TEST(DenseVoxelization, SliceBandsAndAtlasLayouts)
{
    std::vector<int> heights;
    // 64 / 5 gives 12 slices per band; the last band also takes the remaining 4, so it starts at
    // slice 4 * 12 = 48 and holds 16.
    for (const auto& band : voxelSliceBands(64, 5))
        heights.push_back(band[1]);
    EXPECT_EQ(heights, (std::vector<int>{12, 12, 12, 12, 16}));
    EXPECT_EQ(voxelSliceBands(64, 5)[4][0], 48);
    EXPECT_THROW(voxelSliceBands(3, 4), GSInternalException);

    struct Layout {
        int n, t;
        bool valid;
    };
    // Divisibility alone is not enough: 1024 is a multiple of 64, but its 16 * 16 = 256 tiles
    // exceed the 64 slices, while 512 gives exactly 8 * 8 = 64.
    for (const Layout c : {Layout{64, 128, true}, Layout{64, 512, true}, Layout{128, 128, true},
                           Layout{32, 64, false}, Layout{64, 96, false}, Layout{64, 32, false},
                           Layout{64, 1024, false}}) {
        EXPECT_EQ(isValidVoxelAtlasLayout(c.n, c.t), c.valid) << c.n << " " << c.t;
    }
}

TEST(DenseVoxelization, CarvingFreesOnlyUnobservedVoxelsInFront)
{
    Grid g(32, 127, 0);
    // Voxel column 5 was seen before and keeps its value.
    for (int z = 0; z < 32; ++z)
        g.bytes[2u * ((static_cast<std::size_t>(z) * 32 + 0) * 32 + 5) + 1] = 40;
    CVD::Image<unsigned short> depth(CVD::ImageRef(32, 32), 20);
    CVD::Image<unsigned char> weight(CVD::ImageRef(32, 32), 255);
    // The final true selects carving: a voxel still at weight 0 in front of the surface becomes
    // (255, 1), the farthest distance with the smallest non-zero weight.
    denseVoxelizeWithProjection(g.grid, straightOn, depth, weight, 32.0f, 32, nullptr, 1, true);

    EXPECT_EQ(g.at(1, 1, 10), (DenseVoxel{{255, 1}})); // in front of the surface at 20
    EXPECT_EQ(g.at(1, 1, 20), (DenseVoxel{{127, 0}})); // at equal depth: untouched
    EXPECT_EQ(g.at(1, 1, 25), (DenseVoxel{{127, 0}})); // behind
    EXPECT_EQ(g.at(5, 0, 10), (DenseVoxel{{127, 40}})); // observed before
    EXPECT_EQ(g.at(31, 1, 10), (DenseVoxel{{127, 0}})); // outside the image
}

TEST(DenseVoxelization, FusionAveragesSignedDistancesAndParallelMatchesSerial)
{
    CVD::Image<unsigned short> depth(CVD::ImageRef(32, 32), 20);
    CVD::Image<unsigned char> weight(CVD::ImageRef(32, 32), 255);
    depth[CVD::ImageRef(3, 3)] = 0; // no depth: its neighbourhood contributes nothing

    Grid serial(32);
    // The final false selects fusion. Distance 0 is stored as 127, and weight 1/17 becomes 255 /
    // 17 = 15.
    denseVoxelizeWithProjection(serial.grid, straightOn, depth, weight, 32.0f, 32, nullptr, 1, false);
    // On the surface: distance 0 with weight 1/17.
    EXPECT_EQ(serial.at(10, 10, 20), (DenseVoxel{{127, 15}}));
    // In front: positive, saturating at the truncation band.
    EXPECT_GT(serial.at(10, 10, 19)[0], 127);
    EXPECT_EQ(serial.at(10, 10, 0)[0], 255);
    // Far behind the surface: not fused.
    EXPECT_EQ(serial.at(10, 10, 31), (DenseVoxel{{127, 0}}));
    EXPECT_EQ(serial.at(3, 3, 20)[1], 0);

    // Fusing the same frame twice keeps the distance and doubles the weight.
    denseVoxelizeWithProjection(serial.grid, straightOn, depth, weight, 32.0f, 32, nullptr, 1, false);
    EXPECT_NEAR(serial.at(10, 10, 20)[1], 30, 1);

    ThreadPool pool(3);
    for (const unsigned char parts : {2, 4, 5}) {
        Grid parallel(32);
        // serial has been fused twice by now, so each parallel grid needs two passes before the
        // bytes can match.
        denseVoxelizeWithProjection(parallel.grid, straightOn, depth, weight, 32.0f, 32, &pool, parts, false);
        denseVoxelizeWithProjection(parallel.grid, straightOn, depth, weight, 32.0f, 32, &pool, parts, false);
        EXPECT_EQ(parallel.bytes, serial.bytes) << int(parts);
    }
    Grid g(32);
    // Nine parts are refused although 32 slices would be enough for nine bands.
    EXPECT_THROW(denseVoxelizeWithProjection(g.grid, straightOn, depth, weight, 32.0f, 32, &pool, 9, false),
                 GSInternalException);
    VoxelGrid empty;
    EXPECT_THROW(denseVoxelizeWithProjection(empty, straightOn, depth, weight, 32.0f, 32, nullptr, 1, false),
                 GSInternalException);
}

TEST(DenseVoxelization, OverlappingVoxelisationsOnTwoThreadsStayIndependent)
{
    CVD::Image<unsigned short> depth(CVD::ImageRef(32, 32), 20);
    CVD::Image<unsigned char> weight(CVD::ImageRef(32, 32), 255);
    Grid reference(32);
    denseVoxelizeWithProjection(reference.grid, straightOn, depth, weight, 32.0f, 32, nullptr, 1, false);

    Grid a(32), b(32);
    auto run = [&](Grid& g) {
        ThreadPool pool(2);
        for (int i = 0; i < 20; ++i) {
            // Fusion accumulates, so each round must return to (127, 0); otherwise the weights
            // would grow beyond those of the single-pass reference.
            std::fill(g.bytes.begin(), g.bytes.end(), 0);
            for (std::size_t k = 0; k < g.bytes.size(); k += 2)
                g.bytes[k] = 127;
            denseVoxelizeWithProjection(g.grid, straightOn, depth, weight, 32.0f, 32, &pool, 4, false);
        }
    };
    std::thread first([&] { run(a); });
    std::thread second([&] { run(b); });
    first.join();
    second.join();
    EXPECT_EQ(a.bytes, reference.bytes);
    EXPECT_EQ(b.bytes, reference.bytes);
}

TEST(DenseVoxelization, SimilarityMatrixIsScaledRotationAndTranslation)
{
    const TooN::SIM3<double> pose(TooN::SO3<double>(TooN::makeVector(0.0, 0.0, M_PI / 2)),
                                  TooN::makeVector(1.0, 2.0, 3.0), 2.0);
    const auto m = sim3ToGlMatrix(pose);
    // The matrix is column-major: a quarter turn about z at scale 2 puts 2 * sin 90° at m[1] and
    // its negative at m[4]. The translation is not scaled, so m[12] stays 1.
    EXPECT_NEAR(m[1], 2.0f, 1e-6);
    EXPECT_NEAR(m[4], -2.0f, 1e-6);
    EXPECT_NEAR(m[10], 2.0f, 1e-6);
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(m[14], 3.0f);
    EXPECT_EQ(m[15], 1.0f);
    EXPECT_EQ(m[3], 0.0f);
}

} // namespace
