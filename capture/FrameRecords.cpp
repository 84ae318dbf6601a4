/*
 * Holds the bookkeeping behind a captured frame: metadata copied from the raw driver frame, sizing
 * and sharing of its images, access to its depth, and running statistics of its timing. Image
 * buffers are reused between frames only while nobody else holds them. Depth readers go through
 * accessors that throw when the image is absent and prefer the corrected depth. Pyramid
 * preparation passes through one process-wide hook, which falls back to the frame's own prepare.
 */
#include "capture/FrameRecords.h"

#include <atomic>
#include <cmath>

#include "core/InternalError.h"

// The generic firstValue and secondValue carry the laser power and the host time in nanoseconds.
// The infrared fields come from the raw frame's infrared1 stream.
FrameMetadata FrameMetadata::fromRawFrame(const cameraDrivers::RawDriverFrame& raw)
{
    FrameMetadata metadata;
    metadata.sensorText = raw.sensorName;
    metadata.serialText = raw.serialNumber;
    metadata.depthTimestamp = raw.depthTimeUs;
    metadata.colorTimestamp = raw.colorTimeUs;
    metadata.secondVisibleTimestamp = raw.secondVisibleTimeUs;
    metadata.infraredTimestamp = raw.infrared1TimeUs;
    metadata.depthTimestampDomain = raw.depthTimeDomain;
    metadata.colorTimestampDomain = raw.colorTimeDomain;
    metadata.firstValue = raw.laserPowerValue;
    metadata.secondValue = raw.hostTimeNs;
    metadata.mDepthRegistered = raw.depthRegisteredToColor;
    metadata.colorStreamInfo = raw.colorMetadata;
    metadata.depthStreamInfo = raw.depthMetadata;
    metadata.infraredStreamInfo = raw.infrared1Metadata;
    return metadata;
}

// Returns a reference into this object, so writes change the metadata itself. Types other than 2
// and 4 raise an error, even though depth info is stored too.
FrameStreamInfo& FrameMetadata::streamInfo(int streamType)
{
    if (streamType == 2)
        return colorStreamInfo;
    if (streamType == 4)
        return infraredStreamInfo;
    GS_RAISE_INTERNAL_ERROR("FrameMetadata::streamInfo: no info for this stream type", 88);
}

namespace cameraDrivers {

template <typename T>
void resizeThreadSafeImage(CVD::ThreadSafeImage<T>& image, CVD::ImageRef size)
{
    if (size.x <= 0 || size.y <= 0) {
        image = nullptr;
        return;
    }
    // A buffer of the right size is kept only when this handle is its sole holder; otherwise a new
    // one is made, so other holders don't see their pixels overwritten. A kept buffer still has
    // its old pixels, so callers that don't write every pixel must clear it.
    if (image.size() == size && image.useCount() == 1)
        return;
    image = CVD::ThreadSafeImage<T>(size);
}

// The template's body is in this source file, so other sources can link only against the pixel
// types instantiated here.
template void resizeThreadSafeImage<unsigned short>(CVD::ThreadSafeImage<unsigned short>&, CVD::ImageRef);
template void resizeThreadSafeImage<RGBDImage::MapPixel>(CVD::ThreadSafeImage<RGBDImage::MapPixel>&, CVD::ImageRef);
template void resizeThreadSafeImage<float>(CVD::ThreadSafeImage<float>&, CVD::ImageRef);
template void resizeThreadSafeImage<unsigned char>(CVD::ThreadSafeImage<unsigned char>&, CVD::ImageRef);
template void resizeThreadSafeImage<CVD::Rgb<unsigned char>>(CVD::ThreadSafeImage<CVD::Rgb<unsigned char>>&,
                                                             CVD::ImageRef);

bool RGBDImage::isComplete() const
{
    const auto present = [](const auto& image) { return image.size().x > 0 && image.size().y > 0; };
    // Points can stand in for a depth image, but colour and grey are both required.
    return present(mColor) && present(mGrey) && (present(mDepth) || !mPoints.empty());
}

// Images not asked for stay as they were, including any from an earlier frame. A size with a zero
// or negative side empties the requested ones.
void RGBDImage::prepareOutputImages(CVD::ImageRef size, bool color, bool depth, bool second)
{
    if (color) {
        resizeThreadSafeImage(mColor, size);
        resizeThreadSafeImage(mGrey, size);
    }
    if (depth)
        resizeThreadSafeImage(mDepth, size);
    if (second) {
        resizeThreadSafeImage(mSecondColor, size);
        resizeThreadSafeImage(mSecondGrey, size);
    }
}

void RGBDImage::clearDepth()
{
    mDepth = nullptr;
}

} // namespace cameraDrivers

// Members are copied by hand, so a field added to the class must be added here and in reset as
// well.
ProcessedRGBDImage& ProcessedRGBDImage::operator=(const ProcessedRGBDImage& other)
{
    if (this == &other)
        return *this;
    mErrorText = other.mErrorText;
    mHasDepthCorrection = other.mHasDepthCorrection;
    mColorUncalibrated = other.mColorUncalibrated;
    mDepth = other.mDepth;
    mCorrectedDepth = other.mCorrectedDepth;
    mRawFrame = other.mRawFrame;
    mRgbd = other.mRgbd;
    mColorStreamType = other.mColorStreamType;
    mInverseDepth = other.mInverseDepth;
    mDepthEdgeMask = other.mDepthEdgeMask;
    mMeanDepth = other.mMeanDepth;
    mPrepareCount = other.mPrepareCount;
    return *this;
}

