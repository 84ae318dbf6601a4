/*
 * Turns a driver's raw frame into the pooled post-grab output for four kinds of sensor: depth,
 * colour and grey images at half the calibrated camera size. Each process() casts mParams to its
 * own parameter type, takes the output size from the calibration, calls prepareOutputImages before
 * the first pixel is written, fills the metadata, and then produces depth before colour. The
 * output object is reused between frames, so whatever a frame does not write has to be cleared or
 * sized explicitly. Scratch images come from the caller's allocator or the global default. Bad
 * parameters, sizes or calibration end in an internal error, not in a partial result reported as
 * success.
 */
#include <algorithm>
#include <cstring>

#include "capture/ColorStreamPreparation.h"
#include "capture/DepthToColourRegistration.h"
#include "capture/PostGrabProcessor.h"
#include "capture/SensorSetUp.h"
#include "core/InternalError.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "drivers/FileRecorder.h"
#include "drivers/RawDriverFrame.h"
#include "imaging/ColourConversions.h"
#include "imaging/FormatConversions.h"
#include "imaging/HalfSampling.h"
#include "imaging/ManagedImage.h"
#include "imaging/Resampling.h"
#include "sensors/calibration/HVCalibration.h"

namespace {

using cameraDrivers::CalibrationParameters;

namespace lines {
// These values go to the internal-error macro as its second argument and identify the check that
// failed. Some are shared: kDatasetColourSize serves both the row copy and the dataset size test,
// and kIncomplete serves two processors.
constexpr int kStructureCoreParams = 2751;
constexpr int kStructureCoreStreams = 2766;
constexpr int kStructureCoreRecording = 2832;
constexpr int kTangoParams = 2902;
constexpr int kTangoIntrinsics = 2911;
constexpr int kTangoColour = 2918;
constexpr int kDatasetColourFormat = 3011;
constexpr int kDatasetParams = 3016;
constexpr int kDatasetColourSize = 3049;
constexpr int kIncomplete = 3061;
constexpr int kR200Params = 3104;
constexpr int kR200Calibration = 3131;
} // namespace lines

// Caps the split of image work at four: 12 worker threads give 4 parts, 2 give 2. The small result
// also survives the narrowing casts to 8 bits at the kernel calls.
int workerParts()
{
    return std::min(GSGlobals::instance().workerThreadCount(), 4);
}

// A null allocator is accepted by the processors that need scratch memory; it selects the
// process-wide default here, so the code after this call never has to test for null.
BufferAllocator* scratchOf(BufferAllocator* allocator)
{
    return allocator != nullptr ? allocator : GSGlobals::instance().defaultBufferAllocator();
}

// A 16-bit depth view of the raw frame, its bytes checked first.
CVD::BasicImage<unsigned short> rawDepthView(cameraDrivers::RawDriverFrame& raw)
{
    // The check has to come first because the view holds just a pointer and a size, and nothing
    // later compares them with the vector's length. A 640 x 480 depth stream must hold exactly
    // 614400 bytes. The view points into the raw frame, so the frame has to outlive it.
    checkRawStream("depth", raw.depthSize, raw.depthData.size(), 2);
    return CVD::BasicImage<unsigned short>(reinterpret_cast<unsigned short*>(raw.depthData.data()), raw.depthSize);
}

// The colour stream's bytes as a view of `Pixel`, checked against its size.
template <typename Pixel> CVD::BasicImage<Pixel> colourView(cameraDrivers::RawDriverFrame& raw)
{
    // The pixel type sets the expected byte count: with three-byte Rgb, 640 x 480 needs exactly
    // 921600 bytes. The caller must already know that the stream's format matches Pixel, since the
    // check sees sizes only.
    checkRawStream("colour", raw.colorSize, raw.colorData.size(), std::int64_t(sizeof(Pixel)));
    return CVD::BasicImage<Pixel>(reinterpret_cast<Pixel*>(raw.colorData.data()), raw.colorSize);
}

// Writes into output.mGrey, which prepareOutputImages must have brought to the size of `colour`
// beforehand. The key colour and key grey are handed over as a pair for the conversion.
void greyWithKey(const CVD::SubImage<CVD::Rgb<unsigned char>>& colour, cameraDrivers::RGBDImage& output, int parts,
                 ThreadPool* pool)
{
    CVD::convertRgbToLuminanceWithKey(colour, kKeyColor, kKeyGrey, output.mGrey, parts, pool);
}

} // namespace

