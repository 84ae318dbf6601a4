#include "render/overlay/OverlayAndFusionOSX.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <string>

#include "core/InternalError.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GlUtilities.h"
#include "gl/shading/CachedGPUBuffers.h"
#include "render/GLSceneHelpers.h"
#include "render/ShadersForCapturing.h"

namespace {

constexpr unsigned int kNoName = AsyncGpuTransferInterface::kNoName;

const GlMatrix4& unitSquareProjection()
{
    static const GlMatrix4 projection = orthographicMatrix(0, 1, 0, 1, -1, 1);
    return projection;
}

void bindUnit(int unit, unsigned int texture)
{
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, texture == kNoName ? 0 : texture);
}

void createRgba8(unsigned int& name, const char* label, CVD::ImageRef size)
{
    GLObjectRegistry::genTextures(1, &name, label);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void attachColours(unsigned int first, unsigned int second)
{
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, first == kNoName ? 0 : first, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, second == kNoName ? 0 : second, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glDrawBuffers(2, buffers);
}

} // namespace

OverlayAndFusionOSX::OverlayAndFusionOSX(std::shared_ptr<ShadersForCapturing> library, CVD::ImageRef outputSize)
    : AsyncGpuTransferInterface(std::move(library)), mOutputSize(outputSize),
      mQualitySize(outputSize.x >> 1, outputSize.y >> 1)
{
}

OverlayAndFusionOSX::~OverlayAndFusionOSX()
{
    // The base queues the live fused views and every upload texture; the
    // framebuffers go with their holders.
    mFbo.release();
    mFusionFbo.release();
}

GLSceneHelpers& OverlayAndFusionOSX::sceneHelpers()
{
    // Own helpers, so the per-level information copies of the downsampling
    // are never shared with the scene view's or another thread's passes.
    if (!mSceneHelpers)
        mSceneHelpers = std::make_shared<GLSceneHelpers>();
    return *mSceneHelpers;
}

void OverlayAndFusionOSX::initFusionTextures(CVD::ImageRef size)
{
    if (size == mFusionSize)
        return;
    if (size.x < 2 || size.y < 2)
        GS_RAISE_INTERNAL_ERROR_DETAIL("OverlayAndFusionOSX::initFusionTextures: size too small",
                                       overlay_lines::kBadFusionSize,
                                       std::to_string(size.x) + "x" + std::to_string(size.y));
    const CVD::ImageRef half(size.x / 2, size.y / 2);
    for (int slot = 0; slot < 2; ++slot) {
        releaseTextureName(mCframeFusedDepthTex[static_cast<std::size_t>(slot)]);
        releaseTextureName(mCframeFusionInfoTex[static_cast<std::size_t>(slot)]);
        createRgba8(mCframeFusedDepthTex[static_cast<std::size_t>(slot)], "OverlayAndFusionOSX mCframeFusedDepthTex",
                    half);
        createRgba8(mCframeFusionInfoTex[static_cast<std::size_t>(slot)], "OverlayAndFusionOSX mCframeFusionInfoTex",
                    half);
    }
    mFusionSize = size;
}

void OverlayAndFusionOSX::fuseFrame(unsigned int, unsigned int, unsigned int, unsigned int,
                                    const FusionMeshInput& mesh, const FusionPose&, const FusionPose&, bool, int,
                                    std::uint8_t depthVboFlag, BasicCameraHelper&, BasicCameraHelper&,
                                    const SensorOptions&, FusionDepthRange)
{
    // Both checks come before any GL call: a half-uploaded mesh or a
    // previous view without its information would fuse garbage.
    if (depthVboFlag != 1)
        GS_RAISE_INTERNAL_ERROR("OverlayAndFusionOSX::fuseFrame: depth mesh not uploaded for fusion",
                                overlay_lines::kMeshNotReady);
    if ((mesh.previousFusedDepth == kNoName) != (mesh.previousFusionInfo == kNoName))
        GS_RAISE_INTERNAL_ERROR("OverlayAndFusionOSX::fuseFrame: previous fused depth and information differ",
                                overlay_lines::kOneSidedPrevious);
    // The mesh splatting and verification passes are not built yet.
    GS_RAISE_INTERNAL_ERROR("OverlayAndFusionOSX::fuseFrame: mesh splatting not available yet",
                            overlay_lines::kMeshSplattingMissing);
}

void OverlayAndFusionOSX::downsampleFusionTexturesOneLevel(unsigned int sourceDepth, unsigned int sourceInfo,
                                                           int level, CVD::ImageRef sourceSize, int sourceEncoding,
                                                           int targetEncoding, bool flag, float extra,
                                                           unsigned int* targetDepth, unsigned int* targetInfo)
{
    unsigned int ignoredInfo = kNoName;
    sceneHelpers().downsampleFusionTexturesOneLevel(sourceDepth, sourceInfo, level, sourceSize, sourceEncoding,
                                                    targetEncoding, flag, extra, *targetDepth,
                                                    targetInfo != nullptr ? *targetInfo : ignoredInfo);
}

