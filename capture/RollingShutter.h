#pragma once

#include <cstdint>
#include <vector>

#include <TooN/TooN.h>

#include "imaging/Image.h"
#include "imaging/kernels/DepthRegistration.h"

class ThreadPool;
namespace sensors {
class ImuHistory;
}

namespace rolling_shutter_lines {
inline constexpr int kNoHistory = 3311;
inline constexpr int kRaySizes = 3315;
inline constexpr int kSplatSizes = 3420;
inline constexpr int kNegativeShift = 3424;
inline constexpr int kDistortedColourModel = 3188;
inline constexpr int kNoOverrideHelper = 3122;
inline constexpr int kNoOwnHelper = 3160;
} // namespace rolling_shutter_lines

// Exposure timing of one rolling-shutter frame, in microseconds: exposure E,
// readout D and the lead factor F (how far before its timestamp the frame
// started, in units of E + D).
struct RollingShutterTiming {
    std::int64_t exposure = 0;
    std::int64_t readout = 0;
    float leadFactor = 1.0f;
    bool perColumn = false;
};

// The times of a frame: its start, the mid-exposure of its first, middle and
// last line.
struct RollingShutterTimes {
    std::int64_t start = 0;
    std::int64_t first = 0;
    std::int64_t middle = 0;
    std::int64_t last = 0;
};

// The colour camera's timing: the L515's infrared image (sensor 30, stream 4)
// is read column by column over 29 ms, the others row by row over 1.2 frame
// intervals with the reported exposure (20 ms when none above 400 us).
RollingShutterTiming rollingShutterTiming(int sensorUid, int streamType, std::int64_t reportedExposure, int frameRate);

// The line times of a frame with timestamp ts; when the last line lies within
// 10 us of the newest sample (or past it), all move back so that it lies 10 us
// before the newest sample (a 64-bit shift).
RollingShutterTimes rollingShutterTimes(std::int64_t ts, const RollingShutterTiming& timing, std::int64_t newest);

// Rotates a grid of rays from each line's exposure time to the middle line's.
// 0 on success; 10 for an empty history; else the status of the look-up that
// failed (the output then holds nothing useful). A null history or grids of
// different sizes are internal errors. Rows the history cannot answer during
// the row pass keep their uncorrected rays.
int warpRaysForRollingShutter(const CVD::SubImage<RayMapPixel>& rays, sensors::ImuHistory* history,
                              const TooN::Matrix<3, 3, double>& cameraFromGyro, std::int64_t ts,
                              const RollingShutterTiming& timing, CVD::SubImage<RayMapPixel>& output,
                              std::int64_t& midTime);

// Turns the shift between corrected and uncorrected grid rays into a
// per-output-pixel correction of the base map: splatted bilinearly into a
// grid of output >> shift, averaged, added (times 2^shift) to the base map;
// cells no ray reached give (-1, -1).
void splatRayCorrection(const CVD::SubImage<RayMapPixel>& corrected, const CVD::SubImage<RayMapPixel>& uncorrected,
                        const CVD::SubImage<RayMapPixel>& baseMap, const float pinhole[4], int shift,
                        CVD::SubImage<RayMapPixel>& displacement, CVD::SubImage<float>& weights,
                        CVD::SubImage<RayMapPixel>& map);
