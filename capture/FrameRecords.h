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


// The size the finer tracking level aligns at: frames whose texture repeats
// a few pixels apart at the usual 160 x 120 end their tracking there.
inline const CVD::ImageRef kFineTrackingLevelSize(320, 240);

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
    // Per-frame images that prepare() fills from the depth: 1000 / depth
    // (inverse metres, 0 without depth), the depth-edge mask and the mean
    // depth in millimetres. A frame without depth leaves them empty and 0.
    CVD::ThreadSafeImage<float> mInverseDepth;
    CVD::ThreadSafeImage<unsigned char> mDepthEdgeMask;
    float mMeanDepth = 0.0f;
    std::uint64_t mPrepareCount = 0;

    // The finest pyramid level a prepared frame of `frameSize` holds. The
    // frame's own images are level 1 (camera size); every reader of a
    // prepared frame works at half that size or coarser, except the finer
    // tracking level (kFineTrackingLevelSize), which holds fine repeating
    // texture. On frames of about that size (the capture path hands on half
    // the stream: 320 x 240 of a 640 x 480 stream, 424 x 240 of 848 x 480)
    // the finer level is the frame's own size, so such frames prepare it.
    // Larger frames reach it at half their size and leave their own size out
    // (it would cost most of their preparation); a reader that needs the
    // camera-size depth or colour takes it from this frame's own images.
    static int preparedFirstLevel(CVD::ImageRef frameSize);
    // Every prepared frame holds its pyramids from this level on.
    static constexpr int kLevelEveryPreparedFrameHolds = 2;

    // Fills the caller's pyramids (grey, depth, gradients, packed texels and
    // the coarse hole-filled depth at `coarseLevel`) from level
    // preparedFirstLevel up (the levels below it are left empty) and this
    // frame's per-frame images. Depth limits of 0 mean no limit on that side.
    void prepare(const SensorProperties& sensor, int maxDepth, int minDepth, PyramidResources& pyramids,
                 int coarseLevel, BufferAllocator* allocator, ThreadPool* pool, unsigned char edgeMaskValue);

    // The raw colour stream (id 2) is strictly larger in both directions
    // than the post-grab colour image.
    bool hasHighResColour() const;
    // The colour stream near its own resolution, registered to the depth
    // geometry when the frame carries a registration map. False, with the
    // output untouched, without high-resolution colour.
    bool getHighResColourImage(CVD::Image<CVD::Rgb<unsigned char>>& out, int parts, ThreadPool* pool) const;
    bool getHighResGreyImage(CVD::Image<unsigned short>& out, int parts, ThreadPool* pool) const;
    // Whether the two above can deliver: the colour is taken directly, or the
    // frame carries a registration map they can resample through.
    bool highResRegistrationUsable() const;
    // Stream mColorStreamType into `out` by its data-format code. `out` must
    // have the stream's pixel size (internal error otherwise, nothing written).
    void convertColourToGrey(CVD::BasicImage<unsigned char>& out, int parts, ThreadPool* pool) const;
    void convertColourToRgb(CVD::BasicImage<CVD::Rgb<unsigned char>>& out, int parts, ThreadPool* pool) const;
};

// The size with the aspect ratio of `reference` whose pixel count is closest
// to that of `target` (stepping in multiples of 16 times the reduced ratio).
CVD::ImageRef fitSizeToAspect(CVD::ImageRef reference, CVD::ImageRef target);

// Resamples `source` (a colour stream of width sourceWidth) into `out`
// through a depth-geometry registration map whose coordinates refer to a
// colour image of width referenceWidth: the map is interpolated bilinearly to
// the output size, its coordinates rescaled, the source sampled bilinearly;
// outside the source the fill value is written.
void remapThroughRegistration(const CVD::BasicImage<cameraDrivers::RGBDImage::MapPixel>& map, int referenceWidth,
                              const CVD::BasicImage<unsigned char>& source, unsigned short fill,
                              CVD::BasicImage<unsigned short>& out);
void remapThroughRegistration(const CVD::BasicImage<cameraDrivers::RGBDImage::MapPixel>& map, int referenceWidth,
                              const CVD::BasicImage<CVD::Rgb<unsigned char>>& source, CVD::Rgb<unsigned char> fill,
                              CVD::BasicImage<CVD::Rgb<unsigned char>>& out);

// The renderer's record: the frame plus the pyramid buffer prepared with it.
struct CapturedFrame : ProcessedRGBDImage {
    using ProcessedRGBDImage::operator=;
    PyramidResources* mPyramids = nullptr;
};

// Pyramid preparation of a captured frame: ProcessedRGBDImage::prepare
// unless a replacement is installed (tests count calls through one).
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
