#include <gtest/gtest.h>

#include <GL/glew.h>

#include <vector>

#include "core/ThreadSafeBufferAllocator.h"
#include "core/GSException.h"
#include "core/globals/GSGlobals.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GpuCapabilities.h"
#include "imaging/Image.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "sensors/LinearCamera.h"
#include "sensors/SensorPropertiesFactory.h"
#include "testsupport/Display.h"
#include "testsupport/GlContext.h"
#include "tracking/cpu/VolumeIntegrators.h"
#include "tracking/engine/SceneEngineAdapter.h"
#include "tracking/engine/TarnOperator.h"

namespace {

using CVD::Image;
using CVD::ImageRef;

struct GpuCall {
    unsigned depthTexture;
    Image<unsigned char> weights;
    int level;
    float side;
};

// Records what it is handed, with the weights texture as GL holds it.
struct RecordingGpuIntegrator : GpuVolumeIntegrator {
    void integrate(unsigned depthTexture, unsigned weightTexture, const BasicCameraHelper&, int level,
                   const TooN::SIM3<double>&, float side) override
    {
        GLint w = 0, h = 0;
        glBindTexture(GL_TEXTURE_2D, weightTexture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        Image<unsigned char> weights(ImageRef(w, h));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, weights.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        calls.push_back({depthTexture, weights, level, side});
    }
    std::vector<GpuCall> calls;
};

// A voxel of a processor grid: (distance, weight).
std::pair<int, int> voxelOf(CpuVolumeIntegrator& volume, int x, int y, int z)
{
    const int n = volume.gridSize();
    const std::size_t i = 2 * (std::size_t(z) * n * n + std::size_t(y) * n + std::size_t(x));
    return {volume.storage()[i], volume.storage()[i + 1]};
}

// Half of every key frame's depth from the second source (500 mm on the
// left), nothing on the right.
struct HalfDepthSource : engine::KeyFrameDepthSource {
    void fillDepth(const Quince&, int index, CVD::BasicImage<unsigned short>& depth) override
    {
        indices.push_back(index);
        for (int y = 0; y < depth.size().y; ++y)
            for (int x = 0; x < depth.size().x / 2; ++x)
                depth[ImageRef(x, y)] = 500;
    }
    std::vector<int> indices;
};

class VolumeIntegration : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::requireDisplay();
        context_ = std::make_unique<testsupport::OffscreenGlContext>();
        ASSERT_TRUE(context_->valid());
        GpuCapabilities::instance().probe();
        // Names an earlier test queued for deletion belong to its context,
        // gone now; flushed here they cannot hit this test's textures.
        GSGlobals::instance().flushGlDeletionsB();
        flushGlObjectDeletions();
        engine_ = std::make_unique<TarnOperator>(engine::makeSceneModelForEngine(), nullptr);
        // A 2 m cube centred 1.5 m in front of the scene origin.
        engine_->volumeSize = 2000;
        engine_->volumePose = TooN::SE3<double>(TooN::SO3<double>(), TooN::makeVector(-1000.0, -1000.0, 500.0));
        engine_->volumeResolution = 64;
    }
    void TearDown() override
    {
        engine_.reset();
        flushGlObjectDeletions();
        context_.reset();
    }

    // A key frame at `centre` looking along +z, or along -z when `away`,
    // with 1200 mm of GPU depth (or none).
    Quince& addKeyFrame(ImageRef size, const TooN::Vector<3, double>& centre, bool away, bool withDepth,
                        const Image<unsigned short>* depth = nullptr)
    {
        auto camera = std::make_shared<LinearCamera>(
            size, std::vector<float>{float(size.x), float(size.x), size.x / 2 - 0.5f, size.y / 2 - 0.5f});
        engine_->cameraHelperCache.getOrCreateCameraFor(*camera);
        const TooN::SO3<double> turn(TooN::makeVector(0.0, away ? M_PI : 0.0, 0.0));
        const TooN::SIM3<double> cameraToScene(turn, centre, 1.0);
        auto* q = new Quince(cameraToScene.inverse());
        q->mPose = cameraToScene.inverse();
        q->mInversePose = cameraToScene;
        q->mCamera = q->mSourceCamera = engine_->cameraHelperCache.getOrCreateCameraFor(*camera);
        q->mSensorProperties.reset(createSensorProperties(kSensorRealsenseD435).release());
        if (withDepth) {
            Image<unsigned short> plain(size, 1200);
            q->uploadFusedDepthTexture(depth != nullptr ? *depth : plain, false);
        }
        engine::sceneOf(engine_->scene())->mQuinces.push_back(q);
        return *q;
    }

    std::unique_ptr<testsupport::OffscreenGlContext> context_;
    std::unique_ptr<TarnOperator> engine_;
    ThreadSafeBufferAllocator allocator_;
};

