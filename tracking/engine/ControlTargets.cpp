/*
 * Carries the engine operations on surveyed control targets: they edit the target list and the tag
 * and corner observations held by the key frames, and run the fit that relates the two. Many
 * members check an index or build a key frame list and pass the work to functions in
 * control_targets. fitControlTargets joins the parts: it collects observations, wraps the
 * installed pose graph optimiser in a check, and stores the resulting transform in the scene. The
 * optimiser has to be installed before the fit for that check to take place. Key frames are
 * addressed by their index in scene_, and pointers to them are borrowed.
 */
#include "tracking/engine/ControlTargets.h"

#include <cmath>
#include <algorithm>

#include "core/GSException.h"
#include "core/InternalError.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "scene/Scene.h"
#include "sensors/BasicCamera.h"
#include "tracking/cpu/TrackedAprilTag.h"
#include "tracking/engine/SceneEngineAdapter.h"
#include "tracking/engine/TarnOperator.h"
#include "tracking/targets/AprilTagTargets.h"
#include "tracking/targets/ControlTargetFit.h"
#include "tracking/targets/TargetText.h"

// Forgets the matches but keeps the targets and the key frames excluded from them;
// resetControlTargetFit drops those exclusions as well.
void TarnOperator::clearControlTargetMatches()
{
    scene_->clearTargetObservationIndices();
    for (ControlTarget& target : controlTargets.targets)
        target.resetFit();
}

// Clears the fit figures and the exclusions but leaves the observation indices in the scene alone.
// The scene's transform survives unless resetTransform is set.
void TarnOperator::resetControlTargetFit(bool resetTransform)
{
    targetFitMetaData_ = TargetFitMetaData{};
    for (ControlTarget& target : controlTargets.targets) {
        target.resetFit();
        target.excludedQuinces.clear();
    }
    if (resetTransform)
        scene_->resetControlTargetTransform();
}

namespace {

using Point = ScanningAprilTag::Point;

// Callers compare the result with 0.001, so a point within about 0.03 of the origin counts as not
// measured.
double squaredNorm(const Point& p) { return double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]; }

// Corners come first and the centre sits at index 4. pointsAgreeingWithDepth relies on that index,
// and confirmedElsewhere pairs points of equal index, so the order must stay.
std::array<Point, 5> fivePoints(const ScanningAprilTag& tag)
{
    return {tag.corners[0], tag.corners[1], tag.corners[2], tag.corners[3], tag.center};
}

// Tag points are relative to their own key frame's camera; the inverse pose brings them into the
// scene, where two key frames can be compared.
TooN::Vector<3, double> toScene(const Quince& q, const Point& p)
{
    return q.mInversePose * TooN::makeVector<double>(p[0], p[1], p[2]);
}

// Points of the tag that agree within 40 mm with the key frame's depth.
int pointsAgreeingWithDepth(const Quince& q, const ScanningAprilTag& tag)
{
    if (!q.mSourceCamera || q.mDepth.size().x <= 0)
        return 0;
    std::array<Point, 5> points = fivePoints(tag);
    // A centre that was not measured is replaced by the mean of the corners. If the corners are
    // unset too, the mean stays near zero and the loop below skips it.
    if (squaredNorm(points[4]) < 0.001) {
        Point mean{};
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 3; ++k)
                mean[k] += points[c][k] / 4.0f;
        points[4] = mean;
    }
    const CVD::ImageRef size = q.mDepth.size();
    int agreeing = 0;
    for (const Point& p : points) {
        // The test on p[2] protects the divisions by it in the projection.
        if (squaredNorm(p) < 0.001 || p[2] == 0.0f)
            continue;
        float u = 0.0f, v = 0.0f;
        // The projection is made for level 1, so mDepth has to be half the camera's size for x and
        // y to hit the right pixel.
        q.mSourceCamera->projectXYAtLevel(p[0] / p[2], p[1] / p[2], 1, u, v);
        const long x = std::lround(u), y = std::lround(v);
        // Rejects points outside the image before it is indexed, along with those in a border of
        // two pixels.
        if (x < 2 || y < 2 || x >= size.x - 2 || y >= size.y - 2)
            continue;
        // The reading is compared with the point's z, not with its distance along the ray. A point
        // at z 1000 agrees with readings from 961 to 1039; readings of 0 and 1 do not count.
        const int d = q.mDepth[CVD::ImageRef(static_cast<int>(x), static_cast<int>(y))];
        if (d > 1 && std::fabs(double(d) - p[2]) < 40.0)
            ++agreeing;
    }
    return agreeing;
}

