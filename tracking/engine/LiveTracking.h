#pragma once

// The parts of live tracking that one engine holds beside its own state (the
// alignment driver, the relocaliser's ring, the vision gyro), the per-scan
// bookkeeping of the tracking modes, and the small predicates their
// decisions are made of.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "drivers/OrientationSource.h"
#include "tracking/cpu/AprilTagActiveDetector.h"
#include "tracking/cpu/BackupTracker.h"
#include "tracking/cpu/TagEstimator.h"
#include "tracking/cpu/TrackingAligner.h"
#include "tracking/cpu/VisionGyro.h"
#include "tracking/engine/EngineRecords.h"
#include "tracking/engine/EngineSeams.h"
#include "tracking/reloc/Relocalizer.h"

namespace engine {

// Report lines of the live-tracking errors.
namespace live_tracking_lines {
inline constexpr int kNoSceneModel = 2601;
inline constexpr int kNoIntensityPyramid = 2602;
inline constexpr int kResumeWithoutKeyFrames = 2603;
inline constexpr int kResumeIndexOutOfRange = 2604;
inline constexpr int kResumeNoOverlap = 2605;
inline constexpr int kNoPrimitiveDetector = 2606;
inline constexpr int kTooManyPrincipalPlanes = 2607;
inline constexpr int kNoLevel4Depth = 2608;
} // namespace live_tracking_lines

// Fixed limits of the tracking decisions.
namespace tracking_limits {
inline constexpr float kAlignmentRmsCeiling = 12.5f;
inline constexpr float kSteadyRotation = 0.05f;
inline constexpr float kSteadyRms = 9.0f;
inline constexpr float kKeyFrameDistance = 0.04f;
inline constexpr float kKeyFrameRotation = 0.12f;
inline constexpr float kLossByNovelty = 0.59f;
inline constexpr float kLossByAlignedOverlap = 0.70f;
inline constexpr float kBackupTrackerOn = 7700.0f;
inline constexpr float kDepthCoverage = 0.72f;
inline constexpr float kRelocFrameDepthCoverage = 0.5f;
inline constexpr double kRelocFrameChange = 0.29;
inline constexpr int kGoodFramesBeforeResumeFlagDrops = 35;
inline constexpr float kRelocalisationDepthGate = 0.7f;
inline constexpr float kPrealignedRotationGate = 0.022f;
// The largest move of a hand-held camera from one frame to the next: twice
// what it moves at twice the ordinary speed.
inline constexpr double kLargestHandHeldMoveMm = 60.0;
// The most a hand-held camera's motion changes from one frame to the next:
// a frame the camera dropped changes it by one frame's move, 30 mm at twice
// the ordinary speed, and the estimates themselves scatter by a few mm. A
// wrong match that moves the pose further is refused; refused, it costs the
// frame, since tracking carries on from where it was lost.
inline constexpr double kLargestMotionChangeMm = 40.0;
inline constexpr float kResumeScore = 4900.0f;
inline constexpr float kResumeMatchScore = 6700.0f;
inline constexpr float kResumeRelaxation = 1.11f;
inline constexpr float kResumeUsedFraction = 0.45f;
inline constexpr int kRelocalizerFrames = 25;
// How many frames after a loss the camera is tracked from where it would be
// had it carried on; after them it may be anywhere and only the relocaliser's
// ring can find it. The guess drifts off with every frame it is carried:
// found six frames after a loss, a striped corridor came back 75 mm off, and
// even with the weak-direction check below, tracked on for five or ten
// frames another came back to slide 57 mm off.
inline constexpr int kFramesTrackedWhereLost = 3;
// Two motions before a loss closer than this are carried on as one.
inline constexpr double kDistinctCarriedMotionMm = 5.0;
// A pose found from where the camera was lost that the view fixes but that
// moved further off the guess than the pose-jump rule lets a frame move is
// tried once more on the next frame: the camera that slid before its loss
// (30 to 56 mm off) carried on from a wrong motion, so its guess drifts off
// by as much again every frame, and the right pose is refused as a jump. It
// must lie within kFoundPoseReachMm plus kFoundPoseReachPerFrameMm for every
// frame since the loss of where the camera was lost (a walk at an ordinary
// pace moves 15 mm a frame; poses further off were wrong matches, 120 to
// 230 mm off along a striped corridor), and every pose the frame's tries
// found must lie within kFoundPosesAgreeMm of it: a match one stripe off
// (100 mm) is fixed by the view as well as the right one, and the next
// frame confirms it as well, but tries from other guesses find other poses.
inline constexpr double kFoundPoseReachMm = 40.0;
inline constexpr double kFoundPoseReachPerFrameMm = 15.0;
inline constexpr double kFoundPosesAgreeMm = 20.0;
// A pose found from where the camera was lost is the camera's only where
// the view fixes it: moved off it by kWeakestModeShiftMm along the way the
// alignment is least sure of, the alignment must bring it back to within
// kWeakestModeReturnMm. Poses found right came back to within 0.05 to 7 mm
// (rooms and plain corridors within 2 mm); those found off in striped
// corridors, whose frames then slid 5 cm and more, stayed 9 to 60 mm away. A
// rotation counts as the move of a point kLeverMm away (a metre: rotations
// and moves weigh alike at the depths a hand-held scan sees).
inline constexpr double kWeakestModeShiftMm = 20.0;
inline constexpr double kWeakestModeReturnMm = 8.0;
inline constexpr double kLeverMm = 1000.0;
// A tracked frame whose step differs from the last frame's motion and from
// the one before by more than kSuspectStepMm (half the pose-jump rule's
// limit; with the backup tracker engaged and a motion measured) is put to
// the same check. Wrong steps inside the rule's limit, in views that leave
// the height free, differed by 24.5 to 35 mm and were left 27 to 83 mm of
// the 20 mm push; right steps of the recorded walks differing by up to
// 32 mm were left within 5 mm.
inline constexpr double kSuspectStepMm = 20.0;
} // namespace tracking_limits

// The alignment mode of the tracking step: one single job per key frame
// (TrackingAligner::startAlignment).
inline constexpr int kTrackingAlignmentMode = 0;

// The five analysis figures of a frame's statistics.
FrameDepthStats depthStatsOf(const FrameAnalysisStats& stats);

// The success test of one tracked frame: some key frame aligned and the best
// residual is a finite number below the ceiling. A NaN residual is a failed
// alignment, never a tracked frame.
bool isTrackedAlignment(bool anyAligned, float bestRms);
// 1 for scores that are not normal numbers; else the score mapped from
// [2700, 8500] onto [0, 1].
float normalizedScore(float score);
inline bool isFitForRelocFrame(float score) { return score < 7000.0f; }
bool isFitForResume(float score, bool relaxed);
bool isFitForResumeMatch(float score, bool relaxed);
// Why a resume candidate was refused; accepted when no reason holds.
struct ResumeVerdict {
    bool rmsTooLarge = false;
    bool overlapTooSmall = false;
    bool storedScoreFailed = false;
    bool ratioFailed = false;
    bool evaluationScoreFailed = false;
    bool accepted() const
    {
        return !rmsTooLarge && !overlapTooSmall && !storedScoreFailed && !ratioFailed && !evaluationScoreFailed;
    }
};
// The acceptance of a resume candidate with the relaxed limits: residual
// below 1.1 x the sensor's resume limit, used fraction above 0.45, stored
// score and evaluation score within their relaxed limits, ratio accepted.
ResumeVerdict judgeResumeCandidate(float rms, float usedFraction, float storedScore, bool ratioAcceptable,
                                   float evaluationScore, float resumeRmsLimit);

// The loss test after the key-frame decision: a frame that made no key frame
// is lost when its view is too novel against the chosen key frames.
inline bool lostByNovelty(bool keyFrameCreated, float novelty, float alignedNovelty)
{
    return !keyFrameCreated &&
           (novelty > tracking_limits::kLossByNovelty || alignedNovelty > tracking_limits::kLossByAlignedOverlap);
}
// The stored frame that the relocalisation state forces (-1: search all).
inline int forcedRelocFrame(std::int32_t relocalizerState) { return relocalizerState < 0 ? -relocalizerState - 1 : -1; }
// Mode 2 skips frames with too little depth.
inline bool relocDepthGateSkips(float invalidDepthFraction)
{
    return invalidDepthFraction > tracking_limits::kRelocalisationDepthGate;
}

// The status of a plane pick after the live fit (1 .. 7 refusals; 0 when the
// pick goes on to the fit in the reference key frame).
int livePickStatus(bool liveFitOk, float liveRms, bool hasReference, int trackingStatus, int motionUnsteady);
// The status after the fit in the reference key frame: 2, 4, 6 or 8.
int keyFramePickStatus(bool fitOk, float rms, float inlierFraction);

// The background tag detection runs on a frame whose alignment against its
// reference key frame was clean: at most 38 % of the valid pixels rejected,
// a residual of at most 10 and a rotation step of at most 0.009. The share
// the key frame's surface hides ("or") does not count here.
bool alignmentFitForTagJob(const KeyFrameAlignment& alignment);

// The backup tracker takes over from a frame whose score is above 7700.
inline bool engagesBackupTracker(float score) { return score > tracking_limits::kBackupTrackerOn; }

// An engaged backup tracker lets go when its running score average falls
// below 7700 after more than 8 frames.
inline bool backupTrackerReleases(const BackupTracker& tracker)
{
    return tracker.frameCount() > 8 && tracker.qualityAverage() < tracking_limits::kBackupTrackerOn;
}

// Counts good frames after a resume: the resume flag drops at the 35th good
// frame in a row; a degraded frame restarts the count.
struct ResumeFlagCounter {
    static void onFrame(int trackingStatus, std::int32_t& framesSinceResume, bool& resumePrepared);
};

// Where the engine asks for the pose of a frame from an external tracking
// source that the frame's camera driver holds. The capture side installs it
// when a driver offers such a source; without it no frame is external.
class ExternalPoseProvider {
public:
    virtual ~ExternalPoseProvider() = default;
    // The driver's source for this frame; expired when it has none.
    virtual std::weak_ptr<OrientationSource> sourceOf(const ProcessedRGBDImage& frame) = 0;
    // 1 when `pose` (world to camera of the source, millimetres) was written.
    virtual int externalPose(const ProcessedRGBDImage& frame, TooN::SIM3<double>& pose) = 0;
    virtual std::int64_t frameTimestamp(const ProcessedRGBDImage& frame) = 0;
};

// The poses of the frame's camera driver: the pose source that the driver
// frame holds, asked for the pose at the frame's colour time (composed with
// the source's reference pose); the key is that colour time.
class DriverFramePoses final : public ExternalPoseProvider {
public:
    std::weak_ptr<OrientationSource> sourceOf(const ProcessedRGBDImage& frame) override;
    // 3 when the frame has no live source.
    int externalPose(const ProcessedRGBDImage& frame, TooN::SIM3<double>& pose) override;
    std::int64_t frameTimestamp(const ProcessedRGBDImage& frame) override;
};

// The source's reference pose becomes E^-1 x P, so that its later poses,
// composed with the reference, continue the engine's pose P.
void setExternalPoseReference(OrientationSource& source, const TooN::SIM3<double>& external,
                              const TooN::SIM3<double>& enginePose);
TooN::SIM3<double> externalPoseReference(const OrientationSource& source);

class LiveTracking {
public:
    // The relocaliser's AprilTag detection runs on a queue of one worker and
    // one job slot, made when the first frame is stored in AprilTag mode.
    LiveTracking();
    LiveTracking(const LiveTracking&) = delete;
    LiveTracking& operator=(const LiveTracking&) = delete;

