#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "capture/FrameRecords.h"
#include "drivers/CameraDriverParams.h"
#include "imaging/Image.h"
#include "imaging/pyramids/SimpleImagePyramid.h"
#include "imaging/kernels/DepthRegistration.h"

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

class CameraParametersManager;

// Processors that register depth into the tracking colour camera themselves.
// The registration set-up (derived intrinsics and ray maps) is cached here
// and rebuilt whenever what it was made for changes.
class RegisteringPostGrabProcessor : public PostGrabProcessor {
public:
    // Writes the frame's depth into rgbd.mDepth (already of outputSize),
    // expressed in the camera of the tracking colour stream, and leaves the
    // working depth (before projection) in `work`.
    void registerDepthFrame(const cameraDrivers::RawDriverFrame& raw, HVCalibration& calibration,
                            sensors::ImuHistory* imuHistory, CVD::ImageRef outputSize,
                            const cameraDrivers::CameraDriverParamsBase& params, bool forceRegistration,
                            bool applyDepthScale, std::int64_t targetTimestamp, BufferAllocator* allocator,
                            cameraDrivers::RGBDImage& rgbd, CVD::Image<unsigned short>& work, ThreadPool* pool);

    std::shared_ptr<CameraParametersManager> mRegistration;
    // Octaves by which the last frame's depth was reduced (negative: enlarged).
    int mRegistrationOctave = 0;
    // The table of table-registering sensors.
    RegistrationLUT mRegistrationLut;

protected:
    // Working images kept from frame to frame, so that a steady stream
    // allocates nothing.
    CVD::Image<unsigned short> mConvertedDepth;
    CVD::Image<unsigned short> mReducedDepth;
    CVD::Image<unsigned short> mWorkDepth;
};

class CarminePostGrabProcessor : public PostGrabProcessor {
public:
    void process(cameraDrivers::RawDriverFrame& raw, cameraDrivers::RGBDImage& output, HVCalibration& calibration,
                 BufferAllocator* allocator, sensors::ImuHistory* imuHistory, cameraDrivers::FileRecorder* recorder,
                 ThreadPool* pool) override;

    DepthFilterPyramids mDepthFilterPyramids;
};

class RealsensePostGrabProcessor : public RegisteringPostGrabProcessor {
public:
    void process(cameraDrivers::RawDriverFrame& raw, cameraDrivers::RGBDImage& output, HVCalibration& calibration,
                 BufferAllocator* allocator, sensors::ImuHistory* imuHistory, cameraDrivers::FileRecorder* recorder,
                 ThreadPool* pool) override;

    // The device's turn since the previous frame, in the depth and in the
    // colour camera, into the output's motion rotations.
    void computeMotionRotations(std::int64_t depthTimestamp, std::int64_t colorTimestamp,
                                const HVCalibration& calibration, sensors::ImuHistory& history, int colorStream,
                                int depthOffset, int colorOffset, cameraDrivers::RGBDImage& output);
    // The colour map of a calibrated colour stream without rolling-shutter
    // correction, built once.
    void buildStaticColorMap(const cameraDrivers::RawDriverFrame& raw, const HVCalibration& calibration,
                             CVD::ImageRef outputSize, int colorStream, BufferAllocator* allocator, ThreadPool* pool);
    // The colour map rebuilt for every frame from the gyro history.
    void buildRollingShutterColorMap(const cameraDrivers::RawDriverFrame& raw, const HVCalibration& calibration,
                                     sensors::ImuHistory* history, CVD::ImageRef outputSize, int frameRate,
                                     int colorStream, BufferAllocator* allocator, ThreadPool* pool);
    // The registration of a colour stream without a calibrated model of its
    // own: output pixel centres scaled onto the raw colour image, built when
    // either size changes.
    void buildScalingMap(CVD::ImageRef outputSize, CVD::ImageRef colourSize);
    static void copyRegistrationMap(const CVD::Image<HVVector<2, float, float>>& map,
                                    cameraDrivers::RGBDImage& output);

