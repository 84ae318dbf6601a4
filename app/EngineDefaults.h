#pragma once

// Defaults that engine subsystems take from process-wide objects built before
// main. The tables never change; the random engine advances with every draw.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "scene/measure/ScaleBarColor.h"
// The detection random engine (primitiveDetectionRng) lives beside the
// detection parameters; this header still brings it to its callers.
#include "scene/measure/PrimitiveDetectionParameters.h"
#include "platform/AprilTags.h"

// Default scale bars of a scene: one bar per AprilTag id pair, the lengths a
// bar may be accepted at (millimetres), and the colours cycled over the bars.
extern const std::vector<std::pair<std::int32_t, std::int32_t>> scaleBarDefaultTargetPairs;
extern const std::vector<float> scaleBarDefaultAcceptedLengths;
extern const std::vector<brunson::ScaleBarColor> scaleBarDefaultColours;

// The AprilTag 36h11 family (36 bits, minimum Hamming distance 11, the 587
// published codes in published order) from which tag detectors are created.
extern const AprilTags::TagCodes aprilTagCodes36h11;

// Outline of the AprilTag renderer: the unit square's corners (0 ... 3), then
// once along the border of the enclosing square of side 3 from (-1, 2).
inline constexpr std::array<std::pair<float, float>, 16> aprilTagOutlinePoints = {{
    {0, 1}, {1, 1}, {1, 0}, {0, 0},
    {-1, 2}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}, {2, -1}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1},
}};
