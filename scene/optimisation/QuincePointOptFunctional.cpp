/*
 * Runs one point-optimisation pass for a single key frame and leaves the resulting depth or colour
 * corrections on that key frame. run() checks its inputs, prepares the pixel flags and scratch
 * images, lets each point neighbour add its pair terms, and then finishes in either the colour
 * branch or the depth branch. H, b, the outliers and the colour sums gather over all pairs, so
 * they are turned into corrections only after the neighbour loop. The mutex guards what several
 * items may share: the brightness equations and the smoothing workspace.
 */
#include "scene/optimisation/QuincePointOptFunctional.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/InternalError.h"
#include "core/globals/GSGlobals.h"
#include "imaging/ImageCopies.h"
#include "imaging/ManagedImage.h"
#include "imaging/PushPullFill.h"
#include "imaging/kernels/PackedTexels.h"
#include "scene/Quince.h"
#include "scene/optimisation/PoSmoothingSolver.h"
#include "scene/optimisation/PointPairStage.h"

using namespace scene_optimisation;

namespace {

using CVD::ImageRef;
using CVD::ManagedImage;
using Flags = TooN::Vector<2, unsigned char>;

// One above the smallest int and far outside the range of a short, so no stored correction can be
// mistaken for a marked pixel.
constexpr int kFillMarker = -2147483647;
constexpr std::uint8_t kFillLevels = 12;

// With a null mutex the work runs unguarded, so the caller must then be the only user of the
// shared data. The guard also unlocks when the work throws, as the bounds check in
// addBrightnessTerms can.
template <typename Work>
void underLock(std::mutex* mutex, Work&& work)
{
    if (mutex == nullptr) {
        work();
        return;
    }
    std::lock_guard lock(*mutex);
    work();
}

// Component 0: the key frame's depth-edge mask; component 1: the mask value
// at pixels without depth and their four neighbours.
void preparePixelFlags(Quince& keyFrame, const CVD::Image<unsigned short>& depth, std::uint8_t maskValue,
                       BufferAllocator* allocator)
{
    const ImageRef size = depth.size();
    ManagedImage<unsigned char> missing(size, allocator);
    ManagedImage<unsigned char> widened(size, allocator);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            missing[ImageRef(x, y)] = depth[ImageRef(x, y)] == 0 ? maskValue : 0;
    CVD::dilateValueCross(missing, widened, maskValue);
    QuincePostProcessingImages& images = keyFrame.mPostProcessingImages;
    images.pixelFlags = CVD::Image<Flags>(size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const ImageRef p(x, y);
            // Pixels beyond the edge mask get 0 instead of an out-of-range read.
            const bool onImage = images.depthEdgeMask.size().x > x && images.depthEdgeMask.size().y > y;
            images.pixelFlags[p] = TooN::makeVector<unsigned char>(onImage ? images.depthEdgeMask[p] : 0,
                                                                    widened[p] == maskValue ? maskValue : 0);
        }
}

// A larger image passes, since the loops index only pixels inside the working size; one that is
// short in either direction raises an error.
template <typename T>
void requireCovers(const CVD::Image<T>& image, ImageRef size, const char* what)
{
    if (image.size().x < size.x || image.size().y < size.y)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Key-frame image smaller than the working level", 1245, what);
}

bool neighbourHeldFixed(Quince& neighbour) { return neighbour.mFixed || neighbour.optimizationState().fixed; }

// The marked pixels of each channel take values from their surroundings
// (push-pull over the unmarked ones).
void fillMarkedCorrections(Quince& keyFrame, const CVD::SubImage<unsigned char>& fillMask, std::uint8_t maskValue)
{
    CVD::Image<TooN::Vector<3, short>>& correction = keyFrame.mPostProcessingImages.colourCorrection;
    const ImageRef size = smallerOf(correction.size(), fillMask.size());
    if (size.x <= 0 || size.y <= 0)
        return;
    CVD::Image<int> channel(size), filled(size), scratch(size);
    // One workspace serves all three channels; at 640 x 480 it holds 153600 + 64 = 153664 ints.
    std::vector<int> coarse(static_cast<std::size_t>(size.x) * size.y / 2 + 64);
    for (int c = 0; c < 3; ++c) {
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                const ImageRef p(x, y);
                // The marker replaces the old value, so a marked pixel's own correction cannot
                // feed the fill.
                channel[p] = fillMask[p] == maskValue ? kFillMarker : correction[p][c];
            }
        CVD::pushPullFill<int>(channel, kFillMarker, coarse.data(), scratch, filled, kFillLevels, false);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                const ImageRef p(x, y);
                // A pixel still holding the marker received no value and keeps its old correction;
                // without this test the clamp would store -32768 there.
                if (fillMask[p] == maskValue && filled[p] != kFillMarker)
                    correction[p][c] = static_cast<short>(std::clamp(filled[p], -32768, 32767));
            }
    }
}

} // namespace

