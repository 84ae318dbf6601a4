#pragma once

// Runs the engine's per-frame step over recorded frames outside the live
// capture view: a selected camera whose level 1 is the frame size, a thread
// pool for the calling thread, an engine with the scene model and the live
// tracking parts, no overlay (no GPU uploads, no live fusion). Each step also
// runs the backup tracker's check as the capture runner does. Used by the
// sequence tools and the benchmark of the per-frame step.

#include <memory>

#include <TooN/se3.h>

#include "capture/FrameRecords.h"
#include "sensors/CameraIntrinsics.h"
#include "sensors/SensorProperties.h"
#include "sensors/calibration/HVCalibration.h"
#include "tracking/engine/TarnOperator.h"

class ThreadPool;

namespace engine {

// A processed frame from a colour and a depth image of one size (depth in
// millimetres, 0 = none), as the capture pipeline hands it on; colour
// pixels of the no-colour key (kNoColourKey) have no intensity.
ProcessedRGBDImage processedFrame(const CVD::Image<CVD::Rgb<unsigned char>>& colour,
                                  const CVD::Image<unsigned short>& depth);

// Camera to world in metres from a world-to-camera pose in millimetres.
TooN::SE3<double> cameraToWorldMetres(const TooN::SIM3<double>& worldToCamera);

class LiveTrackingRig {
public:
    // frameSize and intrinsics describe the depth frames; the sensor is the
    // given one, or a D415-class camera when none is given (its depth cut and
    // thresholds apply). Replaces the process's engine globals.
    LiveTrackingRig(CVD::ImageRef frameSize, const CameraIntrinsics& intrinsics, int threads,
                    std::unique_ptr<const SensorProperties> sensor = nullptr);
    ~LiveTrackingRig();
    LiveTrackingRig(const LiveTrackingRig&) = delete;
    LiveTrackingRig& operator=(const LiveTrackingRig&) = delete;

    // The first frame starts a new model; later frames are tracked. Returns
    // the step's result.
    bool step(ProcessedRGBDImage frame);
    TarnOperator& engine() { return *engine_; }
    // 0 lost or searching, 1 good, 2 degraded.
    int trackingStatus() const { return engine_->trackingStatus; }
    // The statistics of the last step's frame (its share of missing depth...).
    const FrameAnalysisStats& lastStats() const { return lastStats_; }
    // Wall time of the last per-frame step itself, without the backup
    // tracker's check, which the program runs beside the rest of its frame.
    double lastStepMilliseconds() const { return lastStepMilliseconds_; }

private:
    HVCalibration calibration_;
    std::unique_ptr<ThreadPool> pool_;
    std::unique_ptr<ThreadPool> backupPool_;
    std::unique_ptr<TarnOperator> engine_;
    FrameAnalysisStats lastStats_;
    double lastStepMilliseconds_ = 0.0;
    bool started_ = false;
};

} // namespace engine
