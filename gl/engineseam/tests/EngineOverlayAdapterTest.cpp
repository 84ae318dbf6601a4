#include <GL/glew.h>

#include <array>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "core/InternalError.h"
#include "core/ThreadPool.h"
#include "core/globals/GSGlobals.h"
#include "gl/GpuCapabilities.h"
#include "gl/engineseam/EngineOverlayAdapter.h"
#include "gl/transfer/tests/TransferTestSupport.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "sensors/CameraFactory.h"
#include "sensors/CameraIntrinsics.h"
#include "sensors/LinearCamera.h"
#include "sensors/RealsenseProperties.h"
#include "sensors/calibration/HVCalibration.h"
#include "tracking/engine/LiveTracking.h"
#include "tracking/engine/SceneEngineAdapter.h"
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

    // Draws the engine's overlay into a fresh RGBA texture of the overlay's
    // output size (64 x 40) and reads it back, bottom row first.
    std::vector<std::uint8_t> drawAndReadBack(TarnOperator& engine)
    {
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
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &colour);
        return texels;
    }
    static std::array<int, 3> texelAt(const std::vector<std::uint8_t>& texels, int x, int y)
    {
        const std::size_t i = static_cast<std::size_t>(4 * (y * 64 + x));
        return {texels[i], texels[i + 1], texels[i + 2]};
    }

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

    const std::vector<std::uint8_t> texels = drawAndReadBack(engine);
    EXPECT_EQ(texelAt(texels, 0, 0), (std::array<int, 3>{10, 120, 240}));
    // Without key frames nothing is re-fused and nothing fails.
    overlay_->fuseMovedKeyframes(engine, 1000.0f, 0.03f, nullptr);
}

// Before recording, the engine's idle step shows the camera's picture: a
// frame whose colour image was reduced from a larger colour stream of the
// driver shows that stream, decoded; pixels without depth show the grey
// checkerboard. Neither is black.
TEST_F(EngineOverlay, TheIdleStepShowsTheCameraPictureBeforeRecording)
{
    TarnOperator engine(engine::makeSceneModelForEngine(), std::make_unique<engine::LiveTrackingParts>());
    const CVD::Rgb<unsigned char> streamColour(200, 100, 50);
    ProcessedRGBDImage frame;
    frame.mRgbd = std::make_shared<cameraDrivers::RGBDImage>();
    frame.mRgbd->prepareOutputImages(ImageRef(64, 40), true, false, false);
    std::fill(frame.mRgbd->mColor.data(), frame.mRgbd->mColor.data() + 64 * 40, CVD::Rgb<unsigned char>(1, 2, 3));
    auto raw = std::make_shared<cameraDrivers::RawDriverFrame>();
    raw->colorFormat = 0;
    raw->colorSize = ImageRef(128, 80);
    for (int i = 0; i < 128 * 80; ++i)
        raw->colorData.insert(raw->colorData.end(), {streamColour.red, streamColour.green, streamColour.blue});
    frame.mRawFrame = raw;
    frame.mColorStreamType = 2;
    frame.mColorUncalibrated = false;
    // Depth everywhere but in the left quarter.
    CVD::Image<unsigned short> depth(ImageRef(64, 40), 1000);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 16; ++x)
            depth[ImageRef(x, y)] = 0;
    frame.mDepth = std::make_shared<CVD::Image<unsigned short>>(depth);

    ThreadPool pool(2);  // the calling thread's, as the render thread has one
    GSGlobals::instance().registerThreadPool(&pool);
    FrameAnalysisStats stats;
    ASSERT_NO_THROW(engine.processFrameIdle(frame, depth, overlay_.get(), stats));
    EXPECT_EQ(overlay_->frameTextureSize(), ImageRef(128, 80)) << "the stream at its own size";
    const std::vector<std::uint8_t> texels = drawAndReadBack(engine);
    EXPECT_EQ(texelAt(texels, 48, 5), (std::array<int, 3>{200, 100, 50}));
    EXPECT_EQ(texelAt(texels, 60, 36), (std::array<int, 3>{200, 100, 50}));
    const std::array<int, 3> hole = texelAt(texels, 4, 5);
    EXPECT_GT(hole[0], 150) << "checkerboard grey where the depth is missing";
    EXPECT_EQ(hole[0], hole[1]);
    EXPECT_EQ(hole[1], hole[2]);
}

