#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include "gl/shading/MeshBuffers.h"
#include "imaging/Image.h"
#include "imaging/ImageRef.h"
#include "imaging/PixelTypes.h"
#include "imaging/kernels/ResidualClassification.h"
#include "scene/AlignmentRecords.h"
#include "scene/AprilTagPoseRecord.h"
#include "scene/AlignmentViews.h"
#include "imaging/kernels/ChessCorner.h"
#include "scene/ScanningAprilTag.h"

class BasicCamera;
class BasicCameraHelper;
class BufferAllocator;
class CameraHelperCache;
class DepthFilterRenderer;
class FrustumSelectionRenderer;
class FusedLevelBuilder;
class KeyFrameFusionRenderer;
class PyramidResources;
class SensorProperties;
class ThreadPool;
struct KeyFrameRecord;

// A target observation (chess corner, tag corner) shares the chess-corner record.
using TargetObservation = ChessCorner;

// One AprilTag found after capture in a key frame's colour image (or made by
// projecting a scanning tag): corners and centre in pixels of the image of
// size imageSize (third value 0).
struct AprilTag2DDetection {
    int tagID = -1;
    std::array<TooN::Vector<3, float>, 4> corners{TooN::Zeros, TooN::Zeros, TooN::Zeros, TooN::Zeros};
    TooN::Vector<3, float> center = TooN::Zeros;
    CVD::ImageRef imageSize;
    bool good = false;
    int targetIndex = -1;
    bool isActive = false;
};

class Quince;

// A pixel rectangle of the point optimisation (the region of a key frame
// that one neighbour covers); the default is the empty box.
using IntegerBox = CVD::Aabb2dInt;

// The key frame's record in the scene optimisation. blockIndex -1 holds the
// key frame's pose fixed. The neighbour list (the optimisation edge list) is
// kept sorted by score, highest first; a new entry goes behind entries of
// equal score.
struct QuinceOptimizationState {
    Quince* owner = nullptr;
    int blockIndex = 0;
    TooN::SIM3<double> pose;
    TooN::SIM3<double> referencePose;
    TooN::SIM3<double> previousPose;
    std::vector<std::pair<Quince*, float>> neighbours;
    // The measured relative poses of the pose-graph solve: partner's camera
    // into this key frame's camera, taken when the records were reset. Kept
    // by partner rather than by position because the edge list re-sorts.
    std::vector<std::pair<Quince*, TooN::SIM3<double>>> relativePoses;
    // The key frames the per-pixel refinement warps against, in order; the
    // neighbour-graph builder fills it.
    std::vector<Quince*> pointNeighbours;
    // Box i: the region of this key frame that point neighbour i covers.
    std::vector<IntegerBox> neighbourBoxes;
    // The number of this key frame's brightness unknown in the point passes
    // (-1: none).
    int optimisationIndex = -1;
    // Held fixed by the point passes: a fixed neighbour's terms weigh more
    // and a fixed key frame is not refined itself.
    bool fixed = false;

    void insertNeighbour(Quince* keyFrame, float score);
};

// Gives the list exactly `count` boxes; new ones are empty.
void resizeNeighbourBoxes(std::vector<IntegerBox>& boxes, unsigned count);

// The images the scene optimisation's point passes keep per key frame, all
// on the grid of the working depth image (level 1).
struct QuincePostProcessingImages {
    // Additive depth corrections in millimetres, cleared before the depth
    // passes and added to the depth after them.
    CVD::Image<float> depthCorrection;
    // The mask value marks pixels without depth, or seen as outliers.
    CVD::Image<unsigned char> invalidDepthMask;
    // Per-pixel additive colour levelling (red, green, blue).
    CVD::Image<TooN::Vector<3, short>> colourCorrection;
    CVD::Image<unsigned char> colourLevellingWeight;
    // The mask value marks depth discontinuities (mask) and their
    // surroundings (zone).
    CVD::Image<unsigned char> depthEdgeMask;
    CVD::Image<unsigned char> depthEdgeZone;
    // 0..255 from the colour image, 0xffff at key-colour pixels.
    CVD::Image<unsigned short> luminance;
    // Prepared by the point work item for the warp: component 0 the
    // depth-edge mask, component 1 the pixels to leave out.
    CVD::Image<TooN::Vector<2, unsigned char>> pixelFlags;
    float colourOffset = 0.0f;
    // Set when the key frame carries its own weight image rather than the
    // sensor's.
    bool ownWeightImage = false;
};

