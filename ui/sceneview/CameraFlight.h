#pragma once

// One smooth camera move of the scene view: from the view's pose, orbit
// distance and orthographic blend to a target, eased on an S-curve over a
// requested time. The view advances it once per rendered frame; each step
// takes the moment its frame is expected on screen (now plus the smoothed
// step interval), so a slow or uneven frame rate keeps the move's duration.

#include <cstdint>
#include <functional>

#include <TooN/TooN.h>
#include <TooN/se3.h>

// Monotonic milliseconds; tests pass their own.
using FlightClock = std::function<std::int64_t()>;
FlightClock monotonicFlightClock();

class CameraFlight {
public:
    explicit CameraFlight(FlightClock clock = monotonicFlightClock());

    // Starts a move. A flight already under way is an internal error. A
    // negative duration is taken as 0: the first step lands on the target
    // (otherwise the move would never end and the view would stay blocked).
    void begin(const TooN::SE3<double>& startPose, double startDistance, float startBlend,
               const TooN::SE3<double>& targetPose, double targetDistance, float targetBlend,
               std::int64_t durationMs);
    // One step; the step that reaches the end holds the exact target and
    // ends the flight. Without a flight an internal error.
    void advance();

    bool active() const { return active_; }
    bool stepping() const { return stepping_; }
    const TooN::SE3<double>& currentPose() const { return currentPose_; }
    double currentDistance() const { return currentDistance_; }
    float currentBlend() const { return currentBlend_; }
    std::int64_t frameIntervalMs() const { return frameIntervalMs_; }
    std::int64_t durationMs() const { return durationMs_; }

    // The eased progress for u in [0, 1]: 0 at 0, 1/2 at 1/2, 1 at 1.
    static double easing(double u);

private:
    FlightClock clock_;
    TooN::SE3<double> startPose_;
    double startDistance_ = 0.0;
    float startBlend_ = 0.0f;
    TooN::Vector<6> motion_ = TooN::Zeros;
    double distanceDelta_ = 0.0;
    float blendDelta_ = 0.0f;
    TooN::SE3<double> targetPose_;
    double targetDistance_ = 0.0;
    float targetBlend_ = 0.0f;
    std::int64_t startTimeMs_ = 0;
    std::int64_t lastStepTimeMs_ = 0;
    std::int64_t frameIntervalMs_ = 10;
    std::int64_t durationMs_ = 1000;
    bool firstStepPending_ = false;
    bool active_ = false;
    bool stepping_ = false;
    TooN::SE3<double> currentPose_;
    double currentDistance_ = 0.0;
    float currentBlend_ = 0.0f;
};
