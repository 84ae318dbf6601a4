/*
 * Checks the engine's tracked pose against two estimates of its own and records whether at least
 * one of them agrees. One aligns the frame densely to a backup key frame; the other finds stored
 * keypoints again and measures how far they lie from where the engine pose puts them. submitStep
 * runs step directly or on a pool thread, and step calls both estimates and combines their
 * verdicts. A key frame must be set before the first step. Poses, keypoints and verdicts are
 * members that step writes without taking a lock, so a queued step must finish before they are
 * read or reset.
 */
#include "tracking/cpu/BackupTracker.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <TooN/Cholesky.h>

#include "core/GSFunctional.h"
#include "core/PerThreadStackBufferAllocator.h"
#include "core/InternalError.h"
#include "core/ThreadPool.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "imaging/DepthHoleFilling.h"
#include "imaging/kernels/DepthReprojection.h"
#include "imaging/kernels/KeypointSearch.h"
#include "scene/Quince.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraGeometry.h"
#include "sensors/CameraHelper.h"
#include "sensors/SensorProperties.h"
#include "scene/MestimatorSettings.h"
#include "tracking/align/PyramidAlignment.h"
#include "tracking/cpu/TrackingAligner.h"
#include "tracking/reloc/KeypointPresets.h"

namespace {

// Compared with the median keypoint distance after scaling to full-resolution pixels.
constexpr float kKeypointLimit = 10.0f;
// Far above kKeypointLimit, so a failed keypoint estimate can never pass the comparison.
constexpr float kFailedDisagreement = 10000000.0f;
// Above the refresh limit of 70 in step, so a failed estimate with enough keypoints also makes the
// next step build a new set.
constexpr float kFailedTravel = 9999.9f;

// Wall-clock time, used here only to stamp scene log lines. It can jump when the system clock is
// set, so it does not suit measuring durations.
std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Each array has one entry for each of the two levels denseEstimate runs. The configuration is
// handed pointers to them, so a wider level range needs longer arrays.
const int kDenseIterations[2] = {2, 2};
const int kDenseWarmUp[2] = {0, 0};
const int kDenseParts[2] = {4, 4};

TooN::Matrix<4, 4, double> asMatrix(const TooN::SIM3<double>& pose)
{
    TooN::Matrix<4, 4, double> m = TooN::Identity;
    // The scale is folded into the rotation block, and the translation fills the fourth column,
    // reached as row 3 of the transpose.
    m.slice<0, 0, 3, 3>() = pose.get_rotation().get_matrix() * pose.get_scale();
    m.T()[3].slice<0, 3>() = pose.get_translation();
    return m;
}

// Gives the upper median for an even count: {4, 1, 3, 2} yields 3. The vector must not be empty,
// and its elements are reordered, so their positions no longer match the keypoints afterwards.
float middleOf(std::vector<float>& values)
{
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

} // namespace

// The log is borrowed and may be null; every use tests it. When given, it must outlive the
// tracker.
BackupTracker::BackupTracker(scenelog::SceneLog* log) : sceneLog_(log) {}

BackupTracker::~BackupTracker() = default;

Quince& BackupTracker::setKeyFrame(const TooN::SIM3<double>& pose)
{
    // An existing key frame object is kept and its own pose is not changed here; only
    // backupKeyFramePose_ takes the new pose. The returned reference is valid until reset.
    if (!backupKeyFrame_)
        backupKeyFrame_ = std::make_unique<Quince>(pose);
    if (sceneLog_ != nullptr)
        *sceneLog_ << nowMs() << ": new backup key frame" << scenelog::endl;
    backupKeyFramePose_ = pose;
    return *backupKeyFrame_;
}

void BackupTracker::resetKeypoints()
{
    // Only the count is cleared. Old records stay in the array and are overwritten, because
    // buildKeypoints writes from index nkpts_.
    nkpts_ = 0;
    referencePose_ = TooN::SIM3<double>();
    keypointPose_ = TooN::SIM3<double>();
}

void BackupTracker::resetResult()
{
    // The neutral state counts as agreement, so nothing is rejected before a step has produced a
    // verdict.
    ok_ = gop_ = kop_ = true;
    gd_ = kd_ = gdThreshold_ = kdThreshold_ = 0.0f;
}

void BackupTracker::resetQuality()
{
    qualityAverage_ = 0.0f;
    frameCount_ = 0;
}

// Keypoints and their poses are left alone here; resetKeypoints drops those.
void BackupTracker::reset()
{
    backupKeyFrame_.reset();
    resetQuality();
    resetResult();
    motion_ = TooN::SIM3<double>();
    backupKeyFramePose_ = TooN::SIM3<double>();
}

void BackupTracker::addQualitySample(float score)
{
    // A plain mean for the first 15 samples, then a moving average in which each new score weighs
    // 1/15. With an average of 0.8 after 20 frames, a score of 0.5 gives (14 * 0.8 + 0.5) / 15 =
    // 0.78.
    const int n = std::min(frameCount_, 14);
    qualityAverage_ = (float(n) * qualityAverage_ + score) / float(n + 1);
    ++frameCount_;
}

// Only reports the stored verdict; it does not test ok_, so the caller decides when a frame counts
// as rejected.
void BackupTracker::logRejection()
{
    Tlog::line() << "Backup tracker disagrees with the tracked pose" << std::endl;
    Tlog::verboseLine() << "Backup:" << "  gop=" << gop_ << ", gd=" << gd_ << " vs " << gdThreshold_ << "  --"
                     << "  kop=" << kop_ << ", kd=" << kd_ << " vs " << kdThreshold_ << " --" << "  nkpts=" << nkpts_
                     << std::endl;
    if (sceneLog_ != nullptr) {
        *sceneLog_ << nowMs() << ": backup tracker rejected the frame" << scenelog::endl;
        *sceneLog_ << nowMs() << ": backup disagreement " << kd_ << " " << gd_ << scenelog::endl;
    }
}

// Adds keypoints from one pyramid level behind those already stored and makes this frame the
// reference for all of them. Call resetKeypoints first for a fresh set: there is a single
// reference pose and pyramid, so older points would be read against the wrong frame.
void BackupTracker::buildKeypoints(const PyramidResources& pyramids, const BasicCameraHelper& camera,
                                   const TooN::SIM3<double>& pose, BufferAllocator* allocator, int level, bool flag,
                                   ThreadPool* pool)
{
    const CVD::GreyPyramid& grey = pyramids.greyPyramid;
    const CVD::ImageRef base = grey.size();
    if (base.x < 1 || base.y < 1 || level < 0 || level >= 10 || !grey.hasLevel(level))
        GS_RAISE_INTERNAL_ERROR("Keypoints need the frame's grey pyramid at the level",
                                backup_tracker_lines::kKeypointInput);
    const CVD::ImageRef levelSize(base.x >> level, base.y >> level);
    const CVD::Image<unsigned short>& depth = pyramids.depthLevels[std::size_t(level)];
    if (levelSize.x < 1 || levelSize.y < 1 || depth.size() != levelSize ||
        grey.getImageAtLevel(level).size() != levelSize)
        GS_RAISE_INTERNAL_ERROR("Keypoint level does not match the frame's depth",
                                backup_tracker_lines::kKeypointInput + 4);
    keypointLevel_ = static_cast<std::uint8_t>(level);

    // Candidates on the depth image, invalid depth marked for the detector.
    CVD::Image<unsigned short> marked(levelSize);
    for (int y = 0; y < levelSize.y; ++y)
        for (int x = 0; x < levelSize.x; ++x) {
            const unsigned short d = depth[CVD::ImageRef(x, y)];
            // Missing depth is 0 in the frame but 0xFFFF for the detector, so holes look farthest
            // rather than nearest.
            marked[CVD::ImageRef(x, y)] = d == 0 ? 0xFFFF : d;
        }
    std::vector<CVD::ImageRef> candidates;
    detectBackupTrackerKeypoints(marked, candidates, allocator, flag, pool);

    CVD::Image<TooN::Vector<2, float>> map(levelSize);
    CVD::SubImage<TooN::Vector<2, float>> mapView = map;
    // A map the camera already holds is viewed in place; the local one is filled only when there
    // is none.
    if (camera.hasLevelMap(level))
        mapView = const_cast<CVD::Image<TooN::Vector<2, float>>&>(camera.unprojectionMap(level));
    else
        camera.fillLevelNormalisedCoordinates(level, mapView);

    // The store never holds more than its 500 records: the first candidates
    // (the strongest) are kept.
    const int room = kMaxKeypoints - nkpts_;
    if (int(candidates.size()) > room)
        candidates.resize(std::size_t(std::max(room, 0)));
    int count = 0;
    if (!candidates.empty())
        CVD::createKeypoints(candidates, grey.getImageAtLevel(level), &depth, &mapView, 65535,
                             CVD::keypoint_kind::kPoint, 8, level, &count, keypoints_.data() + nkpts_);
    nkpts_ += count;
    referencePyramid_.assignFrom(grey);
    // Only the address is kept, so the camera helper must live as long as this keypoint set is in
    // use.
    keypointCamera_ = &camera;
    if (sceneLog_ != nullptr)
        *sceneLog_ << nowMs() << ": Set of " << nkpts_ << " backup keypoints built" << scenelog::endl;
    // Both poses start equal. referencePose_ stays fixed while keypointPose_ follows the camera,
    // so their quotient is the motion since this frame.
    referencePose_ = pose;
    keypointPose_ = pose;
}

void BackupTracker::submitStep(const ProcessedRGBDImage& frame, const PyramidResources& pyramids,
                               const TooN::SIM3<double>& pose, const MotionPredictionData& motion, bool asynchronous,
                               const FrameDepthStats& stats, ThreadPool* pool)
{
    // The direct path needs no pool for its allocator, so pool may be null here, unlike on the
    // queued path.
    if (!asynchronous) {
        step(frame, &pyramids, pose, motion, stats, false, pool);
        return;
    }
    if (pool == nullptr)
        GS_RAISE_INTERNAL_ERROR("Queued backup tracking needs a thread pool", backup_tracker_lines::kNoPool);
    pool->checkOwnerThread();
    ObjectPoolSet& items = pool->objectPoolSet();
    // The pyramids travel as a pointer, so they must stay alive and unchanged until the queued
    // step has run.
    auto* item = newPooledMemberDelegate(items, &BackupTracker::step, this, frame, &pyramids, pose, motion, stats,
                                         true, pool);
    if (!pool->run(item, true, false, true, true, 0)) {
        destroyPooledItem(item, items);
        GS_RAISE_INTERNAL_ERROR("No worker for the backup tracker", backup_tracker_lines::kNoPool + 2);
    }
}

void BackupTracker::step(ProcessedRGBDImage frame, const PyramidResources* pyramids, TooN::SIM3<double> pose,
                         MotionPredictionData motion, FrameDepthStats /*stats*/, bool queued, ThreadPool* pool)
{
    BufferAllocator* allocator = nullptr;
    ThreadPool* workPool = pool;
    if (queued) {
        // A queued step takes its allocator and sub-pool from the pool thread it runs on; a direct
        // one uses the global allocator and the caller's pool.
        allocator = pool->currentBufferAllocator();
        workPool = pool->currentSubPool();
    } else {
        allocator = GSGlobals::instance().defaultBufferAllocator();
    }
    if (!backupKeyFrame_)
        GS_RAISE_INTERNAL_ERROR("Backup tracking without a backup key frame", backup_tracker_lines::kNoKeyFrame);
    if (allocator == nullptr)
        GS_RAISE_INTERNAL_ERROR("Backup tracking without a buffer allocator", backup_tracker_lines::kNoAllocator);
    const BasicCameraHelper* camera = backupKeyFrame_->mSourceCameraHelper.get();

    // Acts on the request left by the previous step. Rebuilding before the estimates makes this
    // frame the new reference, so travel starts again near zero.
    if (refreshKeypoints_ && camera != nullptr) {
        resetKeypoints();
        buildKeypoints(*pyramids, *camera, pose, allocator, 2, false, workPool);
        refreshKeypoints_ = false;
    }
    if (!frame.mDepth)
        throw exceptions::DataNotAvailable();
    // The dense limit is stricter when there are too few keypoints for a second opinion: a
    // disagreement of 2.5 passes with 20 keypoints and fails with 5.
    const float gdThreshold = nkpts_ >= 8 ? 3.0f : 2.0f;

    float gd = 0.0f;
    const bool gop = denseEstimate(*pyramids, pose, allocator, workPool, gd);
    float kd = kFailedDisagreement;
    float travel = kFailedTravel;
    bool kop = false;
    if (nkpts_ >= 8 && !keypointEstimate(frame, *pyramids, pose, motion, allocator, workPool, kop, kd, travel)) {
        kop = false;
        kd = kFailedDisagreement;
        travel = kFailedTravel;
    }

    float overlap = 0.0f;
    // A failed alignment sets the overlap to zero, which also raises overlapLow_ below; otherwise
    // that flag means an overlap under 0.65.
    if (gop)
        overlap = backupKeyFrame_->updateViewOverlap(backupKeyFramePose_, *backupKeyFrame_->mSourceCamera, *allocator,
                                                     false);
    else
        backupKeyFrame_->setViewOverlap(0.0f);
    // One agreeing estimate is enough. gop has to be tested along with gd because gd stays 0 when
    // the dense estimate fails and would pass on its own.
    ok_ = (gop && gd < gdThreshold) || (kop && kd < kKeypointLimit);
    overlapLow_ = 1.0f - overlap > 0.35f;
    // travel is the mean keypoint movement since the reference frame, in full-resolution pixels.
    refreshKeypoints_ = nkpts_ >= 8 && travel > 70.0f;
    gd_ = gd;
    kd_ = kd;
    gdThreshold_ = gdThreshold;
    kdThreshold_ = kKeypointLimit;
    gop_ = gop;
    kop_ = kop;
}

bool BackupTracker::denseEstimate(const PyramidResources& pyramids, const TooN::SIM3<double>& enginePose,
                                  BufferAllocator* allocator, ThreadPool* pool, float& disagreement)
{
    Quince& keyFrame = *backupKeyFrame_;
    // Predicts the pose by applying the last motion. The prediction is kept even when the
    // alignment fails, so the next step goes on from it.
    backupKeyFramePose_ = motion_ * backupKeyFramePose_;
    const BasicCameraHelper& camera = *keyFrame.mSourceCameraHelper;
    const int level = pyramidLevelForSize(camera.camera->size, CVD::ImageRef(80, 60));
    // The alignment also runs on level - 1, which must not be negative.
    if (level <= 0)
        GS_RAISE_INTERNAL_ERROR("No coarse level for backup alignment", backup_tracker_lines::kNoCoarseLevel);

    AlignmentConfiguration c;
    c.iterationsPerLevel = kDenseIterations;
    c.rotationOnlyIterations = kDenseWarmUp;
    c.partsPerLevel = kDenseParts;
    c.parameterCount = 6;
    c.startLevel = level;
    c.endLevel = level - 1;
    c.outputLevel = level - 1;
    c.mestimatorSettings = &defaultMestimatorSettingsTrack;

    const ReferencePyramidSet frameView = currentFrameTarget(pyramids, camera, *keyFrame.mSensorProperties);
    const TooN::SIM3<double> start = keyFrame.mPose * backupKeyFramePose_.inverse();
    AlignmentResult result;
    rgbdAlign::SingleAlignmentFunctional job(keyFrame.alignmentReference(), frameView, start, c, allocator, &result,
                                             pool);
    job.run();
    if (result.statistics.failed)
        return false;
    // The result maps this camera into the key frame; world to camera is its
    // inverse after the key frame's own pose.
    backupKeyFramePose_ = result.pose.inverse() * keyFrame.mPose;
    orthonormaliseRotation(backupKeyFramePose_);

    // The identity when the engine and the backup agree exactly; the reprojection error below
    // measures how far it is from that.
    const TooN::SIM3<double> relative = enginePose * backupKeyFramePose_.inverse();
    CVD::Image<unsigned short> depth = keyFrame.mDepth;
    // Halved at most once, to save work: 80x60 has 4800 pixels and becomes 40x30, while an image
    // of 1000 pixels or fewer stays as it is.
    if (std::int64_t(depth.size().x) * depth.size().y > 1000) {
        CVD::Image<unsigned short> half(CVD::ImageRef(depth.size().x / 2, depth.size().y / 2));
        CVD::halfSampleDepth(depth, 0, 65535, half);
        depth = half;
    }
    // The level is recovered from the final size, since the camera's intrinsics must match the
    // possibly halved depth. A size that fits no level is an error.
    int depthLevel = -1;
    for (int l = 0; l < 10; ++l)
        if (rgbdAlign::levelSize(camera, l) == depth.size())
            depthLevel = l;
    if (depthLevel < 0)
        GS_RAISE_INTERNAL_ERROR("Backup key frame depth matches no pyramid level", backup_tracker_lines::kDepthSize);
    const float e = CVD::depthReprojectionError(depth, const_cast<BasicCameraHelper&>(camera), relative, depthLevel,
                                                allocator, nullptr, nullptr);
    if (e <= 0.0f)
        return false;
    // Dividing by the geometric mean of the sides makes the limits independent of the resolution.
    // At 40x30 the divisor is about 34.6, so an error of 1.0 gives 2.89: under the limit of 3 but
    // over 2.
    disagreement = 100.0f * e / std::sqrt(float(depth.size().x) * float(depth.size().y));
    return true;
}

// Fits keypointPose_ to the matched keypoints in four Gauss-Newton rounds, rejecting outliers
// afresh in each. Returns false when too few points remain; the pose then keeps the rounds already
// applied.
bool BackupTracker::refineKeypointPose()
{
    // Flags are cleared only here, so a point rejected in any round stays out of
    // keypointEstimate's measurements, even if a later round fitted it.
    for (int i = 0; i < nkpts_; ++i)
        states_[std::size_t(i)].outlier = false;
    for (int iteration = 0; iteration < 4; ++iteration) {
        const TooN::SIM3<double> t = keypointPose_ * referencePose_.inverse();
        scratch_.clear();
        for (int i = 0; i < nkpts_; ++i) {
            CVD::Keypt& k = keypoints_[std::size_t(i)];
            KeypointState& s = states_[std::size_t(i)];
            // Negative coordinates mark a keypoint that the search did not find in this frame.
            if (k.x < 0 || k.y < 0)
                continue;
            const TooN::Vector<3, double> x = t * TooN::makeVector(double(k.X), double(k.Y), double(k.Z));
            s.depth = float(x[2]);
            s.projected = TooN::makeVector(float(x[0] / x[2]), float(x[1] / x[2]));
            const TooN::Vector<2, float> observed = TooN::makeVector(k.normalisedX, k.normalisedY);
            s.squaredResidual = float(TooN::norm_sq(observed - s.projected));
            scratch_.push_back(s.squaredResidual);
        }
        if (scratch_.empty())
            return false;
        const float m = std::sqrt(middleOf(scratch_));
        const float n = 2.0f * float(scratch_.size());
        // 1.4826 turns a median deviation into a standard deviation for normal noise. With a
        // median of 0.01 over 10 points, n is 20 and sigma is 0.0178 * (1 + 5/14) = 0.0241. With
        // three points n - 6 is zero, and the guard skips the correction.
        float sigma = 1.4826f * m * 1.2f;
        if (n - 6.0f >= 0.01f)
            sigma *= 1.0f + 5.0f / (n - 6.0f);
        // The floor keeps nearly perfect matches from shrinking the limit until good points are
        // rejected.
        sigma = std::max(sigma, 0.005f);
        const float limit = sigma * sigma;

        PackedSymmetric6 packed = TooN::Zeros;
        TooN::Vector<6, double> rhs = TooN::Zeros;
        int added = 0;
        for (int i = 0; i < nkpts_; ++i) {
            CVD::Keypt& k = keypoints_[std::size_t(i)];
            KeypointState& s = states_[std::size_t(i)];
            if (k.x < 0 || k.y < 0)
                continue;
            if (s.squaredResidual > limit) {
                s.outlier = true;
                continue;
            }
            PointCorrespondence c;
            c.u = s.projected[0];
            c.v = s.projected[1];
            c.z = s.depth;
            c.measuredU = k.normalisedX;
            c.measuredV = k.normalisedY;
            addPointToPoseSystem(c, packed, rhs);
            ++added;
        }
        // Each point gives two equations, so four points give eight for the six unknowns.
        if (added < 4)
            return false;
        TooN::Cholesky<6, double> solver(expandPacked6(packed));
        const TooN::Vector<6, double> d = solver.backsub(rhs);
        // The seventh element, the logarithm of the scale, stays zero, so the step is a rigid
        // motion. The scale is then written back to keep rounding from making it drift.
        TooN::Vector<7, double> step = TooN::Zeros;
        step.slice<0, 6>() = d;
        const double scale = keypointPose_.get_scale();
        keypointPose_ = TooN::SIM3<double>::exp(step) * keypointPose_;
        keypointPose_.get_scale() = scale;
    }
    return true;
}

bool BackupTracker::keypointEstimate(const ProcessedRGBDImage& frame, const PyramidResources& pyramids,
                                     const TooN::SIM3<double>& enginePose, const MotionPredictionData& motion,
                                     BufferAllocator* allocator, ThreadPool* pool, bool& matched,
                                     float& disagreement, float& travel)
{
    disagreement = kFailedDisagreement;
    keypointPose_ = motion_ * keypointPose_;
    const BasicCameraHelper& camera = *keypointCamera_;
    // Needs at least one stored keypoint; step guarantees eight. A 640-wide camera with level 2
    // keypoints gives 160 and one extra level, a 1280-wide one gives 320 and two.
    const int side = std::max(camera.camera->size.x, camera.camera->size.y) >> keypoints_[0].level;
    const int extraLevels = side > 160 ? 2 : (side > 80 ? 1 : 0);
    const SensorProperties& sensor = *backupKeyFrame_->mSensorProperties;
    const CVD::Image<unsigned short>& depth = frame.depth();
    // The search accepts residuals up to 1.25 times the sensor's limit, while the median of the
    // matches must meet the plain limit below. Single weak matches are tolerated, a weak set is
    // not.
    CVD::findKeypointsParallel(keypoints_.data(), nkpts_, extraLevels, camera, motion,
                               asMatrix(keypointPose_ * referencePose_.inverse()), referencePyramid_,
                               pyramids.greyPyramid, 65535, sensor.keypointMaxResidual() * 1.25f, false, allocator,
                               pool, &depth);
    if (!refineKeypointPose())
        return false;

    // Results under the engine pose.
    const TooN::SIM3<double> engineFromReference = enginePose * referencePose_.inverse();
    std::vector<float> matches;
    std::vector<float> distances;
    double travelSum = 0.0;
    for (int i = 0; i < nkpts_; ++i) {
        CVD::Keypt& k = keypoints_[std::size_t(i)];
        KeypointState& s = states_[std::size_t(i)];
        if (k.x < 0 || k.y < 0 || s.outlier)
            continue;
        matches.push_back(k.residual);
        const TooN::Vector<3, double> x = engineFromReference * TooN::makeVector(double(k.X), double(k.Y), double(k.Z));
        float u = 0.0f, v = 0.0f;
        camera.camera->projectXYAtLevel(float(x[0] / x[2]), float(x[1] / x[2]), std::uint8_t(k.level), u, v);
        s.projectedPixel = TooN::makeVector(u, v);
        distances.push_back(std::hypot(k.x - u, k.y - v));
        travelSum += std::hypot(double(k.x) - k.referencePixel.x, double(k.y) - k.referencePixel.y);
    }
    if (matches.empty())
        return false;
    // Distances were measured in pixels of the keypoint level. At level 2 the scale is 4, so a
    // median of 2 becomes 8 and passes the limit of 10, while 3 becomes 12 and fails.
    const float scale = float(1 << keypointLevel_);
    disagreement = scale * middleOf(distances);
    travel = float(scale * travelSum / double(distances.size()));
    matched = middleOf(matches) <= sensor.keypointMaxResidual();
    return true;
}