inline constexpr unsigned kNoGlName = 0xdeadbeefu;
inline constexpr int kQuinceLevels = 10;

// One key frame of a scan: its pose (world to camera), cameras, captured
// colour and depth, ten-level pyramids for alignment (kept packed after
// creation and unpacked on demand), statistics, detections and the names of
// its GPU objects (created later, on the drawing thread).
class Quince {
public:
    explicit Quince(const TooN::SIM3<double>& pose);
    Quince(const Quince&) = delete;
    Quince& operator=(const Quince&) = delete;
    // Queues every GPU object still named (see QuinceGpu.cpp); needs no context.
    ~Quince();

    // --- pose and small accessors
    void setPose(const TooN::SIM3<double>& pose) { mPose = pose; }
    void setInversePose(const TooN::SIM3<double>& inversePose) { mInversePose = inversePose; }
    // Where the camera stood, in scene coordinates.
    TooN::Vector<3, double> cameraCentre() const { return mInversePose.get_translation(); }
    void setHasIdentityPose(bool value) { mHasIdentityPose = value; }
    void setViewOverlap(float value) { mViewOverlap = value; }
    void setSelectedForTracking() { mSelectedForTracking = true; }
    void clearSelectedForTracking() { mSelectedForTracking = false; }
    unsigned distanceTexture() const { return mDistanceTexnum; }
    static bool isIdentityPose(const TooN::SIM3<double>& pose);

    CVD::ImageRef normalImageSize(int level) const;
    CVD::ImageRef packedDgmSize(int level) const;
    CVD::ImageRef packedGgSize(int level) const;
    int coarseLevel() const;
    bool hasScanningAprilTag(int tagId, std::uint8_t mapSelector) const;
    bool depthAtWorldPoint(const TooN::Vector<3, double>& worldPoint, float& depth,
                           TooN::Vector<3, double>& cameraPoint) const;

    // --- pyramids (packed and unpacked forms)
    // The packing runs in `parts` stripes on `pool` (null: on this thread).
    void buildPackedPyramids(int parts = 1, ThreadPool* pool = nullptr);
    // The same for one level.
    void buildPackedLevel(int level, int parts = 1, ThreadPool* pool = nullptr);
    void unpackPyramidLevels();
    // Only the depth of one packed level, for readers of that level alone.
    void unpackDepthLevel(int level);
    void releasePyramidLevels(int keepLevel);
    void releaseAllPyramidLevels() { releasePyramidLevels(-1); }
    void releasePackedPyramids();
    // The packed depth and grey of one level (a level its owner makes again).
    void releasePackedLevel(int level);
    // The packed level and the level's mask, which only its derivation and
    // packing read: what a level given back to be derived again later holds.
    void releaseLevelImages(int level);
    void releaseNormalPyramid();
    CVD::Image<unsigned short>& depthImageAtLevel(std::uint8_t level);
    CVD::Image<TooN::Vector<3, signed char>>& normalImageAtLevel(std::uint8_t level);
    int countDepthAtMost(unsigned level, unsigned short value, const CVD::Image<unsigned short>* levelZero);

    // --- alignment support
    // The views borrow this key frame's pyramids, camera helper and sensor
    // (it keeps owning them): valid while it lives and those pyramids are
    // neither rebuilt nor released.
    AlignmentReferenceView alignmentReference() const;
    AlignmentTargetView alignmentTarget() const;
    // Projects a scene point at `level` (source camera for levels 0 and 1,
    // key-frame camera above); true when it lies in front, within the
    // sensor's range and inside [0, size - 1.001).
    bool projectScenePoint(const TooN::Vector<3, double>& point, int level, CVD::ImageRef size, float& u, float& v,
                           float& x, float& y, float& z, bool useReferencePose,
                           const TooN::SIM3<double>* pose = nullptr) const;
    CVD::ImageRef sourceImageSize() const;
    // The camera to project with at a pyramid level: the source camera for
    // levels 0 and 1, the key frame's own (coarse) camera above. Null when
    // the key frame has none yet.
    const BasicCamera* cameraForLevel(int level) const { return level <= 1 ? mSourceCamera.get() : mCamera.get(); }
    QuinceOptimizationState& optimizationState() { return mOptimization; }
    const QuinceOptimizationState& optimizationState() const { return mOptimization; }
    // Inserts without a duplicate test; the list stays sorted by weight.
    void addOptimisationEdge(Quince* keyFrame, float weight) { mOptimization.insertNeighbour(keyFrame, weight); }

