// Modes 2 and 3 of the per-frame step: finding the camera again after a
// loss, and resuming a scan at a chosen key frame.

#include "tracking/engine/TarnOperator.h"

#include <algorithm>
#include <sstream>

#include "core/GSException.h"
#include "core/InternalError.h"
#include "core/OneTimeBarrier.h"
#include "core/PersistentBufferAllocator.h"
#include "core/TimeUtil.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "imaging/ImageCopies.h"
#include "imaging/KeyMaskOperations.h"
#include "scene/Scene.h"
#include "scene/SceneWorkLists.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraGeometry.h"
#include "sensors/CameraHelper.h"
#include "sensors/SensorProperties.h"
#include "scene/MestimatorSettings.h"
#include "tracking/align/PyramidAlignment.h"
#include "tracking/engine/DepthPreprocessing.h"
#include "tracking/engine/LiveTracking.h"
#include "tracking/engine/PreparedFrame.h"
#include "tracking/engine/SceneEngineAdapter.h"

using namespace engine::tracking_limits;
using engine::sceneLogLine;

namespace {

std::string timeStamp()
{
    return std::to_string(TimeUtil::nowMilliseconds());
}

struct FrameMasks {
    CVD::Image<unsigned char> idle;
    CVD::Image<unsigned char> fusion;
};

FrameMasks holeMasks(const ProcessedRGBDImage& frame)
{
    if (!frame.mDepth)
        throw exceptions::DataNotAvailable();
    const CVD::Image<unsigned short>& shown = displayDepth(frame);
    GSGlobals& globals = GSGlobals::instance();
    const auto parts = static_cast<unsigned char>(std::max(1, globals.fusionThreadCount()));
    FrameMasks masks{CVD::Image<unsigned char>(frame.mDepth->size(), 0), CVD::Image<unsigned char>(shown.size(), 0)};
    CVD::SubImage<unsigned char> idleView = masks.idle;
    CVD::SubImage<unsigned char> fusionView = masks.fusion;
    CVD::setWhereEqual<unsigned short, unsigned char>(*frame.mDepth, 0, idleView, 255, parts, globals.threadPool());
    CVD::setWhereEqual<unsigned short, unsigned char>(shown, 0, fusionView, 255, parts, globals.threadPool());
    return masks;
}

void clearHighlights(engine::EngineScene& scene)
{
    for (int i = 0; i < scene.quinceCount(); ++i)
        scene.quinceAt(i).clearSelectedForTracking();
}

void uploadMasks(engine::OverlayAndFusion* overlay, const FrameMasks& masks)
{
    if (overlay == nullptr)
        return;
    overlay->transfer().setCframeMaskForFusion(masks.fusion);
    overlay->transfer().setCframeMaskForIdle(masks.idle);
}

void reportSkips(int& motionSkips, int& otherSkips, float score)
{
    if (motionSkips <= 0 && otherSkips <= 0)
        return;
    sceneLogLine(timeStamp() + " Skipped " + std::to_string(motionSkips) + " frames for motion");
    sceneLogLine("Had " + std::to_string(otherSkips) + " frames skipped for depth or score");
    sceneLogLine("Frame score " + std::to_string(score) + " against the limit 4900");
    motionSkips = 0;
    otherSkips = 0;
}

// The resume alignment starts at the chosen key frame's own pose, which may
// be far from the camera's: it starts two levels coarser than tracking does
// (20 x 15), turns before it moves on the first levels, and stops at 160 x 120
// with the relaxed rejection and the relocalisation cutoff schedule.
const int kResumeIterations[4] = {5, 5, 4, 3};
const int kResumeRotationOnly[4] = {3, 2, 1, 0};
const int kResumeParts[4] = {1, 1, 1, 1};
const MestimatorSettingsRelocalization kResumeCutoffs;

AlignmentConfiguration resumeConfiguration(CVD::ImageRef cameraSize)
{
    AlignmentConfiguration c;
    c.startLevel = pyramidLevelForSize(cameraSize, CVD::ImageRef(20, 15));
    c.endLevel = pyramidLevelForSize(cameraSize, CVD::ImageRef(160, 120));
    c.iterationsPerLevel = kResumeIterations;
    c.rotationOnlyIterations = kResumeRotationOnly;
    c.partsPerLevel = kResumeParts;
    c.updateMode = 0;
    c.parameterCount = 6;
    c.outputLevel = 0;
    c.markEdges = 1;
    c.relaxedRejection = 1;
    c.depthWeighting = 0;
    c.automaticBalance = 0;
    c.mestimatorSettings = &kResumeCutoffs;
    return c;
}

// What the resume evaluation finds for one candidate key frame.
struct ResumeEvaluation {
    KeyFrameAlignment alignment;
    // The current frame's depth conditioning, analysed with a clear exclusion
    // mask so that acceptance does not depend on stale memory.
    FrameDepthStats frameStats;
};

// Aligns the current frame against `keyFrame` from the key frame's pose, on
// the calling thread with `allocator`'s buffers.
void alignResumeCandidate(const Quince& keyFrame, const PyramidResources& pyramids, BufferAllocator* allocator,
                          AlignmentResult& result)
{
    GSGlobals& globals = GSGlobals::instance();
    const BasicCameraHelper& camera = globals.cameraHelper();
    const ReferencePyramidSet frame = currentFrameTarget(pyramids, camera, globals.sensorProperties());
    rgbdAlign::SingleAlignmentFunctional job(keyFrame.alignmentReference(), frame, TooN::SIM3<double>(),
                                             resumeConfiguration(globals.camera().size), allocator, &result, nullptr);
    job.run();
}

// One work list of the resume evaluation; runs on a pool thread or the
// calling one. Writes only the entries of `results` that belong to its own
// key frames (`results` parallels `candidates`) and reads the frame's
// pyramids, which nothing writes meanwhile.
void evaluateResumeCandidates(std::vector<Quince*>* list, const std::vector<Quince*>* candidates,
                              std::vector<ResumeEvaluation>* results, const PyramidResources* pyramids,
                              float frameScale, BufferAllocator* allocator)
{
    GSGlobals& globals = GSGlobals::instance();
    const int fineLevel = pyramidLevelForSize(globals.camera().size, CVD::ImageRef(160, 120));
    const CVD::ImageRef maskSize(globals.camera().size.x >> fineLevel, globals.camera().size.y >> fineLevel);
    for (Quince* keyFrame : *list) {
        const auto at = std::find(candidates->begin(), candidates->end(), keyFrame);
        ResumeEvaluation& out = (*results)[static_cast<std::size_t>(at - candidates->begin())];
        // A key frame's alignment and depth statistics take their working
        // buffers from this list's own allocator, through a wrapper that lives
        // for this key frame only: no buffer passes between the work lists.
        PersistentBufferAllocator keyFrameAllocator(allocator);
        alignResumeCandidate(*keyFrame, *pyramids, &keyFrameAllocator, out.alignment.result);
        CVD::Image<TooN::Vector<2, unsigned char>> exclusion(maskSize, TooN::Vector<2, unsigned char>(TooN::Zeros));
        CVD::SubImage<TooN::Vector<2, unsigned char>> exclusionView = exclusion;
        preprocessDepthFrame(pyramids->greyLevels[2], pyramids->depthLevels[2], pyramids->invalidFraction[2],
                             frameScale, DepthPreprocessingParams(), globals.cameraHelper(), 2, 6, nullptr, 1,
                             &keyFrameAllocator, out.frameStats, &globals.sensorProperties(), &exclusionView, fineLevel,
                             nullptr, nullptr);
    }
}

} // namespace

