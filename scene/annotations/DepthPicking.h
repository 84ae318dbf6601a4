#pragma once

// Picking around a clicked pixel of a depth image (a key frame's depth, or a
// patch of the rendered depth read back around the click): the clicked pixel
// itself often has no depth or lies on an edge, so a nearby pixel with a
// usable depth is chosen. Depths are millimetres; below 20 means none.

#include <vector>

#include <TooN/TooN.h>
#include <TooN/se3.h>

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

// In the same window: dmin the smallest valid depth, then the first pixel
// (row by row) maximising 1 / (k r^2 + 1) x (dmin / d)^2 in single
// precision; false when the window holds no valid depth. The same window
// faults as pickWeightedDepthPixel.
bool pickClosestDepthPixel(const CVD::SubImage<unsigned short>& depth, CVD::ImageRef pixel, CVD::ImageRef& out,
                           float k);

// The scene point under the best pixel near `pixel` of a patch of rendered
// depth cut from a view of imageSize (the patch's own size when (0, 0)) at
// patchOffset: a pinhole camera of that size and focal length, orthographic
// (the frustum at near 150 scaled by orthoScale / 150) or perspective, and
// viewPose (scene to camera). False when the patch has no depth near pixel.
bool pickPointInRenderedDepth(const CVD::SubImage<unsigned short>& depthPatch, CVD::ImageRef pixel,
                              float focalLength, const TooN::SE3<double>& viewPose, double orthoScale,
                              bool orthographic, TooN::Vector<3, float>& out, CVD::ImageRef patchOffset,
                              CVD::ImageRef imageSize);

// The scene points of all the patch's pixels with a valid depth, each
// unprojected as pickPointInRenderedDepth unprojects its pick; appended to out
// row by row.
void unprojectDepthPatch(const CVD::SubImage<unsigned short>& depthPatch, float focalLength, bool orthographic,
                         const TooN::SE3<double>& viewPose, double orthoScale, CVD::ImageRef patchOffset,
                         CVD::ImageRef imageSize, std::vector<TooN::Vector<3, float>>& out);

// The scene points of the patch's valid pixels lying (in the camera frame)
// strictly within R of the point at `pixel`, R being the distance to the
// patch's first pixel at the pick's depth over sqrt(2): for a square patch
// centred on the pick, half its width in scene units.
void collectPointsAroundPick(const CVD::SubImage<unsigned short>& depthPatch, float focalLength, bool orthographic,
                             const TooN::SE3<double>& viewPose, double orthoScale, CVD::ImageRef pixel,
                             CVD::ImageRef patchOffset, CVD::ImageRef imageSize,
                             std::vector<TooN::Vector<3, float>>& out);
