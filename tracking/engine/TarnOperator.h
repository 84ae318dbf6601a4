#pragma once

// One scan is one engine object. TarnOperatorUI is what the user-interface
// side holds: the scene, the per-frame mode and request words, the
// scene-modified flag with its callback and the frame-time statistics, and
// the scene-wide operations as virtual slots. TarnOperator holds the tracking
// state of a live scan and implements them.

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <TooN/se3.h>
#include <TooN/sim3.h>

#include "capture/FrameRecords.h"
#include "imaging/io/JpegBlob.h"
#include "imaging/pyramids/PyramidResources.h"
#include "gl/shading/MeshBuffers.h"
#include "scene/Quince.h"
#include "sensors/CameraHelperCache.h"
#include "imaging/kernels/MotionPredictionData.h"
#include "drivers/OrientationSource.h"
#include "tracking/engine/ControlTargets.h"
#include "tracking/engine/EngineRecords.h"
#include "tracking/engine/EngineSeams.h"
#include "tracking/engine/EngineSurfaceMesh.h"
#include "tracking/engine/SceneBusyState.h"
#include "tracking/engine/VolumeIntegrators.h"

namespace engine {
class LiveTracking;
}
class HVCalibration;
class ProgressHandler;
class CancelFlag;
struct PoseState;

// What one post-processing run does; see TarnOperator::postProcessScene.
struct PostProcessingRequest {
    int mode = 4;
    bool loopClosure = false;
    bool colourLeveling = true;
    bool planes = false;
    bool fixedBase = false;
    bool hardOrSoft = false;
    // The user chose to use the scan's accepted scale bars: their lengths
    // constrain the solve, and the scan takes their scale at the end.
    bool scaleBars = false;
};
class RawFrameRecorder;
class TrackedAprilTag;
class Scene;
struct AprilTagJobResult;

// A working record of the scene optimisation; emptied by the scene reset.
struct PoseGraphRecord {
    std::vector<double> first, second, third;
};

// Reads a stored scan into the engine's scene; the scan-file code installs it.
using SceneDeserializer = std::function<bool(std::istream& in, engine::EngineScene& scene, CameraHelperCache& cameras,
                                             BufferAllocator* allocator, HVCalibration* calibration,
                                             float* frameScale, bool* flag, ProgressHandler* progress,
                                             void* passThrough, int option)>;
void installSceneDeserializer(SceneDeserializer reader);


// The mode and request words lie together so that a request that changes the
// mode is consumed by one 64-bit store.
struct alignas(8) ModeAndRequest {
    std::int32_t mode = 0;
    std::int32_t request = 0;
};

class TarnOperatorUI {
public:
    explicit TarnOperatorUI(std::unique_ptr<engine::EngineScene> scene);
    virtual ~TarnOperatorUI();
    TarnOperatorUI(const TarnOperatorUI&) = delete;
    TarnOperatorUI& operator=(const TarnOperatorUI&) = delete;

