#pragma once

// The records the engine's per-frame step exchanges with the capture runner
// and the live capture item: the mode and request words, the per-frame
// statistics, the step's output and the settings copied in before a frame.

#include <cstdint>
#include <vector>

#include "capture/FrameRecords.h"  // FrameTimeStats
#include "tracking/targets/ControlTargetRecords.h"

enum class TrackingMode : std::int32_t {
    Idle = 0,
    Tracking = 1,
    Relocalizing = 2,
    Resuming = 3,
    RawRecording = 4,
};

enum class EngineRequest : std::int32_t {
    None = 0,
    StartTracking = 1,
    BackupTrackerRestarted = 2,
    StopToIdle = 3,
    StartNewModel = 4,
    TrackingLost = 5,
    ResumeAtQuince = 6,
    RestartBackupTracker = 7,
    PrepareResumeIdle = 8,
    EnterRelocalization = 9,
    PickPlane = 10,
    HiResShotFromFrame = 11,
    HiResShotFromPhoto = 12,
    StorePhoto = 13,
    StartRawRecording = 14,
    PickAnnotation = 15,
};

// Per-frame analysis figures (the first five, written by the depth
// pre-processing) and the results of the requests the step consumed.
struct FrameAnalysisStats {
    float score = 99999.9f;  // 99999.9 = not analysed; larger = the pose is less constrained
    float invalidDepthFraction = 1.0f;
    float meanDepth = 0.0f;
    float meanIntensity = 0.0f;
    std::int32_t centreDepth = 0;
    bool hiResShotRequested = false;
    bool hiResShotTaken = false;
    std::int32_t planePickStatus = 0;  // 0 none, 1 ... 7 failure reasons, 8 success
    bool pickAnnotationRequested = false;
    bool photoRequested = false;
    bool annotationPicked = false;
    bool photoStored = false;

    void reset() { *this = FrameAnalysisStats{}; }
    // Back to "not analysed"; the request results stay.
    void resetAnalysis();
};

// 1 for an unanalysed or invalid score, else the score mapped from
// [2900, 7700] onto [0, 1].
float frameBadness(const FrameAnalysisStats& stats);
// 1 for scores up to 2700, 0 from 8500, linear between.
float sceneFitnessForScore(float score);
inline float sceneFitnessOf(const FrameAnalysisStats& stats) { return sceneFitnessForScore(stats.score); }
inline bool isQuinceScoreAppendable(float score) { return score < 4900.0f; }
inline float relocFitnessScore() { return 7000.0f; }

// Settings the capture renderer copies into the engine before every frame.
struct UiFrameSettings {
    std::int32_t relocalizerMode = 0;
    std::int32_t relocalizerState = 0;
    bool enableHighResSensorFramesExport = false;
    bool do6DofPosePrediction = true;
    bool trackingChecksSuspended = false;
};

// What the live capture item receives after every frame.
struct TrackingStepOutput {
    std::int32_t status = 1;  // 0 idle, 1 tracking/recording, 2 fast motion, 3 lost/relocalising, 4 resuming
    float meanDepth = 0.0f;
    float sceneFitness = 0.0f;
    float invalidDepthFraction = 0.0f;
    float pixelMovementSmoothed = -1.0f;
    float pixelMovementRaw = -1.0f;
    std::int32_t numQuinces = 0;
    std::int32_t numPoints = 0;
    bool haveAprilTagsFromScanning = false;
    std::int32_t numActiveRelocFrames = 0;
    std::int32_t depthAtCenterMm = 0;
    std::int32_t threeDCam2DImageTexNum = 0;
    std::int32_t imageTexWidth = 0;
    std::int32_t imageTexHeight = 0;
    std::int32_t indexOfPotentialLoopCloseFrame = -1;
    float distanceOfPotentialLoopCloseFrame = 0.0f;
    FrameTimeStats frameTimes;
    std::int32_t numSuccessfulRelocs = 0;
    float closenessLevel = 0.0f;
};

// The stair-case settings and plane clusters of a running capture, copied
// out of the engine for the user interface in one go.
struct StairCaseSnapshot {
    std::int32_t targetLandings = 0;
    std::int32_t minRangeMm = -1;
    // Plane count of each plane cluster, landings first.
    std::vector<int> clusterPlaneCounts;
};

// min(0.5 x smoothed image motion, 1) x smoothed tracking quality, limited
// to [0, 1]: the fast-motion status and the overlay's warning vignette both
// read it.
double motionWarningProduct(float trackingQuality, float pixelMovementSmoothed);

// Status 2 ("moving fast but tracking well"): mode Tracking, no external pose
// source in use, quality above 0.95 and min(0.5 x movement, 1) x quality,
// limited to [0, 1], above 0.87.
bool isFastMotionStatus(TrackingMode mode, bool externalPoseInUse, float trackingQuality, float pixelMovementSmoothed);

// Event bits the renderer adds to the output from the statistics.
int statisticsEventBits(const FrameAnalysisStats& stats);

// TargetFitMetaData: tracking/targets/ControlTargetRecords.h
