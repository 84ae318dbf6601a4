/*
 * Drives a real key frame through the pass object, so that the key frame's own calls and the scene
 * helpers' programs are tested together. Depth is uploaded to the key frame, a pass changes it or
 * builds coarser levels, and the key frame reads the result back.
 */
#include <GL/glew.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "gl/transfer/KeyFrameRendererPasses.h"
#include "gl/transfer/tests/TransferTestSupport.h"
#include "scene/Quince.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"

namespace {

using CVD::ImageRef;

class KeyFramePasses : public transfertest::TransferGl {
protected:
    // The key frame goes first because it owns texture names; the flush then deletes what it and
    // the helpers have queued.
    void TearDown() override
    {
        keyFrame_.reset();
        helpers_.releaseGlResources();
        GSGlobals::instance().flushGlDeletionsB();
        TransferGl::TearDown();
    }

    // A second call destroys the key frame made before, so references to that one become invalid.
    Quince& keyFrame()
    {
        keyFrame_ = std::make_unique<Quince>(TooN::SIM3<double>());
        keyFrame_->mSourceCamera =
            std::make_shared<LinearCamera>(ImageRef(8, 4), std::vector<float>{6.0f, 6.0f, 3.5f, 1.5f});
        return *keyFrame_;
    }

    GLSceneHelpers helpers_;
    std::unique_ptr<Quince> keyFrame_;
};

// A key frame's crop and low-weight clearing drawn by the scene helpers'
// depth-filter program.
TEST_F(KeyFramePasses, CropAndLowWeightClearingThroughTheFilterProgram)
{
    Quince& q = keyFrame();
    KeyFrameRendererPasses passes(helpers_);
    q.uploadFusedDepthTexture(CVD::Image<unsigned short>(ImageRef(8, 4), 1500), false);

    helpers_.beginLongTermFboPass();
    // The clear below has to follow this call directly, as it draws into the mask that the reset
    // leaves bound.
    q.resetSelectionMask();
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 2, 4);  // the first two columns removed
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    q.cropFusedDepthToSelection(passes);
    helpers_.endLongTermFboPass();

    CVD::Image<unsigned short> depth(ImageRef(8, 4));
    q.readFusedDepthTextureFromGpu(depth, 0);
    EXPECT_EQ(depth[ImageRef(1, 2)], 0);
    EXPECT_EQ(depth[ImageRef(2, 2)], 1500);

    CVD::Image<unsigned char> weights(ImageRef(4, 2), 200);
    // The weights have half the depth's size, so texel (3, 1) covers pixels 6 to 7 by 2 to 3 and
    // clears (7, 3). Pixel (5, 1) falls on a texel of 200, about 0.78, and is kept.
    weights[ImageRef(3, 1)] = 20;  // below 0.5
    q.uploadWeightTexture(weights);
    helpers_.beginLongTermFboPass();
    q.clearLowWeightFusedDepth(0.5f, passes);
    helpers_.endLongTermFboPass();
    q.readFusedDepthTextureFromGpu(depth, 0);
    EXPECT_EQ(depth[ImageRef(7, 3)], 0);
    EXPECT_EQ(depth[ImageRef(5, 1)], 1500);

    EXPECT_THROW(passes.fuseFrame(q, 1, 2, false, 0.0f, 0.0f, 1000.0f, 0.03f), GSInternalException)
        << "no fuse pass without the live frame";
}

// Levels 1 to 3 of a key frame's fused depth from its packed level 0, handed
// back to the key frame; level 4 is left alone.
TEST_F(KeyFramePasses, FusedLevelsFromThePackedDepth)
{
    Quince& q = keyFrame();
    KeyFrameRendererPasses passes(helpers_);
    q.uploadFusedDepthTexture(CVD::Image<unsigned short>(ImageRef(32, 16), 1500), false);
    // The depth is 32 x 16, so the helper gets the fixture's 8 x 4 camera scaled by four, not the
    // key frame's own.
    LinearCameraHelper helper(
        std::make_shared<LinearCamera>(ImageRef(32, 16), std::vector<float>{24.0f, 24.0f, 15.5f, 7.5f}));
    passes.buildFusedDepthLevels(q, helper, 3, true);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    for (int level = 1; level <= 3; ++level)
        EXPECT_NE(q.mFusedDepthLevelTexnums[static_cast<std::size_t>(level)], 0xdeadbeefu) << level;
    EXPECT_EQ(q.mFusedDepthLevelTexnums[4], 0xdeadbeefu);
    // Level 1 is half of 32 x 16. The depth is constant, so downsampling has to keep 1500 exactly.
    CVD::Image<unsigned short> level1(ImageRef(16, 8));
    q.readFusedDepthTextureFromGpu(level1, 1);
    EXPECT_EQ(level1[ImageRef(5, 3)], 1500);
    // GL keeps an error until it is read, so this also catches one raised by an earlier call in
    // the test.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
