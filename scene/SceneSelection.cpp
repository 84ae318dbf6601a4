// Which key frames a tracked frame is aligned against, and the two
// geometric key-frame searches other parts use.

#include <algorithm>
#include <cmath>

#include "core/GSFunctional.h"
#include "core/InternalError.h"
#include "core/ThreadPool.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "scene/LevelUnprojectionMap.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/SceneGraph.h"
#include "scene/SceneWorkLists.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraGeometry.h"
#include "sensors/CameraHelper.h"
#include "sensors/SensorProperties.h"

namespace {

// Only this many of the nearest key frames are scored, which bounds the scoring work however large
// the scene grows.
constexpr int kNearestCandidates = 36;
constexpr int kFarHops = 25;

// The overlap of one key frame with the current depth, written into its
// overlap score; 0 when the key frame's frustum misses the camera's.
void scoreKeyFrame(Quince& quince, const TooN::SIM3<double>& cameraToWorld, const CVD::Image<unsigned short>& depth,
                   const CVD::SubImage<TooN::Vector<2, float>>& unprojection, const BasicCamera& camera, float range)
{
    if (!quince.intersectsViewFrustum(cameraToWorld, camera, range)) {
        quince.mViewOverlap = 0.0f;
        return;
    }
    const int level = quince.coarseLevel();
    // The size is halved once per level, so a 640 by 480 camera at level 3 gives 80 by 60.
    const CVD::ImageRef size(quince.mCamera->size.x >> level, quince.mCamera->size.y >> level);
    if (size.x * size.y < 10)
        GS_RAISE_INTERNAL_ERROR("Key-frame overlap image too small", 45);
    // The scratch image is local to the call because several jobs may score key frames at the same
    // time.
    CVD::Image<unsigned char> scratch(size, 0);
    quince.viewOverlapWithFrame(depth, cameraToWorld, unprojection, scratch);
}

// One work list's scoring job.
void scoreKeyFrameList(std::vector<Quince*>* list, TooN::SIM3<double> cameraToWorld,
                       const CVD::Image<unsigned short>* depth, CVD::SubImage<TooN::Vector<2, float>> unprojection,
                       const BasicCamera* camera, const SensorProperties* sensor, BufferAllocator* /*allocator*/)
{
    // The range is stretched so that key frames somewhat beyond the sensor's reach still count:
    // 5000 mm becomes 7000 mm.
    const float range = 1.4f * static_cast<float>(sensor->maxDepthMm());
    for (Quince* quince : *list)
        scoreKeyFrame(*quince, cameraToWorld, *depth, unprojection, *camera, range);
}

void resetOverlapScores(Quince& quince)
{
    quince.mViewOverlap = 0.0f;
    quince.mOverlapFractions = {};
    quince.mOverlapAsViewer = {};
}

bool byOverlap(const Quince* a, const Quince* b) { return a->mViewOverlap > b->mViewOverlap; }

} // namespace

// Sorts a copy of the key-frame list by camera distance, cuts it to maxCount and then drops those
// at radius or farther, so out is nearest first and may hold fewer than maxCount. A negative
// maxCount sets no limit. The copy lives in the member mNearestScratch, so calls on one scene must
// not run at the same time.
void Scene::findNearestQuinces(const TooN::Vector<3, double>& position, int maxCount, std::vector<Quince*>& out,
                               float radius)
{
    const TooN::Vector<3, float> p = TooN::makeVector<float>(position[0], position[1], position[2]);
    auto squaredDistance = [&p](const Quince* q) {
        const TooN::Vector<3, double> c = q->cameraCentre();
        const TooN::Vector<3, float> d = TooN::makeVector<float>(c[0], c[1], c[2]) - p;
        return d * d;
    };
    mNearestScratch = mQuinces;
    std::stable_sort(mNearestScratch.begin(), mNearestScratch.end(),
                     [&](const Quince* a, const Quince* b) { return squaredDistance(a) < squaredDistance(b); });
    if (maxCount >= 0 && mNearestScratch.size() > static_cast<std::size_t>(maxCount))
        mNearestScratch.resize(maxCount);
    out.clear();
    for (Quince* q : mNearestScratch)
        if (std::sqrt(squaredDistance(q)) < radius)
            out.push_back(q);
}