    TrackingAligner aligner;
    // Aligns a frame tracked from where the camera was lost once more from a
    // pose moved off the one found, leaving the step's own results as they
    // are.
    TrackingAligner checkAligner;
    VisionGyro gyro;
    Relocalizer relocalizer;
    // The keypoint and coarse dense second opinion while the depth
    // constrains the pose poorly; its verdict is read by the next frame.
    BackupTracker backupTracker;
    // The previous frame's images, kept for the frame-to-frame pre-alignment
    // of the relocalisation and resume modes.
    PyramidResources previousFrame;
    bool havePreviousFrame = false;
    // Where tracking was lost: the pose of the last frame whose pose the
    // tracking step set, and the motions of the two frames before the loss,
    // carried on frame by frame while the camera is searched for. Tried for
    // kFramesTrackedWhereLost frames after a loss.
    struct WhereLost {
        TooN::SIM3<double> pose;
        // The last motion first; the one before it where it differs, since
        // a loss often follows a wrong step.
        std::vector<TooN::SIM3<double>> motions;
        int framesSince = -1;  // -1: no loss to carry on from
        // A pose the last frame's view fixed but the pose-jump rule refused
        // against the guess (kFoundPoseReachMm); the next frame is also
        // tracked from it, judged against it, so that two frames in a row
        // must agree on it. Set on frame `foundSince` after the loss.
        TooN::SIM3<double> found;
        int foundSince = -1;
        // The poses this frame's tries found that passed the alignment's
        // tests: `found` is kept only when they all agree on it.
        std::vector<TooN::SIM3<double>> tried;
    };
    WhereLost whereLost;
    // The pose the last tracking step started from, and whether it moved the
    // pose by its prediction (a frame the backup tracker's verdict drops
    // keeps the pose it started from).
    TooN::SIM3<double> poseBeforePrediction;
    bool posePredicted = false;
    // Set while a frame is tracked from where the camera was lost.
    bool trackingWhereLost = false;
    // The previous frame's images while a frame is tracked where lost: the
    // relocalisation step after a failed attempt pre-aligns against them.
    PyramidResources heldPreviousFrame;
    // Process-wide in spirit, per engine here: they only feed log lines.
    int relocDepthSkips = 0;
    int relocMotionSkips = 0;
    int resumeMotionSkips = 0;
    int resumeScoreSkips = 0;
    std::shared_ptr<ExternalPoseProvider> externalPoses;
    // Background AprilTag detection: one worker, its jobs' key frames by
    // identifier in submission order (the single worker keeps that order).
    std::unique_ptr<AprilTagActiveDetector> tagQueue;
    std::unique_ptr<TagEstimator> tagEstimator;
    std::deque<std::array<std::uint8_t, 16>> tagJobKeyFrames;
    // An external source that failed is reported once per run of failures.
    bool externalFailureLogged = false;

