/*
 * Builds the camera driver for the selected primary 3D sensor, starts and stops its capture, and
 * stores white-balance gains. A start drops the old holder, builds a new one through
 * createSensor() and buildSensorForPrimary(), connects it, starts the driver and answers with
 * cameraStartedStreamingResults. The driver name picks the set-up; RealSense models take the
 * longer path through setUpRealsense(), which also settles resolutions, configuration and
 * calibration. The connection model, calibration observer and exception reporter sit in
 * function-local statics shared by all instances, and a start without a model provider answers
 * with failure.
 */
#include "ui/bridge/HvTrackingResources.h"

#include "capture/SensorSetUp.h"
#include "core/GSException.h"
#include "core/InternalError.h"
#include "core/TimeUtil.h"
#include "core/Tlog.h"
#include "drivers/DriverParamsPreparation.h"
#include "sensors/SensorUID.h"
#include "ui/capture/CameraConnections.h"
#include "ui/capture/SensorSettingsKeys.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryFile>

#include <algorithm>
#include <cctype>

// Stays outside any namespace because Q_INIT_RESOURCE declares a function that must resolve at
// global scope.
static void initialiseBridgeResources() { Q_INIT_RESOURCE(bridge_resources); }

namespace {

// Returns a reference, so the same function serves to read and to replace the provider. The static
// is built at first use, which makes it usable even during the start-up of other globals.
std::function<CameraConnections*()>& cameraConnectionsProvider()
{
    static std::function<CameraConnections*()> provider;
    return provider;
}

std::function<void(const QString&)>& calibrationPathObserver()
{
    static std::function<void(const QString&)> observer;
    return observer;
}

const std::string kUnusablePrimary = "The selected primary sensor cannot be used.";

std::string bracketed(std::pair<int, int> size)
{
    return "[" + std::to_string(size.first) + " " + std::to_string(size.second) + "]";
}

std::function<void(const char*)>& slotExceptionReporter()
{
    static std::function<void(const char*)> reporter;
    return reporter;
}

// No exception leaves a slot: the program's reporter logs and reports it;
// without one the guard writes the log line itself.
template <typename F>
void guardedSlot(const char* name, F body)
{
    try {
        body();
    } catch (...) {
        // The reporter runs while the exception is still being handled, so it can rethrow it with
        // a bare throw to learn its type.
        if (slotExceptionReporter()) {
            slotExceptionReporter()(name);
            return;
        }
        try {
            // Rethrowing the current exception is how its type and text are recovered after the
            // catch-all; the inner handlers keep it from leaving the slot.
            throw;
        } catch (const std::exception& e) {
            Tlog::line() << "[EXCEPTION IN QTSLOT " << name << ", " << e.what() << "]" << std::endl;
        } catch (...) {
            Tlog::line() << "[EXCEPTION IN QTSLOT " << name << ", unknown exception]" << std::endl;
        }
    }
}

// The built-in depth-only calibration of a model, for a sensor without a
// calibration file of its own; empty when the model has none.
QString builtInDepthOnlyCalibration(int uid, int defCalibStatus)
{
    // The model is tested before the status, so 19 gets its own file whatever the status: uid 19
    // with status 3 does not reach the RS415 file.
    if (uid == 19)
        return ":/resources/RS410_Panasonic_depth_only.cal";
    if (defCalibStatus == 3)
        return ":/resources/RS415_depth_only.cal";
    if (defCalibStatus == 2)
        return ":/resources/D415_China_depth_only.dc2";
    return {};
}

// Copies a resource into a new temporary file that lives as long as the
// returned object; null (after a log line) when it cannot be copied.
std::unique_ptr<QTemporaryFile> temporaryCopyOf(const QString& resource)
{
    QFile source(resource);
    auto copy = std::make_unique<QTemporaryFile>();
    // The source is tried first, so a missing resource creates no file on disk. Opening the
    // QTemporaryFile is what creates it and gives it its name.
    if (!source.open(QIODevice::ReadOnly) || !copy->open()) {
        Tlog::verboseLine() << "Could not copy the calibration resource " << resource.toStdString() << std::endl;
        return nullptr;
    }
    const qint64 written = copy->write(source.readAll());
    // Closing flushes the buffered bytes, so a reader that opens the file by name finds all of it.
    // The file itself stays until the QTemporaryFile is destroyed.
    copy->close();
    // QFile's write answers -1 on an error and 0 for an empty resource; both count as a failed
    // copy.
    if (written <= 0) {
        Tlog::verboseLine() << "Could not copy the calibration resource " << resource.toStdString() << std::endl;
        return nullptr;
    }
    return copy;
}

// The driver's time since the start of capture; 0 when it is not capturing
// (the drivers refuse the question then).
int64_t captureTimeUsOf(ApiSensor& held)
{
    return held.isDriverCapturing() ? held.driver->timeSinceStartCaptureUs() : 0;
}

} // namespace

