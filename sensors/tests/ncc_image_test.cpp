// The per-level coordinate images a distorted camera's helper hands to the
// alignment kernels.

#include <gtest/gtest.h>

#include <memory>

#include "core/GSException.h"
#include "sensors/CameraFactory.h"
#include "sensors/CameraHelper.h"

namespace {

TEST(TarnCameraHelperNccImage, LevelsZeroToSevenAreTheLevelMaps)
{
    const CameraIntrinsics radial(525.0f, 520.0f, 321.0f, 238.0f, 0.08f, -0.15f, 0.05f);
    std::shared_ptr<BasicCamera> camera(createCameraModel(radial, CVD::ImageRef(640, 480), false));
    const std::unique_ptr<BasicCameraHelper> created = createCameraHelper(1, 3, camera);
    const auto& helper = dynamic_cast<TarnCameraHelper&>(*created);
    EXPECT_EQ(helper.nccImage(1), &helper.unprojectionMap(1));
    EXPECT_EQ(helper.nccImage(7)->size(), CVD::ImageRef(5, 3));
    EXPECT_EQ(helper.nccImage(0)->size(), CVD::ImageRef(0, 0)) << "below the first cached level";
    EXPECT_THROW(helper.nccImage(8), GSInternalException);
}

} // namespace
