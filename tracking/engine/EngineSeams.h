#pragma once

// What the engine reaches outside the tracking layer, as small interfaces:
// the live overlay and its GPU transfer object (implemented by the
// live-frames GPU work above render/), the scene-wide GL helpers, the scene
// and its key frames' GPU passes (implemented by the scene model), and the
// tracking parts built beside this engine (relocaliser, backup tracker,
// vision gyro, depth pre-processing, high-resolution colour). The engine links
// none of their libraries; tests hand in recording fakes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <TooN/se3.h>
#include <TooN/sim3.h>

#include "imaging/Image.h"
#include "imaging/PixelTypes.h"

class BasicCameraHelper;
class CameraHelperCache;
class BufferAllocator;
class DepthFilterRenderer;
class FrustumSelectionRenderer;
class FusedLevelBuilder;
class KeyFrameFusionRenderer;
class HiResShot;
class PyramidResources;
class ProcessedRGBDImage;
class Quince;
class Relocalizer;
class ThreadPool;
struct FrameAnalysisStats;
struct GnssData;
struct MotionPredictionData;
class SceneAnnotation;
class TarnOperator;
class Scene;
struct ControlTargetList;
namespace control_targets {
struct PoseGraphStatistics;
}

namespace engine {

// The GPU transfer object of the live overlay: uploads of the current frame.
class AsyncGpuTransferInterface {
public:
    virtual ~AsyncGpuTransferInterface() = default;
    virtual void setCframeMaskForFusion(const CVD::BasicImage<unsigned char>& mask) = 0;
    virtual void setCframeMaskForIdle(const CVD::BasicImage<unsigned char>& mask) = 0;
    virtual void setCframeColor(const CVD::BasicImage<CVD::Rgb<unsigned char>>& colour) = 0;
    // Grey values are the low bytes of the 16-bit pixels.
    virtual void setCframeGreyFromYuv(const CVD::BasicImage<unsigned short>& yuv, int texture) = 0;
    virtual void setCframeGrey(const CVD::BasicImage<unsigned char>& grey, int texture) = 0;
    virtual void setDiscontinuityMask() = 0;
    // The uploads live fusion needs: the depth mesh (half resolution, mm;
    // `flag` 1 marks it ready for fusion), the depth texture, the per-vertex
    // fusion weights, the plane weights, and the discontinuity mask that
    // setDiscontinuityMask uploads. A transfer without them raises an
    // internal error.
    virtual void setCframeDepthVbos(const CVD::BasicImage<unsigned short>& depth, std::uint8_t flag);
    virtual void setCframeDepthTexture(const CVD::BasicImage<unsigned short>& depth);
    virtual void setFusionWeights(const CVD::BasicImage<unsigned char>& weights);
    virtual void setCframePlaneWeights(const CVD::BasicImage<unsigned char>& weights);
    virtual CVD::Image<unsigned char>& discontinuityMask();
    // Fuses the uploaded depth into the live surface at `pose`, with the
    // frame's image motion and its key-frame graph distance; `force`
    // rebuilds the surface from this frame alone.
    virtual void fuseFrameAtPose(const TooN::SIM3<double>& pose, float motion, std::int32_t keyframeDistance,
                                 BasicCameraHelper& camera, bool force);
};

// The live overlay and fusion of one capture view. The GL side implements
// it (gl/engineseam: makeEngineOverlayAndFusion); the engine is handed in
// per call because the capture runner's engine changes between scans.
class OverlayAndFusion {
public:
    virtual ~OverlayAndFusion() = default;
    virtual AsyncGpuTransferInterface& transfer() = 0;
    // The overlay's 8-bit copy of the current frame.
    virtual CVD::Image<unsigned char>& frameImage8() = 0;
    // GL name and size of the current-frame image texture.
    virtual std::int32_t frameTextureName() const = 0;
    virtual CVD::ImageRef frameTextureSize() const = 0;
    virtual void setViewSize(int width, int height) = 0;
    // Paints the engine's live view into the framebuffer of that GL name.
    virtual void drawOverlay(TarnOperator& engine, int framebuffer) = 0;
    virtual void toggleBufferFlags() = 0;
    // Re-fuses the live frame into the engine's key frames that the camera
    // has moved away from; (scale, conflict threshold) of the fusion.
    virtual void fuseMovedKeyframes(TarnOperator& engine, float nearValue, float farValue, ThreadPool* pool) = 0;
    virtual void updateMotionFusion(const TooN::SIM3<double>& frameMotion, float pixelMovementRaw, int graphDistance,
                                    bool motionUnsteady) = 0;
    // The fuse passes of the live frame into a new key frame, for
    // Quince::initialiseFusion when the engine creates a key frame or starts
    // a model. An overlay without them raises an internal error.
    virtual KeyFrameFusionRenderer& keyFrameFusion();
};

// The GL helper object of the scene-wide passes, made in the current context.
class GLSceneHelpers {
public:
    virtual ~GLSceneHelpers() = default;
    virtual void beginLongTermDepthPass() = 0;
    virtual void beginLongTermFboPass() = 0;
    virtual void endLongTermFboPass() = 0;
    // The fusion passes a key frame drives while its textures are packed and
    // its weights generated.
    virtual KeyFrameFusionRenderer& fusionRenderer() = 0;
    // The passes of the quality filter, the cropping and the selection
    // masks, and the per-level textures the depth read-back builds. Helpers
    // without them raise an internal error.
    virtual DepthFilterRenderer& depthFilterRenderer();
    virtual FrustumSelectionRenderer& frustumSelectionRenderer();
    virtual FusedLevelBuilder& fusedLevelBuilder();
};

// The scan the engine holds: key frames and the scene-wide records. Each
// `edit...` call runs `edit` under the record's write access and releases it
// before returning.
class EngineScene {
public:
    virtual ~EngineScene() = default;

