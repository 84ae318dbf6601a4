#pragma once

#include <cstdint>
#include <string>

#include "drivers/CameraDriverParams.h"

namespace cameraDrivers {

// Prepares a RealSense parameter record for the connected model: copies the
// capture settings in, applies the model's adjustments (no colour camera, no
// IMU, the D435i, the L515) and reads the advanced-mode preset file, if any,
// into advancedModeJson. Throws GSUserException when colour is requested of
// a model without a colour camera.
void loadRealsenseJsonConfig(RealsenseParams& params, const StreamSelection& captureSettings, std::int32_t sensorUid,
                             const std::string& presetPath);

// Copies the capture settings into an OpenNI2 record and picks its
// registration mode (0: the device registers depth to colour).
void applyCaptureSettings(PrimesenseParams& params, const StreamSelection& captureSettings);

// The built-in advanced-mode preset resource of a model.
std::string builtInRealsensePreset(std::int32_t sensorUid);

} // namespace cameraDrivers
