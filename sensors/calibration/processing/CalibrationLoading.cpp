/*
 * Builds a sensor's calibration in layers: the driver's cameras come first, then a given
 * calibration or a file takes their place and borrows from them what it lacks. Motion intrinsics
 * and transforms are merged next, the colour and depth cameras are adjusted to the driver
 * parameters, and the camera helpers are built from the final components. The two plain loading
 * functions pass their switches to the shared reader together with computePatterns as the callback
 * for the undistortion step. The order of the steps in loadCalibrationForSensor decides which
 * source wins.
 */
#include "sensors/calibration/processing/CalibrationLoading.h"

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "sensors/calibration/CalibrationAssembly.h"
#include "sensors/calibration/CalibrationFileReader.h"
#include "sensors/calibration/HVCalibration.h"
#include "sensors/calibration/processing/UndistortionPatterns.h"

namespace {

// Works from the input records and the 2020 parameters held by the calibration itself, so both
// must be in place when the reader calls it.
void computePatterns(HVCalibration& calibration)
{
    computeUndistortionPatterns(calibration.undistortion, calibration.inputRecords, calibration.depthCorrectionParams);
}

// The four switches are passed by position, so their order must follow the fields of
// CalibrationLoadFlags.
CalibrationLoadFlags flagsOf(bool loadViewData, bool computeUndistortion, bool skipCalibrationInput,
                             bool dropCalibrationInput)
{
    return {loadViewData, computeUndistortion, skipCalibrationInput, dropCalibrationInput};
}

// The file's calibration completed from the driver's; null when the file
// cannot be read. A file for another kind of sensor is an internal error.
std::shared_ptr<HVCalibration> calibrationFromFile(const std::string& path, int sensorUid,
                                                   const HVCalibration& driverCalibration)
{
    auto file = std::make_shared<HVCalibration>();
    // Asks for no view data, for computed undistortion patterns, and for the calibration input to
    // be read but not kept.
    if (!loadCalibrationFile(*file, path, false, true, false, true)) {
        Tlog::line() << "COULD NOT LOAD CALIBRATION FILE " << path << std::endl;
        return {};
    }
    // Level 0 is refused, level 1 is accepted with a logged warning, and other levels pass
    // silently. The check comes before any driver camera is merged in.
    switch (calibrationMatchLevel(sensorUid, file->sensorUid, "", "", false)) {
    case 0:
        GS_RAISE_INTERNAL_ERROR_DETAIL("Calibration file was made for another kind of sensor", __LINE__,
                                       std::to_string(file->sensorUid) + " vs " + std::to_string(sensorUid));
    case 1:
        Tlog::line() << "Calibration file does not perfectly match the given sensor: " << file->sensorUid << " vs "
                     << sensorUid << ". " << "Accuracy may be impaired." << std::endl;
        break;
    default:
        break;
    }
    file->fillMissingComponentsFrom(driverCalibration);
    return file;
}

// Settles the source first, then replaces component 0. An explicit 1 or 2 overrides the automatic
// mode. For example, colourSource 0 with streamMode 2 and its flag set becomes 2 when component 1
// is usable, so the colour camera turns into a pinhole copy of the depth camera; without component
// 1 it becomes 1.
void chooseColourCamera(HVCalibration& calibration, const CalibrationDriverParameters& parameters)
{
    const bool automatic = parameters.streamMode == 2 && parameters.streamModeFlag;
    int choice = parameters.colourSource;
    if ((choice == 0 && automatic) || choice == 3)
        choice = calibration.hasComponent(1) ? 2 : 1;
    switch (choice) {
    // Component 0 keeps its distortion, and colourFocalDivisor is not applied.
    case 0:
        break;
    case 1:
        calibration.copyComponentScaled(0, 0, parameters.colourFocalDivisor);
        break;
    case 2:
        // Only an explicit request for 2 can fail here, since the choice above picks 2 only after
        // the same test.
        if (!calibration.hasComponent(1))
            GS_RAISE_INTERNAL_ERROR("Colour from the depth camera asked for without a depth camera", __LINE__);
        calibration.copyComponentScaled(1, 0, parameters.colourFocalDivisor);
        break;
    default:
        GS_RAISE_INTERNAL_ERROR_DETAIL("Unknown colour source", __LINE__, std::to_string(parameters.colourSource));
    }
}

} // namespace

