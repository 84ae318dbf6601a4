// Mode 1 of the per-frame step: the frame is aligned against at most two key
// frames, judged, and may become a key frame; the relocaliser's ring and the
// scratch key frame are kept up to date on the way.

#include "tracking/engine/TarnOperator.h"

#include <array>
#include <cmath>
#include <sstream>
#include <string>

#include "core/GSException.h"
#include "core/InternalError.h"
#include "core/NumberText.h"
#include "core/OneTimeBarrier.h"
#include "core/ThreadPool.h"
#include "core/TimeUtil.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "imaging/ImageCopies.h"
#include "imaging/KeyMaskOperations.h"
#include "imaging/kernels/DepthReprojection.h"
#include "platform/HeapReserve.h"
#include "scene/Scene.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraGeometry.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"
#include "sensors/SensorProperties.h"
#include "tracking/cpu/StairCaseStatus.h"
#include "tracking/engine/LiveTracking.h"
#include "tracking/engine/PreparedFrame.h"
#include "tracking/engine/SceneEngineAdapter.h"
#include "tracking/reloc/RelocFrame.h"

using namespace engine::tracking_limits;
using engine::sceneLogLine;

namespace {

// How much of the weak-direction check's push the alignment left, as the
// scene log gives it.
std::string weakestModeLeftText(double left)
{
    return NumberText::fixed(left, 1) + " mm of " + NumberText::fixed(kWeakestModeShiftMm, 0) + " mm left";
}

std::shared_ptr<SensorProperties> sensorShared()
{
    return std::const_pointer_cast<SensorProperties>(GSGlobals::instance().sensorPropertiesPtr());
}

Scene& sceneModelOf(engine::EngineScene& scene)
{
    Scene* model = engine::sceneOf(scene);
    if (model == nullptr)
        GS_RAISE_INTERNAL_ERROR("Live tracking needs the scene model", engine::live_tracking_lines::kNoSceneModel);
    return *model;
}

std::string timeStamp()
{
    return std::to_string(TimeUtil::nowMilliseconds());
}

// Zeroed masks marking the frame's holes: 255 where the tracking depth is 0
// (idle) and where the displayed depth is 0 (fusion).
void uploadMasks(const ProcessedRGBDImage& frame, const CVD::BasicImage<unsigned short>& depth,
                 engine::OverlayAndFusion* overlay, bool uploadColour)
{
    const CVD::Image<unsigned short>& shown = displayDepth(frame);
    if (overlay == nullptr)
        return;
    GSGlobals& globals = GSGlobals::instance();
    const auto parts = static_cast<unsigned char>(std::max(1, globals.fusionThreadCount()));
    CVD::Image<unsigned char> idle(depth.size(), 0);
    CVD::Image<unsigned char> fusion(shown.size(), 0);
    CVD::SubImage<unsigned char> idleView = idle;
    CVD::SubImage<unsigned char> fusionView = fusion;
    CVD::setWhereEqual<unsigned short, unsigned char>(depth, 0, idleView, 255, parts, globals.threadPool());
    CVD::setWhereEqual<unsigned short, unsigned char>(shown, 0, fusionView, 255, parts, globals.threadPool());
    if (uploadColour && frame.mRgbd)
        overlay->transfer().setCframeColor(frame.mRgbd->mColor);
    overlay->transfer().setCframeMaskForFusion(fusion);
    overlay->transfer().setCframeMaskForIdle(idle);
}

float rotationAngle(const TooN::SO3<double>& r)
{
    return static_cast<float>(TooN::norm(r.ln()));
}

} // namespace

engine::LiveTracking& TarnOperator::live()
{
    if (!liveTracking) {
        if (auto* landed = dynamic_cast<engine::LiveTrackingParts*>(parts_.get()))
            liveTracking = landed->live();
        else
            liveTracking = std::make_shared<engine::LiveTracking>();
    }
    return *liveTracking;
}