// Copies row by row because the two images may have different strides. Strides count pixels, as
// they are added to typed pointers, while the memcpy length counts bytes: a row of 320 pixels
// copies 960. Padding at the end of a row is left alone.
void copyRgbIntoThreadSafeImage(CVD::ThreadSafeImage<CVD::Rgb<unsigned char>>& destination,
                                const CVD::SubImage<CVD::Rgb<unsigned char>>& source)
{
    const CVD::ImageRef size = source.size();
    // The row length and count come from the source, so a smaller destination would be overrun; a
    // mismatch is refused before any row is written.
    if (destination.size() != size)
        GS_RAISE_INTERNAL_ERROR("Colour copy between images of different sizes", lines::kDatasetColourSize);
    for (int y = 0; y < size.y; ++y)
        std::memcpy(destination.data() + std::ptrdiff_t(y) * destination.stride(),
                    source.data() + std::ptrdiff_t(y) * source.stride(), std::size_t(size.x) * 3);
}

// Depth, the tracked colour stream and a second stream are each optional here; TrackedStreams
// decides which of them this frame delivers. Recording comes last because it reads the finished
// output.mColor.
void StructureCorePostGrabProcessor::process(cameraDrivers::RawDriverFrame& raw, cameraDrivers::RGBDImage& output,
                                             HVCalibration& calibration, BufferAllocator* allocator,
                                             sensors::ImuHistory* imuHistory, cameraDrivers::FileRecorder* recorder,
                                             ThreadPool* pool)
{
    const auto* params = dynamic_cast<const cameraDrivers::StructureCoreParams*>(mParams.get());
    if (params == nullptr)
        GS_RAISE_INTERNAL_ERROR("Structure Core processing needs Structure Core parameters",
                                lines::kStructureCoreParams);
    BufferAllocator* scratch = scratchOf(allocator);
    // Refused stream combinations raise their error inside this constructor, before the output has
    // been touched.
    const TrackedStreams streams(raw, *params, lines::kStructureCoreStreams);
    const int s = streams.tracking;
    const int s2 = streams.second;
    const bool haveDepth = streams.depth;
    const bool colourWanted = streams.colourWanted;
    const bool secondWanted = streams.secondWanted;
    const CVD::ImageRef outputSize = targetSizeFromCalibration(calibration, s);

    output.prepareOutputImages(outputSize, colourWanted, haveDepth, secondWanted);
    // The pooled output may still hold the depth of an earlier frame, which would otherwise pass
    // for this frame's depth.
    if (!haveDepth)
        output.clearDepth();
    // The metadata must be in place before the next line, which reads the tracked stream's
    // timestamp from it; the depth registration then works with that timestamp.
    output.mMetadata = FrameMetadata::fromRawFrame(raw);
    const std::int64_t ts = streamTimestamp(output.mMetadata, s);
    if (haveDepth) {
        registerDepthFrame(raw, calibration, imuHistory, outputSize, *params, params->registrationMode == 1,
                           !params->registrationFlag, ts, scratch, output, mWorkDepth, pool);
    }

    // One step record serves both calls below. The flag selects the stream: false for the tracked
    // one, true for the second one.
    ColorStreamStep step;
    step.primaryStream = s;
    step.secondaryStream = s2;
    step.raw = &raw;
    step.output = &output;
    step.processor = this;
    step.allocator = scratch;
    step.pool = pool;
    step.equalizeGrey = params->equalizeGrey;
    if (colourWanted)
        processStructureCoreColorStream(step, false);
    if (secondWanted)
        processStructureCoreColorStream(step, true);

    // The output is complete by now, so returning here skips nothing but the recording. A null
    // recorder is a normal case.
    if (recorder == nullptr || !recorder->shouldRecord(output.mMetadata.depthTimestamp))
        return;
    // Once the recorder has asked for this frame, missing depth or an active depth correction is
    // an error and not a silent skip.
    if (calibration.hasDepthCorrection() || !haveDepth)
        GS_RAISE_INTERNAL_ERROR("Raw recording needs depth and no depth correction", lines::kStructureCoreRecording);
    // The recorded frame is assembled in a copy, so `raw` keeps its streams. It combines the
    // unprocessed depth at its raw size with the processed colour at output size.
    cameraDrivers::RawDriverFrame frame = raw;
    frame.reset();
    frame.setDepthStream(raw.depthData.data(), raw.depthSize, raw.depthFormat, nullptr, 0.001);
    frame.setColorStream(output.mColor.data(), output.mColor.size(), 0, raw.colorSource, nullptr);
    CalibrationParameters colour;
    CalibrationParameters depth;
    if (!calibration.getComponentIntrinsics(0, colour, false) || !calibration.getComponentIntrinsics(1, depth, false))
        GS_RAISE_INTERNAL_ERROR("Raw recording without colour or infrared intrinsics", lines::kStructureCoreRecording);
    // The two images differ in size, so each set of intrinsics is scaled to its own width: with a
    // 320 wide output and 640 wide raw depth, colour is scaled to 320 and depth to 640.
    recorder->recordDirect(frame, colour.scaledToWidth(outputSize.x), depth.scaledToWidth(raw.depthSize.x), nullptr, 0);
}

