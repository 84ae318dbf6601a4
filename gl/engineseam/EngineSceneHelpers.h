#pragma once

// The engine's scene-wide GL helpers made from the scene GL helpers of the
// renderer: the long-term framebuffer, the key-frame fusion and depth-filter
// passes with the per-level fused depth of a key frame, and the
// frustum-selection pass over the "FrustumSelection" program.

#include <memory>

#include "render/GLSceneHelpers.h"
#include "scene/QuinceGpuPasses.h"
#include "tracking/engine/EngineSeams.h"

// Draws a key frame's selection mask with the helpers' "FrustumSelection"
// program; the key frame has bound its inputs and attached the mask.
class FrustumSelectionPass : public FrustumSelectionRenderer {
public:
    explicit FrustumSelectionPass(GLSceneHelpers& helpers) : helpers_(helpers) {}
    void drawFrustumSelection(const FrustumSelectionUniforms& uniforms, CVD::ImageRef size) override;

private:
    GLSceneHelpers& helpers_;
};

// Made in the current GL context; its GL resources go with releaseGlResources
// on the same thread (the destructor only queues them).
std::shared_ptr<engine::GLSceneHelpers> makeEngineSceneHelpers();
// Installs makeEngineSceneHelpers as the engine's maker of scene helpers.
void installEngineSceneHelpers();