    // --- planes and directions
    std::vector<std::array<float, 5>> uniquePlanes(float angleDegrees, float offsetTolerance) const;
    void removeDuplicatePlanes() { mPlanes = uniquePlanes(3.0f, 10.0f); }
    void setDirectionVector(int index, const TooN::Vector<3, float>& direction);
    void clearDirectionVectors();

    // --- normals: levels `firstLevel` (the depth of record) down to the
    // coarsest packed level, zero next to depth edges unless fillHoles.
    void computeNormalPyramid(std::shared_ptr<BasicCameraHelper> cameraHelper, std::uint8_t firstLevel,
                              bool fillHoles, BufferAllocator& allocator, ThreadPool* pool);
    // Only level `firstLevel` of it, from the depth of record: the same bytes
    // as computeNormalPyramid makes of that level, without unpacking the
    // pyramids or touching the other levels.
    void computeFirstNormalLevel(const BasicCameraHelper& cameraHelper, std::uint8_t firstLevel, bool fillHoles,
                                 BufferAllocator& allocator, ThreadPool* pool);

    // --- view geometry (see QuinceViewGeometry.cpp)
    bool frustumIntersectsBox(const TooN::SIM3<double>& boxPose, float ex, float ey, float ez) const;
    // Whether the selection quad (four world corners in order) covers part of
    // this key frame's image: its two triangles (0, 1, 2) and (0, 2, 3) in the
    // key frame's camera, clipped at the near plane.
    bool selectionQuadVisible(const std::array<TooN::Vector<3, double>, 4>& worldCorners) const;
    bool intersectsViewFrustum(const TooN::SIM3<double>& otherPose, const BasicCamera& otherCamera,
                               float depth) const;
    // Whether this key frame's view frustum, cut at farDistance, can reach
    // into a view (viewPose: scene to view camera; projection: the view's
    // GL projection). False guarantees that none of its pixels lands in the
    // view image; true may be conservative.
    bool frustumVisibleInView(const TooN::SIM3<double>& viewPose, const TooN::Matrix<4, 4, float>& projection,
                              CVD::ImageRef imageSize, float farDistance) const;
    float viewOverlapWithCamera(const TooN::SIM3<double>& pose, const BasicCamera& camera, BufferAllocator& allocator,
                                bool coarseHalf) const;
    float updateViewOverlap(const TooN::SIM3<double>& pose, const BasicCamera& camera, BufferAllocator& allocator,
                            bool coarseHalf)
    {
        mViewOverlap = viewOverlapWithCamera(pose, camera, allocator, coarseHalf);
        return mViewOverlap;
    }
    float viewOverlapWithFrame(const CVD::Image<unsigned short>& depth, const TooN::SIM3<double>& frameToWorld,
                               const CVD::SubImage<TooN::Vector<2, float>>& unprojection,
                               CVD::Image<unsigned char>& scratch);
    // This key frame is the viewer, `other` supplies the depth.
    void computeViewOverlap(Quince& other, BufferAllocator& allocator, bool withNormals, float maxDepth, float limit,
                            bool storeHere);
    TooN::Vector<3, float>& directionVector(int index);
    void addUserChessCorner(float x, float y);

