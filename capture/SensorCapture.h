#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <boost/shared_ptr.hpp>

#include "capture/CapturePipeline.h"
#include "capture/SensorDataRepo.h"
#include "drivers/CameraDriver.h"
#include "drivers/ImuHistory.h"

class ThreadPool;

// One started depth camera: its driver and the capture pipeline that turns
// the driver's raw frames into processed frames. A set-up routine fills it;
// destroying it takes the camera down in a fixed order.
struct SensorCapture {
    SensorCapture() = default;
    SensorCapture(const SensorCapture&) = delete;
    SensorCapture& operator=(const SensorCapture&) = delete;
    // Stops capture (errors dropped), disconnects the driver, empties the
    // driver's callbacks, then releases callback, IMU map, pipeline and driver.
    ~SensorCapture();

    // Drops everything a set-up put in, in teardown order, without touching
    // the driver.
    void clear();

    void connect();
    bool isConnected();
    bool isDriverCapturing();
    bool startDriverCapture(std::shared_ptr<sensors::ImuHistoryMap> histories);
    CVD::ImageRef cameraImageSize() const;
    void startCapture(ThreadPool& pool);
    // Starts a capture when none is running, waits for the frame and hands it
    // out; a frame that does not come in time is an internal error.
    void fetchFrame(ThreadPool& pool, CapturedFrame& frame);
    void stopCapture();
    bool stop();
    // The data store of this start.
    void attachSensorDataRepo(std::shared_ptr<sensors::SensorDataRepo> repo) { dataRepo = std::move(repo); }

    boost::shared_ptr<cameraDrivers::CameraDriver> driver;
    std::unique_ptr<CapturePipeline> pipeline;
    std::shared_ptr<sensors::ImuHistoryMap> imuHistories;
    std::uint64_t imuKey = 0;
    std::function<void(std::int32_t)> statusCallback;
    std::shared_ptr<sensors::SensorDataRepo> dataRepo;

    static constexpr int kFetchTimeoutMs = 3000;
};

using ApiSensor = SensorCapture;
