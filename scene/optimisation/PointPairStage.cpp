/*
 * Carries one key frame onto one neighbour and adds what the pair says about depth or colour to
 * sums the caller owns. accumulateNeighbourTerms drives the work: it prepares the neighbour's
 * gradients and flags, or takes those neighbourSampling made earlier, warps the key frame,
 * normalises the depth residuals and passes the result to the depth or colour kernels. A non-null
 * colour sum image selects colour mode throughout. The steps share the flag pairs in set.masks,
 * where component 1 decides whether a pixel still counts, so their order matters. Working images
 * are local and come from the caller's allocator, which must outlive the call.
 */
#include "scene/optimisation/PointPairStage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/InternalError.h"
#include "core/ThreadPool.h"
#include "core/globals/GSGlobals.h"
#include "imaging/DepthHoleFilling.h"
#include "imaging/ImageCopies.h"
#include "imaging/ImageGradients.h"
#include "imaging/KeyMaskOperations.h"
#include "imaging/ManagedImage.h"
#include "imaging/ParallelFrame.h"
#include "imaging/PixelArithmetic.h"
#include "imaging/kernels/AlignmentResiduals.h"
#include "imaging/kernels/ResidualClassification.h"
#include "imaging/kernels/ResidualStatistics.h"
#include "scene/AlignmentViews.h"
#include "scene/LevelUnprojectionMap.h"
#include "scene/TrackingHooks.h"
#include "scene/optimisation/PairTermKernels.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraHelper.h"
#include "scene/MestimatorSettings.h"

namespace scene_optimisation {
namespace {

using CVD::ImageRef;
using CVD::ManagedImage;
using CVD::SubImage;
using Flags = TooN::Vector<2, unsigned char>;

// Value of flag component 1 for a pixel that is left out; 0 there means the pixel is usable, which
// is what brightnessSums counts.
constexpr unsigned char kSkip = 1;
// The largest short. The brightness difference, the scale estimate and the offset sums are all
// handed this same value, so it must change for all of them together.
constexpr short kNoBrightness = 32767;
constexpr int kMaxFilledDepth = 99999;
constexpr int kNeighbourPreparationThreads = 2;
constexpr float kUsableShareForBrightness = 0.01f;

// Wraps the image without copying. The const is cast away because SubImage takes a mutable
// pointer, so writing through the view would change the key frame itself, and the view must not
// outlive the image.
template <typename T>
SubImage<T> view(const CVD::BasicImage<T>& image)
{
    return SubImage<T>(const_cast<T*>(image.data()), image.size(), image.stride());
}

// The part of a key-frame image on the grid of the working level.
template <typename T>
SubImage<T> atSize(const SubImage<T>& image, ImageRef size)
{
    // A larger image is accepted and cut to its top-left part; a smaller one must be refused,
    // because the view would then reach past the end of its rows or its data.
    if (image.size().x < size.x || image.size().y < size.y)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Key-frame image smaller than the working level", 960,
                                       std::to_string(image.size().x) + " x " + std::to_string(image.size().y));
    // Keeps the stride of the full image: only the visible width shrinks, and the next row still
    // starts where it did.
    return SubImage<T>(const_cast<T*>(image.data()), size, image.stride());
}

// Boxes are half open, x1 and y1 lying just outside. A box from (3, 4) to (3, 9) therefore has no
// width and counts as empty, as does one with swapped corners.
bool isEmptyBox(const IntegerBox& box) { return box.x1 <= box.x0 || box.y1 <= box.y0; }

// The first four values are the intrinsics for an image of the given size, so the size must be
// that of the working level; the fifth is fixed at 0. The pair stage uses element 0 as the focal
// length.
std::array<float, 5> cameraParameters(const BasicCamera& camera, ImageRef size)
{
    const TooN::Vector<4, float> k = camera.intrinsicsForSize(size);
    return {k[0], k[1], k[2], k[3], 0.0f};
}

// Turns a missing camera into an internal error here, so that callers can work with a reference
// and need no null check.
const BasicCamera& cameraOf(const Quince& quince, int level)
{
    const BasicCamera* camera = quince.cameraForLevel(level);
    if (camera == nullptr)
        GS_RAISE_INTERNAL_ERROR("Key frame without a camera model", 965);
    return *camera;
}

// Works on the area both images share, so an empty source changes nothing. Bits are only added: a
// pixel already marked in the destination stays marked.
void orInto(const CVD::Image<unsigned char>& source, SubImage<unsigned char>& destination)
{
    const ImageRef size(std::min(source.size().x, destination.size().x),
                        std::min(source.size().y, destination.size().y));
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            destination[ImageRef(x, y)] |= source[ImageRef(x, y)];
}

// The neighbour's depth made ready for sampling: hole-filled depth with its
// gradients, and flags whose component 1 marks pixels without usable depth
// (or, in colour mode, on depth edges).
struct PreparedNeighbour {
    ManagedImage<TooN::Vector<2, short>> gradients;
    ManagedImage<unsigned char> gradientValidity;
    ManagedImage<unsigned short> filledDepth;
    ManagedImage<Flags> flags;
    ManagedImage<unsigned char> invalid;

