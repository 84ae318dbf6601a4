#pragma once

// The alignment driver of live tracking: turns the tracking key frames that
// the key-frame selection picked into dense alignment jobs on the calling
// thread's pool, waits for them, and condenses their results into the numbers
// the engine decides on (does tracking hold, is the frame novel enough to
// become a key frame). Also the small synchronous frame-to-frame alignment.
//
// Everything runs on the thread of the engine's per-frame step except the
// jobs, which each write only their own key frame's result record.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include "imaging/Image.h"
#include "scene/AlignmentViews.h"
#include "tracking/align/PyramidAlignment.h"

class BasicCamera;
class BasicCameraHelper;
class BufferAllocator;
class GSFunctional;
class OneTimeBarrier;
class PerThreadStackBufferAllocator;
class PyramidResources;
class Quince;
class SensorProperties;
class ThreadPool;

namespace tracking_aligner_lines {
inline constexpr int kUnknownMode = 164;
inline constexpr int kMultiKeyFrameCount = 241;
} // namespace tracking_aligner_lines

// What the driver reads of one key frame's alignment, and what it writes back.
// The job fills `result`; the accessors give its figures under the names the
// decisions use.
struct KeyFrameAlignment {
    AlignmentResult result;
    bool aligned = false;   // the alignment did not fail
    bool reliable = false;  // accepted, and its residual below the sensor's reliability limit
    float weight = 0.0f;    // weight in the pose average

    bool failed() const { return result.statistics.failed != 0; }
    int errorCode() const { return result.statistics.status; }
    // The share of the valid pixels that the key frame's surface hides from
    // the frame (printed as "or"): what the acceptance tests read.
    float errorRatio() const { return result.statistics.occludedFraction; }
    // The share of the valid pixels the alignment rejected ("br").
    float rejectedRatio() const { return result.statistics.rejectedFraction; }
    // The depth-weighted residual.
    float rms() const { return result.statistics.weightedGeometricError; }
    float overlapRatio() const { return result.statistics.usedFraction; }
    // Only the geometric term could be used.
    bool degraded() const { return result.statistics.photometricUsed == 0; }
    // The correction of the world-to-camera pose: log(final⁻¹ × start), so
    // that the refined pose is exp(increment) × the predicted one (a sim(3)
    // tangent: translation, rotation, log scale).
    TooN::Vector<7, double> increment() const { return result.vectorB; }
};

struct AlignmentSummary {
    bool anyAligned = false;
    bool allAligned = true;
    float bestRms = 1000.0f;
    Quince* bestKeyFrame = nullptr;
    Quince* mostOverlappingKeyFrame = nullptr;
};

struct NoveltyDecision {
    float threshold = 0.0f;
    float weakThreshold = 0.0f;
    float stability = 0.0f;
    bool novel = false;
    bool weaklyNovel = false;
};

struct OverlapNovelty {
    float novelty = 1.0f;
    float alignedNovelty = 1.0f;
    Quince* nearestKeyFrame = nullptr;
    Quince* nearestAlignedKeyFrame = nullptr;

    // difficulty: the engine's frame difficulty (0..1). The second out flag
    // is weaklyNovel unless the nearest aligned key frame is `excluded`.
    NoveltyDecision decideNovelty(const AlignmentSummary& summary, int graphDistance, float difficulty,
                                  const Quince* excluded, bool& novel, bool& weaklyNovelElsewhere) const;
    std::string describeNovelty(const NoveltyDecision& decision) const;
};

// Gram-Schmidt on the rotation's rows (a pose refined by many increments).
void orthonormaliseRotation(TooN::SIM3<double>& pose);

// The coarsest-level iteration count of tracking from the key-frame graph
// distance of the two tracking key frames.
int coarseIterationsForGraphDistance(int graphDistance);