    // Slots 1 to 28.
    virtual int numQuinces() const = 0;
    virtual bool hasAppendix() const = 0;
    virtual bool hasQuincesAfterMark() const = 0;
    virtual bool hasQuincesAfterAppendStart() const = 0;
    virtual int setMarkToEnd() = 0;
    virtual void setVisionGyroEnabled(bool enabled) = 0;
    virtual bool hasQuinces() const = 0;
    virtual void clearScene() = 0;
    virtual bool loadScene(std::istream& in, BufferAllocator* allocator, HVCalibration* calibration,
                           ProgressHandler* progress, void* passThrough, int option) = 0;
    virtual const TargetFitMetaData* targetFitMetaData() const = 0;
    virtual void* sceneMeshRecord() = 0;
    virtual void loadControlTargetsFile(const std::string& text, float unitFactor, const char* label) = 0;
    virtual void loadScaleBarDefinitions(const std::string& text) = 0;
    virtual int obtainClosestChessCorner(int kfIndex, float x, float y, float radius, TargetObservation& out) = 0;
    virtual void excludeQuinceFromControlTarget(int targetIndex, int kfIndex) = 0;
    virtual void clearControlTargetMatches() = 0;
    virtual void resetControlTargetFit(bool resetTransform) = 0;
    virtual bool fitControlTargets(bool leftHanded, bool useAprilTags, bool associateScanningTags,
                                   std::vector<ControlTargetMatch>& matches) = 0;
    virtual void collectScanningAprilTagIds(std::set<int>& ids) = 0;
    virtual void computeTrackedAprilTags(std::vector<TrackedAprilTag>& out, float mergeDistance) = 0;
    virtual void analyzePrincipalPlanes() = 0;
    virtual int trackingState() const = 0;
    virtual int packFusedDepthTextures(engine::GLSceneHelpers* helpers, bool deleteIntermediate) = 0;
    virtual int ensureWeightTextures(engine::GLSceneHelpers* helpers) = 0;
    virtual void resolveExternalKeyFramePoses() = 0;
    virtual void releaseQuinceGlObjects() = 0;
    // The key frames into a GPU volume integrator (required) and, when
    // given, a processor one; mustBeTrue false is an internal error. The
    // debug image, when given, ends holding the last key frame's depth >> 4.
    virtual void denseVoxelizeQuinces(GpuVolumeIntegrator* gpu, BufferAllocator* allocator,
                                      CpuVolumeIntegrator* cpu, ThreadPool* pool, bool mustBeTrue,
                                      CVD::Image<unsigned char>* debug) = 0;
    virtual void keepFramePyramids() = 0;

    // Stores the flag under its mutex, then calls the callback (under its own
    // mutex, the first released) with the value, also when it did not change.
    void setSceneModified(bool modified);
    bool isSceneModified() const;
    // Registering replaces the previous listener. The owner tag lets a
    // listener's owner remove its own without removing a later owner's.
    void setModifiedCallback(std::function<void(bool)> callback, const void* owner = nullptr);
    void clearModifiedCallback(const void* owner);

    TrackingMode trackingMode() const { return static_cast<TrackingMode>(modeWord.mode); }
    std::int32_t pendingRequest() const { return modeWord.request; }
    void postRequest(EngineRequest request) { modeWord.request = static_cast<std::int32_t>(request); }
    void setModeAndClearRequest(TrackingMode newMode) { modeWord = ModeAndRequest{static_cast<std::int32_t>(newMode), 0}; }
    engine::EngineScene& scene() { return *scene_; }
    const engine::EngineScene& scene() const { return *scene_; }

    UiFrameSettings frameSettings;
    std::vector<PoseGraphRecord> poseGraphRecords;
    ModeAndRequest modeWord;
    std::int32_t trackingStatus = 0;
    std::int32_t motionUnsteady = 0;

protected:
    std::unique_ptr<engine::EngineScene> scene_;

public:
    std::unique_ptr<RawFrameRecorder> rawRecorder;
    std::string rawRecorderFileName;
    bool visionGyroEnabled = true;
    std::int32_t sceneDisplayState = 1;
    std::int32_t graphDistance = 0;
    bool resumePrepared = false;
    std::int32_t framesSinceResume = 0;
    std::int32_t resumeQuinceIndex = 0;
    TooN::SE3<double> volumePose;
    std::int32_t volumeSize = 0;
    std::int32_t volumeResolution = 256;
    bool estimatePlaneDuringTracking = false;
    // Screen rotation (degrees) of the live view when the scan ended.
    float viewRotation = 0.0f;
    // Whether the live overlay lays the key frames' fusion quality over the
    // frame while tracking.
    bool qualityDisplay = true;

private:
    bool sceneModified_ = false;
    mutable std::mutex sceneModifiedMutex_;
    std::mutex modifiedCallbackMutex_;
    std::function<void(bool)> modifiedCallback_;
    const void* modifiedCallbackOwner_ = nullptr;

public:
    FrameTimeStats frameTimeStats;
};

class TarnOperator : public TarnOperatorUI {
public:
    // The scene and the tracking parts come from the installed makers.
    TarnOperator();
    TarnOperator(std::unique_ptr<engine::EngineScene> scene, std::unique_ptr<engine::TrackingParts> parts);
    ~TarnOperator() override;

