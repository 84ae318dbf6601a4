#pragma once

// A second, independent opinion on the camera pose while a scan is tracked:
// dense alignment against a private backup key frame at two coarse levels,
// and up to 500 keypoints from one reference frame followed by a robust pose
// refinement. The engine reads the verdict at the start of the next frame and
// drops the frame and relocalises when the backup tracker disagrees.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <TooN/sim3.h>

#include "capture/FrameRecords.h"
#include "imaging/kernels/Keypoints.h"
#include "imaging/pyramids/PyramidResources.h"
#include "imaging/pyramids/SimpleImagePyramid.h"
#include "imaging/kernels/MotionPredictionData.h"
#include "scene/io/SceneLog.h"

class BasicCameraHelper;
class BufferAllocator;
class Quince;
class SensorProperties;
class ThreadPool;

namespace backup_tracker_lines {
inline constexpr int kNoKeyFrame = 412;
inline constexpr int kNoAllocator = 415;
inline constexpr int kNoPool = 388;
inline constexpr int kNoCoarseLevel = 470;
inline constexpr int kDepthSize = 503;
inline constexpr int kKeypointInput = 611;
} // namespace backup_tracker_lines

class BackupTracker {
public:
    static constexpr int kMaxKeypoints = 500;

    // What the step keeps per keypoint besides the search's record.
    struct KeypointState {
        TooN::Vector<2, float> projected = TooN::Zeros;  // normalised, under the keypoint pose
        float depth = 0.0f;
        float squaredResidual = 0.0f;
        bool outlier = false;
        TooN::Vector<2, float> projectedPixel = TooN::Zeros;  // under the engine pose, keypoint level
    };

    // Scene-log lines go to `log` (the process's scene log by default).
    explicit BackupTracker(scenelog::SceneLog* log = sceneLog);
    ~BackupTracker();
    BackupTracker(const BackupTracker&) = delete;
    BackupTracker& operator=(const BackupTracker&) = delete;

    // Creates the backup key frame (when there is none) and restarts the
    // dense estimate at `pose`; the engine then fills the key frame's images.
    Quince& setKeyFrame(const TooN::SIM3<double>& pose);
    Quince* keyFrame() { return backupKeyFrame_.get(); }
    void setMotion(const TooN::SIM3<double>& motion) { motion_ = motion; }

    // Builds the keypoint store from the frame's 16-bit pyramid at `level`;
    // appends, so callers reset first. At most 500 records are kept.
    void buildKeypoints(const PyramidResources& pyramids, const BasicCameraHelper& camera,
                        const TooN::SIM3<double>& pose, BufferAllocator* allocator, int level, bool flag,
                        ThreadPool* pool);

    // One step now on this thread, or (asynchronous) queued in barrier group
    // 0 of `pool`, which the caller waits for before its frame ends.
    void submitStep(const ProcessedRGBDImage& frame, const PyramidResources& pyramids, const TooN::SIM3<double>& pose,
                    const MotionPredictionData& motion, bool asynchronous, const FrameDepthStats& stats,
                    ThreadPool* pool);

    void resetKeypoints();
    void resetResult();
    void resetQuality();
    void reset();
    void addQualitySample(float score);
    void setQualityAverage(float value) { qualityAverage_ = value; }
    void setFrameCount(int value) { frameCount_ = value; }
    void requestKeypointRefresh() { refreshKeypoints_ = true; }
    void logRejection();

    bool isOk() const { return ok_; }
    float qualityAverage() const { return qualityAverage_; }
    int frameCount() const { return frameCount_; }
    int keypointCount() const { return nkpts_; }
    int keypointLevel() const { return keypointLevel_; }
    const CVD::Keypt& keypoint(int index) const { return keypoints_.at(std::size_t(index)); }
    const KeypointState& keypointState(int index) const { return states_.at(std::size_t(index)); }
    bool isOverlapLow() const { return overlapLow_; }
    bool refreshRequested() const { return refreshKeypoints_; }
    bool denseOk() const { return gop_; }
    bool keypointsOk() const { return kop_; }
    float denseDisagreement() const { return gd_; }
    float keypointDisagreement() const { return kd_; }
    float denseThreshold() const { return gdThreshold_; }
    float keypointThreshold() const { return kdThreshold_; }
    const TooN::SIM3<double>& backupKeyFramePose() const { return backupKeyFramePose_; }
    const TooN::SIM3<double>& keypointPose() const { return keypointPose_; }

private:
    void step(ProcessedRGBDImage frame, const PyramidResources* pyramids, TooN::SIM3<double> pose,
              MotionPredictionData motion, FrameDepthStats stats, bool queued, ThreadPool* pool);
    bool denseEstimate(const PyramidResources& pyramids, const TooN::SIM3<double>& enginePose,
                       BufferAllocator* allocator, ThreadPool* pool, float& disagreement);
    bool keypointEstimate(const ProcessedRGBDImage& frame, const PyramidResources& pyramids,
                          const TooN::SIM3<double>& enginePose, const MotionPredictionData& motion,
                          BufferAllocator* allocator, ThreadPool* pool, bool& matched, float& disagreement,
                          float& travel);
    bool refineKeypointPose();

    scenelog::SceneLog* sceneLog_;
    std::unique_ptr<Quince> backupKeyFrame_;
    TooN::SIM3<double> motion_;
    float qualityAverage_ = 0.0f;
    bool ok_ = true;
    bool gop_ = true;
    bool kop_ = true;
    float gd_ = 0.0f;
    float kd_ = 0.0f;
    float gdThreshold_ = 0.0f;
    float kdThreshold_ = 0.0f;
    int frameCount_ = 0;
    std::array<CVD::Keypt, kMaxKeypoints> keypoints_{};
    std::array<KeypointState, kMaxKeypoints> states_{};
    int nkpts_ = 0;
    std::uint8_t keypointLevel_ = 0;
    TooN::SIM3<double> keypointPose_;
    TooN::SIM3<double> backupKeyFramePose_;
    TooN::SIM3<double> referencePose_;
    bool refreshKeypoints_ = false;
    bool overlapLow_ = false;
    SimpleImagePyramid<unsigned short> referencePyramid_;
    const BasicCameraHelper* keypointCamera_ = nullptr;
    std::vector<float> scratch_;
};
