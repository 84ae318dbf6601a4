/*
 * Holds process-wide slots for three callables and one settings pointer that are installed from
 * outside. Each setter overwrites its slot, and the matching getter raises an internal error while
 * the slot is empty, so installation has to come before first use. One mutex covers the three
 * callables, while the settings pointer is an atomic and takes no lock.
 */
#include "scene/TrackingHooks.h"

#include <atomic>
#include <mutex>

#include "core/InternalError.h"

namespace scene_hooks {
namespace {
std::mutex gMutex;
WarpRgbdToView gWarp;
RederiveKeyFrameImages gRederive;
WarpKeyFrameToNeighbour gKeyFrameWarp;
std::atomic<const MestimatorSettings*> gMestimator{nullptr};
} // namespace

void setWarpRgbdToView(WarpRgbdToView warp)
{
    std::lock_guard lock(gMutex);
    gWarp = std::move(warp);
}

const WarpRgbdToView& warpRgbdToView()
{
    std::lock_guard lock(gMutex);
    if (!gWarp)
        GS_RAISE_INTERNAL_ERROR("RGB-D warp not installed by the tracking layer", 31);
    return gWarp;
}

void setWarpKeyFrameToNeighbour(WarpKeyFrameToNeighbour warp)
{
    std::lock_guard lock(gMutex);
    gKeyFrameWarp = std::move(warp);
}

const WarpKeyFrameToNeighbour& warpKeyFrameToNeighbour()
{
    std::lock_guard lock(gMutex);
    if (!gKeyFrameWarp)
        GS_RAISE_INTERNAL_ERROR("Key-frame warp not installed by the tracking layer", 36);
    return gKeyFrameWarp;
}

// Stores the address only: the settings object stays the caller's and must outlive every later
// read. Passing null returns the slot to its uninstalled state.
void setDefaultMestimatorSettings(const MestimatorSettings* settings) { gMestimator.store(settings); }

const MestimatorSettings& defaultMestimatorSettings()
{
    const MestimatorSettings* settings = gMestimator.load();
    if (settings == nullptr)
        GS_RAISE_INTERNAL_ERROR("Default M-estimator settings not installed by the tracking layer", 42);
    return *settings;
}

void setRederiveKeyFrameImages(RederiveKeyFrameImages rederive)
{
    std::lock_guard lock(gMutex);
    gRederive = std::move(rederive);
}

const RederiveKeyFrameImages& rederiveKeyFrameImages()
{
    std::lock_guard lock(gMutex);
    if (!gRederive)
        GS_RAISE_INTERNAL_ERROR("Key-frame re-derivation not installed by the tracking layer", 57);
    return gRederive;
}

} // namespace scene_hooks