    // --- slots 1 to 28
    int numQuinces() const override;
    bool hasAppendix() const override;
    bool hasQuincesAfterMark() const override;
    bool hasQuincesAfterAppendStart() const override;
    int setMarkToEnd() override;
    void setVisionGyroEnabled(bool enabled) override;
    bool hasQuinces() const override;
    void clearScene() override;
    bool loadScene(std::istream& in, BufferAllocator* allocator, HVCalibration* calibration, ProgressHandler* progress,
                   void* passThrough, int option) override;
    const TargetFitMetaData* targetFitMetaData() const override { return &targetFitMetaData_; }
    void* sceneMeshRecord() override;
    void loadControlTargetsFile(const std::string& text, float unitFactor, const char* label) override;
    void loadScaleBarDefinitions(const std::string& text) override;
    int obtainClosestChessCorner(int kfIndex, float x, float y, float radius, TargetObservation& out) override;
    void excludeQuinceFromControlTarget(int targetIndex, int kfIndex) override;
    void clearControlTargetMatches() override;
    void resetControlTargetFit(bool resetTransform) override;
    bool fitControlTargets(bool leftHanded, bool useAprilTags, bool associateScanningTags,
                           std::vector<ControlTargetMatch>& matches) override;
    void collectScanningAprilTagIds(std::set<int>& ids) override;
    void computeTrackedAprilTags(std::vector<TrackedAprilTag>& out, float mergeDistance) override;
    void analyzePrincipalPlanes() override;
    int trackingState() const override;
    int packFusedDepthTextures(engine::GLSceneHelpers* helpers, bool deleteIntermediate) override;
    int ensureWeightTextures(engine::GLSceneHelpers* helpers) override;
    // Every key frame's half-size depth image from its fused depth on the
    // GPU (the scan end's read-back); returns the flushed deletions.
    int readBackHalfSizeFusedDepth(engine::GLSceneHelpers* helpers);
    void resolveExternalKeyFramePoses() override;
    void releaseQuinceGlObjects() override;
    void denseVoxelizeQuinces(GpuVolumeIntegrator* gpu, BufferAllocator* allocator,
                              CpuVolumeIntegrator* cpu, ThreadPool* pool, bool mustBeTrue,
                              CVD::Image<unsigned char>* debug) override;
    void keepFramePyramids() override;

    // --- slots 29 to 36
    virtual int relocFrameCount() const { return relocFrameCounter; }
    virtual bool isResumePrepared() const { return resumePrepared; }
    virtual bool newQuinceFlag() const { return newQuinceCreated; }
    virtual void setNewQuinceFlag(bool value) { newQuinceCreated = value; }
    virtual void setChessCornerTargetAssociation(int ctIndex, int kfIndex, int ccIndex);
    // Each key frame's GPU depth, with the second source's depth preferred
    // where it has some, into the processor integrator.
    virtual void integrateKeyFramesIntoVolume(int unused, engine::KeyFrameDepthSource& secondDepth,
                                              BufferAllocator* allocator, CpuVolumeIntegrator* cpu,
                                              ThreadPool* pool, bool mustBeTrue, CVD::Image<unsigned char>* debug);
    // Both return the count of GL objects the pass frame's flush deleted.
    virtual int applyQtsFilter(float threshold);
    virtual int applySelectionCropping();

    // --- selection masks and the depth read-back (SelectionAndFilter.cpp);
    // engine thread, with its GL context current and the scene held busy.
    // viewPose: scene to the selecting view's camera; rect: y min, y max,
    // x min, x max after the projection's division by w; value 1 selects,
    // 0 deselects.
    void changeSelectionMask(const TooN::SIM3<double>& viewPose, const TooN::Matrix<4, 4, float>& projection,
                             CVD::ImageRef imageSize, const std::array<float, 4>& rect, int value);
    void invertSelectionMask();
    void resetSelectionMask();
    void freeSelectionMask();
    // The quality filter's inputs on the GPU before its preview is drawn.
    void prepareQualityFilter();
    void updateDepthDataFromGpuAndRemoveEmptyForAllQuinces(bool removeEmpty);
    float qualityThresholdForSlider(float sliderValue);
    static float qualityThresholdForSlider(float sliderValue, bool scaleKnown, float scale);
    // The engine threshold of the view's quality slider: its square, scaled
    // by the scene's weight scale once that is known.
    float qualityThresholdFromSlider(float sliderValue) { return qualityThresholdForSlider(sliderValue); }

