/*
 * Turns the parameters of one sensor family into a running SensorCapture. A single template
 * carries out the sequence for the supported families: create the driver, connect it, gather its
 * intrinsics, load the calibration, publish sensor and calibration in GSGlobals and start the
 * pipeline. The order matters, because the sensor UID is known only after the connect and selects
 * both the sensor model and the calibration. Installed hooks can replace driver creation and
 * calibration loading. A failure at any step empties the capture and passes the exception on.
 */
#include "capture/SensorSetUp.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>
#include <optional>

#include "core/GSException.h"
#include "core/InternalError.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "drivers/CameraDriverRegistry.h"
#include "sensors/SensorProperties.h"
#include "sensors/SensorPropertiesFactory.h"
#include "sensors/calibration/HVCalibration.h"
#include "sensors/calibration/processing/CalibrationLoading.h"

namespace {

// Guards the two installed functions below. Users copy a function under the lock and call the copy
// after releasing it.
std::mutex hooksMutex;
SensorSetUpHooks::DriverFactory installedDriverFactory;
SensorSetUpHooks::CalibrationLoader installedCalibrationLoader;

constexpr float kStandardPrimeSenseBaseline = 48.2f;

enum class Family { OpenNI2, Realsense, StructureCore, Dataset };

// What one family's set-up gathers from its driver before the calibration.
struct DriverFacts {
    // Stays -1 until the family's branch has connected the driver or chosen a UID.
    int sensorUid = -1;
    // An empty optional means the family does not read that record, and it reaches the calibration
    // request as a null pointer. A filled one is not necessarily valid: it holds whatever the
    // driver wrote.
    std::optional<cameraDrivers::CalibrationParameters> colour, primaryIr, secondVisible, secondaryIr;
    std::optional<ImuIntrinsics> accel, gyro;
    ComponentTransformTable transforms;
};

// The depth camera's intrinsics, from the infrared camera when the driver
// reports no usable depth record.
cameraDrivers::CalibrationParameters depthOrPrimaryIr(cameraDrivers::CameraDriver& driver)
{
    cameraDrivers::CalibrationParameters depth;
    driver.depthIntrinsics(depth);
    if (!depth.isValid()) {
        // Starts again from a fresh record, so no values of the unusable depth record mix with the
        // infrared ones. The infrared result is returned without a validity check.
        depth = cameraDrivers::CalibrationParameters();
        driver.leftIrIntrinsics(depth);
    }
    return depth;
}

bool isPrimeSense(int sensorUid)
{
    return sensorUid >= 0 && sensorUid <= 2;
}

DriverFacts connectAndGather(Family family, cameraDrivers::CameraDriver& driver,
                             const cameraDrivers::CameraDriverParamsBase& params, SensorCapture& capture)
{
    DriverFacts facts;
    switch (family) {
    case Family::OpenNI2: {
        // The cast relies on family and parameter type matching, which the setUp...Driver
        // functions ensure by passing them in pairs.
        const auto& primesense = static_cast<const cameraDrivers::PrimesenseParams&>(params);
        driver.connect(std::string());
        // The model name is read from the connected driver, hence the connect first. Skipping the
        // detection gives UID 0 without looking at the name.
        facts.sensorUid = primesense.skipModelDetection ? 0 : openNI2SensorUidForModel(driver.sensorName());
        const cameraDrivers::StreamSelection& streams = params.streams;
        // A refusal here comes after the driver is connected; the handler in setUpSensor then
        // empties the capture.
        if (streams.trackingColorStream != 2 || streams.secondVisibleEnabled || streams.primaryIrEnabled)
            GS_RAISE_INTERNAL_ERROR("OpenNI2 sensors track with their colour stream only", 1461);
        facts.colour = defaultPrimeSenseColorIntrinsics();
        // The OpenNI2 set-up has no transforms: the device registers depth.
        return facts;
    }
    case Family::Realsense: {
        // Per-frame metadata must be readable before the device is opened;
        // a metadata program that fails is logged and the connect goes on.
        driver.enableFrameMetadata();
        driver.connect(params.deviceId);
        facts.sensorUid = driver.sensorUID();
        if (capture.statusCallback)
            capture.statusCallback(3);
        facts.colour.emplace();
        driver.colorIntrinsics(*facts.colour);
        // With no usable depth record this holds the left infrared intrinsics, so primaryIr is
        // filled either way.
        facts.primaryIr = depthOrPrimaryIr(driver);
        facts.secondaryIr.emplace();
        driver.rightIrIntrinsics(*facts.secondaryIr);
        facts.accel.emplace();
        driver.accelIntrinsics(*facts.accel);
        facts.gyro.emplace();
        driver.gyroIntrinsics(*facts.gyro);
        break;
    }
    case Family::StructureCore: {
        driver.connect(std::string());
        facts.sensorUid = driver.sensorUID();
        facts.colour.emplace();
        driver.colorIntrinsics(*facts.colour);
        facts.primaryIr = depthOrPrimaryIr(driver);
        // This is the one family that reads second visible intrinsics. It reads no IMU intrinsics,
        // so accel and gyro stay empty.
        facts.secondVisible.emplace();
        driver.secondVisibleIntrinsics(*facts.secondVisible);
        facts.secondaryIr.emplace();
        driver.rightIrIntrinsics(*facts.secondaryIr);
        break;
    }
    case Family::Dataset: {
        driver.connect(std::string());
        facts.sensorUid = driver.sensorUID();
        if (facts.sensorUid < 0)
            throw GSUserException("Dataset captured with unknown sensor!");
        facts.colour.emplace();
        driver.colorIntrinsics(*facts.colour);
        // Only PrimeSense recordings, UIDs 0 to 2, get the default colour intrinsics in place of
        // invalid ones. Other sensors keep what the driver reported.
        if (isPrimeSense(facts.sensorUid) && !facts.colour->isValid())
            facts.colour = defaultPrimeSenseColorIntrinsics();
        // Unlike the live cameras, a dataset has no fallback to infrared intrinsics here.
        facts.primaryIr.emplace();
        driver.depthIntrinsics(*facts.primaryIr);
        break;
    }
    }
    driver.componentTransforms(facts.transforms);
    return facts;
}

// The pointer leads into the optional itself, so it is valid only as long as the DriverFacts it
// came from.
template <typename T>
const T* pointerTo(const std::optional<T>& value)
{
    return value ? &*value : nullptr;
}

template <typename Params>
SensorCapture& setUpSensor(Family family, const char* driverName, SensorCapture& capture, const Params& params,
                           CalibrationSource source, std::function<void(std::int32_t)> statusCallback = nullptr)
{
    // A capture that is set up again first drops its old driver, pipeline and callback, so nothing
    // from the earlier sensor remains if this set-up fails.
    capture.clear();
    try {
        // Copied as the concrete Params type, so no family-specific fields are cut off. The driver
        // is created from this copy, and the pipeline takes it over at the end.
        auto copy = std::make_unique<Params>(params);
        if (family == Family::Realsense) {
            capture.statusCallback = std::move(statusCallback);
            if (capture.statusCallback)
                capture.statusCallback(0);
        }
        capture.driver = SensorSetUpHooks::createDriver(driverName, *copy);
        if (!capture.driver)
            GS_RAISE_INTERNAL_ERROR("The driver factory made no driver", 1433);
        // Handed over before the connect, so the driver already has the callback while it
        // connects.
        if (family == Family::Realsense)
            capture.driver->statusCallback = capture.statusCallback;

        const DriverFacts facts = connectAndGather(family, *capture.driver, *copy, capture);
        // Held by a unique_ptr until GSGlobals takes it, so an exception in the calibration steps
        // still frees the model.
        std::unique_ptr<SensorProperties> model = createSensorProperties(facts.sensorUid);

        SensorCalibrationRequest request;
        request.calibrationFilePath = params.calibrationFilePath;
        request.source = std::move(source);
        request.sensorUid = facts.sensorUid;
        request.streams = params.streams;
        request.transforms = facts.transforms;
        request.colour = pointerTo(facts.colour);
        request.primaryIr = pointerTo(facts.primaryIr);
        request.secondVisible = pointerTo(facts.secondVisible);
        request.secondaryIr = pointerTo(facts.secondaryIr);
        request.accel = pointerTo(facts.accel);
        request.gyro = pointerTo(facts.gyro);
        std::shared_ptr<HVCalibration> calibration = SensorSetUpHooks::loadCalibration(request);
        request.source.reset();
        if (!calibration)
            GS_RAISE_INTERNAL_ERROR("No calibration for the sensor", 1489);

        if (family == Family::OpenNI2 || (family == Family::Dataset && isPrimeSense(facts.sensorUid)))
            warnAboutNonStandardBaselines(*calibration);
        // Has to come before setSensor and startCapturePipeline, so that both receive the adjusted
        // fractions.
        applyBorderFractions(*calibration, *model, params.streams);
        if (family == Family::Realsense && capture.statusCallback)
            capture.statusCallback(4);

        // OpenNI2 tracks with its colour stream alone and uses component 0; for the others the
        // calibration maps the tracking stream to a component.
        const int component =
            family == Family::OpenNI2 ? 0 : calibration->validComponentIndex(params.streams.trackingColorStream);
        // release() gives up ownership, so model is null from here on and must not be used again.
        GSGlobals::instance().setSensor(model.release(), *calibration, component);
        startCapturePipeline(capture, calibration, facts.sensorUid);
        // Needs the pipeline that startCapturePipeline has just put into the capture, and empties
        // copy, so it follows the last use of the parameters through it.
        capture.pipeline->setPostGrabParams(std::move(copy));
        // Compiled only for parameter types that have an imuKey. For the others the key stays 0
        // from clear(), which startDriverCapture takes as no IMU.
        if constexpr (requires { params.imuKey; })
            capture.imuKey = params.imuKey;
    } catch (...) {
        capture.clear();
        throw;
    }
    return capture;
}

// Because this never returns, its callers need no return statement despite their reference result.
// Each passes its own reportLine, which tells the refusals apart in the error.
[[noreturn]] void refuseUnsupportedSensor(SensorCapture& capture, int reportLine)
{
    capture.clear();
    ::gs::raiseInternalError(GS_SCRAMBLED("This sensor family is not supported"), GS_SCRAMBLED_SOURCE_FILE(),
                             __func__, reportLine);
}

} // namespace

