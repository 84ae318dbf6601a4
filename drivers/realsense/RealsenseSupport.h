#pragma once

#include <cstdint>
#include <string>

#include "drivers/CalibrationParameters.h"
#include "drivers/realsense/rs/RsApi.h"

// Pieces of the RealSense driver that stand on their own: the model of a
// device name, the stream-profile matchers and the intrinsics conversion.
namespace cameraDrivers {

// The SensorUID of a device name: the first known model fragment found
// decides; -1 a device without a model, -2 no sensor.
std::int32_t modelFromDeviceName(const char* name);

// The stream name, plus a blank and the stream index when that is not 0.
std::string profileDescription(const rs::StreamProfile& profile);

// The first video profile of the sensor that fits; empty when none does.
// Format Any, fps below 1 and index below 1 accept every value; `anyProfile`
// accepts the first profile of the stream type.
rs::StreamProfile findVideoStreamProfile(const bool& anyProfile, rs::Sensor& sensor, rs::Stream stream,
                                         rs::Format format, int width, int height, int fps, int streamIndex);
// The first profile of the stream type whose format fits and whose rate
// equals fps or that is the sensor's default.
rs::StreamProfile findStreamProfile(const bool& anyProfile, rs::Sensor& sensor, rs::Stream stream, rs::Format format,
                                    int fps);

// Throws UnknownDistortionModel for a model the system cannot undistort
// with coefficients of note.
CalibrationParameters calibrationParametersFromRs2Intrinsics(const rs::Intrinsics& intrinsics);

// The transform-table index of a stream type; -1 none.
int transformIndexForRs2Stream(rs::Stream stream);

} // namespace cameraDrivers
