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

} // namespace

SyntheticCameraPath::SyntheticCameraPath(const SyntheticScene& scene, std::uint64_t seed, double durationSeconds)
    : kind_(scene.kind()), centre_(scene.viewCentre()), lookTarget_(scene.lookTarget())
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
    for (int axis = 0; axis < 3; ++axis) {
        positionWaves_[static_cast<std::size_t>(axis)] = makeWaves(room ? (axis == 2 ? 0.12 : 0.3) : 0.05);
        targetWaves_[static_cast<std::size_t>(axis)] = makeWaves(room ? (axis == 2 ? 0.25 : 0.9) : 0.06);
    }
    rollWaves_ = makeWaves(5.0 * kPi / 180.0);
    orbitStart_ = 2.0 * kPi * random.uniform();

    // Slow the path down until its fastest moment respects the limits.
    // Sampling the unscaled path over the whole duration covers every part
    // the slowed path can reach.
    const double step = 1e-3;
    double fastest = 0.0, fastestTurn = 0.0;
    TooN::SE3<double> previous = poseAtPathTime(0.0);
    for (double s = step; s <= durationSeconds + step; s += step) {
        const TooN::SE3<double> now = poseAtPathTime(s);
        fastest = std::max(fastest, TooN::norm(now.get_translation() - previous.get_translation()) / step);
        const TooN::SO3<double> turn = previous.get_rotation().inverse() * now.get_rotation();
        fastestTurn = std::max(fastestTurn, TooN::norm(turn.ln()) / step);
        previous = now;
    }
    const double limitTurn = kMaxDegreesPerSecond * kPi / 180.0;
    timeScale_ = 1.0;
    if (fastest > kMaxMetresPerSecond)
        timeScale_ = std::min(timeScale_, kMaxMetresPerSecond / fastest);
    if (fastestTurn > limitTurn)
        timeScale_ = std::min(timeScale_, limitTurn / fastestTurn);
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

TooN::SE3<double> SyntheticCameraPath::poseAtPathTime(double s) const
{
    const TooN::Vector<3, double> from = position(s);
    return TooN::SE3<double>(lookAt(from, target(s), roll(s)), from);
}

TooN::SE3<double> SyntheticCameraPath::cameraToWorld(double t) const { return poseAtPathTime(t * timeScale_); }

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