    // The order of the steps matters: gradients need the filled depth, and the flags need the
    // finished masks. The depth image is only read, while the neighbour's edge mask comes from its
    // post-processing images.
    PreparedNeighbour(Quince& neighbour, const CVD::Image<unsigned short>& depth, bool colourMode,
                      BufferAllocator* allocator, ThreadPool* pool)
        : gradients(depth.size(), allocator), gradientValidity(depth.size(), allocator),
          filledDepth(depth.size(), allocator), flags(depth.size(), allocator), invalid(depth.size(), allocator)
    {
        // Cleared first, so that a pixel the hole filling does not write reads as 0, which is no
        // depth.
        filledDepth.zero();
        CVD::fillDepthHoles3x3(depth, 0, kMaxFilledDepth, filledDepth);
        gradientValidity.zero();
        // Gradients come from the filled depth, so that a small hole does not also spoil the
        // gradients of the pixels around it.
        CVD::computeDepthGradients(filledDepth, gradients, 0, gradientValidity, ImageRef(0, 0),
                                   kNeighbourPreparationThreads, pool);
        invalid.zero();
        // Tests the original depth, not the filled one: a filled hole helps its surroundings but
        // is itself still marked as having no usable depth.
        CVD::setWhereEqual<unsigned short, unsigned char>(depth, 0, invalid, 1, kNeighbourPreparationThreads, pool);
        const CVD::Image<unsigned char>& edges = neighbour.mPostProcessingImages.depthEdgeMask;
        // Colour mode drops depth-edge pixels outright. Depth mode keeps them usable and only
        // notes the edge in component 0, because there a pixel is left out only if the key frame
        // has an edge too.
        if (colourMode)
            orInto(edges, invalid);
        CVD::setFirstComponent(flags, edges);
        CVD::setSecondComponent(flags, invalid);
        // Comes after setSecondComponent, which would otherwise replace these marks with the plain
        // mask.
        CVD::markSecondComponent(flags, gradientValidity, 1);
    }
};

void fillNeighbourViews(KeyFrameImageViews& views, Quince& neighbour, const CVD::Image<unsigned short>& depth,
                        const CVD::BasicImage<TooN::Vector<2, short>>& gradients,
                        const CVD::BasicImage<Flags>& flags, int level, bool colourMode, bool brightnessStatistics)
{
    // Resets every field first, so that luminance, which is set only for brightness statistics,
    // cannot remain from an earlier neighbour.
    views = KeyFrameImageViews();
    if (brightnessStatistics)
        views.luminance = neighbour.mPostProcessingImages.luminance;
    views.weight = colourMode ? neighbour.mPostProcessingImages.colourLevellingWeight
                              : neighbour.weightImageAtLevel(level);
    // From here on the views refer to images owned elsewhere: the neighbour, and whoever holds the
    // gradients and flags. Those owners must stay alive as long as the views are read.
    views.depth = depth;
    views.gradients = gradients;
    views.flags = flags;
    views.colour = neighbour.mColor;
    views.size = depth.size();
    views.stride = depth.stride();
}

// Settings in the configuration win over the defaults. The pair stage fetches the cutoff once and
// uses it for both the outlier count and the threshold, so the two agree.
int residualCutoff(const AlignmentConfiguration& configuration, int level)
{
    const MestimatorSettings& settings = configuration.mestimatorSettings != nullptr
                                             ? *configuration.mestimatorSettings
                                             : scene_hooks::defaultMestimatorSettings();
    return settings.minCutoff(level, 0, level, level, 1);
}

// Chooses one of three normalisations. The weighted one wins whenever its switch is set, whatever
// the cap; without it a cap of 5 selects depth scaling, and a cap of 0 or less the plain form. The
// neighbour's focal length matters only to the weighted one.
void normaliseResiduals(const AlignmentConfiguration& configuration, KeyFrameImageSet& set,
                        const SubImage<short>& residual, SubImage<short>& normalised, float neighbourFocal,
                        unsigned char threads, ThreadPool* pool)
{
    const int c = configuration.depthWeightCap;
    if (configuration.weightedDepthResidual != 0)
        CVD::weightedResidualLevel(set.depth, set.depthGradient, residual, set.masks, normalised, kSkip,
                                   neighbourFocal, c, nullptr, 0, ImageRef(0, 0), threads, pool);
    else if (c > 0)
        CVD::depthScaledResidual(set.depth, residual, set.masks, normalised, kSkip, c, nullptr, 0, ImageRef(0, 0),
                                 threads, pool);
    else
        CVD::depthNormalisedResidual(set.depth, residual, set.masks, normalised, kSkip, threads, pool);
}

// The brightness-offset sums of the pair; untouched (and the pointers not
// looked at) when at most 1 % of the pixels are usable.
void brightnessSums(Quince& keyFrame, KeyFrameImageSet& set, ImageRef keySize, BufferAllocator* allocator,
                    int* histogram, unsigned char threads, ThreadPool* pool, double* weightSum,
                    double* differenceSum)
{
    const long usable = countFlagsEqual(set.masks, 0);
    // The limit itself is too few: of 10000 pixels, 100 usable ones end the function here and 101
    // let it go on.
    if (static_cast<float>(usable) / static_cast<float>(keySize.x * keySize.y) <= kUsableShareForBrightness)
        return;
    if (weightSum == nullptr || differenceSum == nullptr)
        GS_RAISE_INTERNAL_ERROR("Brightness statistics without their sums", 1010);
    ManagedImage<short> difference(keySize, allocator);
    ManagedImage<short> absolute(keySize, allocator);
    const SubImage<unsigned short> keyLuminance = atSize(keyFrame.mPostProcessingImages.luminance, keySize);
    CVD::depthDifference(set.keyIntensity, keyLuminance, 0xffff, kNoBrightness, difference, 1, nullptr);
    // Both images are needed: the scale is estimated from magnitudes, while the offset sums also
    // need the sign to tell brighter from darker.
    absImageParallel<short>(difference, absolute, threads, pool);
    float rms = 0.0f, median = 0.0f;
    // Only the returned scale is used further; rms and median are there because the estimate
    // reports through them.
    const float scale = CVD::estimateResidualScale(absolute, set.masks, kSkip, 1, kNoBrightness, histogram, 2, 5,
                                                   255, 2.5f, false, &rms, &median);
    const SubImage<unsigned char> edges = atSize(keyFrame.mPostProcessingImages.depthEdgeMask, keySize);
    CVD::robustOffsetSums(difference, absolute, set.masks, edges, kSkip, kNoBrightness, scale, *weightSum,
                          *differenceSum, threads, pool);
}

void keepMaximumWeight(KeyFrameImageSet& set, ImageRef keySize, const WeightImagePtr& first,
                       const WeightImagePtr& second)
{
    // All three images are indexed with the same pixel below, so their sizes must be equal. The
    // second image takes part in this check only; the first is the one written.
    if (first->size() != keySize || second->size() != keySize || set.masks.size() != keySize)
        GS_RAISE_INTERNAL_ERROR("Maximum-weight images do not match the working images", 1020);
    for (int y = 0; y < keySize.y; ++y)
        for (int x = 0; x < keySize.x; ++x) {
            const ImageRef p(x, y);
            // Skipped pixels keep what they had. A stored 0.4 becomes 0.7 when this neighbour
            // gives 0.7 and stays 0.4 when it gives 0.2, so the order of the neighbours does not
            // affect the result.
            if (set.masks[p][1] != kSkip)
                (*first)[p] = std::max((*first)[p], static_cast<float>(set.intensity[p]) * kWeightNormalisation);
        }
}

// Copies row by row because the two strides may differ; padding at the row ends is not carried
// over. The result owns its pixels and does not depend on the allocator behind the source.
template <typename T>
CVD::Image<T> copyOf(const CVD::BasicImage<T>& image)
{
    CVD::Image<T> copy(image.size());
    for (int y = 0; y < image.size().y; ++y) {
        const T* row = image.data() + static_cast<std::ptrdiff_t>(y) * image.stride();
        std::copy(row, row + image.size().x, copy.data() + static_cast<std::ptrdiff_t>(y) * copy.stride());
    }
    return copy;
}

} // namespace

