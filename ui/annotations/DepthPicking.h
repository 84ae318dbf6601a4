#pragma once

// Picking around a clicked pixel of a depth image (a key frame's depth, or a
// patch of the rendered depth read back around the click): the clicked pixel
// itself often has no depth or lies on an edge, so a nearby pixel with a
// usable depth is chosen. Depths are millimetres; below 20 means none.

#include "imaging/Image.h"
#include "imaging/SubImage.h"

inline constexpr unsigned short minimumValidDepth = 20;

struct ClippedRect {
    CVD::ImageRef origin;
    CVD::ImageRef size;
    bool operator==(const ClippedRect&) const = default;
};

// The part of the rectangle at `origin` of `size` inside an image of
// `imageSize`. A rectangle that misses the image keeps its origin and gets
// size (0, 0).
ClippedRect clipRectToImage(CVD::ImageRef origin, CVD::ImageRef size, CVD::ImageRef imageSize);
// The same for the window of 2 x halfSize + 1 pixels centred on `centre`.
ClippedRect clipWindowToImage(CVD::ImageRef centre, CVD::ImageRef halfSize, CVD::ImageRef imageSize);

// A view of the image's pixels at `origin` of `size`; callers clip first.
CVD::SubImage<unsigned short> depthSubImage(const CVD::SubImage<unsigned short>& image, CVD::ImageRef origin,
                                            CVD::ImageRef size);

// In the 21 x 21 window around `pixel`: the pixel maximising
// 1 / (r^2 + 1) x (dmin / d)^2 over the valid depths d (r its distance to
// `pixel`, dmin the smallest valid depth); false when the window holds none.
// A window wholly off the image's top or left side is a caller's fault
// (GSInternalException); one off the far sides simply finds nothing.
bool pickWeightedDepthPixel(const CVD::SubImage<unsigned short>& depth, CVD::ImageRef pixel, CVD::ImageRef& out);
