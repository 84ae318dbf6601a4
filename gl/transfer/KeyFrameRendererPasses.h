#pragma once

#include "scene/QuinceGpuPasses.h"

class GLSceneHelpers;

// The key frame's texture passes drawn with the scene GL helpers' programs:
// packing of the RGBA fusion depth, the fusion weights and the depth filter.
// The caller binds the framebuffer the passes draw through, as for the free
// pass functions. The fuse pass and the per-level fusion textures belong to
// the live overlay renderer; this adapter does not draw them and raises an
// internal error when asked to.
class KeyFrameRendererPasses : public KeyFrameFusionRenderer, public DepthFilterRenderer {
public:
    explicit KeyFrameRendererPasses(GLSceneHelpers& helpers) : helpers_(helpers) {}

    void fuseFrame(Quince& keyFrame, unsigned fusedDepthTexture, unsigned fusionInfoTexture, bool previousFrame,
                   float rangeNear, float rangeFar, float scale, float threshold) override;
    std::array<float, 2> depthRange() const override;
    bool buildFusionLevelTextures(Quince& keyFrame, int levels, bool flag) override;
    void packFusionDepthTexture(unsigned source, unsigned& packed, int sourceKind, CVD::ImageRef size,
                                float maxDepth) override;
    // The weight program spreads its focus factor and places its depth knots
    // by the sensor range; the key frame hands over 1.2 x that range.
    void renderWeightTexture(unsigned packedDepth, unsigned fusionInfo, unsigned& weights, float focusDepth,
                             float spread, CVD::ImageRef size) override;
    void applyDepthFilterPass(int mode, unsigned depthTexture, CVD::ImageRef size, unsigned weightTexture,
                              float threshold, unsigned maskTexture) override;

private:
    GLSceneHelpers& helpers_;
};
