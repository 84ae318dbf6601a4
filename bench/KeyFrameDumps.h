#pragma once

// Exact dumps of what post-processing leaves in a scan's key frames, for the
// post-processing benchmarks: two builds' runs (or two forms of one stage)
// compare with cmp, or within a tolerance with bench/pose_difference.py.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "imaging/pyramids/PyramidResources.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "tracking/engine/KeyFrameRederivation.h"

namespace bench_dumps {

// With ORBEX_POSE_DUMP set, the key frames' poses after post-processing go
// to that file with the run's name appended (".20-own-rows", say), every
// number exact (hexadecimal): two builds' or two forms' dumps compare with cmp
// or within a tolerance, to check what a speed-up does to the results.
inline void dumpKeyFramePoses(const Scene& scene, const std::string& run)
{
    const char* base = std::getenv("ORBEX_POSE_DUMP");
    if (base == nullptr || *base == '\0')
        return;
    const std::string path = std::string(base) + "." + run;
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
        throw std::runtime_error("cannot write the pose dump " + path);
    for (const Quince* q : scene.mQuinces) {
        const TooN::SIM3<double>& pose = q->mPose;
        const TooN::Matrix<3, 3, double> r = pose.get_rotation().get_matrix();
        for (int i = 0; i < 3; ++i)
            std::fprintf(file, "%a %a %a %a ", r(i, 0), r(i, 1), r(i, 2), pose.get_translation()[i]);
        std::fprintf(file, "%a\n", pose.get_scale());
    }
    std::fclose(file);
}

// FNV-1a over the bytes of an image's pixels, row by row (the padding left out).
template <typename T>
inline void hashImage(std::uint64_t& hash, const CVD::Image<T>& image)
{
    const auto add = [&hash](const void* data, std::size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < bytes; ++i)
            hash = (hash ^ p[i]) * 1099511628211ull;
    };
    const int size[2] = {image.size().x, image.size().y};
    add(size, sizeof size);
    for (int y = 0; y < image.size().y; ++y)
        add(image.data() + static_cast<std::ptrdiff_t>(y) * image.stride(), sizeof(T) * static_cast<std::size_t>(image.size().x));
}

// With ORBEX_POINT_DUMP set, one line per key frame: hashes of what the
// point stages leave behind.
// The dump reads every key frame's camera-size level, which a run gives back
// where tracking leaves it out: such a key frame's level is derived again
// for its line, as any later reader derives it, and given back after it.
inline void dumpKeyFramePoints(Scene& scene)
{
    const char* path = std::getenv("ORBEX_POINT_DUMP");
    if (path == nullptr || *path == '\0')
        return;
    PyramidResources work;
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr)
        throw std::runtime_error(std::string("cannot write the point dump ") + path);
    for (Quince* q : scene.mQuinces) {
        const bool givenBack = q->mPackedDgm[1].size().x == 0 && engine::trackingLeavesOutLevelOne(*q) &&
                               engine::keyFrameImagesDerivable(*q);
        if (givenBack)
            engine::rederiveKeyFrameImagesInOwnWorkspace(*q, work);
        const QuincePostProcessingImages& images = q->mPostProcessingImages;
        std::uint64_t depth = 14695981039346656037ull, corrections = depth, derived = depth;
        hashImage(depth, q->mDepth);
        hashImage(depth, q->mFullResDepth);
        // The depth corrections and their mask end in the depth, and the run
        // gives them back then: the depth's hash holds them.
        hashImage(corrections, images.colourCorrection);
        // The packed levels hold every derived kind (depth, masks, weights,
        // intensity and their gradients); unpacked levels are copies of them
        // that a run may or may not keep, so they are left out. The run
        // gives back the normals it made, so a key frame's line holds only
        // those it came with.
        for (int l = 0; l < kQuinceLevels; ++l) {
            hashImage(derived, q->mNormalPyramid[static_cast<std::size_t>(l)]);
            hashImage(derived, q->mPackedDgm[static_cast<std::size_t>(l)]);
            hashImage(derived, q->mPackedGg[static_cast<std::size_t>(l)]);
        }
        std::fprintf(file, "%016llx %016llx %016llx %a\n", static_cast<unsigned long long>(depth),
                     static_cast<unsigned long long>(corrections), static_cast<unsigned long long>(derived),
                     static_cast<double>(images.colourOffset));
        if (givenBack)
            q->releaseLevelImages(1);
    }
    std::fclose(file);
}

} // namespace bench_dumps
