#pragma once

#include "imaging/ImageRef.h"

class GLSceneHelpers;

// GPU passes that convert or derive depth textures, drawn with the scene GL
// helpers' programs and unit quad into the framebuffer the caller has bound.
// Depths are millimetres; 0 means no depth.

namespace depth_pass_lines {
inline constexpr int kUnknownFilterType = 3268;
} // namespace depth_pass_lines

// Fused depth in the nibble-packed encoding (scale 8192) into a 16-bit depth
// texture, created when `packedTexture` is missing. Depths above `maxDepth`
// become 0 (no cut-off when maxDepth <= 0). Writes depth only when the caller
// has enabled depth testing.
void packFusionDepthTexture(unsigned int sourceTexture, unsigned int& packedTexture, CVD::ImageRef size,
                            GLSceneHelpers& sceneHelpers, int maxDepth);

// Zeroes depth of `depthTexture`: type 1 where the quality texture's red is
// below `threshold`, type 2 where the selection texture's red is not 1.
// Any other type is an internal error before anything is drawn.
void filterDepthTexture(int type, unsigned int depthTexture, CVD::ImageRef size, unsigned int qualityTexture,
                        float threshold, unsigned int selectionTexture, GLSceneHelpers& sceneHelpers);

// A key frame's per-pixel fusion weight (R8): depth knots at 0, 1/2, 3/4 and
// 1 of `maxDepth` with weights 1, 0.9, 0.3, 0.1, times the fusion confidence
// and a focus factor around `focusDepth`; never below 0.004.
void renderWeightTexture(unsigned int depthTexture, unsigned int infoTexture, unsigned int& weightTexture,
                         float focusDepth, float maxDepth, CVD::ImageRef size, GLSceneHelpers& sceneHelpers);
