#pragma once

#include <TooN/TooN.h>
#include <TooN/se3.h>

#include <array>
#include <utility>
#include <cstdint>

#include "testsupport/synthetic/SyntheticScene.h"

namespace synthetic {

// Standard gravity, pointing down the world's z axis.
inline constexpr double kGravity = 9.80665;

// How the camera looks while it walks along the corridor.
enum class CorridorView {
    // Ahead, along the corridor, turning towards one wall or the other: its
    // far part lies beyond a depth camera's range.
    Ahead,
    // As one scans a corridor to measure it: ahead and down at the floor
    // before the feet, both long walls at the view's sides, panning a little
    // to either side and back within one period (periodSeconds, see below),
    // so that what it sees lies within a depth camera's range all the time.
    BothWalls,
};

// A smooth, seeded hand-held camera path through a scene: the camera wanders
// around the scene's view centre (in the room) or circles the table (table
// top) while looking at a drifting target, with a little roll. The whole path
// is slowed uniformly until it moves at most kMaxMetresPerSecond and turns at
// most kMaxDegreesPerSecond, i.e. 15 mm and 1 degree per frame at 30 fps.
//
// In the studio the path is closed instead: the camera sways sideways, up and
// down and towards the far wall while panning and tilting with the sway, and
// is back where it started, moving as it started, after one period. A
// sequence of one period played in a loop therefore never jumps. Rather than
// slowing down (which would stretch the period), a sweep too fast for the
// limits is made smaller.
//
// In the corridor the camera walks along the corridor's length, back and
// forth over a long period, with a swaying gait, looking as its
// CorridorView says.
//
// A speed factor runs the path faster (or slower) by scaling its time base
// after the limits were applied: the camera passes through the same poses,
// the pose at time t with factor f being the pose at time f t with factor 1
// on a path f times as long (the studio's period being path time). Factors above 1 leave the hand-held limits.
class SyntheticCameraPath {
public:
    static constexpr double kMaxMetresPerSecond = 0.45 * 0.95;
    static constexpr double kMaxDegreesPerSecond = 30.0 * 0.95;

    // periodSeconds: the studio sweep's period in path time, and that of
    // the pan of the corridor's view that holds both walls (<= 0: the
    // duration); the other paths do not repeat and ignore it.
    // durationSeconds is sequence time; speed is the speed factor (> 0).
    SyntheticCameraPath(const SyntheticScene& scene, std::uint64_t seed, double durationSeconds,
                        double periodSeconds = 0.0, double speed = 1.0,
                        CorridorView corridorView = CorridorView::Ahead);

    // Camera to world at time t (seconds); camera axes x right, y down, z forward.
    TooN::SE3<double> cameraToWorld(double t) const;
    // What a gyroscope on the camera reads: angular velocity in the camera
    // frame, rad/s.
    TooN::Vector<3, double> angularVelocity(double t) const;
    // What an accelerometer on the camera reads: acceleration minus gravity,
    // in the camera frame, m/s^2 (at rest it reads +9.81 along world up).
    TooN::Vector<3, double> specificForce(double t) const;

    double timeScale() const { return timeScale_; }
    double speed() const { return speed_; }
    // The studio sweep's period, seconds of path time (sequence time times
    // the speed factor); 0 for paths that do not repeat.
    double period() const { return sweepPeriod_; }
    double sweepSize() const { return sweepSize_; }

private:
    struct Wave {
        double amplitude = 0.0;
        double frequency = 0.0; // Hz
        double phase = 0.0;
    };
    using Waves = std::array<Wave, 3>;

    TooN::Vector<3, double> position(double t) const;
    TooN::Vector<3, double> target(double t) const;
    double roll(double t) const;
    static double sum(const Waves& waves, double t);
    // The pose at path time s, before slowing down.
    TooN::SE3<double> poseAtPathTime(double s) const;
    TooN::SE3<double> sweepPose(double s) const;
    TooN::SE3<double> walkPose(double s) const;
    // Fastest motion and turn (m/s, rad/s) of the unslowed path over [0, span].
    std::pair<double, double> fastestMotion(double span) const;

    SceneKind kind_;
    TooN::Vector<3, double> centre_;
    TooN::Vector<3, double> lookTarget_;
    std::array<Waves, 3> positionWaves_;
    std::array<Waves, 3> targetWaves_;
    Waves rollWaves_;
    double orbitStart_ = 0.0;
    CorridorView corridorView_ = CorridorView::Ahead;
    // The period of the pan of the view that holds both walls (path time).
    double panSeconds_ = 0.0;
    double timeScale_ = 1.0;
    double speed_ = 1.0;
    double sweepPeriod_ = 0.0;
    double sweepSize_ = 1.0;                 // amplitude factor of the sweep
    std::array<double, 2> sweepPhases_ = {}; // forward, roll
};

} // namespace synthetic
