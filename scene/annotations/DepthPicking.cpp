/*
 * Finds a usable depth pixel near a click and turns depth patches into scene points. Both pickers
 * get their window from searchWindow, which clips it to the image, and then weigh its valid pixels
 * by distance to the click and by depth. The functions that yield points build a
 * RenderedPatchCamera, compute each point in the camera frame in double precision, apply the
 * inverse of viewPose and narrow to float last. Nothing is kept between calls.
 */
#include "scene/annotations/DepthPicking.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "sensors/LinearCamera.h"

#include "core/InternalError.h"

namespace {

constexpr int kSearchHalfSize = 10;

struct Candidate {
    CVD::ImageRef pixel;
    float value;  // the depth, then the weight
};

} // namespace

ClippedRect clipRectToImage(CVD::ImageRef origin, CVD::ImageRef size, CVD::ImageRef imageSize)
{
    // The sums are one past the last pixel, so a rectangle that only touches an edge misses:
    // origin -21 with size 21 ends at 0 and covers no column.
    const bool overlaps = origin.x < imageSize.x && origin.x + size.x > 0 && origin.y < imageSize.y &&
                          origin.y + size.y > 0;
    if (!overlaps)
        return {origin, CVD::ImageRef(0, 0)};
    // Far side first, then the part before 0 is taken off. In an image 640 wide, origin -3 and
    // size 21 give start 0 and 21 - 3 = 18 columns; origin 630 gives min(21, 10) = 10.
    return {CVD::ImageRef(std::max(origin.x, 0), std::max(origin.y, 0)),
            CVD::ImageRef(std::min(size.x, imageSize.x - origin.x) + std::min(origin.x, 0),
                          std::min(size.y, imageSize.y - origin.y) + std::min(origin.y, 0))};
}

ClippedRect clipWindowToImage(CVD::ImageRef centre, CVD::ImageRef halfSize, CVD::ImageRef imageSize)
{
    // The centre pixel adds the 1: centre 5 with half size 10 covers -5 to 15, 21 pixels.
    return clipRectToImage(centre - halfSize, CVD::ImageRef(2 * halfSize.x + 1, 2 * halfSize.y + 1), imageSize);
}

CVD::SubImage<unsigned short> depthSubImage(const CVD::SubImage<unsigned short>& image, CVD::ImageRef origin,
                                            CVD::ImageRef size)
{
    return image.sub_image(origin, size);
}

namespace {

// The search window around a pick, clipped; nullopt for one that misses
// the image on the far sides, an internal error for one off the top or left.
std::optional<ClippedRect> searchWindow(CVD::ImageRef pixel, CVD::ImageRef imageSize)
{
    const ClippedRect window = clipWindowToImage(pixel, CVD::ImageRef(kSearchHalfSize, kSearchHalfSize), imageSize);
    if (window.size.x > 0 && window.size.y > 0)
        return window;
    // A miss keeps its unclipped origin, so the sign still tells the sides apart; a negative
    // origin on either axis raises.
    if (window.origin.x < 0 || window.origin.y < 0)
        GS_RAISE_INTERNAL_ERROR("Depth pick window off the image", 229);
    return std::nullopt;
}

// A pixel of the patch at depth d in the view camera's frame.
class RenderedPatchCamera {
public:
    // The camera describes the whole view, not the patch. Its principal point lies half a pixel
    // before the middle because pixel centres sit at whole coordinates: 640 columns give 319.5,
    // between columns 319 and 320.
    RenderedPatchCamera(const CVD::SubImage<unsigned short>& patch, float focalLength, bool orthographic,
                        double orthoScale, CVD::ImageRef patchOffset, CVD::ImageRef imageSize)
        : mSize(imageSize == CVD::ImageRef(0, 0) ? patch.size() : imageSize),
          mCamera(mSize, {focalLength, focalLength, mSize.x * 0.5f - 0.5f, mSize.y * 0.5f - 0.5f}),
          mOrthographic(orthographic),
          mOffset(patchOffset)
    {
        // Perspective leaves mFrustum unset; point() reads it only for an orthographic view.
        if (!orthographic)
            return;
        constexpr double kNear = 150.0, kFar = 75000.0;
        // An image without rows gets -1 instead of a division by zero.
        const double aspect = mSize.y > 0 ? static_cast<double>(mSize.x) / mSize.y : -1.0;
        mFrustum = mCamera.frustumParameters(mSize, kNear, kFar, aspect);
        // An orthoScale of 300 gives factor 2 and doubles all six frustum values.
        const float factor = static_cast<float>(orthoScale / kNear);
        for (double* value : {&mFrustum.left, &mFrustum.right, &mFrustum.bottom, &mFrustum.top,
                              &mFrustum.nearPlane, &mFrustum.farPlane})
            *value *= factor;
    }

