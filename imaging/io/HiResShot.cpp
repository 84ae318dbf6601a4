#include "imaging/io/HiResShot.h"

#include "imaging/ColourResizing.h"

#include <algorithm>
#include <cstring>

#include "core/InternalError.h"

namespace {

using Rgb8 = CVD::Rgb<unsigned char>;


// Box halvings first keep the bilinear step from skipping source pixels on
// large reductions; it then only resamples by less than a factor of 2.
void downscale(const CVD::SubImage<Rgb8>& source, CVD::SubImage<Rgb8>& destination)
{
    CVD::resizeRgb(source, destination, false, 1, nullptr);
}

} // namespace

CVD::ImageRef thumbnailSize(CVD::ImageRef source)
{
    // Sides come from file headers: in 64 bits the product cannot wrap, and
    // the long side stays bounded for any aspect ratio.
    const std::int64_t w = source.x;
    const std::int64_t h = source.y;
    if (w < 1 || h < 1)
        return CVD::ImageRef(0, 0);
    const std::int64_t shortSide = std::min(w, h);
    const std::int64_t longSide =
        std::min<std::int64_t>(std::max(w, h) * kThumbnailSide / shortSide, kThumbnailLongSideLimit);
    const int side = static_cast<int>(kThumbnailSide);
    const int along = static_cast<int>(longSide);
    return w > h ? CVD::ImageRef(along, side) : CVD::ImageRef(side, along);
}

void makeThumbnailImage(const CVD::BasicImage<Rgb8>& source, CVD::Image<Rgb8>& destination)
{
    const CVD::ImageRef size = thumbnailSize(source.size());
    if (destination.size() != size)
        destination.resize(size);
    if (static_cast<std::int64_t>(source.size().x) * source.size().y > 0)
        downscale(source, destination);
}

HiResShot::HiResShot(const HiResShot& other)
    : pose(other.pose), fx(other.fx), fy(other.fy), focusDistance(other.focusDistance), image(other.image),
      thumbnail(other.thumbnail), viewCamera(other.viewCamera), captureTime(other.captureTime)
{
    copyFlagsFrom(other);
}

HiResShot::HiResShot(HiResShot&& other) noexcept
    : pose(other.pose), fx(other.fx), fy(other.fy), focusDistance(other.focusDistance), image(std::move(other.image)),
      thumbnail(std::move(other.thumbnail)), viewCamera(other.viewCamera), captureTime(other.captureTime)
{
    copyFlagsFrom(other);
}

HiResShot& HiResShot::operator=(const HiResShot& other)
{
    if (this == &other)
        return *this;
    pose = other.pose;
    fx = other.fx;
    fy = other.fy;
    focusDistance = other.focusDistance;
    image = other.image;
    thumbnail = other.thumbnail;
    viewCamera = other.viewCamera;
    copyFlagsFrom(other);
    captureTime = other.captureTime;
    return *this;
}

HiResShot& HiResShot::operator=(HiResShot&& other) noexcept
{
    if (this == &other)
        return *this;
    pose = other.pose;
    fx = other.fx;
    fy = other.fy;
    focusDistance = other.focusDistance;
    image = std::move(other.image);
    thumbnail = std::move(other.thumbnail);
    viewCamera = other.viewCamera;
    copyFlagsFrom(other);
    captureTime = other.captureTime;
    return *this;
}

void HiResShot::copyFlagsFrom(const HiResShot& other)
{
    isOccluded.store(other.isOccluded.load(std::memory_order_relaxed), std::memory_order_relaxed);
    occlusionChanged.store(other.occlusionChanged.load(std::memory_order_relaxed), std::memory_order_relaxed);
    visibilityChanged.store(other.visibilityChanged.load(std::memory_order_relaxed), std::memory_order_relaxed);
    isVisible.store(other.isVisible.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

void HiResShot::setFromImage(const CVD::Image<Rgb8>& picture)
{
    const bool hasPixels = static_cast<std::int64_t>(picture.size().x) * picture.size().y > 0;
    CVD::Image<Rgb8> thumbnailPicture;
    if (hasPixels) {
        thumbnailPicture = CVD::Image<Rgb8>(thumbnailSize(picture.size()), Rgb8(0, 0, 0));
        downscale(picture, thumbnailPicture);
    }
    viewCamera = HiResShotViewCamera{};
    if (!hasPixels) {
        image.clear();
        thumbnail.clear();
        return;
    }
    image.compress(picture);
    thumbnail.compress(thumbnailPicture);
    updateViewCamera();
}

void HiResShot::updateViewCamera()
{
    viewCamera = HiResShotViewCamera{};
    // The inverse similarity: rotation R^T, translation -(R^T t) / s. Only
    // its rigid part goes into the matrix.
    const TooN::Matrix<3, 3, double> rotationT = pose.get_rotation().get_matrix().T();
    const TooN::Vector<3, double> centre = -(rotationT * pose.get_translation()) / pose.get_scale();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            viewCamera.cameraToWorld[4 * r + c] = static_cast<float>(rotationT(r, c));
        viewCamera.cameraToWorld[4 * r + 3] = static_cast<float>(centre[r]);
    }
    viewCamera.cameraToWorld[15] = 1.0f;

    const float defaultFocal = 0.85f * static_cast<float>(std::max(image.width(), image.height()));
    viewCamera.fx = fx == 0 ? defaultFocal : fx;
    viewCamera.fy = fy == 0 ? defaultFocal : fy;
    viewCamera.width = static_cast<float>(image.width());
    viewCamera.height = static_cast<float>(image.height());
}
