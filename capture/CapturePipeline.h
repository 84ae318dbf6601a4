#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "capture/FrameRecords.h"
#include "capture/PostGrabProcessor.h"
#include "core/GSFunctional.h"
#include "drivers/CameraDriver.h"
#include "drivers/CameraDriverParams.h"
#include "drivers/FileRecorder.h"
#include "drivers/PoolObjectAllocator.h"
#include "imaging/pyramids/PyramidResources.h"

class HVCalibration;
class OneTimeBarrier;
class ThreadPool;
namespace sensors {
class ImuHistory;
}

// Captures and processes one frame for a capture pipeline on a worker of the
// owner's thread pool. Failures never leave it: they become the frame's error
// text.
class AsyncFrameCaptureFunc : public GSFunctional {
public:
    // Recapture gives up after this many grabs of incomplete frames (about
    // 3 s at the 30 ms pause), so a stop or teardown never waits forever.
    static constexpr int kMaxGrabs = 100;
    static constexpr int kRecapturePauseMs = 30;

    AsyncFrameCaptureFunc(boost::weak_ptr<cameraDrivers::CameraDriver> driver, std::weak_ptr<HVCalibration> calibration,
                          std::weak_ptr<PostGrabProcessor> processor,
                          std::shared_ptr<cameraDrivers::PoolObjectAllocator<cameraDrivers::RGBDImage>> rgbdPool,
                          ProcessedRGBDImage* frame, sensors::ImuHistory* imuHistory,
                          cameraDrivers::FileRecorder* recorder, PyramidResources* pyramids, int maxDepth);

    void run() override;
    void getNextProcessedRGBDImage(ProcessedRGBDImage& frame);

private:
    boost::weak_ptr<cameraDrivers::CameraDriver> driver_;
    std::weak_ptr<HVCalibration> calibration_;
    std::weak_ptr<PostGrabProcessor> processor_;
    std::shared_ptr<cameraDrivers::PoolObjectAllocator<cameraDrivers::RGBDImage>> rgbdPool_;
    ProcessedRGBDImage* frame_;
    cameraDrivers::FileRecorder* recorder_;
    sensors::ImuHistory* imuHistory_;
    PyramidResources* pyramids_;
    int maxDepth_;
};

// Whether a raw frame carries every stream the parameters enable.
bool isRawFrameComplete(const cameraDrivers::RawDriverFrame& raw, const cameraDrivers::StreamSelection& streams);

// The per-sensor road from a camera driver to the engine: runs the capture of
// one frame at a time on the owner's thread pool while the owner works on the
// previous one. Driven by one owner thread at a time.
class CapturePipeline {
public:
    explicit CapturePipeline(std::shared_ptr<HVCalibration> calibration);
    ~CapturePipeline();
    CapturePipeline(const CapturePipeline&) = delete;
    CapturePipeline& operator=(const CapturePipeline&) = delete;

    void setPostGrabParams(std::unique_ptr<cameraDrivers::CameraDriverParamsBase> params);
    void startCapture(boost::weak_ptr<cameraDrivers::CameraDriver> driver, ThreadPool& pool,
                      sensors::ImuHistory* imuHistory, int maxDepth);
    bool waitForFrame(int timeoutMs);
    void takeFrame(ProcessedRGBDImage& output, PyramidResources** pyramids);
    void stopCapture();
    void checkError();
    bool isCapturing() const { return state_ != 0; }
    bool isRecording();
    std::string stopRecording();

    int state() const { return state_; }
    int framesWaited() const { return framesWaited_; }
    void setUsePyramids(bool use) { usePyramids_ = use; }
    const std::shared_ptr<PostGrabProcessor>& processor() const { return processor_; }
    void setProcessor(std::shared_ptr<PostGrabProcessor> processor) { processor_ = std::move(processor); }
    const std::shared_ptr<HVCalibration>& calibration() const { return calibration_; }
    PyramidResources& pyramidBuffer(int index) { return pyramidBuffers_[index]; }
    cameraDrivers::PoolObjectAllocator<CVD::Image<unsigned short>>& depthPool() { return *depthPool_; }
    cameraDrivers::PoolObjectAllocator<cameraDrivers::RGBDImage>& rgbdPool() { return *rgbdPool_; }

    // The wait of the first five frames, which covers a device's start-up.
    static constexpr int kFirstFramesTimeoutMs = 10000;
    static constexpr int kFirstFrames = 5;

private:
    int state_ = 0;
    std::unique_ptr<OneTimeBarrier> barrier_;
    ProcessedRGBDImage frame_;
    PyramidResources pyramidBuffers_[2];
    unsigned char nextPyramidBuffer_ = 0;
    std::shared_ptr<PostGrabProcessor> processor_;
    std::shared_ptr<HVCalibration> calibration_;
    cameraDrivers::FileRecorder recorder_;
    std::unique_ptr<cameraDrivers::PoolObjectAllocator<CVD::Image<unsigned short>>> depthPool_;
    std::shared_ptr<cameraDrivers::PoolObjectAllocator<cameraDrivers::RGBDImage>> rgbdPool_;
    bool usePyramids_ = false;
    int framesWaited_ = 0;
};

struct SensorCapture;

// Makes a new pipeline with the calibration and the sensor's post-grab
// processor, replacing the SensorCapture's previous one, and publishes the
// calibration name and sensor identification.
void startCapturePipeline(SensorCapture& capture, std::shared_ptr<HVCalibration> calibration, int sensorCode);
