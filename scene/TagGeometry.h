#pragma once

#include <TooN/TooN.h>

#include "scene/ScanningAprilTag.h"

// The point that stands for a tag: its stored centre, or the mean of its four
// corners when no centre was stored (a centre at the camera origin).
inline TooN::Vector<3, float> effectiveCentre(const ScanningAprilTag& tag)
{
    TooN::Vector<3, float> c = TooN::makeVector(tag.center[0], tag.center[1], tag.center[2]);
    if (c * c >= 0.001f)
        return c;
    c = TooN::Zeros;
    for (const auto& corner : tag.corners)
        c += TooN::makeVector(corner[0], corner[1], corner[2]);
    return c / 4.0f;
}
