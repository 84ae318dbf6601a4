#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <TooN/TooN.h>
#include <TooN/se3.h>
#include <TooN/sim3.h>

#include "imaging/Image.h"
#include "scene/SceneSharedData.h"
#include "geo/UserCoordinateSystem.h"
#include "scene/measure/DimensioningEngine.h"
#include "scene/measure/FillVolume.h"
#include "scene/measure/PrincipalPlaneAnalysis.h"
#include "scene/measure/ScaleBarSet.h"

class BasicCameraHelper;
class BufferAllocator;
class CameraHelperCache;
class ProgressCallback;
struct PoseGraphInputs;
struct PoseGraphChanges;
class PyramidResources;
class Quince;
struct PoseState;
struct SceneAffineTransform;
class SensorProperties;
class ThreadPool;
struct GnssData;

// Point buffers of a whole scan for drawing: CPU-side arrays and the GL
// buffers made from them (-1 = none).
struct ScenePointBuffers {
    std::vector<float> positions;
    std::vector<unsigned char> colours;
    std::vector<float> normals;
    std::vector<float> extras;
    std::int64_t count = 0;
    float scale = 1.0f;
    std::array<int, 4> glBuffers{-1, -1, -1, -1};

    // Queues the GL buffers that exist for deletion and forgets their names.
    void releaseGL();
};

// One plane seen during stair-case capture, in scene coordinates.
struct PlaneObservation {
    TooN::Vector<3, float> normal = TooN::Zeros;
    float offset = 0.0f; // normal . (a point on the plane), millimetres
    TooN::SIM3<double> pose; // scene to camera of the frame that saw it
};

// The plane the engine found in one frame, in that frame's camera.
struct CameraPlane {
    TooN::Vector<3, float> normal = TooN::Zeros;
    float distance = 0.0f; // of the plane from the camera along the normal, millimetres
};

// The label information of a key frame that the scene scales label colours
// by: the key frame's label flags and its 8-bit label image.
struct QuinceLabelMask {
    std::array<bool, 10> flags{};
    const CVD::Image<unsigned char>* image = nullptr;
};
using QuinceLabelSource = std::function<QuinceLabelMask(const Quince&)>;

// Coordinate-system codes of measurements, exports and pose lists.
enum SceneCoordinateCode : int {
    kCoordsUndefined = -1,
    kCoordsGlobal = 0,
    kCoordsGravity = 1,
    kCoordsTargets = 2,
    kCoordsUser = 3,
    kCoordsAsLoaded = 4,
    kCoordsAutoDetected = 5,
    kCoordsDesign = 6,
    kCoordsStatePlane = 7,
};

// The coordinate systems of a scan as its file held them when it was loaded,
// so that the editor can tell whether the user changed them since.
struct SceneCoordsAsLoaded {
    TooN::SE3<double> userPose;
    UserCoordinateAnchor anchor;
    TooN::SE3<double> controlTargetTransform;
    std::int32_t activeCode = kCoordsGlobal;
};

// A scan: the ordered key frames (a key frame's index is its position here),
// the scan-wide header, poses and coordinate systems, the tracking engine's
// candidate lists, the measurement objects of the scan, and the values shared
// with the user interface.
//
// The scene is not locked: the engine serialises structural changes (adding,
// removing, clearing key frames) against readers; only the shared block and
// the user coordinate system carry locks of their own. Members are public
// because the scan-file reader and writer, the tracking engine and the
// renderers read and set them directly.
class Scene {
public:
    Scene();
    // Deletes the key frames the scene still holds (the engine normally
    // clears the scene first, which leaves nothing to delete).
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // --- header and lifecycle
    void resetHeader();
    void clear();

    // --- key-frame list
    unsigned numQuinces() const { return static_cast<unsigned>(mQuinces.size()); }
    int indexOfQuince(const Quince* quince) const;
    bool hasAppendix() const;
    bool hasQuincesAfterAppendStart() const;
    int setMark();
    bool hasQuincesSinceMark() const;
    // Removes the key frames at the given indices (all or none) and keeps the
    // scene's indices pointing at the same key frames.
    void removeFrame(const std::set<int>& indices);
    // Rescales every key frame (its fused depth on the GPU), in order.
    void applyScale(double factor, PyramidResources& work, BufferAllocator& allocator, ThreadPool* threadPool);

    // --- small queries
    bool hasControlTargetTransform() const;
    bool hasUserCoordinateSystem() const { return mUserCoordinateSystem.isActive(); }
    bool hasExportGravity() const;
    TooN::SE3<double> userCoordinateSystemPose() const { return mUserCoordinateSystem.getPose(); }
    void syncUserCoordinateSystem();
    // Written by the scan reader on the engine thread, read by the editor on
    // the GUI thread: both under the record's own mutex.
    SceneCoordsAsLoaded coordsAsLoaded() const;
    // The control-target transform as one piece, for readers on another
    // thread than the engine's fit; the engine's writers go through the setter.
    TooN::SE3<double> controlTargetTransform() const;
    void setControlTargetTransform(const TooN::SE3<double>& transform);
    void setCoordsAsLoaded(const SceneCoordsAsLoaded& record);
    std::int64_t numberOfPoints(int level) const;
    bool allQuincesHaveFlag() const;
    static std::uint8_t minQuinceLevel(const std::vector<Quince*>& keyFrames);
    // Needs a label source (setLabelSource): key frames carry no labels yet.
    float maxQuinceMaskValue();
    void setLabelSource(QuinceLabelSource source) { mLabelSource = std::move(source); }
    bool gnssFixForHiResShot(int shot, GnssData& out);