// Depth is rendered from the frame's point list instead of being read from a depth image, and
// colour arrives as an NV21 buffer. The IMU history, recorder and thread pool are not used, and
// the kernels below get a null pool.
void TangoPMDPostGrabProcessor::process(cameraDrivers::RawDriverFrame& raw, cameraDrivers::RGBDImage& output,
                                        HVCalibration& calibration, BufferAllocator* allocator, sensors::ImuHistory*,
                                        cameraDrivers::FileRecorder*, ThreadPool*)
{
    const auto* params = dynamic_cast<const cameraDrivers::TangoParams*>(mParams.get());
    if (params == nullptr)
        GS_RAISE_INTERNAL_ERROR("Time-of-flight processing needs its parameters", lines::kTangoParams);
    BufferAllocator* scratch = scratchOf(allocator);
    const int s = params->streams.trackingColorStream;
    CalibrationParameters k;
    // The colour intrinsics are what the points are projected with, so without valid ones no depth
    // can be rendered; the error comes before the output is changed.
    if (!calibration.getComponentIntrinsics(0, k, false) || !k.isValid())
        GS_RAISE_INTERNAL_ERROR("Time-of-flight processing without colour intrinsics", lines::kTangoIntrinsics);
    // The colour buffer: luma rows, then interleaved chroma rows.
    checkRawStream("colour", raw.colorSize, raw.colorData.size(), 1);
    // colorSize describes the whole buffer at one byte per sample, chroma rows included. NV21 has
    // half as many chroma rows as luma rows, so a third of the height is chroma: a 640 x 720
    // buffer has 480 luma rows, a half image of 320 x 240 and a quarter image of 160 x 120.
    const CVD::ImageRef colourSize = raw.colorSize;
    const int lumaHeight = colourSize.y - colourSize.y / 3;
    const CVD::ImageRef half(colourSize.x >> 1, lumaHeight >> 1);
    const CVD::ImageRef quarter(half.x >> 1, half.y >> 1);
    // Each side of the quarter image must be at least 2. An 8 x 9 buffer fails: 6 luma rows, half
    // 4 x 3, quarter 2 x 1.
    if (quarter.x < 2 || quarter.y < 2)
        GS_RAISE_INTERNAL_ERROR("Time-of-flight colour image too small", lines::kTangoColour);

    const CVD::ImageRef outputSize = targetSizeFromCalibration(calibration, s);
    output.prepareOutputImages(outputSize, true, true, false);
    output.mMetadata = FrameMetadata::fromRawFrame(raw);
    const int threads = workerParts();

    // Depth at half the output size, rendered from the points and replicated.
    const CVD::ImageRef depthSize(outputSize.x >> 1, outputSize.y >> 1);
    // The intrinsics must match the image being rendered: for a 320 x 240 output the points are
    // projected into 160 x 120, so the camera is scaled to width 160.
    const CalibrationParameters kh = k.scaledToWidth(depthSize.x);
    CVD::ManagedImage<unsigned short> rendered(depthSize, scratch);
    // Points reach only some of the pixels. The rest have to read 0, meaning no depth, or the hole
    // filling below would start from leftover memory.
    rendered.zero();
    RigidTransform rigid;
    // The calibration's transform between 5 and 2 is applied to the points as part of the
    // rendering, so they need no separate pass beforehand.
    HVCalibration::relativeTransform(calibration.transforms, 5, 2, rigid);
    CVD::renderPointsToDepth(raw.points.data(), raw.pointCount, raw.points.size(), rendered, kh,
                             Aff3<double>::fromRigidTransform(rigid), scratch, true, CVD::ImageRef(0, -1), nullptr,
                             static_cast<unsigned char>(threads), nullptr);
    // The hole filler reads `rendered` and writes `filled`. Starting `filled` as a copy keeps the
    // rendered depth wherever the filler changes nothing.
    CVD::ManagedImage<unsigned short> filled(depthSize, scratch);
    std::memcpy(filled.data(), rendered.data(), std::size_t(depthSize.x) * depthSize.y * sizeof(unsigned short));
    CVD::fillRegistrationHoles(rendered, filled, 1, 100, 0, static_cast<unsigned char>(threads), nullptr);
    // Replication repeats depth values instead of blending them, so no in-between depths appear at
    // object edges; 160 x 120 becomes 320 x 240.
    CVD::upsampleReplicate<unsigned short>(filled, 1, output.mDepth);

    // Colour: half the luma, halved again, resampled to the output.
    const CVD::BasicImage<unsigned char> buffer(raw.colorData.data(), colourSize);
    // NV21 stores one chroma pair for each 2 x 2 block of luma, so at half size every pixel has
    // its own pair and chroma needs no interpolation.
    CVD::ManagedImage<Yuv444> yuvHalf(half, scratch);
    CVD::convertNv21ToYuv444Half(buffer, yuvHalf);
    // Yuv444 and Rgb pixels are both three bytes: the box and nearest
    // kernels of Rgb images treat every channel alike.
    using Rgb = CVD::Rgb<unsigned char>;
    static_assert(sizeof(Yuv444) == sizeof(Rgb));
    CVD::ManagedImage<Yuv444> yuvQuarter(quarter, scratch);
    CVD::ManagedImage<Yuv444> yuvOut(outputSize, scratch);
    // These views share memory with the managed images: what the kernels write through outView is
    // what the two conversions below read from yuvOut.
    CVD::BasicImage<Rgb> halfView(reinterpret_cast<Rgb*>(yuvHalf.data()), half);
    CVD::BasicImage<Rgb> quarterView(reinterpret_cast<Rgb*>(yuvQuarter.data()), quarter);
    CVD::BasicImage<Rgb> outView(reinterpret_cast<Rgb*>(yuvOut.data()), outputSize);
    CVD::halfSample<Rgb>(halfView, quarterView, CVD::ImageRef(0, 0), 1, nullptr);
    CVD::resampleNearest<Rgb>(quarterView, outView);
    // Colour and grey are both taken from the same resampled YUV pixels, so they line up exactly,
    // and grey is the luma channel itself, not a value recomputed from RGB.
    CVD::convertYuv444ToRgb(yuvOut, output.mColor);
    CVD::extractYuv444Luma(yuvOut, output.mGrey);
}