    // --- targets, AprilTags and chess corners (see QuinceTargets.cpp)
    void detectAprilTags();
    void addProjectedScanningAprilTags();
    void collectAprilTagObservations(bool activeOnly, bool includeScanningTags, const BasicCameraHelper& helper,
                                     BufferAllocator& allocator);
    void collectChessCornerObservations() { mTargetObservations = mChessCorners; }
    void selectCentralAprilTag();
    bool findScanningAprilTag(int tagId, ScanningAprilTag& out) const;
    bool findNearestTargetObservation(const TooN::Vector<3, float>& scenePoint, TargetObservation& out,
                                      float& squaredDistance, bool useReferencePose, float maxDepth) const;
    int findNearestChessCorner(float x, float y, float radius, TargetObservation& out) const;
    std::vector<TargetObservation>& chessCorners() { return mChessCorners; }
    std::vector<TargetObservation>& targetObservations() { return mTargetObservations; }
    void resetTargetMatches();
    void setScanningAprilTag(const ScanningAprilTag& tag) { mScanningAprilTags[tag.tagID] = tag; }
    void clearRefinedAprilTags() { mRefinedAprilTags.clear(); }
    std::vector<TagObservation>& addTagObservation(const TagObservation& observation, bool clear);
    // Re-estimates the scanning tags from this key frame's depth into
    // mRefinedAprilTags (redetect: from a fresh detection in mColor).
    void refineScanningAprilTags(const BasicCameraHelper& helper, bool redetect, BufferAllocator& allocator);
    void detectChessCorners();
    void removeChessCornersInsideAprilTags();
    // Keeps the chess corners that still sit in smooth, consistent depth of
    // mDepth and gives them their camera-frame points from it again (after
    // the depth changed, as post-processing changes it). A key frame without
    // depth or camera keeps its corners as they are.
    void filterChessCorners();
    // The AprilTag pose records: emptied; rebuilt from a fresh detection in
    // the colour image, placed on the depth (detect), or from the valid tags
    // seen while scanning.
    void clearAprilTagPoseRecords() { mAprilTagPoseRecords.clear(); }
    void buildAprilTagPoseRecords(const CameraHelperCache& cameras, bool detect);

    // --- derived images (see QuinceDerivedImages.cpp)
    struct DerivedImageInputs {
        const CVD::Image<unsigned short>* intensity = nullptr;  // array of levelCount
        const CVD::Image<unsigned short>* depth = nullptr;      // array of levelCount
        const CVD::Image<CVD::Rgb<unsigned char>>* colour = nullptr;
        const CVD::Image<unsigned short>* depthOfRecord = nullptr;
        const CVD::Image<unsigned char>* weightImage = nullptr;
        int levelCount = 0;
        // Only the finest level, for a key frame that holds every coarser
        // level and gave the finest back (so as to derive it again for the
        // readers at hand): that level comes out as the whole derivation
        // makes it, while the coarser levels, the AR and coarse depth, the
        // focus depth, the other levels' statistics and the depth and colour
        // of record stay as they are (the inputs must be those they were
        // derived from).
        bool finestLevelOnly = false;
    };
    void buildDerivedImages(const DerivedImageInputs& inputs, const TooN::SIM3<double>& pose,
                            std::shared_ptr<BasicCamera> camera, std::shared_ptr<BasicCameraHelper> sourceCameraHelper,
                            std::shared_ptr<BasicCamera> sourceCamera, const KeyFrameScore& score,
                            BufferAllocator& allocator, std::shared_ptr<SensorProperties> sensorProperties,
                            ThreadPool* pool, const std::string* id = nullptr);
    // Stores level `level` .. `topLevel` of the tracking weights from an
    // image of level `level`'s size and refreshes the weight byte of the
    // packed texels.
    void setWeightPyramid(const CVD::Image<unsigned char>& weights, int level, int topLevel, bool release);

    // --- GPU meshes and textures for drawing (see QuinceGpu.cpp). Everything
    // here runs with a current GL context unless it only releases names.
    void createGlBuffers(BufferAllocator& allocator, int level, ThreadPool* pool);
    bool glBuffersUpToDate(int level) const;
    void releaseMeshBuffers();
    void markForRedraw() { mNeedsRedraw = true; }
    void createRgbTexture();
    void createArMeshBuffers();
    void releaseArMeshBuffers();
    void updateTexturedMesh(BufferAllocator& allocator);
    void releaseTexturedMesh();
    unsigned normalsTexture(int level) const;
    bool hasNormalsTexture(int level) const;
    void releaseNormalsTexture(int level);
    void releaseFusionLevelObjects();
    bool hasDirections() const;
    // Queues every GPU object in the destructor's order; safe without a context.
    void releaseAllGpuObjects();

