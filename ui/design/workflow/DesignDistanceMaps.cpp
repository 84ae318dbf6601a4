#include "ui/design/workflow/DesignDistanceMaps.h"

#include <algorithm>
#include <memory>
#include <mutex>


#include "core/GSException.h"
#include "core/GSFunctional.h"
#include "core/JobQueue.h"
#include "core/ThreadPool.h"
#include "core/ThreadSafeBufferAllocator.h"
#include "core/Tlog.h"
#include "imaging/pyramids/PyramidResources.h"
#include "scene/LevelUnprojectionMap.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/TrackingHooks.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvGeneralResources.h"
#include "scene/design/DesignSampleCloud.h"
#include "shell/InvokeAndWait.h"

namespace designmaps {
namespace {

constexpr std::uint8_t kMapLevel = 2;
// The cell reaches this far beyond the scan, and this far beyond the design.
constexpr float kScanMargin = 1650.0f;
constexpr float kDesignMargin = 15.0f;
constexpr std::size_t kQueueCapacity = 999999;

// The shared progress of one computation's jobs.
class SharedProgress {
public:
    SharedProgress(const Progress& report, float start, float step) : report_(report), value_(start), step_(step) {}
    void advance()
    {
        std::lock_guard<std::mutex> hold(mutex_);
        value_ += step_;
        if (report_)
            report_(value_);
    }

private:
    const Progress& report_;
    std::mutex mutex_;
    float value_;
    float step_;
};

// One key frame's map, run on the computation's pool.
class ComputeDistanceMapFunctional : public GSFunctional {
public:
    ComputeDistanceMapFunctional(Quince& keyFrame, const DesignSampleCloud& cloud, const TooN::SE3<double>& scanToDesign,
                                 CVD::Image<std::uint16_t>& map, SharedProgress& progress)
        : keyFrame_(keyFrame), cloud_(cloud), scanToDesign_(scanToDesign), map_(map), progress_(progress)
    {
        wantsPool = false;
        wantsAllocator = false;
    }