// The overlay draws from the engine's live state: the centre plane for the
// highlight, the last tracked (or resume key frame's) colour as guidance and
// the warning from the tracking step's smoothed motion and quality.
TEST_F(EngineOverlay, OverlayFrameReadsTheEnginesLiveState)
{
    TarnOperator engine;
    engine.setModeAndClearRequest(TrackingMode::Tracking);
    engine.estimatePlaneDuringTracking = true;
    engine.centrePlane = {0.0f, 0.6f, 0.8f, 950.0f};
    engine.lastTrackedColour = CVD::Image<CVD::Rgb<unsigned char>>(ImageRef(8, 6), CVD::Rgb<unsigned char>(1, 2, 3));
    engine.pixelMovementSmoothed = 1.0f;
    engine.trackingQuality = 0.8f;
    const OverlayFrame frame = overlayFrameOf(engine, GSGlobals::instance().camera());
    EXPECT_EQ(frame.mode, 1);
    EXPECT_TRUE(frame.estimatePlane);
    EXPECT_EQ(frame.planeOverlay, engine.centrePlane);
    ASSERT_EQ(frame.guidance.size(), ImageRef(8, 6));
    EXPECT_EQ(frame.guidance[ImageRef(7, 5)], (CVD::Rgb<unsigned char>(1, 2, 3)));
    EXPECT_FLOAT_EQ(frame.warningLevel, 0.4f);
    EXPECT_FALSE(frame.hasReference);
}

// The live overlay draws each tag of a scale bar in that bar's colour and
// leaves the other tags to the renderer's own colour.
TEST_F(EngineOverlay, TagsTakeTheColourOfTheirScaleBar)
{
    TarnOperator engine;
    engine.setModeAndClearRequest(TrackingMode::Tracking);
    Scene& scene = engine.sceneModel();
    scene.mQuinces.push_back(new Quince(TooN::SIM3<double>()));
    engine.referenceQuince = scene.mQuinces.back();
    const OverlayFrame frame = overlayFrameOf(engine, GSGlobals::instance().camera());
    ASSERT_EQ(frame.tagKeyFrames.size(), 1u);
    ASSERT_TRUE(frame.scaleBarColour);
    using Colour = std::optional<std::array<float, 4>>;
    EXPECT_EQ(frame.scaleBarColour(551), (Colour{{0.7f, 0.0f, 0.1f, 0.55f}})) << "the red-end bar's second tag";
    EXPECT_EQ(frame.scaleBarColour(531), (Colour{{0.0f, 0.75f, 0.0f, 0.55f}}));
    EXPECT_EQ(frame.scaleBarColour(582), (Colour{{0.1f, 0.1f, 0.8f, 0.55f}}));
    EXPECT_EQ(frame.scaleBarColour(3), std::nullopt);
}