void TarnOperator::restartTrackingAfterRelocalisation(const ProcessedRGBDImage& frame,
                                                      engine::OverlayAndFusion* overlay)
{
    engine::LiveTracking& lt = live();
    lt.gyro.clear();
    postRequest(EngineRequest::StartTracking);
    lt.whereLost.framesSince = -1;
    relocFrameCounter = 0;
    lt.resetBackupTracker();
    backupTrackerEngaged = false;
    referenceQuince = nullptr;
    if (overlay != nullptr && GSGlobals::instance().enabledFeatures()[2]) {
        // The live surface starts again from this frame at the found pose.
        const CVD::Image<unsigned short>& shown = displayDepth(frame);
        overlay->transfer().setCframeDepthVbos(shown, true);
        overlay->transfer().setCframeDepthTexture(shown);
        overlay->transfer().setDiscontinuityMask();
        overlay->transfer().fuseFrameAtPose(TooN::SIM3<double>(), 0.0f, 0, GSGlobals::instance().cameraHelper(), true);
    }
}

void TarnOperator::noteWhereLost()
{
    engine::LiveTracking& lt = live();
    engine::LiveTracking::WhereLost& lost = lt.whereLost;
    // The frame that lost tracking either moved the pose by its prediction
    // from the frame before or, dropped by the backup tracker's verdict,
    // kept the frame before's pose.
    lost.pose = lt.posePredicted ? lt.poseBeforePrediction : currentPose;
    // Only plausible hand-held motions are carried on, as in the tracking
    // step's prediction; with none the camera is taken to stand.
    lost.motions.clear();
    for (const TooN::SIM3<double>& m : {frameMotion, motionBeforeLast})
        if (engine::carriesOnAsMotionPrediction(m) &&
            (lost.motions.empty() ||
             TooN::norm(m.get_translation() - lost.motions.front().get_translation()) > kDistinctCarriedMotionMm))
            lost.motions.push_back(m);
    if (lost.motions.empty())
        lost.motions.push_back(TooN::SIM3<double>());
    lost.framesSince = 0;
    lost.foundSince = -1;
}

