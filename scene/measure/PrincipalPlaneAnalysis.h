#pragma once

#include <cstdint>
#include <vector>

#include <TooN/sim3.h>

// Result of the principal-plane analysis of a scan. While planes are present
// the pose is the scan's auto-detected coordinate system; the two extra
// groups of three floats only mean something then.
struct PrincipalPlaneAnalysis {
    struct Plane {
        float values[4] = {0, 0, 0, 0};
        std::uint32_t word = 0;
    };

    std::vector<Plane> planes;
    TooN::SIM3<double> pose;
    float groupA[3] = {0, 0, 0};
    float groupB[3] = {0, 0, 0};

    bool hasPlanes() const { return !planes.empty(); }
    void reset() { *this = PrincipalPlaneAnalysis{}; }
};