// Accepts RGB colour that is either the output size or twice it. The depth is merely resized, with
// no registration to the colour camera, so the two images line up only as well as the dataset's
// own do.
void DatasetDriverPostGrabProcessor::process(cameraDrivers::RawDriverFrame& raw, cameraDrivers::RGBDImage& output,
                                             HVCalibration& calibration, BufferAllocator*, sensors::ImuHistory*,
                                             cameraDrivers::FileRecorder*, ThreadPool* pool)
{
    // Tested before anything else because the colour view below reads the bytes as three-byte
    // pixels.
    if (raw.dataFormat(2) != 0) {
        Tlog::line() << "Dataset post-grab processing: colour is not RGB" << std::endl;
        GS_RAISE_INTERNAL_ERROR("Dataset colour stream is not RGB", lines::kDatasetColourFormat);
    }
    const auto* params = dynamic_cast<const cameraDrivers::DatasetDriverParams*>(mParams.get());
    if (params == nullptr)
        GS_RAISE_INTERNAL_ERROR("Dataset processing needs dataset parameters", lines::kDatasetParams);
    const CVD::BasicImage<unsigned short> depth = rawDepthView(raw);
    const CVD::BasicImage<CVD::Rgb<unsigned char>> colour = colourView<CVD::Rgb<unsigned char>>(raw);
    const CVD::ImageRef outputSize = targetSizeFromCalibration(calibration, params->streams.trackingColorStream);
    const bool copy = colour.size() == outputSize;
    // The shift drops an odd last column or row, so both 640 x 480 and 641 x 481 colour count as
    // twice a 320 x 240 output.
    const bool halve = outputSize == CVD::ImageRef(colour.size().x >> 1, colour.size().y >> 1);
    if (!copy && !halve) {
        Tlog::line() << "Dataset post-grab processing: colour neither the output size nor twice it" << std::endl;
        GS_RAISE_INTERNAL_ERROR("Dataset colour of an unusable size", lines::kDatasetColourSize);
    }
    output.prepareOutputImages(outputSize, true, true, false);
    output.mMetadata = FrameMetadata::fromRawFrame(raw);
    const int parts = workerParts();
    resampleDepthClamped(depth, output.mDepth, parts, pool);
    if (copy)
        copyRgbIntoThreadSafeImage(output.mColor, colour);
    else
        CVD::halfSample<CVD::Rgb<unsigned char>>(colour, output.mColor, CVD::ImageRef(0, 0),
                                                 static_cast<std::uint8_t>(parts), pool);
    // Grey is derived from the finished output colour, so it has to follow the copy or the
    // halving.
    greyWithKey(output.mColor, output, parts, pool);
    if (!output.isComplete())
        GS_RAISE_INTERNAL_ERROR("Incomplete post-grab output", lines::kIncomplete);
}

