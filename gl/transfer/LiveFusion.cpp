/*
 * Brings the fused depth map of the current frame up to date and builds the coarser levels and
 * normals of key frames. A frame either redraws the previous fused map through the given pose and
 * blends its new depth over it, or starts again from its own depth mesh; motion and key-frame
 * distance decide which. The two map sets act as a double buffer picked by mFusionSet, which this
 * code reads but does not switch. Key-frame levels are built separately, one from the next finer,
 * before normals are drawn from them.
 */
#include "gl/transfer/LiveFusion.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/InternalError.h"
#include "core/globals/GSGlobals.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GlUtilities.h"
#include "render/GLSceneHelpers.h"
#include "render/ShadersForCapturing.h"
#include "scene/KeyFrameFusionTextures.h"
#include "sensors/CameraHelper.h"

namespace {

constexpr unsigned int kNoName = AsyncGpuTransferInterface::kNoName;

// Limits motion to 0 to 4.1. The upper limit has to stay above the 4.0 tested in needsFullFusion:
// a motion of 50 becomes 4.1 and still counts as fast.
float clampedMotion(float motion)
{
    const float d = motion > 4.1f ? 4.1f : motion;
    return d < 0.0f ? 0.0f : d;
}

// The mesh buffers a fusion draws from must exist: GL draws from a buffer
// name that was never filled read outside any storage inside the driver.
void requireMeshUploaded(const FusionMeshInput& mesh, bool withDepth)
{
    // Only the first entry is tested, because a small frame leaves later stripe entries at
    // kNoName. The null test has to come before names[0] is read.
    const auto missing = [](const unsigned int* names) { return names == nullptr || names[0] == kNoName; };
    if (missing(mesh.indexVbos) || missing(mesh.discontinuityVbos))
        GS_RAISE_INTERNAL_ERROR("fuseCurrentFrame: the frame's depth mesh or discontinuity mask was not uploaded",
                                __LINE__);
    if (withDepth && (missing(mesh.depthVbos) || missing(mesh.fusionWeightVbos)))
        GS_RAISE_INTERNAL_ERROR("fuseCurrentFrame: the frame's depth or fusion weights were not uploaded", __LINE__);
}

FusionPose identityPose()
{
    return FusionPose();
}

} // namespace

float liveBlendWeight(float motion)
{
    // The weight follows a tent that rises until 0.9 and falls to zero at 2.0. A motion of 0.5
    // gives e = 0.5 and a weight of about 0.71, and so does 1.45 on the falling side. At rest e is
    // -0.125; the floor of 0.1 keeps the root real and still leaves the new frame a weight of
    // about 0.32.
    const float d = clampedMotion(motion);
    float e = 0.0f;
    if (d >= 2.0f)
        e = 0.0f;
    else if (d <= 0.9f)
        e = (d - 0.1f) / (0.9f - 0.1f);
    else
        e = (d - 2.0f) / -1.1f;
    return std::sqrt(std::max(0.1f, e));
}

bool needsFullFusion(float motion, std::int32_t keyframeDistance, bool force)
{
    // Both limits are exclusive: a distance of 6 still updates the previous map, 7 rebuilds it.
    return clampedMotion(motion) > 4.0f || keyframeDistance > 6 || force;
}

void fuseCurrentFrame(AsyncGpuTransferInterface& fusion, const FusionPose& pose, float motion,
                      std::int32_t keyframeDistance, BasicCameraHelper& camera, bool force)
{
    fuseCurrentFrame(fusion, pose, motion, keyframeDistance, camera, force, GSGlobals::instance().sensorOptions());
}