    DepthFilterPyramids mDepthFilterPyramids;
    CVD::Image<HVVector<2, float, float>> mScalingMap;
    CVD::ImageRef mScalingMapSource;
};

class IntelR200PostGrabProcessor : public RegisteringPostGrabProcessor {
public:
    void process(cameraDrivers::RawDriverFrame& raw, cameraDrivers::RGBDImage& output, HVCalibration& calibration,
                 BufferAllocator* allocator, sensors::ImuHistory* imuHistory, cameraDrivers::FileRecorder* recorder,
                 ThreadPool* pool) override;
    DepthFilterPyramids mDepthFilterPyramids;
    // How often the registration table was built (it is rebuilt only when
    // the intrinsics or the translation change).
    int mTableBuilds = 0;
};

class StructureCorePostGrabProcessor : public RegisteringPostGrabProcessor {
public:
    void process(cameraDrivers::RawDriverFrame& raw, cameraDrivers::RGBDImage& output, HVCalibration& calibration,
                 BufferAllocator* allocator, sensors::ImuHistory* imuHistory, cameraDrivers::FileRecorder* recorder,
                 ThreadPool* pool) override;
    // Reports the second stream's grey image, when there is one.
    void reportGreyHistogram(ProcessedRGBDImage& frame, std::int64_t metadataValue,
                             cameraDrivers::CameraDriver& driver, ThreadPool* pool) override;
};

// The time-of-flight camera delivers a point list, not a depth image.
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

// The stream type of the second output: for tracking stream 2 the second
// visible stream, else primary infrared; for 3 colour, else primary
// infrared; for 4 secondary infrared, else colour; 6 (none) otherwise.
int secondStreamType(const cameraDrivers::CameraDriverParamsBase& params);

// Which streams a registering processor's frame carries and which outputs it
// makes. Refused combinations (colour tracking beside the secondary
// infrared stream; another tracking stream beside the second visible one)
// are an internal error reported with `refusedLine`.
struct TrackedStreams {
    int tracking = 2;
    int second = 6;
    bool depth = false;
    bool present[6] = {};
    bool colourWanted = false;
    bool secondWanted = false;

    TrackedStreams(const cameraDrivers::RawDriverFrame& raw, const cameraDrivers::CameraDriverParamsBase& params,
                   int refusedLine);
};

// Whether the current sensor model filters its depth (filter value and
// reference size positive).
bool sensorFiltersDepth();

// The sensor model's multi-scale depth filter on `depth`, when the model has
// one: the PrimeSense and R200 families.
void filterDepthForSensor(CVD::SubImage<unsigned short>& depth, DepthFilterPyramids& pyramids,
                          BufferAllocator* allocator, int parts, ThreadPool* pool);

// The RealSense family's filter on `depth`, when the sensor model has one:
// the depth of regions where too few pixels have depth goes (islands in
// empty areas, fringes around holes), judged on the valid-pixel density of
// 16 x 16 blocks with threshold 75.
void removeSparseDepthForSensor(CVD::SubImage<unsigned short>& depth, DepthFilterPyramids& pyramids,
                                BufferAllocator* allocator, int parts, ThreadPool* pool);

// Halvings of B's image (negative: doublings) that bring it to A's
// resolution: trunc(log2(B.width / w16)) with w16 B's width at A's focal
// length rounded to a multiple of 16. Sides below 10 are an internal error.
int octaveBetween(const cameraDrivers::CalibrationParameters& a, const cameraDrivers::CalibrationParameters& b);

// Copies an Rgb view into a thread-safe image of the same size, row by row.
void copyRgbIntoThreadSafeImage(CVD::ThreadSafeImage<CVD::Rgb<unsigned char>>& destination,
                                const CVD::SubImage<CVD::Rgb<unsigned char>>& source);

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