    // --- accessors
    int indexOfQuince(const Quince* quince) const;
    bool hasControlTargetTransform() const;
    bool hasPickedPlanes() const;
    bool haveAprilTagsFromScanning() const;
    int quinceCountLevel100() const;
    static int levelForValue(int value);
    int quinceCountLevel150() const;
    int quinceCountLevel40() const;
    TooN::SIM3<double> volumeCentrePose() const;
    // The volume box (corner at the origin, edges along the axes) into the scene.
    TooN::SIM3<double> volumeBoxToScene() const;
    // Mean of the key frames' closeness values (StairCase.cpp); 0 without
    // key frames.
    float meanQuinceCloseness() const;
    void resetUserCoordinateSystem();
    // Fits a plane to the samples (scene coordinates) into the user frame's
    // primary or secondary constraint; false when no plane fits. A secondary
    // without primary, or on the primary's axis, is an internal error.
    bool fitUserCoordinatePlane(const std::vector<TooN::Vector<3, float>>& samples, int axis, bool primary,
                                std::vector<TooN::Vector<3, float>>& inliers);

    // --- stair-case capture (StairCase.cpp). The landing target and the
    // minimum range live in the scene model: an engine on a stand-in scene
    // has neither (0 and -1) and refuses to set them. Setters return whether
    // the value was taken.
    int stairCaseStatus() const;
    int stairCaseTargetLandings() const;
    // 0 or less makes the scan an ordinary one; false only without a scene.
    bool setStairCaseTargetLandings(int landings);
    int stairCaseMinRange() const;
    // A negative range switches the limit off (-1).
    bool setStairCaseMinRange(int millimetres);
    std::vector<int> stairCaseClusterPlaneCounts() const;
    StairCaseSnapshot stairCaseSnapshot() const;

    // --- per-frame step
    // The frame is not const: its processing buffers are prepared in place.
    bool processFrame(ProcessedRGBDImage& frame, engine::OverlayAndFusion* overlay, FrameAnalysisStats* stats,
                      void* debug);
    bool processFrameIdle(const ProcessedRGBDImage& frame, const CVD::BasicImage<unsigned short>& depth,
                          engine::OverlayAndFusion* overlay, FrameAnalysisStats& stats);
    bool processFrameWithoutDepth(const ProcessedRGBDImage& frame, engine::OverlayAndFusion* overlay,
                                  FrameAnalysisStats& stats);
    void finishScanning();
    void runBackupTracker(const ProcessedRGBDImage& frameCopy, ThreadPool* pool);
    void setAprilTagScanning(bool on, const std::int32_t params[2]);

