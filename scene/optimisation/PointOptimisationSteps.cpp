/*
 * Turns accumulated depth and colour terms into corrections stored with a key frame. For depth,
 * addPointPriorWeights() raises H and applyPointUpdate() then adds b / H; for colour,
 * addColorSelfWeights() settles the weights and the fill mask before writeColorCorrection() writes
 * the quotients. These four steps share one pattern: given a pool, they cut the accumulators into
 * stripes and call themselves once per stripe. Accumulators are indexed from the region's corner,
 * key-frame images from the region origin plus that index. markPostProcessingDepthEdges() fills
 * the edge zone that addColorSelfWeights() reads, so it has to run earlier.
 */
#include "scene/optimisation/PointOptimisationSteps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/InternalError.h"
#include "core/ThreadPool.h"
#include "imaging/ParallelFrame.h"
#include "scene/Quince.h"

namespace scene_optimisation {
namespace {

using CVD::ImageRef;
using CVD::SubImage;
namespace frame = CVD::frame;

// Stands in for no weight: it avoids a division by zero and lies below kWeightRatioFloor, so
// writeColorCorrection() still recognises such a pixel.
constexpr float kColourWeightFloor = 1e-6f;
constexpr float kWeightRatioFloor = 1e-5f;
constexpr float kEdgeZoneWeight = 0.001f;
constexpr float kNearRangeDepth = 1400.0f;

// The key-frame images a step reads or writes must hold the whole region:
// the steps index them without bounds checks.
template <typename T>
void requireCovers(const CVD::Image<T>& image, ImageRef origin, ImageRef size, const char* what)
{
    if (origin.x < 0 || origin.y < 0 || image.size().x < origin.x + size.x || image.size().y < origin.y + size.y)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Key-frame image does not cover the region", 560, what);
}

void requireWorkingLevel(const AlignmentConfiguration& configuration)
{
    if (configuration.endLevel < 1 || configuration.endLevel > 4)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Working level outside 1 to 4", 565, std::to_string(configuration.endLevel));
}

void requireSize(ImageRef actual, ImageRef expected, const char* what)
{
    if (actual.x != expected.x || actual.y != expected.y)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Accumulator size does not match", 570, what);
}

void requireColourStripes(unsigned char threads)
{
    if (threads > kMostColourStripes)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Too many stripes for a colour step", 575, std::to_string(threads));
}

float priorFactor(bool keyFrameFixed, bool depthRatioWeighting)
{
    if (keyFrameFixed)
        return kFixedPriorFactor;
    return depthRatioWeighting ? kDepthRatioPriorFactor : 1.0f;
}

void requireMaximumWeightSizes(const WeightImagePtr& first, const WeightImagePtr& second, ImageRef weightSize)
{
    if (first->size() != weightSize || second->size() != weightSize)
        GS_RAISE_INTERNAL_ERROR("Maximum-weight images do not match the weight image", 580);
}

} // namespace

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundedColourOffset(float offset) { return static_cast<int>(std::lround(offset)); }

void addPointPriorWeights(Quince* keyFrame, CVD::SubImage<float>& H, CVD::SubImage<float>& b,
                          unsigned char maskValue, const AlignmentConfiguration& configuration, bool keyFrameFixed,
                          unsigned char threads, ThreadPool* pool, CVD::ImageRef regionSize, bool depthRatioWeighting,
                          WeightImagePtr firstMaximumWeight, WeightImagePtr secondMaximumWeight,
                          CVD::ImageRef regionOrigin)
{
    requireWorkingLevel(configuration);
    if (CVD::runsInParallel(threads, pool)) {
        // H and b are cut along with the region, so their sizes must match it exactly here; the
        // serial path below settles for the common size.
        requireSize(H.size(), regionSize, "H");
        requireSize(b.size(), H.size(), "b");
        // Each stripe calls this method again as a single part, which takes the serial path, with
        // the origin moved down to the stripe's first row. The key frame and the maximum-weight
        // images are shared, but the stripes write separate rows of them.
        frame::runInStripes(&addPointPriorWeights, threads, *pool, keyFrame, frame::cut(H), frame::cut(b), maskValue,
                            configuration, keyFrameFixed, frame::onePart, pool, regionSize, depthRatioWeighting,
                            firstMaximumWeight, secondMaximumWeight, frame::stripeOffset(regionOrigin));
        return;
    }
    if (configuration.weightImageMode < 1)
        GS_RAISE_INTERNAL_ERROR("The point prior needs the weight images", 590);
    const int level = configuration.endLevel;
    const CVD::Image<unsigned char>& weight = keyFrame->weightImageAtLevel(level);
    const CVD::Image<unsigned short>& depth = keyFrame->depthImageAtLevel(static_cast<std::uint8_t>(level));
    CVD::Image<unsigned char>& invalid = keyFrame->mPostProcessingImages.invalidDepthMask;
    const bool trackMaximum = firstMaximumWeight && secondMaximumWeight;
    if (trackMaximum)
        requireMaximumWeightSizes(firstMaximumWeight, secondMaximumWeight, weight.size());
    const ImageRef size = smallerOf(regionSize, smallerOf(H.size(), b.size()));
    requireCovers(weight, regionOrigin, size, "weight");
    requireCovers(depth, regionOrigin, size, "depth");
    requireCovers(invalid, regionOrigin, size, "invalid-depth mask");

    const float k = priorFactor(keyFrameFixed, depthRatioWeighting);
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x) {
            const ImageRef p(x, y);
            const ImageRef kp = regionOrigin + p;
            const float w = static_cast<float>(weight[kp]) * kWeightNormalisation;
            // Taken before the depth test, so pixels without depth count towards the maximum too.
            if (trackMaximum)
                (*firstMaximumWeight)[kp] = std::max((*firstMaximumWeight)[kp], w);
            if (depth[kp] == 0) {
                // The mask is set here and not cleared: a pixel with depth keeps the value it had.
                invalid[kp] = maskValue;
                continue;
            }
            // Only pixels some neighbour spoke about get a prior: elsewhere
            // there is no update to hold back.
            if (H[p] > kEvidenceThreshold || std::abs(b[p]) > kEvidenceThreshold) {
                const float kw = k * w;
                // The prior pulls the step towards 0, so it adds to H and leaves b alone. With b =
                // 6, H = 2 and kw = 2, H becomes 6 and the step b / H falls from 3 to 1.
                H[p] += kw * kw;
            }
        }
    }
}

