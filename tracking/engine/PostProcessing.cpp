// The post-processing driver: the pose stage (the coarse solve: dense
// alignment of overlapping key frames at pyramid levels 3, 2 and 1, with the
// targets of the chosen mode, AprilTag loop closures and plane directions),
// then the depth and colour stages and the scale of accepted scale bars, with
// progress and a cancel flag read between steps.

#include "tracking/engine/PostProcessing.h"
#include "tracking/engine/KeyFrameRederivation.h"
#include "tracking/engine/KeyFrameWork.h"
#include "tracking/engine/PointRefinement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/InternalError.h"
#include "core/ProgressHandler.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "imaging/io/HiResShot.h"
#include "platform/HeapSettings.h"
#include "scene/PoseSupport.h"
#include "scene/Scene.h"
#include "scene/SceneGraph.h"
#include "scene/TagGeometry.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraGeometry.h"
#include "scene/io/CancelFlag.h"
#include "tracking/engine/SceneEngineAdapter.h"
#include "tracking/targets/ControlTargetFit.h"

namespace {

// Optimised poses = poses; every optimisation edge without a measured
// relative pose gets one from the current poses (edges the connectivity
// repair or the overlap linking added). `fresh` drops earlier measurements.
void measureEdges(Scene& scene, bool fresh)
{
    for (Quince* q : scene.mQuinces) {
        QuinceOptimizationState& state = q->optimizationState();
        state.pose = q->mPose;
        state.referencePose = q->mPose;
        if (fresh)
            state.relativePoses.clear();
        for (const auto& [partner, weight] : state.neighbours) {
            const bool measured = std::any_of(state.relativePoses.begin(), state.relativePoses.end(),
                                              [p = partner](const auto& entry) { return entry.first == p; });
            if (!measured)
                state.relativePoses.emplace_back(partner, q->mPose * partner->mPose.inverse());
        }
    }
}

// The records reset from the tracking graph, keeping the edges that were
// added to the optimisation lists before (the fit's check repairs the graph
// first).
void resetKeepingAddedEdges(Scene& scene)
{
    std::vector<std::vector<std::pair<Quince*, float>>> edges;
    for (const Quince* q : scene.mQuinces)
        edges.push_back(q->optimizationState().neighbours);
    scene.resetOptimizationPoses(true);
    for (std::size_t k = 0; k < edges.size(); ++k) {
        QuinceOptimizationState& state = scene.mQuinces[k]->optimizationState();
        for (const auto& [partner, weight] : edges[k]) {
            const bool listed = std::any_of(state.neighbours.begin(), state.neighbours.end(),
                                            [p = partner](const auto& entry) { return entry.first == p; });
            if (!listed)
                state.insertNeighbour(partner, weight);
        }
    }
    measureEdges(scene, false);
}

// A key frame's level that the overlap searches compare, 80 x 60: -1 when it
// has none (key frames made from observations alone).
int overlapLevelOf(const Quince& q)
{
    if (!q.mSourceCamera)
        return -1;
    const int level = pyramidLevelForSize(q.mSourceCamera->size, CVD::ImageRef(80, 60));
    return level >= 0 && level < kQuinceLevels ? level : -1;
}

bool keepsUnpackedLevels(const Quince& q)
{
    for (int level = 0; level < kQuinceLevels; ++level)
        if (q.mPackedDgm[level].size().x > 0 && q.mDepthPyramid[level].size().x > 0)
            return true;
    return false;
}

// While it lives, every key frame can be compared by the neighbour-graph
// builders and the overlap searches: they read the depth and normals of the
// 80 x 60 level, and the repair of a disconnected graph may make normals.
// A scanned key frame keeps its pyramids packed. The normals are made once,
// from all levels unpacked; of the unpacked levels only the 80 x 60 depth is
// kept, and only until the searches end: at 640 x 480 the unpacked levels
// are 6 MB a key frame, held for every key frame through the whole run
// otherwise, and nothing after the searches reads them (the dense terms and
// the point stages read the packed levels and the depth of record). A key
// frame that held unpacked levels before keeps them as they were.
// Each key frame on its own, side by side.
// Whether the key frame can have normals of its depth's size made.
bool normalsDerivable(const Quince& q)
{
    return q.mSourceCameraHelper && q.mDepth.size().x >= 3 && q.mDepth.size().y >= 3;
}

// Whether the run makes those normals for it: a key frame that holds them
// already keeps its own.
bool runMakesNormals(const Quince& q) { return normalsDerivable(q) && q.mNormalPyramid[1].size() != q.mDepth.size(); }

class OverlapLevelsUnpacked {
public:
    explicit OverlapLevelsUnpacked(Scene& scene)
        : scene_(scene), unpackedHere_(scene.mQuinces.size(), 0), normalsMadeHere_(scene.mQuinces.size(), 0)
    {
        engine::runKeyFrameWork(
            scene.mQuinces.size(), engine::keyFrameWorkThreads(scene.mQuinces.size()),
            [this](std::size_t k, int) { unpack(k); }, [](std::size_t) { return true; });
    }
    ~OverlapLevelsUnpacked()
    {
        for (std::size_t k = 0; k < unpackedHere_.size() && k < scene_.mQuinces.size(); ++k)
            if (unpackedHere_[k])
                scene_.mQuinces[k]->releaseAllPyramidLevels();
    }
    OverlapLevelsUnpacked(const OverlapLevelsUnpacked&) = delete;
    OverlapLevelsUnpacked& operator=(const OverlapLevelsUnpacked&) = delete;

