#include <GL/glew.h>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals/GSGlobals.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GpuCapabilities.h"
#include "gl/engineseam/EngineSceneHelpers.h"
#include "imaging/Image.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/TrackingHooks.h"
#include "sensors/LinearCamera.h"
#include "sensors/SensorPropertiesFactory.h"
#include "testsupport/Display.h"
#include "testsupport/GlContext.h"
#include "testsupport/LogReader.h"
#include "tracking/engine/SceneEngineAdapter.h"
#include "tracking/engine/TarnOperator.h"
#include "tracking/engine/tests/EngineFakes.h"

namespace {

using CVD::Image;
using CVD::ImageRef;

const ImageRef kCameraSize(32, 24);

template <typename T>
std::vector<T> readTexture(unsigned texture, GLenum format, GLenum type, ImageRef size)
{
    std::vector<T> values(std::size_t(size.x) * size.y);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, type, values.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return values;
}

// An engine over a real scene of tiny key frames whose fused depth and
// weights live in GL textures, with the renderer's scene helpers installed.
class PostScanEdits : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testsupport::requireDisplay();
        context_ = new testsupport::OffscreenGlContext();
        if (context_->valid())
            GpuCapabilities::instance().probe();
    }
    static void TearDownTestSuite()
    {
        GSGlobals::instance().flushGlDeletionsB();
        flushGlObjectDeletions();
        delete context_;
        context_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(context_ != nullptr && context_->valid());
        installEngineSceneHelpers();
        // The read-back's re-derivation stands in for the tracking layer's:
        // it reports the share of level-1 pixels without depth.
        scene_hooks::setRederiveKeyFrameImages([](Quince& q, PyramidResources&, bool, float) {
            const long pixels = long(q.mDepth.size().x) * q.mDepth.size().y;
            const long zeros = std::count(q.mDepth.data(), q.mDepth.data() + pixels, 0);
            return float(zeros) / float(pixels);
        });
        engine_ = std::make_unique<TarnOperator>(engine::makeSceneModelForEngine(), nullptr);
        engine_->cameraHelperCache.getOrCreateCameraFor(*camera_);
    }
    void TearDown() override
    {
        engine_.reset();
        engine::installSceneHelpersMaker(nullptr);
        scene_hooks::setRederiveKeyFrameImages({});
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glUseProgram(0);
        flushGlObjectDeletions();
    }

    Scene& scene() { return *engine::sceneOf(engine_->scene()); }

    // Depth 1000 mm except a hole in the top-left 4 x 4 pixels; weights 0.3
    // in the left half and 0.8 in the right half of the half-size image.
    Quince& addKeyFrame(const TooN::SIM3<double>& pose = {})
    {
        auto* q = new Quince(pose);
        q->mPose = pose;
        q->mInversePose = pose.inverse();
        q->mCamera = camera_;
        q->mSourceCamera = camera_;
        q->mSensorProperties = sensor_;
        Image<unsigned short> depth(kCameraSize, 1000);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                depth[ImageRef(x, y)] = 0;
        q->uploadFusedDepthTexture(depth, false);
        const ImageRef half(kCameraSize.x / 2, kCameraSize.y / 2);
        Image<unsigned char> weights(half);
        for (int y = 0; y < half.y; ++y)
            for (int x = 0; x < half.x; ++x)
                weights[ImageRef(x, y)] = x < half.x / 2 ? 77 : 204;
        q->uploadWeightTexture(weights);
        scene().mQuinces.push_back(q);
        return *q;
    }

    std::vector<unsigned short> depthOf(const Quince& q)
    {
        return readTexture<unsigned short>(q.mFusedDepthTexnumPacked, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
                                           kCameraSize);
    }
    std::vector<unsigned char> maskOf(const Quince& q)
    {
        return readTexture<unsigned char>(q.mSelectionMaskTexnum, GL_RED, GL_UNSIGNED_BYTE, kCameraSize);
    }
    static long count(const std::vector<unsigned short>& depth, unsigned short value)
    {
        return std::count(depth.begin(), depth.end(), value);
    }

    static testsupport::OffscreenGlContext* context_;
    std::shared_ptr<BasicCamera> camera_ =
        std::make_shared<LinearCamera>(kCameraSize, std::vector<float>{16.0f, 16.0f, 15.5f, 11.5f});
    std::shared_ptr<SensorProperties> sensor_{createSensorProperties(kSensorRealsenseD435).release()};
    std::unique_ptr<TarnOperator> engine_;
};

testsupport::OffscreenGlContext* PostScanEdits::context_ = nullptr;

