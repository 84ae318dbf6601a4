/*
 * Turns one raw PrimeSense frame into depth, colour and grey images of the size the calibration
 * asks for. Parameters, formats and stream sizes are checked first, since the later steps view the
 * raw bytes through typed pointers. Depth is then resampled and optionally filtered, while colour
 * takes a path chosen by its format and size. Recording comes last, after the completeness check,
 * because it combines the raw depth with the finished colour image and its metadata.
 */
#include <algorithm>

#include "capture/ColorStreamPreparation.h"
#include "capture/PostGrabProcessor.h"
#include "core/InternalError.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "drivers/FileRecorder.h"
#include "drivers/RawDriverFrame.h"
#include "imaging/ColourConversions.h"
#include "imaging/ColourResampling.h"
#include "imaging/FormatConversions.h"
#include "imaging/ManagedImage.h"
#include "imaging/Resampling.h"
#include "imaging/kernels/DepthOutlierFilter.h"
#include "sensors/CameraGeometry.h"
#include "sensors/calibration/HVCalibration.h"

namespace {

constexpr int kYuv422Format = 10;
constexpr int kRgbFormat = 0;

// Colour and grey both come straight from the YUV data and nothing is resized here, so the view
// must already match the output size.
void convertYuv422(const CVD::BasicImage<Yuv422Xn>& view, cameraDrivers::RGBDImage& output, int parts,
                   ThreadPool* pool)
{
    CVD::convertYuv422ToRgb(view, output.mColor, std::uint8_t(parts), pool);
    CVD::convertYuv422XnToU16(view, 0, output.mGrey, std::uint8_t(parts), pool);
}

void recordFrame(const cameraDrivers::RawDriverFrame& raw, const cameraDrivers::RGBDImage& output,
                 const HVCalibration& calibration, CVD::ImageRef outputSize, cameraDrivers::FileRecorder& recorder)
{
    // The recorder gets one set of intrinsics for both streams, so depth has to be registered to
    // colour first.
    if (!output.mMetadata.mDepthRegistered) {
        Tlog::line() << "Carmine PGP: Can only write out registered depth." << std::endl;
        GS_RAISE_INTERNAL_ERROR("Raw recording of unregistered depth", 2664);
    }
    cameraDrivers::RawDriverFrame frame = raw;
    frame.reset();
    // Depth is recorded as delivered, before resampling and filtering, while colour is the
    // converted output image. Both are handed over as pointers into the caller's buffers.
    frame.setDepthStream(raw.depthData.data(), raw.depthSize, raw.depthFormat, nullptr, 0.001);
    frame.setColorStream(output.mColor.data(), output.mColor.size(), kRgbFormat, raw.colorSource, nullptr);
    cameraDrivers::CalibrationParameters intrinsics;
    calibration.getComponentIntrinsics(0, intrinsics, false);
    // The recorded colour has the output size, so the intrinsics must be scaled to that width.
    intrinsics = intrinsics.scaledToWidth(outputSize.x);
    recorder.recordDirect(frame, intrinsics, intrinsics, nullptr, 0);
}

} // namespace