    // One byte per key frame: 1 where the normals were made here, from the
    // depth of record with the holes filled.
    const std::vector<unsigned char>& normalsMadeHere() const { return normalsMadeHere_; }

private:
    void unpack(std::size_t k)
    {
        Quince* q = scene_.mQuinces[k];
        if (!normalsDerivable(*q))
            return;
        if (keepsUnpackedLevels(*q)) {
            if (!runMakesNormals(*q))
                q->unpackPyramidLevels();
            else {
                q->computeNormalPyramid(q->mSourceCameraHelper, 1, true,
                                        *GSGlobals::instance().defaultBufferAllocator(), nullptr);
                normalsMadeHere_[k] = 1;
            }
            return;
        }
        unpackedHere_[k] = 1;
        if (runMakesNormals(*q)) {
            // The normals unpack every level, masks too: a level whose mask
            // was given back (the camera-size level a key frame keeps for
            // the pose stage) gives it back again, as only its derivation
            // and packing read it.
            std::array<bool, kQuinceLevels> maskHeld{};
            for (int level = 0; level < kQuinceLevels; ++level)
                maskHeld[static_cast<std::size_t>(level)] = q->mMaskPyramid[level].size().x > 0;
            q->computeNormalPyramid(q->mSourceCameraHelper, 1, true, *GSGlobals::instance().defaultBufferAllocator(),
                                    nullptr);
            q->releaseAllPyramidLevels();
            for (int level = 0; level < kQuinceLevels; ++level)
                if (!maskHeld[static_cast<std::size_t>(level)])
                    q->mMaskPyramid[level].assignShared(nullptr);
            normalsMadeHere_[k] = 1;
        }
        if (const int level = overlapLevelOf(*q); level >= 0)
            q->unpackDepthLevel(level);
    }

    Scene& scene_;
    // One byte per key frame: the workers mark theirs side by side, and the
    // bits of a vector<bool> would share words between them.
    std::vector<unsigned char> unpackedHere_;
    std::vector<unsigned char> normalsMadeHere_;
};

// Rebuilds the optimisation records from the tracking graph and repairs a
// disconnected graph (the repair's edges measured from the current poses).
// Needs the overlap levels unpacked.
void resetAndConnect(Scene& scene, CameraHelperCache& cameras)
{
    scene.resetOptimizationPoses(true);
    if (scene.isKeyFrameGraphConnected(0))
        return;
    scene.buildNeighbourGraph(cameras, *GSGlobals::instance().defaultBufferAllocator(), nullptr);
    measureEdges(scene, false);
}

} // namespace