    // Handlers and steps that come with the live-tracking and live-frames work.
    bool processFrameTracking(const ProcessedRGBDImage& frame, engine::OverlayAndFusion* overlay,
                              FrameAnalysisStats& stats, bool& handBackupTrackerPose);
    bool processFrameRelocalize(const ProcessedRGBDImage& frame, engine::OverlayAndFusion* overlay,
                                FrameAnalysisStats& stats);
    bool processFrameResume(const ProcessedRGBDImage& frame, engine::OverlayAndFusion* overlay,
                            FrameAnalysisStats& stats);
    // Shortly after tracking was lost, tracks the frame from where the
    // camera would be had it carried on as it moved before the loss. True
    // when the tracking step accepted the frame (tracking resumes with the
    // next frame); otherwise the engine's state is as before the attempt.
    // Remembers where tracking was lost, when the tracking step of the last
    // frame lost it, for trackWhereLost.
    void noteWhereLost();
    // How far the alignment leaves a frame's pose, `aligned`, once moved off
    // it along the way its alignment against the key frame `keyFrameIndex`
    // of trackingQuinces fixes least (mm, rotations weighed by kLeverMm);
    // the whole move where it no longer aligns.
    double weakestModeLeft(const TooN::SIM3<double>& aligned, std::size_t keyFrameIndex,
                           const FrameAnalysisStats& stats);
    bool trackWhereLost(const ProcessedRGBDImage& frame, engine::OverlayAndFusion* overlay, FrameAnalysisStats& stats,
                        bool& handBackupTrackerPose);
    // Appends the frame to the raw recording (the recorder is made on the
    // first frame) and shows an equalised grey preview with a depth mask.
    bool processFrameRawRecording(const ProcessedRGBDImage& frame, engine::OverlayAndFusion* overlay);
    // False when the frame's external pose source gave no pose: nothing was
    // changed and request 4 stays pending.
    bool startNewModel(const ProcessedRGBDImage& frame, engine::OverlayAndFusion* overlay, FrameAnalysisStats& stats);
    void prepareQuincesForResume();
    void restartBackupTracker();
    // The backup tracker takes the current pose and its key frame is filled
    // from this frame.
    void handBackupTrackerKeyFrame(const ProcessedRGBDImage& frame, const FrameAnalysisStats& stats);
    void estimateCentrePlane(const CVD::BasicImage<unsigned short>& depth, bool pick, std::int32_t* pickStatus,
                             engine::OverlayAndFusion* overlay);
    void runAprilTagScanningStep(const ProcessedRGBDImage& frame, bool newQuinceAdded);
    bool submitAprilTagJob(const ProcessedRGBDImage& frame, bool onNewQuince);
    // Stores the tags of a finished job in its key frame, found by the key
    // frame's identifier; a job whose key frame left the scene is dropped.
    void applyAprilTagJobResult(const AprilTagJobResult& result, const std::array<std::uint8_t, 16>& keyFrameId);

    // --- live tracking (TrackingMode.cpp, NewModel.cpp, Relocalisation.cpp)
    bool createQuince(const ProcessedRGBDImage& frame, const FrameAnalysisStats& stats, Quince* neighbour,
                      engine::OverlayAndFusion* overlay);
    void updateRelocFrame(const ProcessedRGBDImage& frame, const FrameAnalysisStats& stats,
                          engine::OverlayAndFusion* overlay);
    void fillQuinceFromFrame(const ProcessedRGBDImage& frame, const FrameAnalysisStats& stats, Quince& quince);
    TooN::SIM3<double> predictRotation(const ProcessedRGBDImage& frame, const FrameAnalysisStats& stats);
    TooN::SIM3<double> estimateVisionGyroRotation();
    void restartTrackingAfterRelocalisation(const ProcessedRGBDImage& frame, engine::OverlayAndFusion* overlay);
    void startAppend();
    // The live-tracking parts (aligner, relocaliser, vision gyro) and the
    // per-scan bookkeeping of the tracking modes; made on first use.
    engine::LiveTracking& live();

    // --- scene reset and loading
    void resetScene(bool releaseGl);
    void invalidateGeometryCaches();
    // Grows [min, max] by the scan's coarse key-frame points under transform
    // (tracking/engine/CoarseScenePoints.h).
    void collectCoarseScenePoints(TooN::Vector<3, float>& min, TooN::Vector<3, float>& max,
                                  const TooN::SE3<double>& transform);
    // The bounds (minimum x, y, z, then maximum) of every key frame's coarse
    // points (level-4 depth of 20 mm or more) under (rotation, translation);
    // the empty box (1e10 ..., -1e10 ...) for a scene without such points.
    void sceneBoundingBox(float box[6], const TooN::Matrix<3, 3, double>& rotation,
                          const TooN::Vector<3, double>& translation);
    // Principal-frame coordinates to scene coordinates, from the latest
    // principal-plane analysis (identity before any).
    TooN::SIM3<double> principalFrame() const;
    void ensureSceneHelpers();
    void releasePyramidGpuObjects();
    void collectNeighbourKeyFrames(Quince* start, int rings, std::vector<std::pair<int, Quince*>>& out);