    // --- fused depth, weights, distance map, selection mask (QuinceTextures.cpp)
    bool initialiseFusion(KeyFrameFusionRenderer& fusionRenderer, const BasicCameraHelper& cameraHelper,
                          bool fuseTwice, bool useDepthRange);
    bool hasPendingFusedDepthTexture() const { return mFusedDepthTexnum != kNoGlName; }
    void packFusedDepthTexture(KeyFrameFusionRenderer& fusionRenderer, bool deletePending);
    void uploadFusedDepthTexture(const CVD::BasicImage<unsigned short>& depth, bool markRedraw);
    unsigned fusedDepthTexture(int level) const;
    bool hasFusedDepthTexture(int level) const;
    void readFusedDepthTextureFromGpu(CVD::BasicImage<unsigned short>& depth, int level) const;
    // The half-size depth image (reallocated when its size differs or its
    // buffer is shared) from the level-1 fused depth; when that level is
    // missing it is built from the packed depth for this read only.
    void readHalfSizeFusedDepthFromGpu(FusedLevelBuilder& fusedLevelBuilder, CameraHelperCache& helpers);
    unsigned weightTexture() const { return mWeightTexnum; }
    bool hasWeightTexture() const { return mWeightTexnum != kNoGlName; }
    void uploadWeightTexture(const CVD::BasicImage<unsigned char>& weights);
    void computeFusionWeights(BufferAllocator& allocator, KeyFrameFusionRenderer& fusionRenderer,
                              bool keepWeightImage, bool removeBackground);
    void readWeightTextureFromGpu(CVD::Image<unsigned char>& weights) const;
    void uploadDistanceMap(const CVD::BasicImage<unsigned short>& distances);
    void releaseDistanceTexture();
    void resetSelectionMask();
    // viewTransform: world to the selection camera; frustumRect: min y, max y,
    // min x, max x in normalised device coordinates.
    void applyFrustumBoolOpToSelectionMask(bool invert, bool select, const TooN::SIM3<double>& viewTransform,
                                           const TooN::Matrix<4, 4, float>& projection, unsigned unprojectionTexture,
                                           const std::array<float, 4>& frustumRect,
                                           FrustumSelectionRenderer& selectionRenderer);
    void cropFusedDepthToSelection(DepthFilterRenderer& depthFilterRenderer);
    void releaseSelectionMask();
    void clearLowWeightFusedDepth(float threshold, DepthFilterRenderer& depthFilterRenderer);
    void applyScale(double factor, PyramidResources& work, BufferAllocator& allocator, ThreadPool* pool);
    bool updateDepthDataFromGpu(FusedLevelBuilder& fusedLevelBuilder, CameraHelperCache& helpers,
                                PyramidResources& work);

    // --- the scan-file record (see QuinceRecord.cpp)
    bool serialize(KeyFrameRecord& record, const std::vector<Quince*>& sceneKeyFrames, bool lowResOnly,
                   bool clearKeyColourDepth) const;
    bool deserialize(const KeyFrameRecord& record);
    void upsampleDepth(CVD::Image<unsigned short>& full) const;
    void detachFromNeighbours();
    void adoptNeighboursOf(Quince* removed);
    // A saved neighbour link as one stored value (index in the low 32 bits,
    // the score's bits in the high 32), as deserialize leaves them in
    // mStoredValues for the scene reader to link up.
    static std::uint64_t packStoredNeighbour(std::int32_t index, float score);
    static std::pair<std::int32_t, float> unpackStoredNeighbour(std::uint64_t value);