// Does the part of the pair stage that depends on the neighbour alone, so that it can serve
// several key frames. The images are copied out because the prepared ones end with this function,
// and the mode is recorded because the flags differ between depth and colour mode. No pool is
// passed on.
NeighbourSampling neighbourSampling(Quince& neighbour, int level, bool colourMode, BufferAllocator* allocator)
{
    if (level < 1 || level > 4 || allocator == nullptr)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Neighbour sampling outside working levels 1 to 4 or without allocator", 958,
                                       std::to_string(level));
    const CVD::Image<unsigned short>& depth = neighbour.depthImageAtLevel(static_cast<std::uint8_t>(level));
    const PreparedNeighbour prepared(neighbour, depth, colourMode, allocator, nullptr);
    NeighbourSampling sampling;
    sampling.gradients = copyOf<TooN::Vector<2, short>>(prepared.gradients);
    sampling.flags = copyOf<Flags>(prepared.flags);
    sampling.colourMode = colourMode;
    return sampling;
}

// Only the key frame's own work item writes its corrections.
void correctedDepth(const CVD::Image<unsigned short>& depth, const CVD::Image<float>& correction,
                    SubImage<unsigned short>& out)
{
    for (int y = 0; y < depth.size().y; ++y)
        for (int x = 0; x < depth.size().x; ++x) {
            const ImageRef p(x, y);
            const unsigned short d = depth[p];
            // Rounds to the nearest whole unit, halves away from zero: 1500 with a correction of
            // -2.6 gives 1497.4 and so 1497.
            const float moved = std::round(static_cast<float>(d) + correction[p]);
            // No depth stays 0 whatever the correction. A measured pixel is held at 1 or more,
            // since 0 would turn it into a hole: 3 with a correction of -10 gives 1. The upper
            // bound keeps the cast to 16 bits in range.
            out[p] = d == 0 ? 0 : static_cast<unsigned short>(std::clamp(moved, 1.0f, 65535.0f));
        }
}