namespace engine {

PoseGraphInputs poseGraphInputs(const ControlTargetList& targets, const std::vector<PoseGraphRecord>& loopRecords,
                                int mode, int fixedBelow)
{
    PoseGraphInputs inputs;
    inputs.controlTargetMode = mode;
    inputs.fixedBelow = fixedBelow;
    for (const ControlTarget& t : targets.targets)
        inputs.controlTargets.push_back(
            {TooN::makeVector(t.position[0], t.position[1], t.position[2]), t.isReal});
    for (const PoseGraphRecord& r : loopRecords) {
        if (r.first.empty() || r.second.size() < 2 || r.third.empty())
            GS_RAISE_INTERNAL_ERROR("Loop-closure record without tag, key frames or weight", 1320);
        inputs.loopClosures.push_back({static_cast<int>(r.first[0]), static_cast<int>(r.second[0]),
                                       static_cast<int>(r.second[1]), r.third[0]});
    }
    return inputs;
}

bool refineScenePoints(Scene& scene, const PointRefinementRequest& request)
{
    PointRefinementRequest points = request;
    {
        const OverlapLevelsUnpacked overlapLevels(scene);
        scene.buildKeyFrameNeighbourGraph(scene.mQuinces, true, false, 999.0f, 0.1f, 4, 0, 2.0f, true, -1.0f, 0,
                                          *GSGlobals::instance().defaultBufferAllocator());
        const std::vector<unsigned char>& made = overlapLevels.normalsMadeHere();
        points.normalsMadeFromDepth.resize(made.size(), 0);
        for (std::size_t k = 0; k < made.size(); ++k)
            points.normalsMadeFromDepth[k] |= made[k];
    }
    return refineKeyFramePoints(scene, points);
}

PoseGraphOptimizer scenePoseGraphOptimizer()
{
    return [](Scene& scene, const TooN::SE3<double>& transform, int iterations, const ControlTargetList& targets,
              control_targets::PoseGraphStatistics& stats) {
        resetKeepingAddedEdges(scene);
        PoseGraphChanges changes;
        if (!scene.optimizePoseGraph(poseGraphInputs(targets, {}, 0, 0), transform, true, false, true, false, false,
                                     nullptr, iterations, nullptr, &changes))
            return false;
        stats = control_targets::PoseGraphStatistics{changes.meanRotationChange, changes.maxRotationChange,
                                                     changes.meanTranslationChange, changes.maxTranslationChange};
        return true;
    };
}

} // namespace engine