    // 1. graph marks, identity and state
    bool mVisited = false;
    std::int32_t mHopCount = 0;
    unsigned mAuxTexnum = kNoGlName;
    std::array<std::uint8_t, 16> mUuid{};
    bool mHasIdentityPose = false;
    std::array<bool, kQuinceLevels> mLevelBuilt{};
    bool mSelectedForTracking = false;
    // The engine's record of the live frame, not part of the scene.
    bool mProvisional = false;
    // The last alignment of the live frame against this key frame, as the
    // tracking step leaves it; the re-fusion of moved key frames reads it.
    // Counts as failed until an alignment ran.
    struct LiveAlignment {
        bool failed = true;
        float breakRatio = 1.0f;    // re-fusion needs at most 0.59
        float outlierRatio = 1.0f;  // and below the sensor's re-fusion limit
    };
    LiveAlignment mLiveAlignment;
    bool mSkipFusion = false;
    // Set for every key frame when a resume is prepared: the key frame
    // belongs to the scan being continued. Apart from the capture side's
    // fusion skip above, and never saved.
    bool mLiveFusion = false;
    float mViewOverlap = 0.0f;
    std::array<float, 2> mOverlapFractions{};
    std::array<float, 3> mOverlapAsViewer{};
    bool mNeedsRedraw = false;
    bool mTexturedMeshDirty = false;
    bool mArMeshDirty = false;
    // 2. scores
    KeyFrameScore mScore;
    KeyFrameScore mInitialScore;
    // 3. GPU bookkeeping
    std::array<std::uint8_t, 5> mChunkCount{};
    // 4. stored flags
    bool mPostProcessed = false;
    bool mFixed = false;
    bool mReferenceFrame = false;
    bool mLowResOnly = false;
    // 5. stored byte blocks
    std::vector<std::uint8_t> mHighResColorJpeg;
    std::vector<std::uint8_t> mExtraBytes;
    // 6. shared components
    std::shared_ptr<BasicCamera> mCamera;
    std::shared_ptr<BasicCameraHelper> mSourceCameraHelper;
    std::shared_ptr<BasicCamera> mSourceCamera;
    std::shared_ptr<SensorProperties> mSensorProperties;
    // 7. pyramids
    std::array<CVD::Image<unsigned short>, kQuinceLevels> mDepthPyramid;
    std::array<CVD::Image<unsigned short>, kQuinceLevels> mIntensityPyramid;
    std::array<CVD::Image<TooN::Vector<2, short>>, kQuinceLevels> mDepthGradientPyramid;
    std::array<CVD::Image<TooN::Vector<2, short>>, kQuinceLevels> mIntensityGradientPyramid;
    std::array<CVD::Image<TooN::Vector<2, unsigned char>>, kQuinceLevels + 1> mMaskPyramid;
    std::array<CVD::Image<unsigned char>, kQuinceLevels> mWeightPyramid;
    CVD::Image<unsigned char> mWeightImage;
    std::array<CVD::Image<PackedDGM>, kQuinceLevels> mPackedDgm;
    std::array<CVD::Image<PackedGG>, kQuinceLevels> mPackedGg;
    std::array<CVD::Image<TooN::Vector<3, signed char>>, kQuinceLevels> mNormalPyramid;
    // 8. single images
    CVD::Image<CVD::Rgb<unsigned char>> mColor;
    CVD::Image<CVD::Rgb<unsigned char>> mHighResColor;
    CVD::Image<unsigned short> mDepth;
    CVD::Image<unsigned short> mFullResDepth;
    CVD::Image<unsigned short> mArDepth;
    CVD::Image<unsigned char> mSensorWeightImage;
    CVD::Image<unsigned short> mCoarseDepth;
    CVD::Image<unsigned short> mCoarseDepthHalf;
    CVD::Image<TooN::Vector<3, float>> mPoints;
    // 9. per-level statistics
    std::array<float, kQuinceLevels> mInvalidFraction;
    std::array<std::int32_t, kQuinceLevels> mInvalidCount{};
    float mMeanDepth = 0.0f;
    float mFocusDepth = 0.0f;
    // How far inside the stair-case close-range limit the camera was when
    // the key frame was made (0..1, 0 outside a stair-case scan). Live
    // capture only: the scan file has no place for it.
    float mCloseness = 0.0f;
    // 10. detections
    std::vector<TargetObservation> mChessCorners;
    std::vector<TargetObservation> mTargetObservations;
    std::map<int, ScanningAprilTag> mScanningAprilTags;
    std::map<int, ScanningAprilTag> mRefinedAprilTags;
    std::map<int, std::vector<TagObservation>> mTagObservations;
    std::map<int, AprilTag2DDetection> mAprilTags2D;
    std::map<int, AprilTagPoseRecord> mAprilTagPoseRecords;
    // 11. high-resolution colour camera
    std::array<float, 9> mHighResIntrinsics{};
    std::array<std::int32_t, 2> mHighResSize{};
    // 12.-16.
    std::string mId = "0";
    struct ExternalPose {
        std::int64_t stamp = 0;
        TooN::SIM3<double> pose;
    };
    std::optional<ExternalPose> mExternalPose;
    std::array<TooN::Vector<3, float>, 12> mDirections;
    TrackerState mTrackerState;
    std::vector<std::uint64_t> mStoredValues;
    std::vector<std::array<float, 5>> mPlanes;
    // 17. pose
    TooN::SIM3<double> mPose;
    TooN::SIM3<double> mInversePose;
    // 18. neighbours
    std::vector<std::pair<Quince*, float>> mNeighbours;
    std::set<Quince*> mNeighbourSet;
    // 19. optimisation record
    QuinceOptimizationState mOptimization;
    // 21. GPU object names
    using LevelNames = std::array<std::array<unsigned, 24>, 5>;
    LevelNames mVboNumbers;
    LevelNames mDiscontMaskVboNumbers;
    LevelNames mDepthVboElementIndices;
    std::array<std::array<std::int32_t, 24>, 5> mIndexCounts;
    unsigned mRgbTexNum = kNoGlName;
    unsigned mColorBlendWeightTexnum = kNoGlName;
    std::uint8_t mArLevel = 3;
    TexturedMesh mTexturedMesh;
    unsigned mArDepthVbo = kNoGlName;
    unsigned mArIndexVbo = kNoGlName;
    std::int32_t mArIndexCount = 0;
    unsigned mFusedDepthTexnum = kNoGlName;
    unsigned mFusedDepthTexnumPacked = kNoGlName;
    unsigned mFusionInfoTexnum = kNoGlName;
    unsigned mWeightTexnum = kNoGlName;
    unsigned mDistanceTexnum = kNoGlName;
    unsigned mSelectionMaskTexnum = kNoGlName;
    unsigned mNormalsTexnum = kNoGlName;
    std::array<unsigned, 5> mFusedDepthLevelTexnums;
    std::array<unsigned, 5> mFusionInfoLevelTexnums;
    std::array<unsigned, 5> mNormalsLevelTexnums;
    // 22.
    std::uint8_t mDataLevel = 1;
    // 23. working images of the scene optimisation's point passes
    QuincePostProcessingImages mPostProcessingImages;
    // The weight image of a working level (1: the key frame's own weight
    // image, above: its weight pyramid); levels outside 1..4 are refused.
    CVD::Image<unsigned char>& weightImageAtLevel(int level);

private:
    void decodeHighResColour();
    void halfSampleFullSizeDepth(CVD::SubImage<unsigned short>& half, BufferAllocator& allocator, int threads,
                                 ThreadPool* pool) const;
    void createColourBlendTexture(const CVD::SubImage<unsigned short>& half, BufferAllocator& allocator, int threads,
                                  ThreadPool* pool);
    void buildMeshLevels(const CVD::SubImage<unsigned short>& half, BufferAllocator& allocator, int level,
                         int threads, ThreadPool* pool);
    void buildMeshLevel(int level, const CVD::SubImage<unsigned short>& depth,
                        const CVD::SubImage<unsigned char>& mask, std::uint32_t maxVertices);
};

// Per key frame, the later key frames whose depth covers its view more than
// the threshold (and at least as much as the reverse): (index, 1.0) and the
// coverage score.
void buildOverlapNeighbourLists(const std::vector<Quince*>& keyFrames,
                                std::vector<std::vector<std::pair<int, float>>>& neighbours,
                                std::vector<std::vector<float>>& scores, BufferAllocator& allocator,
                                float threshold);

// Pixel positions between pyramid levels, pixel centres on integers:
// out = (in + 0.5) * factor - 0.5 with factor 2^-shift.
void levelPixelCoordinates(float x, float y, int shift, float& xOut, float& yOut);
void scalePixelCoordinates(float x, float y, float scaleX, float scaleY, float& xOut, float& yOut);