void ProcessedRGBDImage::reset()
{
    mErrorText.clear();
    mHasDepthCorrection = false;
    mColorUncalibrated = true;
    mDepth.reset();
    mCorrectedDepth.reset();
    mRawFrame.reset();
    mRgbd.reset();
    mColorStreamType = 2;
    mInverseDepth = nullptr;
    mDepthEdgeMask = nullptr;
    mMeanDepth = 0.0f;
    mPrepareCount = 0;
}

CVD::Image<unsigned short>& ProcessedRGBDImage::depth() const
{
    if (!mDepth)
        throw exceptions::DataNotAvailable();
    return *mDepth;
}

CVD::Image<unsigned short>& ProcessedRGBDImage::correctedDepth() const
{
    if (!mCorrectedDepth)
        throw exceptions::DataNotAvailable();
    return *mCorrectedDepth;
}

// With neither image present, the call to depth() throws DataNotAvailable.
CVD::Image<unsigned short>& ProcessedRGBDImage::bestDepth() const
{
    if (mCorrectedDepth)
        return *mCorrectedDepth;
    return depth();
}

namespace {
std::atomic<PyramidPreparation::Function> installedPreparation{nullptr};
}

void PyramidPreparation::install(Function function)
{
    installedPreparation.store(function);
}

void PyramidPreparation::prepare(ProcessedRGBDImage& frame, const SensorProperties& sensor, int maxDepth,
                                 int minDepth, PyramidResources& pyramids, int level, BufferAllocator* allocator,
                                 ThreadPool* pool, int value)
{
    // Loaded once, so an install on another thread can't change the pointer between the null test
    // and the call. Installing null brings back the frame's own prepare.
    const Function function = installedPreparation.load();
    if (function == nullptr) {
        frame.prepare(sensor, maxDepth, minDepth, pyramids, level, allocator, pool,
                      static_cast<unsigned char>(value));
        return;
    }
    function(frame, sensor, maxDepth, minDepth, pyramids, level, allocator, pool, value);
}

void FrameTimeStats::update(std::int64_t colorTimeUs, std::int64_t depthTimeUs, int colorDeviationMs,
                            int depthDeviationMs)
{
    const double colorMs = double(colorTimeUs) * 0.001;
    const double depthMs = double(depthTimeUs) * 0.001;
    // Exponential average: from 0, a 10 ms gap between the two streams gives 0.6. It also runs on
    // the first frame, whereas intervals need a previous timestamp.
    desync = float(0.94 * double(desync) + 0.06 * std::fabs(depthMs - colorMs));
    const bool first = count == 0;
    ++count;
    if (!first) {
        const auto smoothDeviation = [](int deviation, float& variance, float& field) {
            double d = deviation;
            if (d < 0)
                d = std::trunc(std::sqrt(std::fabs(d)) + 0.5);
            // Values of 40 or more are left out, so one outlier can't swamp the average. From a
            // variance of 0, a deviation of 10 gives variance 6 and field about 2.45.
            if (std::fabs(d) < 40) {
                variance = float(0.06 * d * d + 0.94 * double(variance));
                field = float(std::sqrt(double(variance)));
            }
        };
        smoothDeviation(colorDeviationMs, colorVariance, colorDeviation);
        smoothDeviation(depthDeviationMs, depthVariance, depthDeviation);
        const double colorStep = colorMs - lastColorTime;
        // Steps of 2 ms or less, such as repeated or backward timestamps, leave the interval
        // unchanged, yet the last times below still move on.
        if (colorStep > 2.0)
            colorInterval = float(0.94 * double(colorInterval) + 0.06 * colorStep);
        const double depthStep = depthMs - lastDepthTime;
        if (depthStep > 2.0)
            depthInterval = float(0.94 * double(depthInterval) + 0.06 * depthStep);
    }
    lastColorTime = colorMs;
    lastDepthTime = depthMs;
}

bool FrameTimeStats::isGood(std::uint64_t minimumCount, float fps) const
{
    // Too few frames count as good, so a fresh record isn't rejected before its averages settle.
    if (count < minimumCount)
        return true;
    const float period = 1000.0f / fps;
    // At 30 fps the period is 33.3 ms, so both intervals must lie between about 26.7 and 40 ms.
    return std::fabs(colorInterval - period) / period <= 0.2f && std::fabs(depthInterval - period) / period <= 0.2f &&
           colorDeviation < 4.0f && depthDeviation < 4.0f;
}

void FrameTimeStats::print(std::ostream& out) const
{
    out << "== FrameTimeStats ==\n"
        << "   Color: " << colorInterval << "  " << "   Depth: " << depthInterval << "  "
        << "   Desync: " << desync << "  " << "   FPS_SD_C: " << colorDeviation << "  "
        << "   FPS_SD_D: " << depthDeviation << "  " << "   Good(30): " << isGood(150, 30.0f);
}
