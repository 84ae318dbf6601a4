#pragma once

#include <array>
#include <cstdint>

// An AprilTag seen while scanning, with its corners and centre in the key
// frame's camera coordinates (millimetres, z = depth). Plain data: the key
// frame keeps these by tag id, and the scan file stores them field by field.
struct ScanningAprilTag {
    using Point = std::array<float, 3>;

    std::int32_t tagID = -1;
    std::array<Point, 4> corners{};
    Point center{};
    bool valid = true;
    // Five groups of three points that the tracking engine fills; kept and
    // copied as a whole.
    std::array<std::array<Point, 3>, 5> trackingPoints{};
    std::int32_t spare = 0;
    std::int32_t targetIndex = -1;

    bool operator==(const ScanningAprilTag&) const = default;
};
