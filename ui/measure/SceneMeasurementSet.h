#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// What an end of a measurement is attached to: a primitive of a kind (2 plane,
// 3 cylinder; 0 none) and its id.
struct MeasurementPrimitiveReference {
    std::int32_t kind = 0;
    std::int32_t id = -1;
};

// A point-to-point measurement of a scan: its ends in scan coordinates, the
// auxiliary ends it shows instead when they are in use, and the display state
// the scene view reads (visibility, and per end whether its label is hidden
// behind the surface and whether that just changed).
struct SceneMeasurementPointToPoint {
    bool visible = true;
    std::int32_t numPoints = 0;
    std::array<float, 3> start{};
    std::array<float, 3> end{};
    std::array<float, 3> auxiliaryStart{};
    std::array<float, 3> auxiliaryEnd{};
    bool usesAuxiliaryPoints = false;
    std::array<bool, 2> endHidden{false, false};
    std::array<bool, 2> endChanged{false, false};
    std::array<MeasurementPrimitiveReference, 2> primitives{};

    const std::array<float, 3>& endPoint(int index) const { return index == 0 ? start : end; }
};

// The point-to-point measurements of a scan: the one being placed with the
// point currently under the cursor, the finished ones, and which of them is
// selected (-1 = none).
struct SceneMeasurementSet {
    SceneMeasurementPointToPoint inProgress;
    std::array<float, 3> currentPoint{};
    std::vector<std::shared_ptr<SceneMeasurementPointToPoint>> measurements;
    int selectedIndex = -1;
};