    // Takes a patch pixel and returns its point in the camera frame. fixedPoint matters only in
    // perspective.
    TooN::Vector<3, double> point(CVD::ImageRef pixel, double depth, bool fixedPoint = false) const
    {
        // Moves the patch pixel into the full view: offset (100, 50) and pixel (3, 4) give (103,
        // 54).
        const double x = mOffset.x + pixel.x, y = mOffset.y + pixel.y;
        // Orthographic x and y do not depend on depth: x = 0 maps to left, half the width to the
        // midpoint, and row 0 to bottom.
        if (mOrthographic)
            return TooN::makeVector(mFrustum.left + x / mSize.x * (mFrustum.right - mFrustum.left),
                                    mFrustum.bottom + y / mSize.y * (mFrustum.top - mFrustum.bottom), depth);
        TooN::Vector<2, double> uv;
        if (fixedPoint) {
            // 16 fractional bits: 103 becomes 6750208. The 32-bit value holds coordinates below
            // 32768 only.
            constexpr double kOne = 65536.0;
            const BasicCamera::Vec2i fixed = mCamera.unprojectFixed(
                TooN::makeVector<std::int32_t>(static_cast<std::int32_t>(x * kOne), static_cast<std::int32_t>(y * kOne)));
            uv = TooN::makeVector(fixed[0] / kOne, fixed[1] / kOne);
        } else {
            const BasicCamera::Vec2f n = mCamera.unproject(TooN::makeVector<float>(x, y));
            uv = TooN::makeVector<double>(n[0], n[1]);
        }
        // uv is the ray at depth 1, so uv (0.1, -0.2) at depth 2000 gives (200, -400, 2000).
        return TooN::makeVector(uv[0] * depth, uv[1] * depth, depth);
    }

private:
    // Must stay declared before mCamera, whose initialiser reads it; members are initialised in
    // declaration order.
    CVD::ImageRef mSize;
    LinearCamera mCamera;
    bool mOrthographic;
    CVD::ImageRef mOffset;
    FrustumParameters mFrustum;
};

TooN::Vector<3, float> toFloat(const TooN::Vector<3, double>& p)
{
    return TooN::makeVector<float>(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
}

} // namespace


bool pickWeightedDepthPixel(const CVD::SubImage<unsigned short>& depth, CVD::ImageRef pixel, CVD::ImageRef& out)
{
    const std::optional<ClippedRect> found = searchWindow(pixel, depth.size());
    if (!found)
        return false;
    const ClippedRect window = *found;
    std::vector<Candidate> candidates;
    for (int y = window.origin.y; y < window.origin.y + window.size.y; ++y)
        for (int x = window.origin.x; x < window.origin.x + window.size.x; ++x)
            if (const unsigned short d = depth[CVD::ImageRef(x, y)]; d >= minimumValidDepth)
                candidates.push_back({CVD::ImageRef(x, y), static_cast<float>(d)});
    // Also keeps min_element from returning end(), which is dereferenced below. out stays
    // untouched on failure.
    if (candidates.empty())
        return false;
    const float nearest = std::min_element(candidates.begin(), candidates.end(), [](const Candidate& a,
                                                                                    const Candidate& b) {
                              return a.value < b.value;
                          })->value;
    // Replaces each depth by its weight in place; nearest was copied out first and stays valid.
    for (Candidate& c : candidates) {
        const CVD::ImageRef offset = c.pixel - pixel;
        const float r2 = static_cast<float>(offset.x * offset.x + offset.y * offset.y);
        const float ratio = nearest / c.value;
        // With nearest 1000, a clicked pixel at depth 2000 weighs 0.25. A pixel at depth 1000 one
        // step away weighs 0.5 and wins; two steps away it weighs 0.2 and loses.
        c.value = 1.0f / (r2 + 1.0f) * ratio * ratio;
    }
    // max_element returns the first of equal weights, so ties go to the earlier pixel in row
    // order.
    out = std::max_element(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
              return a.value < b.value;
          })->pixel;
    return true;
}

bool pickClosestDepthPixel(const CVD::SubImage<unsigned short>& depth, CVD::ImageRef pixel, CVD::ImageRef& out,
                           float k)
{
    const std::optional<ClippedRect> window = searchWindow(pixel, depth.size());
    if (!window)
        return false;
    const CVD::ImageRef end = window->origin + window->size;
    // 0 can stand for "none yet" because accepted depths start at minimumValidDepth.
    unsigned short nearest = 0;
    for (int y = window->origin.y; y < end.y; ++y)
        for (int x = window->origin.x; x < end.x; ++x)
            if (const unsigned short d = depth[CVD::ImageRef(x, y)]; d >= minimumValidDepth && (nearest == 0 || d < nearest))
                nearest = d;
    if (nearest == 0)
        return false;
    // Below every weight a non-negative k can give, so the first valid pixel is always taken.
    float best = -1.0f;
    for (int y = window->origin.y; y < end.y; ++y)
        for (int x = window->origin.x; x < end.x; ++x) {
            const unsigned short d = depth[CVD::ImageRef(x, y)];
            if (d < minimumValidDepth)
                continue;
            const int dx = x - pixel.x, dy = y - pixel.y;
            const float r2 = static_cast<float>(dx * dx + dy * dy);
            const float ratio = static_cast<float>(nearest) / static_cast<float>(d);
            // k sets how fast distance counts: at r2 = 4, k = 0.5 divides by 3, while k = 0
            // ignores distance and leaves depth alone to decide.
            const float weight = 1.0f / (k * r2 + 1.0f) * (ratio * ratio);
            if (weight > best) {
                best = weight;
                out = CVD::ImageRef(x, y);
            }
        }
    return true;
}

