#include "testsupport/synthetic/SyntheticCameraPath.h"

#include <TooN/so3.h>

#include <algorithm>
#include <cmath>

#include "testsupport/synthetic/NormalSampler.h"

namespace synthetic {
namespace {

constexpr double kPi = 3.14159265358979323846;

TooN::SO3<double> lookAt(const TooN::Vector<3, double>& from, const TooN::Vector<3, double>& to, double roll)
{
    const TooN::Vector<3, double> forward = TooN::unit(to - from);
    const TooN::Vector<3, double> up = TooN::makeVector(0.0, 0.0, 1.0);
    const TooN::Vector<3, double> right = TooN::unit(forward ^ up);
    const TooN::Vector<3, double> down = forward ^ right;
    TooN::Matrix<3, 3, double> m;
    m.T()[0] = right;
    m.T()[1] = down;
    m.T()[2] = forward;
    return TooN::SO3<double>(m) * TooN::SO3<double>::exp(TooN::makeVector(0.0, 0.0, roll));
}

// The studio sweep at full size: sideways, up and forward sway (metres), pan
// and tilt (degrees), roll (degrees). Sized for a five-second period (the
// default sequence's): a frame processed every 66 ms (every other frame at
// 30 fps) still lies within the tracker's reach of the previous one, while
// one period shows about five distinct views of the room. Longer periods
// sweep the same views more slowly.
constexpr double kSweepSideways = 0.22;
constexpr double kSweepHeight = 0.09;
constexpr double kSweepForward = 0.045;
constexpr double kSweepPan = 16.5;
constexpr double kSweepTilt = 9.0;
constexpr double kSweepRoll = 3.0;

// The corridor's view that holds both long walls (degrees): how far it looks
// down at the floor ahead, and its pan to either side of the corridor's axis.
// A depth camera that stops at 2.8 m, held at 1.5 m, sees the floor ahead of
// it out to about 2.3 m, and the walls beside that stretch of floor; looking
// 38 degrees down, about 15 % of the view lies beyond the cut, and each wall
// fills 10-20 % of it as long as the view stays within about 15 degrees of
// the axis (beyond 20 degrees the wall it turns from leaves the view). A
// level view, looking along the corridor, would see beyond the cut in nearly
// half of its pixels: too little depth to map.
constexpr double kBothWallsTilt = 38.0;
constexpr double kBothWallsPan = 15.0;
// Its walk to and fro along the corridor (seconds for the whole period,
// before the path is slowed to the hand-held limits): the view keeps most of
// what it saw, so only walking on makes it new enough for key frames.
constexpr double kBothWallsWalkPeriod = 25.0;

} // namespace

SyntheticCameraPath::SyntheticCameraPath(const SyntheticScene& scene, std::uint64_t seed, double durationSeconds,
                                         double periodSeconds, double speed, CorridorView corridorView)
    : kind_(scene.kind()), centre_(scene.viewCentre()), lookTarget_(scene.lookTarget()),
      corridorView_(corridorView), panSeconds_(periodSeconds > 0.0 ? periodSeconds : std::max(durationSeconds, 1.0)),
      speed_(speed)
{
    NormalSampler random(mixSeed(seed, 0x5eed9a7bULL));
    auto makeWaves = [&](double amplitude) {
        Waves waves;
        for (std::size_t k = 0; k < waves.size(); ++k) {
            waves[k].amplitude = amplitude * (0.5 + 0.5 * random.uniform()) / static_cast<double>(k + 1);
            waves[k].frequency = (0.08 + 0.12 * random.uniform()) * static_cast<double>(k + 1);
            waves[k].phase = 2.0 * kPi * random.uniform();
        }
        return waves;
    };
    const bool room = kind_ == SceneKind::Room;
    const bool corridor = kind_ == SceneKind::Corridor;
    for (int axis = 0; axis < 3; ++axis) {
        // The corridor's gait sways sideways and bobs a little; its view
        // swings between the walls (y) and up and down (z).
        const double sway = corridor ? (axis == 1 ? 0.15 : 0.05) : (room ? (axis == 2 ? 0.12 : 0.3) : 0.05);
        const double swing = corridor ? (axis == 0 ? 0.0 : (axis == 1 ? 0.7 : 0.3))
                                      : (room ? (axis == 2 ? 0.25 : 0.9) : 0.06);
        positionWaves_[static_cast<std::size_t>(axis)] = makeWaves(sway);
        targetWaves_[static_cast<std::size_t>(axis)] = makeWaves(swing);
    }
    rollWaves_ = makeWaves(5.0 * kPi / 180.0);
    orbitStart_ = 2.0 * kPi * random.uniform();

    const double limitTurn = kMaxDegreesPerSecond * kPi / 180.0;
    if (kind_ == SceneKind::Studio) {
        // The period is path time: a speed factor sweeps it faster (factor 2
        // goes round twice in a sequence of one period at factor 1).
        sweepPeriod_ = periodSeconds > 0.0 ? periodSeconds : std::max(durationSeconds, 1.0);
        for (double& phase : sweepPhases_)
            phase = 2.0 * kPi * random.uniform();
        // Speeds grow with the sweep's size: shrink it until one period
        // respects the limits. Motion and turn are nearly proportional to the
        // size, so one correction (with a little margin) suffices.
        const auto [fastest, fastestTurn] = fastestMotion(sweepPeriod_);
        sweepSize_ = std::min({1.0, 0.98 * kMaxMetresPerSecond / fastest, 0.98 * limitTurn / fastestTurn});
        return;
    }

    // Slow the path down until its fastest moment respects the limits.
    // Sampling the unscaled path over the whole duration times the speed
    // factor covers every part the slowed path can reach; a path f times as
    // long at factor 1 samples the same span, so both are slowed alike.
    const auto [fastest, fastestTurn] = fastestMotion(durationSeconds * speed_);
    timeScale_ = 1.0;
    if (fastest > kMaxMetresPerSecond)
        timeScale_ = std::min(timeScale_, kMaxMetresPerSecond / fastest);
    if (fastestTurn > limitTurn)
        timeScale_ = std::min(timeScale_, limitTurn / fastestTurn);
}

std::pair<double, double> SyntheticCameraPath::fastestMotion(double span) const
{
    const double step = 1e-3;
    double fastest = 0.0, fastestTurn = 0.0;
    TooN::SE3<double> previous = poseAtPathTime(0.0);
    for (double s = step; s <= span + step; s += step) {
        const TooN::SE3<double> now = poseAtPathTime(s);
        fastest = std::max(fastest, TooN::norm(now.get_translation() - previous.get_translation()) / step);
        const TooN::SO3<double> turn = previous.get_rotation().inverse() * now.get_rotation();
        fastestTurn = std::max(fastestTurn, TooN::norm(turn.ln()) / step);
        previous = now;
    }
    return {fastest, fastestTurn};
}

double SyntheticCameraPath::sum(const Waves& waves, double t)
{
    double value = 0.0;
    for (const Wave& wave : waves)
        value += wave.amplitude * std::sin(2.0 * kPi * wave.frequency * t + wave.phase);
    return value;
}

TooN::Vector<3, double> SyntheticCameraPath::position(double s) const
{
    TooN::Vector<3, double> offset;
    for (int axis = 0; axis < 3; ++axis)
        offset[axis] = sum(positionWaves_[static_cast<std::size_t>(axis)], s);
    if (kind_ == SceneKind::Room)
        return centre_ + offset;
    // Table top: circle the table at about 0.9 m, sweeping back and forth.
    const double angle = orbitStart_ + 0.9 * std::sin(2.0 * kPi * 0.07 * s);
    const double radius = 0.9 + offset[0];
    return centre_ + TooN::makeVector(radius * std::cos(angle), radius * std::sin(angle), 0.55 + offset[2]);
}

TooN::Vector<3, double> SyntheticCameraPath::target(double s) const
{
    TooN::Vector<3, double> offset;
    for (int axis = 0; axis < 3; ++axis)
        offset[axis] = sum(targetWaves_[static_cast<std::size_t>(axis)], s);
    return lookTarget_ + offset;
}

double SyntheticCameraPath::roll(double s) const { return sum(rollWaves_, s); }

TooN::SE3<double> SyntheticCameraPath::sweepPose(double s) const
{
    // One period is one turn of phi; every term is a whole harmonic of it,
    // so pose and velocity at the end of a period equal those at its start.
    // The view direction circles the far wall (pan and tilt a quarter turn
    // apart) and the camera circles with it, sideways and up in step with
    // pan and tilt, so the two shifts of the view add up. The view keeps
    // moving on to other parts of the room instead of turning back over
    // what it has just seen, as a pan to and fro would.
    const double phi = 2.0 * kPi * s / sweepPeriod_;
    const double a = sweepSize_;
    const auto& p = sweepPhases_;
    const double degree = kPi / 180.0;
    const TooN::Vector<3, double> base = lookTarget_ - centre_;
    const double baseYaw = std::atan2(base[1], base[0]);
    const TooN::Vector<3, double> forward = TooN::makeVector(std::cos(baseYaw), std::sin(baseYaw), 0.0);
    const TooN::Vector<3, double> left = TooN::makeVector(-std::sin(baseYaw), std::cos(baseYaw), 0.0);
    const TooN::Vector<3, double> up = TooN::makeVector(0.0, 0.0, 1.0);
    const TooN::Vector<3, double> from =
        centre_ + a * (kSweepSideways * std::cos(phi) * left + kSweepHeight * std::sin(phi) * up +
                       kSweepForward * std::sin(2.0 * phi + p[0]) * forward);
    const double yaw = baseYaw + a * kSweepPan * degree * std::cos(phi);
    const double pitch =
        std::atan2(base[2], std::hypot(base[0], base[1])) + a * kSweepTilt * degree * std::sin(phi);
    const TooN::Vector<3, double> direction =
        TooN::makeVector(std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch));
    const double roll = a * kSweepRoll * degree * std::sin(phi + p[1]);
    return TooN::SE3<double>(lookAt(from, from + direction, roll), from);
}