bool logged(const testsupport::ProcessLogCapture& log, const std::string& text)
{
    const std::vector<std::string> lines = log.lines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

TEST_F(PostScanEdits, QualityFilterRemovesLowWeightDepthAndEmptyKeyFrames)
{
    addKeyFrame();
    addKeyFrame();
    const long holes = 16;
    engine_->applyQtsFilter(0.0f);
    ASSERT_EQ(scene().mQuinces.size(), 2u);
    EXPECT_EQ(count(depthOf(*scene().mQuinces[0]), 0), holes);
    EXPECT_TRUE(engine_->isSceneModified());

    // Weights 0.3 fall below 0.5: the left half goes.
    engine_->applyQtsFilter(0.5f);
    ASSERT_EQ(scene().mQuinces.size(), 2u);
    const std::vector<unsigned short> depth = depthOf(*scene().mQuinces[1]);
    EXPECT_EQ(count(depth, 0), kCameraSize.x * kCameraSize.y / 2);
    EXPECT_EQ(depth[std::size_t(kCameraSize.x - 1)], 1000);
    // The processor side follows: level 1 without its left half.
    EXPECT_EQ(scene().mQuinces[1]->mDepth[ImageRef(2, 6)], 0);
    EXPECT_EQ(scene().mQuinces[1]->mDepth[ImageRef(12, 6)], 1000);

    testsupport::ProcessLogCapture log;
    engine_->applyQtsFilter(1.5f);
    EXPECT_TRUE(logged(log, "KF 0 is empty after cropping and will be removed."));
    EXPECT_TRUE(logged(log, "KF 1 is empty after cropping and will be removed."));
    EXPECT_TRUE(scene().mQuinces.empty());
}

TEST_F(PostScanEdits, ReadBackWithoutRemovalKeepsEmptyKeyFramesAndTheModifiedFlag)
{
    Quince& q = addKeyFrame();
    Image<unsigned short> none(kCameraSize, 0);
    q.uploadFusedDepthTexture(none, false);
    engine_->setSceneModified(false);
    testsupport::ProcessLogCapture log;
    engine_->updateDepthDataFromGpuAndRemoveEmptyForAllQuinces(false);
    EXPECT_TRUE(logged(log, "KF 0 is empty after cropping and will be removed."));
    EXPECT_EQ(scene().mQuinces.size(), 1u);
    EXPECT_FALSE(engine_->isSceneModified());
}

TEST_F(PostScanEdits, MasksResetInvertSelectAndCrop)
{
    Quince& front = addKeyFrame();
    // Turned half around: the whole key frame lies behind the selecting view.
    Quince& behind = addKeyFrame(TooN::SIM3<double>(TooN::SO3<double>(TooN::makeVector(0.0, M_PI, 0.0)),
                                                    TooN::makeVector(0.0, 0.0, -3000.0), 1.0));
    engine_->resetSelectionMask();
    for (const Quince* q : {&front, &behind}) {
        const std::vector<unsigned char> mask = maskOf(*q);
        EXPECT_EQ(std::count(mask.begin(), mask.end(), 255), long(mask.size()));
    }

    // Invert: depth pixels 1 -> 0, the hole becomes "no depth"; twice: back.
    engine_->invertSelectionMask();
    std::vector<unsigned char> mask = maskOf(front);
    EXPECT_EQ(mask[0], 128);
    EXPECT_EQ(mask[std::size_t(kCameraSize.x * 10 + 10)], 0);
    engine_->invertSelectionMask();
    mask = maskOf(front);
    EXPECT_EQ(mask[0], 128);
    EXPECT_EQ(mask[std::size_t(kCameraSize.x * 10 + 10)], 255);
    engine_->invertSelectionMask();

    // A rectangle over the whole view selects every depth pixel of the key
    // frame in front; the one behind is not touched.
    TooN::Matrix<4, 4, float> projection = TooN::Zeros;
    projection(0, 0) = projection(1, 1) = projection(2, 2) = 1.0f;
    projection(3, 2) = 1.0f;  // w = z: the view looks along +z
    engine_->changeSelectionMask(TooN::SIM3<double>(), projection, ImageRef(640, 480), {-2.0f, 2.0f, -2.0f, 2.0f}, 1);
    mask = maskOf(front);
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 255), long(mask.size()) - 16);
    mask = maskOf(behind);
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 0), long(mask.size()) - 16);

    // Cropping keeps what is selected: the key frame behind is emptied and removed.
    engine_->applySelectionCropping();
    ASSERT_EQ(scene().mQuinces.size(), 1u);
    EXPECT_EQ(count(depthOf(*scene().mQuinces[0]), 1000), long(kCameraSize.x * kCameraSize.y) - 16);

    engine_->freeSelectionMask();
    EXPECT_EQ(scene().mQuinces[0]->mSelectionMaskTexnum, kNoGlName);
}

