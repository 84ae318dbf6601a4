/*
 * Makes inputs with known geometry for registration tests: a calibration of two cameras side by
 * side, a raw frame, a gyro history of constant turn and a measure for the size of a rotation. The
 * caller picks the focal lengths, baseline and turn rate, so a test can work out the expected
 * result itself. Frame times and gyro samples are both in microseconds, so a frame can be placed
 * inside the range of a history.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "capture/PostGrabProcessor.h"
#include "capture/tests/CaptureTestSupport.h"
#include "drivers/ImuHistory.h"
#include "sensors/calibration/HVCalibration.h"

namespace registration_test {

using CVD::ImageRef;

// One focal length serves both axes, and the centre is not stored because setComponent derives it
// from the size.
struct CameraSpec {
    ImageRef size;
    float focal;
    float k1 = 0.0f;
};

inline void setComponent(CalibrationComponent& c, const CameraSpec& spec)
{
    c.width = spec.size.x;
    c.height = spec.size.y;
    // The centre is the middle of a pixel grid counted from 0: a size of 640 x 480 gives (319.5,
    // 239.5).
    c.intrinsics = {spec.focal, spec.focal, (spec.size.x - 1) * 0.5f, (spec.size.y - 1) * 0.5f, spec.k1, 0.0f, 0.0f,
                    0.0f,       0.0f};
    c.enabled = true;
}

// A colour camera (component 0, also the device's own report unless
// `deviceColour` is given), a depth camera (component 1) `baseline` mm to
// the side, and a gyro aligned with both.
inline std::shared_ptr<HVCalibration> rgbdCalibration(const CameraSpec& colour, const CameraSpec& depth,
                                                      double baseline, const CameraSpec* deviceColour = nullptr,
                                                      int sensorUid = 16)
{
    auto calibration = std::make_shared<HVCalibration>();
    setComponent(calibration->components[0], colour);
    // A separate device report lets a test make the calibrated colour camera and the reported one
    // differ.
    setComponent(calibration->overrideComponents[0], deviceColour ? *deviceColour : colour);
    setComponent(calibration->components[1], depth);
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double shift[3] = {baseline, 0, 0};
    const double none[3] = {0, 0, 0};
    // The two links meet at index 5. Only this one carries the baseline; the other is an identity
    // without shift, so the whole offset sits in one place.
    ComponentTransformTable::setTransform(calibration->transforms, 5, 2, identity, shift, true, 1.0);
    ComponentTransformTable::setTransform(calibration->transforms, 1, 5, identity, none, true, 1.0);
    calibration->sensorUid = sensorUid;
    // Comes after the components and transforms are filled in, so the cameras are built from
    // complete data.
    calibration->buildComponentCameras();
    return calibration;
}

// A RealSense-like raw frame: 16-bit depth from `depthAt`, Rgb colour.
inline cameraDrivers::RawDriverFrame rgbdFrame(ImageRef depthSize, ImageRef colourSize,
                                               const std::function<unsigned short(int, int)>& depthAt,
                                               std::int64_t timeUs = 1000000)
{
    cameraDrivers::RawDriverFrame frame;
    std::vector<unsigned short> depth(std::size_t(depthSize.x) * depthSize.y);
    for (int y = 0; y < depthSize.y; ++y)
        for (int x = 0; x < depthSize.x; ++x)
            depth[std::size_t(y) * depthSize.x + x] = depthAt(x, y);
    frame.setDepthStream(depth.data(), depthSize, 1, nullptr, 0.001);
    std::vector<std::uint8_t> colour(std::size_t(colourSize.x) * colourSize.y * 3);
    // The three bytes of a pixel are equal, giving a grey ramp from 40 to 189 that repeats every
    // 150 pixels.
    for (std::size_t i = 0; i < colour.size(); ++i)
        colour[i] = std::uint8_t(40 + (i / 3) % 150);
    frame.setColorStream(colour.data(), colourSize, 0, 2, nullptr);
    frame.depthTimeUs = timeUs;
    frame.colorTimeUs = timeUs;
    return frame;
}

// A gyro history turning at `rate` rad/s about z, sampled every ms from
// `from` to `to` microseconds.
inline std::shared_ptr<sensors::ImuHistory> turningHistory(double rate, std::int64_t from, std::int64_t to)
{
    auto history = std::make_shared<sensors::ImuHistory>();
    const double w[3] = {0.0, 0.0, rate};
    // Both ends are included: 0 to 5000 gives six samples. If from lies after to, the history
    // stays empty.
    for (std::int64_t t = from; t <= to; t += 1000)
        history->addSample(w, t, cameraDrivers::FrameInfo::HardwareClock);
    return history;
}

// Finds the angle in radians from the trace, which is 1 + 2 cos(angle). The identity has trace 3
// and gives 0; a quarter turn has trace 1 and gives pi / 2. The result lies between 0 and pi and
// does not tell the direction of the turn.
inline double rotationAngle(const double (&m)[9])
{
    // Rounding can push the value just past 1, where acos would give NaN.
    const double c = std::clamp((m[0] + m[4] + m[8] - 1.0) * 0.5, -1.0, 1.0);
    return std::acos(c);
}

} // namespace registration_test
