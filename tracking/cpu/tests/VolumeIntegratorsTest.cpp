#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "core/InternalError.h"
#include "tracking/cpu/VolumeIntegrators.h"
#include "tracking/cpu/tests/TrackingTestSupport.h"

namespace {

// The integrator feeds a key frame of the synthetic room into its own grid
// exactly as the voxelisation does, a missing weight mask counting as full
// weight everywhere.
TEST(CpuVolumeIntegrator, FeedsKeyFramesLikeTheVoxelisationWithFullWeightByDefault)
{
    tracking_test::SyntheticRoomFrames room(1);
    const auto keyFrame = room.keyFrame(0, "0");
    const CVD::Image<unsigned short>& depth = *room.prepared[0]->frame.mDepth;
    const TooN::SIM3<double> pose(TooN::SO3<double>(), TooN::makeVector(-800.0, -600.0, 900.0), 1.0);
    const int n = 64;
    const float side = 1600.0f;

    CpuVolumeIntegrator integrator(n);
    integrator.integrate(*keyFrame, depth, nullptr, pose, side, n, 1, &room.pool, 2, false);

    std::vector<unsigned char> expected(2 * static_cast<std::size_t>(n) * n * n, 0);
    const CVD::Image<unsigned char> fullWeight(depth.size(), 255);
    denseVoxelizeQuince(VoxelGrid{n, expected.data()}, *keyFrame, depth, fullWeight, pose, side, n, 1, nullptr, 1,
                        false);
    EXPECT_TRUE(integrator.storage() == expected);
    // The room reached a good part of the volume (weight bytes set).
    std::size_t weighted = 0;
    for (std::size_t i = 1; i < expected.size(); i += 2)
        weighted += expected[i] > 0;
    EXPECT_GT(weighted, static_cast<std::size_t>(n * n));

    EXPECT_THROW(integrator.integrate(*keyFrame, depth, nullptr, pose, side, 32, 1, nullptr, 1, false),
                 GSInternalException);
    EXPECT_THROW(CpuVolumeIntegrator(0), GSInternalException);
}

} // namespace
