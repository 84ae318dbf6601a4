// Post-scan point removal on the key frames' GPU depth: the quality filter,
// the selection masks and the cropping to them, then the read-back that
// brings the processor side in line and drops key frames left empty.

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>

#include "core/Tlog.h"
#include "gl/GLObjectRegistry.h"
#include "scene/Quince.h"
#include "scene/QuinceGpuPasses.h"
#include "scene/Scene.h"
#include "sensors/CameraHelper.h"
#include "tracking/engine/TarnOperator.h"

namespace {

// The frame of every scene-wide GL pass: the helpers' long-term framebuffer
// around the work, its state restored and the deletions flushed also when
// the work throws. Returns the flush's count.
template <typename Work>
int runLongTermFboPass(engine::GLSceneHelpers& helpers, Work&& work)
{
    // Opened outside the try block: if opening throws, no close is attempted.
    helpers.beginLongTermFboPass();
    try {
        work();
    } catch (...) {
        helpers.endLongTermFboPass();
        flushGlObjectDeletions();
        throw;
    }
    helpers.endLongTermFboPass();
    return static_cast<int>(flushGlObjectDeletions());
}

// The test for depth on the GPU used throughout this file: an existing packed texture, whatever
// the processor holds.
bool hasPackedDepth(const Quince& q) { return q.mFusedDepthTexnumPacked != kNoGlName; }

bool hasHalfSizeDepth(const Quince& q) { return q.mDepth.size().x > 0 && q.mDepth.size().y > 0; }

// The half-size depth samples of all key frames, as the view and the exports
// take them.
long depthSamples(engine::EngineScene& scene)
{
    long samples = 0;
    for (int i = 0; i < scene.quinceCount(); ++i) {
        const CVD::Image<unsigned short>& depth = scene.quinceAt(i).mDepth;
        // A value of 0 counts as no depth: 320 x 240 pixels with 6800 zeros give 76800 - 6800 =
        // 70000 samples. An empty image adds nothing.
        const long pixels = long(depth.size().x) * depth.size().y;
        samples += pixels - std::count(depth.data(), depth.data() + pixels, static_cast<unsigned short>(0));
    }
    return samples;
}

// Counts the processor's depth at the time of the call, so it belongs after the read-back; before
// that the count would still show the unedited depth.
void logKeptSamples(const char* edit, long before, engine::EngineScene& scene)
{
    Tlog::line() << edit << " kept " << depthSamples(scene) << " of " << before << " depth samples in "
                 << scene.quinceCount() << " key frames." << std::endl;
}

} // namespace

// Returns false when a key frame has neither packed depth on the GPU nor a source camera and
// half-size depth to make it from; the other key frames are prepared all the same. With weights
// asked for, a key frame that has no weight texture and no weight image raises an exception
// instead.
bool TarnOperator::ensureEditableDepthOnGpu(bool withWeights, engine::GLSceneHelpers& helpers)
{
    // The end of a scan and the optimisation leave the key frames' depth and
    // weights on the processor only (their GL objects belonged to contexts
    // that are gone); the editing passes work on the GPU copies, so these are
    // made anew in this thread's context from the half-size depth.
    if (withWeights)
        for (int i = 0; i < scene_->quinceCount(); ++i)
            if (!scene_->hasWeightTexture(i) && scene_->halfResolutionWeightImage(i).size().x <= 0 &&
                scene_->fullResolutionWeightImage(i).size().x <= 0)
                // Before anything changes: the filter would keep some key
                // frames unfiltered.
                throw std::runtime_error("The quality filter cannot run: key frame " + std::to_string(i) +
                                         " of this scan has no quality values.");
    bool complete = true;
    for (int i = 0; i < scene_->quinceCount(); ++i) {
        Quince& q = scene_->quinceAt(i);
        // Depth already on the GPU stays as it is, so it is not replaced by a coarser copy
        // upsampled from half size.
        if (!hasPackedDepth(q)) {
            if (!q.mSourceCamera || !hasHalfSizeDepth(q)) {
                Tlog::line().markError() << "Editing: key frame " << i << " has no depth to edit." << std::endl;
                complete = false;
                // Skips the weights of this key frame too.
                continue;
            }
            // The upload takes full-size depth, so the half-size samples are spread over an image
            // of the source camera's size that starts out as all zeros.
            CVD::Image<unsigned short> full(q.mSourceCamera->size, 0);
            q.upsampleDepth(full);
            q.uploadFusedDepthTexture(full, false);
        }
        if (withWeights)
            ensureWeightTexture(i, helpers);
    }
    return complete;
}