TEST_F(VolumeIntegration, KeyFramesOutsideTheBoxAreNotReadBack)
{
    Quince& inside = addKeyFrame(ImageRef(32, 24), TooN::Zeros, false, true);
    // Turned away from the box and without GPU depth: reading it would throw.
    addKeyFrame(ImageRef(32, 24), TooN::Zeros, true, false);
    Quince& smaller = addKeyFrame(ImageRef(16, 12), TooN::makeVector(0.0, 0.0, 100.0), false, true);

    RecordingGpuIntegrator gpu;
    CpuVolumeIntegrator volume(64);
    Image<unsigned char> debug;
    engine_->denseVoxelizeQuinces(&gpu, &allocator_, &volume, nullptr, true, &debug);
    ASSERT_EQ(gpu.calls.size(), 2u);
    EXPECT_EQ(gpu.calls[0].depthTexture, inside.mFusedDepthTexnumPacked);
    EXPECT_EQ(gpu.calls[1].depthTexture, smaller.mFusedDepthTexnumPacked);
    EXPECT_EQ(gpu.calls[0].level, 0);
    EXPECT_FLOAT_EQ(gpu.calls[0].side, 2000.0f);
    // The weights texture follows each key frame's size.
    EXPECT_EQ(gpu.calls[0].weights.size(), ImageRef(32, 24));
    EXPECT_EQ(gpu.calls[1].weights.size(), ImageRef(16, 12));
    // The debug image holds the last key frame's depth shifted right by 4.
    ASSERT_EQ(debug.size(), ImageRef(16, 12));
    EXPECT_EQ(debug[ImageRef(5, 5)], 1200 >> 4);

    EXPECT_THROW(engine_->denseVoxelizeQuinces(&gpu, &allocator_, &volume, nullptr, false, nullptr),
                 GSInternalException);
}

// The processor driver carves with the key frame's depth where the second
// source has none: a voxel 780 mm deep lies behind the second source's 500 mm
// on the left and stays unseen, in front of the key frame's own 1200 mm on
// the right and becomes free.
TEST_F(VolumeIntegration, SecondDepthSourceIsPreferredWhereItHasDepth)
{
    addKeyFrame(ImageRef(32, 24), TooN::Zeros, false, true);
    addKeyFrame(ImageRef(32, 24), TooN::Zeros, true, false);
    HalfDepthSource second;
    CpuVolumeIntegrator volume(64);
    engine_->integrateKeyFramesIntoVolume(0, second, &allocator_, &volume, nullptr, true, nullptr);
    EXPECT_EQ(second.indices, std::vector<int>{0});
    // Grid voxel (x, 32, 9): scene x = 31.25 x - 1000, depth 9 x 31.25 + 500.
    EXPECT_EQ(voxelOf(volume, 22, 32, 9), std::make_pair(0, 0));
    EXPECT_EQ(voxelOf(volume, 41, 32, 9), std::make_pair(255, 1));
    EXPECT_THROW(engine_->integrateKeyFramesIntoVolume(0, second, &allocator_, &volume, nullptr, false, nullptr),
                 GSInternalException);
}

TEST_F(VolumeIntegration, ALoneValidPixelAndDepthEdgesGetNoWeight)
{
    const ImageRef size(32, 24);
    Image<unsigned short> depth(size, 0);
    depth[ImageRef(4, 4)] = 1200;  // alone among holes
    for (int y = 8; y < 20; ++y)
        for (int x = 8; x < 30; ++x)
            depth[ImageRef(x, y)] = x < 18 ? 1200 : 2400;  // a plateau with a step at x = 18
    addKeyFrame(size, TooN::Zeros, false, true, &depth);
    RecordingGpuIntegrator gpu;
    engine_->denseVoxelizeQuinces(&gpu, &allocator_, nullptr, nullptr, true, nullptr);
    ASSERT_EQ(gpu.calls.size(), 1u);
    const Image<unsigned char>& w = gpu.calls[0].weights;
    EXPECT_EQ(w[ImageRef(4, 4)], 0);
    EXPECT_EQ(w[ImageRef(12, 14)], 255);   // inside the plateau
    EXPECT_EQ(w[ImageRef(8, 14)], 0);      // beside the hole around it
    EXPECT_EQ(w[ImageRef(18, 14)], 0);     // on the step
    EXPECT_EQ(w[ImageRef(24, 14)], 255);
}

// Through the processor integrator: a wall 1200 mm in front of the camera
// becomes surface voxels where the box puts them.
TEST_F(VolumeIntegration, ProcessorIntegratorFusesAKeyFrameInTheBox)
{
    addKeyFrame(ImageRef(32, 24), TooN::Zeros, false, true);
    CpuVolumeIntegrator volume(64);
    RecordingGpuIntegrator gpu;
    engine_->denseVoxelizeQuinces(&gpu, &allocator_, &volume, nullptr, true, nullptr);
    // The wall at z = 1200 lies 700 mm into the cube (its near face at 500):
    // slice 22 of 64; the voxel well in front of it is free, behind it unseen.
    EXPECT_GT(voxelOf(volume, 32, 32, 10).second, 0);
    EXPECT_EQ(voxelOf(volume, 32, 32, 10).first, 255);
    EXPECT_EQ(voxelOf(volume, 32, 32, 40).second, 0);
    int surface = 0;
    for (int z = 18; z < 27; ++z) {
        const auto [distance, weight] = voxelOf(volume, 32, 32, z);
        if (weight > 0 && distance > 0 && distance < 255)
            ++surface;
    }
    EXPECT_GT(surface, 0);
}

} // namespace