// More pixels earn more threads, and the warp gets them before the kernels do. A 160 x 120 level
// has 19200 pixels and uses the fusion count for the kernels and the worker count for the warp;
// 320 x 240 uses the worker count for both. Below 1000 pixels the default counts stand.
PairThreadCounts pairThreadCounts(long pixels)
{
    GSGlobals& globals = GSGlobals::instance();
    // A configured 0 becomes 1 and 8 becomes 4. The upper bound must not exceed what
    // absImageParallel accepts, which raises an error above 4 stripes.
    const auto capped = [](int n) { return static_cast<unsigned char>(std::clamp(n, 1, 4)); };
    const unsigned char fusion = capped(globals.fusionThreadCount());
    const unsigned char worker = capped(globals.workerThreadCount());
    PairThreadCounts counts;
    if (pixels < 1000)
        return counts;
    if (pixels < 2500) {
        counts.warp = fusion;
    } else if (pixels < 5000) {
        counts.kernels = fusion;
        counts.warp = fusion;
    } else if (pixels < 20000) {
        counts.kernels = fusion;
        counts.warp = worker;
    } else {
        counts.kernels = worker;
        counts.warp = worker;
    }
    return counts;
}

// Looks at component 1 only; with key 0 it gives the number of pixels that no step has left out.
long countFlagsEqual(const CVD::SubImage<TooN::Vector<2, unsigned char>>& flags, unsigned char key)
{
    long count = 0;
    for (int y = 0; y < flags.size().y; ++y)
        for (int x = 0; x < flags.size().x; ++x)
            count += flags[ImageRef(x, y)][1] == key ? 1 : 0;
    return count;
}

