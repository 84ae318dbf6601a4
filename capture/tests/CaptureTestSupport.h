/*
 * Builds what the capture tests run on without hardware: a calibration, a fresh engine state,
 * synthetic raw frames and a scripted driver. A test makes the calibration first, passes it to the
 * engine set-up, then gives the driver a function that returns a frame or throws, which runs on
 * every grab. The driver's call log is shared with the test, so entries written as late as its
 * destructor can still be read afterwards.
 */
#pragma once

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "capture/CapturePipeline.h"
#include "core/globals/GSGlobals.h"
#include "drivers/CameraDriver.h"
#include "drivers/RawDriverFrame.h"
#include "gl/GpuCapabilities.h"
#include "sensors/CameraFactory.h"
#include "sensors/SensorPropertiesFactory.h"
#include "sensors/calibration/HVCalibration.h"

namespace capture_test {

// A calibration whose colour component has the given size (PrimeSense
// intrinsics scaled to it) and a camera for the engine state.
inline std::shared_ptr<HVCalibration> colourCalibration(CVD::ImageRef size = CVD::ImageRef(640, 480))
{
    auto calibration = std::make_shared<HVCalibration>();
    // The width ratio scales both axes, so the size should keep the 4:3 shape. For 320 x 240, s is
    // 0.5, which gives a focal length of 267.5 and a centre of (159.75, 119.75).
    const float s = float(size.x) / 640.0f;
    CalibrationComponent& colour = calibration->components[0];
    colour.width = size.x;
    colour.height = size.y;
    colour.intrinsics = {535.0f * s, 535.0f * s, 319.5f * s, 239.5f * s};
    // Repeats the intrinsics stored in the component above; change both together, or the record
    // and the camera will disagree.
    calibration->componentHelpers[0] =
        createCameraWithHelper(CameraIntrinsics(535.0f * s, 535.0f * s, 319.5f * s, 239.5f * s), size, true);
    calibration->inputName = "unit calibration";
    return calibration;
}

// A fresh engine state with the sensor model of `sensorUid` selected.
inline void freshEngineWithSensor(int sensorUid, HVCalibration& calibration)
{
    // Destroying the old instance first keeps settings of an earlier test, such as single-threaded
    // mode, out of this one.
    GSGlobals::destroyInstance();
    GpuCapabilities& gpu = GpuCapabilities::instance();
    // The capability is stated by hand and marked as probed before the engine initialises.
    gpu.probed = true;
    gpu.hasDepthTextures = true;
    GSGlobals::instance().initialise();
    GSGlobals::instance().mNumWorkerThreads = 4;
    // release() gives up ownership of the sensor model, so nothing in this function frees it.
    GSGlobals::instance().setSensor(createSensorProperties(sensorUid).release(), calibration, 0);
}

// A PrimeSense-like raw frame: 16-bit depth of `depthSize` filled by `depthAt`
// and a YUV 4:2:2 colour stream of `colourPixels` (stored as pixel pairs).
inline std::shared_ptr<cameraDrivers::RawDriverFrame>
primeSenseFrame(CVD::ImageRef depthSize, CVD::ImageRef colourPixels,
                const std::function<unsigned short(int, int)>& depthAt = [](int, int) { return 1000; },
                std::int64_t timeUs = 0)
{
    auto frame = std::make_shared<cameraDrivers::RawDriverFrame>();
    std::vector<unsigned short> depth(std::size_t(depthSize.x) * depthSize.y);
    for (int y = 0; y < depthSize.y; ++y)
        for (int x = 0; x < depthSize.x; ++x)
            depth[std::size_t(y) * depthSize.x + x] = depthAt(x, y);
    frame->setDepthStream(depth.data(), depthSize, 1, nullptr, 0.001);
    // Two neighbouring pixels share four bytes, so the stored width is half the pixel width: 640 x
    // 480 becomes 320 x 480 pairs, or 614400 bytes. An odd width would lose its last pixel.
    const CVD::ImageRef stored(colourPixels.x / 2, colourPixels.y);
    std::vector<std::uint8_t> colour(std::size_t(stored.x) * stored.y * 4);
    // Bytes 1 and 3 of a pair are neutral chroma, which makes the picture grey. Bytes 0 and 2
    // share one luma that climbs from 20 to 219 and starts again after 200 pairs.
    for (std::size_t i = 0; i < colour.size(); ++i)
        colour[i] = std::uint8_t((i % 4 == 1 || i % 4 == 3) ? 128 : (i / 4) % 200 + 20);
    frame->setColorStream(colour.data(), stored, 10, 2, nullptr);
    frame->depthTimeUs = timeUs;
    frame->colorTimeUs = timeUs;
    frame->depthRegisteredToColor = true;
    return frame;
}

// A driver that hands out scripted frames and writes what is done to it into
// a call log.
class FakeDriver : public cameraDrivers::CameraDriver {
public:
    explicit FakeDriver(std::shared_ptr<std::vector<std::string>> log = nullptr) : log_(std::move(log)) {}
    // Logged on destruction, so a test can see when the last owner let go of the driver.
    ~FakeDriver() override { note("driver destroyed"); }