// With offset 2 and stride 3, index 7 gives (7 - 2) * 3 = 15, while index 1 gives -3 and so -1.
// Key frames before the offset thus have no unknown, just like those without an index.
int QuincePointOptFunctional::brightnessUnknown(const Quince& quince) const
{
    const int index = quince.optimizationState().optimisationIndex;
    if (index < 0)
        return -1;
    const int unknown = (index - indexOffset) * brightnessStride;
    return unknown >= 0 ? unknown : -1;
}

void QuincePointOptFunctional::addBrightnessTerms(Quince& neighbour, double weightSum, double differenceSum)
{
    if (brightnessMatrix == nullptr || brightnessRightHandSide == nullptr)
        GS_RAISE_INTERNAL_ERROR("Brightness statistics without their normal equations", 1290);
    const int k = brightnessUnknown(*keyFrame);
    const int n = brightnessUnknown(neighbour);
    underLock(mutex, [&] {
        BrightnessMatrix& U = *brightnessMatrix;
        BrightnessVector& P = *brightnessRightHandSide;
        // The smallest of the three dimensions bounds every access below, and the check comes
        // before the first write, so a raised error leaves U and P unchanged.
        const int rows = std::min({U.num_rows(), U.num_cols(), P.size()});
        // An unknown beyond the equations would write outside them.
        if (k >= rows || n >= rows)
            GS_RAISE_INTERNAL_ERROR_DETAIL("Brightness unknown outside the normal equations", 1295,
                                           std::to_string(std::max(k, n)) + " / " + std::to_string(rows));
        // A weight sum of 4 and a difference sum of 6 add 4 to both diagonal entries, +6 to P[k],
        // -6 to P[n] and -4 to the two mixed entries, which keeps U symmetric. A side without an
        // unknown drops out, and the other side still gets its own part.
        if (k >= 0) {
            U(k, k) += weightSum;
            P[k] += differenceSum;
        }
        if (n >= 0) {
            U(n, n) += weightSum;
            P[n] -= differenceSum;
        }
        if (k >= 0 && n >= 0) {
            U(k, n) -= weightSum;
            U(n, k) -= weightSum;
        }
    });
}

