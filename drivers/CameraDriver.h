#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drivers/CalibrationParameters.h"
#include "drivers/CameraDriverExceptions.h"
#include "drivers/ImuIntrinsics.h"
#include "drivers/RawDriverFrame.h"
#include "sensors/ComponentTransformTable.h"

// Start-up stage shown to the user: 0 set-up begins, 1 and 2 inside a connect,
// 3 connected, 4 calibration assembled, 5 capture about to start, 6 sensors
// streaming.
using CamStreamingStatus = std::int32_t;

namespace cameraDrivers {

class CameraDriverContext;

struct FrameInfo {
    // The clock of a device time stamp.
    enum TimestampDomain : std::int32_t { HardwareClock = 0, OtherClock = 2, GlobalTime = 3 };
};

// One depth-camera driver: connects a device, reports its intrinsics and the
// transforms between its cameras, delivers raw frames from its pool.
// Optional capabilities have harmless defaults (false, no effect, 0, -1, "");
// callers ask the matching "supports" operation first. Drivers are held by
// boost::shared_ptr and may be shared.
class CameraDriver {
public:
    using ImuSampleCallback =
        std::function<void(std::uint64_t, std::array<double, 3>, std::int64_t, FrameInfo::TimestampDomain)>;

    virtual ~CameraDriver() = 0;

    virtual CameraDriverContext* context() = 0;
    virtual void connect(const std::string& serial) = 0;
    virtual void disconnect() = 0;
    virtual void startCapture() = 0;
    virtual void stopCapture() = 0;
    virtual bool updateFirmware(std::string serial, std::vector<std::uint8_t> image, std::string backupFolder,
                                std::string* log, std::string* errorMessage, int* progress);
    virtual std::int32_t framesDelivered() = 0;
    virtual bool isConnected() = 0;
    virtual bool isCapturing() = 0;
    virtual std::int64_t latencyNs() { return 0; }
    virtual std::shared_ptr<RawDriverFrame> getNextImage() = 0;
    virtual std::string serialNumber() = 0;
    virtual std::string sensorName() = 0;
    virtual std::int64_t timeSinceStartCaptureUs() = 0;
    virtual bool colorIntrinsics(CalibrationParameters&) { return false; }
    virtual bool secondVisibleIntrinsics(CalibrationParameters&) { return false; }
    virtual bool leftIrIntrinsics(CalibrationParameters&) { return false; }
    virtual bool rightIrIntrinsics(CalibrationParameters&) { return false; }
    virtual bool depthIntrinsics(CalibrationParameters&) { return false; }
    virtual bool gyroIntrinsics(ImuIntrinsics&) { return false; }
    virtual bool accelIntrinsics(ImuIntrinsics&) { return false; }
    virtual bool componentTransforms(ComponentTransformTable&) { return false; }
    virtual bool supportsWhiteBalance() { return false; }
    virtual void performAutoWhiteBalance() {}
    virtual void whiteBalance(float[3]) {}
    virtual void setWhiteBalance(const float[3]) {}
    virtual bool supportsGain(int /*stream*/) { return false; }
    virtual void gain(int& /*value*/, int /*stream*/) {}
    virtual void setGain(int /*value*/, int /*stream*/) {}
    virtual bool supportsExposure(int /*stream*/) { return false; }
    virtual void enableAutoExposure(int /*stream*/) {}
    virtual void exposure(double& /*value*/, int /*stream*/) {}
    virtual void setExposure(double /*value*/, int /*stream*/) {}
    virtual bool wantsDepthHistogram() { return false; }
    virtual void onDepthHistogram(const std::int32_t[256], int /*pixelCount*/, std::int64_t /*hostTimeNs*/) {}
    virtual bool supportsDepthExposure() { return false; }
    virtual void depthExposure(double& /*value*/) {}
    virtual void setDepthExposure(double /*value*/) {}
    virtual void applyAutoExposureSetPoint() {}
    virtual bool supportsLaserPower() { return false; }
    virtual void setLaserPower(float /*fraction*/) {}
    virtual std::int32_t laserPowerSetting() { return 0; }
    virtual std::int32_t sensorUID() { return -1; }
    virtual void startRecording(std::string /*path*/) {}
    virtual std::string stopRecording() { return std::string(); }
    virtual void enableFrameMetadata() {}

    // Installed by the code around the driver; an empty one is never called.
    ImuSampleCallback imuSampleCallback;
    std::function<void()> spareCallback;
    std::function<void(CamStreamingStatus)> statusCallback;
};

} // namespace cameraDrivers