void fuseCurrentFrame(AsyncGpuTransferInterface& fusion, const FusionPose& pose, float motion,
                      std::int32_t keyframeDistance, BasicCameraHelper& camera, bool force,
                      const SensorOptions& sensorOptions)
{
    // The far end is the sensor's stored value, passed on as it stands.
    const FusionDepthRange range{1000.0f, sensorOptions.value12};
    const CVD::ImageRef halfSize(camera.camera->size.x >> 1, camera.camera->size.y >> 1);
    const float weight = liveBlendWeight(motion);
    // Masking keeps the set index at 0 or 1, so 1 - s and 1 - d pick the other set. Drawing into
    // set s while reading the previous map from the other keeps a pass from sampling its own
    // target.
    const std::size_t s = fusion.mFusionSet & 1u;
    const std::size_t d = fusion.mDiscontinuitySet & 1u;
    const unsigned int targetDepth = fusion.mCframeFusedDepthTex[s];
    const unsigned int targetInfo = fusion.mCframeFusionInfoTex[s];

    FusionMeshInput mesh;
    mesh.indexVbos = fusion.mCdepthIndicesVboNum.data();
    mesh.indexCounts = fusion.mCdepthIndexCounts.data();
    mesh.indexTypes = fusion.mCdepthIndexTypes.data();
    // The flags are changed on a copy, so the caller's record stays as it was; the blend below
    // reads flag16 from that record.
    SensorOptions options = sensorOptions;
    options.allowFloatTargets = 0;  // second fusion flag
    options.flag17 = 0;             // third fusion flag

    if (!needsFullFusion(motion, keyframeDistance, force)) {
        options.flag0 = 1;
        // The surface drawn here is the previous fused map, so its discontinuity mask comes from
        // the other set as well. This path sets no depth or weight buffers, which is why the check
        // leaves them out.
        mesh.discontinuityVbos = fusion.mDiscontinuityMaskVboNum[1 - d].data();
        mesh.previousFusedDepth = fusion.mCframeFusedDepthTex[1 - s];
        mesh.previousFusionInfo = fusion.mCframeFusionInfoTex[1 - s];
        requireMeshUploaded(mesh, false);
        fusion.fuseFrame(targetDepth, targetInfo, fusion.mCframeDepthTex, fusion.mCframeMaskTexForFusion, mesh, pose,
                         identityPose(), true, 1, fusion.mCdepthVboFlag, camera, camera, options, range);
        // This has to follow fuseFrame, since it blends into the target that pass has just drawn.
        // The current depth enters here, with the mask of its own set d and the motion weight.
        fusion.blendCurrentFrame(targetDepth, targetInfo, fusion.mCframeDepthTex, fusion.mCframeMaskTexForFusion,
                                 fusion.mDiscontinuityMaskTexture[d], fusion.mFusionWeightsTexture, camera, weight,
                                 halfSize, 1, sensorOptions.flag16, range);
    } else {
        // The frame's own mesh is the only source, so both poses are identity, and the given pose
        // and the blend weight play no part.
        mesh.depthVbos = fusion.mCdepthVboNum.data();
        mesh.fusionWeightVbos = fusion.mFusionWeightsVbos.data();
        mesh.discontinuityVbos = fusion.mDiscontinuityMaskVboNum[d].data();
        requireMeshUploaded(mesh, true);
        fusion.fuseFrame(targetDepth, targetInfo, fusion.mCframeDepthTex, fusion.mCframeMaskTexForFusion, mesh,
                         identityPose(), identityPose(), true, 1, fusion.mCdepthVboFlag, camera, camera, options,
                         range);
    }
    if (fusion.mLiveBlendWeightsTexture == kNoName)
        fusion.setLiveBlendWeights();
}

KeyframeFusionTextureNames createKeyframeFusionTextures(CVD::ImageRef size)
{
    // The key frame makes its own targets the same way; one definition keeps
    // the two from drifting apart.
    KeyframeFusionTextureNames names;
    createKeyFrameFusionTextures(size, names.fusedDepth, names.fusionInfo);
    return names;
}

