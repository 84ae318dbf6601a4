#pragma once

// The list of connected sensor entries, fed by device connection events that
// a worker thread of its own applies one at a time, so that waiting for a
// sensor to boot and asking its driver for the serial never block the caller.

#include "drivers/CameraDriverRegistry.h"
#include "ui/capture/DeviceConnectionEvent.h"
#include "ui/capture/SensorStatus.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sensors {

struct SensorConnection : DeviceConnectionEvent {
    int32_t sensorUid = -1;
    int32_t entryIndex = 0; // 0 the main sensor, 1 the IMU companion
    uint64_t uniqueId = 0;  // fnv1a64(entryIndex + "_" + sensorUid + serial)

    // The driver family of the device's main sensor.
    std::string driverName() const;
    bool matchesEvent(const DeviceConnectionEvent& event) const { return event.sameDevice(*this); }
};

// The event that asks the manager to forget every entry.
DeviceConnectionEvent clearConnectionEvent();

class ConnectionEventWorker;

class SensorManager {
public:
    struct ConnectionNotFoundException {};

    // Where the manager finds a driver family's context, and how it waits for
    // a sensor to boot; tests script both.
    using ContextLookup =
        std::function<cameraDrivers::CameraDriverContext*(const std::string& driverName, const std::string& location)>;
    using Sleeper = std::function<void(int milliseconds)>;

    explicit SensorManager(ContextLookup lookup = systemContextLookup(), Sleeper sleep = steadySleep());
    ~SensorManager();
    SensorManager(const SensorManager&) = delete;
    SensorManager& operator=(const SensorManager&) = delete;

    // Hooks, installed once before the first event; they run on the worker.
    std::function<void(const SensorConnection&)> onSensorAdded;
    std::function<void(const SensorConnection&)> onSensorRemoved;
    std::function<void(const DeviceConnectionEvent&, bool changed)> onEventProcessed;
    std::function<void()> onIdle;

    void queueConnectionEvent(const DeviceConnectionEvent& event);
    bool isBusy() const;

    int numConnections() const;
    SensorConnection& connectionAt(int index);
    SensorConnection connectionCopy(int index) const;
    std::vector<SensorConnection> snapshot() const;
    uint64_t uniqueIdAt(int index) const;
    std::string uniqueIdStringAt(int index) const;
    int32_t sensorUidAt(int index) const;
    std::string displayNameAt(int index) const;
    bool canBePrimaryAt(int index) const;
    bool canTakeHighResPicsAt(int index) const;
    int warmupSecondsAt(int index, bool completeSystemWarmup) const;
    std::string serialAt(int index) const;
    bool needsCalibrationFileAt(int index) const;
    SensorProblem connectionProblemAt(int index) const;

    // What the entry's driver context lists of the device with the entry's
    // serial; empty when the context does not list it.
    enum class DeviceInfoField { Firmware, ProductLine, UsbTypeDescriptor };
    std::string deviceInfoText(int index, DeviceInfoField field) const;
    using Resolution = std::pair<int, int>;
    std::vector<Resolution> supportedResolutionsAt(int index, bool isDepth) const;
    bool isResolutionSupportedAt(int index, Resolution resolution, bool isDepth) const;
    // The supported resolution nearest to the wanted one (same shape first);
    // (0, 0) when nothing is wanted or the sensor lists nothing.
    Resolution preferredResolutionAt(int index, bool isDepth, Resolution wanted) const;

    static ContextLookup systemContextLookup();
    // Why the playback camera the user named is not listed (its sequence
    // folder and the reader's message); empty when nothing is missing.
    std::string missingPlaybackCameraProblem() const;
    static Sleeper steadySleep();

private:
    friend class ConnectionEventWorker;
    void processConnectionEvent(DeviceConnectionEvent event);
    bool addConnection(DeviceConnectionEvent& event);
    void releaseDevice(const SensorConnection& entry);
    const SensorConnection& entryLocked(int index) const;
    // The device record of an entry, looked up under the list mutex.
    std::optional<cameraDrivers::SensorDescription> deviceRecordLocked(int index) const;
    cameraDrivers::CameraDriverContext* contextFor(const std::string& driverName, const std::string& location) const;

    std::vector<SensorConnection> connections_;
    std::atomic<bool> queued_{false};
    mutable std::mutex listMutex_;
    ContextLookup lookup_;
    Sleeper sleep_;
    std::unique_ptr<ConnectionEventWorker> worker_;
};

} // namespace sensors
