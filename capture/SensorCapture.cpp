/*
 * Runs one camera from driver capture through frame delivery to tear-down, on a driver and
 * pipeline that a set-up has put in place. The driver pushes IMU samples into a shared map through
 * a callback, while frames are pulled from the pipeline, which starts on the first fetch. The
 * pipeline gets its IMU history at that start, so startDriverCapture must have stored the map
 * before then.
 */
#include "capture/SensorCapture.h"

#include "core/GSException.h"
#include "core/InternalError.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "sensors/BasicCamera.h"

SensorCapture::~SensorCapture()
{
    // An exception must not leave a destructor, so each step has its own handlers, and a failed
    // stop still lets the disconnect run.
    try {
        if (driver || pipeline)
            stop();
    } catch (const std::exception& e) {
        Tlog::line().markError() << "Stopping the sensor failed: " << e.what() << std::endl;
    } catch (...) {
        Tlog::line().markError() << "Stopping the sensor failed" << std::endl;
    }
    if (driver) {
        try {
            driver->disconnect();
        } catch (const std::exception& e) {
            Tlog::line().markError() << "Disconnecting the sensor failed: " << e.what() << std::endl;
        } catch (...) {
            Tlog::line().markError() << "Disconnecting the sensor failed" << std::endl;
        }
        // The driver is shared and may outlive this object, so its callbacks are emptied
        // explicitly.
        driver->spareCallback = nullptr;
        driver->imuSampleCallback = nullptr;
    }
    statusCallback = nullptr;
    imuHistories.reset();
    pipeline.reset();
    driver.reset();
}

void SensorCapture::clear()
{
    statusCallback = nullptr;
    imuHistories.reset();
    pipeline.reset();
    driver.reset();
    imuKey = 0;
}

void SensorCapture::connect()
{
    driver->connect(std::string());
}

bool SensorCapture::isConnected()
{
    return driver && driver->isConnected();
}

bool SensorCapture::isDriverCapturing()
{
    return driver && driver->isCapturing();
}

bool SensorCapture::startDriverCapture(std::shared_ptr<sensors::ImuHistoryMap> histories)
{
    imuHistories = std::move(histories);
    driver->imuSampleCallback = nullptr;
    if (imuHistories && imuKey != 0) {
        // The intrinsics are put into the history before driver->startCapture() runs below. An
        // imuKey of 0 means there is no IMU to prepare.
        const std::shared_ptr<sensors::ImuHistory> history = imuHistories->ensure(imuKey);
        driver->gyroIntrinsics(history->gyroIntrinsics);
        driver->accelIntrinsics(history->accelIntrinsics);
        // The weak pointer keeps the driver's callback from owning the map: samples that arrive
        // after its release are dropped.
        const std::weak_ptr<sensors::ImuHistoryMap> map = imuHistories;
        driver->imuSampleCallback = [map](std::uint64_t key, std::array<double, 3> values, std::int64_t timestamp,
                                          cameraDrivers::FrameInfo::TimestampDomain domain) {
            if (const auto held = map.lock())
                held->ensure(key)->addSample(values.data(), timestamp, domain);
        };
    }
    if (statusCallback)
        statusCallback(5);
    driver->startCapture();
    return driver->isCapturing();
}

CVD::ImageRef SensorCapture::cameraImageSize() const
{
    GSGlobals& globals = GSGlobals::instance();
    if (!globals.hasSensorProperties())
        return CVD::ImageRef(0, 0);
    return globals.camera().size;
}

void SensorCapture::startCapture(ThreadPool& pool)
{
    // Stays null when there is no map or no entry for imuKey; find() adds no entry, unlike
    // ensure().
    sensors::ImuHistory* history = nullptr;
    if (imuHistories) {
        const auto found = imuHistories->find(imuKey);
        if (found != imuHistories->end())
            history = found->second.get();
    }
    GSGlobals& globals = GSGlobals::instance();
    const int maxDepth = globals.hasSensorProperties() ? globals.sensorProperties().maxFusedDepthMm() : 0;
    pipeline->startCapture(boost::weak_ptr<cameraDrivers::CameraDriver>(driver), pool, history, maxDepth);
}

void SensorCapture::fetchFrame(ThreadPool& pool, CapturedFrame& frame)
{
    if (!pipeline)
        GS_RAISE_INTERNAL_ERROR("fetchFrame without a capture pipeline", 1502);
    if (!pipeline->isCapturing())
        startCapture(pool);
    if (!pipeline->waitForFrame(kFetchTimeoutMs))
        GS_RAISE_INTERNAL_ERROR("No frame from the camera in time", 1507);
    pipeline->takeFrame(frame, &frame.mPyramids);
}

void SensorCapture::stopCapture()
{
    if (pipeline)
        pipeline->stopCapture();
}

bool SensorCapture::stop()
{
    if (pipeline) {
        // An internal error from the pipeline must not keep the recording and the driver from
        // being stopped. Other exceptions go to the caller.
        try {
            pipeline->stopCapture();
        } catch (const GSInternalException&) {
            // The error was reported when the frame was taken; stopping goes on.
        }
        if (pipeline->isRecording())
            pipeline->stopRecording();
    }
    if (!driver)
        return false;
    driver->stopCapture();
    return true;
}