namespace {

using ShotsRead = GuardedValue<SceneHiResShotSet>::ReadAccess;
using ShotsWrite = GuardedValue<SceneHiResShotSet>::WriteAccess;

constexpr float kPoseShare = 0.40f;
constexpr float kDepthShare = 0.45f;
// The coarse solve runs the dense terms from coarse to fine pyramid levels.
constexpr std::array<int, 3> kDenseSolveLevels = {3, 2, 1};
constexpr int kStepsPerLevel = 5;
constexpr int kLoopClosureMinHops = 5;

void report(ProgressHandler* progress, float value)
{
    if (progress != nullptr)
        progress->setProgress(value);
}

bool cancelled(const CancelFlag* cancel) { return cancel != nullptr && cancel->isSet(); }

bool heldByRequest(const Quince& q, int index, int fixedBelow) { return q.mFixed || index < fixedBelow; }

// Everything the pose stage changes, to put back when the run is cancelled.
class StartPoses {
public:
    explicit StartPoses(Scene& scene) : scene_(scene)
    {
        for (const Quince* q : scene.mQuinces)
            poses_.push_back({q->mPose, q->mInversePose, q->optimizationState().pose});
        const ShotsRead shots(scene.mShared.hiResShots);
        for (const HiResShot& shot : shots->shots)
            shotPoses_.push_back(shot.pose);
    }
    void restore()
    {
        for (std::size_t k = 0; k < poses_.size() && k < scene_.mQuinces.size(); ++k) {
            Quince& q = *scene_.mQuinces[k];
            q.setPose(poses_[k].pose);
            q.setInversePose(poses_[k].inverse);
            q.optimizationState().pose = poses_[k].optimised;
        }
        const ShotsWrite shots(scene_.mShared.hiResShots);
        for (std::size_t i = 0; i < shotPoses_.size() && i < shots->shots.size(); ++i)
            shots->shots[i].pose = shotPoses_[i];
    }

private:
    struct Saved {
        TooN::SIM3<double> pose, inverse, optimised;
    };
    Scene& scene_;
    std::vector<Saved> poses_;
    std::vector<TooN::SIM3<double>> shotPoses_;
};

int lastReferenceKeyFrame(const Scene& scene)
{
    for (int k = static_cast<int>(scene.mQuinces.size()) - 1; k >= 0; --k)
        if (scene.mQuinces[static_cast<std::size_t>(k)]->mReferenceFrame)
            return k;
    return -1;
}

// Makes the reference key frame the origin again after a level moved it;
// the hi-res shots follow the same change of frame.
void rebaseOnReference(Scene& scene)
{
    const int reference = lastReferenceKeyFrame(scene);
    if (reference < 0 || Quince::isIdentityPose(scene.mQuinces[static_cast<std::size_t>(reference)]->mPose))
        return;
    const TooN::SIM3<double> originInverse = scene.mQuinces[static_cast<std::size_t>(reference)]->mInversePose;
    scene.rebaseToKeyFrame(reference, nullptr);
    {
        const ShotsWrite shots(scene.mShared.hiResShots);
        for (HiResShot& shot : shots->shots)
            shot.pose = shot.pose * originInverse;
    }
    for (Quince* q : scene.mQuinces)
        q->optimizationState().pose = q->mPose;
}

// The view overlap compares key frames at their 80 x 60 level: it needs the
// cameras and that level's depth and normals (key frames made from
// observations alone have none).
bool viewOverlapComparable(const Quince& q)
{
    if (!q.mSourceCamera || !q.mCamera || !q.mSourceCameraHelper)
        return false;
    const int level = pyramidLevelForSize(q.mSourceCamera->size, CVD::ImageRef(80, 60));
    const std::size_t l = static_cast<std::size_t>(level);
    return level >= 0 && level <= 9 && q.mLevelBuilt[l] && q.mDepthPyramid[l].size().x > 0 &&
           q.mNormalPyramid[l].size().x > 0;
}

// Adds, to the optimisation edges of every key frame that can be compared,
// the key frames whose views overlap with it (measured from the current
// poses like the repair's edges).
void linkAllOverlappingKeyFrames(Scene& scene)
{
    std::vector<std::int32_t> comparable;
    for (std::size_t k = 0; k < scene.mQuinces.size(); ++k)
        if (viewOverlapComparable(*scene.mQuinces[k]))
            comparable.push_back(static_cast<std::int32_t>(k));
    KeyFrameGroup group(comparable, scene);
    group.linkOverlappingKeyFrames(scene, *GSGlobals::instance().defaultBufferAllocator());
    measureEdges(scene, false);
}

bool scaleBarLengthAccepted(const brunson::ScaleBar& bar)
{
    return (bar.acceptance == brunson::BAR_ACCEPTED || bar.acceptance == brunson::BAR_USER_SET) &&
           bar.acceptedLength > 0.0;
}

std::vector<PoseGraphScaleBar> acceptedScaleBars(const Scene& scene)
{
    std::vector<PoseGraphScaleBar> bars;
    for (const brunson::ScaleBar& bar : scene.mScaleBars.bars())
        if (scaleBarLengthAccepted(bar))
            bars.push_back({bar.id1, bar.id2, bar.correctedLength()});
    return bars;
}

// The tag's centre in the scene: the mean over the key frames that hold it
// valid; false when none does.
bool tagCentreInScene(const Scene& scene, int tagId, TooN::Vector<3, double>& centre)
{
    centre = TooN::Zeros;
    int count = 0;
    for (const Quince* q : scene.mQuinces) {
        const auto tag = q->mScanningAprilTags.find(tagId);
        if (tag == q->mScanningAprilTags.end() || !tag->second.valid)
            continue;
        const TooN::Vector<3, float> c = effectiveCentre(tag->second);
        centre += q->mInversePose * TooN::makeVector<double>(c[0], c[1], c[2]);
        ++count;
    }
    if (count == 0)
        return false;
    centre /= count;
    return true;
}

// With accepted scale bars the scan takes the scale they give: the sum of
// their corrected lengths over the sum of the lengths the scan measures.
void applyScaleBarLengths(Scene& scene, PyramidResources& work)
{
    double corrected = 0.0;
    double measured = 0.0;
    for (const PoseGraphScaleBar& bar : acceptedScaleBars(scene)) {
        TooN::Vector<3, double> first, second;
        if (!tagCentreInScene(scene, bar.firstTag, first) || !tagCentreInScene(scene, bar.secondTag, second))
            continue;
        corrected += bar.length;
        measured += TooN::norm(first - second);
    }
    if (corrected <= 0.0 || measured <= 0.0)
        return;
    const double factor = corrected / measured;
    Tlog::line() << "Post-processing: scale bars give the scale " << factor << std::endl;
    scene.applyScale(factor, work, *GSGlobals::instance().defaultBufferAllocator(), nullptr);
}

} // namespace