void setStreamMode(cameraDrivers::StreamSelection& settings, int mode)
{
    // Checked before the first assignment, so an unknown mode is reported with the settings still
    // untouched.
    if (mode != 2 && mode != 4 && mode != 5)
        GS_RAISE_INTERNAL_ERROR("Unknown stream mode", 96);
    settings.trackingColorStream = mode;
    // Mode 4, for example, leaves colour and secondary infrared off and primary infrared on. The
    // second visible stream is off in all three modes.
    settings.colorEnabled = mode == 2;
    settings.secondVisibleEnabled = false;
    settings.primaryIrEnabled = mode == 4;
    settings.secondaryIrEnabled = mode == 5;
}

cameraDrivers::StreamSelection postGrabSettingsForSensorUid(int sensorUid)
{
    cameraDrivers::StreamSelection settings; // the defaults of every record
    // Both ends belong to the range: 18 and 21 start in mode 4, while 17 and 22 start in mode 2.
    if (sensorUid >= 18 && sensorUid <= 21) {
        setStreamMode(settings, 4); // no colour camera: infrared stands in
    } else {
        // Only this model starts with the motion, rolling shutter and depth scan corrections
        // switched on; the others keep the record's defaults.
        if (sensorUid == 30) {
            settings.compensateColorMotion = true;
            settings.correctColorRollingShutter = true;
            settings.compensateDepthScan = true;
        }
        setStreamMode(settings, 2);
    }
    return settings;
}

std::pair<int, int> parseResolutionSetting(const QString& text)
{
    // The 0 x 0 pair doubles as "nothing stored": the resolution choice in setUpRealsense() takes
    // a zero side as the signal to fall back.
    return parseResolutionString(text).value_or(std::make_pair(0, 0));
}

void HvTrackingResources::setCameraConnectionsProvider(std::function<CameraConnections*()> provider)
{
    cameraConnectionsProvider() = std::move(provider);
}

CameraConnections* HvTrackingResources::cameraConnections()
{
    // The provider is asked at every call and its answer is not kept, so a model created later is
    // found without setting anything again.
    return cameraConnectionsProvider() ? cameraConnectionsProvider()() : nullptr;
}

void HvTrackingResources::setSlotExceptionReporter(std::function<void(const char*)> reporter)
{
    slotExceptionReporter() = std::move(reporter);
}

void HvTrackingResources::setCalibrationPathObserver(std::function<void(const QString&)> observer)
{
    calibrationPathObserver() = std::move(observer);
}

// Both functions start with the real set-up and context and can be replaced through the setters.
// The context is looked up when a sensor is built, not here.
HvTrackingResources::HvTrackingResources(QObject* parent)
    : QObject(parent),
      realsenseSetUp_([](ApiSensor& holder, const cameraDrivers::RealsenseParams& params,
                         std::function<void(std::int32_t)> status) {
          setUpRealsenseDriver(holder, params, nullptr, std::move(status));
      }),
      realsenseContext_([] { return cameraDrivers::driverContextFor("Realsense", ""); })
{
    // The presets and calibrations opened later by ":/" paths are found only once the resources
    // are registered.
    initialiseBridgeResources();
    Tlog::line() << "Constructing tracking resources." << std::endl;
}