    // --- photographs and high-resolution shots
    void loadPhotoFile(JPEGBlob& photo, JPEGBlob* thumbnail);
    bool storePhotoJpeg();
    bool pickAnnotationFromFrame(const ProcessedRGBDImage& frame, const CVD::BasicImage<unsigned short>& depth);
    bool addPhotoAnnotationAtCentre(const JPEGBlob& photo, bool fromFrame, const CVD::BasicImage<unsigned short>& depth);
    bool addHiResShotFromFrame(const ProcessedRGBDImage& frame, const CVD::BasicImage<unsigned short>& depth);
    bool addHiResShotFromPhoto();

    // --- scan-end AprilTag clean-up
    void processScanningAprilTags();

    // --- post-processing (PostProcessing.cpp). Engine thread, GL context current.
    // Optimises a captured scan once: false (with a log line) when the scene
    // cannot be processed (no key frames, all held, or the dense alignment of
    // the coarse solve not installed) or when the cancel flag stopped it (the
    // start poses are then back); a processed scene passes unchanged (true).
    // Progress: pose 40 %, depth 45 %, colour 15 %.
    bool postProcessScene(int mode, bool loopClosure, bool aprilTagTargets, bool scaleBars, bool colourLeveling,
                          int orientationConstraintsMode, bool fixedBase, bool hardOrSoft, ProgressHandler* progress,
                          const CancelFlag* cancel);
    bool runPostProcessing(const PostProcessingRequest& request, ProgressHandler* progress, const CancelFlag* cancel);
    // The pose-graph pass the bridge runs before post-processing when loop
    // closure, hard or soft targeting or plane constraints are asked for: 5
    // iterations over the rebuilt neighbour graph, poses adopted. A processed
    // scene is left alone; false when nothing could move.
    bool runPoseGraphPreStage(bool hardOrSoft, bool loopClosure, bool planes);
    // One diagnostic step: the point-neighbour graph with the debug values,
    // the neighbour graph, then one pose-graph iteration whose relative-pose
    // residuals go to the log per key frame (", avg RMS: ") and over all
    // ("==> MEDIAN RMS: "). The poses proper do not change.
    void runDebugOptimisationStep();
    // Copies every key frame's optimised pose into its pose (and inverse),
    // recomputes the corrections in `results` (start pose -> new pose) and
    // moves each hi-res shot with the key frame that best sees its centre.
    void adoptOptimizedPoses(std::vector<PoseState>& results);
    // The AprilTag loop-closure records: one per tag whose pose record two
    // key frames at least 5 hops apart hold (tag, both key frames, weight).
    void buildAprilTagLoopClosureObservations(int reserved);
    void clearAprilTagLoopClosureObservations();
    // Every key frame's AprilTag pose records: emptied; rebuilt from a fresh
    // detection (detect) or from the tags seen while scanning.
    void clearAprilTagPoseRecords();
    void buildAprilTagPoseRecords(bool detect);
    // Whether any key frame holds an AprilTag pose record.
    bool hasAprilTagPoseRecords() const;

    // --- control targets (ControlTargets.cpp)
    static void parseTargets(const std::string& text, std::vector<ControlTarget>& targets,
                             std::vector<ControlTargetDistance>& distances,
                             std::vector<NamedControlTargetDistance>* named);
    void associateAprilTagsWithControlTargets();
    void associateScanningAprilTagsWithControlTargets();
    void presetAprilTagAsActiveInAllQuinces();
    // The key frames in scene order.
    std::vector<Quince*> keyFrameList();
    // The scene model behind the engine's scene; an internal error for a
    // stand-in scene.
    Scene& sceneModel();

    engine::TrackingParts& trackingParts() { return *parts_; }
    // The engine's scene-modified flag is per engine; the scan-history text
    // and the scene log are emptied with every reset.
    SceneBusyState& busyState() { return busyState_; }

    // The live overlay's warning vignette: 0 unless tracking; else the
    // smoothed image motion (halved, at most 1) times the smoothed tracking
    // quality, within [0, 1]. The overlay's plane highlight reads
    // centrePlane and its guidance image is lastTrackedColour (the resume
    // key frame's colour while resuming).
    float warningLevel() const;

