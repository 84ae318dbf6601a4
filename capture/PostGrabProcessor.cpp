/*
 * Supplies the steps that the sensor-specific processors share: choosing the processor for a
 * sensor code, working out which streams a frame delivers, checking raw buffers, sizing the
 * output, and resizing and filtering depth. A processor checks a raw stream before viewing its
 * bytes and takes its output size from the calibration. The depth filters read their settings from
 * the global sensor properties, and both stay off unless these are all positive. After processing,
 * the grey image can be reported to the driver as a histogram.
 */
#include "capture/PostGrabProcessor.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/InternalError.h"
#include "core/globals/GSGlobals.h"
#include "drivers/CameraDriver.h"
#include "imaging/DepthResizing.h"
#include "imaging/HalfSampling.h"
#include "imaging/Histograms.h"
#include "imaging/kernels/DepthOutlierFilter.h"
#include "imaging/kernels/SparseDepthRemoval.h"
#include "sensors/CameraGeometry.h"
#include "sensors/SensorProperties.h"
#include "sensors/calibration/HVCalibration.h"

namespace {

// The largest raw stream that a frame may carry: 16384 on a side, 32 Mi pixels.
constexpr int kMaxRawSide = 16384;
// The side limit alone would admit 16384 x 16384, or 268435456 pixels; this second limit stops at
// 33554432, which 8192 x 4096 just reaches.
constexpr std::int64_t kMaxRawPixels = std::int64_t{1} << 25;

int partsForThisMachine()
{
    return std::min(GSGlobals::instance().workerThreadCount(), 4);
}

// The bins start at zero and live on the stack, so the driver can use them only during the
// callback. It also receives the pixel count, 76800 for a 320 x 240 image.
void histogramToDriver(const CVD::ThreadSafeImage<unsigned short>& grey, std::int64_t metadataValue,
                       cameraDrivers::CameraDriver& driver, ThreadPool* pool)
{
    std::int32_t bins[CVD::kHistogramBins] = {};
    CVD::buildDepthHistogram(grey, 0xFFFF, bins, std::uint8_t(partsForThisMachine()), pool);
    driver.onDepthHistogram(bins, grey.size().x * grey.size().y, metadataValue);
}

} // namespace

void PostGrabProcessor::reportGreyHistogram(ProcessedRGBDImage& frame, std::int64_t metadataValue,
                                            cameraDrivers::CameraDriver& driver, ThreadPool* pool)
{
    if (!frame.mRgbd)
        GS_RAISE_INTERNAL_ERROR("Grey histogram of a frame without post-grab output", 211);
    histogramToDriver(frame.mRgbd->mGrey, metadataValue, driver, pool);
}

// Reports the second grey image in place of the main one. A frame without post-grab output is an
// error, but one without a second image is normal.
void StructureCorePostGrabProcessor::reportGreyHistogram(ProcessedRGBDImage& frame, std::int64_t metadataValue,
                                                         cameraDrivers::CameraDriver& driver, ThreadPool* pool)
{
    if (!frame.mRgbd)
        GS_RAISE_INTERNAL_ERROR("Grey histogram of a frame without post-grab output", 233);
    const CVD::ImageRef size = frame.mRgbd->mSecondGrey.size();
    // With an empty second image the driver gets no callback at all, not a histogram of zeros.
    if (size.x <= 0 || size.y <= 0)
        return;
    histogramToDriver(frame.mRgbd->mSecondGrey, metadataValue, driver, pool);
}

// Picks the partner of the tracked stream from the settings alone, without looking at the frame; 6
// means there is none. Tracking stream 2 with the second visible stream off and the primary
// infrared on gives 4. The order of the tests sets the preference when several are enabled.
int secondStreamType(const cameraDrivers::CameraDriverParamsBase& params)
{
    const cameraDrivers::StreamSelection& streams = params.streams;
    switch (streams.trackingColorStream) {
    case 2:
        return streams.secondVisibleEnabled ? 3 : (streams.primaryIrEnabled ? 4 : 6);
    case 3:
        return streams.secondVisibleEnabled ? 2 : (streams.primaryIrEnabled ? 4 : 6);
    case 4:
        return streams.secondaryIrEnabled ? 5 : (streams.colorEnabled ? 2 : 6);
    default:
        return 6;
    }
}

