#pragma once

#include "scene/QuinceGpuPasses.h"

class AsyncGpuTransferInterface;
class BasicCameraHelper;
class GLSceneHelpers;

// The key frame's texture passes: packing of the RGBA fusion depth, the
// fusion weights and the depth filter (drawn with the scene GL helpers'
// programs), the per-level fused textures, and, when made with the live
// frame's GPU object, the fuse passes of that frame into a new key frame.
// The caller binds the framebuffer the filter and packing passes draw
// through, as for the free pass functions.
class KeyFrameRendererPasses : public KeyFrameFusionRenderer, public DepthFilterRenderer, public FusedLevelBuilder {
public:
    explicit KeyFrameRendererPasses(GLSceneHelpers& helpers) : helpers_(helpers) {}
    // With the live frame (its current depth mesh and fused views) and the
    // live camera the key frames are made from.
    KeyFrameRendererPasses(GLSceneHelpers& helpers, AsyncGpuTransferInterface& liveFrame, BasicCameraHelper& liveCamera)
        : helpers_(helpers), liveFrame_(&liveFrame), liveCamera_(&liveCamera)
    {
    }

    // previousFrame: the live frame's previous fused view, re-read as points,
    // as the first of two passes; else the current depth mesh. The first pass
    // into a target clears it. (scale, threshold) are the fusion's inverse
    // depth scale and conflict threshold.
    void fuseFrame(Quince& keyFrame, unsigned fusedDepthTexture, unsigned fusionInfoTexture, bool previousFrame,
                   float rangeNear, float rangeFar, float scale, float threshold) override;
    // The live fusion's pair: (1000, the sensor's live conflict value).
    std::array<float, 2> depthRange() const override;
    // Coarser fused levels and a normals texture per level (live frame's
    // downsampling when there is one, else the scene helpers').
    bool buildFusionLevelTextures(Quince& keyFrame, int levels, bool flag) override;
    void packFusionDepthTexture(unsigned source, unsigned& packed, int sourceKind, CVD::ImageRef size,
                                float maxDepth) override;
    // The weight program spreads its focus factor and places its depth knots
    // by the sensor range; the key frame hands over 1.2 x that range.
    void renderWeightTexture(unsigned packedDepth, unsigned fusionInfo, unsigned& weights, float focusDepth,
                             float spread, CVD::ImageRef size) override;
    void applyDepthFilterPass(int mode, unsigned depthTexture, CVD::ImageRef size, unsigned weightTexture,
                              float threshold, unsigned maskTexture) override;
    // Levels 1 to `levels` of fused depth and information from the packed
    // (or the RGBA) level 0, handed back to the key frame.
    void buildFusedDepthLevels(Quince& keyFrame, const BasicCameraHelper& helper, int levels,
                               bool usePackedLevel0) override;

private:
    GLSceneHelpers& helpers_;
    AsyncGpuTransferInterface* liveFrame_ = nullptr;
    BasicCameraHelper* liveCamera_ = nullptr;
    unsigned lastPreviousTarget_ = 0xdeadbeef;
};
