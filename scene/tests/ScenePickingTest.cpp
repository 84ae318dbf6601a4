/*
 * Projects known scene points to pixels and expects picking to return the same points, then feeds
 * in pixels and key-frame indices that have no surface behind them and expects a refusal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SceneTestSupport.h"

TEST(ScenePicking, UnprojectedPixelsLieOnTheSurfaceTheyShow)
{
    SceneFixture f;
    f.add();
    Quince* moved = f.add(SceneFixture::poseAt(250.0, -40.0, 30.0));
    // Scene points on the wall 1000 mm in front of the second key frame,
    // projected into its working image and picked back.
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {-180.0, 95.0}, {211.3, -140.7}}) {
        // The wall is at z = 1030 because the camera centre is at z = 30 and the depth image holds
        // 1000 mm. x and y are offsets from that centre, so the camera sees the point at (x, y,
        // 1000).
        const TooN::Vector<3, double> onWall = TooN::makeVector(250.0 + x, -40.0 + y, 1030.0);
        const TooN::Vector<3, double> camera = moved->mPose * onWall;
        float u = 0.0f, v = 0.0f;
        moved->mSourceCamera->projectXYAtLevel(static_cast<float>(camera[0] / camera[2]),
                                               static_cast<float>(camera[1] / camera[2]), 1, u, v);
        TooN::Vector<3, float> picked = TooN::makeVector(0.0f, 0.0f, 0.0f);
        ASSERT_TRUE(f.scene.unprojectQuincePixel(1, u, v, picked));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(picked[i], onWall[i], 1.0) << x << ", " << y;
    }
}

TEST(ScenePicking, UnprojectionRefusesWhatHasNoPoint)
{
    SceneFixture f;
    Quince* q = f.add();
    // The case (10.4, 10.4) falls between these four pixels. With all four at zero, neither
    // rounding nor blending them can yield a depth.
    q->mDepth[CVD::ImageRef(10, 10)] = 0;
    q->mDepth[CVD::ImageRef(11, 10)] = 0;
    q->mDepth[CVD::ImageRef(10, 11)] = 0;
    q->mDepth[CVD::ImageRef(11, 11)] = 0;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        int index;
        float x, y;
    } cases[] = {{0, -1.0f, 5.0f}, {0, 5.0f, -0.5f}, {0, nan, 5.0f}, {0, 5.0f, nan}, {-1, 5.0f, 5.0f},
                 {1, 5.0f, 5.0f},  {0, 10.4f, 10.4f}, {0, 400.0f, 5.0f}};
    for (const auto& c : cases) {
        // The 7s show that a refused pick leaves the caller's output as it was.
        TooN::Vector<3, float> out = TooN::makeVector(7.0f, 7.0f, 7.0f);
        EXPECT_FALSE(f.scene.unprojectQuincePixel(c.index, c.x, c.y, out)) << c.index << " " << c.x << " " << c.y;
        EXPECT_EQ(out[0], 7.0f);
    }
}
