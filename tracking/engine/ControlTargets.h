#pragma once

// The engine's list of surveyed control targets and the distances between
// them. Only the records and the resets the scene reset needs live here; the
// reader of the target text and the fits come with the control-target work.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct ControlTarget {
    std::array<double, 3> position{};
    std::string name;
    bool isReal = true;
    std::vector<std::int32_t> excludedQuinces;
    float bestDistanceSq = 0.0f;
    std::int32_t matchedQuince = -1;
    std::int32_t matchedObservation = -1;
    std::array<std::uint64_t, 6> reserved{};
    std::int32_t reservedInt = 0;
    std::uint8_t reservedByte = 0;

    // Back to "no match"; position, name, isReal and excludedQuinces stay.
    void resetFit();
};

struct ControlTargetDistance {
    std::int32_t first = 0;
    std::int32_t second = 0;
    float distance = 0.0f;
};

struct ControlTargetList {
    std::vector<ControlTarget> targets;
    std::vector<ControlTargetDistance> distances;
    std::string label;
};
