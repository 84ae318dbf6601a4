/*
 * Runs the scene-wide GPU steps over the key frames: fused depth is packed, weight textures are
 * provided and half-size depth is read back; apart from these it fills in key-frame poses from an
 * external source. The three GL steps share one frame: null helpers raise an internal error, the
 * step opens a long-term pass, and inLongTermPass runs the loop, closes the pass and returns the
 * count of flushed GL deletions. Weight textures have to exist before the read-back if the weights
 * are to reach the processor with the depth.
 */
#include "tracking/engine/TarnOperator.h"

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "gl/GLObjectRegistry.h"
#include "imaging/Resampling.h"
#include "sensors/BasicCamera.h"

namespace {

int flushDeletions()
{
    return static_cast<int>(flushGlObjectDeletions());
}

// Runs `body` inside an opened long-term pass and closes the pass (and
// flushes this thread's GL deletions) also when the body throws.
template <typename Body>
int inLongTermPass(engine::GLSceneHelpers& helpers, Body body)
{
    // The caller has already opened the pass, because the steps open different kinds; this
    // function must therefore be entered with a pass open, and it closes it exactly once on either
    // path.
    try {
        body();
    } catch (...) {
        helpers.endLongTermFboPass();
        flushDeletions();
        throw;
    }
    helpers.endLongTermFboPass();
    // The result is the flush's count of GL deletions, not a number of key frames handled.
    return flushDeletions();
}

} // namespace

int TarnOperator::packFusedDepthTextures(engine::GLSceneHelpers* helpers, bool deleteIntermediate)
{
    // There is no early return for a scene without key frames here, so null helpers raise the
    // error even when there is nothing to pack.
    if (helpers == nullptr)
        GS_RAISE_INTERNAL_ERROR("Packing fused depth needs the scene GL helpers", 171);
    helpers->beginLongTermDepthPass();
    return inLongTermPass(*helpers, [&] {
        for (int i = 0; i < scene_->quinceCount(); ++i) {
            if (scene_->hasPendingFusedDepthTexture(i))
                scene_->packFusedDepthTexture(i, *helpers, deleteIntermediate);
            // Asked after the packing, so a key frame packed just now is marked as well as one
            // that had its depth before; one without fused depth is left alone.
            if (scene_->hasFusedDepthTexture(i))
                scene_->quinceAt(i).markForRedraw();
        }
    });
}

int TarnOperator::ensureWeightTextures(engine::GLSceneHelpers* helpers)
{
    const int count = scene_->quinceCount();
    // Tested before the helpers, so a scene without key frames may be passed null helpers.
    if (count == 0)
        return 0;
    if (helpers == nullptr)
        GS_RAISE_INTERNAL_ERROR("Weight textures need the scene GL helpers", 172);
    helpers->beginLongTermFboPass();
    return inLongTermPass(*helpers, [&] {
        for (int i = 0; i < count; ++i)
            ensureWeightTexture(i, *helpers);
    });
}

int TarnOperator::readBackHalfSizeFusedDepth(engine::GLSceneHelpers* helpers)
{
    const int count = scene_->quinceCount();
    if (count == 0)
        return 0;
    if (helpers == nullptr)
        GS_RAISE_INTERNAL_ERROR("The depth read-back needs the scene GL helpers", 175);
    // A key frame without level-1 fused depth has it built in this pass.
    helpers->beginLongTermFboPass();
    return inLongTermPass(*helpers, [&] {
        for (int i = 0; i < count; ++i) {
            // A key frame without fused depth is logged and passed over; the others are still read
            // back.
            if (scene_->hasFusedDepthTexture(i))
                scene_->readFusedDepthTextureFromGpu(i, *helpers, cameraHelperCache);
            else
                Tlog::line() << "finishScanning: key frame " << i << " has no fused depth to read back" << std::endl;
        }
    });
}