bool loadCalibrationFromStream(HVCalibration& calibration, std::istream& in, bool loadViewData,
                               bool computeUndistortion, bool skipCalibrationInput, bool dropCalibrationInput)
{
    return readCalibrationFromStream(
        calibration, in, flagsOf(loadViewData, computeUndistortion, skipCalibrationInput, dropCalibrationInput),
        computePatterns);
}

bool loadCalibrationFile(HVCalibration& calibration, const std::string& path, bool loadViewData,
                         bool computeUndistortion, bool skipCalibrationInput, bool dropCalibrationInput)
{
    return readCalibrationFile(calibration, path,
                               flagsOf(loadViewData, computeUndistortion, skipCalibrationInput, dropCalibrationInput),
                               computePatterns);
}

std::shared_ptr<HVCalibration> loadCalibrationForSensor(const std::string& calibrationFilePath,
                                                        const std::shared_ptr<const HVCalibration>& givenCalibration,
                                                        int sensorUid, const CalibrationDriverParameters& parameters,
                                                        const DriverCalibration& driver)
{
    auto driverCalibration = std::make_shared<HVCalibration>();
    driverCalibration->reset();
    // Invalid driver parameters leave a component absent, so a later hasComponent test can still
    // be false for a camera the driver reported.
    driverCalibration->setComponentFromIntrinsics(driver.colour, 0);
    if (driver.depth)
        driverCalibration->setComponentFromIntrinsics(*driver.depth, 1);
    if (driver.secondVisible)
        driverCalibration->setComponentFromIntrinsics(*driver.secondVisible, 5);
    if (driver.rightInfrared)
        driverCalibration->setComponentFromIntrinsics(*driver.rightInfrared, 2);
    // A given or file calibration keeps its own sensorUid, because filling in missing components
    // does not carry this one over.
    driverCalibration->sensorUid = sensorUid;

    std::shared_ptr<HVCalibration> calibration = driverCalibration;
    // A given calibration takes precedence and the file path is then not looked at. It is copied
    // first because the steps below modify the result, and the caller's object must stay as it
    // was.
    if (givenCalibration) {
        calibration = std::make_shared<HVCalibration>(*givenCalibration);
        calibration->fillMissingComponentsFrom(*driverCalibration);
    } else if (!calibrationFilePath.empty()) {
        // On a null result `calibration` still points to the driver's calibration, which is the
        // fallback.
        if (auto fromFile = calibrationFromFile(calibrationFilePath, sensorUid, *driverCalibration))
            calibration = fromFile;
    }

    Tlog::line() << "Calibration for sensor " << sensorUid << " assembled" << std::endl;
    calibration->logParams();
    // Motion intrinsics reported by the driver replace those of the calibration; otherwise the
    // calibration's values stay.
    if (driver.accelIntrinsics)
        calibration->accelIntrinsics = *driver.accelIntrinsics;
    if (driver.gyroIntrinsics)
        calibration->gyroIntrinsics = *driver.gyroIntrinsics;
    // Must come before fillMissingTransforms, which fills only unknown entries: this way the
    // calibration's own colour-to-depth extrinsic wins over the driver's.
    if (calibration->hasComponent(3))
        ComponentTransformTable::setTransform(calibration->transforms, 2, 5, calibration->stereo.rotation.data(),
                                              calibration->stereo.translation.data(), true, 1.0);
    calibration->fillMissingTransforms(driver.transforms);

    chooseColourCamera(*calibration, parameters);
    // Runs after the colour choice, so a colour camera copied from component 1 does not pick up
    // this factor. A depth focal length of 550 becomes 500.
    if (parameters.streamMode == 4 && parameters.streamModeFlag)
        calibration->copyComponentScaled(1, 1, 1.1f);

    Tlog::line() << "Calibration for sensor " << sensorUid << " adjusted to the driver parameters" << std::endl;
    calibration->logParams();
    // Has to follow every change to the components, as the helpers are built from their current
    // values; a copied calibration would otherwise still carry the helpers of its original.
    calibration->buildComponentCameras();
    return calibration;
}
