/*
 * Holds the decisions and small state changes around live tracking's alignments. Scores, rms
 * values and motions go through threshold tests that yield verdicts or status codes, while
 * LiveTracking keeps the previous frame's pyramids, against which the next frame is prealigned.
 * External poses come from the raw frame and are tied to the engine's poses by a stored reference
 * transform. The rest connects the frame's pyramids to the backup tracker and the depth analysis,
 * and passes log lines to an installed sink.
 */
#include "tracking/engine/LiveTracking.h"

#include <cmath>
#include <mutex>

#include <TooN/SymEigen.h>

#include "core/InternalError.h"
#include "core/TimeUtil.h"
#include "core/globals/GSGlobals.h"
#include "sensors/CameraHelper.h"
#include "sensors/SensorProperties.h"
#include "tracking/align/AlignmentMath.h"
#include "tracking/engine/DepthPreprocessing.h"
#include "tracking/engine/TarnOperator.h"

namespace engine {

// Field-by-field counterpart of the copy that ends LiveTrackingParts::preprocessDepth; a statistic
// added to both types has to be added in both places to survive the round trip.
FrameDepthStats depthStatsOf(const FrameAnalysisStats& stats)
{
    FrameDepthStats out;
    out.score = stats.score;
    out.invalidDepthFraction = stats.invalidDepthFraction;
    out.meanDepth = stats.meanDepth;
    out.meanIntensity = stats.meanIntensity;
    out.centreDepth = stats.centreDepth;
    return out;
}

bool isTrackedAlignment(bool anyAligned, float bestRms)
{
    return anyAligned && std::isfinite(bestRms) && bestRms < tracking_limits::kAlignmentRmsCeiling;
}

// The increment is ordered translation, rotation, scale, so slice<3, 3> is the rotation part:
// 0.009 rad is about half a degree. A value exactly at one of the limits still passes.
bool alignmentFitForTagJob(const KeyFrameAlignment& alignment)
{
    const TooN::Vector<7, double> u = alignment.increment();
    return !(alignment.rejectedRatio() > 0.38f || alignment.rms() > 10.0f || TooN::norm(u.slice<3, 3>()) > 0.009);
}

float normalizedScore(float score)
{
    // Lower scores are better, so a zero, subnormal, infinite or NaN score is mapped to the worst
    // end instead of passing for a perfect one.
    if (!std::isnormal(score))
        return 1.0f;
    // Linear between 2700 (0) and 8500 (1), clamped outside: 5600 gives 2900 / 5800 = 0.5.
    const float v = (score - 2700.0f) / (8500.0f - 2700.0f);
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

bool isFitForResume(float score, bool relaxed)
{
    return score < tracking_limits::kResumeScore * (relaxed ? tracking_limits::kResumeRelaxation : 1.0f);
}

bool isFitForResumeMatch(float score, bool relaxed)
{
    return score < tracking_limits::kResumeMatchScore * (relaxed ? tracking_limits::kResumeRelaxation : 1.0f);
}

// Each test is recorded on its own, with no early exit, so a refused candidate shows all its
// reasons at once. The stored and evaluation scores are held to the relaxed limits.
ResumeVerdict judgeResumeCandidate(float rms, float usedFraction, float storedScore, bool ratioAcceptable,
                                   float evaluationScore, float resumeRmsLimit)
{
    ResumeVerdict v;
    // Written as a negated "less than" so that a NaN rms counts as too large; the overlap test
    // below does the same. With a limit of 10, an rms of 10.9 passes and 11.5 fails.
    v.rmsTooLarge = !(rms < resumeRmsLimit * 1.1f);
    v.overlapTooSmall = !(usedFraction > tracking_limits::kResumeUsedFraction);
    v.storedScoreFailed = !isFitForResume(storedScore, true);
    v.ratioFailed = !ratioAcceptable;
    v.evaluationScoreFailed = !isFitForResumeMatch(evaluationScore, true);
    return v;
}

// The first test that fails decides the code, so the order sets which reason is reported. Failures
// here are odd and 0 means none; keyFramePickStatus uses even codes, with 8 for a pick that
// passed, so a code tells which side it came from.
int livePickStatus(bool liveFitOk, float liveRms, bool hasReference, int trackingStatus, int motionUnsteady)
{
    if (!liveFitOk)
        return 1;
    if (liveRms > 34.0f)
        return 3;
    if (!hasReference)
        return 5;
    if (trackingStatus == 0 || motionUnsteady != 0)
        return 7;
    return 0;
}

// Here success is 8, not 0: a caller must not treat both functions' results alike. An rms of
// exactly 34 and an inlier fraction of exactly 0.3 pass.
int keyFramePickStatus(bool fitOk, float rms, float inlierFraction)
{
    if (!fitOk)
        return 2;
    if (rms > 34.0f)
        return 4;
    if (inlierFraction < 0.3f)
        return 6;
    return 8;
}

// Status 2 starts the count again and status 1 advances it; any other status leaves it as it is,
// so the good frames need not be consecutive. The count goes on past the limit, and the flag is
// cleared again on each further good frame.
void ResumeFlagCounter::onFrame(int trackingStatus, std::int32_t& framesSinceResume, bool& resumePrepared)
{
    if (trackingStatus == 2) {
        framesSinceResume = 0;
        return;
    }
    if (trackingStatus != 1)
        return;
    ++framesSinceResume;
    if (framesSinceResume >= tracking_limits::kGoodFramesBeforeResumeFlagDrops)
        resumePrepared = false;
}

void greyPyramidOf(const PyramidResources& pyramids, CVD::ImageRef cameraSize, SimpleImagePyramid<unsigned short>& out)
{
    // From the finest grey level the pyramids hold (level 1, the camera
    // image, only where a whole frame was prepared).
    int first = 1;
    // Stops at the last level even if that is empty too, which keeps the index within the array.
    while (first < PyramidResources::kLevels - 1 && pyramids.greyLevels[std::size_t(first)].size().x <= 0)
        ++first;
    // The output starts at the same level as the source, so level l means the same resolution in
    // both.
    out.allocate(cameraSize, first);
    for (int l = first; l <= out.lastLevel(); ++l) {
        CVD::SubImage<unsigned short>& to = out.getImageAtLevel(l);
        const CVD::Image<unsigned short>& from = pyramids.greyLevels[std::size_t(l)];
        // A level whose size differs is skipped, since the loops below run over the target's size
        // and would index outside a smaller source.
        if (from.size() != to.size())
            continue;
        for (int y = 0; y < to.size().y; ++y)
            for (int x = 0; x < to.size().x; ++x)
                to[CVD::ImageRef(x, y)] = from[CVD::ImageRef(x, y)];
    }
}

// Without a previous frame, motion is left untouched and the result is false.
bool prealignFrameToFrame(LiveTracking& live, const PyramidResources& current, TooN::SIM3<double>& motion, bool fine)
{
    GSGlobals& globals = GSGlobals::instance();
    bool aligned = false;
    if (live.havePreviousFrame) {
        // The current frame is the target and the previous one the moving set; swapping them would
        // invert the direction of the motion.
        const ReferencePyramidSet target =
            currentFrameTarget(current, globals.cameraHelper(), globals.sensorProperties());
        const MovingPyramidSet previous =
            currentFrameMoving(live.previousFrame, globals.cameraHelper(), globals.sensorProperties());
        aligned = TrackingAligner::alignFrameToFrame(target, previous, fine, motion, globals.defaultBufferAllocator(),
                                                     globals.threadPool(), nullptr, false);
    }
    // Has to follow the alignment, which still reads the old previous frame. It runs after a
    // failed alignment too, so the next frame is always compared with its direct predecessor.
    keepAsPreviousFrame(live, current);
    return aligned;
}

// Assigning a level hands over its buffer, not its pixels, so a later write in place through one
// set would show in the other. The statistics are taken along so that they stay with the images
// they describe.
void shareFrameImages(const PyramidResources& from, PyramidResources& to)
{
    for (int l = 0; l < PyramidResources::kLevels; ++l) {
        to.greyLevels[l] = from.greyLevels[l];
        to.depthLevels[l] = from.depthLevels[l];
        to.greyGradientLevels[l] = from.greyGradientLevels[l];
        to.depthGradientLevels[l] = from.depthGradientLevels[l];
        to.flagLevels[l] = from.flagLevels[l];
    }
    to.invalidCount = from.invalidCount;
    to.invalidFraction = from.invalidFraction;
    to.focusDepth = from.focusDepth;
    to.frameStats = from.frameStats;
}

void keepAsPreviousFrame(LiveTracking& live, const PyramidResources& current)
{
    // The images are shared, not copied: the next preparation gives the
    // current frame fresh buffers wherever a level is shared.
    shareFrameImages(current, live.previousFrame);
    live.havePreviousFrame = true;
}

bool carriesOnAsMotionPrediction(const TooN::SIM3<double>& lastMotion)
{
    // The logarithm of a rotation is its axis times its angle, so the norm is the angle in
    // radians.
    const double turn = TooN::norm(lastMotion.get_rotation().ln());
    const double move = TooN::norm(lastMotion.get_translation());
    return turn < tracking_limits::kSteadyRotation && move < tracking_limits::kLargestHandHeldMoveMm;
}

// One motion that differs from identity is enough; only two identities in a row count as nothing
// measured.
bool hasMeasuredMotion(const TooN::SIM3<double>& lastMotion, const TooN::SIM3<double>& motionBeforeLast)
{
    // Compares exactly, without tolerance: a translation of 1e-9 already counts as a motion.
    const auto identity = [](const TooN::SIM3<double>& m) {
        const TooN::Matrix<3, 3, double> r = m.get_rotation().get_matrix();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (r(i, j) != (i == j ? 1.0 : 0.0))
                    return false;
        const TooN::Vector<3, double> t = m.get_translation();
        return t[0] == 0.0 && t[1] == 0.0 && t[2] == 0.0 && m.get_scale() == 1.0;
    };
    return !(identity(lastMotion) && identity(motionBeforeLast));
}

// Compares the translations as vectors, not their lengths: (5, 0, 0) after (-5, 0, 0) is a change
// of 10 although both are 5 long. Rotation plays no part.
bool jumpsFromLastMotion(const TooN::SIM3<double>& motion, const TooN::SIM3<double>& lastMotion)
{
    return TooN::norm(motion.get_translation() - lastMotion.get_translation()) >
           tracking_limits::kLargestMotionChangeMm;
}

// Both earlier motions must disagree, so one bad motion among them does not condemn a good one.
// With moves of 10, 0 and 10 along an axis, the third differs by 10 from the second but by 0 from
// the first: no jump.
bool jumpsFromRecentMotions(const TooN::SIM3<double>& motion, const TooN::SIM3<double>& lastMotion,
                            const TooN::SIM3<double>& motionBeforeLast)
{
    return jumpsFromLastMotion(motion, lastMotion) && jumpsFromLastMotion(motion, motionBeforeLast);
}

// Finds the direction of pose change that the alignment constrains least: the eigenvector of the
// smallest eigenvalue of the summed photometric and geometric matrices. Its sign is arbitrary, and
// poseModeDistance between a mode and its negative is 2, not 0.
TooN::Vector<6, double> weakestPoseMode(const AlignmentSystem& system)
{
    const TooN::Matrix<7, 7, double> full =
        rgbdAlign::expandPackedMatrix(system.photometricMatrix + system.geometricMatrix);
    // Rotations weighed as the move of a point kLeverMm away: the system in
    // (translation, kLeverMm x rotation).
    TooN::Matrix<6, 6, double> scaled = full.slice<0, 0, 6, 6>();
    // With the rotation unknowns replaced by lever x rotation, the mixed blocks are divided by
    // lever once and the rotation block by its square. Without this, radians and millimetres would
    // be compared directly and the eigenvalues would depend on the units.
    const double lever = tracking_limits::kLeverMm;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            scaled(i, j) /= (i >= 3 ? lever : 1.0) * (j >= 3 ? lever : 1.0);
    const TooN::SymEigen<6, double> eigen(scaled);
    TooN::Vector<6, double> mode = eigen.get_evectors()[0];  // the smallest eigenvalue's
    // Turns the scaled rotation entries back into radians. The mode is then of length 1 in
    // poseModeDistance's measure, not in the plain norm.
    mode.slice<3, 3>() /= lever;
    return mode;
}

// Uses the same lever as weakestPoseMode, so both must change together. A translation difference
// of 3 and a rotation difference of 4 / kLeverMm give a distance of 5.
double poseModeDistance(const TooN::Vector<6, double>& a, const TooN::Vector<6, double>& b)
{
    const TooN::Vector<6, double> d = a - b;
    return std::sqrt(TooN::norm_sq(d.slice<0, 3>()) +
                     tracking_limits::kLeverMm * tracking_limits::kLeverMm * TooN::norm_sq(d.slice<3, 3>()));
}

bool passesMotionGate(bool prealigned, const TooN::SO3<double>& rotation)
{
    const float angle = static_cast<float>(TooN::norm(rotation.ln()));
    return prealigned && !(angle > tracking_limits::kPrealignedRotationGate);
}

// Stores the transform that satisfies external * reference = enginePose at this moment; a later
// external pose multiplied on the right by it lands in the engine's frame.
void setExternalPoseReference(OrientationSource& source, const TooN::SIM3<double>& external,
                              const TooN::SIM3<double>& enginePose)
{
    const TooN::SIM3<double> reference = external.inverse() * enginePose;
    const TooN::Matrix<3, 3, double> r = reference.get_rotation().get_matrix();
    for (int i = 0; i < 3; ++i) {
        // Row by row: r(1, 2) goes to element 5. externalPoseReference reads the same layout, and
        // the scale is kept apart from the rotation.
        for (int j = 0; j < 3; ++j)
            source.rotation[std::size_t(3 * i + j)] = r(i, j);
        source.offset[std::size_t(i)] = reference.get_translation()[i];
    }
    source.scale = reference.get_scale();
}

TooN::SIM3<double> externalPoseReference(const OrientationSource& source)
{
    TooN::Matrix<3, 3, double> r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r(i, j) = source.rotation[std::size_t(3 * i + j)];
    return TooN::SIM3<double>(TooN::SO3<double>(r), TooN::makeVector(source.offset[0], source.offset[1], source.offset[2]),
                              source.scale);
}

LiveTracking::LiveTracking() : relocalizer(tracking_limits::kRelocalizerFrames)
{
    relocalizer.setTagDetectionQueueFactory([] { return std::make_unique<AprilTagActiveDetector>(1, 1); });
    externalPoses = std::make_shared<DriverFramePoses>();
}

std::weak_ptr<OrientationSource> DriverFramePoses::sourceOf(const ProcessedRGBDImage& frame)
{
    return frame.mRawFrame ? frame.mRawFrame->orientationSource() : std::weak_ptr<OrientationSource>();
}

// Only code 1 means a pose was delivered; pose is written in that case alone. A frame without a
// raw frame gives 3, and other codes are passed on from the raw frame.
int DriverFramePoses::externalPose(const ProcessedRGBDImage& frame, TooN::SIM3<double>& pose)
{
    if (!frame.mRawFrame)
        return 3;
    OrientationPose answer;
    const std::int32_t code = frame.mRawFrame->poseAtColorTime(answer);
    if (code != 1)
        return code;
    TooN::Matrix<3, 3, double> r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r(i, j) = answer.rotation[std::size_t(3 * i + j)];
    pose = TooN::SIM3<double>(TooN::SO3<double>(r),
                              TooN::makeVector(answer.translation[0], answer.translation[1], answer.translation[2]),
                              answer.scale);
    return 1;
}

// A frame without a raw frame reports 0, so 0 cannot be taken as a measured time.
std::int64_t DriverFramePoses::frameTimestamp(const ProcessedRGBDImage& frame)
{
    return frame.mRawFrame ? frame.mRawFrame->colorTimeUs : 0;
}

// The pose is set to identity first, so that a failure leaves no pose from an earlier frame
// behind. The log gets one line per run of failures: fail, fail, success, fail writes two.
bool LiveTracking::askExternalPose(const ProcessedRGBDImage& frame, TooN::SIM3<double>& pose)
{
    pose = TooN::SIM3<double>();
    if (externalPoses && externalPoses->externalPose(frame, pose) == 1) {
        externalFailureLogged = false;
        return true;
    }
    if (!externalFailureLogged)
        sceneLogLine(std::to_string(TimeUtil::nowMilliseconds()) + " External pose not available");
    externalFailureLogged = true;
    return false;
}

namespace {
// Guards logSink, which may be installed on one thread while another logs.
std::mutex sinkMutex;
SceneLogSink logSink;
} // namespace

void installSceneLogSink(SceneLogSink sink)
{
    std::lock_guard<std::mutex> hold(sinkMutex);
    logSink = std::move(sink);
}

void sceneLogLine(const std::string& line)
{
    // The sink is copied under the lock and called outside it, so a sink that logs or installs
    // another sink does not deadlock on the non-recursive mutex. A replaced sink can therefore
    // still receive a line that was already under way.
    SceneLogSink sink;
    {
        std::lock_guard<std::mutex> hold(sinkMutex);
        sink = logSink;
    }
    if (sink)
        sink(line);
}

// Created on first use and shared by all callers; sinkMutex does not cover it.
std::ostringstream& scanHistory()
{
    static std::ostringstream history;
    return history;
}

ScanHistoryTexts& scanHistoryTexts()
{
    static ScanHistoryTexts texts;
    return texts;
}

void LiveTracking::restartBackupKeypoints(const PyramidResources& pyramids, const TooN::SIM3<double>& pose)
{
    GSGlobals& globals = GSGlobals::instance();
    // The old keypoints go first, so that the new set starts from this frame and pose alone.
    backupTracker.resetKeypoints();
    backupTracker.buildKeypoints(pyramids, globals.linearCameraHelper(), pose, globals.defaultBufferAllocator(), 2,
                                 true, globals.threadPool());
}

void LiveTrackingParts::submitBackupTrackerStep(const ProcessedRGBDImage& frame, PyramidResources& pyramids,
                                                const TooN::SIM3<double>& pose, const MotionPredictionData& motion,
                                                bool runOnPool, ThreadPool* pool)
{
    // The frame that read a refusal reset the tracker and posted the loss:
    // there is nothing to check it against, so only the verdict is cleared.
    if (live_->backupTracker.keyFrame() == nullptr) {
        live_->backupTracker.resetResult();
        return;
    }
    live_->backupTracker.submitStep(frame, pyramids, pose, motion, runOnPool, pyramids.frameStats,
                                    pool);
}

// The image and the float argument are unused; the input is taken from the pyramids. Of stats,
// only the five fields assigned at the end are written.
void LiveTrackingParts::preprocessDepth(const CVD::BasicImage<unsigned short>&, PyramidResources& pyramids,
                                        float, ThreadPool* pool, BufferAllocator* allocator,
                                        FrameAnalysisStats& stats)
{
    // The analysis runs on level 2 of the frame's pyramids (the camera image
    // is level 1), as the tracking jobs see it.
    GSGlobals& globals = GSGlobals::instance();
    const unsigned char notEqualised = 1;
    FrameDepthStats analysis;
    // deriveKeyFrameImages makes this call with the same parameters; changing them in one place
    // alone would make the scores of re-derived key frames incomparable with live ones.
    preprocessDepthFrame(pyramids.greyLevels[2], pyramids.depthLevels[2], pyramids.invalidFraction[2],
                         pyramids.focusDepth, DepthPreprocessingParams(), globals.cameraHelper(), 2, 6, pool, 2,
                         allocator, analysis, &globals.sensorProperties(), nullptr, -1, &notEqualised, nullptr);
    stats.score = analysis.score;
    stats.invalidDepthFraction = analysis.invalidDepthFraction;
    stats.meanDepth = analysis.meanDepth;
    stats.meanIntensity = analysis.meanIntensity;
    stats.centreDepth = analysis.centreDepth;
}

// On false, out is left as it was, so the caller can go on with the image it has.
bool LiveTrackingParts::extractHighResColour(const ProcessedRGBDImage& frame, CVD::Image<CVD::Rgb<unsigned char>>& out,
                                             int parts, ThreadPool* pool)
{
    // The colour stream as the driver delivered it, at its full size; only
    // worth it when the frame's own colour image was reduced from it.
    if (!colourSmallerThanFormat(frame))
        return false;
    const CVD::ImageRef size = frame.mRawFrame->imageSize(frame.mColorStreamType);
    if (size.x < 1 || size.y < 1)
        return false;
    // Decoded into a local image first, so out is replaced only once the conversion has returned.
    CVD::Image<CVD::Rgb<unsigned char>> decoded(size);
    frame.convertColourToRgb(decoded, parts, pool);
    out = decoded;
    return true;
}

} // namespace engine
