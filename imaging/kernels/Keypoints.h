#pragma once

#include <cstdint>
#include <vector>

#include <TooN/TooN.h>

#include "imaging/ImageRef.h"
#include "imaging/SubImage.h"

// The key points that the backup tracker and the relocaliser follow from a
// reference image into the current one, and their creation from candidate
// pixels.

namespace CVD {

namespace keypoint_lines {
inline constexpr int kMissingDepthOrMap = 2391;
inline constexpr int kEmptyInput = 2402;
inline constexpr int kLevelMismatch = 2497;
inline constexpr int kLevelBelowOwn = 2521;
} // namespace keypoint_lines

// Key-point kinds: the geometry the reference patch is warped with.
namespace keypoint_kind {
inline constexpr int kPlanar = 0;
inline constexpr int kRay = 1;
inline constexpr int kPlanarAlt = 2;
inline constexpr int kPoint = 3;
} // namespace keypoint_kind

struct Keypt {
    std::int32_t brightnessOffset = 0;  // current minus reference, from the last search step
    float variance = -1.0f;             // of the reference patch
    float x = -1.0f;                    // current position at the own level; -1 = not found
    float y = -1.0f;
    float spare[3] = {-1.0f, -1.0f, -1.0f};
    float predictedX = -1.0f;
    float predictedY = -1.0f;
    float normalisedX = -1.0f;
    float normalisedY = -1.0f;
    std::int32_t reserved = 0;
    std::int32_t status = 0;            // non-zero: predict again from the geometry
    float residual = 0.0f;
    float X = 0.0f;                     // point (kind 3), ray with Z = 1 (kind 1) or pixel with Z = 1
    float Y = 0.0f;
    float Z = 0.0f;
    ImageRef referencePixel = ImageRef(0, 0);
    std::int32_t level = 0;
    std::int32_t kind = keypoint_kind::kPoint;
    unsigned char repredicted = 0;
    unsigned char rejected = 0;
    std::int32_t reservedTail = 0;

    Keypt() = default;
    Keypt(float XValue, float YValue, float ZValue) : X(XValue), Y(YValue), Z(ZValue) {}
};

// Writes one key point per kept candidate to out[0 ..] and sets *count.
// A candidate is kept when its patchSize x patchSize patch (top-left
// (x - h, y - h), h = patchSize / 2) lies inside, holds no invalid intensity
// and, for kind 3, has at most 35 % of its depths below 200 mm. Patch sums
// are 64-bit. Kind 3 needs depth and map, kind 1 a map (internal errors).
void createKeypoints(const std::vector<ImageRef>& candidates, const SubImage<unsigned short>& intensity,
                     const SubImage<unsigned short>* depth, const SubImage<TooN::Vector<2, float>>* map,
                     unsigned short invalidValue, int kind, int patchSize, int level, int* count, Keypt* out);

} // namespace CVD