// In parallel the function hands itself to runInStripes, with one part in place of the thread
// count, so that each stripe takes the sequential path below instead of splitting again.
template <typename T>
void absImageParallel(const CVD::SubImage<T>& input, CVD::SubImage<T>& output, unsigned char threads,
                      ThreadPool* pool)
{
    if (CVD::runsInParallel(threads, pool)) {
        if (threads > 4)
            GS_RAISE_INTERNAL_ERROR_DETAIL("Too many stripes for the absolute value", 1030, std::to_string(threads));
        // Both images are cut separately, so only equal sizes make the stripes line up. The
        // sequential path instead covers the area the two have in common.
        if (input.size() != output.size())
            GS_RAISE_INTERNAL_ERROR("Absolute value of images of different sizes", 1032);
        CVD::frame::runInStripes(&absImageParallel<T>, threads, *pool, CVD::frame::cut(input),
                                 CVD::frame::cut(output), CVD::frame::onePart, pool);
        return;
    }
    const ImageRef size = smallerOf(input.size(), output.size());
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            output[ImageRef(x, y)] = static_cast<T>(std::abs(input[ImageRef(x, y)]));
}
// The template body is visible in this source file only, so each element type used elsewhere needs
// its own instantiation here.
template void absImageParallel<short>(const CVD::SubImage<short>&, CVD::SubImage<short>&, unsigned char,
                                      ThreadPool*);

