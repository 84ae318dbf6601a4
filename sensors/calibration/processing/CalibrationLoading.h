#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "drivers/CalibrationParameters.h"
#include "drivers/ImuIntrinsics.h"
#include "sensors/ComponentTransformTable.h"

class HVCalibration;

// Reads a calibration file (see readCalibrationFromStream) with the
// undistortion patterns computed from its recorded input when
// `computeUndistortion` asks for them.
bool loadCalibrationFromStream(HVCalibration& calibration, std::istream& in, bool loadViewData,
                               bool computeUndistortion, bool skipCalibrationInput, bool dropCalibrationInput);
bool loadCalibrationFile(HVCalibration& calibration, const std::string& path, bool loadViewData,
                         bool computeUndistortion, bool skipCalibrationInput, bool dropCalibrationInput);

// The driver parameters that choose the colour camera of a calibration.
struct CalibrationDriverParameters {
    // With streamModeFlag: 2 lets the calibration choose the colour source
    // automatically, 4 narrows the depth camera by the factor 1.1.
    std::int32_t streamMode = 0;
    // 0 the colour camera as it is, 1 its pinhole version, 2 the pinhole
    // version of the depth camera, 3 the depth camera's when there is one.
    std::int32_t colourSource = 0;
    float colourFocalDivisor = 1.0f;
    bool streamModeFlag = false;
};

// What a driver reports of its cameras; the colour camera always.
struct DriverCalibration {
    cameraDrivers::CalibrationParameters colour;
    std::optional<cameraDrivers::CalibrationParameters> depth;
    std::optional<cameraDrivers::CalibrationParameters> secondVisible;
    std::optional<cameraDrivers::CalibrationParameters> rightInfrared;
    std::optional<ImuIntrinsics> accelIntrinsics;
    std::optional<ImuIntrinsics> gyroIntrinsics;
    ComponentTransformTable transforms;
};

// The calibration the capture pipeline of a connected sensor uses: the
// driver's cameras, replaced and completed by the given calibration or else
// the calibration file (an unreadable file is logged and the driver's
// cameras used alone; a file made for another kind of sensor is an internal
// error), the colour camera chosen by the driver parameters, missing
// transforms from the driver, and the component cameras built.
std::shared_ptr<HVCalibration> loadCalibrationForSensor(const std::string& calibrationFilePath,
                                                        const std::shared_ptr<const HVCalibration>& givenCalibration,
                                                        int sensorUid, const CalibrationDriverParameters& parameters,
                                                        const DriverCalibration& driver);