TooN::SE3<double> SyntheticCameraPath::walkPose(double s) const
{
    // Along the corridor (x) over +-2.4 m with a period of about a minute,
    // starting near the middle, already walking; the waves add the gait's
    // sway. The view looks ahead (always towards +x, so the camera walks
    // backwards on the way back) and turns towards the walls.
    TooN::Vector<3, double> offset, look;
    for (int axis = 0; axis < 3; ++axis) {
        offset[axis] = sum(positionWaves_[static_cast<std::size_t>(axis)], s);
        look[axis] = sum(targetWaves_[static_cast<std::size_t>(axis)], s);
    }
    const double walkPeriod = corridorView_ == CorridorView::Ahead ? 60.0 : kBothWallsWalkPeriod;
    const double walk = 2.4 * std::sin(2.0 * kPi * s / walkPeriod + 0.3 * (orbitStart_ / kPi - 1.0));
    const TooN::Vector<3, double> from = centre_ + TooN::makeVector(walk + offset[0], offset[1], offset[2]);
    if (corridorView_ == CorridorView::Ahead) {
        const TooN::Vector<3, double> to = from + TooN::makeVector(1.6, 1.2 * look[1], look[2] - 0.15);
        return TooN::SE3<double>(lookAt(from, to, roll(s)), from);
    }
    // Ahead and down at the floor before the feet, panning once to either
    // side and back in panSeconds_ and starting on the corridor's axis, so
    // that the first view, which the scan opens with, faces both walls alike.
    // The waves add a little unsteadiness of the hand.
    const double degree = kPi / 180.0;
    const double pan = std::sin(2.0 * kPi * s / panSeconds_);
    const double yaw = (kBothWallsPan * pan + 4.0 * look[1]) * degree;
    const double pitch = -(kBothWallsTilt + 3.0 * look[2]) * degree;
    const TooN::Vector<3, double> direction =
        TooN::makeVector(std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch));
    return TooN::SE3<double>(lookAt(from, from + direction, roll(s)), from);
}

