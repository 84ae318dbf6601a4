#pragma once

#include <array>
#include <cstdint>

#include <TooN/se3.h>

#include "render/SceneRenderSettings.h"

class Scene;
class ScenePrimitiveBase;
struct MeasurementPrimitiveReference;

// The pose of the drawn axes for a coordinate-system code: 2 control
// targets, 3 user, 5 auto-detected, 6 design (identity while no design
// alignment is set); any other code the scan origin.
TooN::SE3<double> axesPoseForCode(Scene& scene, int code);

// The decisions of the primitive layer of the scene overlays, apart from GL:
// which plane and cylinder annotations are drawn and in which colour. The
// drawing itself is SceneRenderer::drawPrimitives.

// Hue of a primitive id: h = frac(id * 0.3) in six sectors, opaque.
std::array<float, 4> primitiveHueColour(std::int32_t id);

// How one primitive appears in a frame.
struct PrimitiveAppearance {
    bool drawn = false;
    std::array<float, 4> colour{};
    bool selectedStripes = false;  // referenced by the measurement in progress
    bool measuredStripes = false;  // used by a stored measurement
};

// Makes (or refills) the primitive's three GL buffers from the mesh its
// detection left and frees that mesh; nothing without a pending mesh. Needs
// a current context; drawPrimitives calls it on first draw.
void uploadPendingPrimitiveMesh(ScenePrimitiveBase& primitive);

// kind 2 plane, 3 cylinder. `used`: a stored measurement uses it;
// `inProgress`: the ends of the measurement being placed, which is shown when
// `inProgressVisible`.
PrimitiveAppearance primitiveAppearance(int kind, std::int32_t id, bool annotationVisible, bool used,
                                        const MeasurementPrimitiveReference& firstEnd,
                                        const MeasurementPrimitiveReference& secondEnd, bool inProgressVisible,
                                        const SceneRenderSettings& settings);
