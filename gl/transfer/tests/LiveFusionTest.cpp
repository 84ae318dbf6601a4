#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "gl/GlUtilities.h"
#include "gl/transfer/LiveFusion.h"
#include "gl/transfer/tests/TransferTestSupport.h"

namespace {

using transfertest::RecordingTransfer;
using CVD::ImageRef;
constexpr unsigned int kNoName = AsyncGpuTransferInterface::kNoName;

TEST(LiveBlendWeight, RisesToOneAtModerateMotionAndFallsBack)
{
    struct Case {
        float motion;
        float weight;
    };
    for (const Case& c : {Case{-1.0f, 0.31623f}, Case{0.0f, 0.31623f}, Case{0.1f, 0.31623f}, Case{0.5f, 0.70711f},
                          Case{0.9f, 1.0f}, Case{1.0f, 0.95346f}, Case{1.45f, 0.70711f}, Case{2.0f, 0.31623f},
                          Case{5.0f, 0.31623f}})
        EXPECT_NEAR(liveBlendWeight(c.motion), c.weight, 1e-5f) << "motion " << c.motion;
}

TEST(LiveBlendWeight, FullFusionAfterFastMotionAGraphJumpOrWhenForced)
{
    struct Case {
        float motion;
        int distance;
        bool force;
        bool full;
    };
    for (const Case& c : {Case{4.0f, 6, false, false}, Case{4.05f, 0, false, true}, Case{0.5f, 7, false, true},
                          Case{5.0f, 0, false, true}, Case{-3.0f, 0, false, false}, Case{0.5f, 0, true, true}})
        EXPECT_EQ(needsFullFusion(c.motion, c.distance, c.force), c.full)
            << c.motion << " / " << c.distance << " / " << c.force;
}

class LiveFusion : public transfertest::RecordingTransferGl {
protected:
    void SetUp() override
    {
        RecordingTransferGl::SetUp();
        camera_ = transfertest::cameraFor(640, 480);
        options_.flag0 = 0;
        options_.allowFloatTargets = 1;
        options_.value12 = 0.014f;
        options_.flag16 = 1;
        options_.flag17 = 1;
    }
    void TearDown() override
    {
        RecordingTransferGl::TearDown();
        camera_.reset();
    }
    // Stand-in names for the textures the overlay and the uploads would make;
    // given back before the object releases its names.
    void nameTheFusionTextures()
    {
        transfer_->mCframeFusedDepthTex = {11, 12};
        transfer_->mCframeFusionInfoTex = {21, 22};
        transfer_->mCframeDepthTex = 31;
        transfer_->mCframeMaskTexForFusion = 32;
        transfer_->mDiscontinuityMaskTexture = {41, 42};
        transfer_->mFusionWeightsTexture = 51;
        transfer_->mCdepthVboFlag = 1;
        transfer_->mFusionSet = 1;
        transfer_->mDiscontinuitySet = 0;
        // The first stripe's mesh buffers, as the uploads would name them.
        transfer_->mCdepthVboNum[0] = 61;
        transfer_->mCdepthIndicesVboNum[0] = 62;
        transfer_->mFusionWeightsVbos[0] = 63;
        transfer_->mDiscontinuityMaskVboNum[0][0] = 64;
        transfer_->mDiscontinuityMaskVboNum[1][0] = 65;
    }
    void forgetTheFusionTextures()
    {
        transfer_->mCframeFusedDepthTex = {kNoName, kNoName};
        transfer_->mCframeFusionInfoTex = {kNoName, kNoName};
        transfer_->mCframeDepthTex = kNoName;
        transfer_->mCframeMaskTexForFusion = kNoName;
        transfer_->mDiscontinuityMaskTexture = {kNoName, kNoName};
        transfer_->mFusionWeightsTexture = kNoName;
        transfer_->mCdepthVboNum[0] = kNoName;
        transfer_->mCdepthIndicesVboNum[0] = kNoName;
        transfer_->mFusionWeightsVbos[0] = kNoName;
        transfer_->mDiscontinuityMaskVboNum[0][0] = kNoName;
        transfer_->mDiscontinuityMaskVboNum[1][0] = kNoName;
    }

