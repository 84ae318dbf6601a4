#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "drivers/CameraDriver.h"
#include "drivers/CameraDriverParams.h"
#include "drivers/CameraDriverRegistry.h"
#include "drivers/PoolObjectAllocator.h"
#include "drivers/RawDriverFrame.h"
#include "drivers/realsense/rs/RsApi.h"
#include "drivers/realsense/rs/RsSyncer.h"

namespace rs {
class Recorder;
}

namespace cameraDrivers {

struct RealsenseDeviceInfo {
    std::atomic<std::int32_t> sensorUID{-1};
    std::atomic<double> depthUnits{0.001};
    std::atomic<bool> connected{false};
    std::atomic<bool> capturing{false};
    std::atomic<std::int32_t> frameCount{0};
    // Guarded by the driver's info mutex.
    std::optional<std::int64_t> firstFrameTime;
    std::optional<std::int64_t> lastFrameTime;
    std::string serial = "<SERIAL-UNKNOWN>";
    std::string firmware;
    std::string name = "<SENSOR-UNKNOWN>";
};

// The device's sensors and the profiles chosen for them.
struct RealsenseSensorSet {
    std::shared_ptr<rs::Sensor> depthSensor, colorSensor, motionSensor;
    rs::StreamProfile colorProfile, infrared1Profile, infrared2Profile, depthProfile, gyroProfile, accelProfile;
    std::shared_ptr<rs::AsyncSyncer> syncer;
    std::shared_ptr<rs::FrameQueue> queue;
    std::shared_ptr<rs::Device> device;
    std::shared_ptr<rs::Device> playbackDevice;
};

// The latest frame of every stream, for frame sets that come incomplete.
struct FrameHolder {
    std::mutex mutex;
    rs::Frame color, infrared1, infrared2, depth, confidence;
};

// How long the firmware update waits and what time it stamps backups with;
// tests shorten and fix them.
struct FirmwareUpdateTiming {
    std::chrono::milliseconds deviceWait{60'000};
    std::chrono::milliseconds settle{3'000};
    std::chrono::milliseconds poll{100};
    // Local time of the backup's file name.
    std::function<std::tm()> localTime;
};

// The driver of the D400 family and the L515 over the camera-library
// interface. Operations run their library work on an asynchronous task and
// wait for it, so that the work never runs on the caller's thread.
class LibrealsenseDriver : public CameraDriver {
public:
    class Context;

    explicit LibrealsenseDriver(const RealsenseParams& params,
                                const PoolObjectAllocator<RawDriverFrame>* prototypePool = nullptr,
                                Context* context = nullptr);
    ~LibrealsenseDriver() override;

    CameraDriverContext* context() override;
    void connect(const std::string& serial) override;
    void disconnect() override;
    void startCapture() override;
    void stopCapture() override;
    bool updateFirmware(std::string serial, std::vector<std::uint8_t> image, std::string backupFolder,
                        std::string* log, std::string* errorMessage, int* progress) override;
    std::int32_t framesDelivered() override { return info_.frameCount; }
    bool isConnected() override { return info_.connected; }
    bool isCapturing() override { return info_.capturing; }
    std::int64_t latencyNs() override { return kLatencyNs; }
    std::shared_ptr<RawDriverFrame> getNextImage() override;
    std::string serialNumber() override;
    std::string sensorName() override;
    std::int64_t timeSinceStartCaptureUs() override;
    bool colorIntrinsics(CalibrationParameters& out) override;
    bool leftIrIntrinsics(CalibrationParameters& out) override;
    bool rightIrIntrinsics(CalibrationParameters& out) override;
    bool depthIntrinsics(CalibrationParameters& out) override;
    bool gyroIntrinsics(ImuIntrinsics& out) override;
    bool accelIntrinsics(ImuIntrinsics& out) override;
    bool componentTransforms(ComponentTransformTable& out) override;
    bool supportsGain(int) override { return true; }
    void gain(int& value, int) override { value = 0; }
    void setGain(int value, int stream) override;
    void enableAutoExposure(int stream) override;
    void setExposure(double value, int stream) override;
    void applyAutoExposureSetPoint() override;
    bool supportsLaserPower() override;
    void setLaserPower(float fraction) override;
    std::int32_t laserPowerSetting() override;
    std::int32_t sensorUID() override { return info_.sensorUID; }
    void startRecording(std::string path) override;
    std::string stopRecording() override;
    void enableFrameMetadata() override;

    static constexpr std::int64_t kLatencyNs = 20'000'000;
    static constexpr int kFrameWaitMs = 5000;

    // The first wait of a start: attempts of timeoutMs each before the start
    // gives up with ImageSourceTimeout.
    void setFirstFrameWait(int attempts, int timeoutMs);
    void setFirmwareUpdateTiming(FirmwareUpdateTiming timing);
    // The metadata program started by enableFrameMetadata; by default
    // "Frametagger" beside this program.
    void setMetadataProgram(std::string path, std::chrono::milliseconds timeout);

    double depthUnits() const { return info_.depthUnits; }
    const RealsenseParams& params() const { return params_; }

private:
    Context& ctx();
    void connectDevice(const std::string& serial);
    void selectSensorsAndProfiles(const std::shared_ptr<rs::Device>& device, bool anyProfile,
                                  RealsenseSensorSet& set);
    void saveStreamIntrinsics(std::int32_t sensorUid, const rs::StreamProfile& profile,
                              std::optional<CalibrationParameters>& slot);
    void saveExtrinsicsFrom(const rs::StreamProfile& from, const RealsenseSensorSet& set);
    void saveExtrinsics(const rs::StreamProfile& from, const rs::StreamProfile& to);
    void startSensors();
    void stopSensors();
    void stopSensor(const std::shared_ptr<rs::Sensor>& sensor);
    void onSensorFrame(const rs::Frame& frame);
    void handleMotionFrame(const rs::Frame& frame);
    void recordFrameTime(std::int64_t t);
    std::shared_ptr<RealsenseSensorSet> sensorSet() const;

    RealsenseParams params_;
    mutable std::mutex paramsMutex_; // laserPower is written while frames read it
    RealsenseDeviceInfo info_;
    mutable std::mutex infoMutex_;
    Context* context_;

    // The sensor set and frame holder are read by the library's callback
    // threads: they are swapped under stateMutex_ and used through copies.
    mutable std::mutex stateMutex_;
    std::shared_ptr<RealsenseSensorSet> sensorSet_;
    std::shared_ptr<FrameHolder> frameHolder_;

    std::mutex recorderMutex_;
    std::unique_ptr<rs::Recorder> recorder_;

    mutable std::mutex calibrationMutex_;
    std::optional<CalibrationParameters> colorIntrinsics_, infrared1Intrinsics_, infrared2Intrinsics_,
        depthIntrinsics_;
    std::optional<ImuIntrinsics> gyroIntrinsics_, accelIntrinsics_;
    std::optional<ComponentTransformTable> transforms_;

    std::unique_ptr<PoolObjectAllocator<RawDriverFrame>> framePool_;

    int firstFrameAttempts_ = 5;
    int firstFrameTimeoutMs_ = 4000;
    FirmwareUpdateTiming firmwareTiming_;
    std::string metadataProgram_;
    std::chrono::milliseconds metadataTimeout_{120'000};
};

// The process-wide RealSense state: the library context and the devices of
// known models it found at the last query.
class LibrealsenseDriver::Context : public CameraDriverContext {
public:
    // Over the interface's process factory (rs::createContext) unless a
    // factory is given.
    explicit Context(rs::ContextFactory factory = {});
    ~Context();

    static Context& instance();

    std::vector<SensorDescription> availableSensors() override;
    std::int32_t detectSensor(const std::string& serial) override;
    std::string sensorSerial(std::int32_t sensorUid) override;
    std::string sensorName(const std::string& serial) override;
    void handleDeviceEvent(DeviceEvent event) override;
    std::string missingDeviceProblem() override;

    void ensureLibraryContext();
    // Lists the devices (or opens the recording) and chooses one; its
    // SensorUID, or -2.
    std::int32_t runDeviceQuery(std::shared_ptr<rs::Device>* chosen, const std::string& recordingPath,
                                const std::string& serial);

private:
    std::int32_t queryDevices(std::shared_ptr<rs::Device>* chosen, const std::string& recordingPath,
                              const std::string& serial);
    static SensorDescription describeDevice(rs::Device& device, std::int32_t sensorUid);
    void noteMissingDeviceProblem(const std::string& problem);

    rs::ContextFactory factory_;
    std::shared_ptr<rs::Context> library_;
    mutable std::mutex sensorsMutex_;
    std::vector<SensorDescription> sensors_;
    std::string missingDeviceProblem_; // under sensorsMutex_
};

boost::shared_ptr<CameraDriverFactory> makeRealsenseDriverFactory();

} // namespace cameraDrivers