cameraDrivers::CalibrationParameters defaultPrimeSenseColorIntrinsics()
{
    cameraDrivers::CalibrationParameters intrinsics;
    intrinsics.fx = 535.0f;
    intrinsics.fy = 535.0f;
    // The principal point is the image centre with pixel centres at whole numbers: (640 - 1) / 2 =
    // 319.5 and (480 - 1) / 2 = 239.5.
    intrinsics.cx = 319.5f;
    intrinsics.cy = 239.5f;
    intrinsics.k1 = 0.09f;
    intrinsics.k2 = -0.349f;
    intrinsics.k3 = 0.302f;
    intrinsics.width = 640;
    intrinsics.height = 480;
    return intrinsics;
}

// An empty function brings back the driver registry. A createDriver call that has already copied
// the old factory still finishes with it.
void SensorSetUpHooks::setDriverFactory(DriverFactory factory)
{
    std::lock_guard<std::mutex> lock(hooksMutex);
    installedDriverFactory = std::move(factory);
}

void SensorSetUpHooks::setCalibrationLoader(CalibrationLoader loader)
{
    std::lock_guard<std::mutex> lock(hooksMutex);
    installedCalibrationLoader = std::move(loader);
}

boost::shared_ptr<cameraDrivers::CameraDriver>
SensorSetUpHooks::createDriver(const std::string& name, const cameraDrivers::CameraDriverParamsBase& params)
{
    // The factory runs outside the lock, so it can call the setters itself without a deadlock on
    // the non-recursive mutex.
    DriverFactory factory;
    {
        std::lock_guard<std::mutex> lock(hooksMutex);
        factory = installedDriverFactory;
    }
    if (factory)
        return factory(name, params);
    try {
        return cameraDrivers::CameraDriverRegistry::instance().createDriver(name, params);
    } catch (const cameraDrivers::exceptions::FactoryObjectDoesNotExist& missing) {
        // To the sensor start a missing factory means no driver for the sensor.
        BOOST_THROW_EXCEPTION(cameraDrivers::exceptions::NoKnownCameraDriver()
                              << cameraDrivers::exceptions::tag_msg(cameraDrivers::exceptions::messageOf(missing)));
    }
}