    // --- tracking key-frame selection (SceneSelection.cpp)
    bool selectTrackingQuinces(const TooN::SIM3<double>& pose, const BasicCameraHelper& cameraHelper,
                               const CVD::Image<unsigned short>& currentDepth, const SensorProperties& sensor,
                               Quince* referenceQuince, Quince* currentQuince, std::vector<Quince*>& selected,
                               BufferAllocator& allocator, ThreadPool* threadPool, int maxCount, int* hopsOut,
                               bool* secondUsableOut);
    void computeQuinceOverlaps(const TooN::SIM3<double>& cameraToWorld, const BasicCameraHelper& cameraHelper,
                               const CVD::Image<unsigned short>& currentDepth, const SensorProperties& sensor,
                               Quince* referenceQuince, std::vector<Quince*>& candidates, BufferAllocator& allocator,
                               ThreadPool* threadPool, int maxCount);
    void findNearestQuinces(const TooN::Vector<3, double>& position, int maxCount, std::vector<Quince*>& out,
                            float radius);

    // --- neighbour graph (SceneGraph.cpp)
    int buildNeighbourGraph(const CameraHelperCache& cameraHelpers, BufferAllocator& allocator,
                            ThreadPool* threadPool);
    int findOverlappingQuinces(Quince& quince, float minOverlap, float minSecond, float pairParameter,
                               bool countNearMisses, bool useReverse, bool pairFlag, std::vector<Quince*>& out,
                               BufferAllocator& allocator, ThreadPool* threadPool);
    bool collectQuincesBeyondHops(int minHops, Quince& start, std::vector<Quince*>& out);
    Quince* findLoopClosureQuince(Quince* start, int minHops, float maxDistance, float* distanceOut);
    void clearVisited();

    // --- scene optimisation support (SceneGraph.cpp, KeyFrameNeighbourGraph.cpp, ScenePoses.cpp)
    // Every key frame reachable from the first over the optimisation edge
    // lists (both directions); true without key frames.
    bool isKeyFrameGraphConnected(int startDepth);
    // Rebuilds every key frame's optimisation edge list and point-neighbour
    // list from the view overlaps among `keyFrames` (see the definition for
    // the meaning of each value). Fewer than 8 key frames: nothing changes.
    void buildKeyFrameNeighbourGraph(const std::vector<Quince*>& keyFrames, bool bothDirections, bool qualityFilter,
                                     float range, float minOverlap, int maxNeighbours, int reservedA,
                                     float reservedB, bool tolerateIsolated, float secondPassRadius, int reservedC,
                                     BufferAllocator& allocator);
    // Solves the damped normal equations (6 unknowns per key frame whose
    // block index is not -1: translation, then rotation times rotationScale)
    // and applies the step to those key frames' poses. A system that stays
    // singular after damping, or a step that is not finite, changes no pose:
    // error line and false.
    bool applyPoseGraphStep(double damping, bool withoutDamping, const double* rotationScale,
                            TooN::Matrix<TooN::Dynamic, TooN::Dynamic, double>& normalMatrix,
                            const TooN::Vector<TooN::Dynamic, double>& rightHandSide, int dampedCount);
    // Makes key frame `index` the origin (identity pose, reference flag) and
    // re-expresses all other poses relative to it; a negative index or one
    // past the list changes nothing.
    void rebaseToKeyFrame(int index, SceneAffineTransform* transform);
    void fillPoseStates(std::vector<PoseState>& states) const;
    void computePoseCorrections(std::vector<PoseState>& states) const;
    // For every key frame without measured relative poses (every key frame
    // when `all`): both optimisation poses = the current pose, the edge list
    // = the outgoing neighbour list, and one measured relative pose per edge.
    void resetOptimizationPoses(bool all);
    // The pose-graph solve of the scene optimisation (defined with the
    // optimisation stages, scene/optimisation/PoseGraphSolve.cpp, which
    // documents the terms). Moves only the key frames' optimised poses.
    bool optimizePoseGraph(const PoseGraphInputs& inputs, const TooN::SE3<double>& referencePose,
                           bool useControlTargets, bool useAprilTagLoopClosure, bool useRelativePoseTerms,
                           bool useDenseTerms, bool usePlanes, ProgressCallback* progress, int iterations,
                           std::vector<PoseState>* results = nullptr, PoseGraphChanges* stats = nullptr);