    void run() override
    {
        const CVD::Image<unsigned short>& depth = keyFrame_.depthImageAtLevel(kMapLevel);
        if (depth.data() == nullptr || depth.size().x <= 0 || depth.size().y <= 0 || !keyFrame_.mSourceCameraHelper)
            throw GSUserException("A key frame has no depth at the distance-map level");
        const LevelUnprojectionMap rays(*keyFrame_.mSourceCameraHelper, kMapLevel,
                                        &ThreadSafeBufferAllocator::instance());
        const TooN::SIM3<double> cameraToDesign =
            TooN::SIM3<double>(scanToDesign_.get_rotation(), scanToDesign_.get_translation(), 1.0) *
            keyFrame_.mInversePose;
        map_.resize(depth.size());
        computeDistanceMap(depth, rays.view, cameraToDesign, cloud_, map_);
        progress_.advance();
    }

private:
    Quince& keyFrame_;
    const DesignSampleCloud& cloud_;
    TooN::SE3<double> scanToDesign_;
    CVD::Image<std::uint16_t>& map_;
    SharedProgress& progress_;
};

// The octree's cell: the scan's coarse points under D grown by 1650, cut to
// the design's bounds grown by 15.
void octreeCell(const PrimitiveDetectionResult& designMesh, const CoarseBounds& coarseBounds,
                const TooN::SE3<double>& scanToDesign, TooN::Vector<3, float>& min, TooN::Vector<3, float>& max)
{
    TooN::Vector<3, float> scanMin = TooN::makeVector(1e10f, 1e10f, 1e10f);
    TooN::Vector<3, float> scanMax = TooN::makeVector(-1e10f, -1e10f, -1e10f);
    coarseBounds(scanMin, scanMax, scanToDesign);
    for (int axis = 0; axis < 3; ++axis) {
        min[axis] = std::max(scanMin[axis] - kScanMargin, (*designMesh.boxMin)[axis] - kDesignMargin);
        max[axis] = std::min(scanMax[axis] + kScanMargin, (*designMesh.boxMax)[axis] + kDesignMargin);
    }
}

bool hasVolume(const TooN::Vector<3, float>& min, const TooN::Vector<3, float>& max)
{
    for (int axis = 0; axis < 3; ++axis)
        if (!(max[axis] > min[axis]))
            return false;
    return true;
}

// The key frames whose level-2 depth the jobs had to be given. A key frame
// that keeps it packed is unpacked. One read back from a scan file keeps only
// its working depth: its levels are derived from that depth, as the
// optimisation derives them (the depth itself stays as it was read).
struct LentLevels {
    std::vector<Quince*> unpacked;
    std::vector<Quince*> derived;
};

// Fills `lent` as it goes, so that a failure half-way still returns what was
// lent before it.
void lendMissingLevels(const std::vector<Quince*>& keyFrames, LentLevels& lent)
{
    PyramidResources work;
    for (Quince* keyFrame : keyFrames) {
        if (keyFrame->depthImageAtLevel(kMapLevel).data() != nullptr)
            continue;
        lent.unpacked.push_back(keyFrame);
        keyFrame->unpackPyramidLevels();
        if (keyFrame->depthImageAtLevel(kMapLevel).data() != nullptr || keyFrame->mDepth.data() == nullptr)
            continue;
        lent.derived.push_back(keyFrame);
        scene_hooks::rederiveKeyFrameImages()(*keyFrame, work, false, 1.0f);
        keyFrame->unpackPyramidLevels();
    }
}

// Afterwards the key frames are as they were: the derived ones lose their
// packed pyramids too, so that memory does not grow and the optimisation still
// sees them as read from the file (it analyses those key frames' depth).
void returnLentLevels(const LentLevels& lent)
{
    for (Quince* keyFrame : lent.unpacked)
        keyFrame->releaseAllPyramidLevels();
    for (Quince* keyFrame : lent.derived)
        keyFrame->releasePackedPyramids();
}

void runJobs(const std::vector<Quince*>& keyFrames, const DesignSampleCloud& cloud,
             const TooN::SE3<double>& scanToDesign, int threadCount, SharedProgress& progress,
             std::vector<CVD::Image<std::uint16_t>>& maps)
{
    ThreadPool pool(static_cast<std::uint8_t>(threadCount));
    JobQueue queue(&pool, static_cast<std::size_t>(threadCount), false, false, kQueueCapacity);
    std::vector<std::unique_ptr<ComputeDistanceMapFunctional>> jobs;
    jobs.reserve(keyFrames.size());
    for (std::size_t i = 0; i < keyFrames.size(); ++i) {
        jobs.push_back(
            std::make_unique<ComputeDistanceMapFunctional>(*keyFrames[i], cloud, scanToDesign, maps[i], progress));
        if (!queue.push(jobs.back().get()))
            throw GSUserException("The distance-map queue refused a key frame");
    }
    queue.waitUntilIdle();
}

} // namespace

namespace {

// What the maps are computed from, copied under the design's read scope so
// that the long sampling holds no lock: readers of the design go on, and a
// change meanwhile is seen before the maps enter the cache.
struct DesignCopy {
    DesignDataPointer pointer;
    TooN::SE3<double> designToScan;
    // Shared, not copied: a design of millions of triangles is not held twice.
    std::shared_ptr<const PrimitiveDetectionResult> mesh;
    std::uint64_t meshVersion = 0;
};

bool sameDesign(const DesignCompareSceneData& design, const DesignCopy& copy)
{
    const std::optional<TooN::SE3<double>> designToScan = design.inverseDesignPose();
    if (!designToScan || design.designDataPointer.type != copy.pointer.type || !design.designDataPointer.matches(copy.pointer))
        return false;
    const TooN::Matrix<3> nowRotation = designToScan->get_rotation().get_matrix();
    const TooN::Matrix<3> thenRotation = copy.designToScan.get_rotation().get_matrix();
    for (int r = 0; r < 3; ++r) {
        if (designToScan->get_translation()[r] != copy.designToScan.get_translation()[r])
            return false;
        for (int c = 0; c < 3; ++c)
            if (nowRotation[r][c] != thenRotation[r][c])
                return false;
    }
    return design.designMeshVersion() == copy.meshVersion;
}

// The octree of the design's samples near the scan.
DesignSampleCloud sampleNearScan(const DesignCopy& design, const CoarseBounds& coarseBounds, int threads,
                                 const Progress& progress, float share, const Stop& stop)
{
    const TooN::SE3<double> scanToDesign = design.designToScan.inverse();
    TooN::Vector<3, float> min, max;
    octreeCell(*design.mesh, coarseBounds, scanToDesign, min, max);
    DesignSampleCloud cloud;
    if (!hasVolume(min, max)) {
        // The scan and the design do not meet: no sample, every point far.
        cloud.init(TooN::makeVector(0.0f, 0.0f, 0.0f), TooN::makeVector(1.0f, 1.0f, 1.0f));
        cloud.finalise();
        return cloud;
    }
    cloud.init(min, max);
    SamplingControl control;
    if (stop)
        control.stop = [&stop] { return stop->load(std::memory_order_relaxed); };
    if (progress)
        control.progress = [&progress, share](float done) { progress(done * share); };
    sampleDesignSurface(*design.mesh, cloud, threads, control);
    Tlog::verboseLine() << "DCH: Octree takes " << cloud.memoryBytes() << " bytes, " << cloud.octree.nextFree
                        << " nodes, highest level " << int(cloud.depth) << "." << std::endl;
    cloud.finalise();
    return cloud;
}

} // namespace

Report computeDistanceMaps(GuardedValue<DesignCompareSceneData>& designData, const std::vector<Quince*>& keyFrames,
                           const CoarseBounds& coarseBounds, int threadCount, const Progress& progress,
                           std::vector<CVD::Image<std::uint16_t>>& maps, const Stop& stop)
{
    Report report;
    const int threads = std::clamp(threadCount, 1, ThreadPool::kMaxThreads);
    DesignCopy copy;
    {
        GuardedValue<DesignCompareSceneData>::ReadAccess design(designData);
        const std::optional<TooN::SE3<double>> designToScan = design->inverseDesignPose();
        if (!designToScan || !design->designMesh().boxMin || !design->designMesh().boxMax)
            throw GSUserException("Distance maps need an aligned design mesh");
        maps.assign(keyFrames.size(), CVD::Image<std::uint16_t>());
        if (design->readDistanceMapCache(maps) && maps.size() == keyFrames.size()) {
            report.fromCache = true;
            return report;
        }
        copy = DesignCopy{design->designDataPointer, *designToScan, design->designMeshSnapshot(),
                          design->designMeshVersion()};
    }
    maps.assign(keyFrames.size(), CVD::Image<std::uint16_t>());
    Tlog::verboseLine() << "DCH: computeAndUploadDistanceMaps [" << threads << "] (" << copy.mesh->vertices.size()
                        << ", " << copy.mesh->faceIndices.size() << ")." << std::endl;
    const float step = 1.0f / static_cast<float>(keyFrames.size() + 1);
    const DesignSampleCloud cloud = sampleNearScan(copy, coarseBounds, threads, progress, step, stop);
    report.samples = cloud.samples.size();
    if (progress)
        progress(step);

    const Stopwatch watch;
    LentLevels lent;
    SharedProgress shared(progress, step, step);
    try {
        lendMissingLevels(keyFrames, lent);
        runJobs(keyFrames, cloud, copy.designToScan.inverse(), threads, shared, maps);
    } catch (...) {
        returnLentLevels(lent);
        throw;
    }
    returnLentLevels(lent);
    report.milliseconds = watch.elapsedMs();
    Tlog::verboseLine() << "DCH: Computing distance maps took " << report.milliseconds << " ms." << std::endl;
    GuardedValue<DesignCompareSceneData>::WriteAccess design(designData);
    if (sameDesign(*design, copy))
        design->writeDistanceMapCache(maps);
    return report;
}

Report computeAndUploadDistanceMaps(TarnOperator& engine, HvGeneralResources& resources, int threadCount,
                                    const Progress& progress, const Stop& stop)
{
    std::vector<CVD::Image<std::uint16_t>> maps;
    Scene& scene = engine.sceneModel();
    const Report report = computeDistanceMaps(
        scene.mShared.designData, scene.mQuinces,
        [&engine](TooN::Vector<3, float>& min, TooN::Vector<3, float>& max, const TooN::SE3<double>& transform) {
            engine.collectCoarseScenePoints(min, max, transform);
        },
        threadCount, progress, maps, stop);
    const auto upload = [&resources, &maps] { resources.uploadDistanceMapsToQuinces(&maps); };
    // The upload runs on the engine thread; the worker waits for it.
    invokeAndWait(&resources, upload);
    Tlog::verboseLine() << "DCH: computeAndUploadDistanceMaps done." << std::endl;
    return report;
}

} // namespace designmaps