std::shared_ptr<HVCalibration> SensorSetUpHooks::loadCalibration(const SensorCalibrationRequest& request)
{
    CalibrationLoader loader;
    {
        std::lock_guard<std::mutex> lock(hooksMutex);
        loader = installedCalibrationLoader;
    }
    // An installed loader gets the request as it stands, null records included. The colour check
    // below applies only to the built-in loading.
    if (loader)
        return loader(request);
    if (request.colour == nullptr)
        GS_RAISE_INTERNAL_ERROR("Calibration of a sensor without colour intrinsics", 1475);
    DriverCalibration driver;
    driver.colour = *request.colour;
    // A null record leaves the matching member of driver at its default.
    if (request.primaryIr != nullptr)
        driver.depth = *request.primaryIr;
    if (request.secondVisible != nullptr)
        driver.secondVisible = *request.secondVisible;
    if (request.secondaryIr != nullptr)
        driver.rightInfrared = *request.secondaryIr;
    if (request.accel != nullptr)
        driver.accelIntrinsics = *request.accel;
    if (request.gyro != nullptr)
        driver.gyroIntrinsics = *request.gyro;
    driver.transforms = request.transforms;
    return loadCalibrationForSensor(request.calibrationFilePath, request.source, request.sensorUid,
                                    CalibrationDriverParameters(), driver);
}

