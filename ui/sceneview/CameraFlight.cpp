/*
 * Moves the camera from one view to another along a single rigid motion, with orbit distance and
 * blend following the same eased progress. begin() stores the start, the target and the
 * differences; each advance() reads the clock, predicts when its frame will be shown and works out
 * the current values from the start, so rounding does not build up from step to step.
 */
#include "ui/sceneview/CameraFlight.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/InternalError.h"

namespace {

constexpr int kFlightWhileFlyingLine = 1201;
constexpr int kStepWithoutFlightLine = 1202;

// The turn part of a motion taken the short way round, so that the camera
// never spins more than half a turn.
void wrapRotationAngle(TooN::Vector<6>& motion)
{
    // The last three components are the rotation vector, whose length is the angle. An angle of
    // 3.5 becomes 3.5 - 6.283 = -2.783, and the negative factor below turns the camera the other
    // way.
    TooN::Vector<3> rotation = motion.slice<3, 3>();
    const double angle = TooN::norm(rotation);
    double wrapped = angle;
    while (wrapped > M_PI)
        wrapped -= 2.0 * M_PI;
    while (wrapped < -M_PI)
        wrapped += 2.0 * M_PI;
    // Near zero the division would blow up, and so small a turn needs no wrapping.
    if (std::abs(angle) > 1e-6)
        motion.slice<3, 3>() = rotation * (wrapped / angle);
}

} // namespace

FlightClock monotonicFlightClock()
{
    return [] {
        // The steady clock does not jump when the system time is changed. Its starting point is
        // arbitrary, so only differences between readings mean anything.
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
}

CameraFlight::CameraFlight(FlightClock clock) : clock_(std::move(clock)) {}

double CameraFlight::easing(double u)
{
    // The ends exactly: the logistic form misses 0 by a rounding step.
    if (u <= 0.0)
        return 0.0;
    if (u >= 1.0)
        return 1.0;
    // Stretches the logistic curve to reach its ends. K is about -0.995, twice the curve's offset
    // from 1/2 at u = 1, so the quotient there is 1/2 and the result 1; at u = 1/2 the quotient is
    // 0.
    static const double K = 2.0 / (std::exp(6.0) + 1.0) - 1.0;
    return (1.0 / (std::exp(6.0 * (2.0 * u - 1.0)) + 1.0) - 0.5) / K + 0.5;
}

void CameraFlight::begin(const TooN::SE3<double>& startPose, double startDistance, float startBlend,
                         const TooN::SE3<double>& targetPose, double targetDistance, float targetBlend,
                         std::int64_t durationMs)
{
    if (active_ || stepping_)
        GS_RAISE_INTERNAL_ERROR("A camera flight was begun while another one is under way", kFlightWhileFlyingLine);
    startPose_ = startPose;
    startDistance_ = startDistance;
    startBlend_ = startBlend;
    durationMs_ = std::max<std::int64_t>(durationMs, 0);
    // The motion applies on the left of the start pose, and advance() must multiply in the same
    // order to arrive at the target.
    motion_ = (targetPose * startPose.inverse()).ln();
    wrapRotationAngle(motion_);
    targetPose_ = targetPose;
    targetDistance_ = targetDistance;
    targetBlend_ = targetBlend;
    distanceDelta_ = targetDistance - startDistance;
    blendDelta_ = targetBlend - startBlend;
    // The clock starts at the first step, not here, so a delay before the first frame takes
    // nothing from the move.
    firstStepPending_ = true;
    active_ = true;
    stepping_ = false;
}

void CameraFlight::advance()
{
    if (!active_)
        GS_RAISE_INTERNAL_ERROR("A camera flight step without a flight", kStepWithoutFlightLine);
    const std::int64_t now = clock_();
    if (firstStepPending_) {
        firstStepPending_ = false;
        stepping_ = true;
        startTimeMs_ = now;
        // There is no earlier step to measure from, so the smoothed interval of the last flight,
        // or the initial 10 ms, is fed back in.
        frameIntervalMs_ = (std::max<std::int64_t>(frameIntervalMs_, 1) + 9 * frameIntervalMs_) / 10;
    } else {
        // One tenth new, nine tenths old: an interval of 10 and a gap of 30 ms give (30 + 90) / 10
        // = 12. The lower bound of 1 keeps the integer average from sinking to 0.
        frameIntervalMs_ = (std::max<std::int64_t>(now - lastStepTimeMs_, 1) + 9 * frameIntervalMs_) / 10;
    }
    // A duration of 0 would divide by zero, so it counts as finished at once.
    const double u = durationMs_ <= 0
                         ? 1.0
                         : std::clamp(double(now + frameIntervalMs_ - startTimeMs_) / double(durationMs_), 0.0, 1.0);
    // The last step lands on the target itself, free of rounding in the
    // exponential.
    const double s = u >= 1.0 ? 1.0 : easing(u);
    lastStepTimeMs_ = now;
    if (s >= 1.0) {
        currentPose_ = targetPose_;
        currentDistance_ = targetDistance_;
        currentBlend_ = targetBlend_;
        active_ = false;
        stepping_ = false;
        return;
    }
    currentPose_ = TooN::SE3<double>::exp(s * motion_) * startPose_;
    currentDistance_ = startDistance_ + s * distanceDelta_;
    currentBlend_ = static_cast<float>(double(startBlend_) + s * double(blendDelta_));
}