// Removes depth whose weight falls short of the threshold, on the GPU first and then on the
// processor. The result is the number of GL objects flushed after the pass, not the number of
// samples removed.
int TarnOperator::applyQtsFilter(float threshold)
{
    ensureSceneHelpers();
    engine::GLSceneHelpers& helpers = *sceneHelpers;
    ensureEditableDepthOnGpu(true, helpers);
    // Taken before the read-back rewrites the half-size depth, as the log line compares the two
    // states.
    const long before = depthSamples(*scene_);
    const int deleted = runLongTermFboPass(helpers, [&] {
        for (int i = 0; i < scene_->quinceCount(); ++i) {
            Quince& q = scene_->quinceAt(i);
            // Key frames that could not be given depth above arrive here without a packed texture
            // and are left unfiltered.
            if (!hasPackedDepth(q)) {
                Tlog::line() << "applyQtsFilter: KF " << i << ": depth not a texture: " << q.mFusedDepthTexnumPacked
                             << std::endl;
                continue;
            }
            q.clearLowWeightFusedDepth(threshold, helpers.depthFilterRenderer());
        }
    });
    // Brings the edit to the processor's depth and drops key frames left empty. It opens no pass
    // of its own here and runs after the filter pass is closed.
    updateDepthDataFromGpuAndRemoveEmptyForAllQuinces(true);
    // Set even if no key frame was dropped, since the depth itself may have changed.
    setSceneModified(true);
    logKeptSamples("The quality filter", before, *scene_);
    return deleted;
}

// Follows the same course as the quality filter, but cuts by the selection mask and so needs no
// weights; a scan without quality values can still be cropped.
int TarnOperator::applySelectionCropping()
{
    ensureSceneHelpers();
    engine::GLSceneHelpers& helpers = *sceneHelpers;
    ensureEditableDepthOnGpu(false, helpers);
    const long before = depthSamples(*scene_);
    const int deleted = runLongTermFboPass(helpers, [&] {
        for (int i = 0; i < scene_->quinceCount(); ++i)
            scene_->quinceAt(i).cropFusedDepthToSelection(helpers.depthFilterRenderer());
    });
    updateDepthDataFromGpuAndRemoveEmptyForAllQuinces(true);
    setSceneModified(true);
    logKeptSamples("Cropping", before, *scene_);
    return deleted;
}

void TarnOperator::updateDepthDataFromGpuAndRemoveEmptyForAllQuinces(bool removeEmpty)
{
    // Results derived from the old depth, such as detected primitives and design cache files, no
    // longer fit once the depth changes.
    invalidateGeometryCaches();
    ensureSceneHelpers();
    // One set of work buffers is passed to each key frame in turn.
    PyramidResources work;
    // Indices are collected first and removed after the loop. Removing at once would shift the
    // numbers: with key frame 2 gone, the old 3 would become 2 and the loop would step over it.
    std::set<int> empty;
    for (int i = 0; i < scene_->quinceCount(); ++i) {
        Quince& q = scene_->quinceAt(i);
        // No depth on the GPU is not the same as empty: such a key frame is skipped and stays in
        // the scene.
        if (!hasPackedDepth(q)) {
            Tlog::line() << "updateDepthDataFromGpu: KF " << i << " has no depth on the GPU" << std::endl;
            continue;
        }
        if (!q.updateDepthDataFromGpu(sceneHelpers->fusedLevelBuilder(), cameraHelperCache, work)) {
            Tlog::line() << "KF " << i << " is empty after cropping and will be removed." << std::endl;
            empty.insert(i);
        }
    }
    if (!removeEmpty || empty.empty())
        return;
    Tlog::verboseLine() << "TarnOperator::updateDepthDataFromGpuAndRemoveEmptyForAllQuinces discard " << empty.size()
                        << " quinces" << std::endl;
    sceneModel().removeFrame(empty);
    setSceneModified(true);
}