    // The external source of this frame, null when there is none.
    std::shared_ptr<OrientationSource> externalSourceOf(const ProcessedRGBDImage& frame) const
    {
        return externalPoses ? externalPoses->sourceOf(frame).lock() : nullptr;
    }
    // Asks the source for the frame's pose; a failure is logged once until
    // the source answers again.
    bool askExternalPose(const ProcessedRGBDImage& frame, TooN::SIM3<double>& pose);

    // Restarts the backup tracker's keypoints on the frame's level-2 images
    // at `pose`.
    void restartBackupKeypoints(const PyramidResources& pyramids, const TooN::SIM3<double>& pose);
    // Forgets the backup key frame, the verdict and the score average.
    void resetBackupTracker() { backupTracker.reset(); }
};

// The grey images of the frame's pyramids from their finest held level (at
// most level 1, the camera image) down, as the relocaliser's search and frame
// store read them.
void greyPyramidOf(const PyramidResources& pyramids, CVD::ImageRef cameraSize,
                   SimpleImagePyramid<unsigned short>& out);

// Aligns the engine's current frame against the kept previous frame from
// `motion`; on success `motion` is the refined one. Without a previous frame
// the pre-alignment fails. The current frame becomes the previous one.
bool prealignFrameToFrame(LiveTracking& live, const PyramidResources& current, TooN::SIM3<double>& motion, bool fine);
// The frame becomes the previous one (its images are shared, nothing is
// copied; the preparation never writes into a shared level).
void keepAsPreviousFrame(LiveTracking& live, const PyramidResources& current);
// `to` shares `from`'s level images and takes its depth figures.
void shareFrameImages(const PyramidResources& from, PyramidResources& to);

// Whether the last frame's motion (world to camera, millimetres) is carried
// on as the next frame's prediction: a turn below the steady rotation and a
// move below the largest hand-held move. Larger motions are more likely a
// bad estimate than a motion to repeat.
bool carriesOnAsMotionPrediction(const TooN::SIM3<double>& lastMotion);

// Whether the last two motions hold a measured motion: both stay the identity
// on the first frame of a model and after a loss until a frame is tracked.
bool hasMeasuredMotion(const TooN::SIM3<double>& lastMotion, const TooN::SIM3<double>& motionBeforeLast);

// Whether a frame's aligned motion (world to camera, millimetres) moves the
// camera by more than the largest change of a hand-held motion off the last
// frame's motion: no camera in the hand changes its motion that much within
// a frame. Such a motion is a wrong match, not a movement.
bool jumpsFromLastMotion(const TooN::SIM3<double>& motion, const TooN::SIM3<double>& lastMotion);

// The pose-jump rule: whether a frame's aligned motion jumps off both the
// last frame's motion and the one before it. A wrong match moves the pose
// off and the next right match moves it back by as much, so against the
// wrong step alone the right one would look like a jump of twice the error
// and the scan would be lost on the frame that mends it; the motion before
// the wrong step still tells the camera's own movement.
bool jumpsFromRecentMotions(const TooN::SIM3<double>& motion, const TooN::SIM3<double>& lastMotion,
                            const TooN::SIM3<double>& motionBeforeLast);

// The rigid motion (six entries: translation in mm, rotation in rad) of the
// way a pose is least fixed by an alignment whose last normal equations are
// `system` (photometric and geometric kinds added), with a rotation weighed
// as the move of a point kLeverMm away; unit length in that measure.
TooN::Vector<6, double> weakestPoseMode(const AlignmentSystem& system);
// How far apart two rigid motions are in that measure (translation in mm,
// rotation times kLeverMm).
double poseModeDistance(const TooN::Vector<6, double>& a, const TooN::Vector<6, double>& b);

// The gate of the relocalisation and resume modes: a frame is searched only
// when the pre-alignment succeeded and the camera turned by at most 0.022 rad.
bool passesMotionGate(bool prealigned, const TooN::SO3<double>& rotation);

// Scene-log lines of the live modes go to one sink (the scan's scene log
// installs it); without one they are dropped.
using SceneLogSink = std::function<void(const std::string& line)>;
void installSceneLogSink(SceneLogSink sink);
void sceneLogLine(const std::string& line);

// The process-wide scan history text (written on the thread of the per-frame
// step only).
std::ostringstream& scanHistory();
// The texts of the history headers; empty until the start-up sets them.
struct ScanHistoryTexts {
    std::string frontEndInfo;
    std::string platformInfo;
    std::string sensorSerial;
};
ScanHistoryTexts& scanHistoryTexts();

// Tracking parts backed by the real depth pre-processing and relocaliser.
class LiveTrackingParts final : public TrackingParts {
public:
    LiveTrackingParts() : live_(std::make_shared<LiveTracking>()) {}
    std::shared_ptr<LiveTracking> live() const { return live_; }

