#pragma once

#include <cstdint>

#include "gl/transfer/AsyncGpuTransferInterface.h"
#include "imaging/ImageRef.h"

class BasicCameraHelper;
class ShaderObject;
namespace gl_assets {
class DynamicTextured;
}

// The live fused surface: the per-frame driver that rebuilds or updates the
// fused map of the current frame, and the key-frame side of fusion (level-0
// textures, the coarser levels and their normals).

namespace live_fusion_lines {
inline constexpr int kNoNormalsProgram = 3071;
inline constexpr int kNoSourceDepth = 3074;
} // namespace live_fusion_lines

// The blend weight of the current frame from its image motion: sqrt(0.1) at
// rest and when fast, 1 at a motion of 0.9. Single precision throughout.
float liveBlendWeight(float motion);

// Whether the frame rebuilds the fused map from its own depth alone: after
// fast motion, a jump in the key-frame graph, or when asked.
bool needsFullFusion(float motion, std::int32_t keyframeDistance, bool force);

// Fuses the current frame with the current sensor's options.
void fuseCurrentFrame(AsyncGpuTransferInterface& fusion, const FusionPose& pose, float motion,
                      std::int32_t keyframeDistance, BasicCameraHelper& camera, bool force);
// The same with the option record given (what the engine's copy holds).
void fuseCurrentFrame(AsyncGpuTransferInterface& fusion, const FusionPose& pose, float motion,
                      std::int32_t keyframeDistance, BasicCameraHelper& camera, bool force,
                      const SensorOptions& sensorOptions);

struct KeyframeFusionTextureNames {
    unsigned int fusedDepth = AsyncGpuTransferInterface::kNoName;
    unsigned int fusionInfo = AsyncGpuTransferInterface::kNoName;
};
// The two level-0 fusion textures of a key frame, storage without data.
KeyframeFusionTextureNames createKeyframeFusionTextures(CVD::ImageRef size);

// Runs the fusion object's one-level downsampling once per level, filling
// depthNames[startLevel + 1 ...] (and infoNames unless sourceInfo is missing).
void downsampleFusionPyramid(AsyncGpuTransferInterface& fusion, unsigned int sourceDepth, unsigned int sourceInfo,
                             int startLevel, CVD::ImageRef size, int levelCount, int firstEncoding,
                             int laterEncoding, float extra, unsigned int* depthNames, unsigned int* infoNames);

// One normals texture of a depth texture at `level`, through the fusion
// object's normals framebuffer.
void computeNormalsTexture(AsyncGpuTransferInterface& fusion, unsigned int depthTexture, int level, int encoding,
                           BasicCameraHelper& camera, ShaderObject& program, gl_assets::DynamicTextured& quad,
                           unsigned int& normalsTexture);
