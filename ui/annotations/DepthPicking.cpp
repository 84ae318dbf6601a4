/*
 * Clips rectangles to an image and picks the depth pixel that best stands for a clicked one. The
 * pick clips its search window first, so its loops read only pixels inside the image, then gathers
 * the valid depths and weights them by closeness to the click and to the viewer.
 */
#include "ui/annotations/DepthPicking.h"

#include <algorithm>
#include <vector>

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
    const bool overlaps = origin.x < imageSize.x && origin.x + size.x > 0 && origin.y < imageSize.y &&
                          origin.y + size.y > 0;
    if (!overlaps)
        return {origin, CVD::ImageRef(0, 0)};
    // For x with origin -3, size 10 and image width 8: min(10, 8 + 3) - 3 = 7, the pixels 0 to 6.
    return {CVD::ImageRef(std::max(origin.x, 0), std::max(origin.y, 0)),
            CVD::ImageRef(std::min(size.x, imageSize.x - origin.x) + std::min(origin.x, 0),
                          std::min(size.y, imageSize.y - origin.y) + std::min(origin.y, 0))};
}

ClippedRect clipWindowToImage(CVD::ImageRef centre, CVD::ImageRef halfSize, CVD::ImageRef imageSize)
{
    return clipRectToImage(centre - halfSize, CVD::ImageRef(2 * halfSize.x + 1, 2 * halfSize.y + 1), imageSize);
}

CVD::SubImage<unsigned short> depthSubImage(const CVD::SubImage<unsigned short>& image, CVD::ImageRef origin,
                                            CVD::ImageRef size)
{
    return image.sub_image(origin, size);
}

bool pickWeightedDepthPixel(const CVD::SubImage<unsigned short>& depth, CVD::ImageRef pixel, CVD::ImageRef& out)
{
    const CVD::ImageRef half(kSearchHalfSize, kSearchHalfSize);
    const ClippedRect window = clipWindowToImage(pixel, half, depth.size());
    if (window.size.x == 0 || window.size.y == 0) {
        // A missed window keeps its unclipped origin, which is what makes this test possible.
        if (window.origin.x < 0 || window.origin.y < 0)
            GS_RAISE_INTERNAL_ERROR("Depth pick window off the image", 229);
        return false;
    }
    std::vector<Candidate> candidates;
    for (int y = window.origin.y; y < window.origin.y + window.size.y; ++y)
        for (int x = window.origin.x; x < window.origin.x + window.size.x; ++x)
            if (const unsigned short d = depth[CVD::ImageRef(x, y)]; d >= minimumValidDepth)
                candidates.push_back({CVD::ImageRef(x, y), static_cast<float>(d)});
    if (candidates.empty())
        return false;
    // Must come before the loop below, which overwrites the depths with weights.
    const float nearest = std::min_element(candidates.begin(), candidates.end(), [](const Candidate& a,
                                                                                    const Candidate& b) {
                              return a.value < b.value;
                          })->value;
    // With a nearest depth of 1000, that pixel at r2 = 9 weighs 0.1, while the clicked pixel at
    // depth 2000 weighs 0.25 and wins. The + 1 keeps the clicked pixel's weight finite.
    for (Candidate& c : candidates) {
        const CVD::ImageRef offset = c.pixel - pixel;
        const float r2 = static_cast<float>(offset.x * offset.x + offset.y * offset.y);
        const float ratio = nearest / c.value;
        c.value = 1.0f / (r2 + 1.0f) * ratio * ratio;
    }
    // On equal weights the first candidate wins: the topmost, then the leftmost.
    out = std::max_element(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
              return a.value < b.value;
          })->pixel;
    return true;
}