void applyPointUpdate(Quince* keyFrame, const CVD::SubImage<float>& H, const CVD::SubImage<float>& b,
                      unsigned char threads, ThreadPool* pool, CVD::ImageRef regionSize, CVD::ImageRef regionOrigin)
{
    if (CVD::runsInParallel(threads, pool)) {
        requireSize(H.size(), regionSize, "H");
        requireSize(b.size(), H.size(), "b");
        frame::runInStripes(&applyPointUpdate, threads, *pool, keyFrame, frame::cut(H), frame::cut(b),
                            frame::onePart, pool, regionSize, frame::stripeOffset(regionOrigin));
        return;
    }
    CVD::Image<float>& correction = keyFrame->mPostProcessingImages.depthCorrection;
    const ImageRef size = smallerOf(regionSize, smallerOf(H.size(), b.size()));
    requireCovers(correction, regionOrigin, size, "depth correction");
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const ImageRef p(x, y);
            // The threshold keeps the division away from 0 and from pixels with too little
            // evidence. The step is added to the stored correction, so running this twice on the
            // same H and b moves it twice.
            if (H[p] >= kEvidenceThreshold)
                correction[regionOrigin + p] += b[p] / H[p];
        }
}

void addColorSelfWeights(Quince* keyFrame, CVD::SubImage<float>& weights, CVD::SubImage<ColourSum>& sums,
                         CVD::SubImage<unsigned char>& fillMask, unsigned char maskValue,
                         const AlignmentConfiguration& configuration, unsigned char threads, ThreadPool* pool,
                         CVD::ImageRef regionSize, CVD::ImageRef regionOrigin)
{
    requireWorkingLevel(configuration);
    if (CVD::runsInParallel(threads, pool)) {
        requireColourStripes(threads);
        requireSize(weights.size(), regionSize, "colour weights");
        requireSize(sums.size(), weights.size(), "colour sums");
        frame::runInStripes(&addColorSelfWeights, threads, *pool, keyFrame, frame::cut(weights), frame::cut(sums),
                            frame::cut(fillMask), maskValue, configuration, frame::onePart, pool, regionSize,
                            frame::stripeOffset(regionOrigin));
        return;
    }
    if (configuration.endLevel != 1)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Colour levelling runs at level 1 only", 600,
                                       std::to_string(configuration.endLevel));
    const QuincePostProcessingImages& images = keyFrame->mPostProcessingImages;
    const CVD::Image<unsigned short>& depth = keyFrame->depthImageAtLevel(1);
    const ImageRef size = smallerOf(regionSize, smallerOf(weights.size(), smallerOf(sums.size(), fillMask.size())));
    const bool useWeightImage = configuration.weightImageMode >= 1;
    requireCovers(depth, regionOrigin, size, "depth");
    requireCovers(keyFrame->mColor, regionOrigin, size, "colour");
    requireCovers(images.depthEdgeZone, regionOrigin, size, "depth-edge zone");
    if (useWeightImage)
        requireCovers(images.colourLevellingWeight, regionOrigin, size, "colour levelling weight");
    const bool nearRangeFalloff = configuration.depthWeighting != 0 && configuration.weightImageMode != 2;

    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x) {
            const ImageRef p(x, y);
            const ImageRef kp = regionOrigin + p;
            float& W = weights[p];
            const float v =
                useWeightImage ? static_cast<float>(images.colourLevellingWeight[kp]) * kWeightNormalisation : 1.0f;
            const bool keyed = isKeyColour(keyFrame->mColor[kp]);
            // W still holds what was accumulated before this step. An edge-zone pixel is singled
            // out only when that exceeds 0.001; with less it goes through the ordinary tests
            // below.
            const bool nearEdge = images.depthEdgeZone[kp] == maskValue && W > kEdgeZoneWeight;
            const float d = depth[kp];
            // Depth is a whole number, so this catches 0 and 1. W gets the floor instead of 0 so
            // that the later quotient is 0 / 1e-6 = 0, which leaves the plain offset unless the
            // pixel is key-coloured.
            if (d <= 1.0f) {
                W = kColourWeightFloor;
                sums[p] = TooN::Zeros;
                fillMask[p] = keyed || nearEdge ? 0 : maskValue;
                continue;
            }
            // Such pixels keep their accumulated W and sums and add no weight of their own, so
            // their quotient is not damped.
            if (keyed || nearEdge) {
                fillMask[p] = 0;
                continue;
            }
            // Beyond 1400 the pixel's own weight falls with the fourth power of the depth: d =
            // 2800 gives k = 0.5, root = 0.25 v and, for v = 1, s = 0.0625.
            const float k = nearRangeFalloff ? std::min(1.0f, kNearRangeDepth / d) : 1.0f;
            const float root = k * k * v;
            const float s = root * root;
            // Drops evidence that is negligible beside the pixel's own weight. For s = 1, W =
            // 0.000005 is reset and marked for filling, while W = 0.01 stays. The floor added to s
            // prevents a division by 0.
            if (W < kColourWeightFloor || W / (s + kColourWeightFloor) < kWeightRatioFloor) {
                W = kColourWeightFloor;
                sums[p] = TooN::Zeros;
                fillMask[p] = maskValue;
            } else {
                // Raising W without touching the sums draws the quotient towards 0: a sum of 10
                // with W = 1 gives 10, but 5 once s = 1 is added.
                W += s;
                fillMask[p] = 0;
            }
        }
    }
}

