#pragma once

#include <array>

// p' = rotation x p + translation, the rotation row-major.
struct RigidTransform {
    std::array<double, 9> rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::array<double, 3> translation{};
};