void Scene::computeQuinceOverlaps(const TooN::SIM3<double>& cameraToWorld, const BasicCameraHelper& cameraHelper,
                                  const CVD::Image<unsigned short>& currentDepth, const SensorProperties& sensor,
                                  Quince* referenceQuince, std::vector<Quince*>& candidates,
                                  BufferAllocator& allocator, ThreadPool* threadPool, int maxCount)
{
    if (threadPool == nullptr)
        GS_RAISE_INTERNAL_ERROR("Key-frame scoring needs a thread pool", 103);
    if (!cameraHelper.camera)
        GS_RAISE_INTERNAL_ERROR("Camera helper has no camera", 105);
    candidates.clear();
    // Every key frame is reset, not just the candidates, or scores from an earlier frame would
    // survive on those not scored this time.
    for (Quince* quince : mQuinces)
        resetOverlapScores(*quince);
    findNearestQuinces(cameraToWorld.get_translation(), kNearestCandidates, candidates, 9999999.9f);

    dealWorkLists(candidates, mOverlapWorkLists);
    const BasicCamera& camera = *cameraHelper.camera;
    const int level = pyramidLevelForSize(camera.size, currentDepth.size());
    LevelUnprojectionMap unprojection(cameraHelper, level, &allocator);
    // The jobs hold pointers to locals of this method and write their scores into the key frames,
    // so all must have finished before the sort below reads them.
    runWorkLists(*threadPool, mOverlapWorkLists, allocator,
                 [&](ObjectPoolSet& pools, std::vector<Quince*>* list, BufferAllocator* jobAllocator) {
                     return newPooledDelegate(pools, &scoreKeyFrameList, list, cameraToWorld, &currentDepth,
                                              unprojection.view, &camera, &sensor, jobAllocator);
                 });

    std::sort(candidates.begin(), candidates.end(), byOverlap);
    if (referenceQuince != nullptr && maxCount > 0) {
        for (int b = 0; b < maxCount; ++b) {
            // Candidates 25 or more graph hops from the reference are removed from the first
            // maxCount places, though the last one left is kept even if it is far. With maxCount 2
            // and distances 30, 3, 40 and 5, the ones at 30 and 40 go and those at 3 and 5 remain.
            while (candidates.size() >= static_cast<std::size_t>(std::max(b + 1, 2)) &&
                   b < static_cast<int>(candidates.size()) &&
                   graphDistanceTo(*candidates[b], *referenceQuince, *this) >= kFarHops)
                candidates.erase(candidates.begin() + b);
        }
    }
    if (candidates.size() > static_cast<std::size_t>(std::max(maxCount, 0)))
        candidates.resize(std::max(maxCount, 0));

    mUnselectedQuinces.clear();
    mUnselectedQuinces.reserve(std::max<std::size_t>(10, mQuinces.size()));
    for (Quince* quince : mQuinces)
        if (std::find(candidates.begin(), candidates.end(), quince) == candidates.end())
            mUnselectedQuinces.push_back(quince);
}