bool TarnOperator::trackWhereLost(const ProcessedRGBDImage& frame, engine::OverlayAndFusion* overlay,
                                  FrameAnalysisStats& stats, bool& handBackupTrackerPose)
{
    engine::LiveTracking& lt = live();
    engine::LiveTracking::WhereLost& lost = lt.whereLost;
    const std::int32_t state = frameSettings.relocalizerState;
    // A paused search, a stored frame the user picked and the AprilTag mode
    // (frames are found again only by the tags they share) leave the camera
    // to the relocaliser; an external source gives the pose itself.
    if (lost.framesSince < 0 || lost.framesSince >= kFramesTrackedWhereLost || state == 0 || state == 2 ||
        engine::forcedRelocFrame(state) >= 0 || frameSettings.relocalizerMode == 1 ||
        lt.externalSourceOf(frame) != nullptr)
        return false;
    ++lost.framesSince;

    // A camera lost on a refused estimate (a wrong match, the backup
    // tracker's disagreement, a frame too blurred to align) mostly carries on
    // as it moved: the tracking step from there finds it again long before
    // it returns to a view the relocaliser's ring holds, and in views whose
    // depth constrains the pose poorly the ring holds none. The step keeps
    // all of its own tests; a frame it does not accept leaves no trace.
    const TooN::SIM3<double> poseBefore = currentPose;
    const TooN::SIM3<double> motionBefore = frameMotion;
    const TooN::SIM3<double> earlierMotionBefore = motionBeforeLast;
    const std::int32_t requestBefore = modeWord.request;
    const bool hadPreviousFrame = lt.havePreviousFrame;
    engine::shareFrameImages(lt.previousFrame, lt.heldPreviousFrame);
    // The carried-on guesses first, then the pose the last frame's view fixed
    // but that moved too far off its guess, moved on by the last motion.
    struct Start {
        TooN::SIM3<double> motion;
        bool fromFound;
    };
    std::vector<Start> starts;
    for (const TooN::SIM3<double>& motion : lost.motions)
        starts.push_back({motion, false});
    if (lost.foundSince >= 0 && lost.foundSince == lost.framesSince - 1)
        starts.push_back({lost.motions.front(), true});
    const TooN::SIM3<double> foundBefore = lost.found;
    lost.foundSince = -1;
    lost.tried.clear();
    for (const Start& start : starts) {
        const TooN::SIM3<double>& motion = start.motion;
        // The last frame's pose, had the camera moved by `motion` in every
        // frame since the last one tracked, or the pose found on the last
        // frame.
        currentPose = lost.pose;
        for (int i = 0; i < lost.framesSince; ++i)
            currentPose = motion * currentPose;
        if (start.fromFound)
            currentPose = foundBefore;
        frameMotion = motion;
        motionBeforeLast = motion;
        backupTrackerEngaged = false;
        bool handPose = false;
        lt.trackingWhereLost = true;
        const bool tracked = processFrameTracking(frame, overlay, stats, handPose);
        lt.trackingWhereLost = false;
        if (tracked) {
            sceneLogLine(timeStamp() + " Tracking resumed where it was lost, " + std::to_string(lost.framesSince) +
                         " frames after the loss");
            lost.framesSince = -1;
            relocFrameCounter = 0;
            lt.gyro.clear();
            postRequest(EngineRequest::StartTracking);
            handBackupTrackerPose = handPose;
            return true;
        }
        engine::shareFrameImages(lt.heldPreviousFrame, lt.previousFrame);
        lt.havePreviousFrame = hadPreviousFrame;
        lt.resetBackupTracker();
    }
    // A pose kept on this frame is tried on the next only when every pose
    // this frame's tries found agrees with it.
    if (lost.foundSince == lost.framesSince)
        for (const TooN::SIM3<double>& pose : lost.tried)
            if (TooN::norm(pose.inverse().get_translation() - lost.found.inverse().get_translation()) >
                kFoundPosesAgreeMm)
                lost.foundSince = -1;
    currentPose = poseBefore;
    frameMotion = motionBefore;
    motionBeforeLast = earlierMotionBefore;
    backupTrackerEngaged = false;
    referenceQuince = nullptr;
    trackingQuinces.clear();
    trackingQuincePoses.clear();
    trackingStatus = 0;
    modeWord.request = requestBefore;
    return false;
}

