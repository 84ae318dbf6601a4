#pragma once

#include <cstdint>
#include <vector>

#include "scene/measure/PrimitiveFrames.h"

class Quince;

namespace PrimitiveDetection {

// The pixels xBegin .. xEnd - 1 of one row of the detection level.
struct RowSpan {
    std::int32_t xBegin = 0;
    std::int32_t row = 0;
    std::int32_t xEnd = 0;
};

// One 4-connected region of a key frame's inlier pixels: spans ordered by
// row, then by xBegin, none overlapping or touching another in its row.
struct SpanRegion {
    std::vector<RowSpan> spans;
    bool reached = false;
};

// All regions of one key frame for the primitive being detected.
struct SpanMask {
    std::vector<SpanRegion> regions;
    std::int32_t unreachedCount = 0;

    // Whether a span of some region holds the pixel. Relies on the span order
    // of each region: the walk stops at the first span of a later row.
    bool contains(std::int32_t x, std::int32_t y) const;
};

// Appends to `regions` the key frame's regions of pixels (at pyramidLevel)
// that agree with the plane within extentCriteria (distance and normal), each
// of at least minRegionPixels pixels, unreached.
void collectPlaneSpanMask(const PlaneParameters& plane, Quince& keyFrame, std::vector<SpanRegion>& regions);
// The same for a cylinder; the measured normals must point the way of the
// cylinder's surface normal (towards the axis when inward).
void collectCylinderSpanMask(const CylinderParameters& cylinder, Quince& keyFrame, std::vector<SpanRegion>& regions);

} // namespace PrimitiveDetection