namespace {

bool streamPresent(const cameraDrivers::RawDriverFrame& raw, int stream)
{
    const CVD::ImageRef size = raw.imageSize(stream);
    // The table starts at stream 2, hence the index stream - 2; only streams 2 to 5 may be passed.
    // Presence means a positive size and some bytes, while the exact byte count is left to
    // checkRawStream.
    const std::vector<std::uint8_t>* bytes[] = {&raw.colorData, &raw.secondVisibleData, &raw.infrared1Data,
                                                &raw.infrared2Data};
    return size.x > 0 && size.y > 0 && !bytes[stream - 2]->empty();
}

} // namespace

TrackedStreams::TrackedStreams(const cameraDrivers::RawDriverFrame& raw,
                               const cameraDrivers::CameraDriverParamsBase& params, int refusedLine)
    : tracking(params.streams.trackingColorStream), second(secondStreamType(params))
{
    depth = raw.depthSize.x > 0 && raw.depthSize.y > 0 && !raw.depthData.empty();
    for (int stream = 2; stream <= 5; ++stream)
        present[stream] = streamPresent(raw, stream);
    // Stream 5 may not accompany tracked stream 2, and stream 3 may not accompany any other
    // choice. The caller's number goes into the error, so it shows which processor refused.
    if ((tracking == 2 && present[5]) || (tracking != 2 && present[3]))
        GS_RAISE_INTERNAL_ERROR("Refused stream combination", refusedLine);
    colourWanted = tracking != 6;
    const bool secondAvailable = tracking == 2 ? (present[4] || present[3]) : (present[2] || present[5]);
    // A second output needs three things at once: a partner from the settings, the switch for the
    // second stream, and a suitable stream in this frame.
    secondWanted = second != 6 && params.streams.outputSecondStream && secondAvailable;
}

// One zero among the three settings is enough to turn off both depth filters below.
bool sensorFiltersDepth()
{
    const SensorProperties& sensor = GSGlobals::instance().sensorProperties();
    return sensor.multiScaleFilterValue() > 0 && sensor.multiScaleFilterWidth() > 0 &&
           sensor.multiScaleFilterHeight() > 0;
}

void filterDepthForSensor(CVD::SubImage<unsigned short>& depth, DepthFilterPyramids& pyramids,
                          BufferAllocator* allocator, int parts, ThreadPool* pool)
{
    if (!sensorFiltersDepth())
        return;
    const SensorProperties& sensor = GSGlobals::instance().sensorProperties();
    const CVD::ImageRef filterSize(sensor.multiScaleFilterWidth(), sensor.multiScaleFilterHeight());
    BufferAllocator* scratch = allocator != nullptr ? allocator : GSGlobals::instance().defaultBufferAllocator();
    // The settings give the filter size in pixels, so the pyramid level has to be worked out anew
    // from the size of the depth image at hand.
    const int level = int(closestPyramidLevel(filterSize, depth.size()));
    filterDepthMultiScale(depth, pyramids.depth, pyramids.weights, level, sensor.multiScaleFilterValue(), 0, scratch,
                          std::uint8_t(parts), pool, nullptr);
}

// Depends on the same sensor settings as filterDepthForSensor for whether it runs, but uses its
// own fixed thresholds. Both work with pyramids.depth, so its contents should not be relied on
// from one to the other.
void removeSparseDepthForSensor(CVD::SubImage<unsigned short>& depth, DepthFilterPyramids& pyramids,
                                BufferAllocator* allocator, int parts, ThreadPool* pool)
{
    constexpr unsigned char kDensityThreshold = 75;
    constexpr unsigned char kDensityLevels = 4;
    if (!sensorFiltersDepth())
        return;
    BufferAllocator* scratch = allocator != nullptr ? allocator : GSGlobals::instance().defaultBufferAllocator();
    CVD::removeSparseDepth(depth, pyramids.depth, scratch, kDensityThreshold, kDensityLevels, std::uint8_t(parts),
                           pool);
}

