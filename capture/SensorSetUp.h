#pragma once

#include <functional>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "capture/SensorCapture.h"
#include "drivers/CalibrationParameters.h"
#include "drivers/CameraDriverParams.h"
#include "drivers/ImuIntrinsics.h"
#include "sensors/ComponentTransformTable.h"

class HVCalibration;

namespace cameraDrivers {

// Carried to the drivers of sensor families this system has no driver for.
struct StructureCoreParams : CameraDriverParamsBase {
    std::string calibrationFilePath;
    std::int32_t sensorRate = 30;
    bool equalizeGrey = false;
    bool driverFlagB = true;
    std::uint64_t imuKey = 0;
};

struct DatasetDriverParams : CameraDriverParamsBase {
    std::string datasetLocation;
    std::int64_t datasetOption = 0;
    std::string calibrationFilePath;
};

struct MantisVisionParams : CameraDriverParamsBase {
    std::string calibrationFilePath;
    std::string sdkLocation;
};
struct MantisVision_F5Params : MantisVisionParams {};
struct MantisVision_F6Params : MantisVisionParams {};
struct MantisVision_PocketCamParams : MantisVisionParams {};
struct TangoParams : CameraDriverParamsBase {};
struct R200Params : CameraDriverParamsBase {};

} // namespace cameraDrivers

// The colour intrinsics of PrimeSense cameras, which their driver does not
// report.
cameraDrivers::CalibrationParameters defaultPrimeSenseColorIntrinsics();

// Shared pointer to a calibration used instead of the calibration file.
using CalibrationSource = std::shared_ptr<const HVCalibration>;

// What a set-up knows when it asks for the sensor's calibration; absent
// records are null.
struct SensorCalibrationRequest {
    std::string calibrationFilePath;
    CalibrationSource source;
    int sensorUid = -1;
    cameraDrivers::StreamSelection streams;
    ComponentTransformTable transforms;
    const cameraDrivers::CalibrationParameters* colour = nullptr;
    const cameraDrivers::CalibrationParameters* primaryIr = nullptr;
    const cameraDrivers::CalibrationParameters* secondVisible = nullptr;
    const cameraDrivers::CalibrationParameters* secondaryIr = nullptr;
    const ImuIntrinsics* accel = nullptr;
    const ImuIntrinsics* gyro = nullptr;
};

// The seams of the set-up routines: how a driver is created (the driver
// registry unless replaced) and how the sensor's calibration is built
// (loadCalibrationForSensor with the driver's cameras unless replaced).
struct SensorSetUpHooks {
    using DriverFactory = std::function<boost::shared_ptr<cameraDrivers::CameraDriver>(
        const std::string& name, const cameraDrivers::CameraDriverParamsBase& params)>;
    using CalibrationLoader = std::function<std::shared_ptr<HVCalibration>(const SensorCalibrationRequest&)>;

    static void setDriverFactory(DriverFactory factory);
    static void setCalibrationLoader(CalibrationLoader loader);
    static boost::shared_ptr<cameraDrivers::CameraDriver> createDriver(const std::string& name,
                                                                       const cameraDrivers::CameraDriverParamsBase& params);
    static std::shared_ptr<HVCalibration> loadCalibration(const SensorCalibrationRequest& request);
};

// Writes one "WARNING: Non-standard baseline in PS depth calibration!" line per
// old-style correction entry whose baseline is not 48.2.
void warnAboutNonStandardBaselines(const HVCalibration& calibration);
// The border-mask fractions of the calibration from the sensor model and the
// stream selection's override.
void applyBorderFractions(HVCalibration& calibration, const SensorProperties& model,
                          const cameraDrivers::StreamSelection& streams);
// SensorUID of an OpenNI2 device model name; GSUserException for an unknown one.
int openNI2SensorUidForModel(const std::string& modelName);

SensorCapture& setUpOpenNI2Driver(SensorCapture& capture, const cameraDrivers::PrimesenseParams& params,
                                  CalibrationSource source = nullptr);
SensorCapture& setUpRealsenseDriver(SensorCapture& capture, const cameraDrivers::RealsenseParams& params,
                                    CalibrationSource source, std::function<void(std::int32_t)> statusCallback);
SensorCapture& setUpStructureCoreDriver(SensorCapture& capture, const cameraDrivers::StructureCoreParams& params,
                                        CalibrationSource source = nullptr);
SensorCapture& setUpDatasetDriver(SensorCapture& capture, const cameraDrivers::DatasetDriverParams& params,
                                  CalibrationSource source = nullptr);
SensorCapture& setUpMantisVisionF5Driver(SensorCapture& capture, const cameraDrivers::MantisVision_F5Params& params,
                                         CalibrationSource source = nullptr);
SensorCapture& setUpMantisVisionF6Driver(SensorCapture& capture, const cameraDrivers::MantisVision_F6Params& params,
                                         CalibrationSource source = nullptr);
SensorCapture& setUpMantisVisionPocketCamDriver(SensorCapture& capture,
                                                const cameraDrivers::MantisVision_PocketCamParams& params,
                                                CalibrationSource source = nullptr);
SensorCapture& setUpTangoDriver(SensorCapture& capture, const cameraDrivers::TangoParams& params,
                                CalibrationSource source = nullptr);