int64_t HvTrackingResources::currentCaptureTimeUs()
{
    // The local pointer keeps the holder alive for the whole question, even if the engine thread
    // replaces the sensor meanwhile.
    const boost::shared_ptr<ApiSensor> held = currentSensor();
    if (!held)
        return -1;
    return captureTimeUsOf(*held);
}

void HvTrackingResources::startSensorCapturing()
{
    Tlog::line() << "Starting sensor capturing (pyramids during frame grab: "
                 << (computePyramidsDuringFrameGrab ? "yes" : "no") << ")" << std::endl;
    // Gives up this object's hold on the previous sensor before the new one is set up. A thread
    // that took it through currentSensor() keeps it alive until it lets go.
    setSensor(nullptr);
    createSensor();
    if (sensor) {
        try {
            // A holder may come without a driver or already connected; neither is connected here.
            // A thrown error is only logged, and isConnected() below decides whether to go on.
            if (sensor->driver && !sensor->isConnected())
                sensor->connect();
        } catch (const std::exception& e) {
            Tlog::line().markError() << "Connecting the sensor failed: " << e.what() << std::endl;
        }
        bool streaming = false;
        if (sensor->isConnected()) {
            // The live view grabs frames only from a driver that streams.
            try {
                // If this throws, streaming keeps its false and the start ends as a failure.
                streaming = sensor->startDriverCapture(nullptr);
            } catch (const std::exception& e) {
                Tlog::line().markError() << "Starting the sensor's capture failed: " << e.what() << std::endl;
            }
            if (!streaming)
                Tlog::line().markError() << "The sensor does not stream frames." << std::endl;
        }
        if (streaming) {
            // Each successful start gets a fresh repository, attached before the signal, so
            // receivers of the signal already find it in place.
            sensorDataRepo = std::make_shared<sensors::SensorDataRepo>();
            sensor->attachSensorDataRepo(sensorDataRepo);
            const CVD::ImageRef size = sensor->cameraImageSize();
            emit cameraStartedStreamingResults(true, size.x, size.y);
            return;
        }
    }
    // Reached when no sensor was built, it did not connect or it does not stream. In the last two
    // cases the holder stays set until the next start or deleteSensor().
    emit cameraStartedStreamingResults(false, 0, 0);
}

void HvTrackingResources::createSensor()
{
    Tlog::line() << "Creating the sensor of the primary 3D sensor setting" << std::endl;
    try {
        // The new holder is published only once it is completely built. A failed build leaves a
        // null sensor, which startSensorCapturing() takes as failure; the reason goes to the log
        // only.
        setSensor(buildSensorForPrimary());
    } catch (const std::exception& e) {
        setSensor(nullptr);
        Tlog::line().markError() << "Exception in camera setup: " << e.what() << std::endl;
    }
}