// Looks for another key frame with a valid tag of the same id whose points fall within 130 units
// of these in the scene. Four of the five must agree, so one unmeasured point is tolerated, and
// with the centre missing all four corners have to match.
bool confirmedElsewhere(engine::EngineScene& scene, int k, const ScanningAprilTag& tag)
{
    const Quince& own = scene.quinceAt(k);
    const std::array<Point, 5> mine = fivePoints(tag);
    for (int m = 0; m < scene.quinceCount(); ++m) {
        if (m == k)
            continue;
        const Quince& other = scene.quinceAt(m);
        const auto found = other.mScanningAprilTags.find(tag.tagID);
        if (found == other.mScanningAprilTags.end() || !found->second.valid)
            continue;
        const std::array<Point, 5> theirs = fivePoints(found->second);
        int pairs = 0;
        for (int i = 0; i < 5; ++i) {
            if (squaredNorm(mine[i]) < 0.001 || squaredNorm(theirs[i]) < 0.001)
                continue;
            if (TooN::norm(toScene(own, mine[i]) - toScene(other, theirs[i])) <= 130.0)
                ++pairs;
        }
        if (pairs >= 4)
            return true;
    }
    return false;
}

} // namespace

// Keeps a valid tag if two of its points agree with the depth, or failing that if another key
// frame confirms it. The cheaper depth test comes first, as the other one walks through the whole
// scene. Tags already marked invalid stay where they are.
void TarnOperator::processScanningAprilTags()
{
    for (int k = 0; k < scene_->quinceCount(); ++k) {
        Quince& q = scene_->quinceAt(k);
        std::vector<int> unconfirmed;
        for (const auto& [id, tag] : q.mScanningAprilTags) {
            if (!tag.valid)
                continue;
            if (pointsAgreeingWithDepth(q, tag) >= 2)
                continue;
            if (!confirmedElsewhere(*scene_, k, tag))
                unconfirmed.push_back(id);
        }
        // Erasing waits until the walk over the map is done, because it would invalidate the
        // iterator in use. Doing it before the next key frame changes no later result: the
        // distance test is symmetric, so a tag that found no partner could not have confirmed one.
        for (int id : unconfirmed)
            q.mScanningAprilTags.erase(id);
    }
}

// ---------------------------------------------------------------- target list and matches

namespace engine {

namespace {

// One optimiser is shared by the whole process. It is default-constructed until
// installPoseGraphOptimizer assigns one, which is why fitControlTargets tests it before use.
PoseGraphOptimizer& installedPoseGraphOptimizer()
{
    static PoseGraphOptimizer optimizer;
    return optimizer;
}

// The check's optimisation over the engine's scene: the neighbour graph is
// built first (normal pyramids it had to make are released afterwards, also
// when the optimisation throws), then the installed optimiser runs.
// The pool registered for the calling thread, or none: a scene whose key
// frames are all linked already needs none, and one that does raises its
// own error without it.
ThreadPool* poolOfCallingThread(GSGlobals& globals)
{
    try {
        return globals.threadPool();
    } catch (const GSInternalException&) {
        return nullptr;
    }
}

// Holds references to the scene, the cameras and the targets, so it must not outlive them;
// fitControlTargets destroys it on return. The optimiser is a copy, so installing another one does
// not disturb a check that already exists.
class ScenePoseGraphCheck final : public control_targets::PoseGraphCheck {
public:
    ScenePoseGraphCheck(Scene& scene, CameraHelperCache& cameras, const ControlTargetList& targets,
                        PoseGraphOptimizer optimizer)
        : scene_(scene), cameras_(cameras), targets_(targets), optimizer_(std::move(optimizer))
    {
    }