bool pickPointInRenderedDepth(const CVD::SubImage<unsigned short>& depthPatch, CVD::ImageRef pixel,
                              float focalLength, const TooN::SE3<double>& viewPose, double orthoScale,
                              bool orthographic, TooN::Vector<3, float>& out, CVD::ImageRef patchOffset,
                              CVD::ImageRef imageSize)
{
    CVD::ImageRef picked;
    if (!pickWeightedDepthPixel(depthPatch, pixel, picked))
        return false;
    // Guards the read of depthPatch[picked] below.
    if (picked.x < 0 || picked.y < 0 || picked.x >= depthPatch.size().x || picked.y >= depthPatch.size().y)
        GS_RAISE_INTERNAL_ERROR("Picked depth pixel outside the patch", 301);
    const RenderedPatchCamera camera(depthPatch, focalLength, orthographic, orthoScale, patchOffset, imageSize);
    // viewPose maps scene to camera, so its inverse brings the point back to the scene.
    out = toFloat(viewPose.inverse() * camera.point(picked, depthPatch[picked]));
    return true;
}

void unprojectDepthPatch(const CVD::SubImage<unsigned short>& depthPatch, float focalLength, bool orthographic,
                         const TooN::SE3<double>& viewPose, double orthoScale, CVD::ImageRef patchOffset,
                         CVD::ImageRef imageSize, std::vector<TooN::Vector<3, float>>& out)
{
    const RenderedPatchCamera camera(depthPatch, focalLength, orthographic, orthoScale, patchOffset, imageSize);
    // Inverted once for all pixels.
    const TooN::SE3<double> toScene = viewPose.inverse();
    for (int y = 0; y < depthPatch.size().y; ++y)
        for (int x = 0; x < depthPatch.size().x; ++x) {
            const CVD::ImageRef pixel(x, y);
            // Pixels without depth leave no gap in out, so an index in out does not give the
            // pixel.
            if (const unsigned short d = depthPatch[pixel]; d >= minimumValidDepth)
                out.push_back(toFloat(toScene * camera.point(pixel, d)));
        }
}

void collectPointsAroundPick(const CVD::SubImage<unsigned short>& depthPatch, float focalLength, bool orthographic,
                             const TooN::SE3<double>& viewPose, double orthoScale, CVD::ImageRef pixel,
                             CVD::ImageRef patchOffset, CVD::ImageRef imageSize,
                             std::vector<TooN::Vector<3, float>>& out)
{
    // Unlike unprojectDepthPatch, this replaces what out held.
    out.clear();
    const RenderedPatchCamera camera(depthPatch, focalLength, orthographic, orthoScale, patchOffset, imageSize);
    // pixel must lie inside the patch, as it is used as an index directly. A depth of 0 in
    // perspective puts centre and corner both at the origin, so the radius is 0 and nothing is
    // collected.
    const double pickDepth = depthPatch[pixel];
    const TooN::Vector<3, double> centre = camera.point(pixel, pickDepth, true);
    // Both points share one depth, so this is a distance across the view. In a 21 x 21 patch
    // picked at (10, 10) the corner is 10 x sqrt(2) pixels away, which gives a radius of 10 pixel
    // widths.
    const double radius = norm(centre - camera.point(CVD::ImageRef(0, 0), pickDepth, true)) / std::sqrt(2.0);
    const TooN::SE3<double> toScene = viewPose.inverse();
    for (int y = 0; y < depthPatch.size().y; ++y)
        for (int x = 0; x < depthPatch.size().x; ++x) {
            const unsigned short d = depthPatch[CVD::ImageRef(x, y)];
            if (d < minimumValidDepth)
                continue;
            // Fixed point as for centre, so the pick itself is at distance exactly 0.
            const TooN::Vector<3, double> q = camera.point(CVD::ImageRef(x, y), d, true);
            // The distance includes depth, so a background pixel right beside the pick drops out
            // when it lies farther behind than the radius.
            if (norm(q - centre) < radius)
                out.push_back(toFloat(toScene * q));
        }
}
