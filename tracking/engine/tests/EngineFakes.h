/*
 * Lets tests drive a TarnOperator without a camera, a stored scene or real GL passes.
 * EngineUnderTest hands a FakeScene and a FakeParts to a new engine and keeps plain pointers to
 * them, while a FakeOverlay is passed to the frame step by the test itself. Calls are appended as
 * short strings to a list in each fake, so their order can be compared within one fake but not
 * between two; FakeHelpers writes to a list its creator supplies instead. Public fields set the
 * answers beforehand and show the effects afterwards.
 */
#pragma once

// Recording stand-ins for what the engine reaches through its interfaces: a
// scene of real key frames in memory, tracking parts that record calls and
// answer with set values, an overlay and scene GL helpers that record calls.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "imaging/io/HiResShot.h"
#include "scene/Quince.h"
#include "tracking/engine/EngineSeams.h"
#include "tracking/engine/TarnOperator.h"
#include "scene/annotations/SceneAnnotation.h"
#include "geo/GnssData.h"

namespace enginetest {

// Plain state such as the mark or the version is kept in fields, and GPU work on a key frame is
// reduced to flags and images keyed by its index. Looking up an index that was not set creates its
// entry, so the answer is false or an empty image and not a failure.
struct FakeScene : engine::EngineScene {
    std::vector<std::unique_ptr<Quince>> quinces;
    int mark = 0;
    int appendStart = 0;
    std::int32_t version = 0;
    int clears = 0;
    bool transformSet = true;
    // Outlives the fake, so that a test can count after the engine is gone.
    std::shared_ptr<int> designCacheClears = std::make_shared<int>(0);
    std::vector<HiResShot> shots;
    std::vector<std::shared_ptr<SceneAnnotation>> annotations;
    std::vector<GnssData> fixes;
    int loopIndex = -1;
    // Per key frame GPU state.
    std::map<int, bool> pending, fused, fusionWeights, weightTexture;
    std::map<int, CVD::Image<unsigned char>> halfWeights, fullWeights;
    std::map<int, CVD::ImageRef> uploadedSizes;
    std::vector<std::string> calls;
    // Borrowed counter that the destructor raises. It must outlive the fake, which the engine
    // destroys; null means that nobody counts.
    int* destroyedCount = nullptr;

    ~FakeScene() override
    {
        if (destroyedCount != nullptr)
            ++*destroyedCount;
    }

    // Each key frame has its own heap block, so the returned reference stays valid when later
    // calls make the vector grow. It ends with clear() or with the scene.
    Quince& add(const TooN::SIM3<double>& pose = TooN::SIM3<double>())
    {
        quinces.push_back(std::make_unique<Quince>(pose));
        return *quinces.back();
    }

    int quinceCount() const override { return static_cast<int>(quinces.size()); }
    // Bounds are checked: an index below 0 or past the end throws std::out_of_range, so a wrong
    // index in the engine shows up as a failed test and not as a stray read.
    Quince& quinceAt(int index) override { return *quinces.at(index); }
    int markIndex() const override { return mark; }
    void setMarkIndex(int index) override { mark = index; }
    int appendStartIndex() const override { return appendStart; }
    // Both indices go back to 0 because they count into the emptied list. Photos, annotations,
    // fixes and the per key frame flags stay, so a key frame added later at index 0 finds the
    // flags set earlier for that index.
    void clear() override
    {
        quinces.clear();
        mark = appendStart = 0;
        ++clears;
    }
    void setProgramVersion(std::int32_t v) override { version = v; }
    std::int32_t programVersion() const override { return version; }
    int numberOfPoints(int) const override { return 1234; }
    bool hasControlTargetTransform() const override { return transformSet; }
    void resetControlTargetTransform() override { transformSet = false; }
    void clearTargetObservationIndices() override { calls.push_back("clearTargetObservationIndices"); }
    void loadScaleBarDefinitions(const std::string&) override {}
    // A non-null address that stays the same for the life of the fake. There is no mesh behind it,
    // so it must not be cast to one.
    void* meshRecord() override { return this; }
    void resetUserCoordinateSystem() override { calls.push_back("resetUserCoordinateSystem"); }
    void emptySceneLog() override { calls.push_back("emptySceneLog"); }
    void clearDesignCacheFiles() override { ++*designCacheClears; }
    void editHiResShots(const std::function<void(std::vector<HiResShot>&)>& edit) override { edit(shots); }
    void editAnnotations(const std::function<void(std::vector<std::shared_ptr<SceneAnnotation>>&)>& edit) override
    {
        edit(annotations);
    }
    void editGnssFixes(const std::function<void(std::vector<GnssData>&)>& edit) override { edit(fixes); }
    // loopIndex chooses the outcome. The default of -1 reports no candidate and leaves the
    // caller's distance as it was; with 3, say, the answer is index 3 at a distance of 42.
    int findLoopClosureCandidate(Quince*, float, float, float& distance) override
    {
        if (loopIndex >= 0)
            distance = 42.0f;
        return loopIndex;
    }
    void findAprilTagCorners() override { calls.push_back("findAprilTagCorners"); }