// Takes the weights from the first source that exists: computed on the GPU from fused depth and
// fusion weights, else the half-resolution image, else the full-resolution image scaled down. A
// key frame that already has its texture keeps it and is just marked for redraw.
void TarnOperator::ensureWeightTexture(int i, engine::GLSceneHelpers& helpers)
{
    if (!scene_->hasWeightTexture(i)) {
        if (scene_->hasFusedDepthTexture(i) && scene_->hasFusionWeightTexture(i)) {
            scene_->generateWeightTexture(i, helpers);
        } else {
            const CVD::Image<unsigned char>& half = scene_->halfResolutionWeightImage(i);
            if (half.size().x > 0 && half.size().y > 0) {
                scene_->uploadWeightTexture(i, half);
            } else {
                const CVD::Image<unsigned char>& full = scene_->fullResolutionWeightImage(i);
                if (full.size().x <= 0 || full.size().y <= 0)
                    GS_RAISE_INTERNAL_ERROR("Key frame has no weights to upload", 173);
                const Quince& q = scene_->quinceAt(i);
                // The camera's size is preferred; the source image's size stands in when the key
                // frame has no camera.
                const CVD::ImageRef size = q.mCamera ? q.mCamera->size : q.sourceImageSize();
                // Odd sizes are cut, not rounded: 1921 x 1081 gives 960 x 540.
                const CVD::ImageRef halfSize(static_cast<int>(size.x * 0.5), static_cast<int>(size.y * 0.5));
                CVD::Image<unsigned char> resampled(halfSize);
                // The view refers to the pixels of `resampled`, so the resampling writes straight
                // into the image uploaded next.
                CVD::SubImage<unsigned char> view = resampled;
                CVD::resampleNearest<unsigned char>(full, view);
                scene_->uploadWeightTexture(i, resampled);
            }
        }
    }
    // Checked after whichever branch ran, so a generation or upload that left no texture ends
    // here.
    if (!scene_->hasWeightTexture(i))
        GS_RAISE_INTERNAL_ERROR("Key frame still has no weight texture", 174);
    scene_->quinceAt(i).markForRedraw();
}

void TarnOperator::resolveExternalKeyFramePoses()
{
    // Pending means a pose record with a stamp other than 0; records with stamp 0 are left as they
    // are throughout.
    auto pending = [](const Quince& q) { return q.mExternalPose.has_value() && q.mExternalPose->stamp != 0; };
    bool any = false;
    for (int i = 0; i < scene_->quinceCount() && !any; ++i)
        any = pending(scene_->quinceAt(i));
    if (!any)
        return;
    // The locked pointer keeps the source alive until the loop below is done.
    const std::shared_ptr<OrientationSource> source = externalPoseSource.lock();
    if (!source) {
        // The poses cannot be had any more: the key frames must not keep a
        // pose flag that the saved scan would take as a valid pose.
        Tlog::line() << "External pose source is gone; key-frame external poses dropped." << std::endl;
        for (int i = 0; i < scene_->quinceCount(); ++i)
            if (pending(scene_->quinceAt(i)))
                scene_->quinceAt(i).mExternalPose.reset();
        return;
    }
    for (int i = 0; i < scene_->quinceCount(); ++i) {
        Quince& q = scene_->quinceAt(i);
        if (!pending(q))
            continue;
        OrientationPose pose;
        if (source->orientationAt(q.mExternalPose->stamp, 1, pose) == 1) {
            TooN::Matrix<3, 3, double> r;
            // The source's rotation is stored row by row: row 1, column 2 comes from element 1 * 3
            // + 2 = 5.
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col)
                    r(row, col) = pose.rotation[row * 3 + col];
            q.mExternalPose->pose = TooN::SIM3<double>(
                TooN::SO3<double>(r), TooN::makeVector(pose.translation[0], pose.translation[1], pose.translation[2]),
                pose.scale);
        } else {
            Tlog::line() << "No external pose for key frame " << i << std::endl;
            // Not asked again, and not taken as a valid pose either.
            q.mExternalPose.reset();
        }
    }
}