void TarnOperator::adoptOptimizedPoses(std::vector<PoseState>& results)
{

    Scene& scene = sceneModel();
    if (results.size() != scene.mQuinces.size())
        GS_RAISE_INTERNAL_ERROR_DETAIL("Optimisation results do not match the key frames", 1330,
                                       std::to_string(results.size()) + " / " +
                                           std::to_string(scene.mQuinces.size()));
    // The shots pick their key frame by the poses the shots were taken with.
    std::vector<int> shotKeyFrames;
    {
        const ShotsRead shots(scene.mShared.hiResShots);
        for (const HiResShot& shot : shots->shots) {
            const TooN::Vector<3, double> centre =
                shot.pose.inverse() * TooN::makeVector(0.0, 0.0, static_cast<double>(shot.focusDistance));
            shotKeyFrames.push_back(scene.indexOfQuince(findBestQuinceForPoint(scene.mQuinces, centre)));
        }
    }
    std::vector<TooN::SIM3<double>> oldPoses;
    for (Quince* q : scene.mQuinces) {
        oldPoses.push_back(q->mPose);
        q->setPose(q->optimizationState().pose);
        q->setInversePose(q->mPose.inverse());
    }
    scene.computePoseCorrections(results);
    const ShotsWrite shots(scene.mShared.hiResShots);
    for (std::size_t i = 0; i < shots->shots.size() && i < shotKeyFrames.size(); ++i) {
        const int k = shotKeyFrames[i];
        if (k < 0)
            continue;
        // The shot keeps its pose relative to its key frame.
        const std::size_t kk = static_cast<std::size_t>(k);
        shots->shots[i].pose = shots->shots[i].pose * oldPoses[kk].inverse() * scene.mQuinces[kk]->mPose;
    }
}

void TarnOperator::clearAprilTagPoseRecords()
{
    for (Quince* q : sceneModel().mQuinces)
        q->clearAprilTagPoseRecords();
}

void TarnOperator::buildAprilTagPoseRecords(bool detect)
{
    for (Quince* q : sceneModel().mQuinces)
        q->buildAprilTagPoseRecords(cameraHelperCache, detect);
}

bool TarnOperator::hasAprilTagPoseRecords() const
{
    const Scene* scene = scene_ ? engine::sceneOf(*scene_) : nullptr;
    return scene != nullptr && std::any_of(scene->mQuinces.begin(), scene->mQuinces.end(),
                                           [](const Quince* q) { return !q->mAprilTagPoseRecords.empty(); });
}

void TarnOperator::buildAprilTagLoopClosureObservations(int)
{
    Scene& scene = sceneModel();
    poseGraphRecords.clear();
    const std::size_t n = scene.mQuinces.size();
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = a + 1; b < n; ++b) {
            Quince& qa = *scene.mQuinces[a];
            Quince& qb = *scene.mQuinces[b];
            for (const auto& [id, record] : qa.mAprilTagPoseRecords) {
                if (qb.mAprilTagPoseRecords.count(id) == 0)
                    continue;
                const int hops = graphDistanceTo(qa, qb, scene);
                if (hops >= 0 && hops < kLoopClosureMinHops)
                    continue;
                poseGraphRecords.push_back(PoseGraphRecord{{static_cast<double>(id)},
                                                           {static_cast<double>(a), static_cast<double>(b)},
                                                           {1.0}});
            }
        }
    }
    Tlog::line() << "AprilTag loop closure: " << poseGraphRecords.size() << " records" << std::endl;
}

void TarnOperator::clearAprilTagLoopClosureObservations() { poseGraphRecords.clear(); }

bool TarnOperator::runPoseGraphPreStage(bool hardOrSoft, bool loopClosure, bool planes)
{
    Scene& scene = sceneModel();
    if (scene.mIsProcessed != 0 || scene.mQuinces.empty())
        return false;
    {
        const OverlapLevelsUnpacked overlapLevels(scene);
        resetAndConnect(scene, cameraHelperCache);
    }
    const TooN::SE3<double> reference = hardOrSoft ? scene.mControlTargetTransform : TooN::SE3<double>();
    if (loopClosure) {
        // Post-processing ties the key frames by the tags seen while scanning.
        buildAprilTagPoseRecords(false);
        buildAprilTagLoopClosureObservations(0);
    }
    struct ClearLoopClosure {
        TarnOperator& engine;
        bool active;
        ~ClearLoopClosure()
        {
            if (active)
                engine.clearAprilTagLoopClosureObservations();
        }
    } clear{*this, loopClosure};
    std::vector<PoseState> results;
    const PoseGraphInputs inputs = engine::poseGraphInputs(controlTargets, poseGraphRecords, hardOrSoft ? 0 : 4, 0);
    if (!scene.optimizePoseGraph(inputs, reference, hardOrSoft, loopClosure, true, false, planes, nullptr, 5,
                                 &results))
        return false;
    adoptOptimizedPoses(results);
    return true;
}

