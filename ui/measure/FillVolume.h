#pragma once

#include <array>
#include <vector>

#include <TooN/sim3.h>

// Fill-volume measurement state of a scan: the outline of the base (points in
// the frame of the volume's plane, drawn from 3 points on), the second (top)
// outline in scan coordinates, and the plane frame as a similarity into scan
// coordinates. The volume computation arrives with the measurement tools.
class FillVolume {
public:
    FillVolume() = default;

    std::vector<std::array<float, 3>> outline;
    std::vector<std::array<float, 3>> topOutline;
    TooN::SIM3<double> planeFrame;
};
