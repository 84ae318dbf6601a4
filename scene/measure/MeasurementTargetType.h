#pragma once

#include <cstdint>

// What an end of a point-to-point measurement is attached to. The values are
// stored in scan files and journals, so they never change; plane and cylinder
// match the annotation kinds of those primitives.
struct MeasurementTargetType {
    enum MeasurementTargetEnum : std::int32_t {
        NONE = 0,
        ANNOTATION = 1,
        PLANE = 2,
        CYLINDER = 3,
        CHESSCORNER = 4,
        APRILTAG = 5,
        CONTROLTARGET = 6,
        PHOTO = 7,
    };
};