    // --- coordinates, pose lists and scale bars (SceneCoordinates.cpp)
    TooN::SE3<double> getCoordinateTransform(int code);
    int coordinateCodeOfPose(const TooN::SE3<double>& pose) const;
    void writePoseList(int code, bool keyFrames, double scale, const std::string& prefix, std::ostream& stream);
    void loadScaleBarDefinitions(const std::string& text);
    static brunson::ScaleBarSet defaultScaleBars();

    // --- picking (ScenePicking.cpp)
    // The scene point of pixel (x, y) of the key frame's working depth image,
    // from its bilinearly sampled depth, camera and pose. False for another
    // index, a negative or not-a-number position, or a pixel without depth;
    // `out` is then left as it was.
    bool unprojectQuincePixel(int keyFrameIndex, float x, float y, TooN::Vector<3, float>& out) const;

    // --- targets (SceneTargets.cpp)
    void detectAprilTags(ProgressCallback* progress, bool addProjected);
    int detectChessCorners(bool dropCornersOnTags, ProgressCallback* progress);
    void clusterChessCorners(int minClusterSize);
    bool addChessCorner(float x, float y, int index);
    void collectAprilTagObservations(bool a, bool b, const CameraHelperCache& cameraHelpers,
                                     BufferAllocator& allocator);
    void collectChessCornerObservations();
    void clearTargetAssociations();
    void findAprilTagCorner();

    // --- stair-case planes (ScenePlanes.cpp)
    void addPlaneObservation(const CameraPlane& plane, const TooN::SIM3<double>& pose,
                             const TooN::Vector<3, float>& gravity);

    // Members in declaration order.
    std::vector<Quince*> mQuinces;
    std::vector<std::vector<std::uint8_t>> mExtraRecords;
    std::int64_t mCreationTime = 0;
    std::uint8_t mIsNewScene = 1;
    std::uint8_t mIsProcessed = 0;
    std::uint8_t mBaseProcessed = 0;
    std::uint8_t mFrameFlagC = 0;
    double mMinCameraDistance = 0.0;
    std::int32_t mAppendStartIndex = 0;
    std::int32_t mMarkIndex = 0;
    std::uint8_t mChessCornersDetected = 0;
    std::uint8_t mAprilTagsDetected = 0;
    std::int32_t mBaseQuinceCount = 0;
    std::string mName = "Scene";
    ScenePointBuffers mPointBuffers;
    TooN::Vector<3, float> mExportGravity = TooN::Zeros;
    TooN::SE3<double> mSavedPoseA;
    TooN::Vector<3, double> mSavedPoint = TooN::Zeros;
    std::int32_t mSavedIndex = -1;
    std::uint8_t mSavedFlag = 0;
    TooN::SE3<double> mSavedPoseB;
    std::int32_t mSavedCoordinateCode = 0;
    TooN::SE3<double> mControlTargetTransform;
    mutable std::mutex mControlTargetMutex;
    PrincipalPlaneAnalysis mPrincipalPlanes;
    UserCoordinateSystem mUserCoordinateSystem;
    mutable std::mutex mCoordsAsLoadedMutex;
    SceneCoordsAsLoaded mCoordsAsLoaded;
    DimensioningEngine mDimensioning;
    FillVolume mFillVolume;
    std::uint8_t mMaskRangeKnown = 0;
    float mMaxMaskValue = 0.0f;
    brunson::ScaleBarSet mScaleBars;
    std::vector<std::vector<std::uint8_t>> mStoredList;
    std::int32_t mStoredIndex = -1;
    float mStoredValue = 0.0f;
    std::vector<std::int32_t> mBadFrames;
    std::vector<Quince*> mUnselectedQuinces;
    std::array<std::vector<Quince*>, 4> mOverlapWorkLists;
    std::vector<Quince*> mNearestScratch;
    std::vector<std::vector<std::uint8_t>> mSpareList;
    SceneSharedData mShared;
    std::vector<std::vector<PlaneObservation>> mPlaneClusters;
    std::int32_t mTargetLandings = 0;
    // The stair-case minimum range in millimetres, -1 when off; a setting of
    // the running capture, not saved with the scan.
    std::int32_t mStairCaseMinRange = -1;
    // The weight scale of the quality-filter slider: known once set from the
    // key frames' largest weight value w as min((w + 1) / 255, 1).
    bool mWeightScaleKnown = false;
    float mWeightScale = 1.0f;
    // Sets the weight scale from the key frames' largest weight value, once
    // (SceneWeightScale.cpp); later calls keep the value.
    void ensureWeightScale();
    // The scan-file format code the scene was loaded from; -1 for a scene
    // not loaded from a file.
    std::int32_t mSerializationFormat = -1;
    int serializationFormat() const { return mSerializationFormat; }

private:
    QuinceLabelSource mLabelSource;
};

// The key frame that sees a world point best (nearest, closest to its image
// centre), or null when none sees it.
Quince* findBestQuinceForPoint(const std::vector<Quince*>& keyFrames, const TooN::Vector<3, double>& point);
