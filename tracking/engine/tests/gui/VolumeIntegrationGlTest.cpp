#include <gtest/gtest.h>

#include <GL/glew.h>

#include <vector>

#include "core/ThreadSafeBufferAllocator.h"
#include "core/GSException.h"
#include "core/globals/GSGlobals.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GpuCapabilities.h"
#include "imaging/Image.h"
#include "imaging/ImageCopies.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "sensors/LinearCamera.h"
#include "sensors/SensorPropertiesFactory.h"
#include "testsupport/Display.h"
#include "testsupport/GlContext.h"
#include "tracking/cpu/DenseVoxelization.h"
#include "tracking/engine/SceneEngineAdapter.h"
#include "tracking/engine/TarnOperator.h"

namespace {

using CVD::Image;
using CVD::ImageRef;

struct GpuCall {
    Quince* keyFrame;
    unsigned depthTexture;
    ImageRef weightsSize;
    bool flag;
    float size;
};

// Records what it is handed, with the size of the weights texture as GL has it.
struct RecordingGpuIntegrator : engine::GpuVolumeIntegrator {
    void integrate(Quince& keyFrame, unsigned fusedDepthTexture, unsigned weightsTexture, BasicCameraHelper&,
                   bool flag, const TooN::SIM3<double>&, float volumeSize) override
    {
        GLint w = 0, h = 0;
        glBindTexture(GL_TEXTURE_2D, weightsTexture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        glBindTexture(GL_TEXTURE_2D, 0);
        calls.push_back({&keyFrame, fusedDepthTexture, ImageRef(w, h), flag, volumeSize});
    }
    std::vector<GpuCall> calls;
};

struct CpuCall {
    Image<unsigned short> depth;
    Image<unsigned char> weights;
    bool hasWeights;
    bool lastFlag;
    int resolution;
};

struct RecordingCpuIntegrator : engine::CpuVolumeIntegrator {
    void integrate(const Quince&, const CVD::BasicImage<unsigned short>& depth,
                   const CVD::BasicImage<unsigned char>* weights, const TooN::SIM3<double>&, float, int resolution,
                   bool, ThreadPool*, int, bool lastFlag) override
    {
        CpuCall call;
        CVD::copyImage(depth, call.depth);
        call.hasWeights = weights != nullptr;
        if (weights != nullptr)
            CVD::copyImage(*weights, call.weights);
        call.lastFlag = lastFlag;
        call.resolution = resolution;
        calls.push_back(std::move(call));
    }
    std::vector<CpuCall> calls;
};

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
    RecordingCpuIntegrator cpu;
    Image<unsigned char> debug;
    engine_->denseVoxelizeQuinces(&gpu, &allocator_, &cpu, nullptr, true, &debug);
    ASSERT_EQ(gpu.calls.size(), 2u);
    EXPECT_EQ(gpu.calls[0].keyFrame, &inside);
    EXPECT_EQ(gpu.calls[1].keyFrame, &smaller);
    EXPECT_EQ(gpu.calls[0].depthTexture, inside.mFusedDepthTexnumPacked);
    EXPECT_FALSE(gpu.calls[0].flag);
    EXPECT_FLOAT_EQ(gpu.calls[0].size, 2000.0f);
    // The weights texture follows each key frame's size.
    EXPECT_EQ(gpu.calls[0].weightsSize, ImageRef(32, 24));
    EXPECT_EQ(gpu.calls[1].weightsSize, ImageRef(16, 12));
    ASSERT_EQ(cpu.calls.size(), 2u);
    EXPECT_FALSE(cpu.calls[0].lastFlag);
    EXPECT_EQ(cpu.calls[0].resolution, 64);
    // The debug image holds the last key frame's depth shifted right by 4.
    ASSERT_EQ(debug.size(), ImageRef(16, 12));
    EXPECT_EQ(debug[ImageRef(5, 5)], 1200 >> 4);

    HalfDepthSource second;
    engine_->integrateKeyFramesIntoVolume(0, second, &allocator_, &cpu, nullptr, true, nullptr);
    EXPECT_EQ(second.indices, (std::vector<int>{0, 2}));
    ASSERT_EQ(cpu.calls.size(), 4u);
    const CpuCall& merged = cpu.calls[2];
    EXPECT_TRUE(merged.lastFlag);
    EXPECT_FALSE(merged.hasWeights);
    EXPECT_EQ(merged.depth[ImageRef(3, 3)], 500);    // the second source where it has depth
    EXPECT_EQ(merged.depth[ImageRef(30, 3)], 1200);  // the key frame's own elsewhere

    EXPECT_THROW(engine_->denseVoxelizeQuinces(&gpu, &allocator_, &cpu, nullptr, false, nullptr), GSInternalException);
    EXPECT_THROW(engine_->integrateKeyFramesIntoVolume(0, second, &allocator_, &cpu, nullptr, false, nullptr),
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
    RecordingCpuIntegrator cpu;
    engine_->denseVoxelizeQuinces(&gpu, &allocator_, &cpu, nullptr, true, nullptr);
    ASSERT_EQ(cpu.calls.size(), 1u);
    const Image<unsigned char>& w = cpu.calls[0].weights;
    EXPECT_EQ(w[ImageRef(4, 4)], 0);
    EXPECT_EQ(w[ImageRef(12, 14)], 255);   // inside the plateau
    EXPECT_EQ(w[ImageRef(8, 14)], 0);      // beside the hole around it
    EXPECT_EQ(w[ImageRef(18, 14)], 0);     // on the step
    EXPECT_EQ(w[ImageRef(24, 14)], 255);
}

// The processor integrator over the dense voxelisation: a wall 1200 mm in
// front of the camera becomes surface voxels in the grid.
TEST_F(VolumeIntegration, DenseVoxelIntegratorFusesAKeyFrame)
{
    addKeyFrame(ImageRef(32, 24), TooN::Zeros, false, true);
    const int n = 64;
    std::vector<unsigned char> storage(std::size_t(2) * n * n * n, 0);
    const VoxelGrid grid{n, storage.data()};
    std::unique_ptr<engine::CpuVolumeIntegrator> cpu = engine::makeDenseVoxelCpuIntegrator(grid);
    RecordingGpuIntegrator gpu;
    engine_->denseVoxelizeQuinces(&gpu, &allocator_, cpu.get(), nullptr, true, nullptr);
    // The wall at z = 1200 lies 700 mm into the cube (its near face at 500):
    // slice 22 of 64; the voxel in front of it is free, behind it unseen.
    const auto voxel = [&](int x, int y, int z) {
        const std::size_t i = 2 * (std::size_t(z) * n * n + std::size_t(y) * n + std::size_t(x));
        return std::pair<int, int>(storage[i], storage[i + 1]);
    };
    EXPECT_GT(voxel(32, 32, 10).second, 0);
    EXPECT_EQ(voxel(32, 32, 10).first, 255);
    EXPECT_EQ(voxel(32, 32, 40).second, 0);
    int surface = 0;
    for (int z = 18; z < 27; ++z)
        if (voxel(32, 32, z).second > 0 && voxel(32, 32, z).first < 255 && voxel(32, 32, z).first > 0)
            ++surface;
    EXPECT_GT(surface, 0);
}

} // namespace