    bool hasPendingFusedDepthTexture(int i) override { return pending[i]; }
    // Packing moves the key frame from pending to fused, so asking again whether it is pending
    // answers false and code that works through the pending frames comes to an end.
    void packFusedDepthTexture(int i, engine::GLSceneHelpers&, bool) override
    {
        pending[i] = false;
        fused[i] = true;
        calls.push_back("pack " + std::to_string(i));
    }
    bool hasFusedDepthTexture(int i) override { return fused[i]; }
    bool hasFusionWeightTexture(int i) override { return fusionWeights[i]; }
    bool hasWeightTexture(int i) override { return weightTexture[i]; }
    void generateWeightTexture(int i, engine::GLSceneHelpers&) override
    {
        weightTexture[i] = true;
        calls.push_back("generate " + std::to_string(i));
    }
    // Leaves no entry in calls, unlike generateWeightTexture. A test tells the two ways apart by
    // uploadedSizes, which also shows the size of the image that was sent.
    void uploadWeightTexture(int i, const CVD::Image<unsigned char>& weights) override
    {
        weightTexture[i] = true;
        uploadedSizes[i] = weights.size();
    }
    const CVD::Image<unsigned char>& halfResolutionWeightImage(int i) override { return halfWeights[i]; }
    const CVD::Image<unsigned char>& fullResolutionWeightImage(int i) override { return fullWeights[i]; }
    void readFusedDepthTextureFromGpu(int i, engine::GLSceneHelpers&, CameraHelperCache&) override
    {
        calls.push_back("read " + std::to_string(i));
    }
    // The flags stay as they were, so hasFusedDepthTexture can still answer true after a release;
    // a test has to look for the call.
    void releaseGlObjects(int i) override { calls.push_back("release " + std::to_string(i)); }
};

// The answers are fields that a test may change between frames through EngineUnderTest::parts.
// Apart from extractHighResColour, the methods ignore the images and pools they are given and do
// their work on the calling thread.
struct FakeParts : engine::TrackingParts {
    std::vector<std::string> calls;
    int usable = 3;
    int successes = 2;
    float score = 3000.0f;