void writeColorCorrection(Quince* keyFrame, const CVD::SubImage<float>& weights,
                          const CVD::SubImage<ColourSum>& sums, unsigned char threads, ThreadPool* pool,
                          CVD::ImageRef regionSize, CVD::ImageRef regionOrigin)
{
    if (CVD::runsInParallel(threads, pool)) {
        requireColourStripes(threads);
        requireSize(sums.size(), weights.size(), "colour sums");
        frame::runInStripes(&writeColorCorrection, threads, *pool, keyFrame, frame::cut(weights), frame::cut(sums),
                            frame::onePart, pool, regionSize, frame::stripeOffset(regionOrigin));
        return;
    }
    CVD::Image<TooN::Vector<3, short>>& correction = keyFrame->mPostProcessingImages.colourCorrection;
    const ImageRef size = smallerOf(regionSize, smallerOf(weights.size(), sums.size()));
    requireCovers(correction, regionOrigin, size, "colour correction");
    requireCovers(keyFrame->mColor, regionOrigin, size, "colour");
    // Rounded before it is added, so the sum with the truncated quotient is a whole number and the
    // final cast drops no fraction.
    const double offset = roundedColourOffset(keyFrame->mPostProcessingImages.colourOffset);
    constexpr double kLowest = std::numeric_limits<short>::min();
    constexpr double kHighest = std::numeric_limits<short>::max();
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x) {
            const ImageRef p(x, y);
            const ImageRef kp = regionOrigin + p;
            const float W = weights[p];
            TooN::Vector<3, short>& out = correction[kp];
            if (isKeyColour(keyFrame->mColor[kp]) && W < kWeightRatioFloor) {
                out = TooN::Zeros;
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                // Truncation goes towards 0: an offset of 5 and a quotient of -2.7 give 3. With W
                // = 0 and a non-zero sum the quotient is infinite and ends at a limit of the short
                // range.
                const float quotient = sums[p][c] / W;
                // A float outside the short range has no defined conversion:
                // clamp; a quotient without value (0 / 0) adds nothing.
                const double value = std::isnan(quotient) ? offset : offset + std::trunc(quotient);
                out[c] = static_cast<short>(std::clamp(value, kLowest, kHighest));
            }
        }
    }
}

