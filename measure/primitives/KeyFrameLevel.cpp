/*
 * Binds one key frame's depth and normal images by reference and builds the viewing rays that
 * match them, refusing a key frame whose three images would not line up pixel for pixel.
 */
#include "measure/primitives/KeyFrameLevel.h"

#include "core/InternalError.h"
#include "core/ThreadSafeBufferAllocator.h"
#include "scene/Quince.h"

namespace PrimitiveDetection {

namespace {

const BasicCameraHelper& helperOf(const Quince& keyFrame)
{
    if (!keyFrame.mSourceCameraHelper)
        GS_RAISE_INTERNAL_ERROR("Key frame has no camera helper", __LINE__);
    return *keyFrame.mSourceCameraHelper;
}

} // namespace

KeyFrameLevel::KeyFrameLevel(Quince& keyFrame, std::uint8_t level)
    : depth(keyFrame.depthImageAtLevel(level)),
      normals(keyFrame.normalImageAtLevel(level)),
      rays(helperOf(keyFrame), level, &ThreadSafeBufferAllocator::instance())
{
    // One pixel position indexes all three images later, so a size mismatch has to stop here.
    if (normals.size() != depth.size() || rays.view.size() != depth.size())
        GS_RAISE_INTERNAL_ERROR("Key-frame depth, normal and ray images differ in size", __LINE__);
}

} // namespace PrimitiveDetection
