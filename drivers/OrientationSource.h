#pragma once

#include <array>
#include <cstdint>

// A device pose as the tracking engine consumes it: p' = scale x rotation x p
// + translation, the rotation row-major.
struct OrientationPose {
    std::array<double, 9> rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::array<double, 3> translation{};
    double scale = 1.0;
};

// Answers the device orientation at a time stamp (an IMU history behind the
// tracking engine). Result codes: 0 success, 1 too little history, 3 no
// bracketing samples, negative: the distance in microseconds outside the
// history.
class OrientationSource {
public:
    virtual ~OrientationSource() = default;

    // `flags` is 0 for every caller of this program.
    virtual std::int32_t orientationAt(std::int64_t timestampUs, int flags, OrientationPose& out) = 0;

    // The source's own alignment, which a caller composes with an answer
    // of code 1.
    std::array<double, 9> rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::array<double, 3> offset{};
    double scale = 1.0;
};