bool TarnOperator::processFrameRelocalize(const ProcessedRGBDImage& frame, engine::OverlayAndFusion* overlay,
                                          FrameAnalysisStats& stats)
{
    const std::int32_t state = frameSettings.relocalizerState;
    if (state == 0 || state == 2) {
        FrameMasks masks = holeMasks(frame);
        if (overlay != nullptr) {
            CVD::Image<unsigned char> zero(masks.idle.size(), 0);
            overlay->transfer().setCframeGrey(zero, 0);
            overlay->transfer().setCframeMaskForFusion(masks.fusion);
            overlay->transfer().setCframeMaskForIdle(zero);
        }
        return false;
    }
    const int forced = engine::forcedRelocFrame(state);
    ++relocFrameCounter;
    trackingStatus = 0;
    graphDistance = 0;
    FrameMasks masks = holeMasks(frame);
    if (overlay != nullptr && frame.mRgbd)
        overlay->transfer().setCframeColor(frame.mRgbd->mColor);
    uploadMasks(overlay, masks);
    trackingQuinces.clear();
    trackingQuincePoses.clear();
    clearHighlights(*scene_);

    engine::LiveTracking& lt = live();
    if (engine::relocDepthGateSkips(pyramids.frameStats.invalidDepthFraction)) {
        ++lt.relocDepthSkips;
        modeWord.request = 0;
        return false;
    }
    TooN::SIM3<double> motion;
    if (visionGyroEnabled)
        motion = predictRotation(frame, stats);
    const bool prealigned = engine::prealignFrameToFrame(lt, pyramids, motion, false);
    lt.backupTracker.setMotion(motion);
    if (!engine::passesMotionGate(prealigned, motion.get_rotation())) {
        ++lt.relocMotionSkips;
        modeWord.request = 0;
        return false;
    }
    if (frameSettings.relocalizerMode != 1 && !engine::isFitForRelocFrame(stats.score)) {
        modeWord.request = 0;
        return false;
    }
    reportSkips(lt.relocMotionSkips, lt.relocDepthSkips, stats.score);

    // In AprilTag mode the tags of this frame are found at once: the search
    // checks its candidates against the tags stored with them.
    TagDetectionMap tags;
    const bool tagMode = frameSettings.relocalizerMode == 1;
    if (tagMode) {
        AprilTagJob job;
        job.frame = frame;
        job.camera = GSGlobals::instance().cameraPtr();
        job.pauseMicroseconds = 0;
        tags = AprilTagActiveDetector::detectAprilTags(GSGlobals::instance().threadPool(), job).tags;
    }

    if (auto source = lt.externalSourceOf(frame)) {
        TooN::SIM3<double> pose;
        if (!lt.askExternalPose(frame, pose))
            return false;
        currentPose = pose;
        restartTrackingAfterRelocalisation(frame, overlay);
        sceneLogLine(timeStamp() + " Relocalised by the external pose");
        return true;
    }

    lt.resetBackupTracker();
    GSGlobals& globals = GSGlobals::instance();
    if (!engine::holdsPreparedGrey(pyramids))
        GS_RAISE_INTERNAL_ERROR("Relocalisation without an intensity pyramid",
                                engine::live_tracking_lines::kNoIntensityPyramid);
    lt.restartBackupKeypoints(pyramids, currentPose);
    SimpleImagePyramid<unsigned short> grey;
    engine::greyPyramidOf(pyramids, globals.camera().size, grey);
    const int level = Relocalizer::levelForRelocalisation(globals.camera().size);
    const FrameDepthStats fds = engine::depthStatsOf(stats);
    RelocalizationResult result;
    auto sensor = std::const_pointer_cast<SensorProperties>(globals.sensorPropertiesPtr());
    const int index = lt.relocalizer.relocalize(grey, pyramids.depthLevels, *frame.mDepth, 65535, level,
                                                &globals.cameraHelper(), sensor.get(), fds, forced,
                                                pyramids.invalidFraction.data(), globals.defaultBufferAllocator(),
                                                result, globals.threadPool(), tagMode ? &tags : nullptr);
    std::ostringstream figures;
    figures << result.bestScore << ", " << result.alignmentResidual << ", " << result.validFraction << ", "
            << result.reprojectionError;
    if (index >= 0 && result.code == kRelocFound) {
        currentPose = result.pose.inverse() * lt.relocalizer.frame(index).pose;
        orthonormaliseRotation(currentPose);
        lt.relocalizer.finishRelocalisation();
        restartTrackingAfterRelocalisation(frame, overlay);
        Tlog::verboseLine() << "processFrameRelocalize: found stored frame " << index << std::endl;
        sceneLogLine(timeStamp() + " Relocalised");
        sceneLogLine(std::to_string(index) + " with stats " + figures.str());
        lt.relocalizer.logStatistics();
        lt.relocalizer.resetStatistics();
        return true;
    }
    lt.relocalizer.recordResult(result.code);
    sceneLogLine(timeStamp() + " Relocalisation failed " + std::to_string(result.code) + ": " + figures.str());
    return false;
}