constexpr float kPostProcessingDepthEdgeJump = 0.03f;

// The zone is marked with 1 and addColorSelfWeights() compares it with its maskValue, so the two
// must agree. Both images are replaced, so earlier marks are lost.
void markPostProcessingDepthEdges(Quince& q)
{
    const ImageRef size = q.mDepth.size();
    QuincePostProcessingImages& images = q.mPostProcessingImages;
    images.depthEdgeMask = CVD::Image<unsigned char>(size, 0);
    images.depthEdgeZone = CVD::Image<unsigned char>(size, 0);
    for (int y = 0; y + 1 < size.y; ++y)
        for (int x = 0; x + 1 < size.x; ++x) {
            const float d = q.mDepth[ImageRef(x, y)];
            // The limit is relative to the depth: at 1000 a step must exceed about 30. At depth 0
            // it is 0.03, so the border to a pixel with a depth of 1 or more is an edge.
            for (const ImageRef n : {ImageRef(x + 1, y), ImageRef(x, y + 1)})
                if (std::abs(q.mDepth[n] - d) > kPostProcessingDepthEdgeJump * std::max(d, 1.0f)) {
                    images.depthEdgeMask[ImageRef(x, y)] = 1;
                    images.depthEdgeMask[n] = 1;
                }
        }
    // Needs the finished mask, hence a second pass. It widens the mask by one pixel up, down, left
    // and right; the outermost rows and columns of the zone stay 0.
    for (int y = 1; y + 1 < size.y; ++y)
        for (int x = 1; x + 1 < size.x; ++x)
            for (const ImageRef n : {ImageRef(x, y), ImageRef(x - 1, y), ImageRef(x + 1, y), ImageRef(x, y - 1),
                                     ImageRef(x, y + 1)})
                if (images.depthEdgeMask[n] == 1)
                    images.depthEdgeZone[ImageRef(x, y)] = 1;
}

} // namespace scene_optimisation
