/*
 * Connects key-frame rendering to the live frame's GPU data and to the depth texture passes.
 * Fusing picks mesh buffers and textures from the live frame's double-buffered sets and hands them
 * to its fuseFrame, while packing, weighting and filtering go to the free functions with adapted
 * arguments. The level builders copy a key frame's texture names out, let them be filled in and
 * store them back. One remembered target links a previous-frame pass to the current-frame pass
 * that follows it.
 */
#include "gl/transfer/KeyFrameRendererPasses.h"

#include <cmath>

#include "core/InternalError.h"
#include "core/globals/GSGlobals.h"
#include "gl/transfer/AsyncGpuTransferInterface.h"
#include "gl/transfer/DepthTexturePasses.h"
#include "gl/transfer/KeyFrameTextureRecord.h"
#include "render/GLSceneHelpers.h"
#include "scene/Quince.h"

namespace {
constexpr int kNoLiveFrame = 3301;
constexpr unsigned kNoName = 0xdeadbeef;
} // namespace

void KeyFrameRendererPasses::fuseFrame(Quince&, unsigned fusedDepthTexture, unsigned fusionInfoTexture,
                                       bool previousFrame, float, float, float scale, float threshold)
{
    if (liveFrame_ == nullptr || liveCamera_ == nullptr)
        GS_RAISE_INTERNAL_ERROR("Key-frame fuse pass without the live frame", kNoLiveFrame);
    AsyncGpuTransferInterface& live = *liveFrame_;
    // The low bit picks the current one of two sets and 1 - s the other: with mFusionSet at 1, a
    // previous-frame pass reads set 0. The discontinuity sets have their own index.
    const std::size_t s = live.mFusionSet & 1u;
    const std::size_t d = live.mDiscontinuitySet & 1u;
    FusionMeshInput mesh;
    mesh.indexVbos = live.mCdepthIndicesVboNum.data();
    mesh.indexCounts = live.mCdepthIndexCounts.data();
    mesh.indexTypes = live.mCdepthIndexTypes.data();
    if (previousFrame) {
        mesh.discontinuityVbos = live.mDiscontinuityMaskVboNum[1 - d].data();
        mesh.previousFusedDepth = live.mCframeFusedDepthTex[1 - s];
        mesh.previousFusionInfo = live.mCframeFusionInfoTex[1 - s];
    } else {
        mesh.depthVbos = live.mCdepthVboNum.data();
        mesh.fusionWeightVbos = live.mFusionWeightsVbos.data();
        mesh.discontinuityVbos = live.mDiscontinuityMaskVboNum[d].data();
    }
    // A new key frame's textures hold no data: the first pass into them
    // clears, the current frame after a previous-frame pass adds to it.
    const bool clear = previousFrame || lastPreviousTarget_ != fusedDepthTexture;
    // Must follow the test above, which needs the old value. For target 7, a previous-frame pass
    // clears and records 7, the next current-frame pass into 7 adds to it and resets the record,
    // and another current-frame pass would clear again.
    lastPreviousTarget_ = previousFrame ? fusedDepthTexture : kNoName;
    // The key frame is made at the live camera's pose: no motion between them.
    const FusionPose identity;
    // The last two float parameters, despite their names, become the near and far ends of the
    // depth range.
    live.fuseFrame(fusedDepthTexture, fusionInfoTexture, live.mCframeDepthTex, live.mCframeMaskTexForFusion, mesh,
                   identity, identity, clear, 0, live.mCdepthVboFlag, *liveCamera_, *liveCamera_,
                   GSGlobals::instance().sensorOptions(), FusionDepthRange{scale, threshold});
}

std::array<float, 2> KeyFrameRendererPasses::depthRange() const
{
    return {1000.0f, GSGlobals::instance().sensorOptions().value12};
}

bool KeyFrameRendererPasses::buildFusionLevelTextures(Quince& keyFrame, int levels, bool)
{
    // Unlike fuseFrame, this also works without a live camera or live frame, falling back to the
    // global camera and the scene helpers.
    BasicCameraHelper& camera = liveCamera_ != nullptr ? *liveCamera_ : GSGlobals::instance().cameraHelper();
    KeyFrameGlTextures textures = keyFrameGlTexturesOf(keyFrame);
    if (liveFrame_ != nullptr)
        liveFrame_->computeKeyframeFusionPyramid(textures, camera, levels, false);
    else
        helpers_.buildKeyframePyramidAndNormals(textures, camera, levels, false);
    // The builders work on a local record, so texture names they create reach the key frame only
    // through this store.
    storeKeyFrameGlTextures(keyFrame, textures);
    return true;
}

// The cut-off is rounded to whole millimetres, 3999.6 becoming 4000; a value that rounds to 0,
// such as 0.4, turns the cut-off off. The :: below is needed, or the call would resolve to this
// member.
void KeyFrameRendererPasses::packFusionDepthTexture(unsigned source, unsigned& packed, int /*sourceKind*/,
                                                    CVD::ImageRef size, float maxDepth)
{
    ::packFusionDepthTexture(source, packed, size, helpers_, static_cast<int>(std::lround(maxDepth)));
}

// The last depth knot sits at spread / 1.2, so a spread of 4800 gives a maximum depth of about
// 4000.
void KeyFrameRendererPasses::renderWeightTexture(unsigned packedDepth, unsigned fusionInfo, unsigned& weights,
                                                 float focusDepth, float spread, CVD::ImageRef size)
{
    ::renderWeightTexture(packedDepth, fusionInfo, weights, focusDepth, spread / 1.2f, size, helpers_);
}

// Mode 1 uses weightTexture with threshold, mode 2 uses maskTexture alone, and other modes raise
// an internal error.
void KeyFrameRendererPasses::applyDepthFilterPass(int mode, unsigned depthTexture, CVD::ImageRef size,
                                                  unsigned weightTexture, float threshold, unsigned maskTexture)
{
    filterDepthTexture(mode, depthTexture, size, weightTexture, threshold, maskTexture, helpers_);
}

void KeyFrameRendererPasses::buildFusedDepthLevels(Quince& keyFrame, const BasicCameraHelper& helper, int levels,
                                                   bool usePackedLevel0)
{
    KeyFrameGlTextures textures = keyFrameGlTexturesOf(keyFrame);
    helpers_.buildKeyframePyramid(textures, helper, levels, usePackedLevel0);
    storeKeyFrameGlTextures(keyFrame, textures);
}