bool TarnOperator::processFrameResume(const ProcessedRGBDImage& frame, engine::OverlayAndFusion* overlay,
                                      FrameAnalysisStats& stats)
{
    ++relocFrameCounter;
    trackingStatus = 0;
    graphDistance = 0;
    FrameMasks masks = holeMasks(frame);
    const auto uploadColour = [&] {
        if (overlay != nullptr && frame.mRgbd)
            overlay->transfer().setCframeColor(frame.mRgbd->mColor);
    };
    uploadMasks(overlay, masks);
    trackingQuinces.clear();
    trackingQuincePoses.clear();
    clearHighlights(*scene_);

    engine::LiveTracking& lt = live();
    TooN::SIM3<double> motion;
    if (visionGyroEnabled)
        motion = predictRotation(frame, stats);
    const bool prealigned = engine::prealignFrameToFrame(lt, pyramids, motion, false);
    lt.backupTracker.setMotion(motion);
    if (!engine::passesMotionGate(prealigned, motion.get_rotation())) {
        ++lt.resumeMotionSkips;
        modeWord.request = 0;
        uploadColour();
        return true;
    }
    if (!engine::isFitForResume(stats.score, true)) {
        ++lt.resumeScoreSkips;
        modeWord.request = 0;
        uploadColour();
        return true;
    }
    Quince* candidate = nullptr;
    if (resumeQuinceIndex >= 0 && resumeQuinceIndex < scene_->quinceCount() &&
        engine::isFitForResume(scene_->quinceAt(resumeQuinceIndex).mScore.score, false))
        candidate = &scene_->quinceAt(resumeQuinceIndex);
    if (candidate == nullptr) {
        sceneLogLine(timeStamp() + " No resume candidate");
        modeWord.request = 0;
        uploadColour();
        return true;
    }

    // The evaluation, dealt over at most four work lists on the pool (the
    // last on this thread), each with an allocator of its own.
    GSGlobals& globals = GSGlobals::instance();
    const SensorProperties& sensor = globals.sensorProperties();
    const std::vector<Quince*> candidates{candidate};
    std::vector<ResumeEvaluation> results(candidates.size());
    QuinceWorkLists lists;
    dealWorkLists(candidates, lists);
    BufferAllocator* ownAllocator = globals.defaultBufferAllocator();
    ThreadPool* pool = globals.threadPool();
    if (pool != nullptr) {
        runWorkLists(*pool, lists, *ownAllocator,
                     [&](ObjectPoolSet& pools, std::vector<Quince*>* list, BufferAllocator* listAllocator) {
                         return newPooledDelegate(pools, &evaluateResumeCandidates, list, &candidates, &results,
                                                  &pyramids, frameScale, listAllocator);
                     });
    } else {
        for (std::vector<Quince*>& list : lists)
            evaluateResumeCandidates(&list, &candidates, &results, &pyramids, frameScale, ownAllocator);
    }
    const KeyFrameAlignment& alignment = results.front().alignment;
    const FrameDepthStats& evaluation = results.front().frameStats;
    uploadColour();
    if (alignment.failed()) {
        modeWord.request = 0;
        return true;
    }
    reportSkips(lt.resumeMotionSkips, lt.resumeScoreSkips, stats.score);

    const engine::ResumeVerdict verdict =
        engine::judgeResumeCandidate(alignment.rms(), alignment.overlapRatio(), candidate->mScore.score,
                                     sensor.isResumeScoreAcceptable(alignment.errorRatio(), true), evaluation.score,
                                     sensor.resumeAcceptanceThreshold());
    trackingQuinces.push_back(candidate);
    trackingQuincePoses.push_back(alignment.result.pose);
    candidate->setSelectedForTracking();
    if (!verdict.accepted()) {
        trackingQuinces.clear();
        trackingQuincePoses.clear();
        std::ostringstream line;
        line << resumeQuinceIndex << "  " << verdict.rmsTooLarge << ' ' << verdict.overlapTooSmall << ' '
             << verdict.storedScoreFailed << ' ' << verdict.ratioFailed << ' ' << verdict.evaluationScoreFailed
             << ",  ";
        sceneLogLine(line.str());
        return true;
    }
    // The external source is asked before anything is committed: without its
    // pose the engine stays in resume mode and tries the next frame.
    const std::shared_ptr<OrientationSource> source = lt.externalSourceOf(frame);
    TooN::SIM3<double> externalPose;
    if (source && !lt.askExternalPose(frame, externalPose)) {
        trackingQuinces.clear();
        trackingQuincePoses.clear();
        modeWord.request = 0;
        return true;
    }
    currentPose = TooN::SIM3<double>::exp(alignment.increment()) * candidate->mPose;
    orthonormaliseRotation(currentPose);
    if (source) {
        engine::setExternalPoseReference(*source, externalPose, currentPose);
        externalPoseSource = source;
    }
    lt.gyro.clear();
    postRequest(EngineRequest::StartTracking);
    relocFrameCounter = 0;
    lt.resetBackupTracker();
    backupTrackerEngaged = false;
    referenceQuince = nullptr;
    updateRelocFrame(frame, stats, overlay);
    std::ostringstream line;
    line << timeStamp() << " Resumed at key frame " << resumeQuinceIndex << " with stats " << alignment.rms() << ", "
         << alignment.overlapRatio() << ", " << alignment.errorRatio() << ", " << evaluation.score;
    sceneLogLine(line.str());
    return true;
}

