#include <gtest/gtest.h>

#include <TooN/TooN.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/PerThreadStackBufferAllocator.h"
#include "imaging/kernels/DepthNormals.h"
#include "imaging/kernels/LocalDepthPlanes.h"
#include "imaging/kernels/tests/KernelTestSupport.h"

// Normals from depth, the edge-aware depth smoothing and the local depth
// plane, on synthetic depth seen by a pinhole camera.

using namespace kernel_tests;
using Vec3 = TooN::Vector<3, float>;
using Ray = TooN::Vector<2, float>;

namespace {

// Rays of a pinhole camera with focal length f and centre c.
CVD::Image<Ray> pinholeMap(ImageRef size, float f)
{
    CVD::Image<Ray> map(size);
    const float cx = (size.x - 1) * 0.5f, cy = (size.y - 1) * 0.5f;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            map[ImageRef(x, y)] = TooN::makeVector((x - cx) / f, (y - cy) / f);
    return map;
}

TEST(ComputeNormalsFromDepth, AFrontoParallelPlaneFacesTheCameraEverywhere)
{
    const ImageRef size(16, 12);
    const CVD::Image<unsigned short> depth(size, 1500);
    const CVD::Image<float> bounds(size, 0.0f);
    const CVD::Image<Ray> map = pinholeMap(size, 20.0f);
    CVD::Image<Vec3> normals(size, TooN::makeVector(9.0f, 9.0f, 9.0f));
    CVD::computeNormalsFromDepth(depth, bounds, map, 0.0f, 0, 0, normals, false);
    for (ImageRef p : {ImageRef(0, 0), ImageRef(15, 11), ImageRef(7, 5), ImageRef(0, 6)})
        EXPECT_NEAR(TooN::norm(normals[p] - TooN::makeVector(0.0f, 0.0f, 1.0f)), 0.0, 1e-6) << p.x << "," << p.y;

    // In the frame of the viewing ray the third component is the cosine
    // between the normal and the ray.
    CVD::computeNormalsFromDepth(depth, bounds, map, 0.0f, 0, 0, normals, true);
    const Ray ray = map[ImageRef(2, 2)];
    const float cosine = 1.0f / std::sqrt(ray[0] * ray[0] + ray[1] * ray[1] + 1.0f);
    EXPECT_NEAR(normals[ImageRef(2, 2)][2], cosine, 1e-6);
    EXPECT_NEAR(TooN::norm(normals[ImageRef(2, 2)]), 1.0, 1e-6);

    CVD::Image<unsigned short> thin(ImageRef(2, 12), 1500);
    striped_tests::expectInternalError(CVD::depth_normal_lines::kNormalsTooSmall, [&] {
        CVD::computeNormalsFromDepth(thin, bounds, map, 0.0f, 0, 0, normals, false);
    });
}

TEST(SmoothDepthMasked, NormalsAcrossAStepAndAHoleComeFromTheSurfaces)
{
    const ImageRef size(48, 32);
    CVD::Image<unsigned short> depth(size, 1000);
    for (int y = 0; y < size.y; ++y)
        for (int x = 24; x < size.x; ++x)
            depth[ImageRef(x, y)] = 1500;
    depth[ImageRef(10, 16)] = 0;
    const CVD::Image<Ray> map = pinholeMap(size, 40.0f);
    PerThreadStackBufferAllocator allocator;
    CVD::Image<Vec3> normals(size, TooN::makeVector(0.0f, 0.0f, 0.0f));
    CVD::smoothDepthMasked(depth, map, 0.02f * 320.0f / size.x, 10, 300, 1, &allocator, normals, false);
    // Both sides are fronto-parallel: the filled normals along the step and
    // at the hole face the camera instead of pointing sideways.
    for (ImageRef p : {ImageRef(23, 16), ImageRef(24, 16), ImageRef(10, 16), ImageRef(5, 5), ImageRef(40, 20)})
        EXPECT_GT(normals[p][2], 0.99f) << p.x << "," << p.y;
    EXPECT_EQ(allocator.chunks().front()->bufferCount(), 0u);
}

// A wall at 1 m seen head-on, with a few holes.
struct Wall {
    ImageRef size{64, 48};
    CVD::Image<unsigned short> depth{size, 1000};
    CVD::Image<Ray> map = pinholeMap(size, 60.0f);
    CVD::Image<unsigned char> weightsIn{size, 255};
    PerThreadStackBufferAllocator allocator;
    Wall()
    {
        for (int x = 0; x < size.x; x += 7)
            depth[ImageRef(x, 20)] = 0;
    }
};

TEST(EstimateLocalDepthPlanes, AWallSeenHeadOnConverges)
{
    Wall wall;
    PlaneEquation plane;
    float rms = 0.0f, inliers = 0.0f, weightSum = 0.0f;
    CVD::Image<unsigned char> weightsOut(wall.size, 0);
    CVD::Image<Vec3> normalsOut;
    ASSERT_TRUE(CVD::estimateLocalDepthPlanes(wall.depth, wall.map, wall.weightsIn, 0.1f, ImageRef(32, 24), 0, 3.0f,
                                              50.0f, 2.0f, 2, 4, &wall.allocator, plane, &rms, &inliers, &weightsOut,
                                              &normalsOut, &weightSum, false));
    EXPECT_NEAR(plane.normal[2], 1.0f, 1e-5);
    EXPECT_NEAR(plane.d, 1000.0f, 0.01f);
    EXPECT_NEAR(rms, 0.0f, 0.01f);
    const float validShare = 1.0f - 10.0f / (64 * 48);
    // The neighbours of the holes lose their normals, hence their weight.
    EXPECT_NEAR(inliers, validShare, 0.02f);
    EXPECT_EQ(weightsOut[ImageRef(0, 20)], 0);   // no depth
    EXPECT_EQ(weightsOut[ImageRef(5, 5)], 255);
    EXPECT_EQ(normalsOut.size(), wall.size);
    EXPECT_EQ(wall.allocator.chunks().front()->bufferCount(), 0u);
}

TEST(EstimateLocalDepthPlanes, ACircularWindowWeighsOnlyItsPixels)
{
    Wall wall;
    PlaneEquation plane;
    float inliers = 0.0f;
    CVD::Image<unsigned char> weightsOut(wall.size, 0);
    ASSERT_TRUE(CVD::estimateLocalDepthPlanes(wall.depth, wall.map, wall.weightsIn, 0.1f, ImageRef(32, 24), 8, 3.0f,
                                              50.0f, 2.0f, 0, 2, &wall.allocator, plane, nullptr, &inliers,
                                              &weightsOut, nullptr, nullptr, false));
    // The weights image is the full-size one: outside the window it keeps
    // its 255, inside only pixels within the radius carry weight.
    EXPECT_EQ(weightsOut[ImageRef(0, 0)], 255);
    EXPECT_EQ(weightsOut[ImageRef(32, 24)], 255);
    EXPECT_EQ(weightsOut[ImageRef(32 + 7, 24 + 7)], 0);  // in the square, outside the circle
    EXPECT_EQ(weightsOut[ImageRef(32 + 8, 24)], 255);
}

TEST(EstimateLocalDepthPlanes, RefusesSmallRadiiEmptyStartsAndForeignMaps)
{
    Wall wall;
    PlaneEquation plane;
    plane.d = 7.0f;
    float inliers = 0.0f;
    EXPECT_FALSE(CVD::estimateLocalDepthPlanes(wall.depth, wall.map, wall.weightsIn, 0.1f, ImageRef(32, 24), 2,
                                               3.0f, 50.0f, 2.0f, 2, 4, &wall.allocator, plane, nullptr, &inliers,
                                               nullptr, nullptr, nullptr, false));
    PlaneEquation none;
    CVD::Image<unsigned short> empty(wall.size, 0);
    EXPECT_FALSE(CVD::estimateLocalDepthPlanes(empty, wall.map, wall.weightsIn, 0.1f, ImageRef(32, 24), 0, 3.0f,
                                               50.0f, 2.0f, 2, 4, &wall.allocator, none, nullptr, &inliers, nullptr,
                                               nullptr, nullptr, false));
    EXPECT_EQ(plane.d, 7.0f);
    const CVD::Image<Ray> small = pinholeMap(ImageRef(32, 24), 30.0f);
    striped_tests::expectInternalError(CVD::depth_plane_lines::kMapSize, [&] {
        CVD::estimateLocalDepthPlanes(wall.depth, small, wall.weightsIn, 0.1f, ImageRef(32, 24), 0, 3.0f, 50.0f,
                                      2.0f, 2, 4, &wall.allocator, none, nullptr, &inliers, nullptr, nullptr, nullptr,
                                      false);
    });
}

// Weights are bytes for weight x 255: a plane that is not a number gives
// weight 0 everywhere, and one whose normal is longer than a unit vector
// (which agreement factors above 1 follow) gives full weight at most, never a
// product that a byte cannot hold.
TEST(ReweightPlaneInliers, PlanesThatAreNoNumbersOrNoUnitNormalsGiveWeightsAByteHolds)
{
    Wall wall;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    CVD::Image<Vec3> normals(wall.size, TooN::makeVector(0.0f, 0.0f, 1.0f));
    struct Case {
        const char* name;
        Vec3 normal;
        float d;
        unsigned char weight; // at the wall's pixels with depth
    };
    for (const Case& c : {Case{"NaN in the normal", TooN::makeVector(nan, 0.0f, 1.0f), 1000.0f, 0},
                          Case{"infinite normal", TooN::makeVector(inf, 0.0f, 1.0f), 1000.0f, 0},
                          Case{"NaN distance", TooN::makeVector(0.0f, 0.0f, 1.0f), nan, 0},
                          Case{"normal of length 2", TooN::makeVector(0.0f, 0.0f, 2.0f), 2000.0f, 255}}) {
        SCOPED_TRACE(c.name);
        PlaneEquation plane;
        plane.normal = c.normal;
        plane.d = c.d;
        std::vector<float> residuals;
        CVD::Image<unsigned char> weightsOut(wall.size, 7);
        CVD::SubImage<unsigned char> out = weightsOut;
        float rms = 0.0f, inliers = 0.0f, weightSum = 0.0f;
        CVD::reweightPlaneInliers(wall.depth, wall.map, normals, wall.weightsIn, plane, 3.0f, 50.0f, residuals, out,
                                  2.0f, &rms, ImageRef(-1, -1), 0, &inliers, &weightSum, false);
        for (ImageRef p : {ImageRef(5, 5), ImageRef(32, 24), ImageRef(63, 47)})
            EXPECT_EQ(weightsOut[p], c.weight) << p.x << "," << p.y;
        EXPECT_EQ(weightsOut[ImageRef(0, 20)], 0); // no depth
        EXPECT_TRUE(std::isfinite(weightSum));
    }
}

TEST(UnpackSymmetric, FillsBothTriangles)
{
    const double packed[6] = {1, 2, 3, 4, 5, 6};
    TooN::Matrix<3, 3, double> m;
    CVD::unpackSymmetric3x3(packed, m);
    EXPECT_EQ(m(1, 0), 2.0);
    EXPECT_EQ(m(2, 1), 5.0);
    EXPECT_EQ(m(2, 2), 6.0);
    double packed7[28];
    for (int i = 0; i < 28; ++i)
        packed7[i] = i;
    TooN::Matrix<7, 7, double> m7;
    CVD::unpackSymmetric7x7(packed7, m7);
    EXPECT_EQ(m7(6, 6), 27.0);
    EXPECT_EQ(m7(1, 0), 1.0);
    EXPECT_EQ(m7(0, 1), 1.0);
}

} // namespace