    void clearVisionGyro() override { calls.push_back("clearVisionGyro"); }
    void resetBackupTracker() override { calls.push_back("resetBackupTracker"); }
    void resetBackupTrackerStep() override { calls.push_back("resetBackupTrackerStep"); }
    void submitBackupTrackerStep(const ProcessedRGBDImage&, PyramidResources&, const TooN::SIM3<double>&,
                                 const MotionPredictionData&, bool, ThreadPool*) override
    {
        calls.push_back("submitBackupTrackerStep");
    }
    int relocalizerUsableFrames() override { return usable; }
    int relocalizerSuccessCount() override { return successes; }
    void logRelocalizerStatistics() override { calls.push_back("logRelocalizerStatistics"); }
    void resetRelocalizerStatistics() override { calls.push_back("resetRelocalizerStatistics"); }
    void clearRelocalizer() override { calls.push_back("clearRelocalizer"); }
    // Fills the five analysis fields and leaves the others, such as the request flags, alone. The
    // preset score of 3000 gives a small but non-zero badness: (3000 - 2900) / 4800, about 0.021.
    void preprocessDepth(const CVD::BasicImage<unsigned short>&, PyramidResources&, float, ThreadPool*,
                         BufferAllocator*, FrameAnalysisStats& stats) override
    {
        calls.push_back("preprocessDepth");
        stats.score = score;
        stats.invalidDepthFraction = 0.25f;
        stats.meanDepth = 900.0f;
        stats.meanIntensity = 100.0f;
        stats.centreDepth = 850;
    }
    // When set, the frame's raw colour stream is decoded as the live parts
    // decode it.
    bool decodesHighResColour = false;
    bool extractHighResColour(const ProcessedRGBDImage& frame, CVD::Image<CVD::Rgb<unsigned char>>& out, int parts,
                              ThreadPool* pool) override
    {
        calls.push_back("extractHighResColour");
        // Needs both the switch and a raw frame. When either is missing, `out` keeps its old size
        // and pixels.
        if (!decodesHighResColour || !frame.mRawFrame)
            return false;
        // The size is that of the raw colour stream, and it has to be set before the conversion
        // writes its pixels into `out`.
        out.resize(frame.mRawFrame->imageSize(frame.mColorStreamType));
        frame.convertColourToRgb(out, parts, pool);
        return true;
    }
};

// Where the pixels may matter to a test, the last image is kept as a copy and replaced by the next
// call of the same kind; the other image setters leave just their name in the list.
struct FakeTransfer : engine::AsyncGpuTransferInterface {
    std::vector<std::string> calls;
    CVD::Image<unsigned char> lastGrey;
    void setCframeMaskForFusion(const CVD::BasicImage<unsigned char>&) override { calls.push_back("maskFusion"); }
    CVD::Image<unsigned short> lastYuv;
    CVD::Image<unsigned char> lastIdleMask;
    void setCframeMaskForIdle(const CVD::BasicImage<unsigned char>& mask) override
    {
        calls.push_back("maskIdle");
        lastIdleMask.resize(mask.size());
        // The pixels are copied during the call because the view belongs to the caller. The target
        // is resized first so that the copy has room, and the cast comes before the multiplication
        // so that the product is not formed in int. The image is read as one run, which relies on
        // rows without padding.
        std::copy(mask.data(), mask.data() + std::size_t(mask.size().x) * mask.size().y, lastIdleMask.data());
    }
    void setCframeColor(const CVD::BasicImage<CVD::Rgb<unsigned char>>&) override { calls.push_back("colour"); }
    void setCframeGreyFromYuv(const CVD::BasicImage<unsigned short>& yuv, int) override
    {
        calls.push_back("greyYuv");
        lastYuv.resize(yuv.size());
        std::copy(yuv.data(), yuv.data() + std::size_t(yuv.size().x) * yuv.size().y, lastYuv.data());
    }
    void setCframeGrey(const CVD::BasicImage<unsigned char>& grey, int) override
    {
        calls.push_back("grey");
        lastGrey.resize(grey.size());
        std::copy(grey.data(), grey.data() + std::size_t(grey.size().x) * grey.size().y, lastGrey.data());
    }
    void setDiscontinuityMask() override { calls.push_back("discontinuity"); }
    CVD::Image<unsigned char> lastPlaneWeights;
    void setCframePlaneWeights(const CVD::BasicImage<unsigned char>& weights) override
    {
        calls.push_back("planeWeights");
        lastPlaneWeights.resize(weights.size());
        std::copy(weights.data(), weights.data() + std::size_t(weights.size().x) * weights.size().y,
                  lastPlaneWeights.data());
    }
    void setCframeDepthVbos(const CVD::BasicImage<unsigned short>&, std::uint8_t) override
    {
        calls.push_back("depthVbos");
    }
    void setCframeDepthTexture(const CVD::BasicImage<unsigned short>&) override { calls.push_back("depthTexture"); }
    std::vector<TooN::SIM3<double>> fusedPoses;
    // Adds one entry and one pose per call, forced or not, so fusedPoses[i] belongs to the i-th
    // fuse entry in calls.
    void fuseFrameAtPose(const TooN::SIM3<double>& pose, float, std::int32_t, BasicCameraHelper&, bool force) override
    {
        calls.push_back(force ? "fuseForced" : "fuse");
        fusedPoses.push_back(pose);
    }
};

struct FakeOverlay : engine::OverlayAndFusion {
    FakeTransfer transferObject;
    CVD::Image<unsigned char> image8;
    std::vector<std::string> calls;
    // Refers to a member, so the reference is valid for as long as the overlay lives.
    engine::AsyncGpuTransferInterface& transfer() override { return transferObject; }
    CVD::Image<unsigned char>& frameImage8() override { return image8; }
    std::int32_t frameTextureName() const override { return 7; }
    CVD::ImageRef frameTextureSize() const override { return CVD::ImageRef(64, 48); }
    void setViewSize(int, int) override { calls.push_back("setViewSize"); }
    void drawOverlay(TarnOperator&, int) override { calls.push_back("drawOverlay"); }
    void toggleBufferFlags() override { calls.push_back("toggle"); }
    // Goes to the overlay's own list. The same text in transferObject.calls stands for
    // fuseFrameAtPose.
    void fuseMovedKeyframes(TarnOperator&, float, float, ThreadPool*) override { calls.push_back("fuse"); }
    void updateMotionFusion(const TooN::SIM3<double>&, float, int, bool) override { calls.push_back("motion"); }
};

struct FakeHelpers : engine::GLSceneHelpers {
    std::vector<std::string>* log;
    // The list is borrowed and must outlive the helpers. Given the scene's list, it shows in one
    // sequence which pass a "pack 0" fell into.
    explicit FakeHelpers(std::vector<std::string>* calls) : log(calls) {}
    void beginLongTermDepthPass() override { log->push_back("beginDepth"); }
    void beginLongTermFboPass() override { log->push_back("beginFbo"); }
    void endLongTermFboPass() override { log->push_back("end"); }
    KeyFrameFusionRenderer& fusionRenderer() override { throw std::logic_error("no fusion passes in this test"); }
};

// An engine over a fake scene and fake parts, with access to both.
struct EngineUnderTest {
    // The engine owns both fakes, so these two pointers dangle once `engine` is reset.
    FakeScene* scene;
    FakeParts* parts;
    std::unique_ptr<TarnOperator> engine;

    EngineUnderTest()
    {
        auto s = std::make_unique<FakeScene>();
        auto p = std::make_unique<FakeParts>();
        // Taken before the moves below, after which `s` and `p` are null.
        scene = s.get();
        parts = p.get();
        engine = std::make_unique<TarnOperator>(std::move(s), std::move(p));
    }
};

} // namespace enginetest