namespace {

// Root mean square of the relative-pose residual (the four points of the
// term, millimetres) over the key frame's measured edges; -1 without edges.
double relativePoseRms(const Quince& q)
{
    constexpr double kAxis = 500.0;
    const std::array<TooN::Vector<3, double>, 4> points = {TooN::makeVector(0.0, 0.0, 0.0),
                                                           TooN::makeVector(kAxis, 0.0, 0.0),
                                                           TooN::makeVector(0.0, kAxis, 0.0),
                                                           TooN::makeVector(0.0, 0.0, kAxis)};
    double sum = 0.0;
    int count = 0;
    for (const auto& [partner, measured] : q.optimizationState().relativePoses) {
        const TooN::SIM3<double> current = q.optimizationState().pose * partner->optimizationState().pose.inverse();
        for (const auto& p : points) {
            const TooN::Vector<3, double> d = measured * p - current * p;
            sum += d * d;
            ++count;
        }
    }
    return count == 0 ? -1.0 : std::sqrt(sum / count);
}

} // namespace

void TarnOperator::runDebugOptimisationStep()
{
    Scene& scene = sceneModel();
    BufferAllocator& allocator = *GSGlobals::instance().defaultBufferAllocator();
    {
        const OverlapLevelsUnpacked overlapLevels(scene);
        scene.buildKeyFrameNeighbourGraph(scene.mQuinces, true, false, 999.0f, 0.1f, 4, 0, 2.0f, false, -1.0f, 0,
                                          allocator);
        // With fewer than 8 key frames the builder leaves the lists alone: the
        // tracking graph's edges serve instead.
        if (scene.mQuinces.size() < 8)
            scene.resetOptimizationPoses(true);
        if (!scene.isKeyFrameGraphConnected(0))
            scene.buildNeighbourGraph(cameraHelperCache, allocator, nullptr);
    }
    measureEdges(scene, true);
    const PoseGraphInputs inputs = engine::poseGraphInputs(controlTargets, {}, 4, 0);
    if (!scene.optimizePoseGraph(inputs, TooN::SE3<double>(), false, false, true, false, false, nullptr, 1))
        Tlog::line() << "Debug optimisation step: no pose step" << std::endl;
    std::vector<double> all;
    for (std::size_t k = 0; k < scene.mQuinces.size(); ++k) {
        const double rms = relativePoseRms(*scene.mQuinces[k]);
        if (rms < 0.0)
            continue;
        all.push_back(rms);
        Tlog::line() << "Key frame " << k << ", avg RMS: " << rms << std::endl;
    }
    if (all.empty()) {
        Tlog::line() << "Debug optimisation step: no measured edges" << std::endl;
        return;
    }
    std::nth_element(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(all.size() / 2), all.end());
    Tlog::line() << "==> MEDIAN RMS: " << all[all.size() / 2] << std::endl;
}

bool TarnOperator::postProcessScene(int mode, bool loopClosure, bool, bool scaleBars, bool colourLeveling,
                                    int orientationConstraintsMode, bool fixedBase, bool hardOrSoft,
                                    ProgressHandler* progress, const CancelFlag* cancel)
{
    Scene& scene = sceneModel();
    if (scene.mIsProcessed != 0) {
        Tlog::line() << "Post-processing: the scene is already processed" << std::endl;
        return true;
    }
    const int fixedBelow = fixedBase ? scene.mAppendStartIndex : 0;
    bool anyFree = false;
    for (std::size_t k = 0; k < scene.mQuinces.size(); ++k)
        anyFree = anyFree || !heldByRequest(*scene.mQuinces[k], static_cast<int>(k), fixedBelow);
    if (!anyFree) {
        Tlog::line().markError() << "Post-processing: the scene has no key frame that may move ("
                                 << scene.mQuinces.size() << " key frames)" << std::endl;
        return false;
    }
    // Without the dense terms the coarse solve cannot correct drift: such a
    // run must not mark the scan processed (a later complete run would skip it).
    if (!denseAlignmentTermsAvailable()) {
        Tlog::line().markError() << "Post-processing: the dense alignment of the scene optimisation is not installed"
                                 << std::endl;
        return false;
    }
    PostProcessingRequest request;
    request.mode = mode < 0 || mode > 4 ? 4 : mode;
    request.loopClosure = loopClosure;
    request.colourLeveling = colourLeveling;
    request.planes = orientationConstraintsMode != 0;
    request.fixedBase = fixedBase;
    request.hardOrSoft = hardOrSoft;
    request.scaleBars = scaleBars;
    if (!runPostProcessing(request, progress, cancel))
        return false;
    scene.mIsProcessed = 1;
    scene.mBaseProcessed = 1;
    for (std::size_t k = 0; k < scene.mQuinces.size(); ++k)
        if (!heldByRequest(*scene.mQuinces[k], static_cast<int>(k), fixedBelow))
            scene.mQuinces[k]->mPostProcessed = true;
    return true;
}