// Returns a holder that is set up but not yet connected. A selection that cannot be used is logged
// in detail here and thrown with one common text.
boost::shared_ptr<ApiSensor> HvTrackingResources::buildSensorForPrimary()
{
    CameraConnections* model = cameraConnections();
    if (!model) {
        Tlog::line().markError() << "No sensor connection model is available." << std::endl;
        throw GSUserException(kUnusablePrimary);
    }
    const int index = model->getPrimary3DSensorIndexFromSetting();
    if (index < 0) {
        Tlog::line().markError() << "The selected primary sensor index " << index << " is bad." << std::endl;
        throw GSUserException(kUnusablePrimary);
    }
    sensors::SensorConnection entry;
    try {
        entry = model->sensorManager().connectionCopy(index);
    } catch (const sensors::SensorManager::ConnectionNotFoundException&) {
        Tlog::line().markError() << "Could not retrieve sensor connection." << std::endl;
        throw GSUserException(kUnusablePrimary);
    }
    // Only entry 0 of a connection is accepted, and only for a model that counts as a 3D sensor.
    if (entry.entryIndex != 0 || !isSensorUid3D(entry.sensorUid)) {
        Tlog::line().markError() << "The selected primary sensor " << entry.sensorUid << " cannot be used." << std::endl;
        throw GSUserException(kUnusablePrimary);
    }

    const QString config = model->getSensorSettingString(index, configFileKey, QString());
    const QString calibration = model->getSensorSettingString(index, calibFileKey, QString());
    const float laserPower = static_cast<float>(model->getSensorSettingReal(index, laserPowerKey, 1.0));
    const int defCalib = model->defCalibStatus(index);
    // Told before the driver is chosen, so the observer also hears an empty path and the path of a
    // set-up that fails afterwards. A built-in calibration chosen later is not reported.
    if (calibrationPathObserver())
        calibrationPathObserver()(calibration);

    const std::string driverName = entry.driverName();
    Tlog::verboseLine() << "Setting up the driver of sensor " << entry.sensorUid << " (serial " << entry.serial << ")"
                        << std::endl;
    Tlog::verboseLine() << "driver: " << driverName << std::endl;
    Tlog::verboseLine() << "config: " << config.toStdString() << std::endl;
    Tlog::verboseLine() << "calib: " << calibration.toStdString() << std::endl;
    Tlog::verboseLine() << "SDK: " << std::endl;
    Tlog::verboseLine() << "Data Set: " << std::endl;

    std::string name = driverName;
    // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
    // char can hold.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    // Matches parts of the lower-cased name, so "OpenNI2" is found as "openni2". The first
    // matching branch below wins, which makes their order significant when a name contains several
    // parts.
    const auto has = [&name](const char* part) { return name.find(part) != std::string::npos; };

    boost::shared_ptr<ApiSensor> holder(new ApiSensor);
    if (has("openni2") || has("primesense") || has("xtion")) {
        cameraDrivers::PrimesenseParams params;
        params.streams = postGrabSettingsForSensorUid(entry.sensorUid);
        // Overrides the model's own start mode: uid 18 would get mode 4 from the line above, but
        // this driver kind is set up for colour, mode 2.
        setStreamMode(params.streams, 2);
        params.calibrationFilePath = calibration.toStdString();
        params.iniFileLocation = entry.contextLocation;
        params.colorSize = {320, 240};
        params.depthSize = {320, 240};
        params.maxConsecutiveTimeouts = 3;
        params.skipModelDetection = false;
        setUpOpenNI2Driver(*holder, params);
    } else if (has("structuresdk")) {
        cameraDrivers::StructureCoreParams params;
        params.calibrationFilePath = calibration.toStdString();
        params.registrationMode = 1;
        params.sensorRate = 30;
        setUpStructureCoreDriver(*holder, params);
    } else if (has("realsense")) {
        setUpRealsense(*holder, *model, index, entry.serial, config, calibration, laserPower, defCalib);
    } else if (has("tangop2p")) {
        setUpTangoDriver(*holder, cameraDrivers::TangoParams{});
    } else if (has("datasetdriver")) {
        cameraDrivers::DatasetDriverParams params;
        params.registrationMode = 1;
        setUpDatasetDriver(*holder, params);
    } else if (has("mantisvision_pocketcam")) {
        cameraDrivers::MantisVision_PocketCamParams params;
        params.calibrationFilePath = calibration.toStdString();
        setUpMantisVisionPocketCamDriver(*holder, params);
    } else if (has("mantisvision_f5")) {
        // Its set-up leaves the holder without driver and pipeline: nothing
        // could be started, so the kind is refused as not implemented.
        throw GSUserException("The chosen sensor driver " + name + " is not implemented!");
    } else if (has("mantisvision_f6")) {
        cameraDrivers::MantisVision_F6Params params;
        params.calibrationFilePath = calibration.toStdString();
        setUpMantisVisionF6Driver(*holder, params);
    } else {
        throw GSUserException("The chosen sensor driver " + name + " is not implemented!");
    }
    // Not every set-up need leave a pipeline. The flag is handed over here once, so a later change
    // takes effect at the next start.
    if (holder->pipeline)
        holder->pipeline->setUsePyramids(computePyramidsDuringFrameGrab);
    return holder;
}

