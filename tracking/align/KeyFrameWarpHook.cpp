#include "tracking/align/KeyFrameWarpHook.h"

#include "core/InternalError.h"
#include "imaging/Image.h"
#include "scene/TrackingHooks.h"
#include "tracking/align/ViewWarp.h"

namespace {

template <typename T>
CVD::SubImage<T> viewOf(const CVD::BasicImage<T>& image)
{
    return CVD::SubImage<T>(const_cast<T*>(image.data()), image.size(), image.stride());
}

void warpKeyFrame(const scene_hooks::KeyFrameWarpRequest& request, KeyFrameImageSet& target, int& outsideCount,
                  int& normalRejectCount, ThreadPool* pool, int parts)
{
    if (request.neighbour == nullptr || request.neighbourCamera == nullptr)
        GS_RAISE_INTERNAL_ERROR("Key-frame warp without a neighbour", 60);
    const KeyFrameImageViews& n = *request.neighbour;
    // The warp samples the luminance and the intensity gradients on every
    // path; a neighbour without them reads "no luminance" and zero slopes.
    CVD::Image<unsigned short> noLuminance;
    CVD::Image<TooN::Vector<2, short>> noGradients;
    rgbdWarp::ReadImages images;
    if (n.luminance.data() != nullptr) {
        images.keyIntensity = viewOf(n.luminance);
    } else {
        noLuminance = CVD::Image<unsigned short>(n.size, 0xffff);
        images.keyIntensity = noLuminance;
    }
    if (n.intensity.data() != nullptr)
        images.extraIntensity = viewOf(n.intensity);
    images.intensity = viewOf(n.weight);
    images.depth = viewOf(n.depth);
    images.depthGradient = viewOf(n.gradients);
    if (n.firstGradients.data() != nullptr) {
        images.intensityGradient = viewOf(n.firstGradients);
    } else {
        noGradients = CVD::Image<TooN::Vector<2, short>>(n.size, TooN::makeVector<short>(0, 0));
        images.intensityGradient = noGradients;
    }
    images.masks = viewOf(n.flags);
    images.colour = viewOf(n.colour);
    images.size = n.size;
    images.stride = n.stride;
    warpRgbdToView(request.pose, images, request.depth, request.rays, request.keyNormals, request.neighbourNormals,
                   request.keyFlags, *request.neighbourCamera, request.origin, request.size, request.depthMode,
                   request.colourMode, request.normalThreshold, false, target, outsideCount, normalRejectCount, pool,
                   static_cast<std::uint8_t>(parts));
}

} // namespace

void installKeyFrameWarp() { scene_hooks::setWarpKeyFrameToNeighbour(&warpKeyFrame); }
