#pragma once

#include <string>

// GLSL sources of the capture programs, kept as text so that the library and
// the scene GL helpers build their programs from one copy. Every stage reads
// its inputs under the identifiers the key tables of the owners register.
namespace capture_glsl {

// Vertex stages shared by the quad programs.
const std::string& texturedQuadVertex();
const std::string& texturedQuadVertex130();
const std::string& colouredTexturedQuadVertex();
const std::string& flatColourVertex();

// Programs with their own vertex stage.
const std::string& infoArVertex();
const std::string& infoArFragment();
const std::string& fusionVertex();
const std::string& fusionFragment();
// Depth of a triangle mesh seen through a distorted camera, as 16-bit red.
const std::string& meshDepthVertex();
const std::string& meshDepthFragment();

// Fragment stages of the quad programs.
const std::string& visArFragment();
const std::string& drawArFragment();
const std::string& fusionVerificationFragment();
const std::string& fusionTransferFragment();
const std::string& fusionBlendCframeFragment();
const std::string& fusionDownsampleFragment();
const std::string& computeDiscMaskFragment();
const std::string& radiationFragment();
const std::string& maskedBackgroundFragment();
const std::string& planeOverlayFragment();
const std::string& relocImagesFragment();
const std::string& unicolorRecoveryFragment();
const std::string& computeNormalsFragment();
const std::string& dilateMaskFragment();
const std::string& downsampleMaskFragment();
const std::string& computeDfFragment();
const std::string& boxFilterFragment130();
const std::string& fillColorFragment();
const std::string& multiCopyFragment();
const std::string& multiCopyTexelFetchFragment130();
const std::string& affineValueMapFragment130();
const std::string& extractChannelFragment130();

// Identifier of each further key the capture programs read. A program that
// lacks an identifier simply gets no location for its key.
struct KeyName {
    const char* identifier;
    int key;
};
extern const KeyName kUniformKeys[];
extern const int kUniformKeyCount;
extern const KeyName kAttributeKeys[];
extern const int kAttributeKeyCount;

} // namespace capture_glsl
