/*
 * Takes one camera frame through the engine. TarnOperator::processFrame turns the pending request
 * in modeWord into a mode change or a one-time action, prepares the pyramids, fills the frame
 * statistics, runs the step for the current mode and then carries out requests that need that
 * step's outcome. This order matters, since the later stages read the pyramids, frameScale and
 * statistics set by the earlier ones. Frames without depth branch off before the request is read.
 * The rest covers the idle step, the close of a scan and the backup tracker, which works from the
 * same pyramids and currentPose.
 */
#include "tracking/engine/TarnOperator.h"

#include <GL/glew.h>

#include <algorithm>

#include "core/InternalError.h"
#include "core/ThreadPool.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "gl/GLObjectRegistry.h"
#include "imaging/ImageCopies.h"
#include "imaging/KeyMaskOperations.h"
#include "sensors/BasicCamera.h"
#include "sensors/LinearCamera.h"
#include "sensors/SensorProperties.h"
#include "tracking/engine/LiveTracking.h"
#include "tracking/engine/PreparedFrame.h"
#include "tracking/recording/RawFrameRecorder.h"

namespace {

// The pyramid level whose size for `size` is closest in pixel count to
// 40 x 30.
int levelClosestTo40x30(CVD::ImageRef size)
{
    // Each level halves both sides, so 640 x 480 gives level 4 and 320 x 240 gives level 3, both
    // exactly 40 x 30. On a tie the finer level stays, because only a strictly smaller difference
    // replaces it.
    int best = 0;
    long bestDiff = -1;
    for (int level = 0; level < 10; ++level) {
        const long pixels = long(size.x >> level) * long(size.y >> level);
        const long diff = std::labs(pixels - 40L * 30L);
        if (bestDiff < 0 || diff < bestDiff) {
            bestDiff = diff;
            best = level;
        }
    }
    return best;
}

bool hasPixels(CVD::ImageRef size) { return size.x > 0 && size.y > 0; }

} // namespace

// Kinds 4 and 5 share one timestamp. A kind outside 2 to 5 raises an error, so processFrame needs
// a valid mColorStreamType whenever a raw frame is attached.
std::int64_t streamTimestamp(const cameraDrivers::RawDriverFrame& frame, int kind)
{
    switch (kind) {
    case 2: return frame.colorTimeUs;
    case 3: return frame.depthTimeUs;
    case 4:
    case 5: return frame.secondVisibleTimeUs;
    default: GS_RAISE_INTERNAL_ERROR_DETAIL("Unknown stream kind", 151, std::to_string(kind));
    }
}

// Prefers the corrected depth and falls back to the plain one. It throws when the frame has
// neither, so the returned reference is always to an image the frame holds.
const CVD::Image<unsigned short>& displayDepth(const ProcessedRGBDImage& frame)
{
    if (frame.mCorrectedDepth)
        return *frame.mCorrectedDepth;
    if (frame.mDepth)
        return *frame.mDepth;
    throw exceptions::DataNotAvailable();
}

bool colourSmallerThanFormat(const ProcessedRGBDImage& frame)
{
    if (!frame.mRawFrame || !frame.mRgbd || frame.mColorStreamType != 2)
        return false;
    const CVD::ImageRef colour = frame.mRgbd->mColor.size();
    const CVD::ImageRef format = cameraDrivers::colorFormatImageSize(frame.mRawFrame->colorFormat,
                                                                     frame.mRawFrame->colorSize);
    // Both sides must be smaller: 640 x 480 from a 1280 x 960 format counts, 1280 x 720 does not.
    // processFrameIdle decodes the raw colour again only when this shows that there is more detail
    // to gain.
    return colour.x < format.x && colour.y < format.y;
}

void equaliseLowBytes(const CVD::BasicImage<unsigned short>& in, CVD::Image<unsigned char>& out)
{
    out.resize(in.size());
    std::int32_t histogram[256] = {};
    for (int y = 0; y < in.size().y; ++y)
        for (int x = 0; x < in.size().x; ++x) {
            // Only the low byte is kept, so 300 becomes 44. The histogram is filled in the same
            // pass, and the equalisation then rewrites the copied bytes in place.
            const unsigned char v = static_cast<unsigned char>(in[CVD::ImageRef(x, y)] & 0xFF);
            out[CVD::ImageRef(x, y)] = v;
            ++histogram[v];
        }
    CVD::SubImage<unsigned char> view = out;
    CVD::equalizeImageHistogram(view, histogram);
}