    virtual int quinceCount() const = 0;
    virtual Quince& quinceAt(int index) = 0;
    virtual int markIndex() const = 0;
    virtual void setMarkIndex(int index) = 0;
    virtual int appendStartIndex() const = 0;
    // All key frames go; the header returns to its defaults.
    virtual void clear() = 0;
    virtual void setProgramVersion(std::int32_t version) = 0;
    virtual std::int32_t programVersion() const = 0;
    virtual int numberOfPoints(int level) const = 0;
    virtual bool hasControlTargetTransform() const = 0;
    // Identity rotation, zero translation: the transform counts as unset.
    virtual void resetControlTargetTransform() = 0;
    virtual void clearTargetObservationIndices() = 0;
    virtual void loadScaleBarDefinitions(const std::string& text) = 0;
    virtual void* meshRecord() = 0;
    virtual void resetUserCoordinateSystem() = 0;
    // A plane fitted to scene points becomes a constraint of the user frame;
    // a stand-in scene has no user frame and fits nothing.
    virtual bool fitUserCoordinatePlane(const std::vector<TooN::Vector<3, float>>& /*samples*/, int /*axis*/,
                                        bool /*primary*/, std::vector<TooN::Vector<3, float>>& /*inliers*/)
    {
        return false;
    }
    virtual void emptySceneLog() = 0;
    // Empties the design cache files under the design data's write access
    // (the distance maps belong to the key frames being reset).
    virtual void clearDesignCacheFiles() = 0;
    virtual void editHiResShots(const std::function<void(std::vector<HiResShot>&)>& edit) = 0;
    virtual void editAnnotations(const std::function<void(std::vector<std::shared_ptr<SceneAnnotation>>&)>& edit) = 0;
    virtual void editGnssFixes(const std::function<void(std::vector<GnssData>&)>& edit) = 0;
    // Index of the loop-closure candidate around `reference`, -1 when none;
    // `distance` is written when one is found.
    virtual int findLoopClosureCandidate(Quince* reference, float maxAngle, float maxDistance, float& distance) = 0;
    virtual void findAprilTagCorners() = 0;