    cameraDrivers::CameraDriverContext* context() override { return nullptr; }
    void connect(const std::string&) override
    {
        note("connect");
        connected = true;
    }
    void disconnect() override
    {
        note("disconnect");
        connected = false;
    }
    void startCapture() override
    {
        note("startCapture");
        capturing = true;
    }
    void stopCapture() override
    {
        note("stopCapture");
        capturing = false;
        // Throws only after the note and the flag change, so the log still shows the stop and
        // isCapturing() already gives false.
        if (stopThrows)
            throw std::runtime_error("device gone");
    }
    std::int32_t framesDelivered() override { return 0; }
    bool isConnected() override { return connected; }
    bool isCapturing() override { return capturing; }
    // Copies the frame function under the lock but calls it outside, so a slow or throwing
    // function never blocks grabCount(). The time is stored before the call, so grabs that throw
    // or give null are counted too.
    std::shared_ptr<cameraDrivers::RawDriverFrame> getNextImage() override
    {
        std::function<std::shared_ptr<cameraDrivers::RawDriverFrame>()> source;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            grabTimes.push_back(std::chrono::steady_clock::now());
            source = frames;
        }
        return source ? source() : nullptr;
    }
    std::string serialNumber() override { return "FAKE-0001"; }
    std::string sensorName() override { return modelName; }
    std::int64_t timeSinceStartCaptureUs() override { return 0; }
    std::int32_t sensorUID() override { return sensorUid; }
    bool wantsDepthHistogram() override { return wantsHistogram; }
    // Adds up the bins afresh on each call, so a test can compare their total with the pixel count
    // passed alongside.
    void onDepthHistogram(const std::int32_t bins[256], int pixelCount, std::int64_t value) override
    {
        histogramPixels = pixelCount;
        histogramValue = value;
        histogramCount = 0;
        for (int i = 0; i < 256; ++i)
            histogramCount += bins[i];
    }
    bool colorIntrinsics(cameraDrivers::CalibrationParameters& out) override
    {
        out = colour;
        return true;
    }

    std::size_t grabCount()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return grabTimes.size();
    }

    // Assigned by tests without the mutex, so replace it only while no grab is running. While it
    // is empty, a grab gives null.
    std::function<std::shared_ptr<cameraDrivers::RawDriverFrame>()> frames;
    // Guarded by the mutex during a capture; read it directly only once the capture has finished.
    std::vector<std::chrono::steady_clock::time_point> grabTimes;
    std::atomic<bool> connected{false};
    std::atomic<bool> capturing{false};
    bool stopThrows = false;
    bool wantsHistogram = false;
    int histogramPixels = 0;
    std::int64_t histogramValue = 0;
    std::int64_t histogramCount = 0;
    std::string modelName = "PRIMESENSE_CARMINE_109";
    std::int32_t sensorUid = 1;
    cameraDrivers::CalibrationParameters colour;

private:
    // Takes no lock, so a shared log suits tests whose driver calls do not overlap.
    void note(const std::string& what)
    {
        if (log_)
            log_->push_back(what);
    }
    std::shared_ptr<std::vector<std::string>> log_;
    std::mutex mutex_;
};

// PrimeSense parameters without the depth filter.
inline std::unique_ptr<cameraDrivers::PrimesenseParams> unfilteredParams()
{
    auto params = std::make_unique<cameraDrivers::PrimesenseParams>();
    params->registrationMode = 0;
    // With the filter off, tests can expect their scripted depths back exactly, even where 1200
    // and 3000 lie side by side.
    params->streams.filterDepth = false;
    return params;
}

} // namespace capture_test