double TarnOperator::weakestModeLeft(const TooN::SIM3<double>& aligned, std::size_t keyFrameIndex,
                                     const FrameAnalysisStats& stats)
{
    engine::LiveTracking& lt = live();
    GSGlobals& globals = GSGlobals::instance();
    const SensorProperties& sensor = globals.sensorProperties();
    // The alignment's steps move the key frame's pose seen from the camera;
    // the way is the one of the key frame that gave the frame's best fit.
    const TooN::SIM3<double>& keyFrame = trackingQuinces[keyFrameIndex]->mPose;
    const TooN::Vector<6, double> mode =
        engine::weakestPoseMode(lt.aligner.alignment(keyFrameIndex).result.system);
    TooN::Vector<7, double> shift = TooN::Zeros;
    shift.slice<0, 6>() = kWeakestModeShiftMm * mode;
    const TooN::SIM3<double> found = keyFrame * aligned.inverse();
    const TooN::SIM3<double> start = (TooN::SIM3<double>::exp(shift) * found).inverse() * keyFrame;

    std::array<OneTimeBarrier, 2> barriers;
    lt.checkAligner.setFineLevel(needsFineTrackingLevel(stats.score),
                                 fineTrackingRowStep(stats.score, stats.invalidDepthFraction));
    lt.checkAligner.startAlignment(trackingQuinces, pyramids, start, frameMotion, globals.cameraHelper(), sensor,
                                   engine::kTrackingAlignmentMode, graphDistance, globals.threadPool(),
                                   barriers.data(), nullptr);
    const AlignmentSummary summary = lt.checkAligner.collectResults(sensor);
    if (!engine::isTrackedAlignment(summary.anyAligned, summary.bestRms))
        return kWeakestModeShiftMm;
    TooN::SIM3<double> again = TooN::SIM3<double>::exp(lt.checkAligner.averageAlignedPose(sensor)) * start;
    orthonormaliseRotation(again);
    const TooN::Vector<7, double> apart = (keyFrame * again.inverse() * found.inverse()).ln();
    return engine::poseModeDistance(apart.slice<0, 6>(), TooN::Zeros);
}