    // Key-frame GPU passes of the scan end.
    virtual bool hasPendingFusedDepthTexture(int index) = 0;
    virtual void packFusedDepthTexture(int index, GLSceneHelpers& helpers, bool deleteIntermediate) = 0;
    virtual bool hasFusedDepthTexture(int index) = 0;
    virtual bool hasFusionWeightTexture(int index) = 0;
    virtual bool hasWeightTexture(int index) = 0;
    virtual void generateWeightTexture(int index, GLSceneHelpers& helpers) = 0;
    virtual void uploadWeightTexture(int index, const CVD::Image<unsigned char>& weights) = 0;
    virtual const CVD::Image<unsigned char>& halfResolutionWeightImage(int index) = 0;
    virtual const CVD::Image<unsigned char>& fullResolutionWeightImage(int index) = 0;
    // The key frame's half-size depth image from its fused depth on the GPU.
    virtual void readFusedDepthTextureFromGpu(int index, GLSceneHelpers& helpers, CameraHelperCache& cameras) = 0;
    virtual void releaseGlObjects(int index) = 0;
};

// The tracking parts the engine holds beside its own state. Operations that
// only clear state are harmless on parts that are not there yet; every query
// of a missing part raises an internal error.
class TrackingParts {
public:
    virtual ~TrackingParts() = default;

    virtual void clearVisionGyro() = 0;
    virtual void resetBackupTracker() = 0;
    virtual void resetBackupTrackerStep() = 0;
    virtual void submitBackupTrackerStep(const ProcessedRGBDImage& frame, PyramidResources& pyramids,
                                         const TooN::SIM3<double>& pose, const MotionPredictionData& motion,
                                         bool runOnPool, ThreadPool* pool) = 0;
    virtual int relocalizerUsableFrames() = 0;
    // The ring of relocalisation frames, for showing them; null when the
    // parts have none. Readers take its mutex.
    virtual Relocalizer* relocalizer() { return nullptr; }
    virtual int relocalizerSuccessCount() = 0;
    virtual void logRelocalizerStatistics() = 0;
    virtual void resetRelocalizerStatistics() = 0;
    virtual void clearRelocalizer() = 0;
    // The depth pre-processing; fills the first five statistics fields.
    virtual void preprocessDepth(const CVD::BasicImage<unsigned short>& depth, PyramidResources& pyramids,
                                 float frameScale, ThreadPool* pool, BufferAllocator* allocator,
                                 FrameAnalysisStats& stats) = 0;
    virtual bool extractHighResColour(const ProcessedRGBDImage& frame, CVD::Image<CVD::Rgb<unsigned char>>& out,
                                      int parts, ThreadPool* pool) = 0;
};

// Where a new engine gets its scene and tracking parts. By default a new
// engine holds a new Scene; tests install makers of their own. Missing
// tracking parts answer their queries with internal errors.
using EngineSceneMaker = std::function<std::unique_ptr<EngineScene>()>;
using TrackingPartsMaker = std::function<std::unique_ptr<TrackingParts>()>;
void installEngineSceneMaker(EngineSceneMaker maker);
void installTrackingPartsMaker(TrackingPartsMaker maker);
std::unique_ptr<EngineScene> makeEngineScene();
std::unique_ptr<TrackingParts> makeTrackingParts();
// The parts an engine gets when no maker is installed.
std::unique_ptr<TrackingParts> makeUninstalledTrackingParts();

// The scene optimisation's pose-graph run that the control-target fit checks
// its transform with: `iterations` Gauss-Newton steps with the control-target
// term for `transform` over the engine's targets, filling the edge-change
// statistics; false when it could not run. The program installs it
// (scenePoseGraphOptimizer, PostProcessing.h); without one the check fails.
using PoseGraphOptimizer =
    std::function<bool(Scene& scene, const TooN::SE3<double>& transform, int iterations,
                       const ControlTargetList& targets, control_targets::PoseGraphStatistics& stats)>;
void installPoseGraphOptimizer(PoseGraphOptimizer optimizer);

// Makes the scene helper object in the current GL context; installed by the
// GL side. Without one, the scan end and ensureSceneHelpers raise an
// internal error.
using SceneHelpersMaker = std::function<std::shared_ptr<GLSceneHelpers>()>;
void installSceneHelpersMaker(SceneHelpersMaker maker);
std::shared_ptr<GLSceneHelpers> makeSceneHelpers();

} // namespace engine
