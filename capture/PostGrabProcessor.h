#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "capture/FrameRecords.h"
#include "drivers/CameraDriverParams.h"
#include "imaging/Image.h"
#include "imaging/pyramids/SimpleImagePyramid.h"

class BufferAllocator;
class HVCalibration;
class ThreadPool;
namespace sensors {
class ImuHistory;
}
namespace cameraDrivers {
class CameraDriver;
class FileRecorder;
class RawDriverFrame;
} // namespace cameraDrivers

// Work space of the multi-scale depth filter, kept from frame to frame.
struct DepthFilterPyramids {
    SimpleImagePyramid<unsigned short> depth;
    SimpleImagePyramid<unsigned int> weights;
};

// Turns one raw driver frame into one RGBDImage for one sensor family.
// Entered by one capture at a time.
class PostGrabProcessor {
public:
    enum Message : int { NoRsCorrectionActive = 0, CamHasNoHardwareTimestamps = 1 };
    using MessageCallback = std::function<void(Message, void*)>;

    PostGrabProcessor() = default;
    PostGrabProcessor(const PostGrabProcessor&) = delete;
    PostGrabProcessor& operator=(const PostGrabProcessor&) = delete;
    virtual ~PostGrabProcessor() = default;

    virtual void process(cameraDrivers::RawDriverFrame& raw, cameraDrivers::RGBDImage& output,
                         HVCalibration& calibration, BufferAllocator* allocator, sensors::ImuHistory* imuHistory,
                         cameraDrivers::FileRecorder* recorder, ThreadPool* pool) = 0;
    virtual void onSharedObject(std::shared_ptr<void>) {}
    // Hands the histogram of the output's grey image to the driver.
    virtual void reportGreyHistogram(ProcessedRGBDImage& frame, std::int64_t metadataValue,
                                     cameraDrivers::CameraDriver& driver, ThreadPool* pool);

    // Takes ownership; the previous record is deleted.
    void setParams(std::unique_ptr<cameraDrivers::CameraDriverParamsBase> params) { mParams = std::move(params); }
    const cameraDrivers::CameraDriverParamsBase* params() const { return mParams.get(); }

    std::unique_ptr<cameraDrivers::CameraDriverParamsBase> mParams;
    CVD::Image<HVVector<2, float, float>> mColorMap;
    int mColorMapSourceSize[2] = {0, 0};
    CVD::Image<HVVector<2, float, float>> mRollingShutterBaseMap;
    MessageCallback mMessageCallback;
    std::int64_t mPreviousDepthTimestamp = 0;
    std::int64_t mPreviousColorTimestamp = 0;
};

// Processors that register depth to colour after the grab; the registration
// comes with its own work.
class RegisteringPostGrabProcessor : public PostGrabProcessor {
protected:
    int mRegistrationState = 0;
};

class CarminePostGrabProcessor : public PostGrabProcessor {
public:
    void process(cameraDrivers::RawDriverFrame& raw, cameraDrivers::RGBDImage& output, HVCalibration& calibration,
                 BufferAllocator* allocator, sensors::ImuHistory* imuHistory, cameraDrivers::FileRecorder* recorder,
                 ThreadPool* pool) override;

    DepthFilterPyramids mDepthFilterPyramids;
};

// Families whose processing arrives with the post-grab registration: until
// then each of their frames fails with an internal error.
class AwaitingRegistrationProcessor : public RegisteringPostGrabProcessor {
public:
    explicit AwaitingRegistrationProcessor(const char* family) : family_(family) {}
    void process(cameraDrivers::RawDriverFrame& raw, cameraDrivers::RGBDImage& output, HVCalibration& calibration,
                 BufferAllocator* allocator, sensors::ImuHistory* imuHistory, cameraDrivers::FileRecorder* recorder,
                 ThreadPool* pool) override;
    const char* family() const { return family_; }

private:
    const char* family_;
};

class IntelR200PostGrabProcessor : public AwaitingRegistrationProcessor {
public:
    IntelR200PostGrabProcessor() : AwaitingRegistrationProcessor("IntelR200") {}
    DepthFilterPyramids mDepthFilterPyramids;
};

class RealsensePostGrabProcessor : public AwaitingRegistrationProcessor {
public:
    RealsensePostGrabProcessor() : AwaitingRegistrationProcessor("Realsense") {}
    DepthFilterPyramids mDepthFilterPyramids;
};

class StructureCorePostGrabProcessor : public AwaitingRegistrationProcessor {
public:
    StructureCorePostGrabProcessor() : AwaitingRegistrationProcessor("StructureCore") {}
    // Reports the second stream's grey image, when there is one.
    void reportGreyHistogram(ProcessedRGBDImage& frame, std::int64_t metadataValue,
                             cameraDrivers::CameraDriver& driver, ThreadPool* pool) override;
};

// The time-of-flight and dataset processors are no registering processors,
// but their processing arrives with the same work.
class TangoPMDPostGrabProcessor : public PostGrabProcessor {
public:
    void process(cameraDrivers::RawDriverFrame& raw, cameraDrivers::RGBDImage& output, HVCalibration& calibration,
                 BufferAllocator* allocator, sensors::ImuHistory* imuHistory, cameraDrivers::FileRecorder* recorder,
                 ThreadPool* pool) override;
};

class DatasetDriverPostGrabProcessor : public PostGrabProcessor {
public:
    void process(cameraDrivers::RawDriverFrame& raw, cameraDrivers::RGBDImage& output, HVCalibration& calibration,
                 BufferAllocator* allocator, sensors::ImuHistory* imuHistory, cameraDrivers::FileRecorder* recorder,
                 ThreadPool* pool) override;
};

// The two Mantis Vision processors leave the output as they receive it.
class MantisVision_PocketCam_GrabProcessor : public RegisteringPostGrabProcessor {
public:
    void process(cameraDrivers::RawDriverFrame&, cameraDrivers::RGBDImage&, HVCalibration&, BufferAllocator*,
                 sensors::ImuHistory*, cameraDrivers::FileRecorder*, ThreadPool*) override
    {
    }
};

class MantisVision_F6_GrabProcessor : public RegisteringPostGrabProcessor {
public:
    void process(cameraDrivers::RawDriverFrame&, cameraDrivers::RGBDImage&, HVCalibration&, BufferAllocator*,
                 sensors::ImuHistory*, cameraDrivers::FileRecorder*, ThreadPool*) override
    {
    }
};

// The processor of a sensor code; any code without one is an internal error.
std::unique_ptr<PostGrabProcessor> createPostGrabProcessor(int sensorCode);

// Half the calibrated size of the tracking colour stream, truncated.
CVD::ImageRef targetSizeFromCalibration(const HVCalibration& calibration, int trackingColorStream);

// Raw depth into a destination of the output size: a copy when the sizes
// match, discontinuity-clamped half-sampling for exactly half, else the
// clamped resize.
void resampleDepthClamped(const CVD::SubImage<unsigned short>& source, CVD::SubImage<unsigned short>& destination,
                          int threadCount, ThreadPool* pool);

// Checks that a raw stream's bytes hold exactly width x height samples of its
// format and that its size is positive and bounded; a frame error (internal
// error naming the stream) otherwise.
void checkRawStream(const char* stream, CVD::ImageRef size, std::size_t bytes, std::int64_t bytesPerSample);
