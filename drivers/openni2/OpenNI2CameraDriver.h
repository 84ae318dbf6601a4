#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "drivers/CameraDriver.h"
#include "drivers/CameraDriverParams.h"
#include "drivers/CameraDriverRegistry.h"
#include "drivers/PoolObjectAllocator.h"
#include "drivers/RawDriverFrame.h"
#include "drivers/openni2/OniApi.h"

namespace cameraDrivers {

// A device the context opened, with the OpenNI2 session it belongs to.
struct OpenNI2OpenDevice {
    OniDeviceHandle handle = nullptr;
    OniDeviceInfo info{};
    std::uint64_t session = 0;
};

// The driver of the structured-light cameras reached over OpenNI2 (SensorUID
// 0 to 2). It always takes OpenNI2's default device and delivers one colour
// (YUV 4:2:2) and depth (millimetres) pair per request, re-paired when their
// device times lie more than half a frame apart.
//
// Lock order: captureMutex_, then the context's device lock, then its
// initialisation lock.
class OpenNI2CameraDriver : public CameraDriver {
public:
    class Context;

    // Throws CameraDriverImplementationMissing unless the device registers
    // depth to colour (registrationMode 0). Without `context` the driver uses
    // the process-wide context over the system library.
    explicit OpenNI2CameraDriver(const PrimesenseParams& params,
                                 const PoolObjectAllocator<RawDriverFrame>* prototypePool = nullptr,
                                 Context* context = nullptr);
    ~OpenNI2CameraDriver() override;

    CameraDriverContext* context() override;
    void connect(const std::string& serial) override;
    void disconnect() override;
    void startCapture() override;
    void stopCapture() override;
    std::int32_t framesDelivered() override { return framesDelivered_; }
    bool isConnected() override { return connected_; }
    bool isCapturing() override { return capturing_; }
    std::int64_t latencyNs() override { return kLatencyNs; }
    std::shared_ptr<RawDriverFrame> getNextImage() override;
    std::string serialNumber() override;
    std::string sensorName() override;
    std::int64_t timeSinceStartCaptureUs() override;
    std::int32_t sensorUID() override { return sensorUid_; }

    static constexpr std::int64_t kLatencyNs = 20'000'000;
    static constexpr int kWaitTimeoutMs = 1500;
    static constexpr int kWarmUpRequests = 10;

private:
    using StreamHolder = std::shared_ptr<std::remove_pointer_t<OniStreamHandle>>;
    Context& ctx();

    bool checkWaitStatus(OniStatus status, int streamIndex);
    OniStatus waitForStream(OniStreamHandle stream, int timeoutMs);
    void clearCaptureCounters();

    PrimesenseParams params_;
    // The context given at construction, else the process-wide one once
    // first reached.
    std::atomic<Context*> context_;
    std::unique_ptr<PoolObjectAllocator<RawDriverFrame>> framePool_;

    StreamHolder colorStream_;
    StreamHolder depthStream_;
    // The device connect opened; closed by disconnect. A device event shuts
    // OpenNI2 down, which releases it, so the event forgets the handle.
    std::optional<OpenNI2OpenDevice> device_;

    mutable std::mutex stringsMutex_;
    std::string serialNumber_ = "UNKNOWN";
    std::string modelName_ = "OpenNI2";
    std::atomic<std::int32_t> sensorUid_{-1};
    std::atomic<bool> connected_{false};

    std::mutex captureMutex_;
    std::atomic<bool> captureStarted_{false};
    std::atomic<bool> capturing_{false};
    std::atomic<bool> stopRequested_{false};
    std::atomic<std::int32_t> framesDelivered_{0};
    std::int32_t consecutiveTimeouts_ = 0;
    std::optional<std::int64_t> startTimestampUs_;
    std::optional<std::int64_t> lastTimestampUs_;
};

// The process-wide OpenNI2 state: initialisation, and which device is plugged
// in without connecting to it. Each query opens the default device and closes
// it again.
class OpenNI2CameraDriver::Context : public CameraDriverContext {
public:
    static constexpr int kApiVersion = 2002;

    // Initialises OpenNI2 once; a failure is retried by the next detection.
    Context(OniApi& api, std::string iniFileLocation);
    ~Context();

    // The context over the system library, built on first use with `path`;
    // a later non-empty path that differs replaces the stored one.
    static Context& instance(const std::string& iniFileLocation);

    std::vector<SensorDescription> availableSensors() override;
    // The model code of the default device (0, 1, 2; -1 unknown model; -2 no
    // device or no OpenNI2); `connected` becomes (code >= 0).
    std::int32_t detectSensor(const std::string& serial) override;
    std::string sensorSerial(std::int32_t sensorUid) override;
    std::string sensorName(const std::string& serial) override;
    // Drops a connected driver's streams and shuts OpenNI2 down, so that the
    // next detection starts afresh.
    void handleDeviceEvent(DeviceEvent event) override;

    bool isConnected() const { return connected_; }
    bool isInitialised();
    std::string iniFileLocation() const;
    void useIniFileLocation(const std::string& path);
    OniApi& api() { return api_; }

private:
    friend class OpenNI2CameraDriver;

    using OpenDevice = OpenNI2OpenDevice;

    std::optional<OpenDevice> openDefaultDevice();
    // Closes a device unless a shutdown has released it already.
    void closeDevice(const OpenDevice& device);
    // Destroys a stream unless a shutdown has released it already.
    void destroyStream(OniStreamHandle stream, std::uint64_t session);
    std::int32_t detectModel();
    std::string readSerial(OniDeviceHandle device);
    void initialiseLocked();

    OniApi& api_;
    std::atomic<bool> connected_{false};
    std::atomic<bool> initialised_{false};
    // Counts OpenNI2 shutdowns: a shutdown releases every open device, so a
    // device of an earlier session must not be closed again. Innermost lock.
    std::mutex sessionMutex_;
    std::uint64_t session_ = 0;
    mutable std::mutex pathMutex_;
    std::string iniFileLocation_;
    // Set by a driver's connect; called and changed only under deviceMutex.
    std::function<void()> onDeviceEvent_;
    const OpenNI2CameraDriver* onDeviceEventOwner_ = nullptr;
};

// The model code, model name and whether the colour input format is set, by
// USB product id.
struct OpenNI2Model {
    std::int32_t sensorUid;
    const char* name;
    bool setsInputFormat;
};
OpenNI2Model openNI2ModelForProductId(std::uint16_t productId);

} // namespace cameraDrivers
