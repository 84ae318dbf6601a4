#pragma once

// Pieces shared by the scene renderer's key-frame and captured-frame passes:
// the variable keys of its programs, matrices, band plans and the per-grid
// vertex sources.
#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include <cstdint>

#include "gl/GlUtilities.h"
#include "imaging/ImageRef.h"

class BasicCamera;
class BasicCameraHelper;
class ShaderObject;

namespace scene_draw {

// Variable keys of the scene programs beside the standard ones.
enum Key : std::int32_t {
    kConstLinear = 1,
    kConstDepthSource = 2,
    kConstColouring = 3,
    kConstFragmentOutput = 4,
    kConstDepthOffset = 6,
    kConstLogDepth = 7,
    kConstDistance = 26,
    kAttribDepth = 1,
    kAttribRay = 3,
    kAttribVertex = 4,
    kAttribNormal = 5,
    kAttribColour = 6,
    kAttribTexCoord = 8,
    kAttribPixelIndex = 10,
    kUniformPose = 16,
    kUniformProjection = 17,
    kUniformModelView = 18,
    kUniformScreen = 19,
    kUniformHighlighted = 21,
    kUniformColour = 23,
    kUniformColourTexture = 24,
    kUniformDepthTexture = 25,
    kUniformQualityTexture = 26,
    kUniformSelectionTexture = 27,
    kUniformDistanceTexture = 28,
    kUniformPointSize = 35,
    kUniformBackgroundAlpha = 36,
    kUniformPinhole = 40,
    kUniformGridSize = 43,
    kUniformDepthScale = 47,
    kUniformDepthRow = 51,
    kUniformMeasuringPoint = 54,
    kUniformLogNear = 56,
    kUniformLogRange = 57,
    kUniformQualityThreshold = 75,
    kUniformDistanceLimit = 76,
    kUniformMeasured = 85,
};

// Column-major a * b.
GlMatrix4 multiply(const GlMatrix4& a, const GlMatrix4& b);
// Rotation and translation of a similarity; the scale is left out, as the
// key frames' depth is already in the scene's units.
GlMatrix4 rigidMatrix(const TooN::SIM3<double>& pose);
// "uMoCF0Z" = projection * k, "uMoCQ0Z" = k, "uMoFP0Z" = k's third row.
void setPointMatrices(ShaderObject& shader, const GlMatrix4& projection, const GlMatrix4& k);
// Grid size and level pinhole parameters of a pinhole camera.
void setPinholeUniforms(ShaderObject& shader, const BasicCamera& camera, int level, CVD::ImageRef grid);

// Rows of band i of b over h rows: floor(h / b) each, the last the rest.
inline int bandFirstRow(int h, int b, int i) { return i * (h / b); }
inline int bandRows(int h, int b, int i) { return i + 1 < b ? h / b : h - (b - 1) * (h / b); }

// Vertex sources shared by all frames of one grid size: pixel indices for
// pinhole cameras, else the helper's normalised rays and texture coordinates.
struct GridSources {
    const unsigned int* indices = nullptr;
    const std::uint32_t* rays = nullptr;
    const unsigned int* texCoords = nullptr;
};
// False when a source has another band count than `bands`.
bool gatherGridSources(bool linear, CVD::ImageRef grid, int bands, BasicCameraHelper* helper, int level,
                       GridSources& out);
void feedGridSources(ShaderObject& shader, bool linear, const GridSources& sources, int band);

} // namespace scene_draw
