#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "capture/DataNotAvailable.h"

#include "drivers/RawDriverFrame.h"
#include "imaging/Image.h"
#include "imaging/PixelTypes.h"
#include "imaging/ThreadSafeImage.h"

class PyramidResources;
class SensorProperties;
class BufferAllocator;
class ThreadPool;

// Per-stream timing values as a driver reports them (frame-interval deviation,
// exposure, ...).
using FrameStreamInfo = cameraDrivers::FrameMetadata;

// The metadata of one frame, carried from the driver's raw frame into the
// post-grab output.
struct FrameMetadata {
    std::string sensorText;
    std::string serialText;
    std::int64_t depthTimestamp = -1;
    std::int64_t colorTimestamp = -1;
    std::int64_t secondVisibleTimestamp = -1;
    std::int64_t infraredTimestamp = -1;
    std::int32_t depthTimestampDomain = 0;
    std::int32_t colorTimestampDomain = 0;
    std::int64_t firstValue = 0;
    // Handed to the driver's histogram callback (the host time of the frame).
    std::int64_t secondValue = 0;
    bool mDepthRegistered = false;
    FrameStreamInfo colorStreamInfo;
    FrameStreamInfo depthStreamInfo;
    FrameStreamInfo infraredStreamInfo;

    // The metadata a raw frame carries.
    static FrameMetadata fromRawFrame(const cameraDrivers::RawDriverFrame& raw);
    // Stream type 2 -> colour, 4 -> infrared; any other type is an internal error.
    FrameStreamInfo& streamInfo(int streamType);
};

namespace cameraDrivers {

// The output of a post-grab processor; pooled, reused without being reset.
class RGBDImage {
public:
    using MapPixel = HVVector<2, float, float>;

    CVD::ThreadSafeImage<MapPixel> mRegistrationMap;
    int mMapSourceSize[2] = {0, 0};
    double mDepthMotionRotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double mColorMotionRotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    CVD::ThreadSafeImage<unsigned short> mDepth;
    std::vector<float> mPoints;
    CVD::ThreadSafeImage<CVD::Rgb<unsigned char>> mColor;
    CVD::ThreadSafeImage<CVD::Rgb<unsigned char>> mSecondColor;
    CVD::ThreadSafeImage<unsigned short> mGrey;
    CVD::ThreadSafeImage<unsigned short> mSecondGrey;
    ::FrameMetadata mMetadata;

    // Colour and grey (plus depth) present.
    bool isComplete() const;
    // Brings the named images to `size` before a processor writes them.
    void prepareOutputImages(CVD::ImageRef size, bool color, bool depth, bool second);
    void clearDepth();
};

// A zero side empties the image; another size, or a buffer that someone else
// also holds, gives a fresh buffer (so a writer never changes pixels another
// holder reads); an equal, unshared buffer is kept with its pixels.
template <typename T>
void resizeThreadSafeImage(CVD::ThreadSafeImage<T>& image, CVD::ImageRef size);

} // namespace cameraDrivers


// The frame acquisition hands to the engine: a value record whose depth images
// and post-grab output come from the pipeline's pools.
class ProcessedRGBDImage {
public:
    ProcessedRGBDImage() = default;
    ProcessedRGBDImage(const ProcessedRGBDImage& other) { *this = other; }
    ProcessedRGBDImage& operator=(const ProcessedRGBDImage& other);
    virtual ~ProcessedRGBDImage() { reset(); }

    void reset();
    CVD::Image<unsigned short>& depth() const;
    CVD::Image<unsigned short>& correctedDepth() const;
    CVD::Image<unsigned short>& bestDepth() const;

    std::string mErrorText;
    bool mHasDepthCorrection = false;
    bool mColorUncalibrated = true;
    std::shared_ptr<CVD::Image<unsigned short>> mDepth;
    std::shared_ptr<CVD::Image<unsigned short>> mCorrectedDepth;
    std::shared_ptr<cameraDrivers::RawDriverFrame> mRawFrame;
    std::shared_ptr<cameraDrivers::RGBDImage> mRgbd;
    int mColorStreamType = 2;
    CVD::ThreadSafeImage<float> mPyramidImageF;
    CVD::ThreadSafeImage<unsigned char> mPyramidImageB;
    std::uint64_t mPrepareCount = 0;
};

// The renderer's record: the frame plus the pyramid buffer prepared with it.
struct CapturedFrame : ProcessedRGBDImage {
    using ProcessedRGBDImage::operator=;
    PyramidResources* mPyramids = nullptr;
};

// Pyramid preparation of a captured frame. The tracking engine provides it;
// until one is installed, a capture that asks for pyramids fails with an
// internal error.
struct PyramidPreparation {
    using Function = void (*)(ProcessedRGBDImage& frame, const SensorProperties& sensor, int maxDepth, int minDepth,
                              PyramidResources& pyramids, int level, BufferAllocator* allocator, ThreadPool* pool,
                              int value);
    static void install(Function function);
    static void prepare(ProcessedRGBDImage& frame, const SensorProperties& sensor, int maxDepth, int minDepth,
                        PyramidResources& pyramids, int level, BufferAllocator* allocator, ThreadPool* pool,
                        int value);
};

// Smoothed frame timing of a scan.
struct FrameTimeStats {
    float colorInterval = 0;
    float depthInterval = 0;
    float desync = 0;
    float colorDeviation = -1.0f;
    float depthDeviation = -1.0f;
    std::uint64_t count = 0;
    double lastColorTime = 0;
    double lastDepthTime = 0;
    float colorVariance = 0;
    float depthVariance = 0;

    void update(std::int64_t colorTimeUs, std::int64_t depthTimeUs, int colorDeviationMs, int depthDeviationMs);
    bool isGood(std::uint64_t minimumCount, float fps) const;
    void print(std::ostream& out) const;
};