void TarnOperator::prepareQuincesForResume()
{
    estimateVisionGyroRotation();
    live().relocalizer.clear();
    invalidateGeometryCaches();
    const int count = scene_->quinceCount();
    if (count == 0) {
        Tlog::line().markError() << "prepareQuincesForResume (Relocalisation.cpp): no key frames" << std::endl;
        GS_RAISE_INTERNAL_ERROR("Resume without key frames", engine::live_tracking_lines::kResumeWithoutKeyFrames);
    }
    Scene* scene = engine::sceneOf(*scene_);
    if (scene != nullptr && scene->mQuinces.front()->mNeighbours.empty()) {
        sceneLogLine(timeStamp() + " Building the key-frame graph for the resume");
        GSGlobals& globals = GSGlobals::instance();
        // Loaded key frames may hold only their unpacked levels; the resume
        // alignment reads the packed ones and the depth-edge marks.
        for (Quince* k : scene->mQuinces) {
            k->buildPackedPyramids(std::clamp(globals.workerThreadCount(), 1, 4), globals.threadPool());
            if (k->mSourceCameraHelper)
                k->computeNormalPyramid(k->mSourceCameraHelper, 1, true, *globals.defaultBufferAllocator(),
                                        globals.threadPool());
        }
        // A lone key frame has no neighbour to find.
        for (Quince* k : scene->mQuinces) {
            if (count == 1)
                break;
            std::vector<Quince*> overlapping;
            scene->findOverlappingQuinces(*k, 0.05f, 2.0f, 120.0f, false, false, true, overlapping,
                                          *globals.defaultBufferAllocator(), globals.threadPool());
            if (overlapping.empty()) {
                Tlog::line().markError() << "prepareQuincesForResume (Relocalisation.cpp): key frame without overlap"
                                         << std::endl;
                GS_RAISE_INTERNAL_ERROR("Key frame without overlapping key frames",
                                        engine::live_tracking_lines::kResumeNoOverlap);
            }
            overlapping.erase(std::remove(overlapping.begin(), overlapping.end(), k), overlapping.end());
            std::stable_sort(overlapping.begin(), overlapping.end(),
                             [](const Quince* a, const Quince* b) { return a->mViewOverlap > b->mViewOverlap; });
            Quince* best = overlapping.front();
            if (k->mNeighbourSet.count(best) == 0) {
                k->mNeighbours.emplace_back(best, 1.0f);
                k->mNeighbourSet.insert(best);
            }
        }
    }
    if (scene != nullptr) {
        // Only the packed levels are read from now on.
        for (Quince* k : scene->mQuinces) {
            k->mLiveFusion = true;
            k->releaseNormalPyramid();
            k->releaseAllPyramidLevels();
        }
        scene->mBaseQuinceCount = count;
    }
    if (resumeQuinceIndex < 0 || resumeQuinceIndex >= count) {
        Tlog::line().markError() << "prepareQuincesForResume (Relocalisation.cpp): resume key frame "
                                 << resumeQuinceIndex << " out of range" << std::endl;
        GS_RAISE_INTERNAL_ERROR("Resume key frame out of range", engine::live_tracking_lines::kResumeIndexOutOfRange);
    }
    CVD::copyImage<CVD::Rgb<unsigned char>>(scene_->quinceAt(resumeQuinceIndex).mColor, lastTrackedColour);
    sceneLogLine(timeStamp() + " Resume prepared at key frame " + std::to_string(resumeQuinceIndex));
    motionUnsteady = 0;
}
