#pragma once

// The capture renderer's side of the engine: the runner that holds the
// scan's engine, a thread pool and the live overlay, the capture commands
// (the only way user actions reach the engine while a scan runs), and the
// per-frame run that builds the step's output.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tracking/engine/EngineRecords.h"
#include "tracking/engine/EngineSeams.h"

class ProcessedRGBDImage;
class TarnOperator;
class ThreadPool;
struct GnssData;

class CaptureRunner {
public:
    // The overlay is made by the capture view for its size.
    explicit CaptureRunner(std::unique_ptr<engine::OverlayAndFusion> overlay);
    ~CaptureRunner();
    CaptureRunner(const CaptureRunner&) = delete;
    CaptureRunner& operator=(const CaptureRunner&) = delete;

    bool hasTarnOperator() const { return engine_ != nullptr; }
    bool isEngineActive() const;
    TarnOperator* engine() const { return engine_; }
    bool ownsEngine() const { return ownsEngine_; }

    void newEngine();
    void attachEngine(TarnOperator* engine);
    TarnOperator* takeEngine();

    void startWhenIdle();
    void resumeAtQuince(std::size_t index, bool option);
    void finish();
    // Whether a start is under way while the engine is still idle: a new
    // model or a resume asked for, or the first key frame made and tracking
    // to begin with the next frame.
    bool isStartUnderWay() const;
    void postHiResShotFromFrame();
    void postHiResShotFromPhoto();
    void postPhotoOrAnnotationRequest(bool photo);
    void postPickPlane();
    void setEstimatePlane(bool on);
    void setPhotoPath(const std::string& path);
    void startAprilTagScanning(bool on, const std::int32_t params[2]);
    void appendGnssData(const std::vector<GnssData>& fixes);
    void setViewSize(int width, int height);

    // One frame: the engine's step and the output for the live capture item.
    // Exceptions of the step pass through; the renderer catches them
    // (std::exception) and the next frame runs normally.
    TrackingStepOutput runFrame(ProcessedRGBDImage& frame, const UiFrameSettings& settings,
                                FrameAnalysisStats* stats);
    void drawOverlay(int textureId);

    engine::OverlayAndFusion* overlay() const { return overlay_.get(); }

private:
    TarnOperator& requireEngine(int reportLine) const;
    void deleteOwnedEngine();

    std::unique_ptr<ThreadPool> threadPool_;
    std::unique_ptr<engine::OverlayAndFusion> overlay_;
    TarnOperator* engine_ = nullptr;
    bool ownsEngine_ = false;
};

enum class CaptureCommand : std::int32_t {
    StartTracking = 0,
    StopTracking = 1,
    HiResShotWith3DCam = 2,
    HiResShotFromTabletCam = 3,
    AttachPhotoToLastAnnotation = 4,
    EstimatePlaneOn = 5,
    EstimatePlaneOff = 6,
    PickPlane = 7,
    DiscardToGallery = 9,
    DiscardToSceneView = 10,
    EmergencyStop = 11,
    EndCapture = 12,
    TrackingFlagOn = 13,
    TrackingFlagOff = 14,
    PickAnnotation = 15,
};

// A queued command with the photo path that codes 3 and 4 carry.
struct QueuedCaptureCommand {
    CaptureCommand code = CaptureCommand::StartTracking;
    std::string path;
};

// The renderer's record of a loaded scene to append to.
struct AppendRecord {
    TarnOperator* engine = nullptr;
    std::size_t quinceIndex = 0;
    bool option = false;
};

// What the renderer keeps between batches.
struct CaptureRendererState {
    std::optional<AppendRecord> appendRecord;
    bool enableHighResATDetection = false;
    bool trackingFlag = false;
};

// Runs one batch of commands in order and empties it; returns the event bits
// (0x1 the scan was finished here, 0x10 ... 0x80 the discard and stop codes).
// `runner` may be null: then codes 0, 1, 2, 3, 4, 7 and 15 are only logged.
int runCaptureCommands(CaptureRunner* runner, std::vector<QueuedCaptureCommand>& batch, CaptureRendererState& state);