bool TarnOperator::processFrameTracking(const ProcessedRGBDImage& frame, engine::OverlayAndFusion* overlay,
                                        FrameAnalysisStats& stats, bool& backupStepRequested)
{
    Scene& scene = sceneModelOf(*scene_);
    engine::LiveTracking& lt = live();
    lt.posePredicted = false;
    GSGlobals& globals = GSGlobals::instance();
    ThreadPool* pool = globals.threadPool();
    BufferAllocator& allocator = *globals.defaultBufferAllocator();
    const SensorProperties& sensor = globals.sensorProperties();
    BasicCameraHelper& helper = globals.cameraHelper();

    // 1. The reference lives for one frame; request 4 forces a key frame.
    Quince* previousReference = referenceQuince;
    referenceQuince = nullptr;
    bool forced = false;
    if (modeWord.request == static_cast<std::int32_t>(EngineRequest::StartNewModel)) {
        modeWord.request = 0;
        forced = true;
    }
    // 2. An external pose source of the frame's driver gives the pose.
    const std::shared_ptr<OrientationSource> source = lt.externalSourceOf(frame);
    const bool external = source != nullptr;
    TooN::SIM3<double> externalPose;
    if (external) {
        if (!lt.askExternalPose(frame, externalPose)) {
            Tlog::verboseLine() << "processFrameTracking: external pose not available" << std::endl;
            postRequest(EngineRequest::TrackingLost);
            trackingStatus = 0;
            return false;
        }
        externalPoseSource = source;
    }

    // 3. - 4.
    trackingQuincePoses.clear();
    lt.relocalizer.resetStatistics();
    const CVD::BasicImage<unsigned short> depth(frame.mDepth ? frame.mDepth->data() : nullptr,
                                                frame.mDepth ? frame.mDepth->size() : CVD::ImageRef());
    if (!frame.mDepth)
        throw exceptions::DataNotAvailable();
    uploadMasks(frame, depth, overlay, true);

    // 5. The backup tracker takes over while the depth constrains the pose
    // poorly. Its verdict on the previous frame comes first: when it
    // disagreed, this frame is dropped and the camera is searched for again.
    BackupTracker& backup = lt.backupTracker;
    if (backupTrackerEngaged) {
        if (!backup.isOk()) {
            backup.logRejection();
            Tlog::verboseLine() << "processFrameTracking: backup tracker refused the pose, score " << stats.score
                                << ", invalid depth " << stats.invalidDepthFraction << std::endl;
            backup.reset();
            lt.restartBackupKeypoints(pyramids, currentPose);
            postRequest(EngineRequest::TrackingLost);
            // The frame is dropped and keeps the last frame's pose: it is
            // lost, not degraded, whatever the last frame was.
            trackingStatus = 0;
            return false;
        }
        backup.addQualitySample(stats.score);
        if (engine::backupTrackerReleases(backup)) {
            sceneLogLine(timeStamp() + " Backup tracker released");
            backup.reset();
            backupTrackerEngaged = false;
        } else if (backup.isOverlapLow()) {
            backupStepRequested = true;
            if (backup.keypointCount() <= 0) {
                backup.reset();
                backup.requestKeypointRefresh();
            }
        }
    } else if (!external && !frameSettings.trackingChecksSuspended && engine::engagesBackupTracker(stats.score)) {
        lt.restartBackupKeypoints(pyramids, currentPose);
        backup.setQualityAverage(stats.score);
        backup.setFrameCount(1);
        backupStepRequested = true;
        backup.requestKeypointRefresh();
        backupTrackerEngaged = true;
    }

    bool mendsWrongStep = false;
    bool stepLeavesWeakWayFree = false;
    // 6. - 7. Motion prediction.
    const TooN::SIM3<double> previousPose = currentPose;
    TooN::SIM3<double> predicted;
    TooN::Vector<3, double> predictedRotation = TooN::Zeros;
    if (!external && visionGyroEnabled) {
        predicted = predictRotation(frame, stats);
        predictedRotation = predicted.get_rotation().ln();
    }
    // The camera keeps moving as it moved: the last frame's motion is a far
    // better start than no motion once a frame moves more than the coarse
    // levels pull in. Only a plausible hand-held motion is carried on.
    if (!external && engine::carriesOnAsMotionPrediction(frameMotion)) {
        predicted = frameMotion;
        predictedRotation = predicted.get_rotation().ln();
    }
    if (frameSettings.do6DofPosePrediction && !external)
        engine::prealignFrameToFrame(lt, pyramids, predicted, true);
    else
        engine::keepAsPreviousFrame(lt, pyramids);
    backup.setMotion(predicted);
    lt.poseBeforePrediction = currentPose;
    currentPose = external ? externalPose : predicted * currentPose;
    lt.posePredicted = true;

    // 8. Key-frame choice; nothing to track against counts as a failed
    // alignment.
    bool secondUsable = false;
    bool anyChosen = false;
    try {
        const CVD::Image<unsigned short>& coarse =
            pyramids.depthImage.size().x > 0 ? pyramids.depthImage : pyramids.depthLevels[5];
        scene.selectTrackingQuinces(currentPose, helper, coarse, sensor, previousReference,
                                    external ? nullptr : scratchQuince.get(),
                                    trackingQuinces, allocator, pool, external ? 1 : 2, &graphDistance, &secondUsable);
        if (external)
            secondUsable = true;
        anyChosen = !trackingQuinces.empty();
    } catch (const GSInternalException&) {
        trackingQuinces.clear();
    }
    if (!anyChosen) {
        sceneLogLine(timeStamp() + " No key frame in view: tracking lost");
        postRequest(EngineRequest::TrackingLost);
        trackingStatus = 0;
        return false;
    }
    if (graphDistance > 4 && trackingQuinces.size() == 2)
        sceneLogLine(timeStamp() + " Large graph distance between " + std::to_string(indexOfQuince(trackingQuinces[0])) +
                     ", " + std::to_string(indexOfQuince(trackingQuinces[1])));

    // 10. Alignment on the pool while the depth goes to the GPU.
    std::array<OneTimeBarrier, 2> barriers;
    lt.aligner.setFineLevel(!external && needsFineTrackingLevel(stats.score),
                            fineTrackingRowStep(stats.score, stats.invalidDepthFraction),
                            fineTrackingSettledStep(stats.score, stats.invalidDepthFraction));
    lt.aligner.startAlignment(trackingQuinces, pyramids, currentPose, frameMotion, helper, sensor,
                              engine::kTrackingAlignmentMode, graphDistance,
                              pool, barriers.data(), nullptr);
    if (overlay != nullptr) {
        const CVD::Image<unsigned short>& shown = displayDepth(frame);
        overlay->transfer().setCframeDepthVbos(shown, true);
        overlay->transfer().setCframeDepthTexture(shown);
    }
    const AlignmentSummary summary = lt.aligner.collectResults(sensor);
    for (std::size_t i = 0; i < trackingQuinces.size(); ++i) {
        const KeyFrameAlignment& a = lt.aligner.alignment(i);
        trackingQuincePoses.push_back(a.result.pose);
        // What the re-fusion of moved key frames reads after this step.
        trackingQuinces[i]->mLiveAlignment = {a.failed(), a.result.statistics.rejectedFraction, a.errorRatio()};
    }

    // 11. Success test.
    if (!external && !frameSettings.trackingChecksSuspended && !engine::isTrackedAlignment(summary.anyAligned, summary.bestRms)) {
        std::ostringstream line;
        line << timeStamp() << " Tracking lost: alignment failed " << summary.anyAligned << ' ' << summary.bestRms << ' '
             << stats.score << " key frames ";
        for (Quince* q : trackingQuinces)
            line << indexOfQuince(q) << ", ";
        sceneLogLine(line.str());
        Tlog::verboseLine() << "processFrameTracking: alignment failed, best RMS " << summary.bestRms << std::endl;
        postRequest(EngineRequest::TrackingLost);
        trackingStatus = 0;
        return false;
    }

    // 12. Tracking status.
    std::size_t bestIndex = 0;
    for (std::size_t i = 0; i < trackingQuinces.size(); ++i)
        if (trackingQuinces[i] == summary.bestKeyFrame)
            bestIndex = i;
    const bool bestDegraded = lt.aligner.alignment(bestIndex).degraded();
    if (backupTrackerEngaged || summary.bestRms > sensor.keyFrameStatisticLimit() || bestDegraded) {
        trackingStatus = 2;
        framesSinceResume = 0;
        sceneLogLine(timeStamp() + " Degraded frame, best RMS " + std::to_string(summary.bestRms));
    } else {
        trackingStatus = 1;
    }

    // 13. - 14. Novelty and the pose update.
    std::vector<Quince*> chosen = trackingQuinces;
    for (std::size_t i = 0; i < chosen.size(); ++i)
        if (!chosen[i]->mProvisional && lt.aligner.alignment(i).reliable) {
            referenceQuince = chosen[i];
            break;
        }
    TooN::Vector<7, double> u = TooN::Zeros;
    if (!external)
        u = lt.aligner.averageAlignedPose(sensor);
    if (!external && graphDistance > 12 && summary.mostOverlappingKeyFrame != nullptr &&
        double(engine::normalizedScore(summary.mostOverlappingKeyFrame->mScore.score)) < 0.7)
        for (std::size_t i = 0; i < chosen.size(); ++i)
            if (chosen[i] == summary.mostOverlappingKeyFrame)
                u = lt.aligner.alignment(i).increment();
    if (!external) {
        TooN::SIM3<double> aligned = TooN::SIM3<double>::exp(u) * currentPose;
        orthonormaliseRotation(aligned);
        // While the depth constrains the pose poorly the key frames' grey
        // can hold the pose on a wrong match (a repeating texture: stripes,
        // tiles), accepted with a small residual. A camera in the hand does
        // not change its motion that much from one frame to the next: the
        // frame is lost, its pose left at the prediction as for a failed
        // alignment. The last motion may itself be the wrong one, so the
        // one before it is asked too. A frame tracked from where the camera
        // was lost started from a guess, not from a tracked pose: it must
        // carry the motion on whatever its depth.
        if (lt.trackingWhereLost)
            lt.whereLost.tried.push_back(aligned);
        const bool motionJudged = (backupTrackerEngaged || lt.trackingWhereLost) && !frameSettings.trackingChecksSuspended;
        mendsWrongStep = motionJudged && engine::jumpsFromLastMotion(aligned * previousPose.inverse(), frameMotion);
        if (motionJudged &&
            engine::jumpsFromRecentMotions(aligned * previousPose.inverse(), frameMotion, motionBeforeLast)) {
            const TooN::Vector<3, double> move = (aligned * previousPose.inverse()).get_translation();
            const double jump = std::min(TooN::norm(move - frameMotion.get_translation()),
                                         TooN::norm(move - motionBeforeLast.get_translation()));
            sceneLogLine(timeStamp() + " Tracking lost: the pose jumped by " + std::to_string(jump) +
                         " mm against the last frames' motions");
            Tlog::verboseLine() << "processFrameTracking: pose jump of " << jump << " mm refused" << std::endl;
            // A camera that slid before its loss carried on from a wrong
            // motion: its guess drifts off, and the right pose is refused as
            // a jump. Where the view fixes the pose found and it lies within
            // the camera's reach of where it was lost, the next frame is also
            // tracked from it.
            engine::LiveTracking::WhereLost& lost = lt.whereLost;
            if (lt.trackingWhereLost && lost.foundSince < 0 &&
                TooN::norm(aligned.inverse().get_translation() - lost.pose.inverse().get_translation()) <=
                    kFoundPoseReachMm + kFoundPoseReachPerFrameMm * lost.framesSince &&
                weakestModeLeft(aligned, bestIndex, stats) <= kWeakestModeReturnMm) {
                lost.found = aligned;
                lost.foundSince = lost.framesSince;
            }
            referenceQuince = nullptr;
            postRequest(EngineRequest::TrackingLost);
            trackingStatus = 0;
            return false;
        }
        // A frame tracked from where the camera was lost started from a guess:
        // where its view leaves a way of moving the pose free (vertical
        // stripes with the floor beyond the depth cut leave the height and
        // the pitch so), the pose found keeps the guess's error along it and
        // the frames after it slide on from there. Moved off along the way
        // the alignment is least sure of, the alignment must bring the pose
        // back, or the frame stays lost.
        if (lt.trackingWhereLost && !frameSettings.trackingChecksSuspended) {
            const double left = weakestModeLeft(aligned, bestIndex, stats);
            if (left > kWeakestModeReturnMm) {
                sceneLogLine(timeStamp() + " Tracking lost: the view leaves the pose found where the camera was lost free, " +
                             weakestModeLeftText(left));
                referenceQuince = nullptr;
                postRequest(EngineRequest::TrackingLost);
                trackingStatus = 0;
                return false;
            }
        }
        // A step of an ordinary frame off both recent motions, in a view that
        // leaves a way of moving the pose free, is most likely a wrong one the
        // pose-jump rule let through. The frame is reported lost, but tracking
        // is not: the camera's pose and motion carry on from it, and the next
        // frame, tracked on from there, mends the wrong step where the
        // recovery from where the camera was lost, in the same view, would
        // rarely resume.
        if (motionJudged && !lt.trackingWhereLost && engine::hasMeasuredMotion(frameMotion, motionBeforeLast)) {
            const TooN::Vector<3, double> move = (aligned * previousPose.inverse()).get_translation();
            const double change = std::min(TooN::norm(move - frameMotion.get_translation()),
                                           TooN::norm(move - motionBeforeLast.get_translation()));
            if (change > kSuspectStepMm) {
                const double left = weakestModeLeft(aligned, bestIndex, stats);
                if (left > kWeakestModeReturnMm) {
                    sceneLogLine(timeStamp() + " Tracking lost for a frame: its step leaves the view's weakest way free, " +
                                 weakestModeLeftText(left));
                    stepLeavesWeakWayFree = true;
                }
            }
        }
        currentPose = aligned;
    }
    // A frame that agrees with the motion before the last but not with the
    // last one mends a wrong step: its own step undoes the error and is no
    // movement of the camera. The camera moves on as it moved before the
    // wrong step, and the wrong step is no yardstick for the next frame.
    if (mendsWrongStep) {
        frameMotion = motionBeforeLast;
    } else {
        motionBeforeLast = frameMotion;
        frameMotion = currentPose * previousPose.inverse();
    }
    const TooN::Vector<3, double> r =
        external ? frameMotion.get_rotation().ln() : TooN::Vector<3, double>(u.slice<3, 3>() + predictedRotation);
    const bool steady = TooN::norm(r) < kSteadyRotation && summary.bestRms < kSteadyRms;
    const OverlapNovelty overlap = lt.aligner.computeOverlapNovelty(currentPose, globals.camera(), allocator);

    // Reprojection statistics of the frame motion, shown by the live view.
    if (pyramids.depthLevels[5].size().x > 0) {
        const CVD::SubImage<unsigned short> level5 = pyramids.depthLevels[5];
        const float e = CVD::depthReprojectionError(level5, helper, frameMotion, 5, &allocator, nullptr, nullptr) /
                        (0.5f * float(level5.size().x + level5.size().y));
        if (e >= 0.0f) {
            pixelMovementSmoothed = 0.9f * pixelMovementSmoothed + 10.0f * e;
            pixelMovementRaw = 100.0f * e;
        }
    }
    // A frame reported lost with its pose kept: no key frame, scratch key
    // frame, relocalisation frame or steady bookkeeping from it, and no tag
    // detection (its motion counts as unsteady). A view too novel to track
    // is lost as on any other frame.
    if (stepLeavesWeakWayFree) {
        motionUnsteady = 1;
        trackingStatus = 0;
        if (!frameSettings.trackingChecksSuspended &&
            engine::lostByNovelty(false, overlap.novelty, overlap.alignedNovelty)) {
            sceneLogLine(timeStamp() + " Tracking lost: view too novel " + std::to_string(overlap.novelty));
            postRequest(EngineRequest::TrackingLost);
        }
        return false;
    }

    // 15. A relocalisation frame from tracking when the view changed enough
    // since the last stored one.
    if (!external && !lt.relocalizer.hasPendingDetections() && lt.relocalizer.lastFrameIndex() >= 0) {
        RelocFrame& last = lt.relocalizer.frame(lt.relocalizer.lastFrameIndex());
        double change = 99.9;
        bool checked = false;
        if (last.cameraHelper && last.sensorProperties && last.pyramidsFiltered.hasImages() &&
            last.pyramidsRaw.hasImages()) {
            if (!last.pyramidsFiltered.depth.hasLevel(5) ||
                last.pyramidsFiltered.depth.getImageAtLevel(5).size().x <= 0)
                GS_RAISE_INTERNAL_ERROR("SimpleImagePyramid::getImageAtLevel(): no level 5",
                                        engine::live_tracking_lines::kNoIntensityPyramid);
            const CVD::SubImage<unsigned short>& stored = last.pyramidsFiltered.depth.getImageAtLevel(5);
            float failed = 1.0f;
            const float e = CVD::depthReprojectionError(stored, helper, currentPose * last.pose.inverse(), 5,
                                                        &allocator, nullptr, &failed) /
                            (0.5f * float(stored.size().x + stored.size().y));
            if (failed < 0.2f && e >= 0.0f)
                change = std::min(99.9, double(e));
            checked = true;
        }
        if (steady && stats.invalidDepthFraction < kDepthCoverage && checked && change > kRelocFrameChange)
            updateRelocFrame(frame, stats, overlay);
    }

    // 16. Novelty decision.
    bool novel = false;
    bool significant = false;
    const NoveltyDecision decision = overlap.decideNovelty(summary, graphDistance, stats.invalidDepthFraction,
                                                           scratchQuince.get(), novel, significant);
    // The novelty of the frame against the key frame that gives it, for the
    // scene log of a key frame made or refreshed from the frame.
    const auto noveltyReport = [&] {
        float rms = 1e8f;
        for (std::size_t i = 0; i < trackingQuinces.size(); ++i)
            if (trackingQuinces[i] == overlap.nearestKeyFrame)
                rms = lt.aligner.alignment(i).rms();
        std::ostringstream text;
        text << overlap.describeNovelty(decision) << "Best Nov. KF norm. RMS: " << rms;
        return text.str();
    };
    // The key frames in use are about to stop being accepted: the view is new
    // enough for a key frame, whatever its overlap says.
    if (!novel && lt.aligner.acceptanceRunningOut(sensor))
        novel = true;
    motionUnsteady = steady ? 0 : 1;

    // 17. New key frame.
    bool created = false;
    bool considered = false;
    if ((steady && novel && stats.invalidDepthFraction < kDepthCoverage) || forced) {
        considered = true;
        const TooN::Vector<3, double> position = currentPose.inverse().get_translation();
        std::vector<Quince*> nearest;
        scene.findNearestQuinces(position, 1, nearest, 9999999.9f);
        float distance = 1e30f;
        float angle = 1e30f;
        if (!nearest.empty()) {
            const TooN::SIM3<double> nearestToWorld = nearest[0]->mPose.inverse();
            distance = static_cast<float>(TooN::norm(nearestToWorld.get_translation() - position));
            angle = rotationAngle(currentPose.get_rotation() * nearestToWorld.get_rotation());
        }
        const float scale = frameScale > 0.0f ? frameScale : 1.0f;
        if (overlap.nearestKeyFrame != nullptr &&
            (distance / scale > kKeyFrameDistance || angle > kKeyFrameRotation || forced)) {
            sceneLogLine(timeStamp() + " New key frame after " + std::to_string(scene.numQuinces()) + " === \n" +
                         noveltyReport() + "\nNeighbor: " + std::to_string(indexOfQuince(overlap.nearestKeyFrame)) +
                         "\n");
            createQuince(frame, stats, overlap.nearestKeyFrame, overlay);
            created = true;
            sceneLogLine(timeStamp() + " Created key frame " + std::to_string(int(scene.numQuinces()) - 1));
            if (backupTrackerEngaged) {
                // The backup tracker follows the new key frame.
                backupStepRequested = true;
                if (backup.keypointCount() < 5) {
                    backup.reset();
                    backup.requestKeypointRefresh();
                }
            }
        } else {
            sceneLogLine(timeStamp() + " Novel frame too close to a key frame");
        }
    }

    // 18. Scratch key frame.
    bool scratchRefreshed = false;
    if (!considered && steady && stats.invalidDepthFraction < kDepthCoverage && !novel && significant &&
        !secondUsable) {
        if (!scratchQuince) {
            scratchQuince = std::make_unique<Quince>(currentPose);
            scratchQuince->mProvisional = true;
        }
        if (overlap.nearestKeyFrame != nullptr)
            sceneLogLine(timeStamp() + " Scratch key frame from the frame: " + noveltyReport());
        fillQuinceFromFrame(frame, stats, *scratchQuince);
        scratchQuince->setHasIdentityPose(false);
        scratchRefreshed = true;
    }

    // 19. Steady bookkeeping.
    if (steady) {
        const TooN::Vector<3, double> position = currentPose.inverse().get_translation();
        resumePosition = {position[0], position[1], position[2]};
        if (frame.mRgbd) {
            lastTrackedColour.resize(frame.mRgbd->mColor.size());
            std::copy(frame.mRgbd->mColor.data(),
                      frame.mRgbd->mColor.data() + std::size_t(lastTrackedColour.size().x) * lastTrackedColour.size().y,
                      lastTrackedColour.data());
        }
    }
    (void)scratchRefreshed;

    // 21. Loss by novelty.
    if (!external && !frameSettings.trackingChecksSuspended &&
        engine::lostByNovelty(created, overlap.novelty, overlap.alignedNovelty)) {
        sceneLogLine(timeStamp() + " Tracking lost: view too novel " + std::to_string(overlap.novelty));
        postRequest(EngineRequest::TrackingLost);
        trackingStatus = 0;
        return false;
    }

    // 22.
    engine::ResumeFlagCounter::onFrame(trackingStatus, framesSinceResume, resumePrepared);
    return true;
}