// The engine's per-frame copy of the depth-edge mask is what the live fusion
// draws as its discontinuity mask. Before it is uploaded a fuse is refused
// with an internal error: drawing from buffer names never filled ended the
// process inside the GL driver.
TEST_F(EngineOverlay, TheEnginesFrameMaskFeedsTheLiveFusion)
{
    const ImageRef size(160, 120);
    engine::AsyncGpuTransferInterface& transfer = overlay_->transfer();
    transfer.setCframeDepthVbos(CVD::Image<unsigned short>(size, 1500), 1);
    transfer.setCframeDepthTexture(CVD::Image<unsigned short>(size, 1500));
    transfer.setCframeMaskForFusion(CVD::Image<unsigned char>(size, 0));
    BasicCameraHelper& camera = GSGlobals::instance().cameraHelper();
    EXPECT_THROW(transfer.fuseFrameAtPose(TooN::SIM3<double>(), 0.0f, 0, camera, true), GSInternalException);

    CVD::Image<unsigned char>& engineCopy = overlay_->frameImage8();
    engineCopy = CVD::Image<unsigned char>(size, 0);
    engineCopy[ImageRef(80, 60)] = 255;
    transfer.setDiscontinuityMask();
    const std::size_t set = gl().mDiscontinuitySet & 1u;
    EXPECT_NE(gl().mDiscontinuityMaskVboNum[set][0], AsyncGpuTransferInterface::kNoName);
    EXPECT_NE(gl().mDiscontinuityMaskTexture[set], AsyncGpuTransferInterface::kNoName);
    EXPECT_NO_THROW(transfer.fuseFrameAtPose(TooN::SIM3<double>(), 0.0f, 0, camera, true));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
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

#include "scene/Scene.h"
#include "tracking/engine/SceneEngineAdapter.h"

namespace {

// Only key frames whose last alignment against the live frame went well, and
// that have their fused pair, are offered for re-fusion, in list order.
TEST_F(EngineOverlay, ReFusionTakesTheWellAlignedFusedKeyFrames)
{
    TarnOperator engine;
    Scene& scene = *engine::sceneOf(engine.scene());
    const auto add = [&](bool fused, bool failed, float breakRatio, float outlierRatio, bool provisional) {
        auto* keyFrame = new Quince(TooN::SIM3<double>());
        keyFrame->mCamera = GSGlobals::instance().cameraPtr();
        keyFrame->mSensorProperties = std::make_shared<RealsenseD435Properties>();
        if (fused) {
            keyFrame->mFusedDepthTexnum = 11;
            keyFrame->mFusionInfoTexnum = 12;
        }
        keyFrame->mLiveAlignment = {failed, breakRatio, outlierRatio};
        keyFrame->mProvisional = provisional;
        scene.mQuinces.push_back(keyFrame);
        return keyFrame;
    };
    Quince* good = add(true, false, 0.59f, 0.0f, false);
    add(false, false, 0.1f, 0.0f, false);  // nothing fused yet
    add(true, true, 0.1f, 0.0f, false);    // alignment failed
    add(true, false, 0.6f, 0.0f, false);   // too much of the frame broke away
    add(true, false, 0.1f, 1.0f, false);   // outliers above the sensor's limit
    add(true, false, 0.1f, 0.0f, true);    // the engine's scratch key frame
    Quince* last = add(true, false, 0.0f, 0.0f, false);
    last->mSkipFusion = true;
    Quince* second = add(true, false, 0.2f, 0.0f, false);

    const std::vector<RefusionKeyFrame> eligible = refusionKeyFramesOf(engine, gl());
    ASSERT_EQ(eligible.size(), 2u);
    EXPECT_EQ(eligible[0].fusedDepth, good->mFusedDepthTexnum);
    EXPECT_EQ(eligible[1].fusedDepth, second->mFusedDepthTexnum);
    EXPECT_NE(eligible[0].helper, nullptr);
    for (Quince* keyFrame : scene.mQuinces) {
        keyFrame->mFusedDepthTexnum = AsyncGpuTransferInterface::kNoName;
        keyFrame->mFusionInfoTexnum = AsyncGpuTransferInterface::kNoName;
    }
}

} // namespace

namespace {

// What the engine's frame step uploads through its own interfaces is enough
// for the live fusion to run: the motion fusion then fills the live view.
TEST_F(EngineOverlay, TheEnginesUploadsFeedTheLiveFusion)
{
    const ImageRef half(80, 60);
    engine::AsyncGpuTransferInterface& transfer = overlay_->transfer();
    const CVD::Image<unsigned short> depth(half, 1000);
    transfer.setCframeDepthVbos(depth, 1);
    transfer.setCframeDepthTexture(depth);
    transfer.setFusionWeights(CVD::Image<unsigned char>(half, 255));
    transfer.setCframeMaskForFusion(CVD::Image<unsigned char>(half, 0));
    transfer.discontinuityMask() = CVD::Image<unsigned char>(half, 0);
    transfer.setDiscontinuityMask();
    EXPECT_EQ(gl().mCdepthVboFlag, 1);
    EXPECT_EQ(gl().mDepthTextureSize, half);

    overlay_->updateMotionFusion(TooN::SIM3<double>(), 0.0f, 0, true);  // unsteady: a full fusion
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    std::vector<std::uint8_t> texels(4 * 80 * 60);
    glBindTexture(GL_TEXTURE_2D, gl().mCframeFusedDepthTex[gl().mFusionSet & 1u]);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    const std::uint8_t* centre = &texels[4 * (30 * 80 + 40)];
    const double decoded = centre[0] / 255.0 * 7680.0 + centre[1] / 255.0 * 480.0 + centre[2] / 255.0 * 32.0;
    EXPECT_NEAR(decoded, 1000.0, 16.0);
}

} // namespace