// Applies one screen rectangle to the masks of the key frames seen in the given view. A value of 1
// passes true to the mask operation and any other value passes false.
void TarnOperator::changeSelectionMask(const TooN::SIM3<double>& viewPose, const TooN::Matrix<4, 4, float>& projection,
                                       CVD::ImageRef imageSize, const std::array<float, 4>& rect, int value)
{
    ensureSceneHelpers();
    engine::GLSceneHelpers& helpers = *sceneHelpers;
    std::vector<int> touched;
    runLongTermFboPass(helpers, [&] {
        for (int i = 0; i < scene_->quinceCount(); ++i) {
            Quince& q = scene_->quinceAt(i);
            // Key frames outside the view cannot be hit by the rectangle, so they get no draw;
            // without a source camera there is no helper to take the unprojection texture from.
            if (!q.mSourceCamera || !q.frustumVisibleInView(viewPose, projection, imageSize, 100000.0f))
                continue;
            // Kept just for the log line after the pass.
            touched.push_back(i);
            const std::shared_ptr<BasicCameraHelper> helper = cameraHelperCache.getHelperFor(*q.mSourceCamera);
            const unsigned unprojection = static_cast<unsigned>(helper->nccTexture(0, 0));
            q.applyFrustumBoolOpToSelectionMask(false, value == 1, viewPose, projection, unprojection, rect,
                                                helpers.frustumSelectionRenderer());
        }
    });
    auto line = Tlog::verboseLine();
    line << "changeSelectionMask: " << touched.size();
    for (int i : touched)
        line << " " << i;
    line << std::endl;
}

// Goes over all key frames, in view or not, because the inversion concerns the whole scan. The
// first argument selects inverting, so the pose, projection, texture and rectangle are neutral
// values.
void TarnOperator::invertSelectionMask()
{
    ensureSceneHelpers();
    engine::GLSceneHelpers& helpers = *sceneHelpers;
    runLongTermFboPass(helpers, [&] {
        for (int i = 0; i < scene_->quinceCount(); ++i)
            scene_->quinceAt(i).applyFrustumBoolOpToSelectionMask(true, false, TooN::SIM3<double>(),
                                                                 TooN::Identity, 0, {},
                                                                 helpers.frustumSelectionRenderer());
    });
}

void TarnOperator::resetSelectionMask()
{
    ensureSceneHelpers();
    // The masks are drawn with each key frame's packed depth.
    ensureEditableDepthOnGpu(false, *sceneHelpers);
    runLongTermFboPass(*sceneHelpers, [&] {
        for (int i = 0; i < scene_->quinceCount(); ++i)
            scene_->quinceAt(i).resetSelectionMask();
    });
}

// Does the preparation of applyQtsFilter ahead of time. Missing quality values thus raise their
// exception here, before a threshold is applied, and the filter later finds its textures in place.
void TarnOperator::prepareQualityFilter()
{
    ensureSceneHelpers();
    ensureEditableDepthOnGpu(true, *sceneHelpers);
}

void TarnOperator::freeSelectionMask()
{
    for (int i = 0; i < scene_->quinceCount(); ++i)
        scene_->quinceAt(i).releaseSelectionMask();
}

// Squares the slider value, which gives finer steps near 0: 0.1 becomes 0.01 and 0.5 becomes 0.25.
// With a known scale of 4, the 0.5 gives 0.25 * 4 = 1.0; with an unknown scale the square is used
// alone.
float TarnOperator::qualityThresholdForSlider(float sliderValue, bool scaleKnown, float scale)
{
    const float squared = sliderValue * sliderValue;
    return scaleKnown ? squared * scale : squared;
}

float TarnOperator::qualityThresholdForSlider(float sliderValue)
{
    const Scene& scene = sceneModel();
    // The scale is read from the scene at each call, so a newly loaded scan counts at once.
    return qualityThresholdForSlider(sliderValue, scene.mWeightScaleKnown, scene.mWeightScale);
}