bool TarnOperator::processFrame(ProcessedRGBDImage& frame, engine::OverlayAndFusion* overlay,
                                FrameAnalysisStats* statsIn, void* /*debug*/)
{
    if (statsIn == nullptr)
        GS_RAISE_INTERNAL_ERROR("Frame step without statistics", 152);
    FrameAnalysisStats& stats = *statsIn;
    // This comes before the request is read, so a request that arrives with a depthless frame
    // stays pending until a frame with depth.
    if (!frame.mRgbd || !hasPixels(frame.mRgbd->mDepth.size()))
        return processFrameWithoutDepth(frame, overlay, stats);

    trackingQuinces.clear();
    if (frame.mRawFrame) {
        const cameraDrivers::RawDriverFrame& raw = *frame.mRawFrame;
        frameTimeStats.update(streamTimestamp(raw, frame.mColorStreamType), raw.depthTimeUs,
                              raw.colorMetadata.fpsShortfall, raw.depthMetadata.fpsShortfall);
    }

    // Consume the request: a mode change and the clearing are one store.
    const auto request = static_cast<EngineRequest>(modeWord.request);
    // Taken before the switch, which may change the mode. The photo, annotation and
    // high-resolution actions at the end depend on the mode the frame arrived in, so a frame that
    // starts tracking does not count.
    const bool wasTracking = trackingMode() == TrackingMode::Tracking;
    bool pickPlane = false;
    switch (request) {
    case EngineRequest::StartTracking: setModeAndClearRequest(TrackingMode::Tracking); break;
    case EngineRequest::StopToIdle: setModeAndClearRequest(TrackingMode::Idle); break;
    case EngineRequest::TrackingLost:
        // The place of loss is noted only if the engine was tracking, and before the motion is
        // reset. Motion from before the loss must not feed later predictions, so both steps go
        // back to the identity.
        if (wasTracking)
            noteWhereLost();
        backupTrackerEngaged = false;
        framesSinceResume = 0;
        frameMotion = TooN::SIM3<double>();
        motionBeforeLast = TooN::SIM3<double>();
        setModeAndClearRequest(TrackingMode::Relocalizing);
        break;
    case EngineRequest::ResumeAtQuince: setModeAndClearRequest(TrackingMode::Resuming); break;
    case EngineRequest::PrepareResumeIdle: setModeAndClearRequest(TrackingMode::Idle); break;
    case EngineRequest::EnterRelocalization: setModeAndClearRequest(TrackingMode::Relocalizing); break;
    case EngineRequest::StartRawRecording: setModeAndClearRequest(TrackingMode::RawRecording); break;
    case EngineRequest::PickPlane:
        // One-time actions clear the request themselves, as they leave the mode alone. The local
        // flag carries the pick to estimateCentrePlane after the mode step.
        modeWord.request = 0;
        pickPlane = true;
        break;
    case EngineRequest::HiResShotFromFrame:
    case EngineRequest::HiResShotFromPhoto:
        modeWord.request = 0;
        // Only notes that a shot was asked for. The shot itself waits until the mode step has
        // succeeded, and hiResShotTaken reports its outcome.
        stats.hiResShotRequested = true;
        break;
    case EngineRequest::StorePhoto:
    case EngineRequest::PickAnnotation: modeWord.request = 0; break;
    default: break;  // 2, 4, 7 and unknown codes stay pending
    }
    const bool inModeOne = wasTracking;

    GSGlobals& globals = GSGlobals::instance();
    ThreadPool* pool = globals.threadPool();
    BufferAllocator* allocator = globals.defaultBufferAllocator();

    if (!frame.mDepth)
        throw exceptions::DataNotAvailable();
    // A view on the frame's own pixels, not a copy, so the frame's depth must stay in place until
    // this call returns.
    const CVD::BasicImage<unsigned short> depth(frame.mDepth->data(), frame.mDepth->size());

    // The preparation value of the sensor model is its fused-depth limit; the
    // raw frame carries no minimum depth, so that bound stays 0 as in the
    // capture pipeline.
    const SensorProperties& sensor = globals.sensorProperties();
    // The step reads the frame's gradients and flags only where an
    // alignment reads them, and no packed texels: the finer levels' derived
    // images would be made for nobody.
    pyramids.firstDerivedLevel = finestFrameGradientLevel(globals.cameraHelper(), engine::kTrackingAlignmentMode);
    pyramids.packedTexelsWanted = false;
    // The frame's full-size depth-edge mask is read only by the live view.
    pyramids.frameEdgesWanted = overlay != nullptr;
    PyramidPreparation::prepare(frame, sensor, engine::preparedMaxDepth(sensor), engine::kPreparedMinDepth, pyramids,
                                levelClosestTo40x30(globals.camera().size), allocator, pool, 255);

    // Has to follow the preparation, for which frameEdgesWanted was switched on under the same
    // condition. A mask of another size is not copied, and the overlay image then keeps its
    // content.
    if (overlay != nullptr) {
        CVD::Image<unsigned char>& image8 = overlay->frameImage8();
        if (image8.size() != depth.size())
            image8.resize(depth.size());
        if (frame.mDepthEdgeMask.size() == depth.size())
            std::copy(frame.mDepthEdgeMask.data(),
                      frame.mDepthEdgeMask.data() + std::size_t(depth.size().x) * depth.size().y, image8.data());
    }

    // A frame without raw data keeps the scale of the frame before it. The depth preprocessing on
    // the next line already uses the new value.
    frameScale = static_cast<float>(frame.mRawFrame ? frame.mRawFrame->depthScale : frameScale);
    parts_->preprocessDepth(depth, pyramids, frameScale, pool, allocator, stats);

    // Copied once preprocessDepth has filled them, so that steps which are handed only the
    // pyramids have the figures too.
    pyramids.frameStats.score = stats.score;
    pyramids.frameStats.invalidDepthFraction = stats.invalidDepthFraction;
    pyramids.frameStats.meanDepth = stats.meanDepth;
    pyramids.frameStats.meanIntensity = stats.meanIntensity;
    pyramids.frameStats.centreDepth = stats.centreDepth;

    // A running average that moves a tenth of the way to each new value: 0.5 followed by a badness
    // of 1.0 gives 0.55. The number rises as frames get worse.
    trackingQuality = static_cast<float>(0.9 * double(trackingQuality) + 0.1 * double(frameBadness(stats)));

    // Tests the saved request, as modeWord has been cleared by now. It runs before the mode step
    // so that processFrameResume finds the key frames prepared. PrepareResumeIdle does the same
    // work but stays in idle mode.
    if (request == EngineRequest::ResumeAtQuince || request == EngineRequest::PrepareResumeIdle) {
        prepareQuincesForResume();
        resumePrepared = true;
    }

    // Counted before the mode step, so that the comparison afterwards shows whether the step added
    // a key frame.
    const int countBefore = scene_->quinceCount();
    bool result = false;
    switch (trackingMode()) {
    case TrackingMode::Idle: result = processFrameIdle(frame, depth, overlay, stats); break;
    case TrackingMode::Tracking: {
        bool handPose = false;
        result = processFrameTracking(frame, overlay, stats, handPose);
        // While tracking, the key frame is handed over whenever the step asks for it, whatever its
        // result. The relocalising case below also requires success.
        if (handPose)
            handBackupTrackerKeyFrame(frame, stats);
        break;
    }
    case TrackingMode::Relocalizing: {
        bool handPose = false;
        // Tracking near the place of loss is tried first, and the relocaliser runs only if that
        // fails. A key frame goes to the backup tracker only from the first route.
        result = trackWhereLost(frame, overlay, stats, handPose);
        if (result && handPose)
            handBackupTrackerKeyFrame(frame, stats);
        if (!result)
            result = processFrameRelocalize(frame, overlay, stats);
        break;
    }
    case TrackingMode::Resuming: result = processFrameResume(frame, overlay, stats); break;
    case TrackingMode::RawRecording: result = processFrameRawRecording(frame, overlay); break;
    default: result = false; break;
    }
    const bool quinceAdded = scene_->quinceCount() > countBefore;

    // Runs in every mode, with or without a pick request.
    estimateCentrePlane(depth, pickPlane, &stats.planePickStatus, overlay);

    stats.pickAnnotationRequested = inModeOne && request == EngineRequest::PickAnnotation;
    stats.photoRequested = inModeOne && request == EngineRequest::StorePhoto;
    // The photo and the annotation need only a frame that arrived in tracking mode.
    // High-resolution shots also need the mode step to have succeeded.
    if (inModeOne) {
        if (request == EngineRequest::StorePhoto)
            stats.photoStored = storePhotoJpeg();
        else if (request == EngineRequest::PickAnnotation)
            stats.annotationPicked = pickAnnotationFromFrame(frame, depth);
        else if (request == EngineRequest::HiResShotFromFrame && result)
            stats.hiResShotTaken = addHiResShotFromFrame(frame, depth);
        else if (request == EngineRequest::HiResShotFromPhoto && result)
            stats.hiResShotTaken = addHiResShotFromPhoto();
    }

    // Asks for the mode again instead of using wasTracking. A frame that has just switched to
    // tracking takes part, while one that has just lost it does not.
    if (trackingMode() == TrackingMode::Tracking && aprilTagScanning)
        runAprilTagScanningStep(frame, quinceAdded);
    return result;
}