// The caller owns the new processor. Several codes share one class, and an unknown code raises an
// error that carries the code, so the result is never null.
std::unique_ptr<PostGrabProcessor> createPostGrabProcessor(int sensorCode)
{
    switch (sensorCode) {
    case 0:
    case 1:
    case 2:
        return std::make_unique<CarminePostGrabProcessor>();
    case 3:
        return std::make_unique<IntelR200PostGrabProcessor>();
    case 6:
        return std::make_unique<MantisVision_PocketCam_GrabProcessor>();
    case 12:
        return std::make_unique<TangoPMDPostGrabProcessor>();
    case 13:
        return std::make_unique<MantisVision_F6_GrabProcessor>();
    case 14:
        return std::make_unique<DatasetDriverPostGrabProcessor>();
    case 15:
    case 16:
    case 17:
    case 19:
    case 22:
    case 23:
    case 24:
    case 30:
        return std::make_unique<RealsensePostGrabProcessor>();
    case 70:
    case 71:
    case 72:
        return std::make_unique<StructureCorePostGrabProcessor>();
    default:
        GS_RAISE_INTERNAL_ERROR_DETAIL("No post-grab processor for this sensor", 96, std::to_string(sensorCode));
    }
}

CVD::ImageRef targetSizeFromCalibration(const HVCalibration& calibration, int trackingColorStream)
{
    // The index goes straight into the components array, so the lookup has to return a valid one.
    // The halves are truncated: 1280 x 720 gives 640 x 360, and a width of 641 gives 320.
    const int component = calibration.validComponentIndex(trackingColorStream);
    const CalibrationComponent& c = calibration.components[std::size_t(component)];
    return CVD::ImageRef(int(double(c.width) * 0.5), int(double(c.height) * 0.5));
}

void resampleDepthClamped(const CVD::SubImage<unsigned short>& source, CVD::SubImage<unsigned short>& destination,
                          int threadCount, ThreadPool* pool)
{
    const CVD::ImageRef from = source.size();
    const CVD::ImageRef to = destination.size();
    // Equal sizes are copied exactly, with no clamping or smoothing, row by row because the
    // strides may differ.
    if (from == to) {
        for (int y = 0; y < to.y; ++y)
            std::memcpy(destination.data() + std::ptrdiff_t(y) * destination.stride(),
                        source.data() + std::ptrdiff_t(y) * source.stride(), std::size_t(to.x) * sizeof(unsigned short));
        return;
    }
    // The second value shrinks as the source grows: 0.02 for a longer side of 320, 0.01 for 640. A
    // neighbouring pixel covers less of the scene at higher resolution, so a smaller step is
    // expected between them.
    const CVD::ClampedDiscontinuityParams params{1000.0f, 0.02f * 320.0f / float(std::max(from.x, from.y)), 25.0f,
                                                 90.0f};
    // Exact halving, with odd sizes rounded down, has its own kernel; every other ratio goes
    // through the general resize with the same parameters.
    if (to.x == (from.x >> 1) && to.y == (from.y >> 1))
        CVD::halfSampleDiscontinuityClamped(source, params, 0, destination, CVD::ImageRef(0, 0),
                                            std::uint8_t(threadCount), pool);
    else
        CVD::resizeDepthClamped(source, destination, params, 0, 0, true, threadCount, pool);
}

void checkRawStream(const char* stream, CVD::ImageRef size, std::size_t bytes, std::int64_t bytesPerSample)
{
    // The sides are checked before the product, and the product is taken in 64 bits, so huge or
    // negative sizes cannot wrap into an accepted value.
    if (size.x <= 0 || size.y <= 0 || size.x > kMaxRawSide || size.y > kMaxRawSide ||
        std::int64_t(size.x) * size.y > kMaxRawPixels)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Raw frame stream has a size outside the accepted range", 412, stream);
    const std::int64_t expected = std::int64_t(size.x) * std::int64_t(size.y) * bytesPerSample;
    // The count must match exactly, so a buffer that is too long is refused just like one that is
    // too short. For 640 x 480 at 2 bytes per sample, only 614400 passes.
    if (bytesPerSample <= 0 || std::uint64_t(expected) != std::uint64_t(bytes))
        GS_RAISE_INTERNAL_ERROR_DETAIL("Raw frame stream bytes do not match its size and format", 416, stream);
}