void downsampleFusionPyramid(AsyncGpuTransferInterface& fusion, unsigned int sourceDepth, unsigned int sourceInfo,
                             int startLevel, CVD::ImageRef size, int levelCount, int firstEncoding,
                             int laterEncoding, float extra, unsigned int* depthNames, unsigned int* infoNames)
{
    // With startLevel 0 and three levels of a 640 x 480 source, the steps read the source,
    // depthNames[1] and depthNames[2] and fill entries 1 to 3. The size handed over is that of the
    // level being read: 640 x 480, 320 x 240, 160 x 120. Both arrays therefore need startLevel +
    // levelCount + 1 entries when information is carried along.
    int level = startLevel;
    for (int i = 0; i < levelCount; ++i) {
        const unsigned int depth = i == 0 ? sourceDepth : depthNames[level];
        // Without a source information texture the information chain is
        // skipped: a scratch name takes what would be its destination.
        unsigned int scratchInfo = kNoName;
        const bool carryInfo = sourceInfo != kNoName;
        const unsigned int info = !carryInfo ? kNoName : (i == 0 ? sourceInfo : infoNames[level]);
        unsigned int* infoTarget = carryInfo ? &infoNames[level + 1] : &scratchInfo;
        fusion.downsampleFusionTexturesOneLevel(depth, info, level, size, i == 0 ? firstEncoding : laterEncoding,
                                                laterEncoding, true, extra, &depthNames[level + 1], infoTarget);
        size = CVD::ImageRef(size.x >> 1, size.y >> 1);
        ++level;
    }
}

void computeNormalsTexture(AsyncGpuTransferInterface& fusion, unsigned int depthTexture, int level, int encoding,
                           BasicCameraHelper& camera, ShaderObject& program, gl_assets::DynamicTextured& quad,
                           unsigned int& normalsTexture)
{
    renderFusedNormals(fusion.mFusedNormalsFBO, depthTexture, level, encoding, camera, program, quad,
                       normalsTexture);
}

void AsyncGpuTransferInterface::computeKeyframeFusionPyramid(KeyFrameGlTextures& keyFrame, BasicCameraHelper& camera,
                                                             int levels, bool fromPackedDepth)
{
    const unsigned int source = fromPackedDepth ? keyFrame.packedDepthLevel0 : keyFrame.fusedDepth;
    // The checks stand before the first draw, so a refused call leaves the record's names
    // unchanged.
    if (mComputeNormals == nullptr || !mComputeNormals->isValid())
        GS_RAISE_INTERNAL_ERROR("computeKeyframeFusionPyramid: the normals program is not loaded",
                                live_fusion_lines::kNoNormalsProgram);
    if (source == kNoName)
        GS_RAISE_INTERNAL_ERROR("computeKeyframeFusionPyramid: the key frame has no source depth",
                                live_fusion_lines::kNoSourceDepth);
    // The last level is written at index `levels`, so kLevels - 1 is the highest count that fits.
    // Zero is accepted and goes straight to the normals.
    if (levels < 0 || levels > KeyFrameGlTextures::kLevels - 1)
        GS_RAISE_INTERNAL_ERROR_DETAIL("computeKeyframeFusionPyramid: level count out of range",
                                       live_fusion_lines::kNoSourceDepth, std::to_string(levels));
    downsampleFusionPyramid(*this, source, keyFrame.fusionInfo, 0, camera.camera->size, levels,
                            fromPackedDepth ? ShadersForCapturing::kDepthComponent : ShadersForCapturing::kNibblePacked,
                            ShadersForCapturing::kDepthComponent, keyFrame.sensorMaxDepth, keyFrame.depthLevels.data(),
                            keyFrame.infoLevels.data());
    // This covers the whole array, not just the levels built now: a level that already had depth
    // gets its normals drawn again, and one without a name is skipped.
    for (int level = 0; level < KeyFrameGlTextures::kLevels; ++level) {
        const auto k = static_cast<std::size_t>(level);
        if (keyFrame.depthLevels[k] != kNoName)
            computeNormalsTexture(*this, keyFrame.depthLevels[k], level, ShadersForCapturing::kDepthComponent, camera,
                                  *mComputeNormals, mQuad, keyFrame.normals[k]);
    }
}