// Key frames as the end of a scan and the optimisation leave them: depth and
// weights at half size on the processor, no GL objects. Masks, cropping and
// the filter still remove what they say, from that depth.
TEST_F(PostScanEdits, EditsWorkOnKeyFramesWhoseGlObjectsAreGone)
{
    Quince& front = addKeyFrame();
    Quince& behind = addKeyFrame(TooN::SIM3<double>(TooN::SO3<double>(TooN::makeVector(0.0, M_PI, 0.0)),
                                                    TooN::makeVector(0.0, 0.0, -3000.0), 1.0));
    const ImageRef half(kCameraSize.x / 2, kCameraSize.y / 2);
    for (Quince* q : {&front, &behind}) {
        q->mDepth = Image<unsigned short>(half, 1000);
        q->mWeightImage = Image<unsigned char>(half);
        for (int y = 0; y < half.y; ++y)
            for (int x = 0; x < half.x; ++x)
                q->mWeightImage[ImageRef(x, y)] = x < half.x / 2 ? 77 : 204;
        q->releaseAllGpuObjects();
    }
    flushGlObjectDeletions();
    ASSERT_EQ(front.mFusedDepthTexnumPacked, kNoGlName);

    testsupport::ProcessLogCapture log;
    // As the crop tool's first kept rectangle: all to be cut, then the view kept.
    engine_->resetSelectionMask();
    engine_->invertSelectionMask();
    TooN::Matrix<4, 4, float> projection = TooN::Zeros;
    projection(0, 0) = projection(1, 1) = projection(2, 2) = 1.0f;
    projection(3, 2) = 1.0f;
    engine_->changeSelectionMask(TooN::SIM3<double>(), projection, ImageRef(640, 480), {-2.0f, 2.0f, -2.0f, 2.0f}, 1);
    engine_->applySelectionCropping();
    ASSERT_EQ(scene().mQuinces.size(), 1u) << "the key frame behind the view is cropped away";
    const Quince& kept = *scene().mQuinces[0];
    EXPECT_EQ(count(depthOf(kept), 1000), long(kCameraSize.x * kCameraSize.y));
    EXPECT_EQ(kept.mDepth[ImageRef(2, 6)], 1000);

    engine_->freeSelectionMask();
    engine_->applyQtsFilter(0.5f);
    ASSERT_EQ(scene().mQuinces.size(), 1u);
    EXPECT_EQ(scene().mQuinces[0]->mDepth[ImageRef(2, 6)], 0) << "low weights filtered";
    EXPECT_EQ(scene().mQuinces[0]->mDepth[ImageRef(12, 6)], 1000);
    EXPECT_FALSE(logged(log, "not a texture"));
    EXPECT_FALSE(logged(log, "has no depth on the GPU"));
}

// The scan end on key frames of the live camera's size: the D435's 848 x 480
// colour and depth as the live path scales them for tracking, 768 x 432. The
// packed fused depth has that size; the half-size depth images take level 1,
// whether the live fusion left it (the second key frame) or not (the first).
TEST_F(PostScanEdits, ScanEndFillsTheHalfSizeDepthOfLiveSizedKeyFrames)
{
    const ImageRef size(768, 432);
    const ImageRef half(384, 216);
    // The scan end also closes the tracking parts' statistics.
    engine_ = std::make_unique<TarnOperator>(engine::makeSceneModelForEngine(),
                                             std::make_unique<enginetest::FakeParts>());
    auto camera = std::make_shared<LinearCamera>(size, std::vector<float>{390.0f, 390.0f, 383.5f, 215.5f});
    engine_->cameraHelperCache.getOrCreateCameraFor(*camera);
    std::shared_ptr<engine::GLSceneHelpers> helpers = engine::makeSceneHelpers();
    // Depth 1200 mm on the left, 800 mm on the right, no depth in the
    // top-left 8 x 8 pixels.
    Image<unsigned short> depth(size, 800);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x / 2; ++x)
            depth[ImageRef(x, y)] = (x < 8 && y < 8) ? 0 : 1200;
    Image<unsigned char> weights(half, 200);
    Image<unsigned short> heldElsewhere(half, 7);
    for (int k = 0; k < 2; ++k) {
        auto* q = new Quince(TooN::SIM3<double>());
        q->mCamera = q->mSourceCamera = camera;
        q->mSensorProperties = sensor_;
        q->uploadFusedDepthTexture(depth, false);
        q->uploadWeightTexture(weights);
        scene().mQuinces.push_back(q);
    }
    Quince& live = *scene().mQuinces[1];
    helpers->fusedLevelBuilder().buildFusedDepthLevels(live, *engine_->cameraHelperCache.getHelperFor(*camera), 3,
                                                       true);
    ASSERT_TRUE(live.hasFusedDepthTexture(1));
    live.mDepth = heldElsewhere;  // a shared buffer is not written through

    testsupport::ProcessLogCapture log;
    engine_->finishScanning();
    EXPECT_FALSE(logged(log, "another size"));
    for (const Quince* q : scene().mQuinces) {
        ASSERT_EQ(q->mDepth.size(), half);
        EXPECT_EQ(q->mDepth[ImageRef(1, 1)], 0);
        EXPECT_EQ(q->mDepth[ImageRef(100, 100)], 1200);
        EXPECT_EQ(q->mDepth[ImageRef(300, 100)], 800);
    }
    EXPECT_EQ(heldElsewhere[ImageRef(100, 100)], 7);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PostScanEdits, SliderValueToThreshold)
{
    EXPECT_FLOAT_EQ(engine_->qualityThresholdForSlider(0.5f), 0.25f);
    scene().mWeightScaleKnown = true;
    scene().mWeightScale = 0.5f;
    EXPECT_FLOAT_EQ(engine_->qualityThresholdForSlider(0.5f), 0.125f);
}

} // namespace
