#include <GL/glew.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "gl/transfer/KeyFrameRendererPasses.h"
#include "gl/transfer/tests/TransferTestSupport.h"
#include "scene/Quince.h"

namespace {

using CVD::ImageRef;

class KeyFramePasses : public transfertest::TransferGl {
protected:
    void TearDown() override
    {
        keyFrame_.reset();
        helpers_.releaseGlResources();
        GSGlobals::instance().flushGlDeletionsB();
        TransferGl::TearDown();
    }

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
    weights[ImageRef(3, 1)] = 20;  // below 0.5
    q.uploadWeightTexture(weights);
    helpers_.beginLongTermFboPass();
    q.clearLowWeightFusedDepth(0.5f, passes);
    helpers_.endLongTermFboPass();
    q.readFusedDepthTextureFromGpu(depth, 0);
    EXPECT_EQ(depth[ImageRef(7, 3)], 0);
    EXPECT_EQ(depth[ImageRef(5, 1)], 1500);

    EXPECT_THROW(passes.buildFusionLevelTextures(q, 3, false), GSInternalException);
}

} // namespace