    bool optimize(const TooN::SE3<double>& transform, control_targets::PoseGraphStatistics& stats) override
    {
        GSGlobals& globals = GSGlobals::instance();
        // A scanned scene's key frames are not yet linked: the overlap search
        // runs on the calling (engine) thread's pool.
        const bool builtNormals =
            scene_.buildNeighbourGraph(cameras_, *globals.defaultBufferAllocator(), poolOfCallingThread(globals)) != 0;
        // The destructor runs after the optimiser has produced its return value or thrown. When
        // active, it releases the normal pyramid of every key frame in the scene, not just of
        // those that gained one here.
        struct ReleaseNormals {
            Scene& scene;
            bool active;
            ~ReleaseNormals()
            {
                if (active)
                    for (Quince* q : scene.mQuinces)
                        q->releaseNormalPyramid();
            }
        } release{scene_, builtNormals};
        return optimizer_(scene_, transform, 5, targets_, stats);
    }

private:
    Scene& scene_;
    CameraHelperCache& cameras_;
    const ControlTargetList& targets_;
    PoseGraphOptimizer optimizer_;
};

} // namespace

void installPoseGraphOptimizer(PoseGraphOptimizer optimizer) { installedPoseGraphOptimizer() = std::move(optimizer); }

} // namespace engine

// Position i in the list is key frame i of the scene. The list is built anew on each call and owns
// nothing.
std::vector<Quince*> TarnOperator::keyFrameList()
{
    std::vector<Quince*> list;
    list.reserve(static_cast<std::size_t>(scene_->quinceCount()));
    for (int i = 0; i < scene_->quinceCount(); ++i)
        list.push_back(&scene_->quinceAt(i));
    return list;
}

Scene& TarnOperator::sceneModel()
{
    Scene* scene = engine::sceneOf(*scene_);
    if (scene == nullptr)
        GS_RAISE_INTERNAL_ERROR("The engine holds no scene model", 214);
    return *scene;
}

void TarnOperator::parseTargets(const std::string& text, std::vector<ControlTarget>& targets,
                                std::vector<ControlTargetDistance>& distances,
                                std::vector<NamedControlTargetDistance>* named)
{
    control_targets::parseTargets(text, targets, distances, named);
}

void TarnOperator::loadControlTargetsFile(const std::string& text, float unitFactor, const char* label)
{
    control_targets::loadTargetText(controlTargets, text, unitFactor, label);
}

// An unknown key frame gives -1 here, whereas the two methods below log and raise on a bad index.
int TarnOperator::obtainClosestChessCorner(int kfIndex, float x, float y, float radius, TargetObservation& out)
{
    if (kfIndex < 0 || kfIndex >= scene_->quinceCount())
        return -1;
    return scene_->quinceAt(kfIndex).findNearestChessCorner(x, y, radius, out);
}

void TarnOperator::excludeQuinceFromControlTarget(int targetIndex, int kfIndex)
{
    if (targetIndex < 0 || targetIndex >= static_cast<int>(controlTargets.targets.size()) || kfIndex < 0 ||
        kfIndex >= scene_->quinceCount()) {
        Tlog::line().markError() << "excludeQuinceFromControlTarget: target " << targetIndex << " or key frame "
                                 << kfIndex << " out of range" << std::endl;
        GS_RAISE_INTERNAL_ERROR("Control target or key frame out of range", 257);
    }
    // The index is stored once however often the same key frame is excluded.
    std::vector<std::int32_t>& excluded = controlTargets.targets[std::size_t(targetIndex)].excludedQuinces;
    if (std::find(excluded.begin(), excluded.end(), kfIndex) == excluded.end())
        excluded.push_back(kfIndex);
}

void TarnOperator::setChessCornerTargetAssociation(int ctIndex, int kfIndex, int ccIndex)
{
    // The order of the tests matters: quinceAt(kfIndex) is reached only after kfIndex has been
    // found in range.
    const bool inRange = ctIndex >= 0 && ctIndex < static_cast<int>(controlTargets.targets.size()) && kfIndex >= 0 &&
                         kfIndex < scene_->quinceCount() && ccIndex >= 0 &&
                         ccIndex < static_cast<int>(scene_->quinceAt(kfIndex).mChessCorners.size());
    if (!inRange) {
        Tlog::line().markError() << "setChessCornerTargetAssociation: target " << ctIndex << ", key frame " << kfIndex
                                 << " or corner " << ccIndex << " out of range" << std::endl;
        GS_RAISE_INTERNAL_ERROR("Control target, key frame or corner out of range", 274);
    }
    scene_->quinceAt(kfIndex).mChessCorners[std::size_t(ccIndex)].cornerIndex = ctIndex;
}

