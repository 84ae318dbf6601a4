#include "imaging/kernels/FramePyramids.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "core/InternalError.h"
#include "core/globals/GSGlobals.h"
#include "core/Tlog.h"
#include "imaging/DepthHoleFilling.h"
#include "imaging/FormatConversions.h"
#include "imaging/Histograms.h"
#include "imaging/ImageCopies.h"
#include "imaging/ImageGradients.h"
#include "imaging/ImageRows.h"
#include "imaging/KeyMaskOperations.h"
#include "imaging/ManagedImage.h"
#include "imaging/kernels/DepthEdges.h"
#include "imaging/kernels/DepthPyramidBuilder.h"
#include "imaging/kernels/IntensityPyramids.h"
#include "imaging/kernels/KernelChecks.h"
#include "imaging/kernels/OcclusionGradients.h"
#include "imaging/kernels/PackedTexels.h"
#include "imaging/kernels/WeightImages.h"
#include "imaging/pyramids/PyramidResources.h"
#include "sensors/CameraGeometry.h"
#include "sensors/SensorProperties.h"
#include "sensors/WeightImageFunction.h"

namespace CVD {

namespace {

using Flags = TooN::Vector<2, unsigned char>;
using Gradient = TooN::Vector<2, short>;

constexpr unsigned short kInvalidGrey = 0xFFFF;
constexpr int kCameraLevel = 1;
constexpr int kLevels = PyramidResources::kLevels;
const Rgb<unsigned char> kKeyColour(245, 59, 229);

long pixelsOf(ImageRef size)
{
    return static_cast<long>(size.x) * size.y;
}

template <typename T>
SubImage<T> topLeft(SubImage<T>& image, ImageRef size)
{
    return image.sub_image(ImageRef(0, 0), size);
}

int lastNonEmptyLevel(const PyramidResources::Levels<unsigned short>& levels)
{
    int last = -1;
    for (int level = 0; level < kLevels; ++level)
        if (pixelsOf(levels[level].size()) > 0)
            last = level;
    return last;
}

void buildGreyLevels(PyramidResources& record, const SubImage<unsigned short>& grey, int firstLevel,
                     BufferAllocator* allocator, bool equalise, bool normalise, bool fillPyramid)
{
    const bool keepUnequalised = equalise && fillPyramid;
    buildIntensityLevels(grey, kInvalidGrey, kCameraLevel, firstLevel, equalise, normalise, allocator,
                         record.greyLevels.data(), kLevels, nullptr, nullptr,
                         keepUnequalised ? &record.unequalisedGrey : nullptr);
    if (!fillPyramid)
        return;
    if (equalise)
        buildSimpleIntensityPyramidAllocating(grey, kInvalidGrey, kCameraLevel, firstLevel, false, normalise,
                                              allocator, record.greyPyramid, nullptr, &record.unequalisedGrey,
                                              nullptr);
    else
        // The pyramid holds levels down to 1 pixel; the grey levels stop where
        // a level can no longer be halved, and copying the empty ones after
        // them would be refused.
        record.greyPyramid.copyFromPyramid(record.greyLevels, lastNonEmptyLevel(record.greyLevels) + 1);
}

// The level of `levels` nearest 70 pixels among those with pixels (the
// first of equally near ones), or -1 when none has any.
int levelNearestSeventyPixels(const PyramidResources::Levels<unsigned short>& levels)
{
    int chosen = -1;
    long smallest = 0;
    for (int level = 0; level < kLevels; ++level) {
        const long pixels = pixelsOf(levels[level].size());
        if (pixels <= 0)
            continue;
        const long distance = std::labs(pixels - 70);
        if (chosen < 0 || distance < smallest) {
            chosen = level;
            smallest = distance;
        }
    }
    return chosen;
}

// The scratch images of buildPyramids, sized for the finest level used and
// viewed at each level's size at their top-left corner.
struct LevelScratch {
    ManagedImage<unsigned char> mask;
    ManagedImage<unsigned char> edges;
    ManagedImage<unsigned char> votes;
    ManagedImage<unsigned short> filled;

