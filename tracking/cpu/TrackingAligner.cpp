#include "tracking/cpu/TrackingAligner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
#include <utility>

#include "core/FunctionalThread.h"
#include "core/GSFunctional.h"
#include "core/InternalError.h"
#include "core/OneTimeBarrier.h"
#include "core/PerThreadStackBufferAllocator.h"
#include "core/ThreadPool.h"
#include "core/Tlog.h"
#include "capture/FrameRecords.h"
#include "core/globals/GSGlobals.h"
#include "imaging/pyramids/PyramidResources.h"
#include "scene/Quince.h"
#include "platform/ThreadId.h"
#include "sensors/CameraGeometry.h"
#include "sensors/CameraHelper.h"
#include "sensors/SensorProperties.h"
#include "scene/MestimatorSettings.h"

namespace {

constexpr int kMaxSteps = 10;
using LevelList = std::array<int, kMaxSteps>;

// Process-wide iteration tables: every tracking call overwrites the first
// entry with the coarse-level count; only the engine's per-frame thread
// writes them.
LevelList singleFirstIterations{2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
LevelList singleSecondIterations{2, 1, 1, 1, 1, 1, 1, 1, 1, 1};
LevelList multiFirstIterations{2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
LevelList multiSecondIterations{2, 1, 1, 1, 1, 1, 1, 1, 1, 1};
const LevelList firstWarmUp{1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
const LevelList secondWarmUp{1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const LevelList trackingParts{2, 4, 8, 8, 8, 8, 8, 8, 8, 8};
// Edge damping at the finest tracking level only.
const LevelList trackingEdgeModes{0, 0, 1, 1, 1, 1, 1, 1, 1, 1};
const LevelList frameToFrameIterations{2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
const LevelList frameToFrameWarmUp{2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
thread_local LevelList frameToFrameParts{};

// The settings that tracking and frame-to-frame alignment share.
void applyTrackingSwitches(AlignmentConfiguration& c)
{
    // Where the warped key frame is sampled across a depth discontinuity its
    // depth and grey mix foreground and background; such pixels pull the
    // pose towards the edge's side and make it jitter from frame to frame.
    c.markEdges = 1;
    c.relaxedRejection = 0;
    c.tileBrightnessCompensation = 1;
    c.depthWeighting = 0;
    c.edgeModePerLevel = trackingEdgeModes.data();
    c.applyGeometricWeight = 1;
}

// Points of the frame that lie behind the key frame's surface by more than
// these normalised depth residuals (in 1/500 of the depth) were hidden from
// the key frame: at the finest level of a tracking run, and at its coarsest,
// whose pixels average more of the surface across its depth steps.
constexpr int kHiddenAtFinestLevel = 10;
constexpr int kHiddenAtCoarsestLevel = 20;

// Per run of 1 .. kMaxSteps levels: the classification threshold of each
// step (0 = the coarsest level), 0 between the coarsest and the finest.
constexpr std::array<LevelList, kMaxSteps + 1> hiddenPointThresholdTables()
{
    std::array<LevelList, kMaxSteps + 1> tables{};
    for (int steps = 1; steps <= kMaxSteps; ++steps) {
        tables[steps][0] = kHiddenAtCoarsestLevel;
        tables[steps][steps - 1] = kHiddenAtFinestLevel;
    }
    return tables;
}
constexpr std::array<LevelList, kMaxSteps + 1> kHiddenPointThresholds = hiddenPointThresholdTables();

// The sizes of the finest levels that tracking and frame-to-frame alignment
// reach.
const CVD::ImageRef kTrackingFinestSize(160, 120);
const CVD::ImageRef kFrameToFrameFinestSize(80, 60);

int levelFor(const BasicCameraHelper& camera, CVD::ImageRef wanted)
{
    return pyramidLevelForSize(camera.camera->size, wanted);
}

// The finer tracking level is at most one level below the usual, and never
// finer than the finest level the camera's prepared frames hold (a key frame
// made from a frame starts there too): frames of about 320 x 240 hold their
// own size for it, larger ones start at half their size.
int finestTrackingLevel(const BasicCameraHelper& camera, bool fineLevel)
{
    const int usual = levelFor(camera, kTrackingFinestSize);
    if (!fineLevel)
        return usual;
    const CVD::ImageRef frameSize(camera.camera->size.x / 2, camera.camera->size.y / 2);
    const int prepared = ProcessedRGBDImage::preparedFirstLevel(frameSize);
    const int finer = std::max(levelFor(camera, kFineTrackingLevelSize), prepared);
    return std::min(usual, finer);
}

void composeInto(TooN::SIM3<double>& pose, const TooN::Vector<7, double>& increment)
{
    pose = TooN::SIM3<double>::exp(increment) * pose;
    orthonormaliseRotation(pose);
}

// The alignment jobs of one frame run side by side on the pool's workers:
// each job's bands get an equal share of them, so that the jobs do not hand
// their bands back and forth between more threads than there are workers.
// Only where bands run changes, never how the rows are split into them.
void shareWorkersAmongJobs(AlignmentConfiguration& c, const ThreadPool& pool, std::size_t jobs)
{
    const int workers = std::max<int>(1, pool.currentThreadLimit());
    c.bandThreadLimit = std::max(1, workers / static_cast<int>(std::max<std::size_t>(1, jobs)));
}

float frameScoreRamp(float score)
{
    if (!std::isnormal(score))
        return 1.0f;
    return std::clamp((score - 2700.0f) / (8500.0f - 2700.0f), 0.0f, 1.0f);
}

std::int64_t keyFrameIdentity(const Quince* keyFrame)
{
    if (keyFrame == nullptr)
        return -1;
    try {
        return std::stoll(keyFrame->mId);
    } catch (const std::exception&) {
        return -1;
    }
}

} // namespace

void orthonormaliseRotation(TooN::SIM3<double>& pose)
{
    // Gram-Schmidt on the rows keeps the rotation a rotation after many steps.
    TooN::Matrix<3, 3, double> r = pose.get_rotation().get_matrix();
    r[0] = TooN::unit(r[0]);
    r[1] = TooN::unit(r[1] - (r[1] * r[0]) * r[0]);
    r[2] = r[0] ^ r[1];
    pose.get_rotation() = TooN::SO3<double>(r);
}

int coarseIterationsForGraphDistance(int graphDistance)
{
    if (graphDistance <= 5)
        return 2;
    if (graphDistance <= 8)
        return 4;
    return 5;
}

AlignmentConfiguration trackingConfiguration(const BasicCameraHelper& camera, int graphDistance, bool secondKeyFrame,
                                             bool multi, bool fineLevel, int fineRowStep, float fineSettledStep)
{
    const int coarse = levelFor(camera, CVD::ImageRef(40, 30));
    const int fine = finestTrackingLevel(camera, fineLevel);
    const bool finer = fine < levelFor(camera, kTrackingFinestSize);
    LevelList& iterations = multi ? (secondKeyFrame ? multiSecondIterations : multiFirstIterations)
                                  : (secondKeyFrame ? singleSecondIterations : singleFirstIterations);
    iterations[0] = coarseIterationsForGraphDistance(graphDistance);
    AlignmentConfiguration c;
    c.iterationsPerLevel = iterations.data();
    c.rotationOnlyIterations = secondKeyFrame ? secondWarmUp.data() : firstWarmUp.data();
    c.partsPerLevel = trackingParts.data();
    c.parameterCount = 6;
    c.startLevel = coarse;
    c.endLevel = fine;
    c.endLevelRowStep = finer ? std::max(1, fineRowStep) : 1;
    // The multi-reference job runs every iteration its table lists.
    c.endLevelSettledStep = finer && !multi ? std::max(0.0f, fineSettledStep) : 0.0f;
    c.outputLevel = fine;
    c.updateMode = 0;
    c.mestimatorSettings = &defaultMestimatorSettingsTrack;
    c.maxRejectedFraction = 0.83f;
    // A camera that moves towards what the key frame saw sees surfaces the
    // key frame did not: the wall behind a door frame's or a cupboard's edge.
    // Carried into the key frame such a point lies behind its surface, and
    // where the depth leaves a direction free (along a corridor) these points
    // pull the pose on along the motion. They are not part of the key frame's
    // surface and are left out at the coarsest level, where the pose is first
    // drawn, and at the finest, which gives it. The levels between keep them:
    // there striped walls come a few pixels per stripe, a stripe matched one
    // period off also leaves points behind the surface, and refusing those
    // holds the wrong match instead of letting the finer levels pull it back.
    c.classifyDepthThreshold = kHiddenAtFinestLevel;
    c.classifyDepthThresholdPerLevel = kHiddenPointThresholds[std::clamp(coarse - fine + 1, 0, kMaxSteps)].data();
    applyTrackingSwitches(c);
    return c;
}

AlignmentConfiguration frameToFrameConfiguration(const BasicCameraHelper& camera, bool fullPose, bool option)
{
    const int parts = std::clamp(GSGlobals::instance().workerThreadCount(), 1, 4);
    frameToFrameParts.fill(parts);
    AlignmentConfiguration c;
    c.iterationsPerLevel = frameToFrameIterations.data();
    c.rotationOnlyIterations = frameToFrameWarmUp.data();
    c.partsPerLevel = frameToFrameParts.data();
    c.parameterCount = fullPose ? 6 : 3;
    c.startLevel = levelFor(camera, CVD::ImageRef(40, 30));
    c.endLevel = levelFor(camera, kFrameToFrameFinestSize);
    c.outputLevel = c.endLevel;
    c.updateMode = 0;
    c.mestimatorSettings = &defaultMestimatorSettingsFrame2Frame;
    applyTrackingSwitches(c);
    c.edgeModePerLevel = nullptr;  // two levels only: the tracking edge list does not apply
    c.occlusionThreshold = 0;
    if (option)
        c.applyGeometricWeight = 0;
    return c;
}

bool needsFineTrackingLevel(float frameScore) { return frameScore > 8500.0f; }

int fineTrackingRowStep(float frameScore, float invalidDepthFraction)
{
    return frameScore > 14000.0f && invalidDepthFraction < 0.6f ? 4 : 1;
}

float fineTrackingSettledStep(float frameScore, float invalidDepthFraction)
{
    return frameScore <= 14000.0f && invalidDepthFraction < 0.6f ? 1.0f : 0.0f;
}

int finestFrameGradientLevel(const BasicCameraHelper& camera, int trackingMode)
{
    const int frameToFrame = levelFor(camera, kFrameToFrameFinestSize);
    if (trackingMode == 0)
        return frameToFrame;
    return std::min(frameToFrame, levelFor(camera, kTrackingFinestSize));
}

ReferencePyramidSet currentFrameTarget(const PyramidResources& pyramids, const BasicCameraHelper& camera,
                                       const SensorProperties& sensor)
{
    const WeightImagePyramid* weights = sensor.getTrackingWeightPyramid(camera.camera->size);
    ReferencePyramidSet set;
    set.intensityLevels = levelViews(pyramids.greyLevels);
    set.depthLevels = levelViews(pyramids.depthLevels);
    if (weights != nullptr)
        set.weightLevels = levelViews(*weights);
    set.invalidDepthCounts = pyramids.invalidCount;
    set.cameraHelper = &camera;
    set.stats = pyramids.frameStats;
    set.weightingDepth = pyramids.focusDepth;
    set.sensorProperties = &sensor;
    return set;
}

MovingPyramidSet currentFrameMoving(const PyramidResources& pyramids, const BasicCameraHelper& camera,
                                    const SensorProperties& sensor)
{
    const WeightImagePyramid* weights = sensor.getTrackingWeightPyramid(camera.camera->size);
    MovingPyramidSet set;
    set.cameraHelper = &camera;
    set.stats = pyramids.frameStats;
    set.weightingDepth = pyramids.focusDepth;
    set.sensorProperties = &sensor;
    set.depthLevels = levelViews(pyramids.depthLevels);
    set.depthGradientLevels = levelViews(pyramids.depthGradientLevels);
    set.maskLevels = levelViews(pyramids.flagLevels);
    set.keyIntensityLevels = levelViews(pyramids.greyLevels);
    set.intensityGradientLevels = levelViews(pyramids.greyGradientLevels);
    if (weights != nullptr)
        set.weightLevels = levelViews(*weights);
    return set;
}

TrackingAligner::TrackingAligner() = default;

TrackingAligner::~TrackingAligner()
{
    if (deferredJob_ != nullptr)
        destroyPooledItem(deferredJob_, deferredPool_->objectPoolSet());
}

void TrackingAligner::startAlignment(const std::vector<Quince*>& keyFrames, const PyramidResources& framePyramids,
                                     const TooN::SIM3<double>& currentPose, const TooN::SIM3<double>& previousMotion,
                                     const BasicCameraHelper& camera, const SensorProperties& sensor, int mode,
                                     int graphDistance, ThreadPool* pool, OneTimeBarrier* barriers,
                                     CVD::Image<unsigned char>* image, const ReferencePyramidSet* previousFrame)
{
    if (mode != 0 && mode != 1)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Unknown tracking alignment mode", tracking_aligner_lines::kUnknownMode,
                                       std::to_string(mode));
    // A frame whose results were never collected leaves its last job behind:
    // it belongs to that frame.
    if (deferredJob_ != nullptr)
        destroyPooledItem(std::exchange(deferredJob_, nullptr), deferredPool_->objectPoolSet());
    barriers_ = barriers;
    keyFrames_ = keyFrames;
    mode_ = mode;
    alignments_.assign(keyFrames_.size(), KeyFrameAlignment());
    frameTarget_ = currentFrameTarget(framePyramids, camera, sensor);
    frameMoving_ = currentFrameMoving(framePyramids, camera, sensor);
    if (mode == 0)
        startSingleAlignment(currentPose, camera, graphDistance, pool, image);
    else
        startMultiAlignment(currentPose, previousMotion, camera, graphDistance, pool, image, previousFrame);
}

void TrackingAligner::schedule(GSFunctional* job, std::size_t index, ThreadPool* pool)
{
    ObjectPoolSet& items = pool->objectPoolSet();
    const bool here = ThreadPool::runEverythingOnCaller() || barriers_ == nullptr;
    OneTimeBarrier* barrier = barriers_ != nullptr ? &barriers_[index] : nullptr;
    // A barrier of an earlier frame stays signalled until it is re-armed.
    if (barrier != nullptr && !here) {
        if (barrier->isCreatorThread())
            barrier->recycle();
        else
            barrier->rearm();
    }
    if (!pool->runWithBarrier(job, barrier, &items, true, true, true, true, true, here)) {
        destroyPooledItem(job, items);
        GS_RAISE_INTERNAL_ERROR("No worker for a tracking alignment", 203);
    }
}

void TrackingAligner::attachImage(CVD::Image<unsigned char>* image, const BasicCameraHelper& camera, int level)
{
    if (image == nullptr)
        return;
    const CVD::ImageRef wanted = rgbdAlign::levelSize(camera, level);
    if (image->size() != wanted)
        image->resize(wanted);
    imageView_ = *image;
}

void TrackingAligner::startSingleAlignment(const TooN::SIM3<double>& currentPose, const BasicCameraHelper& camera,
                                           int graphDistance, ThreadPool* pool, CVD::Image<unsigned char>* image)
{
    AlignmentConfiguration first = trackingConfiguration(camera, graphDistance, false, false, fineLevel_, fineRowStep_,
                                                         fineSettledStep_);
    AlignmentConfiguration second = trackingConfiguration(camera, graphDistance, true, false, fineLevel_, fineRowStep_);
    shareWorkersAmongJobs(first, *pool, keyFrames_.size());
    shareWorkersAmongJobs(second, *pool, keyFrames_.size());
    pool->checkOwnerThread();
    attachImage(image, camera, first.endLevel);
    const TooN::SIM3<double> inverseCurrent = currentPose.inverse();
    for (std::size_t i = 0; i < keyFrames_.size(); ++i) {
        Quince& keyFrame = *keyFrames_[i];
        BufferAllocator* allocator = GSGlobals::instance().threadBufferAllocator(int(i) + 1);
        const TooN::SIM3<double> start = keyFrame.mPose * inverseCurrent;
        auto* job = newPooledItem<rgbdAlign::SingleAlignmentFunctional>(
            pool->objectPoolSet(), keyFrame.alignmentReference(), frameTarget_, start, i == 0 ? first : second,
            allocator, &alignments_[i].result, pool, nullptr, nullptr, nullptr,
            (i == 0 && image != nullptr) ? &imageView_ : nullptr);
        // The calling thread would only wait for the jobs: it runs the last
        // one itself, once the step's own work beside the jobs is done.
        const bool deferred = i + 1 == keyFrames_.size() && i > 0 && barriers_ != nullptr &&
                              !ThreadPool::runEverythingOnCaller();
        if (deferred) {
            deferredJob_ = job;
            deferredIndex_ = i;
            deferredPool_ = pool;
        } else {
            schedule(job, i, pool);
        }
    }
}

void TrackingAligner::runDeferredJob()
{
    GSFunctional* job = std::exchange(deferredJob_, nullptr);
    const std::uint32_t caller = platform::currentThreadId();
    if (!callerNestedPool_ || callerNestedPool_->ownerThread() != caller) {
        callerNestedPool_ = std::make_unique<ThreadPool>(kWorkerNestedPoolThreads);
        callerAllocator_ = std::make_unique<PerThreadStackBufferAllocator>();
    }
    job->pool = callerNestedPool_.get();
    job->allocator = callerAllocator_.get();
    // As on a worker: a failed job leaves its result unaligned and is
    // reported in the log; the other jobs are still collected.
    try {
        job->run();
    } catch (...) {
        Tlog::line().markError() << "Work item failed: " << describeFailure(std::current_exception()) << std::endl;
    }
    destroyPooledItem(job, deferredPool_->objectPoolSet());
}

void TrackingAligner::startMultiAlignment(const TooN::SIM3<double>& currentPose,
                                          const TooN::SIM3<double>& previousMotion, const BasicCameraHelper& camera,
                                          int graphDistance, ThreadPool* pool, CVD::Image<unsigned char>* image,
                                          const ReferencePyramidSet* previousFrame)
{
    if (keyFrames_.empty() || keyFrames_.size() > 2)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Multi alignment takes one or two key frames",
                                       tracking_aligner_lines::kMultiKeyFrameCount,
                                       std::to_string(keyFrames_.size()));
    if (previousFrame == nullptr)
        GS_RAISE_INTERNAL_ERROR("Multi alignment without the previous frame's images",
                                tracking_aligner_lines::kMultiKeyFrameCount + 2);
    AlignmentConfiguration first = trackingConfiguration(camera, graphDistance, false, true, fineLevel_, fineRowStep_,
                                                         fineSettledStep_);
    AlignmentConfiguration second = trackingConfiguration(camera, graphDistance, true, true, fineLevel_, fineRowStep_);
    shareWorkersAmongJobs(first, *pool, keyFrames_.size());
    shareWorkersAmongJobs(second, *pool, keyFrames_.size());
    pool->checkOwnerThread();
    attachImage(image, camera, first.endLevel);
    Quince& firstKeyFrame = *keyFrames_[0];
    references_.clear();
    referencePoses_.clear();
    references_.push_back(firstKeyFrame.alignmentTarget());
    referencePoses_.push_back(currentPose * firstKeyFrame.mPose.inverse());
    references_.push_back(*previousFrame);
    referencePoses_.push_back(currentPose * previousMotion.inverse());

    auto* multi = newPooledItem<rgbdAlign::MultiAlignmentFunctional>(
        pool->objectPoolSet(), &references_, frameMoving_, &referencePoses_, first, 1,
        GSGlobals::instance().threadBufferAllocator(1), &alignments_[0].result,
        image != nullptr ? &imageView_ : nullptr, pool);
    schedule(multi, 0, pool);
    if (keyFrames_.size() == 2) {
        Quince& keyFrame = *keyFrames_[1];
        auto* job = newPooledItem<rgbdAlign::SingleAlignmentFunctional>(
            pool->objectPoolSet(), keyFrame.alignmentReference(), frameTarget_, keyFrame.mPose * currentPose.inverse(),
            second, GSGlobals::instance().threadBufferAllocator(2), &alignments_[1].result, pool);
        schedule(job, 1, pool);
    }
}

bool TrackingAligner::accepted(const KeyFrameAlignment& alignment, const SensorProperties& sensor) const
{
    return !alignment.failed() && sensor.isTrackingScoreAcceptable(alignment.errorRatio(), mode_ == 1);
}

bool TrackingAligner::acceptanceRunningOut(const SensorProperties& sensor) const
{
    // Share of the acceptance limit beyond which a key frame is asked for.
    // The outlier share grows about linearly with the view's offset, so at
    // half the limit a key frame is made while the next frames still align
    // even at twice the hand-held speed.
    constexpr float kUsedAllowance = 0.5f;
    bool anyAccepted = false;
    for (const KeyFrameAlignment& a : alignments_) {
        if (!accepted(a, sensor))
            continue;
        anyAccepted = true;
        if (sensor.isTrackingScoreAcceptable(a.errorRatio() / kUsedAllowance, mode_ == 1))
            return false;
    }
    return anyAccepted;
}

AlignmentSummary TrackingAligner::collectResults(const SensorProperties& sensor)
{
    const bool ranHere = deferredJob_ != nullptr;
    if (ranHere)
        runDeferredJob();
    if (!ThreadPool::runEverythingOnCaller() && barriers_ != nullptr)
        for (std::size_t i = 0; i < keyFrames_.size(); ++i)
            if (!ranHere || i != deferredIndex_)
                barriers_[i].waitUntilSignalled(-1);
    barriers_ = nullptr;

    const float reliableLimit = sensor.keyFrameSelectionLimit();
    AlignmentSummary summary;
    summary.bestKeyFrame = keyFrames_.empty() ? nullptr : keyFrames_.front();
    summary.mostOverlappingKeyFrame = summary.bestKeyFrame;
    float bestOverlap = 0.0f;
    for (std::size_t i = 0; i < keyFrames_.size(); ++i) {
        KeyFrameAlignment& a = alignments_[i];
        a.aligned = !a.failed();
        const bool ok = accepted(a, sensor);
        if (ok) {
            summary.anyAligned = true;
            if (a.rms() < summary.bestRms) {
                summary.bestRms = a.rms();
                summary.bestKeyFrame = keyFrames_[i];
            }
        } else {
            summary.allAligned = false;
        }
        if (a.aligned && a.overlapRatio() > bestOverlap) {
            bestOverlap = a.overlapRatio();
            summary.mostOverlappingKeyFrame = keyFrames_[i];
        }
        a.reliable = ok && a.rms() < reliableLimit;
    }
    summary_ = summary;
    return summary;
}

OverlapNovelty TrackingAligner::computeOverlapNovelty(const TooN::SIM3<double>& currentPose,
                                                      const BasicCamera& camera, BufferAllocator& allocator)
{
    OverlapNovelty result;
    result.nearestAlignedKeyFrame = keyFrames_.empty() ? nullptr : keyFrames_.front();
    for (std::size_t i = 0; i < keyFrames_.size(); ++i) {
        Quince& keyFrame = *keyFrames_[i];
        const float v = 1.0f - keyFrame.updateViewOverlap(currentPose, camera, allocator, false);
        if (!keyFrame.mProvisional && v < result.novelty) {
            result.novelty = v;
            result.nearestKeyFrame = &keyFrame;
        }
        if (!alignments_[i].failed() && v < result.alignedNovelty) {
            result.alignedNovelty = v;
            result.nearestAlignedKeyFrame = &keyFrame;
        }
    }
    return result;
}

TooN::Vector<7, double> TrackingAligner::averageAlignedPose(const SensorProperties& sensor)
{
    const float cap = sensor.keyFrameStatisticLimit();
    TooN::Vector<7, double> sum = TooN::Zeros;
    double weightSum = 0.0;
    for (std::size_t i = 0; i < keyFrames_.size(); ++i) {
        KeyFrameAlignment& a = alignments_[i];
        const bool ok = accepted(a, sensor);
        const float q = frameScoreRamp(keyFrames_[i]->mScore.score);
        const float d = (a.degraded() || a.rms() > cap) ? 0.25f : 1.0f;
        const float overlap = a.overlapRatio();
        a.weight = overlap * overlap * (1.0f - 0.8f * q) * d * (ok ? 1.0f : 0.0f);
        if (ok) {
            sum += double(a.weight) * a.increment();
            weightSum += a.weight;
        }
    }
    if (weightSum > 0.001)
        return sum / weightSum;
    return TooN::Zeros;
}

NoveltyDecision OverlapNovelty::decideNovelty(const AlignmentSummary& summary, int graphDistance, float difficulty,
                                              const Quince* excluded, bool& novel, bool& weaklyNovelElsewhere) const
{
    NoveltyDecision d;
    d.stability = summary.allAligned ? std::clamp(float(graphDistance - 7) / 10.0f, 0.0f, 1.0f) : 0.0f;
    const float invalid = nearestAlignedKeyFrame != nullptr ? nearestAlignedKeyFrame->mInvalidFraction[2] : 0.0f;
    d.threshold = 0.52f * (1.0f - 0.3f * d.stability) * (1.0f - 0.1f * difficulty) * (1.0f - 0.3f * invalid);
    d.novel = novelty > d.threshold;
    d.weakThreshold = 0.63f * d.threshold;
    d.weaklyNovel = novelty > d.weakThreshold;
    novel = d.novel;
    weaklyNovelElsewhere = d.weaklyNovel && (excluded == nullptr || nearestAlignedKeyFrame != excluded);
    return d;
}

std::string OverlapNovelty::describeNovelty(const NoveltyDecision& decision) const
{
    std::ostringstream out;
    out << "KF Novelty: " << novelty << " vs. " << decision.threshold << " / " << decision.weakThreshold << "\n"
        << "Singificant Novelty: " << (decision.novel ? 1 : 0) << ", against kf " << keyFrameIdentity(nearestKeyFrame)
        << "\n";
    return out.str();
}

bool TrackingAligner::alignFrameToFrame(const ReferencePyramidSet& current, const MovingPyramidSet& previousFrame,
                                        bool fullPose, TooN::SIM3<double>& pose, BufferAllocator* allocator,
                                        ThreadPool* pool, CVD::Image<unsigned char>* image, bool option)
{
    const AlignmentConfiguration c = frameToFrameConfiguration(*current.cameraHelper, fullPose, option);
    AlignmentResult result;
    CVD::SubImage<unsigned char> view;
    if (image != nullptr)
        view = *image;
    rgbdAlign::SingleAlignmentFunctional job(previousFrame, current, pose.inverse(), c, allocator, &result, pool,
                                             nullptr, nullptr, nullptr, image != nullptr ? &view : nullptr);
    job.run();
    const float rms = result.statistics.weightedGeometricError;
    if (result.statistics.status == 0 && !result.statistics.failed && rms < 9.5f) {
        composeInto(pose, result.vectorB);
        return true;
    }
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
    Tlog::line() << now << ": frame-to-frame alignment refused, code " << result.statistics.status << ", " << rms
                 << std::endl;
    return false;
}
