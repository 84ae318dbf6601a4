#include "tracking/align/KeyFrameWarpHook.h"

#include <string>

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

// The warp samples every neighbour image at one offset computed from the
// neighbour's size and row stride: an image it reads that is missing or laid
// out otherwise (a key frame whose weights were never read back, say) would
// be read out of bounds, so it is refused with the image's name.
template <typename T>
void requireNeighbourLayout(const CVD::SubImage<T>& image, const KeyFrameImageViews& n, const char* name)
{
    if (image.data() == nullptr || image.size() != n.size || image.stride() != n.stride)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Key-frame warp: a neighbour image is missing or not of the neighbour's layout",
                                       62,
                                       std::string(name) + " " + std::to_string(image.size().x) + " x " +
                                           std::to_string(image.size().y) + " (stride " +
                                           std::to_string(image.stride()) + "), neighbour " +
                                           std::to_string(n.size.x) + " x " + std::to_string(n.size.y) +
                                           " (stride " + std::to_string(n.stride) + ")");
}

void requireReadLayout(const rgbdWarp::ReadImages& images, const KeyFrameImageViews& n, bool depthMode,
                       bool colourMode)
{
    requireNeighbourLayout(images.keyIntensity, n, "luminance");
    requireNeighbourLayout(images.intensity, n, "weight");
    requireNeighbourLayout(images.depth, n, "depth");
    requireNeighbourLayout(images.masks, n, "flags");
    if (images.extraIntensity.data() != nullptr)
        requireNeighbourLayout(images.extraIntensity, n, "intensity");
    if (depthMode) {
        requireNeighbourLayout(images.depthGradient, n, "depth gradients");
        requireNeighbourLayout(images.intensityGradient, n, "intensity gradients");
    }
    if (colourMode)
        requireNeighbourLayout(images.colour, n, "colour");
}

// A read-only image of one value, kept by the calling thread for the size
// it last asked for: the stand-ins for a neighbour's missing images would
// otherwise be allocated and filled whole for every warp of the point stages.
template <typename T>
const CVD::Image<T>& constantImage(CVD::ImageRef size, const T& value)
{
    thread_local CVD::Image<T> image;
    if (image.size() != size)
        image = CVD::Image<T>(size, value);
    return image;
}

void warpKeyFrame(const scene_hooks::KeyFrameWarpRequest& request, KeyFrameImageSet& target, int& outsideCount,
                  int& normalRejectCount, ThreadPool* pool, int parts)
{
    if (request.neighbour == nullptr || request.neighbourCamera == nullptr)
        GS_RAISE_INTERNAL_ERROR("Key-frame warp without a neighbour", 60);
    const KeyFrameImageViews& n = *request.neighbour;
    // The warp samples the luminance and the intensity gradients on every
    // path; a neighbour without them reads "no luminance" and zero slopes.
    rgbdWarp::ReadImages images;
    if (n.luminance.data() != nullptr)
        images.keyIntensity = viewOf(n.luminance);
    else
        images.keyIntensity = viewOf(constantImage<unsigned short>(n.size, 0xffff));
    if (n.intensity.data() != nullptr)
        images.extraIntensity = viewOf(n.intensity);
    images.intensity = viewOf(n.weight);
    images.depth = viewOf(n.depth);
    images.depthGradient = viewOf(n.gradients);
    if (n.firstGradients.data() != nullptr)
        images.intensityGradient = viewOf(n.firstGradients);
    else
        images.intensityGradient = viewOf(constantImage(n.size, TooN::makeVector<short>(0, 0)));
    images.masks = viewOf(n.flags);
    images.colour = viewOf(n.colour);
    images.size = n.size;
    images.stride = n.stride;
    requireReadLayout(images, n, request.depthMode, request.colourMode);
    warpRgbdToView(request.pose, images, request.depth, request.rays, request.keyNormals, request.neighbourNormals,
                   request.keyFlags, *request.neighbourCamera, request.origin, request.size, request.depthMode,
                   request.colourMode, request.normalThreshold, false, target, outsideCount, normalRejectCount, pool,
                   static_cast<std::uint8_t>(parts));
}

} // namespace

void installKeyFrameWarp() { scene_hooks::setWarpKeyFrameToNeighbour(&warpKeyFrame); }