// Depth is brought to output size, filtered, registered to the colour camera through a lookup
// table, and hole-filled, in that order. Colour may be RGB or BGRX and is copied, halved or
// resampled to fit.
void IntelR200PostGrabProcessor::process(cameraDrivers::RawDriverFrame& raw, cameraDrivers::RGBDImage& output,
                                         HVCalibration& calibration, BufferAllocator* allocator, sensors::ImuHistory*,
                                         cameraDrivers::FileRecorder*, ThreadPool* pool)
{
    const auto* params = dynamic_cast<const cameraDrivers::R200Params*>(mParams.get());
    if (params == nullptr)
        GS_RAISE_INTERNAL_ERROR("R200 processing needs R200 parameters", lines::kR200Params);
    BufferAllocator* scratch = scratchOf(allocator);
    const CVD::BasicImage<unsigned short> rawDepth = rawDepthView(raw);
    // Format 0 is read as three-byte RGB and any other code as four-byte BGRX. The exact byte
    // count guards that choice: 640 x 480 needs 921600 or 1228800 bytes.
    const bool rgb = raw.colorFormat == 0;
    checkRawStream("colour", raw.colorSize, raw.colorData.size(), rgb ? 3 : 4);
    const CVD::ImageRef outputSize = targetSizeFromCalibration(calibration, params->streams.trackingColorStream);
    output.prepareOutputImages(outputSize, true, true, false);
    output.mMetadata = FrameMetadata::fromRawFrame(raw);
    const int parts = workerParts();

    CVD::ManagedImage<unsigned short> depth(outputSize, scratch);
    // Resizing before registration puts the depth at the same size as its target, so both cameras
    // can be scaled to one width below.
    resampleDepthClamped(rawDepth, depth, parts, pool);
    CalibrationParameters colourCamera;
    CalibrationParameters depthCamera;
    CalibrationParameters unused;
    // Component 3 is fetched just to prove that it exists; its values are not read. The output has
    // already been resized and given new metadata when this fails.
    if (!calibration.getComponentIntrinsics(0, colourCamera, false) ||
        !calibration.getComponentIntrinsics(1, depthCamera, false) ||
        !calibration.getComponentIntrinsics(3, unused, false)) {
        Tlog::line() << "R200 post-grab processing: calibration lacks colour, infrared or their transform" << std::endl;
        GS_RAISE_INTERNAL_ERROR("R200 calibration incomplete", lines::kR200Calibration);
    }
    colourCamera = colourCamera.scaledToWidth(outputSize.x);
    depthCamera = depthCamera.scaledToWidth(outputSize.x);
    RigidTransform rigid;
    HVCalibration::relativeTransform(calibration.transforms, 5, 2, rigid);
    // The table is built from the translation alone; the rotation of the transform is not passed
    // on.
    const TooN::Vector<3, double> t = Aff3<double>::fromRigidTransform(rigid).translation;
    // The table is a member and carries over between frames; mTableBuilds goes up only when
    // prepare returns true.
    if (mRegistrationLut.prepare(depthCamera, colourCamera, t, 16384))
        ++mTableBuilds;
    // Filters in place, so the registration below reads the filtered depth. It changes nothing
    // when the sensor's filter settings are off.
    filterDepthForSensor(depth, mDepthFilterPyramids, scratch, parts, pool);

    CVD::ManagedImage<unsigned short> registered(outputSize, scratch);
    // Registration moves samples to new positions and leaves some target pixels unhit; these must
    // read 0 to be recognised as holes.
    registered.zero();
    CVD::registerDepthByTable(depth, registered, mRegistrationLut, scratch, CVD::ImageRef(0, 0), nullptr,
                              static_cast<unsigned char>(parts), pool);
    std::memcpy(output.mDepth.data(), registered.data(),
                std::size_t(outputSize.x) * outputSize.y * sizeof(unsigned short));
    CVD::fillRegistrationHoles(registered, output.mDepth, 1, 100, 0, static_cast<unsigned char>(parts), pool);

    using Rgb = CVD::Rgb<unsigned char>;
    const CVD::ImageRef colourSize = raw.colorSize;
    // Three cases follow for either format. For a 320 x 240 output, 320 x 240 colour is converted
    // directly, 640 x 480 is averaged down by half, and any other size is sampled at the nearest
    // pixel.
    const bool equal = colourSize == outputSize;
    const bool halve = outputSize == CVD::ImageRef(colourSize.x >> 1, colourSize.y >> 1);
    if (rgb) {
        const CVD::BasicImage<Rgb> view(reinterpret_cast<Rgb*>(raw.colorData.data()), colourSize);
        if (equal) {
            copyRgbIntoThreadSafeImage(output.mColor, view);
            greyWithKey(view, output, parts, pool);
        } else {
            if (halve)
                CVD::halfSample<Rgb>(view, output.mColor, CVD::ImageRef(0, 0), static_cast<std::uint8_t>(parts), pool);
            else
                CVD::resampleNearest<Rgb>(view, output.mColor);
            greyWithKey(output.mColor, output, parts, pool);
        }
    } else {
        const CVD::BasicImage<CVD::Bgrx<unsigned char>> view(reinterpret_cast<CVD::Bgrx<unsigned char>*>(
                                                                 raw.colorData.data()),
                                                             colourSize);
        if (equal) {
            // At equal size both images come straight from the BGRX pixels, and the key colour
            // plays no part in this grey conversion. The resized cases derive grey from the output
            // colour instead.
            CVD::convertBgrxToRgb(view, output.mColor, parts, pool);
            CVD::convertBgrxToLuminance(view, output.mGrey, parts, pool);
        } else {
            if (halve) {
                CVD::halfSampleBgrxToRgb(view, output.mColor, CVD::ImageRef(0, 0), static_cast<std::uint8_t>(parts),
                                         pool);
            } else {
                // Nearest sampling and the per-pixel conversion commute.
                CVD::ManagedImage<Rgb> full(colourSize, scratch);
                CVD::convertBgrxToRgb(view, full, parts, pool);
                CVD::resampleNearest<Rgb>(full, output.mColor);
            }
            greyWithKey(output.mColor, output, parts, pool);
        }
    }
    if (!output.isComplete())
        GS_RAISE_INTERNAL_ERROR("Incomplete post-grab output", lines::kIncomplete);
}
