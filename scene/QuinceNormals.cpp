// The key frame's normal pyramid: per level, depth edges and holes are found,
// the depth is smoothed without mixing across them, normals next to edges are
// cleared and, on request, filled from their surroundings.

#include <algorithm>
#include <vector>

#include "core/InternalError.h"
#include "core/globals/GSGlobals.h"
#include "imaging/ManagedImage.h"
#include "imaging/MaskedBoxFilter.h"
#include "imaging/PushPullFill.h"
#include "imaging/SerialPixelOperations.h"
#include "imaging/geometry/UnprojectionMaps.h"
#include "imaging/kernels/DepthEdges.h"
#include "imaging/kernels/DepthNormals.h"
#include "imaging/kernels/KeyFrameConversions.h"
#include "imaging/kernels/PackedTexels.h"
#include "scene/LevelUnprojectionMap.h"
#include "scene/Quince.h"
#include "sensors/CameraHelper.h"

namespace {

using Normal = TooN::Vector<3, float>;

// The map must match the depth in size. packParts sets the split of the final packing alone, so a
// small level can pack in one part while its other passes use parts.
void normalsOfLevel(const CVD::Image<unsigned short>& depth, float threshold,
                    const CVD::SubImage<TooN::Vector<2, float>>& map, bool fillHoles, int packParts, int parts,
                    ThreadPool* pool, CVD::Image<TooN::Vector<3, signed char>>& out)
{
    const CVD::ImageRef size = depth.size();
    CVD::Image<float> inverse(size);
    CVD::depthToInverseDepth(depth, inverse, 1000.0f, static_cast<unsigned char>(parts), pool);
    CVD::Image<unsigned char> edges(size, 0);
    CVD::markDepthEdges(inverse, depth, 255, threshold, 25, 350, edges, static_cast<unsigned char>(parts), pool);
    // Holes join the edge mask, so that their zeros do not pull down the sums of neighbouring
    // pixels.
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            if (depth[CVD::ImageRef(x, y)] == 0)
                edges[CVD::ImageRef(x, y)] = 255;

    // A 5 x 5 mean as two 3 x 3 sums that never reach across an edge.
    CVD::Image<int> wide(size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            wide[CVD::ImageRef(x, y)] = depth[CVD::ImageRef(x, y)];
    std::vector<int> rows(static_cast<std::size_t>(size.x + 1) * 5);
    // Applied twice, the sum weights the five columns and rows 1, 2, 3, 2, 1. The weights add up
    // to 9 * 9 = 81, which the scale below divides out: away from edges a constant depth of 900
    // becomes 8100, then 72900, then 900 again.
    CVD::maskedBoxSum<int>(wide, 3, edges, 255, rows.data(), false);
    CVD::maskedBoxSum<int>(wide, 3, edges, 255, rows.data(), false);
    CVD::Image<unsigned short> smoothed(size);
    CVD::convertScaled<int, unsigned short>(wide, 1.0f / 81.0f, smoothed);
    // Edge pixels have no smoothed depth. Setting them to 0 makes them holes for the normal
    // computation.
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            if (edges[CVD::ImageRef(x, y)] == 255)
                smoothed[CVD::ImageRef(x, y)] = 0;

    // Grows the edge mask by the direct neighbours, whose normals would rest on differences taken
    // towards an edge pixel.
    CVD::Image<unsigned char> dilated(size, 0);
    CVD::dilateValueCross(edges, dilated, 255);

    CVD::Image<Normal> normals(size, Normal(TooN::Zeros));
    // The smoothed depth gives the surface, while the inverse depth still comes from the
    // unsmoothed input. The threshold is the one used for the edge mask.
    CVD::computeNormalsFromDepth(smoothed, inverse, map, threshold, 25, 350, normals, false);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            if (dilated[CVD::ImageRef(x, y)] == 255)
                normals[CVD::ImageRef(x, y)] = TooN::Zeros;

    if (fillHoles) {
        // Quarter, sixteenth and so on sum to less than a third of the pixels, so half of them
        // plus 64 leaves room for rounding in small images.
        std::vector<Normal> coarse(static_cast<std::size_t>(size.x) * size.y / 2 + 64, Normal(TooN::Zeros));
        CVD::Image<Normal> scratch(size);
        CVD::Image<Normal> filled(size);
        // A zero normal marks a pixel to be filled, which is why normals near edges were cleared
        // first.
        CVD::pushPullFill<Normal>(normals, Normal(TooN::Zeros), 0.01f, coarse.data(), scratch, filled, 255, true);
        normals = filled;
    }
    out.resize(size);
    CVD::normalsToSignedBytes(normals, out, static_cast<unsigned char>(packParts), pool);
}



} // namespace

// Works on mDepth rather than on the depth pyramid. The given helper must describe the camera at
// firstLevel in the size of mDepth.
void Quince::computeFirstNormalLevel(const BasicCameraHelper& cameraHelper, std::uint8_t firstLevel, bool fillHoles,
                                     BufferAllocator& allocator, ThreadPool* pool)
{
    if (firstLevel > 9)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Normal pyramid first level out of range", 91, std::to_string(firstLevel));
    const int parts = std::max(1, GSGlobals::instance().fusionThreadCount());
    const CVD::ImageRef size = mDepth.size();
    // The 3 x 3 sums need at least three pixels each way.
    if (size.x < 3 || size.y < 3)
        GS_RAISE_INTERNAL_ERROR("Normal pyramid needs the depth of record", 99);
    LevelUnprojectionMap map(cameraHelper, firstLevel, &allocator);
    // The limit is 0.08 for a width of 320 and 0.04 for 640, twice the factor used for the coarser
    // levels.
    normalsOfLevel(mDepth, (320.0f / static_cast<float>(size.x)) * 0.08f, map.view, fillHoles, parts, parts, pool,
                   mNormalPyramid[firstLevel]);
}

// The first level uses the caller's helper, the coarser ones the key frame's own, so both must be
// present.
void Quince::computeNormalPyramid(std::shared_ptr<BasicCameraHelper> cameraHelper, std::uint8_t firstLevel,
                                  bool fillHoles, BufferAllocator& allocator, ThreadPool* pool)
{
    if (firstLevel > 9)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Normal pyramid first level out of range", 91, std::to_string(firstLevel));
    if (!cameraHelper || !mSourceCameraHelper)
        GS_RAISE_INTERNAL_ERROR("Normal pyramid needs camera helpers", 93);
    // Must come before the loop, which reads the unpacked depth of each level.
    unpackPyramidLevels();
    const int parts = std::max(1, GSGlobals::instance().fusionThreadCount());
    computeFirstNormalLevel(*cameraHelper, firstLevel, fillHoles, allocator, pool);

    // Stays -1 if no packed level has pixels. Then top is 0 and the first level is the only one
    // computed.
    int coarsest = -1;
    for (int level = 0; level < kQuinceLevels; ++level)
        if (mPackedDgm[level].size().x > 0 && mPackedDgm[level].size().y > 0)
            coarsest = level;
    const int top = coarsest + 1;
    for (int level = firstLevel + 1; level < top; ++level) {
        const CVD::Image<unsigned short>& depth = mDepthPyramid[level];
        // Ends the loop without an error, since coarser levels would be smaller still.
        if (depth.size().x < 3 || depth.size().y < 3)
            break;
        LevelUnprojectionMap map(*mSourceCameraHelper, level, &allocator);
        const long pixels = static_cast<long>(depth.size().x) * depth.size().y;
        // The limit doubles as the width halves: 0.08 at 160, 0.16 at 80. A level of 80 x 60 =
        // 4800 pixels packs in one part, one of 160 x 120 = 19200 in parts.
        normalsOfLevel(depth, (320.0f / static_cast<float>(depth.size().x)) * 0.04f, map.view, fillHoles,
                       pixels < 15001 ? 1 : parts, parts, pool, mNormalPyramid[level]);
    }
}
