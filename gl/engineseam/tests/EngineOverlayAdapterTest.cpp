#include <GL/glew.h>

#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals/GSGlobals.h"
#include "gl/GpuCapabilities.h"
#include "gl/engineseam/EngineOverlayAdapter.h"
#include "gl/transfer/tests/TransferTestSupport.h"
#include "scene/Quince.h"
#include "sensors/CameraFactory.h"
#include "sensors/CameraIntrinsics.h"
#include "sensors/LinearCamera.h"
#include "sensors/RealsenseProperties.h"
#include "sensors/calibration/HVCalibration.h"
#include "tracking/engine/TarnOperator.h"

namespace {

using CVD::ImageRef;

// The engine's overlay made the way the capture view makes it, with a
// sensor selected (160 x 120 camera).
class EngineOverlay : public transfertest::TransferGl {
protected:
    void SetUp() override
    {
        TransferGl::SetUp();
        GSGlobals::destroyInstance();
        GSGlobals& globals = GSGlobals::instance();
        globals.initialise();
        calibration_.componentHelpers[0] =
            createCameraWithHelper(CameraIntrinsics(160, 160, 79.5f, 59.5f), ImageRef(160, 120), true);
        ASSERT_TRUE(globals.setSensor(new RealsenseD435Properties(), calibration_, 0));
        overlay_ = makeEngineOverlayAndFusion(ImageRef(64, 40));
    }
    void TearDown() override
    {
        overlay_.reset();
        GSGlobals::destroyInstance();
        TransferGl::TearDown();
    }
    OverlayAndFusionOSX& gl() { return static_cast<EngineOverlayAdapter&>(*overlay_).overlay(); }

    HVCalibration calibration_;
    std::unique_ptr<engine::OverlayAndFusion> overlay_;
};

TEST_F(EngineOverlay, MadeForTheSensorsCamera)
{
    ASSERT_TRUE(gl().hasFusionTextures());
    EXPECT_EQ(gl().fusionSize(), ImageRef(160, 120));
    EXPECT_NEAR(gl().frustum()[0], 150.0 * -79.5 / 160.0, 1e-3);
    EXPECT_NE(gl().mDefaultFusionInfoTexnum, AsyncGpuTransferInterface::kNoName);
    EXPECT_NE(gl().mFusionWeightsTexture, AsyncGpuTransferInterface::kNoName) << "weights at half size uploaded";
    const std::uint8_t sets = gl().mFusionSet;
    overlay_->toggleBufferFlags();
    EXPECT_EQ(gl().mFusionSet, sets ^ 1u);
}

// The engine's uploads and an idle engine's draw reach the target: the live
// image over the whole output, and the frame texture reported back.
TEST_F(EngineOverlay, AnIdleEngineDrawsItsLiveImage)
{
    TarnOperator engine;
    CVD::Image<CVD::Rgb<unsigned char>> image(ImageRef(64, 40), CVD::Rgb<unsigned char>(10, 120, 240));
    overlay_->transfer().setCframeColor(image);
    overlay_->transfer().setCframeMaskForIdle(CVD::Image<unsigned char>(ImageRef(64, 40), 0));
    EXPECT_EQ(static_cast<unsigned int>(overlay_->frameTextureName()), gl().mCframeImageTex);
    EXPECT_EQ(overlay_->frameTextureSize(), ImageRef(64, 40));

    unsigned int colour = 0, framebuffer = 0;
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 40, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    overlay_->drawOverlay(engine, static_cast<int>(framebuffer));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    std::vector<std::uint8_t> texels(4 * 64 * 40);
    glBindTexture(GL_TEXTURE_2D, colour);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ((std::array<int, 3>{texels[0], texels[1], texels[2]}), (std::array<int, 3>{10, 120, 240}));
    // Without key frames nothing is re-fused and nothing fails.
    overlay_->fuseMovedKeyframes(engine, 1000.0f, 0.03f, nullptr);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &colour);
}

// The quality layer's view test: a key frame at the live camera overlaps its
// view, one turned away does not.
TEST_F(EngineOverlay, ViewOverlapOfKeyFrames)
{
    const BasicCamera& camera = GSGlobals::instance().camera();
    Quince facing{TooN::SIM3<double>()};
    facing.mCamera = GSGlobals::instance().cameraPtr();
    EXPECT_TRUE(projectsIntoImage(facing, TooN::SIM3<double>(), camera, 10000.0));
    Quince turned{TooN::SIM3<double>()};
    turned.mCamera = facing.mCamera;
    turned.mPose = TooN::SIM3<double>(TooN::SO3<double>(TooN::makeVector(0.0, M_PI, 0.0)),
                                      TooN::makeVector(0.0, 0.0, -10.0), 1.0);
    EXPECT_FALSE(projectsIntoImage(turned, TooN::SIM3<double>(), camera, 10000.0));
}

} // namespace