void TarnOperator::collectScanningAprilTagIds(std::set<int>& ids) { ids = control_targets::scanningAprilTagIds(keyFrameList()); }

void TarnOperator::associateAprilTagsWithControlTargets()
{
    control_targets::associateAprilTags(keyFrameList(), controlTargets.targets);
}

void TarnOperator::associateScanningAprilTagsWithControlTargets()
{
    control_targets::associateScanningAprilTags(keyFrameList(), controlTargets.targets);
}

void TarnOperator::presetAprilTagAsActiveInAllQuinces()
{
    for (Quince* q : keyFrameList())
        q->selectCentralAprilTag();
}

void TarnOperator::computeTrackedAprilTags(std::vector<TrackedAprilTag>& out, float mergeDistance)
{
    out = control_targets::computeTrackedAprilTags(keyFrameList(), mergeDistance);
}

// Collects the observations of one kind, tags or chess corners, then fits the targets to them. The
// return value is that of control_targets::fitControlTargets, which also receives the matches
// list.
bool TarnOperator::fitControlTargets(bool leftHanded, bool useAprilTags, bool associateScanningTags,
                                     std::vector<ControlTargetMatch>& matches)
{
    Scene& scene = sceneModel();
    std::vector<Quince*> keyFrames = keyFrameList();
    if (useAprilTags) {
        if (associateScanningTags)
            associateScanningAprilTagsWithControlTargets();
        BufferAllocator& allocator = *GSGlobals::instance().defaultBufferAllocator();
        scene.collectAprilTagObservations(false, associateScanningTags, cameraHelperCache, allocator);
    } else {
        scene.collectChessCornerObservations();
    }

    // Stays null when no optimiser is installed, and the fit then gets a null poseGraph. The
    // pointer owns the check until the fit has returned.
    std::unique_ptr<control_targets::PoseGraphCheck> check;
    if (const engine::PoseGraphOptimizer& optimizer = engine::installedPoseGraphOptimizer())
        check = std::make_unique<engine::ScenePoseGraphCheck>(scene, cameraHelperCache, controlTargets, optimizer);
    control_targets::FitInputs inputs;
    // keyFrames is empty from here on; the list now belongs to inputs.
    inputs.keyFrames = std::move(keyFrames);
    inputs.list = &controlTargets;
    inputs.figures = &targetFitMetaData_;
    // The fit works on a copy: the editor reads the scene's transform on the
    // GUI thread meanwhile, and gets it whole, before or after the fit.
    TooN::SE3<double> transform = scene.controlTargetTransform();
    inputs.transform = &transform;
    inputs.poseGraph = check.get();
    const bool fitted = control_targets::fitControlTargets(inputs, leftHanded, useAprilTags, matches);
    // The transform is stored even when the fit reports false, whereas an exception from the fit
    // leaves the scene's transform as it was.
    scene.setControlTargetTransform(transform);
    return fitted;
}

// Tags are tracked and merged first, then written relative to the coordinate system that
// transformCode selects.
void writeAprilTagPositions(TarnOperator& engine, int transformCode, double unitDivisor, bool simpleFormat,
                            const std::string& path, float mergeDistance)
{
    std::vector<TrackedAprilTag> tags;
    engine.computeTrackedAprilTags(tags, mergeDistance);
    const TooN::SE3<double> system = engine.sceneModel().getCoordinateTransform(transformCode);
    // The scene's coordinate systems carry no scale yet: scale 1.
    const TooN::SIM3<double> systemToScene(system.get_rotation(), system.get_translation(), 1.0);
    control_targets::writeTrackedTagPositions(tags, systemToScene, unitDivisor, simpleFormat, path);
}