namespace {

// The camera-size level that key frames keep for the pose stage although
// tracking made them without it: given back when the stage ends, or when
// the run stops before that, so that no key frame holds it after the run.
class LevelOneGivenBack {
public:
    explicit LevelOneGivenBack(Scene& scene) : scene_(scene) {}
    ~LevelOneGivenBack() { giveBack(); }
    LevelOneGivenBack(const LevelOneGivenBack&) = delete;
    LevelOneGivenBack& operator=(const LevelOneGivenBack&) = delete;
    void giveBack() const { engine::releaseLevelOneTrackingLeavesOut(scene_); }

private:
    Scene& scene_;
};

// The bytes of the normals of the depth's size that the run makes for a key
// frame and holds from its overlap searches to its colour stage.
std::size_t normalsTheRunMakesBytes(const Quince& q)
{
    if (!runMakesNormals(q))
        return 0;
    const CVD::ImageRef size = q.mDepth.size();
    return static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * sizeof(*q.mNormalPyramid[1].data());
}

// The run makes normals for its overlap searches and depth passes from the
// depth before its corrections; the program's other readers make them when
// they need them and give them back after. However the run ends, a key frame
// that held no normals when it began holds none after it (about 1.2 MB a key
// frame at 640 x 480), so the next reader makes them from the depth as it
// now is, as it would in a scan read from its file.
class NormalsMadeByTheRunGivenBack {
public:
    explicit NormalsMadeByTheRunGivenBack(Scene& scene) : scene_(scene), heldBefore_(scene.mQuinces.size(), 0)
    {
        for (std::size_t k = 0; k < scene.mQuinces.size(); ++k)
            for (const auto& level : scene.mQuinces[k]->mNormalPyramid)
                heldBefore_[k] = heldBefore_[k] != 0 || level.size().x > 0 ? 1 : 0;
    }
    ~NormalsMadeByTheRunGivenBack()
    {
        // Key frames are neither added nor removed while the run lasts.
        for (std::size_t k = 0; k < scene_.mQuinces.size() && k < heldBefore_.size(); ++k)
            if (heldBefore_[k] == 0)
                scene_.mQuinces[k]->releaseNormalPyramid();
    }
    NormalsMadeByTheRunGivenBack(const NormalsMadeByTheRunGivenBack&) = delete;
    NormalsMadeByTheRunGivenBack& operator=(const NormalsMadeByTheRunGivenBack&) = delete;

private:
    Scene& scene_;
    std::vector<unsigned char> heldBefore_;
};

} // namespace

