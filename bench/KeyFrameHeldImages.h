/*
 * Walks a scene's key frames and adds up the sizes of their images in a map keyed by kind, which
 * the printing function turns into megabytes per key frame. Sizes follow from each image's
 * dimensions and stride, so no pixel is read. Single images are measured directly, pyramids level
 * by level through the same template. The grand total sits in the same map under its own key, so
 * it is printed like a kind of its own.
 */
#pragma once

// What a scan's key frames hold in images, kind by kind, for the
// post-processing benchmarks' memory notes: the bytes of each image's rows
// (stride included), summed over the key frames.

#include <cstddef>
#include <map>
#include <ostream>
#include <string>

#include "core/NumberText.h"
#include "scene/Quince.h"
#include "scene/Scene.h"

namespace bench_held {

template <typename T>
std::size_t bytesOf(const CVD::Image<T>& image)
{
    // The stride is taken in elements, hence the factor sizeof(T): 480 rows with a stride of 640
    // two-byte pixels give 480 * 640 * 2 = 614400 bytes. Both factors are widened first so that
    // the product is not formed in int.
    return static_cast<std::size_t>(image.size().y) * static_cast<std::size_t>(image.stride()) * sizeof(T);
}

template <typename Levels>
std::size_t bytesOfLevels(const Levels& levels)
{
    std::size_t bytes = 0;
    for (const auto& image : levels)
        bytes += bytesOf(image);
    return bytes;
}

// Bytes per kind over all key frames; "together" sums them.
inline std::map<std::string, double> heldImageBytes(const Scene& scene)
{
    std::map<std::string, double> held;
    for (const Quince* q : scene.mQuinces) {
        const QuincePostProcessingImages& p = q->mPostProcessingImages;
        held["colour"] += bytesOf(q->mColor) + bytesOf(q->mHighResColor);
        held["depth of record"] += bytesOf(q->mDepth) + bytesOf(q->mFullResDepth);
        held["packed levels"] += bytesOfLevels(q->mPackedDgm) + bytesOfLevels(q->mPackedGg);
        held["unpacked levels"] += bytesOfLevels(q->mDepthPyramid) + bytesOfLevels(q->mIntensityPyramid) +
                                   bytesOfLevels(q->mDepthGradientPyramid) +
                                   bytesOfLevels(q->mIntensityGradientPyramid) + bytesOfLevels(q->mWeightPyramid);
        held["masks"] += bytesOfLevels(q->mMaskPyramid);
        held["normals"] += bytesOfLevels(q->mNormalPyramid);
        held["point stages' results"] += bytesOf(p.depthCorrection) + bytesOf(p.invalidDepthMask) +
                                         bytesOf(p.colourCorrection) + bytesOf(p.colourLevellingWeight);
        held["point passes' inputs"] +=
            bytesOf(p.depthEdgeMask) + bytesOf(p.depthEdgeZone) + bytesOf(p.luminance) + bytesOf(p.pixelFlags);
        held["other images"] += bytesOf(q->mWeightImage) + bytesOf(q->mArDepth) + bytesOf(q->mSensorWeightImage) +
                                bytesOf(q->mCoarseDepth) + bytesOf(q->mCoarseDepthHalf) + bytesOf(q->mPoints);
    }
    double together = 0.0;
    for (const auto& [kind, bytes] : held)
        together += bytes;
    // Stored after the loop has run, so that the total is not added to itself.
    held["together"] = together;
    return held;
}

// One line per kind: MB per key frame.
inline void printHeldImages(std::ostream& out, const Scene& scene, const std::string& when)
{
    if (scene.mQuinces.empty())
        return;
    // The map hands out its keys in alphabetical order, so "together" comes before "unpacked
    // levels" and not last. Kinds without bytes get no line; 12,000,000 bytes over 4 key frames
    // come out as 3 MB.
    for (const auto& [kind, bytes] : heldImageBytes(scene))
        if (bytes > 0.0)
            out << "held " << when << ": " << kind << " "
                << NumberText::fixed(bytes / 1e6 / static_cast<double>(scene.mQuinces.size()), 3)
                << " MB per key frame\n";
}

} // namespace bench_held
