// Background AprilTag detection while the scan tracks: copies of frames go to
// one worker; the tags that come back are stored in the key frames the jobs
// belong to.

#include "tracking/engine/TarnOperator.h"

#include <algorithm>

#include "core/GSException.h"
#include "core/globals/GSGlobals.h"
#include "scene/Scene.h"
#include "tracking/engine/LiveTracking.h"
#include "tracking/engine/SceneEngineAdapter.h"

void TarnOperator::runAprilTagScanningStep(const ProcessedRGBDImage& frame, bool newQuinceAdded)
{
    engine::LiveTracking& lt = live();
    GSGlobals& globals = GSGlobals::instance();
    if (!lt.tagQueue)
        lt.tagQueue = std::make_unique<AprilTagActiveDetector>(1, 10);
    if (!lt.tagEstimator)
        lt.tagEstimator = std::make_unique<TagEstimator>(TagEstimatorSettings{globals.cameraPtr(), 25.0f, 10000.0f});
    // Finished jobs are collected before a new one is considered, so their tags reach the key
    // frames first.
    while (lt.tagQueue->hasResults()) {
        try {
            const AprilTagJobResult result = lt.tagQueue->takeResult();
            if (lt.tagJobKeyFrames.empty())
                continue;
            // submitAprilTagJob pushes the ids in submission order, so the front one is taken for
            // this result. It is removed before the result is applied, so a throw from
            // applyAprilTagJobResult still uses it up.
            const std::array<std::uint8_t, 16> id = lt.tagJobKeyFrames.front();
            lt.tagJobKeyFrames.pop_front();
            applyAprilTagJobResult(result, id);
        } catch (const GSExceptionBase&) {
            // One bad result does not stop the others.
        }
    }
    // A new key frame gets its job even while others are pending. An ordinary frame waits for an
    // empty queue, steady motion and a graphDistance of at most 5, which is stricter than the
    // limit of 10 inside submitAprilTagJob.
    if (newQuinceAdded)
        submitAprilTagJob(frame, true);
    else if (lt.tagQueue->pendingCount() == 0 && motionUnsteady == 0 && graphDistance <= 5)
        submitAprilTagJob(frame, false);
}

bool TarnOperator::submitAprilTagJob(const ProcessedRGBDImage& frame, bool onNewQuince)
{
    engine::LiveTracking& lt = live();
    AprilTagJob job;
    job.frame = frame;
    job.camera = GSGlobals::instance().cameraPtr();
    job.maxDetectionWidth = aprilTagScanParams[0];
    job.maxDetectionHeight = aprilTagScanParams[1];
    job.pauseMicroseconds = 300000;
    job.fillDepthHoles = true;
    Quince* target = nullptr;
    if (onNewQuince) {
        if (scene_->quinceCount() == 0)
            return false;
        target = &scene_->quinceAt(scene_->quinceCount() - 1);
    } else {
        target = referenceQuince;
        if (target == nullptr || graphDistance > 10)
            return false;
        // The position in the aligner's list is also the index of the alignment: a target found
        // third is read with alignment(2). Without an entry there is no pose to give the job.
        const auto at = std::find(lt.aligner.keyFrames().begin(), lt.aligner.keyFrames().end(), target);
        if (at == lt.aligner.keyFrames().end())
            return false;
        const KeyFrameAlignment& a = lt.aligner.alignment(std::size_t(at - lt.aligner.keyFrames().begin()));
        if (!engine::alignmentFitForTagJob(a))
            return false;
        // The alignment holds the frame's camera in the key frame's
        // coordinates; the tag observations need the key frame's coordinates
        // in the frame's camera, the inverse.
        job.pose = a.result.pose.inverse();
    }
    job.keyFrame = target;
    if (!lt.tagQueue || !lt.tagQueue->submit(job))
        return false;
    // Recorded only once the queue has accepted the job; the id of a refused one would be matched
    // with a later result. Since it is an id and not a pointer, a key frame that has gone by then
    // is simply not found.
    lt.tagJobKeyFrames.push_back(target->mUuid);
    return true;
}

void TarnOperator::applyAprilTagJobResult(const AprilTagJobResult& result, const std::array<std::uint8_t, 16>& id)
{
    Quince* keyFrame = nullptr;
    for (int i = 0; i < scene_->quinceCount() && keyFrame == nullptr; ++i)
        if (scene_->quinceAt(i).mUuid == id)
            keyFrame = &scene_->quinceAt(i);
    if (keyFrame == nullptr || result.failed)
        return;
    engine::LiveTracking& lt = live();
    if (!lt.tagEstimator)
        lt.tagEstimator =
            std::make_unique<TagEstimator>(TagEstimatorSettings{GSGlobals::instance().cameraPtr(), 25.0f, 10000.0f});
    for (const auto& [tagId, observations] : result.tags) {
        // A tag seen more than once in one frame is ambiguous.
        if (observations.size() != 1)
            continue;
        // The result is const, so the observations are copied and pointed at the key frame just
        // looked up by id.
        std::vector<TagObservation> own = observations;
        for (TagObservation& o : own)
            o.keyFrame = keyFrame;
        TagEstimate estimate;
        if (!lt.tagEstimator->estimate(tagId, own, estimate, nullptr, nullptr) || !estimate.valid)
            continue;
        ScanningAprilTag tag;
        tag.tagID = tagId;
        // Points 0 to 3 of the estimate are the corners, point 4 is the centre.
        for (std::size_t c = 0; c < 4; ++c)
            tag.corners[c] = {estimate.points[c][0], estimate.points[c][1], estimate.points[c][2]};
        tag.center = {estimate.points[4][0], estimate.points[4][1], estimate.points[4][2]};
        keyFrame->setScanningAprilTag(tag);
    }
}