bool TarnOperator::runPostProcessing(const PostProcessingRequest& request, ProgressHandler* progress,
                                     const CancelFlag* cancel)
{
    Scene& scene = sceneModel();
    const NormalsMadeByTheRunGivenBack normalsGivenBack(scene);
    StartPoses start(scene);
    const auto stop = [&] {
        start.restore();
        Tlog::line() << "Post-processing cancelled: the key frames are back at their start poses" << std::endl;
        return false;
    };
    report(progress, 0.0f);

    // Pose stage: the coarse solve over a connected graph that also links
    // every pair of overlapping key frames (the loops of the scan). Key
    // frames read from a scan file get their pyramids first, and key frames
    // made during tracking from frames larger than about 320 x 240 their
    // camera-size level (smaller frames hold it already): without them they
    // would neither be linked nor take a dense term (at the finest level).
    //
    // The camera-size level (about 5.5 MB a key frame at 640 x 480) is read
    // only by the dense terms at level 1, a pair at a time, not by the
    // overlap searches: a key frame that tracking made without it gives it
    // back right after its derivation and derives it again for the pairs at
    // hand, rather than every key frame holding it for the run. Deriving
    // that level alone again at each of its steps costs about 5 ms of a core
    // a key frame each time, so key frames keep it for the pose stage up to
    // the bytes that the point stages, which come after it, hold for every
    // key frame at once at their highest: those stages, not this one, then set
    // the run's peak. Their highest is their end, by when the colour stage
    // has given back the normals of the depth's size that this run makes
    // (about 0.9 MB a key frame at 640 x 480), which every key frame holds
    // through the pose stage: those bytes are left out of the budget. (A
    // run without the colour stage holds those normals at its end too, a
    // peak a little above the pose stage's then.)
    // The kept and the derived level are the same bytes.
    std::size_t pointStageBytes = 0;
    for (const Quince* q : scene.mQuinces) {
        const std::size_t bytes = engine::pointStageImageBytes(*q);
        const std::size_t normals = request.colourLeveling ? normalsTheRunMakesBytes(*q) : 0;
        pointStageBytes += bytes > normals ? bytes - normals : 0;
    }
    const LevelOneGivenBack levelOneKept(scene);
    std::vector<int> levelOneOnDemand;
    std::vector<unsigned char> normalsMadeFromDepth;
    if (const int derived = engine::rederiveKeyFramesWithoutPyramids(scene, pyramids, &levelOneOnDemand, pointStageBytes))
        Tlog::line() << "Post-processing: derived the images of " << derived << " key frames" << std::endl;
    {
        const OverlapLevelsUnpacked overlapLevels(scene);
        resetAndConnect(scene, cameraHelperCache);
        linkAllOverlappingKeyFrames(scene);
        normalsMadeFromDepth = overlapLevels.normalsMadeHere();
    }
    // Key frames that held the level before the run keep it within what is
    // left of the budget.
    const std::vector<int> releasedNow = engine::releaseLevelOneTrackingLeavesOut(scene, pointStageBytes);
    levelOneOnDemand.insert(levelOneOnDemand.end(), releasedNow.begin(), releasedNow.end());
    std::sort(levelOneOnDemand.begin(), levelOneOnDemand.end());
    // The overlap searches' unpacked levels, given back, leave holes that
    // the solve's images do not fill: handed back to the system rather than
    // kept beside them.
    platform::returnFreeHeapToSystem();
    if (!levelOneOnDemand.empty())
        Tlog::line() << "Post-processing: " << levelOneOnDemand.size()
                     << " key frames derive their camera-size level for each of its steps" << std::endl;
    const int fixedBelow = request.fixedBase ? scene.mAppendStartIndex : 0;
    PoseGraphInputs inputs = engine::poseGraphInputs(controlTargets, poseGraphRecords, request.mode, fixedBelow);
    inputs.levelOneOnDemand = levelOneOnDemand;
    inputs.deriveLevelOne = &engine::deriveCameraSizeLevel;
    if (request.scaleBars)
        inputs.scaleBars = acceptedScaleBars(scene);
    const TooN::SE3<double> reference = request.hardOrSoft ? scene.mControlTargetTransform : TooN::SE3<double>();
    bool anyHeld = fixedBelow > 0;
    for (const Quince* q : scene.mQuinces)
        anyHeld = anyHeld || q->mFixed;
    for (std::size_t l = 0; l < kDenseSolveLevels.size(); ++l) {
        if (cancelled(cancel))
            return stop();
        inputs.denseLevel = kDenseSolveLevels[l];
        std::vector<PoseState> results;
        if (!scene.optimizePoseGraph(inputs, reference, request.mode < 4, request.loopClosure, false, true,
                                     request.planes, nullptr, kStepsPerLevel, &results))
            Tlog::line().markError() << "Post-processing: pose solve at level " << inputs.denseLevel
                                     << " made no step" << std::endl;
        // A solve that could not start (a scan of one key frame has none
        // free) gives no results: the poses stay, the later stages still run.
        if (!results.empty()) {
            adoptOptimizedPoses(results);
            if (!anyHeld)
                rebaseOnReference(scene);
        }
        report(progress, kPoseShare * static_cast<float>(l + 1) / static_cast<float>(kDenseSolveLevels.size()));
    }
    levelOneKept.giveBack();
    platform::returnFreeHeapToSystem();

    // Depth and colour stages, over the point-neighbour graph.
    if (cancelled(cancel))
        return stop();
    engine::PointRefinementRequest points;
    points.fixedBelow = fixedBelow;
    points.colourLeveling = request.colourLeveling;
    points.work = &pyramids;
    points.normalsMadeFromDepth = normalsMadeFromDepth;
    points.normalsKeptAfter = false;
    points.step = [&](bool colourStage, float done) {
        report(progress, colourStage ? kPoseShare + kDepthShare + (1.0f - kPoseShare - kDepthShare) * done
                                     : kPoseShare + kDepthShare * done);
        return !cancelled(cancel);
    };
    if (!engine::refineScenePoints(scene, points))
        return stop();
    // The chess corners took their points from the depth they were found on;
    // the observations built from them go with them, for the target fit to
    // collect anew.
    for (Quince* q : scene.mQuinces) {
        q->filterChessCorners();
        q->targetObservations().clear();
    }
    // The scale goes last, when nothing can cancel any more: putting the
    // start poses back would not undo it.
    if (request.scaleBars)
        applyScaleBarLengths(scene, pyramids);
    report(progress, 1.0f);
    return true;
}