void TarnOperator::fillQuinceFromFrame(const ProcessedRGBDImage& frame, const FrameAnalysisStats& stats,
                                       Quince& quince)
{
    GSGlobals& globals = GSGlobals::instance();
    Quince::DerivedImageInputs in;
    in.intensity = pyramids.greyLevels.data();
    in.depth = pyramids.depthLevels.data();
    // The pyramids may start below the camera size: the key frame keeps the
    // frame's own depth as its depth of record.
    const CVD::Image<unsigned short> depthOfRecord = engine::preparedDepthOfRecord(frame, globals.sensorProperties());
    in.depthOfRecord = &depthOfRecord;
    in.levelCount = 8;
    const KeyFrameScore score = engine::depthStatsOf(stats);
    const std::string id = std::to_string(scene_->quinceCount());
    quince.buildDerivedImages(in, currentPose, globals.linearCameraPtr(), std::static_pointer_cast<BasicCameraHelper>(globals.linearCameraHelperPtr()),
                              globals.cameraPtr(), score, *globals.defaultBufferAllocator(), sensorShared(),
                              globals.threadPool(), &id);
    if (frame.mRgbd && frame.mRgbd->mColor.size().x > 0) {
        quince.mColor.resize(frame.mRgbd->mColor.size());
        std::copy(frame.mRgbd->mColor.data(),
                  frame.mRgbd->mColor.data() + std::size_t(quince.mColor.size().x) * quince.mColor.size().y,
                  quince.mColor.data());
    }
}