// Takes the best overlapping key frames from computeQuinceOverlaps, then decides whether the
// engine's current key frame joins them. Returns true only if it was added here, not if it was
// already among them; selected ends up sorted by falling overlap.
bool Scene::selectTrackingQuinces(const TooN::SIM3<double>& pose, const BasicCameraHelper& cameraHelper,
                                  const CVD::Image<unsigned short>& currentDepth, const SensorProperties& sensor,
                                  Quince* referenceQuince, Quince* currentQuince, std::vector<Quince*>& selected,
                                  BufferAllocator& allocator, ThreadPool* threadPool, int maxCount, int* hopsOut,
                                  bool* secondUsableOut)
{
    if (maxCount > 5 || maxCount < 0)
        GS_RAISE_INTERNAL_ERROR("At most five key frames can be tracked against", 154);
    int localHops = 0;
    bool localSecondUsable = false;
    int& hops = hopsOut != nullptr ? *hopsOut : localHops;
    bool& secondUsable = secondUsableOut != nullptr ? *secondUsableOut : localSecondUsable;
    selected.clear();

    const TooN::SIM3<double> cameraToWorld = pose.inverse();
    computeQuinceOverlaps(cameraToWorld, cameraHelper, currentDepth, sensor, referenceQuince, selected, allocator,
                          threadPool, maxCount);

    // The current key frame may lie outside the candidates and so have no score yet. If it was
    // scored, the result is replaced using the sensor's plain range, without the factor 1.4.
    if (currentQuince != nullptr) {
        const BasicCamera& camera = *cameraHelper.camera;
        const int level = pyramidLevelForSize(camera.size, currentDepth.size());
        if (currentQuince->intersectsViewFrustum(cameraToWorld, camera, static_cast<float>(sensor.maxDepthMm()))) {
            LevelUnprojectionMap unprojection(cameraHelper, level, &allocator);
            scoreKeyFrame(*currentQuince, cameraToWorld, currentDepth, unprojection.view, camera,
                          static_cast<float>(sensor.maxDepthMm()));
        } else {
            currentQuince->mViewOverlap = 0.0f;
        }
    }
    // A maxCount of 0 ends here as well, since the candidate list is then cut to nothing.
    if (selected.empty())
        GS_RAISE_INTERNAL_ERROR("No key frame to track against", 179);

    hops = 1;
    // A direct link in either direction counts as one hop and saves the graph search.
    if (selected.size() >= 2 && neighbourIndex(*selected[0], selected[1]) < 0 &&
        neighbourIndex(*selected[1], selected[0]) < 0)
        hops = graphDistanceTo(*selected[0], *selected[1], *this);
    const float secondOverlap = selected.size() >= 2 ? selected[1]->mViewOverlap : 0.0f;
    // A second key frame far away in the graph may overlap less: 0.4 is enough at 6 hops but not
    // at 2, where more than 0.5 is needed.
    secondUsable = selected.size() >= 2 && ((hops >= 4 && secondOverlap > 0.3f) || secondOverlap > 0.5f);

    bool currentAdded = false;
    // The engine's current key frame only joins when it is not selected already.
    const bool currentIsCandidate =
        currentQuince != nullptr && std::find(selected.begin(), selected.end(), currentQuince) != selected.end();
    if (currentQuince != nullptr && !currentIsCandidate) {
        if (selected.size() == 1) {
            selected.push_back(currentQuince);
            hops = 1;
            currentAdded = true;
        } else if (!secondUsable &&
                   currentQuince->mViewOverlap / (selected.back()->mViewOverlap + 0.001f) > 1.05f) {
            // The newcomer has to beat the weakest by over 5 percent, and the 0.001 keeps the
            // division defined at zero overlap. Against 0.40, an overlap of 0.42 gives 1.047 and
            // fails, while 0.43 gives 1.072 and wins.
            mUnselectedQuinces.push_back(selected.back());
            selected.back() = currentQuince;
            hops = 1;
            currentAdded = true;
        }
    }
    // The current key frame may have been listed as unselected before it was added.
    if (currentAdded)
        mUnselectedQuinces.erase(std::remove(mUnselectedQuinces.begin(), mUnselectedQuinces.end(), currentQuince),
                                 mUnselectedQuinces.end());

    for (Quince* quince : selected)
        quince->setSelectedForTracking();
    for (Quince* quince : mUnselectedQuinces)
        quince->clearSelectedForTracking();
    // Reaches a current key frame that is not in mQuinces and so not in the unselected list
    // either.
    if (currentQuince != nullptr && !currentAdded && !currentIsCandidate)
        currentQuince->clearSelectedForTracking();
    // The current key frame may have been rescored or added after the earlier sort, so the order
    // has to be restored.
    std::stable_sort(selected.begin(), selected.end(), byOverlap);
    return currentAdded;
}

// Scores each key frame that sees the point by how central and how near it appears, and returns
// null when none does. In a 640 by 480 camera, a point at the centre with depth 2000 scores
// 0.0005, the same as one 320 pixels off centre at depth 1000.
Quince* findBestQuinceForPoint(const std::vector<Quince*>& keyFrames, const TooN::Vector<3, double>& point)
{
    Quince* best = nullptr;
    float bestScore = 0.0f;
    for (Quince* quince : keyFrames) {
        if (quince == nullptr || !quince->mCamera)
            continue;
        const TooN::Vector<3, double> c = quince->mPose * point;
        if (c[2] < 0.0)
            continue;
        const BasicCamera& camera = *quince->mCamera;
        const TooN::Vector<2, float> pixel =
            camera.project(TooN::makeVector<float>(c[0] / c[2], c[1] / c[2]));
        const int w = camera.size.x;
        const int h = camera.size.y;
        // The margin of 1.001 leaves room for a neighbouring pixel to the right and below.
        if (pixel[0] < 0.0f || pixel[1] < 0.0f || pixel[0] > w - 1.001f || pixel[1] > h - 1.001f)
            continue;
        const float dx = pixel[0] - static_cast<float>(w / 2);
        const float dy = pixel[1] - static_cast<float>(h / 2);
        const float r = std::min(1.0f, std::sqrt(dx * dx + dy * dy) / static_cast<float>(std::max(w, h)));
        const float score = (1.0f - r) / static_cast<float>(c[2]);
        if (best == nullptr || score > bestScore) {
            best = quince;
            bestScore = score;
        }
    }
    return best;
}
