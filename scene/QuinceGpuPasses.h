#pragma once

#include <array>

#include "imaging/ImageRef.h"

class Quince;
class BasicCameraHelper;
class PyramidResources;

// The shader passes a key frame drives on its textures belong to the
// renderers, which sit above scene/. A key frame reaches each through the
// small interface of the renderer argument it is handed; the renderers (or
// tests, with stand-ins that write known textures) implement them. Every call
// runs on the thread whose GL context is current.

// The fusion renderer: fuse passes into a key frame's fusion targets, their
// per-level copies, the packing of the RGBA fusion depth and the weights.
class KeyFrameFusionRenderer {
public:
    virtual ~KeyFrameFusionRenderer() = default;

    // One fuse pass of the renderer's current frame (previousFrame: the other
    // half of its double-buffered frame data) into the two fusion targets.
    // The depth range values count only when the caller hands them over
    // (else 0); (scale, threshold) is (1000, 0.03) for key frames.
    virtual void fuseFrame(Quince& keyFrame, unsigned fusedDepthTexture, unsigned fusionInfoTexture,
                           bool previousFrame, float rangeNear, float rangeFar, float scale, float threshold) = 0;
    // The renderer's two depth-range values for the first of two fuse passes.
    virtual std::array<float, 2> depthRange() const = 0;
    // Downsamples fused depth and fusion information into the key frame's
    // per-level textures for `levels` levels; returns the renderer's result.
    virtual bool buildFusionLevelTextures(Quince& keyFrame, int levels, bool flag) = 0;
    // RGBA fusion depth into a 16-bit depth texture, created when `packed` is
    // missing (0xdeadbeef); maxDepth 0 means no cut-off.
    virtual void packFusionDepthTexture(unsigned source, unsigned& packed, int sourceKind, CVD::ImageRef size,
                                        float maxDepth) = 0;
    // Fusion weights (R8, created at `size` when `weights` is missing).
    virtual void renderWeightTexture(unsigned packedDepth, unsigned fusionInfo, unsigned& weights, float focusDepth,
                                     float spread, CVD::ImageRef size) = 0;
};

// The depth-filter pass: mode 1 zeroes depth where `weightTexture` is below
// the threshold, mode 2 where `maskTexture` is not exactly 1.0.
class DepthFilterRenderer {
public:
    virtual ~DepthFilterRenderer() = default;
    virtual void applyDepthFilterPass(int mode, unsigned depthTexture, CVD::ImageRef size, unsigned weightTexture,
                                      float threshold, unsigned maskTexture) = 0;
};

// The frustum-selection program. The key frame has bound the fused depth on
// unit 0, the unprojection on unit 1, the mask copy on unit 2, and attached
// the mask as colour attachment 0 with the viewport at its size.
struct FrustumSelectionUniforms {
    std::array<float, 16> keyFrameToSelection{};  // column order
    std::array<float, 16> projection{};           // column order
    std::array<float, 4> frustumRect{};           // min y, max y, min x, max x (NDC)
    bool select = true;
    bool invert = false;
};

class FrustumSelectionRenderer {
public:
    virtual ~FrustumSelectionRenderer() = default;
    // Sets the uniforms (samplers 0, 1, 2) and draws a full-viewport quad.
    virtual void drawFrustumSelection(const FrustumSelectionUniforms& uniforms, CVD::ImageRef size) = 0;
};

// The fused-level builder: per-level fused depth and fusion-information
// textures of levels 1 to `levels` from the packed fused depth.
class FusedLevelBuilder {
public:
    virtual ~FusedLevelBuilder() = default;
    virtual void buildFusedDepthLevels(Quince& keyFrame, const BasicCameraHelper& helper, int levels,
                                       bool usePackedLevel0) = 0;
};
