// The quality filter's weight scale, taken once from the key frames' weights.

#include <gtest/gtest.h>

#include "scene/tests/SceneTestSupport.h"

namespace {

TEST(SceneWeightScale, TheLargestWeightSetsTheScaleOnce)
{
    SceneFixture f;
    f.add()->mWeightImage = CVD::Image<unsigned char>(CVD::ImageRef(8, 4), 20);
    Quince* heavier = f.add();
    heavier->mWeightImage = CVD::Image<unsigned char>(CVD::ImageRef(8, 4), 3);
    heavier->mWeightImage[CVD::ImageRef(7, 3)] = 126;
    f.scene.ensureWeightScale();
    EXPECT_TRUE(f.scene.mWeightScaleKnown);
    EXPECT_FLOAT_EQ(f.scene.mWeightScale, 127.0f / 255.0f);

    // Once: a later weight does not move the slider's range.
    heavier->mWeightImage[CVD::ImageRef(0, 0)] = 255;
    f.scene.ensureWeightScale();
    EXPECT_FLOAT_EQ(f.scene.mWeightScale, 127.0f / 255.0f);

    SceneFixture full;
    full.add()->mWeightImage = CVD::Image<unsigned char>(CVD::ImageRef(2, 2), 255);
    full.scene.ensureWeightScale();
    EXPECT_FLOAT_EQ(full.scene.mWeightScale, 1.0f) << "never above 1";
}

} // namespace