void OverlayAndFusionOSX::packFusedDepth()
{
    if (mCframeFusedDepthTex[mFusionSet & 1u] == kNoName)
        GS_RAISE_INTERNAL_ERROR("OverlayAndFusionOSX::packFusedDepth: no live fused depth",
                                overlay_lines::kNoFusedDepth);
    GS_RAISE_INTERNAL_ERROR("OverlayAndFusionOSX::packFusedDepth: packing not available yet",
                            overlay_lines::kPackingMissing);
}

void OverlayAndFusionOSX::readFusedDepth(CVD::SubImage<unsigned short>& depth)
{
    if (mCframeFusedDepthPacked == kNoName)
        GS_RAISE_INTERNAL_ERROR("OverlayAndFusionOSX::readFusedDepth: no packed fused depth",
                                overlay_lines::kNoPackedDepth);
    glBindTexture(GL_TEXTURE_2D, mCframeFusedDepthPacked);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, depth.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

void OverlayAndFusionOSX::blendCurrentFrame(unsigned int targetDepth, unsigned int targetInfo,
                                            unsigned int depthTexture, unsigned int fusionMaskTexture,
                                            unsigned int discontinuityTexture, unsigned int fusionWeightsTexture,
                                            BasicCameraHelper&, float weight, CVD::ImageRef size, int flag,
                                            std::uint8_t blendFlag, FusionDepthRange range)
{
    std::array<unsigned int, 2> copies{};
    CachedGPUTextures::instance().getTextureRGBA8(size, 2, copies.data());
    const float step[2] = {1.0f / static_cast<float>(size.x), 1.0f / static_cast<float>(size.y)};
    const float thresholds[4] = {640.0f / static_cast<float>(std::max(size.x, size.y)) * 0.03f, 1000.0f, 15.0f,
                                 130.0f};

    mFbo.bind("OverlayAndFusionOSX mFbo", GL_FRAMEBUFFER);
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    // The old view into scratch copies, so the blend reads it while writing
    // the view itself.
    attachColours(copies[0], copies[1]);
    glClear(GL_COLOR_BUFFER_BIT);
    bindUnit(0, targetDepth);
    bindUnit(1, targetInfo);
    ShaderObject& copy = *mMultiCopy;
    copy.selectCompileTimeConstant(ShadersForCapturing::kTargetCount, 1);
    copy.bind();
    copy.setUniformInt(24, 0, false);
    copy.setUniformInt(25, 1, false);
    copy.setUniformMatrix(ShaderObject::kUniformScreenTransform, unitSquareProjection().data(), 4, false);
    mQuad.draw(copy, GL_TRIANGLE_STRIP);
    copy.disableAttributes();

    attachColours(targetDepth, targetInfo);
    const std::array<unsigned int, 6> inputs = {copies[0],         copies[1],           depthTexture,
                                                fusionMaskTexture, discontinuityTexture, fusionWeightsTexture};
    for (int unit = 0; unit < 6; ++unit)
        bindUnit(unit, inputs[static_cast<std::size_t>(unit)]);
    ShaderObject& blend = mShaders->fusionBlendCframe;
    blend.selectCompileTimeConstant(ShadersForCapturing::kFillGapsBlend, flag != 0 ? 1 : 0);
    blend.selectCompileTimeConstant(ShadersForCapturing::kStoreDiscontinuity, 1);
    blend.selectCompileTimeConstant(ShadersForCapturing::kClearConflictsBlend, blendFlag != 0 ? 1 : 0);
    blend.bind();
    for (int unit = 0; unit < 6; ++unit)
        blend.setUniformInt(24 + unit, unit, false);
    blend.setUniformFloat(38, range.farMm, false);
    blend.setUniformFloat(39, range.nearMm, false);
    blend.setUniformFloat(68, weight, false);
    blend.setUniformVector(67, step, 2, false);
    blend.setUniformVector(69, thresholds, 4, false);
    blend.setUniformMatrix(ShaderObject::kUniformScreenTransform, unitSquareProjection().data(), 4, false);
    mQuad.draw(blend, GL_TRIANGLE_STRIP);
    blend.disableAttributes();

    for (int unit = 5; unit >= 0; --unit)
        bindUnit(unit, kNoName);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
}

void OverlayAndFusionOSX::drawOverlay(unsigned int targetFramebuffer)
{
    if (targetFramebuffer == 0 || targetFramebuffer == kNoName)
        GS_RAISE_INTERNAL_ERROR_DETAIL("OverlayAndFusionOSX::drawOverlay: no target framebuffer",
                                       overlay_lines::kOverlayDrawingMissing, std::to_string(targetFramebuffer));
    GS_RAISE_INTERNAL_ERROR("OverlayAndFusionOSX::drawOverlay: overlay drawing not available yet",
                            overlay_lines::kOverlayDrawingMissing);
}

std::unique_ptr<OverlayAndFusionOSX> createOverlayAndFusion(CVD::ImageRef outputSize)
{
    return std::make_unique<OverlayAndFusionOSX>(ShadersForCapturing::shared(), outputSize);
}