namespace {

// A key frame keeps about 8 MB of images at 640 x 480. While a scan grows,
// that memory is new to the process and would fault page by page on the
// tracking thread; the reserve faults the next key frame's share in ahead,
// on a thread of its own.
constexpr std::size_t kKeyFrameReserveBytes = 12u << 20;

platform::HeapReserve& keyFrameReserve()
{
    static platform::HeapReserve reserve(kKeyFrameReserveBytes);
    return reserve;
}

} // namespace

bool TarnOperator::createQuince(const ProcessedRGBDImage& frame, const FrameAnalysisStats& stats, Quince* neighbour,
                                engine::OverlayAndFusion* overlay)
{
    Scene& scene = sceneModelOf(*scene_);
    if (overlay != nullptr)
        overlay->transfer().setDiscontinuityMask();
    auto quince = std::make_unique<Quince>(currentPose);
    quince->setHasIdentityPose(false);
    // The frame's mean depth is the distance the scanning guidance judges
    // "too close" by, so the key frame's closeness follows the same figure.
    quince->mCloseness = keyFrameCloseness(trackingMode() == TrackingMode::Tracking,
                                           static_cast<float>(scene.mStairCaseMinRange), stats.meanDepth);
    fillQuinceFromFrame(frame, stats, *quince);
    // The live frame is fused into the new key frame's own surface; a
    // camera at rest adds the other half of the frame data as well.
    GSGlobals& globals = GSGlobals::instance();
    const GSGlobals::FeatureSwitches features = globals.enabledFeatures();
    if (overlay != nullptr && features[1]) {
        const bool resting = features[2] && pixelMovementRaw < 2.2f;
        quince->initialiseFusion(overlay->keyFrameFusion(), globals.cameraHelper(), resting, resting);
    }
    if (neighbour != nullptr) {
        quince->mNeighbours.emplace_back(neighbour, neighbour->mViewOverlap);
        quince->mNeighbourSet.insert(neighbour);
        neighbour->mNeighbours.emplace_back(quince.get(), neighbour->mViewOverlap);
        neighbour->mNeighbourSet.insert(quince.get());
    }
    if (auto frameSource = live().externalSourceOf(frame))
        quince->mExternalPose = Quince::ExternalPose{live().externalPoses->frameTimestamp(frame), TooN::SIM3<double>()};
    if (frameSettings.enableHighResSensorFramesExport) {
        if (!parts_->extractHighResColour(frame, quince->mHighResColor, std::min(globals.workerThreadCount(), 4),
                                          globals.threadPool()))
            CVD::copyImage<CVD::Rgb<unsigned char>>(quince->mColor, quince->mHighResColor);
    }
    Quince* added = quince.release();
    scene.mQuinces.push_back(added);
    const int count = static_cast<int>(scene.numQuinces());
    // The part before an appendix stays post-processed only when the whole
    // scan was; the scan as a whole no longer is once it has a new key frame.
    if (count - 1 == scene.mBaseQuinceCount && scene.mIsProcessed == 0)
        scene.mBaseProcessed = 0;
    if (count - 1 == scene.mBaseQuinceCount && scene.mBaseQuinceCount > 0) {
        // The first key frame of an appended part.
        if (resumeOption) {
            std::set<int> earlier;
            for (int i = 0; i < count - 1; ++i)
                earlier.insert(i);
            scene.removeFrame(earlier);
            setSceneModified(true);
            resumeQuinceIndex = 0;
            referenceQuince = nullptr;
            trackingQuinces.clear();
            added->mFixed = true;
            currentPose = added->mPose;
            scene.mBaseQuinceCount = 0;
            startAppend();
        }
        scene.mAppendStartIndex = static_cast<int>(scene.numQuinces()) - 1;
        newQuinceCreated = true;
    }
    scene.mIsProcessed = 0;
    scene.mFrameFlagC = 0;
    if (live().relocalizer.lastFrameIndex() == -1)
        updateRelocFrame(frame, stats, overlay);
    // Taken on this thread, so that the space lands in the heap the next key
    // frame is allocated from.
    keyFrameReserve().refill();
    return true;
}