bool TarnOperator::processFrameIdle(const ProcessedRGBDImage& frame, const CVD::BasicImage<unsigned short>& depth,
                                    engine::OverlayAndFusion* overlay, FrameAnalysisStats& stats)
{
    trackingStatus = 0;
    GSGlobals& globals = GSGlobals::instance();
    ThreadPool* pool = globals.threadPool();
    const auto parts = static_cast<unsigned char>(std::max(1, globals.fusionThreadCount()));

    // Both masks start at 0 and get 255 where depth is missing: a depth of 0 is marked, 1500 is
    // not. The fusion mask follows the displayed depth, the idle mask the plain depth. If the
    // displayed depth has another size, the fusion mask stays 0 throughout.
    CVD::Image<unsigned char> fusionMask(depth.size(), 0);
    CVD::Image<unsigned char> idleMask(depth.size(), 0);
    {
        const CVD::Image<unsigned short>& shown = displayDepth(frame);
        CVD::SubImage<unsigned char> fusionView = fusionMask;
        if (shown.size() == depth.size())
            CVD::setWhereEqual<unsigned short, unsigned char>(shown, 0, fusionView, 255, parts, pool);
        CVD::SubImage<unsigned char> idleView = idleMask;
        CVD::setWhereEqual<unsigned short, unsigned char>(depth, 0, idleView, 255, parts, pool);
    }
    if (overlay != nullptr) {
        overlay->transfer().setCframeMaskForFusion(fusionMask);
        overlay->transfer().setCframeMaskForIdle(idleMask);
        const bool decode = colourSmallerThanFormat(frame) && frame.mColorUncalibrated == false;
        CVD::Image<CVD::Rgb<unsigned char>> colour;
        // A decoding that delivers nothing leaves the frame's own colour to
        // show: an empty image would paint the live view black.
        if (decode && parts_->extractHighResColour(frame, colour, std::min(4, globals.workerThreadCount()), pool)) {
            overlay->transfer().setCframeColor(colour);
        } else if (frame.mRgbd) {
            overlay->transfer().setCframeColor(frame.mRgbd->mColor);
        }
    }

    // These two requests pass through processFrame's switch untouched and are served here, so they
    // wait until the engine is idle. What is posted in reply takes effect on the next frame with
    // depth at the earliest, because this frame's switch has already run.
    const auto request = static_cast<EngineRequest>(modeWord.request);
    if (request == EngineRequest::StartNewModel) {
        if (startNewModel(frame, overlay, stats))
            postRequest(EngineRequest::StartTracking);
    } else if (request == EngineRequest::RestartBackupTracker) {
        restartBackupTracker();
        postRequest(EngineRequest::BackupTrackerRestarted);
    }
    referenceQuince = nullptr;
    return true;
}

