#include "gl/transfer/KeyFrameRendererPasses.h"

#include <cmath>

#include "core/InternalError.h"
#include "gl/transfer/DepthTexturePasses.h"

namespace {
constexpr int kNoFusePass = 3301;
} // namespace

void KeyFrameRendererPasses::fuseFrame(Quince&, unsigned, unsigned, bool, float, float, float, float)
{
    GS_RAISE_INTERNAL_ERROR("Key-frame fuse pass belongs to the live overlay renderer", kNoFusePass);
}

std::array<float, 2> KeyFrameRendererPasses::depthRange() const
{
    GS_RAISE_INTERNAL_ERROR("Key-frame fuse pass belongs to the live overlay renderer", kNoFusePass);
}

bool KeyFrameRendererPasses::buildFusionLevelTextures(Quince&, int, bool)
{
    GS_RAISE_INTERNAL_ERROR("Key-frame fusion levels belong to the live overlay renderer", kNoFusePass);
}

void KeyFrameRendererPasses::packFusionDepthTexture(unsigned source, unsigned& packed, int /*sourceKind*/,
                                                    CVD::ImageRef size, float maxDepth)
{
    ::packFusionDepthTexture(source, packed, size, helpers_, static_cast<int>(std::lround(maxDepth)));
}

void KeyFrameRendererPasses::renderWeightTexture(unsigned packedDepth, unsigned fusionInfo, unsigned& weights,
                                                 float focusDepth, float spread, CVD::ImageRef size)
{
    ::renderWeightTexture(packedDepth, fusionInfo, weights, focusDepth, spread / 1.2f, size, helpers_);
}

void KeyFrameRendererPasses::applyDepthFilterPass(int mode, unsigned depthTexture, CVD::ImageRef size,
                                                  unsigned weightTexture, float threshold, unsigned maskTexture)
{
    filterDepthTexture(mode, depthTexture, size, weightTexture, threshold, maskTexture, helpers_);
}