// In depth mode the terms go to first and second; in colour mode they go to first and colourSums,
// and second is left alone. The box, outlier counts, brightness sums and maximum weights are
// brought up to date before the early returns, so a call may change them without adding any terms.
void accumulateNeighbourTerms(Quince* keyFrame, Quince* neighbour, bool neighbourFixed,
                              const AlignmentConfiguration& configuration, CVD::SubImage<float>& first,
                              CVD::SubImage<float>& second, CVD::SubImage<unsigned char>& outlierCounts,
                              KeyFrameImageViews& neighbourViews, BufferAllocator* allocator, unsigned char mainLevel,
                              IntegerBox* neighbourBox, bool boxPass, bool brightnessStatistics,
                              WeightImagePtr* firstMaximumWeight, WeightImagePtr* secondMaximumWeight,
                              ThreadPool* pool, CVD::SubImage<ColourSum>* colourSums, double* weightSum,
                              double* differenceSum, const CVD::SubImage<unsigned short>* correctedKeyDepth,
                              const NeighbourSampling* sampling)
{
    // The stage's own references to the maximum-weight images go when it ends.
    WeightImagePtr firstMaximum = firstMaximumWeight != nullptr ? *firstMaximumWeight : nullptr;
    WeightImagePtr secondMaximum = secondMaximumWeight != nullptr ? *secondMaximumWeight : nullptr;
    const int level = configuration.endLevel;
    if (level < 1 || level > 4)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Working level outside 1 to 4", 930, std::to_string(level));
    if (keyFrame == nullptr || neighbour == nullptr || allocator == nullptr || neighbourBox == nullptr)
        GS_RAISE_INTERNAL_ERROR("Pair stage without its key frames, allocator or box", 932);
    const bool colourMode = colourSums != nullptr;
    // Stops only the accumulation and the normal test: the warp, the masking and the requested
    // statistics still run.
    const bool accumulationOff = configuration.skipResidualAnalysis != 0;

    // The right factor acts first: out of the key frame's coordinates into the common ones, then
    // into the neighbour's.
    const TooN::SIM3<double> relative = neighbour->mPose * keyFrame->mInversePose;
    // At the main level the depth and normal images are fetched as level 1, whereas cameras and
    // weight images are still asked for by the working level itself. Keep the two variables apart.
    const auto levelByte = static_cast<std::uint8_t>(level == mainLevel ? 1 : level);
    const CVD::Image<unsigned short>& keyDepth = keyFrame->depthImageAtLevel(levelByte);
    const CVD::Image<unsigned short>& neighbourDepth = neighbour->depthImageAtLevel(levelByte);
    const ImageRef keySize = keyDepth.size();
    const ImageRef neighbourSize = neighbourDepth.size();
    const PairThreadCounts threads = pairThreadCounts(static_cast<long>(keySize.x) * keySize.y);
    // Colour is read on the grid of the neighbour's depth, so both images must have the same size.
    if (colourMode && neighbour->mColor.size() != neighbourSize)
        GS_RAISE_INTERNAL_ERROR("Neighbour colour image not of the neighbour's size", 940);
    if (!keyFrame->mSourceCameraHelper)
        GS_RAISE_INTERNAL_ERROR("Key frame without a camera helper", 942);

    ManagedImage<int> histogram(ImageRef(CVD::kResidualHistogramEntries, 1), allocator);
    histogram.zero();
    const BasicCamera& neighbourCamera = cameraOf(*neighbour, level);
    const std::array<float, 5> neighbourParameters = cameraParameters(neighbourCamera, neighbourSize);
    const std::array<float, 5> keyParameters = cameraParameters(cameraOf(*keyFrame, level), keySize);
    LevelUnprojectionMap rays(*keyFrame->mSourceCameraHelper, level, allocator);

    // A sampling made earlier is used only if its mode and both image sizes fit; otherwise the
    // neighbour is prepared again, without an error. The level is not compared, so the caller must
    // pass one made for the same level.
    const bool sampledBefore = sampling != nullptr && sampling->colourMode == colourMode &&
                               sampling->gradients.size() == neighbourSize && sampling->flags.size() == neighbourSize;
    // Declared outside the branch because neighbourViews refers to these images during the warp.
    // They end with this call, so the caller must not read the gradient and flag views afterwards
    // when no fitting sampling was given.
    std::optional<PreparedNeighbour> prepared;
    if (sampledBefore)
        fillNeighbourViews(neighbourViews, *neighbour, neighbourDepth, sampling->gradients, sampling->flags, level,
                           colourMode, brightnessStatistics);
    else {
        prepared.emplace(*neighbour, neighbourDepth, colourMode, allocator, pool);
        fillNeighbourViews(neighbourViews, *neighbour, neighbourDepth, prepared->gradients, prepared->flags, level,
                           colourMode, brightnessStatistics);
    }

    // A negative threshold switches the normal test off; 0 still counts as on.
    const bool normalTest = configuration.normalThreshold >= 0.0f && !accumulationOff;
    ImageRef origin(0, 0);
    ImageRef regionSize = keySize;
    // The box pass has to see the whole image because it is what finds the box. Otherwise a box
    // from (10, 20) to (50, 80) gives origin (10, 20) and size 40 x 60, and an empty box falls
    // back to the full image.
    if (!boxPass && !isEmptyBox(*neighbourBox)) {
        origin = ImageRef(neighbourBox->x0, neighbourBox->y0);
        regionSize = ImageRef(neighbourBox->x1 - neighbourBox->x0, neighbourBox->y1 - neighbourBox->y0);
    }

    KeyFrameImageSet set(allocator, keySize, colourMode, normalTest);
    set.masks.zero();
    // Every pixel starts as left out, so one that the warp does not write, for instance outside
    // the region, takes no part in the later steps.
    for (int y = 0; y < keySize.y; ++y)
        for (int x = 0; x < keySize.x; ++x)
            set.masks[ImageRef(x, y)] = TooN::makeVector<unsigned char>(1, 1);
    ManagedImage<short> residual(keySize, allocator);
    ManagedImage<short> normalised(keySize, allocator);
    ManagedImage<float> optionalWeights(keySize, allocator);
    ManagedImage<unsigned char> firstFlagComponent(keySize, allocator);
    ManagedImage<unsigned short> movedDepth(allocator);
    const CVD::Image<float>& correction = keyFrame->mPostProcessingImages.depthCorrection;
    // Corrections apply in depth mode only, and only once the correction image has the working
    // size; until then the plain key-frame depth is warped.
    const bool corrected = !colourMode && correction.size() == keySize;
    // The caller can compute the corrected depth once and pass it in for several neighbours; a
    // size that does not fit means it is computed here.
    const bool madeBefore = corrected && correctedKeyDepth != nullptr && correctedKeyDepth->size() == keySize;
    if (corrected && !madeBefore) {
        movedDepth = ManagedImage<unsigned short>(keySize, allocator);
        correctedDepth(keyDepth, correction, movedDepth);
    }

    scene_hooks::KeyFrameWarpRequest request;
    request.pose = relative;
    request.neighbour = &neighbourViews;
    request.depth = madeBefore ? *correctedKeyDepth
                               : (corrected ? SubImage<unsigned short>(movedDepth) : view(keyDepth));
    request.rays = atSize(rays.view, keySize);
    // These views stand outside the block because the request keeps their addresses, which must
    // still be valid when the warp runs.
    SubImage<NormalPixel> keyNormals, neighbourNormals;
    SubImage<Flags> keyFlags;
    if (normalTest) {
        keyNormals = view(keyFrame->normalImageAtLevel(levelByte));
        neighbourNormals = view(neighbour->normalImageAtLevel(levelByte));
        keyFlags = atSize(keyFrame->mPostProcessingImages.pixelFlags, keySize);
        request.keyNormals = &keyNormals;
        request.neighbourNormals = &neighbourNormals;
        request.keyFlags = &keyFlags;
    }
    request.neighbourCamera = &neighbourCamera;
    request.origin = origin;
    request.size = regionSize;
    request.depthMode = !colourMode;
    request.colourMode = colourMode;
    // Uses -1 whenever accumulation is off, in step with normalTest: the normal views are then not
    // set, and the warp must not be asked to test them.
    request.normalThreshold = accumulationOff ? -1.0f : configuration.normalThreshold;
    int outside = 0, rejected = 0;
    scene_hooks::warpKeyFrameToNeighbour()(request, set, outside, rejected, pool, threads.warp);

    // Only this pass writes the caller's box; a later call with boxPass off reads it as its
    // region.
    if (boxPass)
        CVD::unflaggedBoundingBox(set.flags, 1u, *neighbourBox, ImageRef(0, 0), threads.kernels, pool);
    CVD::depthDifferenceMasked(set.warpedDepth, set.depth, residual, nullptr, 0, ImageRef(0, 0), 0,
                               threads.kernels, pool);
    normaliseResiduals(configuration, set, residual, normalised, neighbourParameters[0], threads.kernels, pool);
    // Taken out as a separate image because the edge step below reads it while changing set.masks.
    CVD::extractComponent(set.masks, 0, firstFlagComponent);
    const int cutoff = residualCutoff(configuration, level);

    // Colour mode skips classification, edge marking and outlier counting, but its pixels still go
    // through the depth threshold further down.
    if (!colourMode) {
        int classified = 0;
        if (configuration.classifyDepthThreshold > 0)
            CVD::classifyResidualPixels(normalised, residual, set.masks, configuration.classifyDepthThreshold, kSkip,
                                        false, false, classified, threads.kernels, pool);
        const SubImage<unsigned char> keyEdges = atSize(keyFrame->mPostProcessingImages.depthEdgeMask, keySize);
        // A pixel on a depth edge in both key frames is left out.
        CVD::markFlagsWhereBoth(keyEdges, firstFlagComponent, set.masks, true, threads.kernels, pool);
        const SubImage<unsigned char> keyZone = atSize(keyFrame->mPostProcessingImages.depthEdgeZone, keySize);
        SubImage<unsigned char> counts = atSize(outlierCounts, keySize);
        // Has to run before the threshold: that step marks pixels beyond the same cutoff as
        // skipped, and this count is told to pass over skipped pixels.
        CVD::countNegativeOutliers(normalised, residual, set.masks, keyZone, counts, cutoff, kSkip, nullptr, 0,
                                   ImageRef(0, 0), threads.kernels, pool);
    }
    int thresholded = 0;
    // The cutoff is an int but the residuals are shorts. Without the limit a cutoff of 40000 would
    // turn into -25536 in the cast.
    CVD::thresholdResidualFlags(normalised, static_cast<short>(std::min(cutoff, 32767)), set.masks, 1, 1,
                                thresholded, threads.kernels, pool);

    // Placed after the threshold so that pixels rejected by depth do not enter the brightness
    // sums, and before the return below so that the sums are also made when accumulation is off.
    if (brightnessStatistics && !colourMode)
        brightnessSums(*keyFrame, set, keySize, allocator, histogram.data(), threads.kernels, pool, weightSum,
                       differenceSum);
    if (firstMaximum && secondMaximum)
        keepMaximumWeight(set, keySize, firstMaximum, secondMaximum);
    if (accumulationOff)
        return;

    if (!colourMode) {
        int skipped = 0;
        float rms = 0.0f;
        // Called for its count of skipped pixels; the rms is not used further. If all pixels are
        // skipped, 19200 of them at 160 x 120 for example, there is nothing to add and the sums
        // stay as they are.
        CVD::residualRms(set.masks, normalised, set.depthGradient, kSkip, 1, kNoBrightness, skipped, rms, nullptr);
        if (skipped >= keySize.x * keySize.y)
            return;
    }
    // Checked this late because only the accumulation needs the sensor properties; calls that
    // returned above work without them.
    if (!keyFrame->mSensorProperties)
        GS_RAISE_INTERNAL_ERROR("Key frame without sensor properties", 1050);
    // Most fields are views of, or pointers to, images and values local to this call, so the
    // kernels must be finished with them when they return.
    PoEstimationParameters parameters;
    parameters.warpedCoordinates = set.viewPoint;
    parameters.unprojection = request.rays;
    parameters.depthResidual = residual;
    parameters.depthGradients = set.depthGradient;
    parameters.flags = set.masks;
    parameters.confidence = SubImage<unsigned char>(set.intensity.data(), keySize, set.intensity.stride());
    parameters.keyWeight = view(keyFrame->weightImageAtLevel(level));
    parameters.keyColour = view(keyFrame->mColor);
    // The image set is created with colour only in colour mode, so the field keeps its default
    // otherwise.
    if (colourMode)
        parameters.warpedColour = set.colour;
    parameters.optionalWeights = optionalWeights;
    parameters.skipKey = kSkip;
    parameters.neighbourSize = neighbourSize;
    parameters.neighbourCamera = neighbourParameters;
    parameters.keyCamera = keyParameters;
    parameters.firstParameter = configuration.photometricWeight;
    parameters.depthRatioSwitch = configuration.depthWeighting;
    parameters.weightImageMode = configuration.weightImageMode;
    parameters.useOptionalWeights = false;
    parameters.relativePose = &relative;
    parameters.fullWeight = 255;
    parameters.keyCameraHelper = keyFrame->mSourceCameraHelper.get();
    parameters.keySensor = keyFrame->mSensorProperties.get();
    // Gives null when the neighbour has another kind of camera helper or none at all. Unlike the
    // key frame's helper this one is not checked above, so null is a regular value here.
    parameters.neighbourTarnHelper = dynamic_cast<const TarnCameraHelper*>(neighbour->mSourceCameraHelper.get());
    // A neighbour that has its own weight image goes without the depth-ratio weighting.
    parameters.depthRatioWeighting = neighbour->mPostProcessingImages.ownWeightImage ? 0 : 1;
    parameters.neighbourFixed = neighbourFixed ? 1 : 0;
    // Both kernels work only on the region chosen above and use the warp's thread count, not that
    // of the smaller image kernels. Colour mode also needs the colour offsets of both key frames.
    if (colourMode)
        accumulateColorTerms(parameters, first, *colourSums, keyFrame->mPostProcessingImages.colourOffset,
                             neighbour->mPostProcessingImages.colourOffset, neighbourFixed, threads.warp, pool,
                             regionSize, origin);
    else
        accumulateDepthTerms(parameters, first, second, threads.warp, pool, regionSize, origin);
}

} // namespace scene_optimisation