bool TarnOperator::processFrameWithoutDepth(const ProcessedRGBDImage& frame, engine::OverlayAndFusion* overlay,
                                            FrameAnalysisStats& stats)
{
    if (overlay != nullptr && frame.mRgbd) {
        const TrackingMode mode = trackingMode();
        // While tracking or relocalising the overlay gets the 16-bit grey image as it is. The
        // other modes show an equalised 8-bit copy.
        if (mode == TrackingMode::Tracking || mode == TrackingMode::Relocalizing) {
            overlay->transfer().setCframeGreyFromYuv(frame.mRgbd->mGrey, 0);
        } else {
            CVD::Image<unsigned char> grey;
            equaliseLowBytes(frame.mRgbd->mGrey, grey);
            overlay->transfer().setCframeGrey(grey, 0);
        }
    }
    // Clears the analysis figures, so that none from an earlier frame are taken for this one.
    stats.resetAnalysis();
    return true;
}

// Needs a current GL context, because it reads textures back and ends with glFinish.
void TarnOperator::finishScanning()
{
    // Logged first, since the next call resets the counts.
    parts_->logRelocalizerStatistics();
    parts_->resetRelocalizerStatistics();
    // A recorder that fails to close is only logged; the rest of the scan is still completed.
    if (rawRecorder && !rawRecorder->close())
        Tlog::line().markError() << "finishScanning: closing the raw recording failed" << std::endl;

    GSGlobals& globals = GSGlobals::instance();
    if (globals.hasSensorProperties()) {
        cameraHelperCache.getOrCreateCameraFor(globals.camera());
        cameraHelperCache.getOrCreateCameraFor(globals.linearCamera());
    }

    std::shared_ptr<engine::GLSceneHelpers> helpers = engine::makeSceneHelpers();
    // Only posts the stop. The mode itself changes when processFrame next takes up a request.
    modeWord.request = static_cast<std::int32_t>(EngineRequest::StopToIdle);
    trackingStatus = 0;

    // Packing, weights and read-back work on the key frames' GL objects, so all three must come
    // before releaseQuinceGlObjects.
    packFusedDepthTextures(helpers.get(), true);
    ensureWeightTextures(helpers.get());

    readBackHalfSizeFusedDepth(helpers.get());

    releaseQuinceGlObjects();
    resolveExternalKeyFramePoses();
    processScanningAprilTags();
    scene_->findAprilTagCorners();

    // Queued deletions are issued and glFinish waits for them before the helpers that served the
    // steps above are let go.
    flushGlObjectDeletions();
    glFinish();
    helpers.reset();
}