// The settings of tracking alignment (first or second key frame) and of
// frame-to-frame alignment for a camera; the per-level lists point into
// process-wide tables. With fineLevel the tracking alignment ends one level
// finer (320 x 240 instead of 160 x 120) where the camera's prepared frames
// hold that level.
// fineRowStep: the share of the frame's rows the finer level evaluates (see
// fineTrackingRowStep); the usual levels take every row. fineSettledStep:
// the finer level's iterations stop after a step below it (see
// fineTrackingSettledStep and AlignmentConfiguration::endLevelSettledStep;
// single jobs only, 0: every iteration).
AlignmentConfiguration trackingConfiguration(const BasicCameraHelper& camera, int graphDistance, bool secondKeyFrame,
                                             bool multi, bool fineLevel = false, int fineRowStep = 1,
                                             float fineSettledStep = 0.0f);
AlignmentConfiguration frameToFrameConfiguration(const BasicCameraHelper& camera, bool fullPose, bool option);

// The finest level at which alignments read a tracked frame's gradients and
// flags: the frame-to-frame alignment reads the previous frame's; with mode 1
// (see startAlignment) the tracking alignment reads the current frame's too.
// Mode 0 reads only the key frames'.
int finestFrameGradientLevel(const BasicCameraHelper& camera, int trackingMode);

// Whether a frame's tracking goes down to the finer level: when its depth
// leaves a direction of the motion unconstrained (a corridor seen along its
// axis, score above 8500, where the geometric term's score weight is at its
// floor) the grey alone holds the pose along that direction, and a texture
// that repeats a few pixels apart at 160 x 120 (stripes, tiles, railings)
// aliases there: the steps swing between neighbouring repeats. At 320 x 240
// the repeats are twice as far apart. Better-constrained frames keep the
// usual levels and their cost.
bool needsFineTrackingLevel(float frameScore);

// Every how many of the frame's rows the finer level evaluates. Where the
// depth leaves the pose least constrained (score above 14000: a corridor
// seen along its axis) the finer level's gain is the grey's resolution along
// the rows, across stripes and tiles: every fourth row keeps it (the two
// iterations of a key frame take different rows) at a fraction of the finer
// level's cost. Better-constrained frames (a table top, a room) gain from the
// depth of all its rows, and so does a frame with most of its depth missing
// (60 % or more: a room cut at the depth limit), where a quarter of the rows
// holds too few points to keep the pose.
int fineTrackingRowStep(float frameScore, float invalidDepthFraction);

// Below what step (millimetres, and milliradians) the finer level's
// iterations stop, 0 for never. Where the score is 14000 or below (a table
// top, a corridor seen at an angle) the finer level takes all of the frame's
// rows and pays for each of the first key frame's two iterations there; that
// job is what the step waits for. Mostly the first iteration moves the pose
// from the usual level's by a few tenths of a millimetre and the second adds
// nothing; a step of a millimetre or more (stripes that the usual level
// matched one period off) takes the second. Where the score is above 14000
// the two iterations take different rows, and with most of the depth
// missing the pose needs them both: there both always run.
float fineTrackingSettledStep(float frameScore, float invalidDepthFraction);

// The views of the engine's current frame: as the image set that key frames
// are warped into, and as the moving side of a multi-reference alignment.
ReferencePyramidSet currentFrameTarget(const PyramidResources& pyramids, const BasicCameraHelper& camera,
                                       const SensorProperties& sensor);
MovingPyramidSet currentFrameMoving(const PyramidResources& pyramids, const BasicCameraHelper& camera,
                                    const SensorProperties& sensor);

class TrackingAligner {
public:
    TrackingAligner();
    ~TrackingAligner();
    TrackingAligner(const TrackingAligner&) = delete;
    TrackingAligner& operator=(const TrackingAligner&) = delete;