void HvTrackingResources::setUpRealsense(ApiSensor& holder, CameraConnections& model, int index,
                                         const std::string& serial, const QString& config, const QString& calibration,
                                         float laserPower, int defCalibStatus)
{
    sensors::SensorManager& manager = model.sensorManager();
    // The model comes from the driver context by serial number; the choices below follow this uid
    // rather than the one in the connection entry.
    const int uid = realsenseContext_()->detectSensor(serial);
    cameraDrivers::StreamSelection settings = postGrabSettingsForSensorUid(uid);

    // A stored resolution the sensor does not list, or none, falls back to the
    // model's default, or the supported size nearest to it.
    const auto chooseResolution = [&](bool isDepth, bool& badDefault) {
        const QString key = isDepth ? depthResolutionStringKey : colorResolutionStringKey;
        std::pair<int, int> size = parseResolutionSetting(model.getSensorSettingString(index, key, QString()));
        badDefault = false;
        // A stored size is kept only if both sides are non-zero and the sensor lists it for this
        // stream.
        if (size.first == 0 || size.second == 0 || !manager.isResolutionSupportedAt(index, size, isDepth)) {
            std::pair<int, int> wanted;
            defaultResolutionForSensorUid(uid, isDepth, wanted.first, wanted.second);
            size = manager.preferredResolutionAt(index, isDepth, wanted);
            // Set only when the fallback misses the default too. If the default is 1280 x 720 and
            // the nearest supported size is 848 x 480, it is true; an unsupported stored size
            // replaced by the exact default leaves it false.
            badDefault = size != wanted;
            Tlog::verboseLine() << "Using the " << (isDepth ? "depth" : "colour") << " resolution nearest to the default "
                                << bracketed(wanted) << ": " << bracketed(size) << std::endl;
        }
        return size;
    };
    bool badColorDef = false, badDepthDef = false;
    const std::pair<int, int> colour = chooseResolution(false, badColorDef);
    const std::pair<int, int> depth = chooseResolution(true, badDepthDef);
    if (badColorDef || badDepthDef) {
        Tlog::verboseLine().markError() << "Camera " << uid << " does not support Orbex def. resolution! "
                                        << (badColorDef ? 1 : 0) << " " << (badDepthDef ? 1 : 0) << std::endl;
        // Informs only: the set-up goes on with the nearest sizes.
        emit nonOptimalDefaultResolutionSelected(badColorDef, badDepthDef);
    }
    Tlog::verboseLine() << "Desired RGB Res: " << bracketed(colour) << std::endl;
    Tlog::verboseLine() << "Desired Depth Res: " << bracketed(depth) << std::endl;
    // The fallback may still have no positive size; such a pair must not reach the driver
    // parameters.
    if (colour.first < 1 || colour.second < 1)
        GS_RAISE_INTERNAL_ERROR("No usable colour resolution", 318);
    if (depth.first < 1 || depth.second < 1)
        GS_RAISE_INTERNAL_ERROR("No usable depth resolution", 320);

    // Switches from colour to infrared before the settings go into the configuration load. The
    // three corrections set for this model stay on, as setStreamMode() leaves them alone.
    if (uid == 30 && model.getSensorSettingInt(index, useIRAsColorForTrackingKey, 0) != 0)
        setStreamMode(settings, 4);

    // "noconfig" turns off both the configuration file and the built-in preset below, whereas an
    // empty setting still gets the preset.
    const bool noConfig = config == "noconfig";
    cameraDrivers::RealsenseParams params;
    params.colorSize = colour;
    params.depthSize = depth;
    params.deviceId = serial;
    cameraDrivers::loadRealsenseJsonConfig(params, settings, uid, noConfig ? std::string() : config.toStdString());
    // Assigned after the configuration load, so the stored laser power wins over any value set
    // there.
    params.laserPower = laserPower;
    // The two switches have opposite defaults: without a stored value ambient light is off for
    // model 30, and the forced ROI is on for the others.
    if (uid == 30)
        params.ambientLight = model.getSensorSettingInt(index, ambientLightSettingKey, 0) != 0;
    else
        params.forceRoi = model.getSensorSettingInt(index, forceROISettingKey, 1) != 0;

    if (params.advancedModeJson.empty() && !noConfig) {
        const QString preset = QString::fromStdString(cameraDrivers::builtInRealsensePreset(uid));
        Tlog::verboseLine() << "Built-in configuration: " << preset.toStdString() << std::endl;
        QFile file(preset);
        // A preset that cannot be opened leaves the JSON empty, and the set-up continues without
        // it.
        if (file.open(QIODevice::ReadOnly | QIODevice::Text))
            params.advancedModeJson = file.readAll().toStdString();
    }

    // The driver set-up reads the calibration while the copy exists; the copy
    // goes when this function returns.
    std::unique_ptr<QTemporaryFile> calibrationCopy;
    // The sensor's own file comes first. Without one, only models 16 to 19 can get a built-in
    // calibration: uid 17 with status 2 gets the D415 China file, uid 20 gets none whatever its
    // status.
    if (!calibration.isEmpty()) {
        Tlog::verboseLine() << "Calibration file: " << calibration.toStdString() << std::endl;
        params.calibrationFilePath = calibration.toStdString();
    } else if (uid < 16 || uid > 19) {
        Tlog::verboseLine() << "Sensor " << uid << ": no calibration file" << std::endl;
    } else if (const QString resource = builtInDepthOnlyCalibration(uid, defCalibStatus); !resource.isEmpty()) {
        Tlog::verboseLine() << "Built-in calibration: " << resource.toStdString() << std::endl;
        // Paths beginning with ":/" exist only inside Qt, so code that opens files by ordinary
        // paths needs a real file. If the copy fails, the calibration path stays unset and the
        // set-up goes on.
        calibrationCopy = temporaryCopyOf(resource);
        if (calibrationCopy)
            params.calibrationFilePath = calibrationCopy->fileName().toStdString();
    }

    // The callback captures this object, which must therefore outlive any status report from the
    // driver.
    realsenseSetUp_(holder, params, [this](std::int32_t code) { emit camStreamingStatusChanged(code); });
}