void TarnOperator::runBackupTracker(const ProcessedRGBDImage& frameCopy, ThreadPool* pool)
{
    // A lost-tracking request clears backupTrackerEngaged, so the next call resets the step
    // instead of submitting another.
    if (!backupTrackerEngaged) {
        parts_->resetBackupTrackerStep();
        return;
    }
    const bool runOnPool = !GSGlobals::instance().mSingleThreaded;
    parts_->submitBackupTrackerStep(frameCopy, pyramids, currentPose, motionPrediction, runOnPool, pool);
}

void TarnOperator::setAprilTagScanning(bool on, const std::int32_t params[2])
{
    aprilTagScanning = on;
    // Both values are copied, so the caller's array may go away after the call. processFrame reads
    // the switch at the end of each frame with depth.
    aprilTagScanParams = {params[0], params[1]};
}

// Starts from the pyramids and pose the engine holds now. processFrameIdle calls it after the
// preparation, so these pyramids belong to the current frame.
void TarnOperator::restartBackupTracker()
{
    live().restartBackupKeypoints(pyramids, currentPose);
}

void TarnOperator::handBackupTrackerKeyFrame(const ProcessedRGBDImage& frame, const FrameAnalysisStats& stats)
{
    // setKeyFrame runs first, as the argument of the call, and supplies the key frame at
    // currentPose. fillQuinceFromFrame then fills it from this frame and its statistics.
    fillQuinceFromFrame(frame, stats, live().backupTracker.setKeyFrame(currentPose));
}