    // mode 0: one single job per key frame; mode 1: a multi-reference job for
    // the first key frame (against it and `previousFrame` under
    // `previousMotion`) plus a single job for the second. `barriers` holds
    // one barrier per key frame, or null (the jobs then run here).
    void startAlignment(const std::vector<Quince*>& keyFrames, const PyramidResources& framePyramids,
                        const TooN::SIM3<double>& currentPose, const TooN::SIM3<double>& previousMotion,
                        const BasicCameraHelper& camera, const SensorProperties& sensor, int mode, int graphDistance,
                        ThreadPool* pool, OneTimeBarrier* barriers, CVD::Image<unsigned char>* image,
                        const ReferencePyramidSet* previousFrame = nullptr);
    // The alignments started from now on end at the finer tracking level
    // (trackingConfiguration's fineLevel), on every rowStep-th row of the
    // frame and stopping there after a step below settledStep, or at the
    // usual one.
    void setFineLevel(bool on, int rowStep = 1, float settledStep = 0.0f)
    {
        fineLevel_ = on;
        fineRowStep_ = rowStep;
        fineSettledStep_ = settledStep;
    }
    bool fineLevel() const { return fineLevel_; }
    AlignmentSummary collectResults(const SensorProperties& sensor);
    OverlapNovelty computeOverlapNovelty(const TooN::SIM3<double>& currentPose, const BasicCamera& camera,
                                         BufferAllocator& allocator);
    TooN::Vector<7, double> averageAlignedPose(const SensorProperties& sensor);

    // True when some key frame was accepted but every accepted one has used
    // up most of its error-ratio allowance: the outlier share grows as the
    // view moves away from a key frame (disocclusions, depth noise at new
    // angles) and soon none would be accepted any more, while the overlap
    // can still be too large for the novelty rule to ask for a key frame.
    // Asking for one now keeps a key frame that the next frames align to.
    bool acceptanceRunningOut(const SensorProperties& sensor) const;

    const std::vector<Quince*>& keyFrames() const { return keyFrames_; }
    KeyFrameAlignment& alignment(std::size_t index) { return alignments_.at(index); }
    const KeyFrameAlignment& alignment(std::size_t index) const { return alignments_.at(index); }
    int mode() const { return mode_; }
    const AlignmentSummary& summary() const { return summary_; }

    // Aligns `current` against the previous frame's images from the inverse
    // of `pose`; on acceptance (error code 0, residual below 9.5) `pose`
    // becomes the refined one and the result is true.
    static bool alignFrameToFrame(const ReferencePyramidSet& current, const MovingPyramidSet& previousFrame,
                                  bool fullPose, TooN::SIM3<double>& pose, BufferAllocator* allocator,
                                  ThreadPool* pool, CVD::Image<unsigned char>* image, bool option);

private:
    bool accepted(const KeyFrameAlignment& alignment, const SensorProperties& sensor) const;
    void startSingleAlignment(const TooN::SIM3<double>& currentPose, const BasicCameraHelper& camera,
                              int graphDistance, ThreadPool* pool, CVD::Image<unsigned char>* image);
    void startMultiAlignment(const TooN::SIM3<double>& currentPose, const TooN::SIM3<double>& previousMotion,
                             const BasicCameraHelper& camera, int graphDistance, ThreadPool* pool,
                             CVD::Image<unsigned char>* image, const ReferencePyramidSet* previousFrame);
    void schedule(GSFunctional* job, std::size_t index, ThreadPool* pool);
    void runDeferredJob();
    void attachImage(CVD::Image<unsigned char>* image, const BasicCameraHelper& camera, int level);

    OneTimeBarrier* barriers_ = nullptr;
    std::vector<Quince*> keyFrames_;
    std::vector<KeyFrameAlignment> alignments_;
    AlignmentSummary summary_;
    int mode_ = 0;
    bool fineLevel_ = false;
    int fineRowStep_ = 1;
    float fineSettledStep_ = 0.0f;
    std::vector<ReferencePyramidSet> references_;
    std::vector<TooN::SIM3<double>> referencePoses_;
    ReferencePyramidSet frameTarget_;
    MovingPyramidSet frameMoving_;
    CVD::SubImage<unsigned char> imageView_;
    // The last job of a frame with several, which the calling thread runs
    // itself in collectResults instead of waking another worker and waiting.
    GSFunctional* deferredJob_ = nullptr;
    std::size_t deferredIndex_ = 0;
    ThreadPool* deferredPool_ = nullptr;
    // What a worker would hand the deferred job: a nested pool of the
    // workers' size (the job's band counts follow that size) and a scratch
    // allocator, both of the thread that runs the step.
    std::unique_ptr<ThreadPool> callerNestedPool_;
    std::unique_ptr<PerThreadStackBufferAllocator> callerAllocator_;
};