void HvTrackingResources::deleteSensor()
{
    guardedSlot("deleteSensor", [this] {
        Tlog::line() << "======== HvTrackingResources::deleteSensor() ========" << std::endl;
        if (sensor) {
            // The time has to be read while the driver is still held. It is stored before the
            // signal, so a directly connected receiver of cameraStopped() sees the final value and
            // can still reach the sensor.
            lastCaptureTimeUs = captureTimeUsOf(*sensor);
            emit cameraStopped();
        }
        // Runs without a sensor too, but then no signal is sent and the last capture time keeps
        // its value.
        setSensor(nullptr);
    });
}

void HvTrackingResources::performWhiteBalanceAndSave()
{
    guardedSlot("performWhiteBalanceAndSave", [this] {
        // Holding its own reference keeps the driver alive through the half-second pause below.
        const boost::shared_ptr<ApiSensor> held = currentSensor();
        if (!held)
            return;
        if (!held->driver) {
            Tlog::line().markError() << "performWhiteBalanceAndSave(): No sensor driver present!" << std::endl;
            return;
        }
        if (!held->driver->supportsWhiteBalance()) {
            Tlog::line().markError() << "performWhiteBalanceAndSave(): Sensor does not support setting WB!" << std::endl;
            return;
        }
        held->driver->performAutoWhiteBalance();
        // Waits 500,000 microseconds, half a second, between starting the automatic balance and
        // reading its gains; the calling thread is blocked meanwhile.
        TimeUtil::sleepMicroseconds(500'000);
        float gains[3] = {0, 0, 0};
        held->driver->whiteBalance(gains);
        // The conversion cuts off the fraction, so a gain of 312.7 is stored as 312.
        const int r = static_cast<int>(gains[0]), g = static_cast<int>(gains[1]), b = static_cast<int>(gains[2]);
        // A default-constructed QSettings uses the organisation and application names set for the
        // program, so these values are shared by the whole application, not kept per sensor.
        QSettings settings;
        settings.setValue("Sensor/MantisF6WB_R", r);
        settings.setValue("Sensor/MantisF6WB_G", g);
        settings.setValue("Sensor/MantisF6WB_B", b);
        Tlog::verboseLine() << "Stored WB [" << r << ", " << g << ", " << b << "]." << std::endl;
    });
}