TooN::SE3<double> SyntheticCameraPath::poseAtPathTime(double s) const
{
    if (kind_ == SceneKind::Studio)
        return sweepPose(s);
    if (kind_ == SceneKind::Corridor)
        return walkPose(s);
    const TooN::Vector<3, double> from = position(s);
    return TooN::SE3<double>(lookAt(from, target(s), roll(s)), from);
}

TooN::SE3<double> SyntheticCameraPath::cameraToWorld(double t) const
{
    return poseAtPathTime(t * speed_ * timeScale_);
}

TooN::Vector<3, double> SyntheticCameraPath::angularVelocity(double t) const
{
    // Central difference of the rotation: R(t-h)^T R(t+h) = exp(2h w) up to O(h^3).
    const double h = 1e-4;
    const TooN::SO3<double> before = cameraToWorld(t - h).get_rotation();
    const TooN::SO3<double> after = cameraToWorld(t + h).get_rotation();
    return (before.inverse() * after).ln() / (2.0 * h);
}

TooN::Vector<3, double> SyntheticCameraPath::specificForce(double t) const
{
    const double h = 1e-3;
    const TooN::Vector<3, double> before = cameraToWorld(t - h).get_translation();
    const TooN::SE3<double> now = cameraToWorld(t);
    const TooN::Vector<3, double> after = cameraToWorld(t + h).get_translation();
    const TooN::Vector<3, double> acceleration = (after - 2.0 * now.get_translation() + before) / (h * h);
    const TooN::Vector<3, double> gravity = TooN::makeVector(0.0, 0.0, -kGravity);
    return now.get_rotation().inverse() * (acceleration - gravity);
}

} // namespace synthetic