void TarnOperator::updateRelocFrame(const ProcessedRGBDImage& frame, const FrameAnalysisStats& stats,
                                    engine::OverlayAndFusion* overlay)
{
    if (pyramids.invalidFraction[2] > kRelocFrameDepthCoverage)
        return;
    if (frameSettings.relocalizerMode != 1 && !engine::isFitForRelocFrame(stats.score))
        return;
    GSGlobals& globals = GSGlobals::instance();
    engine::LiveTracking& lt = live();
    const int level = Relocalizer::levelForRelocalisation(globals.camera().size);
    SimpleImagePyramid<unsigned short> grey;
    engine::greyPyramidOf(pyramids, globals.camera().size, grey);
    std::lock_guard<std::mutex> hold(lt.relocalizer.mutex);
    const FrameDepthStats fds = engine::depthStatsOf(stats);
    CVD::Image<CVD::Rgb<unsigned char>> colour;
    if (frame.mRgbd)
        CVD::copyImage<CVD::Rgb<unsigned char>>(frame.mRgbd->mColor, colour);
    storeRelocFrame(lt.relocalizer.currentFrame(), colour,
                    grey, pyramids.depthLevels, -1, level, globals.cameraHelperPtr(), sensorShared(), currentPose, fds,
                    globals.defaultBufferAllocator(), -1.0f, 1, globals.threadPool());
    if (frameSettings.relocalizerMode == 1)
        lt.relocalizer.queueAprilTagDetection(frame, globals.cameraPtr());
    else
        lt.relocalizer.advance();
    if (overlay != nullptr && frame.mRgbd)
        overlay->transfer().setCframeGreyFromYuv(frame.mRgbd->mGrey, 1);
}

TooN::SIM3<double> TarnOperator::predictRotation(const ProcessedRGBDImage&, const FrameAnalysisStats& stats)
{
    if (stats.meanIntensity >= 80.0f && stats.meanIntensity <= 176.0f)
        return estimateVisionGyroRotation();
    return TooN::SIM3<double>();
}

TooN::SIM3<double> TarnOperator::estimateVisionGyroRotation()
{
    TooN::SIM3<double> rotation;
    if (!engine::holdsPreparedGrey(pyramids))
        return rotation;
    const TooN::Matrix<3, 3, double> m = visionGyroRotation(live().gyro, pyramids, GSGlobals::instance().camera());
    rotation.get_rotation() = TooN::SO3<double>(m);
    return rotation;
}
