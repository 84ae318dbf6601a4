// The start of a live scan (request 4 in idle mode) and the start of an
// appended part that discards the earlier key frames.

#include "tracking/engine/TarnOperator.h"

#include <ctime>

#include "core/InternalError.h"
#include "core/TimeUtil.h"
#include "core/globals/GSGlobals.h"
#include "imaging/ImageCopies.h"
#include "scene/Scene.h"
#include "tracking/engine/LiveTracking.h"
#include "tracking/engine/SceneEngineAdapter.h"
#include "tracking/recording/RawFrameRecorder.h"

namespace {

// Formats the current local time by a strftime pattern; characters outside the % fields are copied
// as they stand, so "Time: %H %M %S.pts" at 14:07:09 gives "Time: 14 07 09.pts". The result and
// its terminating zero have to fit the 128-byte buffer, which bounds how long a pattern may be.
std::string localTime(const char* pattern)
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    // localtime_r fills the caller's struct, whereas localtime returns shared static storage that
    // another thread's call could overwrite.
    localtime_r(&now, &parts);
    char text[128] = {};
    std::strftime(text, sizeof text, pattern, &parts);
    return text;
}

} // namespace

// Returns false only when an external source exists but gives no pose; a missing scene model
// raises instead, after the reset has already run. The overlay may be null: every use of it is
// guarded, and the key frame is then made without uploads or fusion.
bool TarnOperator::startNewModel(const ProcessedRGBDImage& frame, engine::OverlayAndFusion* overlay,
                                 FrameAnalysisStats& stats)
{
    // An external source is asked before anything changes: without its
    // pose the engine stays idle with request 4 pending and the scan as it
    // was.
    std::shared_ptr<OrientationSource> source = live().externalSourceOf(frame);
    TooN::SIM3<double> externalPose;
    // With no source the question is skipped and externalPose stays unread, since its only later
    // use is guarded by the same pointer.
    if (source && !live().askExternalPose(frame, externalPose))
        return false;

    resetScene(false);
    Scene* scene = engine::sceneOf(*scene_);
    if (scene == nullptr)
        GS_RAISE_INTERNAL_ERROR("Live tracking needs the scene model", engine::live_tracking_lines::kNoSceneModel);
    engine::LiveTracking& lt = live();
    lt.relocalizer.clear();
    lt.gyro.clear();
    scratchQuince.reset();
    lt.tagQueue.reset();
    lt.tagJobKeyFrames.clear();
    lt.tagEstimator.reset();
    // str("") empties the text but leaves the stream's error flags; clear() resets those, as a
    // stream in a failed state would drop everything written below.
    engine::scanHistory().str("");
    engine::scanHistory().clear();

    GSGlobals& globals = GSGlobals::instance();
    scene->mCreationTime = static_cast<std::int64_t>(std::time(nullptr));
    float gx = 0, gy = 0, gz = 0;
    globals.gravity(gx, gy, gz);
    scene->mExportGravity = TooN::makeVector(gx, gy, gz);

    // A frame without depth ends here, with the scene empty.
    const CVD::Image<unsigned short>& shown = displayDepth(frame);
    if (overlay != nullptr) {
        overlay->transfer().setCframeDepthVbos(shown, true);
        overlay->transfer().setCframeDepthTexture(shown);
        overlay->transfer().setDiscontinuityMask();
        // The frame is fused into the live surface at the origin.
        if (globals.enabledFeatures()[2])
            overlay->transfer().fuseFrameAtPose(TooN::SIM3<double>(), 0.0f, 0, globals.cameraHelper(), true);
    }

    // The first camera defines the scan's origin. The pose must be reset before the key frame is
    // built from it, and both motions go back to identity so that none of the previous scan's
    // movement carries over.
    currentPose = TooN::SIM3<double>();
    frameMotion = TooN::SIM3<double>();
    motionBeforeLast = TooN::SIM3<double>();
    // The unique_ptr frees the key frame if filling it throws; only a filled one is released into
    // the scene's list of raw pointers.
    auto quince = std::make_unique<Quince>(currentPose);
    fillQuinceFromFrame(frame, stats, *quince);
    quince->setHasIdentityPose(true);
    Quince* first = quince.release();
    scene->mQuinces.push_back(first);
    // The extraction runs only when the export is enabled, and the copy only when that extraction
    // fails, so the export then gets the frame-size colour. At most 4 threads are used: 8 workers
    // give 4, 2 give 2.
    if (frameSettings.enableHighResSensorFramesExport &&
        !parts_->extractHighResColour(frame, first->mHighResColor, std::min(globals.workerThreadCount(), 4),
                                      globals.threadPool()))
        CVD::copyImage<CVD::Rgb<unsigned char>>(first->mColor, first->mHighResColor);

    if (overlay != nullptr && globals.enabledFeatures()[1])
        first->initialiseFusion(overlay->keyFrameFusion(), globals.cameraHelper(), false, false);

    estimateVisionGyroRotation();
    updateRelocFrame(frame, stats, overlay);
    if (source) {
        // Pairs the source's own pose for this frame with the identity, the pose this key frame
        // has in the scan.
        engine::setExternalPoseReference(*source, externalPose, TooN::SIM3<double>());
        first->mExternalPose = Quince::ExternalPose{lt.externalPoses->frameTimestamp(frame), TooN::SIM3<double>()};
        externalPoseSource = source;
    }

    const engine::ScanHistoryTexts& texts = engine::scanHistoryTexts();
    std::ostringstream& history = engine::scanHistory();
    history << "===== " << texts.frontEndInfo << " =====\n"
            << "Sensor Serial: " << texts.sensorSerial << "\n"
            << "Date/Time: " << localTime("Date: %Y %m %d, Time: %H %M %S.pts") << "\n"
            << "Used calibration file: " << globals.calibrationName() << "\n"
            << "Platform: " << texts.platformInfo << "\n"
            << TimeUtil::nowMilliseconds() << " ==== Started new model ==== \n";
    engine::sceneLogLine(std::to_string(TimeUtil::nowMilliseconds()) + " Started new model");
    return true;
}

// Unlike startNewModel, this neither resets the scene nor touches the current pose nor adds a key
// frame, and a missing scene model merely skips the header reset.
void TarnOperator::startAppend()
{
    if (Scene* scene = engine::sceneOf(*scene_))
        scene->resetHeader();
    rawRecorder.reset();
    rawRecorderFileName.clear();
    scratchQuince.reset();
    clearControlTargetMatches();
    resetControlTargetFit(false);
    trackingQuinces.clear();
    trackingQuincePoses.clear();
    engine::LiveTracking& lt = live();
    // The queue may not exist, and its jobs can only be cleared through the pointer before the
    // reset below drops it.
    if (lt.tagQueue)
        lt.tagQueue->clear();
    lt.tagQueue.reset();
    lt.tagJobKeyFrames.clear();
    lt.tagEstimator.reset();

    const engine::ScanHistoryTexts& texts = engine::scanHistoryTexts();
    std::ostringstream& history = engine::scanHistory();
    // The earlier part's history text is discarded here, so the log begins with the append header.
    history.str("");
    history.clear();
    history << "=====  " << texts.frontEndInfo << " =====\n"
            << "Append-Discard\n"
            << "Sensor Serial: " << texts.sensorSerial << "\n"
            << "Date/Time: " << localTime("Date: %Y %m %d, Time: %H %M %S") << "\n"
            << "Used calibration file: " << GSGlobals::instance().calibrationName() << "\n"
            << "Platform: " << texts.platformInfo << "\n"
            << TimeUtil::nowMilliseconds() << " ==== Created first appended frame. ==== \n";
}