    std::shared_ptr<LinearCameraHelper> camera_;
    SensorOptions options_;
};

TEST_F(LiveFusion, IncrementalFusionReRendersThePreviousSetUnderThePoseAndBlends)
{
    nameTheFusionTextures();
    const FusionPose pose(TooN::SO3<double>(), TooN::makeVector(1.0, 2.0, 3.0), 1.0);
    fuseCurrentFrame(*transfer_, pose, 0.5f, 6, *camera_, false, options_);
    ASSERT_EQ(transfer_->fuses.size(), 1u);
    const transfertest::FuseCall& fuse = transfer_->fuses[0];
    EXPECT_EQ(fuse.targetDepth, 12u);
    EXPECT_EQ(fuse.targetInfo, 22u);
    EXPECT_EQ(fuse.depthTexture, 31u);
    EXPECT_EQ(fuse.maskTexture, 32u);
    EXPECT_EQ(fuse.mesh.depthVbos, nullptr);
    EXPECT_EQ(fuse.mesh.fusionWeightVbos, nullptr);
    EXPECT_EQ(fuse.mesh.discontinuityVbos, transfer_->mDiscontinuityMaskVboNum[1].data());
    EXPECT_EQ(fuse.mesh.previousFusedDepth, 11u);
    EXPECT_EQ(fuse.mesh.previousFusionInfo, 21u);
    EXPECT_EQ(fuse.mesh.indexCounts, transfer_->mCdepthIndexCounts.data());
    EXPECT_EQ(fuse.pose.get_translation()[2], 3.0);
    EXPECT_EQ(fuse.secondPose.get_translation()[2], 0.0);
    EXPECT_TRUE(fuse.clear);
    EXPECT_EQ(fuse.level, 1);
    EXPECT_EQ(fuse.vboFlag, 1);
    EXPECT_EQ(fuse.options.flag0, 1);
    EXPECT_EQ(fuse.options.allowFloatTargets, 0);
    EXPECT_EQ(fuse.options.flag17, 0);
    EXPECT_FLOAT_EQ(fuse.range.nearMm, 1000.0f);
    EXPECT_FLOAT_EQ(fuse.range.farMm, 0.014f);  // passed on as stored

    ASSERT_EQ(transfer_->blends.size(), 1u);
    const transfertest::BlendCall& blend = transfer_->blends[0];
    EXPECT_EQ(blend.targetDepth, 12u);
    EXPECT_EQ(blend.discontinuityTexture, 41u);
    EXPECT_EQ(blend.weightsTexture, 51u);
    EXPECT_NEAR(blend.weight, 0.70711f, 1e-5f);
    EXPECT_EQ(blend.halfSize, ImageRef(320, 240));
    EXPECT_EQ(blend.flag, 1);
    EXPECT_EQ(blend.blendFlag, 1);
    forgetTheFusionTextures();
}

TEST_F(LiveFusion, FullFusionRendersTheFrameMeshAloneThenMakesTheBlendWeightsOnce)
{
    nameTheFusionTextures();
    for (float motion : {4.05f, 0.5f}) {
        fuseCurrentFrame(*transfer_, FusionPose(TooN::SO3<double>(), TooN::makeVector(1.0, 2.0, 3.0), 1.0), motion,
                         motion > 4.0f ? 0 : 7, *camera_, false, options_);
    }
    ASSERT_EQ(transfer_->fuses.size(), 2u);
    EXPECT_TRUE(transfer_->blends.empty());
    for (const transfertest::FuseCall& fuse : transfer_->fuses) {
        EXPECT_EQ(fuse.targetDepth, 12u);
        EXPECT_EQ(fuse.mesh.depthVbos, transfer_->mCdepthVboNum.data());
        EXPECT_EQ(fuse.mesh.fusionWeightVbos, transfer_->mFusionWeightsVbos.data());
        EXPECT_EQ(fuse.mesh.discontinuityVbos, transfer_->mDiscontinuityMaskVboNum[0].data());
        EXPECT_EQ(fuse.mesh.previousFusedDepth, kNoName);
        EXPECT_EQ(fuse.mesh.previousFusionInfo, kNoName);
        EXPECT_EQ(fuse.pose.get_translation()[2], 0.0);  // identity for both
        EXPECT_EQ(fuse.options.flag0, 0);                // the sensor's own
        EXPECT_EQ(fuse.options.allowFloatTargets, 0);
        EXPECT_EQ(fuse.options.flag17, 0);
    }
    const unsigned int blendWeights = transfer_->mLiveBlendWeightsTexture;
    EXPECT_NE(blendWeights, kNoName);
    fuseCurrentFrame(*transfer_, FusionPose(), 0.0f, 0, *camera_, true, options_);
    EXPECT_EQ(transfer_->mLiveBlendWeightsTexture, blendWeights);
    forgetTheFusionTextures();
}

TEST_F(LiveFusion, KeyFramePyramidDownsamplesThreeLevelsAndDerivesNormalsOfEach)
{
    KeyFrameGlTextures keyFrame;
    keyFrame.fusedDepth = 555;
    keyFrame.fusionInfo = 556;
    keyFrame.sensorMaxDepth = 4000.0f;
    transfer_->computeKeyframeFusionPyramid(keyFrame, *camera_, 3, false);
    ASSERT_EQ(transfer_->downsamples.size(), 3u);
    const ImageRef sizes[3] = {ImageRef(640, 480), ImageRef(320, 240), ImageRef(160, 120)};
    for (int i = 0; i < 3; ++i) {
        const transfertest::DownsampleCall& call = transfer_->downsamples[static_cast<std::size_t>(i)];
        EXPECT_EQ(call.level, i);
        EXPECT_EQ(call.size, sizes[i]);
        EXPECT_EQ(call.sourceEncoding, i == 0 ? 3 : 0);
        EXPECT_EQ(call.targetEncoding, 0);
        EXPECT_FLOAT_EQ(call.extra, 4000.0f);
        EXPECT_EQ(call.sourceDepth, i == 0 ? 555u : keyFrame.depthLevels[static_cast<std::size_t>(i)]);
        EXPECT_EQ(call.sourceInfo, i == 0 ? 556u : keyFrame.infoLevels[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(keyFrame.depthLevels[0], kNoName);
    EXPECT_EQ(keyFrame.normals[0], kNoName);
    EXPECT_EQ(keyFrame.depthLevels[4], kNoName);
    for (int level = 1; level <= 3; ++level) {
        const unsigned int normals = keyFrame.normals[static_cast<std::size_t>(level)];
        ASSERT_NE(normals, kNoName) << level;
        EXPECT_EQ(textureParameter(normals, GL_TEXTURE_WIDTH), 640 >> level);
        releaseTextureName(keyFrame.normals[static_cast<std::size_t>(level)]);
    }
    // Without a packed level 0 there is nothing to start from.
    EXPECT_THROW(transfer_->computeKeyframeFusionPyramid(keyFrame, *camera_, 3, true), GSInternalException);
}

TEST_F(LiveFusion, NormalsOfATiltedPlaneAtLevelOne)
{
    // z = 3000 + 0.3 x: the plane 0.3 x - z = -3000, seen at half resolution,
    // far enough that whole-millimetre depths still give a clean gradient.
    const int width = 320;
    const int height = 240;
    std::vector<unsigned short> depth(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = ((x + 0.5) * 2.0 - 0.5 - 319.5) / 500.0;
            depth[static_cast<std::size_t>(y * width + x)] =
                static_cast<unsigned short>(std::lround(3000.0 / (1.0 - 0.3 * u)));
        }
    unsigned int depthTexture = 0;
    glGenTextures(1, &depthTexture);
    glBindTexture(GL_TEXTURE_2D, depthTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
                 depth.data());
    setTextureClampNearest();
    unsigned int normals = kNoName;
    computeNormalsTexture(*transfer_, depthTexture, 1, 0, *camera_, *transfer_->mComputeNormals, transfer_->quad(),
                          normals);
    ASSERT_NE(normals, kNoName);
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    glBindTexture(GL_TEXTURE_2D, normals);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    const double norm = std::sqrt(0.3 * 0.3 + 1.0);
    // Each pixel's colour holds its normal to 8 bits; a 5 x 5 mean keeps the
    // check on the geometry rather than on that rounding.
    for (const ImageRef at : {ImageRef(160, 120), ImageRef(60, 40), ImageRef(250, 200)}) {
        double n[3] = {0, 0, 0};
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const unsigned char* c = &rgb[static_cast<std::size_t>((at.y + dy) * width + at.x + dx) * 3];
                for (int k = 0; k < 3; ++k)
                    n[k] += -(2.0 * c[k] / 255.0 - 1.0);
            }
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const double cosine = std::fabs(n[0] * 0.3 - n[2]) / (norm * length);
        EXPECT_GT(cosine, std::cos(1.0 * M_PI / 180.0))
            << at.x << "," << at.y << ": " << std::acos(std::min(1.0, cosine)) * 180.0 / M_PI << " degrees";
    }
    releaseTextureName(normals);
    glDeleteTextures(1, &depthTexture);
}

TEST_F(LiveFusion, KeyFrameFusionTexturesAreMadeWithoutData)
{
    const KeyframeFusionTextureNames names = createKeyframeFusionTextures(ImageRef(64, 48));
    EXPECT_EQ(textureParameter(names.fusedDepth, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
    const GLint info = textureParameter(names.fusionInfo, GL_TEXTURE_INTERNAL_FORMAT);
    EXPECT_TRUE(info == GL_RGB || info == GL_RGB8) << info;
    EXPECT_EQ(textureParameter(names.fusionInfo, GL_TEXTURE_HEIGHT), 48);
    unsigned int depth = names.fusedDepth;
    unsigned int fusionInfo = names.fusionInfo;
    releaseTextureName(depth);
    releaseTextureName(fusionInfo);
}

} // namespace