void warnAboutNonStandardBaselines(const HVCalibration& calibration)
{
    // Warns once per deviating entry and changes nothing. A baseline of 48.2005 passes, 48.21 is
    // reported.
    for (const OldStyleDepthCorrection& entry : calibration.oldStyleCorrections)
        if (std::fabs(entry.baseline - kStandardPrimeSenseBaseline) > 0.001f)
            Tlog::line() << "WARNING: Non-standard baseline in PS depth calibration!" << std::endl;
}

void applyBorderFractions(HVCalibration& calibration, const SensorProperties& model,
                          const cameraDrivers::StreamSelection& streams)
{
    const float override = streams.borderCornerOverride;
    // A negative override means none was given, while 0 is a real one and sets the corner fraction
    // to 0. Without an override, a model value of 0 or less leaves the calibration's own value.
    // The side fraction has no override.
    if (override < 0.0f) {
        if (model.depthBorderCornerFraction() > 0.0f)
            calibration.depthBorderCornerFraction = model.depthBorderCornerFraction();
    } else {
        calibration.depthBorderCornerFraction = override;
    }
    if (model.depthBorderSideFraction() > 0.0f)
        calibration.depthBorderBandFraction = model.depthBorderSideFraction();
}

int openNI2SensorUidForModel(const std::string& modelName)
{
    std::string lower = modelName;
    // Goes through unsigned char because tolower is undefined for negative values other than EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // The first match wins, so a name with both "xtion" and "109" gives 0. "PS1080" contains "108"
    // and also gives 0.
    if (lower.find("xtion") != std::string::npos)
        return 0;
    if (lower.find("108") != std::string::npos)
        return 0;
    if (lower.find("109") != std::string::npos)
        return 1;
    throw GSUserException("Unknown or unsupported OpenNI sensor!");
}

SensorCapture& setUpOpenNI2Driver(SensorCapture& capture, const cameraDrivers::PrimesenseParams& params,
                                  CalibrationSource source)
{
    return setUpSensor(Family::OpenNI2, "OpenNI2", capture, params, std::move(source));
}

SensorCapture& setUpRealsenseDriver(SensorCapture& capture, const cameraDrivers::RealsenseParams& params,
                                    CalibrationSource source, std::function<void(std::int32_t)> statusCallback)
{
    // Only this family passes a status callback; for the others the template's default leaves it
    // null.
    return setUpSensor(Family::Realsense, "Realsense", capture, params, std::move(source), std::move(statusCallback));
}

SensorCapture& setUpStructureCoreDriver(SensorCapture& capture, const cameraDrivers::StructureCoreParams& params,
                                        CalibrationSource source)
{
    // The name is the key under which the factory or registry finds the driver, so it has to match
    // there; it differs from the family's name.
    return setUpSensor(Family::StructureCore, "StructureSDK", capture, params, std::move(source));
}

SensorCapture& setUpDatasetDriver(SensorCapture& capture, const cameraDrivers::DatasetDriverParams& params,
                                  CalibrationSource source)
{
    return setUpSensor(Family::Dataset, "DatasetDriver", capture, params, std::move(source));
}

// No driver of this family exists: refused like its siblings instead of
// handing back an empty capture as if it had been set up.
SensorCapture& setUpMantisVisionF5Driver(SensorCapture& capture, const cameraDrivers::MantisVision_F5Params&,
                                         CalibrationSource)
{
    refuseUnsupportedSensor(capture, 1651);
}

SensorCapture& setUpMantisVisionF6Driver(SensorCapture& capture, const cameraDrivers::MantisVision_F6Params&,
                                         CalibrationSource)
{
    refuseUnsupportedSensor(capture, 1662);
}

SensorCapture& setUpMantisVisionPocketCamDriver(SensorCapture& capture,
                                                const cameraDrivers::MantisVision_PocketCamParams&, CalibrationSource)
{
    refuseUnsupportedSensor(capture, 1673);
}

SensorCapture& setUpTangoDriver(SensorCapture& capture, const cameraDrivers::TangoParams&, CalibrationSource)
{
    // The parameters and the calibration source are ignored; capture is emptied before the error
    // is raised, so an earlier set-up does not survive the refusal.
    refuseUnsupportedSensor(capture, 1684);
}