    LevelScratch(ImageRef size, BufferAllocator* allocator)
        : mask(size, allocator), edges(size, allocator), votes(size, allocator), filled(size, allocator)
    {
    }
};

// Edge votes of level L in place in `votes`, which holds the edge flags of
// level L - 1 (of size finerSize) at its top-left corner: 1 where at least two
// of the four finer flags are 1.
void voteEdgesInPlace(SubImage<unsigned char>& votes, ImageRef size, ImageRef finerSize)
{
    const int width = std::min(size.x, finerSize.x / 2);
    const int height = std::min(size.y, finerSize.y / 2);
    for (int y = 0; y < height; ++y) {
        const unsigned char* upper = rowOf(votes, 2 * y);
        const unsigned char* lower = rowOf(votes, 2 * y + 1);
        unsigned char* out = rowOf(votes, y);
        for (int x = 0; x < width; ++x) {
            const int count = (upper[2 * x] == 1) + (upper[2 * x + 1] == 1) + (lower[2 * x] == 1) +
                              (lower[2 * x + 1] == 1);
            out[x] = count >= 2 ? 1 : 0;
        }
    }
}

// Edge votes of level L from the edge flags of level L - 1, in place in
// `votes`.
void voteEdgesDown(const Image<Flags>& finerFlags, SubImage<unsigned char>& votes, ImageRef size)
{
    SubImage<unsigned char> finerVotes = topLeft(votes, finerFlags.size());
    extractComponent(finerFlags, 0, finerVotes);
    voteEdgesInPlace(votes, size, finerFlags.size());
}

// orInnerFlagsIntoBorder on the edge flags alone, in place at the top-left
// corner of `edges`, in the same order (rows, then columns), so that the
// corners get what the flag images' corners get.
void orInnerEdgeFlagsIntoBorder(SubImage<unsigned char>& edges, ImageRef size)
{
    const int w = size.x, h = size.y;
    unsigned char* top = rowOf(edges, 0);
    unsigned char* bottom = rowOf(edges, h - 1);
    const unsigned char* belowTop = rowOf(edges, 1);
    const unsigned char* aboveBottom = rowOf(edges, h - 2);
    for (int x = 0; x < w; ++x)
        top[x] = static_cast<unsigned char>(top[x] | belowTop[x]);
    for (int x = 0; x < w; ++x)
        bottom[x] = static_cast<unsigned char>(bottom[x] | aboveBottom[x]);
    for (int y = 0; y < h; ++y) {
        unsigned char* row = rowOf(edges, y);
        row[0] = static_cast<unsigned char>(row[0] | row[1]);
        row[w - 1] = static_cast<unsigned char>(row[w - 1] | row[w - 2]);
    }
}

// A level below the derived ones: only its edge flags are made, in place in
// `edges` (which holds the finer level's, or the first level's own), as the
// next level's votes read them: voted down from the finer level unless this
// is the first level, then the border fix-up.
void edgeFlagsOnlyLevel(SubImage<unsigned char>& edges, ImageRef size, ImageRef finerSize, bool firstLevel)
{
    if (!firstLevel)
        voteEdgesInPlace(edges, size, finerSize);
    if (size.x > 3 && size.y > 3)
        orInnerEdgeFlagsIntoBorder(edges, size);
}

// Gradients of a level too small for the 3-pixel stencils: none, and every
// invalid-gradient flag set.
void markLevelWithoutGradients(PyramidResources& record, int level)
{
    const Gradient zero = TooN::makeVector<short>(0, 0);
    Image<Flags>& flags = record.flagLevels[level];
    for (int y = 0; y < flags.size().y; ++y)
        for (int x = 0; x < flags.size().x; ++x) {
            record.depthGradientLevels[level][ImageRef(x, y)] = zero;
            record.greyGradientLevels[level][ImageRef(x, y)] = zero;
            flags[ImageRef(x, y)][1] = 1;
        }
}

// The stripe count of the per-pixel operations on a level of `size`: the
// depth pyramid builder's rule for the engine's worker count.
unsigned char levelParts(ImageRef size)
{
    return static_cast<unsigned char>(depthPyramidParts(pixelsOf(size), GSGlobals::instance().workerThreadCount()));
}

void gradientsOfLevel(PyramidResources& record, int level, LevelScratch& scratch, ThreadPool* pool)
{
    const ImageRef size = record.depthLevels[level].size();
    const unsigned char parts = levelParts(size);
    SubImage<unsigned char> mask = topLeft(scratch.mask, size);
    SubImage<unsigned short> filled = topLeft(scratch.filled, size);

    // The hole filling writes every pixel of `filled`: it has the level's size.
    fillDepthHoles3x3(record.depthLevels[level], 0, 50000, filled, parts, pool);
    mask.zero();
    computeDepthGradients(filled, record.depthGradientLevels[level], 0, mask, ImageRef(0, 0), parts, pool);
    markSecondComponent(record.flagLevels[level], mask, 1);

    // Pixels outside the grey level's overlap stay invalid.
    const ImageRef greyOverlap = overlapOf(record.greyLevels[level], filled);
    if (greyOverlap != size)
        for (int y = 0; y < size.y; ++y)
            std::fill_n(rowOf(filled, y), size.x, kInvalidGrey);
    if (greyOverlap.x >= 2 && greyOverlap.y >= 2)
        fillDepthHoles3x3(record.greyLevels[level], kInvalidGrey, 99999999, filled, parts, pool);
    mask.zero();
    computeDepthGradients(filled, record.greyGradientLevels[level], kInvalidGrey, mask, ImageRef(0, 0), parts, pool);
}

void emptyOutside(PyramidResources& record, int first, int last)
{
    for (int level = 0; level < kLevels; ++level) {
        if (level >= first && level <= last)
            continue;
        record.greyGradientLevels[level].assignShared(nullptr);
        record.depthGradientLevels[level].assignShared(nullptr);
        record.flagLevels[level].assignShared(nullptr);
    }
}

void updateFocusDepth(PyramidResources& record)
{
    int index = -1;
    for (int level = 0; level < kLevels && index < 0; ++level)
        if (pixelsOf(record.depthLevels[level].size()) > 10)
            index = level;
    if (index < 0)
        GS_RAISE_INTERNAL_ERROR("No depth level of more than 10 pixels for the focus depth",
                                frame_pyramid_lines::kNoUsableDepthLevel);
    const ImageRef indexSize = record.depthLevels[index].size();
    const ImageRef base(indexSize.x << index, indexSize.y << index);
    const int focusLevel = pyramidLevelForSize(base, ImageRef(40, 30));
    const Image<unsigned short>& depth = record.depthLevels[focusLevel];
    if (record.focusWeightImage.size() != depth.size()) {
        record.focusWeightImage.resize(depth.size());
        const RadialWeightFunctionFocusDepth focus(depth.size());
        renderWeightImage(focus, record.focusWeightImage, ImageRef(0, 0), 1, nullptr);
    }
    record.focusDepth = weightedMeanDepth(depth, record.focusWeightImage);
}

int texelParts(int parts, ImageRef texelSize, std::initializer_list<ImageRef> inputs)
{
    if (pixelsOf(texelSize) < 3000)
        return 1;
    // Images of other sizes are packed over their overlap, which only the
    // serial path does.
    for (ImageRef size : inputs)
        if (size != texelSize)
            return 1;
    return parts;
}

} // namespace

void buildGreyPyramid(PyramidResources& record, const SubImage<unsigned short>& grey, int firstLevel,
                      BufferAllocator* allocator, bool equalise, bool normalise, bool fillPyramid)
{
    buildGreyLevels(record, grey, firstLevel, allocator, equalise, normalise, fillPyramid);
}

void buildGreyPyramidFromColour(PyramidResources& record, const SubImage<Rgb<unsigned char>>& colour, int firstLevel,
                                BufferAllocator* allocator, bool equalise, bool normalise, bool fillPyramid)
{
    ManagedImage<unsigned short> grey(colour.size(), allocator, -1);
    convertRgbToLuminanceWithKey(colour, kKeyColour, kInvalidGrey, grey, 1, nullptr);
    buildGreyLevels(record, grey, firstLevel, allocator, equalise, normalise, fillPyramid);
}

void rebuildDepthPyramid(PyramidResources& record, const SubImage<unsigned short>& depth, int firstLevel,
                         BufferAllocator* allocator, float* meanDepthOut, bool plainHalfSampling, bool weighted,
                         int parts, ThreadPool* pool)
{
    const float largestSide = static_cast<float>(std::max(depth.size().x, depth.size().y));
    const ClampedDiscontinuityParams clamp{1000.0f, 320.0f / largestSide * 0.025f, 20.0f, 400.0f};
    float meanDepth = 0.0f;
    // The builder's range limits its means and hole filling; the part count
    // goes to its workers.
    buildDepthPyramidWithWorkers(depth, kCameraLevel, firstLevel, kFrameDepthRange, record.depthLevels.data(), kLevels,
                                 meanDepthOut != nullptr ? meanDepthOut : &meanDepth, record.invalidCount.data(),
                                 record.invalidFraction.data(), allocator, pool,
                                 plainHalfSampling ? nullptr : &clamp, weighted, parts);
}

void clampDepthPyramid(PyramidResources& record, int maximum, int minimum, int parts, ThreadPool* pool,
                       float* meanDepthOut)
{
    const bool maximumSet = maximum >= 1 && maximum <= 50000;
    const bool minimumSet = minimum >= 1 && minimum <= 5000;
    if (!maximumSet && !minimumSet)
        return;
    for (int level = 0; level < kLevels; ++level) {
        Image<unsigned short>& depth = record.depthLevels[level];
        const long pixels = pixelsOf(depth.size());
        if (pixels <= 0)
            continue;
        const int levelParts = pixels <= 5000 ? 1 : pixels <= 19000 ? std::min(parts, 2) : parts;
        clampDepthRange(maximum, minimum, depth, static_cast<std::uint8_t>(std::max(levelParts, 1)), pool);
        const int valid = countNonZero<unsigned short>(depth);
        record.invalidCount[level] = static_cast<std::int32_t>(pixels - valid);
        record.invalidFraction[level] = static_cast<float>(pixels - valid) / static_cast<float>(pixels);
    }
    if (meanDepthOut == nullptr)
        return;
    const int chosen = levelNearestSeventyPixels(record.depthLevels);
    *meanDepthOut = 0.0f;
    if (chosen < 0)
        return;
    const Image<unsigned short>& depth = record.depthLevels[chosen];
    const long valid = pixelsOf(depth.size()) - record.invalidCount[chosen];
    if (valid <= 0)
        return;
    std::int64_t sum = 0;
    for (int y = 0; y < depth.size().y; ++y)
        for (int x = 0; x < depth.size().x; ++x)
            sum += depth[ImageRef(x, y)];
    *meanDepthOut = static_cast<float>(static_cast<double>(sum) / static_cast<double>(valid));
}

void buildPyramids(PyramidResources& record, BufferAllocator* allocator, ThreadPool* pool)
{
    buildPyramids(record, allocator, pool, 0);
}

void buildPyramids(PyramidResources& record, BufferAllocator* allocator, ThreadPool* pool, int firstDerivedLevel)
{
    int first = -1, last = -1;
    for (int level = 0; level < kLevels; ++level) {
        const long pixels = pixelsOf(record.depthLevels[level].size());
        if (first < 0 && pixels >= 10)
            first = level;
        if (pixels >= 1)
            last = level;
    }
    if (first < 0)
        GS_RAISE_INTERNAL_ERROR("No depth level of 10 pixels or more to build the pyramids from",
                                frame_pyramid_lines::kNoUsableDepthLevel);

    const ImageRef finest = record.depthLevels[first].size();
    LevelScratch scratch(finest, allocator);
    record.inverseDepth.resize(finest);
    // Per pixel: its stripes give the serial result.
    depthToInverseDepth(record.depthLevels[first], record.inverseDepth, 1000.0f, levelParts(finest), pool);
    scratch.edges.zero();
    const float edgeThreshold = 320.0f / static_cast<float>(std::max(finest.x, finest.y)) * 0.025f;
    markDepthEdges(record.inverseDepth, record.depthLevels[first], 1, edgeThreshold, 25, 400, scratch.edges,
                   levelParts(finest), pool);

    const int firstDerived = std::max(first, firstDerivedLevel);
    for (int level = first; level <= last; ++level) {
        const ImageRef size = record.depthLevels[level].size();
        // Below the derived levels only the edge flags (component 0) matter,
        // for the next level's votes; nothing else at a level changes them
        // but the border fix-up.
        if (level < firstDerived) {
            edgeFlagsOnlyLevel(scratch.edges, size, level > first ? record.depthLevels[level - 1].size() : size,
                               level == first);
            continue;
        }
        record.greyGradientLevels[level].resize(size);
        record.depthGradientLevels[level].resize(size);
        // Both flag components are written below at every pixel of the level.
        record.flagLevels[level].resize(size);

        SubImage<unsigned char> mask = topLeft(scratch.mask, size);
        SubImage<unsigned char> votes = topLeft(scratch.votes, size);
        maskWhereEqual<unsigned short, unsigned char>(record.depthLevels[level], 0, mask, 1);
        if (level == first) {
            SubImage<unsigned char> edges = topLeft(scratch.edges, size);
            interleaveComponents(edges, mask, record.flagLevels[level]);
        } else if (level == firstDerived) {
            // The finer level made only its edge flags, in `edges`.
            voteEdgesInPlace(scratch.edges, size, record.depthLevels[level - 1].size());
            SubImage<unsigned char> edges = topLeft(scratch.edges, size);
            interleaveComponents(edges, mask, record.flagLevels[level]);
        } else {
            voteEdgesDown(record.flagLevels[level - 1], scratch.votes, size);
            interleaveComponents(votes, mask, record.flagLevels[level]);
        }

        // The 3-pixel stencils and the 3 x 3 hole filling need 3 x 3 pixels.
        if (size.x < 3 || size.y < 3) {
            markLevelWithoutGradients(record, level);
            continue;
        }
        gradientsOfLevel(record, level, scratch, pool);

        if (pixelsOf(size) > 4000) {
            SubImage<float> inverse = topLeft<float>(record.inverseDepth, size);
            if (level != first)
                depthToInverseDepth(record.depthLevels[level], inverse, 1000.0f, 1, nullptr);
            repairOcclusionGradients(record.depthLevels[level], inverse, 1, 1, votes, record.flagLevels[level],
                                     record.greyGradientLevels[level], record.depthGradientLevels[level]);
        }
        // The border fix-up reaches one pixel inwards from both sides.
        if (size.x > 3 && size.y > 3)
            orInnerFlagsIntoBorder(record.flagLevels[level], record.flagLevels[level]);
    }
    emptyOutside(record, firstDerived, last);
    updateFocusDepth(record);
}

void packPyramidTexels(PyramidResources& record, const SensorProperties& properties, ImageRef baseSize, int parts,
                       ThreadPool* pool)
{
    for (int level = 0; level < kLevels; ++level) {
        const bool hasDepth = record.depthLevels[level].size().x > 0;
        const ImageRef texels = hasDepth ? record.depthLevels[level].size() : record.greyLevels[level].size();
        if (pixelsOf(texels) <= 9)
            continue;
        const Image<unsigned char>* weights = properties.getTrackingWeightImage(baseSize, level);
        const ImageRef weightSize = weights != nullptr ? weights->size() : ImageRef();
        if (weightSize != texels) {
            Tlog::line().markError() << weightSize << " vs " << texels << std::endl;
            GS_RAISE_INTERNAL_ERROR_DETAIL("Tracking weights do not match the texel size",
                                           frame_pyramid_lines::kWeightImageSize,
                                           kernels::detail::sizePairText(weightSize, texels));
        }
        record.packedGGLevels[level].resize(texels);
        packDepthGreyGradient(record.greyLevels[level], record.greyGradientLevels[level], *weights,
                              record.packedGGLevels[level],
                              texelParts(parts, texels,
                                         {record.greyLevels[level].size(), record.greyGradientLevels[level].size()}),
                              pool);
        if (!hasDepth)
            continue;
        record.packedDGMLevels[level].resize(texels);
        packDepthGreyMaskGradient(record.depthLevels[level], record.flagLevels[level],
                                  record.depthGradientLevels[level], record.packedDGMLevels[level],
                                  texelParts(parts, texels,
                                             {record.flagLevels[level].size(),
                                              record.depthGradientLevels[level].size()}),
                                  pool);
    }
}

} // namespace CVD
