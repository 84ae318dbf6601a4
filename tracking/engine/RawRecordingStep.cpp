/*
 * Records each frame through a recorder that is created on first use and kept, passing along
 * camera details read afresh from the globals. No pose is estimated here: the tracking status and
 * reference are simply reset. If there is an overlay and the frame has its RGB-D images, a
 * contrast-stretched grey preview and a mask of missing depth are then uploaded. The return value
 * is the recorder's result alone, so the preview never affects it.
 */
#include "tracking/engine/TarnOperator.h"

#include <algorithm>

#include "core/ThreadPool.h"
#include "core/globals/GSGlobals.h"
#include "drivers/RawDriverFrame.h"
#include "imaging/Histograms.h"
#include "imaging/ImageCopies.h"
#include "imaging/KeyMaskOperations.h"
#include "sensors/BasicCamera.h"
#include "sensors/SensorProperties.h"
#include "tracking/engine/EngineSeams.h"
#include "tracking/recording/RawFrameRecorder.h"

namespace {

// What every recorded frame repeats about the running capture.
RawRecordingContext currentRecordingContext()
{
    GSGlobals& globals = GSGlobals::instance();
    RawRecordingContext context;
    context.calibrationFilePath = globals.calibrationName();
    context.deviceText = globals.sensorIdentification();
    const BasicCamera& camera = globals.camera();
    const auto focal = camera.focalLength();
    const auto centre = camera.principalPoint();
    const auto distortion = camera.distortionCoefficients();
    // The order is fixed by position: focal lengths, principal point, then five distortion
    // coefficients.
    context.intrinsics = {focal[0], focal[1], centre[0], centre[1], distortion[0],
                          distortion[1], distortion[2], distortion[3], distortion[4]};
    context.sensorType = static_cast<std::int32_t>(globals.sensorProperties().sensorUid());
    return context;
}

} // namespace

bool TarnOperator::processFrameRawRecording(const ProcessedRGBDImage& frame, engine::OverlayAndFusion* overlay)
{
    // The recording folder is read only when no recorder exists yet, so later frames stay with the
    // same recorder.
    if (!rawRecorder)
        rawRecorder = std::make_unique<RawFrameRecorder>(rawRecordingFolder());

    RawRecordingFrame recorded;
    recorded.firstFlag = frame.mHasDepthCorrection ? 1 : 0;
    if (frame.mCorrectedDepth)
        recorded.correctedDepth = *frame.mCorrectedDepth;
    if (frame.mDepth)
        recorded.depth = *frame.mDepth;
    // Borrowed pointer: the frame keeps ownership, so `recorded` must not outlive it.
    recorded.driverFrame = frame.mRawFrame.get();
    const CVD::BasicImage<CVD::Rgb<unsigned char>> colour =
        frame.mRgbd ? CVD::BasicImage<CVD::Rgb<unsigned char>>(frame.mRgbd->mColor)
                    : CVD::BasicImage<CVD::Rgb<unsigned char>>();
    const bool written = rawRecorder->record(recorded, colour, currentRecordingContext());
    rawRecorderFileName = rawRecorder->path();

    trackingStatus = 0;
    referenceQuince = nullptr;

    // The frame has already been handed to the recorder, so leaving here skips only the preview.
    if (overlay == nullptr || !frame.mRgbd)
        return written;
    GSGlobals& globals = GSGlobals::instance();
    ThreadPool* pool = globals.threadPool();
    // A thread count of zero or less still gives one part.
    const auto parts = static_cast<std::uint8_t>(std::max(1, globals.fusionThreadCount()));

    // The preview: the auxiliary grey image stretched over 0..255, pixels
    // without data (65535) left alone.
    CVD::Image<unsigned short> preview(frame.mRgbd->mGrey.size());
    if (preview.size().x > 0 && preview.size().y > 0) {
        // Equalisation works in place, so it runs on a copy and the frame's own grey image stays
        // unchanged.
        std::copy(frame.mRgbd->mGrey.data(),
                  frame.mRgbd->mGrey.data() + std::size_t(preview.size().x) * preview.size().y, preview.data());
        std::int32_t histogram[CVD::kHistogramBins] = {};
        CVD::SubImage<unsigned short> view = preview;
        CVD::buildDepthHistogram(view, 65535, histogram, parts, pool);
        CVD::equalizeImageHistogram(view, histogram);
    }

    // Where the depth is missing.
    const CVD::BasicImage<unsigned short> depth =
        frame.mDepth ? CVD::BasicImage<unsigned short>(*frame.mDepth) : CVD::BasicImage<unsigned short>(frame.mRgbd->mDepth);
    // Starts at 0 and only holes are set: depth 0 becomes 255, while depth 1200 stays 0.
    CVD::Image<unsigned char> mask(depth.size(), 0);
    CVD::SubImage<unsigned char> maskView = mask;
    CVD::setWhereEqual<unsigned short, unsigned char>(depth, 0, maskView, 255, parts, pool);

    overlay->transfer().setCframeGreyFromYuv(preview, 0);
    overlay->transfer().setCframeMaskForIdle(mask);
    return written;
}