    // --- state
    float pixelMovementSmoothed = 0.0f;
    float pixelMovementRaw = 0.0f;
    float trackingQuality = 0.5f;
    CVD::Image<CVD::Rgb<unsigned char>> lastTrackedColour;
    bool backupTrackerEngaged = false;
    bool newQuinceCreated = false;
    bool resumeOption = false;
    TooN::SIM3<double> currentPose;
    TooN::SIM3<double> frameMotion;
    // The motion of the frame before the last one: the pose-jump rule's
    // second yardstick, reset with frameMotion.
    TooN::SIM3<double> motionBeforeLast;
    std::int32_t relocFrameCounter = 0;
    float frameScale = 0.0f;
    ControlTargetList controlTargets;
    PyramidResources pyramids;
    std::array<double, 3> resumePosition{};
    MotionPredictionData motionPrediction;
    std::vector<Quince*> trackingQuinces;
    std::vector<TooN::SIM3<double>> trackingQuincePoses;
    Quince* referenceQuince = nullptr;
    std::array<float, 4> centrePlane{};
    std::unique_ptr<Quince> scratchQuince;
    CameraHelperCache cameraHelperCache;
    // What the 3D view draws in place of the key frames when present: the
    // coloured point cloud (no chunk: none) and the surface mesh (null: none).
    // Emptied when the scene is reset.
    PointCloudBuffers pointCloud;
    std::unique_ptr<EngineSurfaceMesh> surfaceMesh;
    bool aprilTagScanning = false;
    std::array<std::int32_t, 2> aprilTagScanParams{};
    std::weak_ptr<OrientationSource> externalPoseSource;
    std::string photoPath;
    bool postCaptureFlag = false;
    // What the next save of this scan does: 0 nothing pending, 1 a new scan
    // not saved yet, 2 a scan appended to a loaded one and not saved yet. The
    // live scanning item sets it when a scan ends; a completed save clears it.
    std::uint8_t saveKind = 0;
    std::shared_ptr<engine::GLSceneHelpers> sceneHelpers;
    // Dropped by the geometry-cache invalidation; the detector's owner
    // installs it.
    std::shared_ptr<void> primitiveDetector;
    std::shared_ptr<engine::LiveTracking> liveTracking;

private:
    // The destructor empties the engine without invalidating the design
    // cache: an unchanged scan keeps its cache files.
    void resetSceneImpl(bool releaseGl, bool invalidateDesignCache);
    // One key frame's part of ensureWeightTextures.
    void ensureWeightTexture(int index, engine::GLSceneHelpers& helpers);
    // Gives every key frame the full-size packed depth (and, when asked, the
    // weights) on the GPU that the editing passes change; false when a key
    // frame has no depth to give (SelectionAndFilter.cpp).
    bool ensureEditableDepthOnGpu(bool withWeights, engine::GLSceneHelpers& helpers);
    void invalidateGeometryCachesImpl(bool invalidateDesignCache);
    std::vector<float> quinceClosenessValues() const;

    TargetFitMetaData targetFitMetaData_;
    std::unique_ptr<engine::TrackingParts> parts_;
    SceneBusyState busyState_;
};

// Stream time stamps of a raw driver frame: kind 2 colour, 3 depth, 4 and 5
// the second visible stream; any other kind is an internal error.
std::int64_t streamTimestamp(const cameraDrivers::RawDriverFrame& frame, int kind);
// The frame's auxiliary (corrected) depth when present, else its depth; an
// exceptions::DataNotAvailable when neither is there.
const CVD::Image<unsigned short>& displayDepth(const ProcessedRGBDImage& frame);
// Whether the frame's colour still has to be decoded at the full size of its
// driver format.
bool colourSmallerThanFormat(const ProcessedRGBDImage& frame);
// Low bytes of a 16-bit image, histogram-equalised (an image of one grey
// value stays as it is).
// The AprilTag position file: the tracked tags (merged at mergeDistance) in
// the coordinate system of transformCode, divided by unitDivisor. A file
// that cannot be written throws GSUserException.
void writeAprilTagPositions(TarnOperator& engine, int transformCode, double unitDivisor, bool simpleFormat,
                            const std::string& path, float mergeDistance);
void equaliseLowBytes(const CVD::BasicImage<unsigned short>& in, CVD::Image<unsigned char>& out);