void QuincePointOptFunctional::run()
{
    if (allocator == nullptr)
        GS_RAISE_INTERNAL_ERROR("Point optimisation work item without a scratch allocator", 1240);
    if (keyFrame == nullptr || configuration == nullptr || neighbourViews == nullptr)
        GS_RAISE_INTERNAL_ERROR("Point optimisation work item without key frame or configuration", 1242);
    // The main level always reads the level 1 depth: with both levels at 2 this is level 1, while
    // working level 3 under main level 2 reads level 3.
    const CVD::Image<unsigned short>& depth =
        keyFrame->depthImageAtLevel(static_cast<std::uint8_t>(workingLevel == mainLevel ? 1 : workingLevel));
    const ImageRef size = depth.size();
    ThreadPool* stepPool = parallel ? pool : nullptr;
    // Clamping comes before the narrowing cast: a setting of 0 becomes 1, and 300 becomes 8
    // instead of wrapping to 44.
    const auto threads = static_cast<unsigned char>(std::clamp(GSGlobals::instance().fusionThreadCount(), 1, 8));
    QuincePostProcessingImages& images = keyFrame->mPostProcessingImages;
    requireCovers(images.depthEdgeMask, size, "depth-edge mask");
    if (!colourMode) {
        requireCovers(images.invalidDepthMask, size, "invalid-depth mask");
        requireCovers(images.depthCorrection, size, "depth correction");
    }

    ManagedImage<float> H(size, allocator);
    ManagedImage<float> b(size, allocator);
    ManagedImage<unsigned char> outliers(size, allocator);
    ManagedImage<float> wx(size, allocator);
    ManagedImage<float> wy(size, allocator);
    // Both stay empty in depth mode and get their size only in the colour branch below.
    ManagedImage<ColourSum> sums(allocator);
    ManagedImage<unsigned char> fillMask(allocator);
    H.zero();
    if (colourMode) {
        sums = ManagedImage<ColourSum>(size, allocator);
        fillMask = ManagedImage<unsigned char>(size, allocator);
        sums.zero();
        fillMask.zero();
    } else {
        b.zero();
        images.invalidDepthMask.zero();
        outliers.zero();
    }
    preparePixelFlags(*keyFrame, depth, maskValue, allocator);

    // The corrected depth is the same for all the pairs: made once.
    ManagedImage<unsigned short> movedDepth(allocator);
    // The earlier check accepts a correction image larger than the depth, but moving the depth
    // needs exactly equal sizes. Otherwise the pair stage gets a null view.
    const bool corrected = !colourMode && configuration->endLevel == workingLevel &&
                           images.depthCorrection.size() == size;
    if (corrected) {
        movedDepth = ManagedImage<unsigned short>(size, allocator);
        correctedDepth(depth, images.depthCorrection, movedDepth);
    }
    const CVD::SubImage<unsigned short> movedView(movedDepth.data(), movedDepth.size(), movedDepth.stride());

    QuinceOptimizationState& state = keyFrame->optimizationState();
    const bool boxPass = !colourMode && passIndex == 0;
    for (std::size_t i = 0; i < state.pointNeighbours.size(); ++i) {
        Quince* neighbour = state.pointNeighbours[i];
        // Boxes and neighbours are matched by position, so the two lists must keep the same order.
        if (i >= state.neighbourBoxes.size())
            GS_RAISE_INTERNAL_ERROR("Fewer neighbour boxes than point neighbours", 1260);
        // Zeroed for every pair: the pair stage leaves them alone when too
        // few pixels are usable, and stale sums must not reach U and P.
        double weightSum = 0.0;
        double differenceSum = 0.0;
        const NeighbourSampling* sampling = nullptr;
        if (neighbourSamplings != nullptr) {
            const auto found = neighbourSamplings->find(neighbour);
            if (found != neighbourSamplings->end())
                sampling = &found->second;
        }
        accumulateNeighbourTerms(keyFrame, neighbour, neighbourHeldFixed(*neighbour), *configuration, H, b,
                                 outliers, *neighbourViews, allocator, static_cast<unsigned char>(mainLevel),
                                 &state.neighbourBoxes[i], boxPass, brightnessStatistics, &firstMaximumWeight,
                                 &secondMaximumWeight, stepPool, colourMode ? &sums : nullptr, &weightSum,
                                 &differenceSum, corrected ? &movedView : nullptr, sampling);
        // With a term list set, the sums are only stored, and neither the equations nor the mutex
        // are touched here.
        if (!colourMode && brightnessStatistics) {
            if (brightnessTerms != nullptr)
                brightnessTerms->push_back({neighbour, weightSum, differenceSum});
            else
                addBrightnessTerms(*neighbour, weightSum, differenceSum);
        }
    }

    const bool keyFixed = keyFrame->mFixed || state.fixed;
    if (colourMode) {
        // The key frame's own weights must be in H and the sums before the corrections are written
        // from them. The fill comes last because it reads those corrections and overwrites the
        // marked ones.
        addColorSelfWeights(keyFrame, H, sums, fillMask, maskValue, *configuration, threads, stepPool, size,
                            ImageRef(0, 0));
        writeColorCorrection(keyFrame, H, sums, threads, stepPool, size, ImageRef(0, 0));
        fillMarkedCorrections(*keyFrame, fillMask, maskValue);
        return;
    }
    // Outlier counts become a plain flag: 0 stays 0, while 1 or 3 gives 1.
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            images.invalidDepthMask[ImageRef(x, y)] = outliers[ImageRef(x, y)] >= 1 ? 1 : 0;
    addPointPriorWeights(keyFrame, H, b, maskValue, *configuration, keyFixed, threads, stepPool, size,
                         !images.ownWeightImage, firstMaximumWeight, secondMaximumWeight, ImageRef(0, 0));
    // Stopping here skips the update and the smoothing, but the invalid-depth mask and the
    // brightness sums have already been written.
    if (configuration->skipResidualAnalysis != 0)
        return;
    applyPointUpdate(keyFrame, H, b, threads, stepPool, size, ImageRef(0, 0));
    // The limits need an entry for every pass index used; a null pointer or a limit of 0 ends the
    // pass without smoothing.
    const int limit = iterationLimits != nullptr ? iterationLimits[passIndex] : 0;
    if (limit <= 0)
        return;
    if (smoothingSolver == nullptr)
        GS_RAISE_INTERNAL_ERROR("Smoothing asked for without a workspace", 1280);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const ImageRef p(x, y);
            // With the default weights, depth-edge pixels get 0.00001 instead of 0.0005, fifty
            // times less, so smoothing couples them only weakly to their surroundings.
            const bool edge = images.depthEdgeMask[p] == maskValue;
            wx[p] = edge ? edgeWeight : smoothnessWeight;
            wy[p] = wx[p];
        }
    // The lock is held for the whole smoothing, so items sharing this mutex and workspace smooth
    // one after another.
    underLock(mutex, [&] {
        smoothingSolver->smooth(images.depthCorrection, H, wx, wy, limit, threads, pool);
    });
}