void CarminePostGrabProcessor::process(cameraDrivers::RawDriverFrame& raw, cameraDrivers::RGBDImage& output,
                                       HVCalibration& calibration, BufferAllocator* allocator, sensors::ImuHistory*,
                                       cameraDrivers::FileRecorder* recorder, ThreadPool* pool)
{
    // The cast gives null both for missing parameters and for those of another sensor, so one test
    // covers both cases.
    const auto* params = dynamic_cast<const cameraDrivers::PrimesenseParams*>(mParams.get());
    if (params == nullptr)
        GS_RAISE_INTERNAL_ERROR("Carmine post-grab processing needs PrimeSense parameters", 2571);
    BufferAllocator* scratch = allocator != nullptr ? allocator : GSGlobals::instance().defaultBufferAllocator();
    GSGlobals& globals = GSGlobals::instance();
    // At most four parts are used: 8 workers give 4, 2 workers give 2.
    const int parts = std::min(globals.workerThreadCount(), 4);

    // The raw frame is device input: nothing is read before its streams are
    // known to hold what their sizes and formats promise.
    const int depthBytes = cameraDrivers::depthFormatBytesPerPixel(raw.depthFormat);
    // The depth bytes are viewed as unsigned short below, so another pixel width would be misread.
    if (depthBytes != 2)
        GS_RAISE_INTERNAL_ERROR("Carmine post-grab processing needs 16-bit depth", 2578);
    checkRawStream("depth", raw.depthSize, raw.depthData.size(), depthBytes);
    const CVD::ImageRef colorPixels = cameraDrivers::colorFormatImageSize(raw.colorFormat, raw.colorSize);
    checkRawStream("colour", raw.colorSize, raw.colorData.size(),
                   cameraDrivers::colorFormatBytesPerPixel(raw.colorFormat));

    const CVD::ImageRef target = targetSizeFromCalibration(calibration, params->streams.trackingColorStream);
    output.prepareOutputImages(target, true, true, false);
    output.mMetadata = FrameMetadata::fromRawFrame(raw);

    const CVD::BasicImage<unsigned short> rawDepth(reinterpret_cast<unsigned short*>(raw.depthData.data()),
                                                   raw.depthSize);
    resampleDepthClamped(rawDepth, output.mDepth, parts, pool);

    if (params->streams.filterDepth)
        filterDepthForSensor(output.mDepth, mDepthFilterPyramids, scratch, parts, pool);

    if (raw.colorFormat == kYuv422Format) {
        const CVD::BasicImage<Yuv422Xn> view(reinterpret_cast<Yuv422Xn*>(raw.colorData.data()), raw.colorSize);
        const int colorParts = std::min(globals.fusionThreadCount(), 4);
        if (colorPixels == target) {
            convertYuv422(view, output, colorParts, pool);
        } else if (target.x == (colorPixels.x >> 1) && target.y == (colorPixels.y >> 1)) {
            // Halving before the conversion leaves a quarter of the pixels to convert. Colour of
            // 1280x960 with a 640x480 target comes here; odd sizes round down, so a width of 641
            // matches 320.
            CVD::ManagedImage<Yuv422Xn> half(CVD::ImageRef(raw.colorSize.x >> 1, raw.colorSize.y >> 1), scratch);
            CVD::halfSampleYuv422(view, half);
            convertYuv422(half, output, colorParts, pool);
        } else {
            // The target can be an arbitrary size here, so both images are converted in full and
            // then sampled down or up into the output.
            CVD::ManagedImage<CVD::Rgb<unsigned char>> rgb(colorPixels, scratch);
            CVD::ManagedImage<unsigned short> grey(colorPixels, scratch);
            CVD::convertYuv422ToRgb(view, rgb, std::uint8_t(parts), pool);
            CVD::convertYuv422XnToU16(view, 0, grey, std::uint8_t(parts), pool);
            CVD::resampleNearest<CVD::Rgb<unsigned char>>(rgb, output.mColor);
            CVD::resampleNearest<unsigned short>(grey, output.mGrey);
        }
    } else if (raw.colorFormat == kRgbFormat) {
        const CVD::BasicImage<CVD::Rgb<unsigned char>> view = raw.imageAsRgb(2);
        // With a null map the zero source size is never looked at. The call fits the image to the
        // size of mColor and derives grey from that result.
        prepareColorStreamImages(view, output.mColor, output.mGrey, scratch, nullptr, CVD::ImageRef(0, 0), pool);
    } else {
        Tlog::line() << "Carmine PGP: unsupported color format!" << std::endl;
        GS_RAISE_INTERNAL_ERROR("Unsupported colour format", 2634);
    }

    if (!output.isComplete()) {
        Tlog::line() << "CarminePostGrabProcessor::process(): Incomplete output!" << std::endl;
        GS_RAISE_INTERNAL_ERROR("Incomplete post-grab output", 2641);
    }

    if (recorder != nullptr && recorder->shouldRecord(output.mMetadata.depthTimestamp))
        recordFrame(raw, output, calibration, target, *recorder);
}