    void clearVisionGyro() override { live_->gyro.clear(); }
    void resetBackupTracker() override { live_->resetBackupTracker(); }
    void resetBackupTrackerStep() override { live_->backupTracker.resetResult(); }
    void submitBackupTrackerStep(const ProcessedRGBDImage& frame, PyramidResources& pyramids,
                                 const TooN::SIM3<double>& pose, const MotionPredictionData& motion, bool runOnPool,
                                 ThreadPool* pool) override;
    int relocalizerUsableFrames() override { return live_->relocalizer.countUsableFrames(); }
    Relocalizer* relocalizer() override { return &live_->relocalizer; }
    // The counted relocalisations (a burst within two seconds counts once),
    // not the per-attempt outcome statistics.
    int relocalizerSuccessCount() override { return live_->relocalizer.successCount; }
    void logRelocalizerStatistics() override { live_->relocalizer.logStatistics(); }
    void resetRelocalizerStatistics() override { live_->relocalizer.resetStatistics(); }
    void clearRelocalizer() override { live_->relocalizer.clear(); }
    void preprocessDepth(const CVD::BasicImage<unsigned short>& depth, PyramidResources& pyramids, float frameScale,
                         ThreadPool* pool, BufferAllocator* allocator, FrameAnalysisStats& stats) override;
    bool extractHighResColour(const ProcessedRGBDImage& frame, CVD::Image<CVD::Rgb<unsigned char>>& out, int parts,
                              ThreadPool* pool) override;

private:
    std::shared_ptr<LiveTracking> live_;
};

} // namespace engine
