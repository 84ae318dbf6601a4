#pragma once

#include <GL/glew.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals/GSGlobals.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GpuCapabilities.h"
#include "gl/transfer/AsyncGpuTransferInterface.h"
#include "render/GLSceneHelpers.h"
#include "render/ShadersForCapturing.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"
#include "testsupport/Display.h"
#include "testsupport/GlContext.h"

namespace transfertest {

// The overlay's fusion calls as the driver made them.
struct FuseCall {
    unsigned int targetDepth, targetInfo, depthTexture, maskTexture;
    FusionMeshInput mesh;
    FusionPose pose, secondPose;
    bool clear;
    int level;
    std::uint8_t vboFlag;
    SensorOptions options;
    FusionDepthRange range;
};
struct BlendCall {
    unsigned int targetDepth, targetInfo, depthTexture, maskTexture, discontinuityTexture, weightsTexture;
    float weight;
    CVD::ImageRef halfSize;
    int flag;
    std::uint8_t blendFlag;
    FusionDepthRange range;
};
struct DownsampleCall {
    unsigned int sourceDepth, sourceInfo;
    int level;
    CVD::ImageRef size;
    int sourceEncoding, targetEncoding;
    float extra;
};

// Stands in for the live overlay renderer: records the fusion calls, and
// makes each coarser level a real 16-bit depth texture of one depth so that
// the normals that follow have something to read.
class RecordingTransfer : public AsyncGpuTransferInterface {
public:
    using AsyncGpuTransferInterface::AsyncGpuTransferInterface;
    ~RecordingTransfer() override
    {
        for (unsigned int& name : madeLevels)
            if (name != kNoName)
                GLObjectRegistry::deleteTextures(1, &name);
    }

    void fuseFrame(unsigned int targetDepth, unsigned int targetInfo, unsigned int depthTexture,
                   unsigned int fusionMaskTexture, const FusionMeshInput& mesh, const FusionPose& pose,
                   const FusionPose& secondPose, bool clearTargets, int level, std::uint8_t depthVboFlag,
                   BasicCameraHelper&, BasicCameraHelper&, const SensorOptions& options,
                   FusionDepthRange range) override
    {
        fuses.push_back({targetDepth, targetInfo, depthTexture, fusionMaskTexture, mesh, pose, secondPose, clearTargets,
                         level, depthVboFlag, options, range});
    }
    void downsampleFusionTexturesOneLevel(unsigned int sourceDepth, unsigned int sourceInfo, int level,
                                          CVD::ImageRef sourceSize, int sourceEncoding, int targetEncoding, bool,
                                          float extra, unsigned int* targetDepth, unsigned int* targetInfo) override
    {
        downsamples.push_back({sourceDepth, sourceInfo, level, sourceSize, sourceEncoding, targetEncoding, extra});
        const CVD::ImageRef size(sourceSize.x >> 1, sourceSize.y >> 1);
        if (*targetDepth == kNoName) {
            std::vector<unsigned short> depth(static_cast<std::size_t>(size.x) * size.y, 1200);
            GLObjectRegistry::genTextures(1, targetDepth, "test level");
            glBindTexture(GL_TEXTURE_2D, *targetDepth);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, size.x, size.y, 0, GL_DEPTH_COMPONENT,
                         GL_UNSIGNED_SHORT, depth.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glBindTexture(GL_TEXTURE_2D, 0);
            madeLevels.push_back(*targetDepth);
        }
        if (*targetInfo == kNoName)
            *targetInfo = 7000u + static_cast<unsigned int>(level);
    }
    void packFusedDepth() override {}
    void readFusedDepth(CVD::SubImage<unsigned short>&) override {}
    void blendCurrentFrame(unsigned int targetDepth, unsigned int targetInfo, unsigned int depthTexture,
                           unsigned int fusionMaskTexture, unsigned int discontinuityTexture,
                           unsigned int fusionWeightsTexture, BasicCameraHelper&, float weight,
                           CVD::ImageRef halfSize, int flag, std::uint8_t blendFlag, FusionDepthRange range) override
    {
        blends.push_back({targetDepth, targetInfo, depthTexture, fusionMaskTexture, discontinuityTexture,
                          fusionWeightsTexture, weight, halfSize, flag, blendFlag, range});
    }

    std::vector<FuseCall> fuses;
    std::vector<BlendCall> blends;
    std::vector<DownsampleCall> downsamples;
    std::vector<unsigned int> madeLevels;
};

inline std::shared_ptr<LinearCameraHelper> cameraFor(int width, int height)
{
    auto camera = std::make_shared<LinearCamera>(
        CVD::ImageRef(width, height),
        std::vector<float>{500.0f, 500.0f, width / 2.0f - 0.5f, height / 2.0f - 0.5f});
    auto helper = std::make_shared<LinearCameraHelper>(camera);
    helper->setFirstCachedLevel(0);
    return helper;
}

// One context and one capture shader library for the whole suite: building
// the library takes seconds on a software renderer.
class TransferGl : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testsupport::requireDisplay();
        context_ = new testsupport::OffscreenGlContext();
        if (!context_->valid())
            return;
        GpuCapabilities::instance().probe();
        shaders_ = std::make_shared<ShadersForCapturing>();
    }
    static void TearDownTestSuite()
    {
        shaders_.reset();
        GSGlobals::instance().flushGlDeletionsB();
        flushGlObjectDeletions();
        delete context_;
        context_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(context_ != nullptr && context_->valid()); }
    void TearDown() override
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glUseProgram(0);
        flushGlObjectDeletions();
    }

    static GLint textureParameter(unsigned int texture, GLenum parameter)
    {
        GLint value = 0;
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, parameter, &value);
        glBindTexture(GL_TEXTURE_2D, 0);
        return value;
    }
    static GLint bufferSize(unsigned int buffer)
    {
        GLint size = 0;
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return size;
    }

    static inline testsupport::OffscreenGlContext* context_ = nullptr;
    static inline std::shared_ptr<ShadersForCapturing> shaders_;
};

// The GL fixture with a recording transfer object, made per test and
// released before the test's GL clean-up.
class RecordingTransferGl : public TransferGl {
protected:
    void SetUp() override
    {
        TransferGl::SetUp();
        transfer_ = std::make_unique<RecordingTransfer>(shaders_);
    }
    void TearDown() override
    {
        transfer_.reset();
        TransferGl::TearDown();
    }

    std::unique_ptr<RecordingTransfer> transfer_;
};

} // namespace transfertest
