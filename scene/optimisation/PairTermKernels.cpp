/*
 * Adds up, pixel by pixel, the weighted depth and colour terms that one neighbour contributes to a
 * key frame's estimate. The two public functions either split their region into stripes, which
 * call the same function again with one thread, or cut all images to the region and run a kernel
 * over it. Results are added to the accumulators passed in, which are not cleared here, so calls
 * for several neighbours can build up one sum.
 */
#include "scene/optimisation/PairTermKernels.h"

#include <algorithm>
#include <string>

#include "core/GSFunctional.h"
#include "core/InternalError.h"
#include "core/ThreadPool.h"
#include "imaging/ParallelFrame.h"
#include "imaging/Stripes.h"
#include "sensors/CameraGeometry.h"
#include "sensors/CameraHelper.h"
#include "scene/optimisation/OptimisationPixels.h"
#include "sensors/SensorProperties.h"

namespace scene_optimisation {
namespace {

using CVD::ImageRef;
using CVD::SubImage;
using Vec3f = TooN::Vector<3, float>;

// The factors for depth are squared before they reach the sums, so 1000 acts there as 1e6. The
// fixed colour weight is squared likewise.
constexpr float kFixedDepthFactor = 1000.0f;
constexpr float kDepthRatioFactor = 0.08643042f;
constexpr float kFixedColourWeight = 10000.0f;
constexpr float kNearRangeFraction = 0.7f;
constexpr int kSmallestSplitPixels = 1000;
constexpr int kSmallestSplitRows = 8;

// All conditions must hold. A region of 100 x 10 has exactly 1000 pixels and stays whole, while
// 101 x 10 may split. A stripe arrives with threads = 1 and so never splits again.
bool splits(unsigned char threads, const ThreadPool* pool, ImageRef region)
{
    return threads > 1 && pool != nullptr && region.x * region.y > kSmallestSplitPixels &&
           region.y >= kSmallestSplitRows;
}

void requireStripeCount(unsigned char threads)
{
    if (threads > kMostAccumulationStripes)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Too many stripes for the pair accumulation", 1140, std::to_string(threads));
}

// The part of an image inside the region (clipped to the image): a kernel
// works on the smallest extent of its views.
template <typename T>
SubImage<T> regionView(const SubImage<T>& image, ImageRef origin, ImageRef size)
{
    // An image 100 wide seen from origin 80 with size 40 gives 20 columns. An origin past the edge
    // gives a negative difference, which is raised to 0.
    const ImageRef extent(std::max(0, std::min(size.x, image.size().x - origin.x)),
                          std::max(0, std::min(size.y, image.size().y - origin.y)));
    // An image without data and a region outside the image both end as an empty view, which
    // reduces a kernel's loop to nothing.
    if (image.data() == nullptr || extent.x == 0 || extent.y == 0)
        return SubImage<T>();
    // The view points into the original memory and keeps its stride, so writing through it changes
    // the caller's image.
    return SubImage<T>(const_cast<T*>(image.data()) + static_cast<std::ptrdiff_t>(origin.y) * image.stride() +
                           origin.x,
                       extent, image.stride());
}

template <typename T>
ImageRef extentOf(ImageRef size, const SubImage<T>& view)
{
    return ImageRef(std::min(size.x, view.size().x), std::min(size.y, view.size().y));
}

// Runs `driver` once per stripe of the region, the last on this thread.
template <typename Driver, typename... Args>
void runStripes(ThreadPool& pool, unsigned char threads, ImageRef regionSize, ImageRef regionOrigin,
                Driver driver, Args&... args)
{
    const CVD::StripePlan plan(regionSize, threads);
    pool.checkOwnerThread();
    try {
        for (int i = 0; i < plan.count; ++i) {
            // Stripe rows count from the top of the region: with the region at row 40, a stripe
            // starting at row 25 of the plan begins at image row 65. Each stripe adds to its own
            // rows, which is why the accumulators need no lock.
            const ImageRef origin(regionOrigin.x, regionOrigin.y + plan.firstRowOfStripe(i));
            const ImageRef size(regionSize.x, plan.rowsOfStripe(i));
            GSFunctional* item = driver(pool, origin, size, args...);
            CVD::frame::detail::startStripeItem(pool, item, i == plan.count - 1);
        }
    } catch (...) {
        // The stripes already started still work on the caller's images, so they are drained
        // before the exception unwinds the caller.
        CVD::frame::detail::drainAfterFailure(pool);
        throw;
    }
    // Stripes on other threads may still be adding when the last one is done here; the sums are
    // complete after this wait.
    pool.waitForGroup(-1, 0);
}

// The neighbour's depth gradient per unit of normalised coordinates.
void normalisedGradient(const TarnCameraHelper* tarn, int tableLevel, float u, float v,
                        const TooN::Vector<2, short>& g, float focal, float& Gx, float& Gy)
{
    // Without a helper the focal length, in pixels per unit of normalised coordinates, converts
    // the gradient per pixel, with the same value for both axes.
    if (tarn == nullptr) {
        Gx = static_cast<float>(g[0]) * focal;
        Gy = static_cast<float>(g[1]) * focal;
        return;
    }
    const float* intrinsics = tarn->reducedIntrinsics;
    // Coordinates outside the map are pulled to its edge. Adding 0.5 before the cast then picks
    // the nearest entry, so 12.6 reads entry 13.
    const float px = std::clamp(u * intrinsics[0] + intrinsics[2], 0.0f, tarn->reducedLimits[0]);
    const float py = std::clamp(v * intrinsics[1] + intrinsics[3], 0.0f, tarn->reducedLimits[1]);
    const Vec3f& j = tarn->derivativeMaps[static_cast<std::size_t>(tableLevel)][ImageRef(
        static_cast<int>(px + 0.5f), static_cast<int>(py + 0.5f))];
    // The three stored values form a symmetric 2 x 2 matrix, with j[1] as both off-diagonal
    // entries, which multiplies the gradient.
    Gx = g[0] * j[0] + g[1] * j[1];
    Gy = g[1] * j[2] + g[0] * j[1];
}

// Picks the derivative map that matches the neighbour's image size. Without a helper or its camera
// the result is 0, and a level outside the stored maps is clamped to the nearest one.
int distortionTableLevel(const TarnCameraHelper* tarn, ImageRef neighbourSize)
{
    if (tarn == nullptr || !tarn->camera)
        return 0;
    const int level = pyramidLevelForSize(tarn->camera->size, neighbourSize);
    return std::clamp(level, 0, TarnCameraHelper::kMapLevels - 1);
}

// Each pixel gives one equation for a change of its key depth. The residual r is the predicted
// depth 1/w less the measured one, and J is how fast measured minus predicted depth changes with
// the key depth. J therefore has the opposite sign to the slope of r, and b / H is the depth step
// that brings the weighted residuals down.
void accumulateDepthTermsStripe(const SubImage<Vec3f>& warped, const SubImage<TooN::Vector<2, float>>& rays,
                                const SubImage<TooN::Vector<2, short>>& gradients, const SubImage<short>& residuals,
                                const SubImage<TooN::Vector<2, unsigned char>>& flags,
                                const TooN::SIM3<double>& relative, ImageRef neighbourSize, unsigned char skipKey,
                                float focal, SubImage<float>& H, SubImage<float>& b,
                                const TarnCameraHelper* tarn, bool depthRatioWeighting, bool neighbourFixed,
                                const SubImage<unsigned char>* confidence, const SubImage<float>* optional)
{
    if (confidence == nullptr)
        GS_RAISE_INTERNAL_ERROR("Depth terms need the confidence image", 1150);
    TooN::Matrix<3, 3, float> M;
    // Only rotation and scale are needed: the translation does not depend on the depth, so it
    // drops out of the derivative. The product is formed in double and then narrowed for the pixel
    // loop.
    const TooN::Matrix<3, 3, double> sR = relative.get_scale() * relative.get_rotation().get_matrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            M(r, c) = static_cast<float>(sR(r, c));
    // A fixed neighbour takes precedence: its factor applies even when the depth ratio weighting
    // is on.
    const float k = neighbourFixed ? kFixedDepthFactor : (depthRatioWeighting ? kDepthRatioFactor : 1.0f);
    const int tableLevel = distortionTableLevel(tarn, neighbourSize);

    // The loop runs over the pixels that all views share, so a single empty view means nothing is
    // added.
    ImageRef size = extentOf(extentOf(extentOf(warped.size(), rays), gradients), residuals);
    size = extentOf(extentOf(extentOf(extentOf(size, flags), H), b), *confidence);
    if (optional != nullptr)
        size = extentOf(size, *optional);
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x) {
            const ImageRef p(x, y);
            if (flags[p][1] == skipKey)
                continue;
            const float u = warped[p][0], v = warped[p][1], w = warped[p][2];
            const float r = residuals[p];
            const float c = static_cast<float>((*confidence)[p]) * kWeightNormalisation;
            const float o = optional != nullptr ? (*optional)[p] : 1.0f;
            // In a single term this weight cancels from b / H; it matters when terms of several
            // neighbours are summed.
            float e = o * c * k;
            if (depthRatioWeighting) {
                // The measured over the predicted depth, at most 1: a point
                // with something in front of it counts less.
                const float q = std::min(1.0f, (1.0f / w - r) * w);
                // Example: predicted depth 1000 (w = 0.001) and residual 200 give q = 0.8, so e
                // shrinks by 0.64 and E by about 0.41. A residual of -200 gives 1.2, cut to 1.
                e = q * q * c * o * k;
            }
            const float E = e * e;
            const Vec3f ray = TooN::makeVector(rays[p][0], rays[p][1], 1.0f);
            // The warped point moves by M * ray per unit of key depth, and a is the part of that
            // motion along the neighbour's viewing axis.
            const float a = M[2] * ray;
            // Quotient rule for u = X / Z with w = 1 / Z: du = (X' - u Z') / Z. The next line does
            // the same for v.
            const float du = (M[0] * ray - a * u) * w;
            const float dv = (M[1] * ray - a * v) * w;
            float Gx = 0.0f, Gy = 0.0f;
            normalisedGradient(tarn, tableLevel, u, v, gradients[p], focal, Gx, Gy);
            // The first two terms are the change in measured depth as the point slides across the
            // neighbour's image; a is the change in predicted depth.
            const float J = Gx * du + Gy * dv - a;
            H[p] += J * J * E;
            b[p] += J * r * E;
        }
    }
}

// Collects the weighted colour difference, neighbour minus key, in sums and the matching weight in
// weights, so that sums divided by weights is the mean difference at a pixel. Division is left to
// the caller, who must expect a weight of 0 where pixels were skipped.
void accumulateColorTermsStripe(const SubImage<Vec3f>& warped, const SubImage<CVD::Rgb<unsigned char>>& keyColour,
                                const SubImage<CVD::Rgb<unsigned char>>& warpedColour,
                                const SubImage<TooN::Vector<2, unsigned char>>& flags, float keyOffset,
                                float neighbourOffset, unsigned char skipKey, bool depthRatioSwitch, bool modeTwo,
                                const SensorProperties* sensor, SubImage<float>& weights, SubImage<Vec3f>& sums,
                                const SubImage<unsigned char>* confidence, float baseWeight)
{
    // Confidence in mode two replaces the fall-off with distance. In the other cases the switch
    // alone decides, and the sensor is needed just when the fall-off applies.
    const bool falloff = depthRatioSwitch && !(confidence != nullptr && modeTwo);
    if (falloff && sensor == nullptr)
        GS_RAISE_INTERNAL_ERROR("Colour terms need the key frame's sensor properties", 1160);
    const float nearRange = falloff ? kNearRangeFraction * sensor->referenceDepthMm() : 0.0f;
    ImageRef size = extentOf(extentOf(extentOf(warped.size(), keyColour), warpedColour), flags);
    size = extentOf(extentOf(size, weights), sums);
    if (confidence != nullptr)
        size = extentOf(size, *confidence);
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x) {
            const ImageRef p(x, y);
            const CVD::Rgb<unsigned char>& n = warpedColour[p];
            // A neighbour pixel with the key colour holds no colour to compare, so it adds neither
            // weight nor difference.
            if (flags[p][1] == skipKey || isKeyColour(n))
                continue;
            const float a =
                confidence != nullptr ? static_cast<float>((*confidence)[p]) * kWeightNormalisation : baseWeight;
            // Up to nearRange the factor is 1, beyond it nearRange / depth. With a reference depth
            // of 1000 the range is 700, so a point at 1400 gets f = 0.5, t = 0.25 a and a final
            // weight of 0.0625 a².
            const float f = falloff ? std::min(1.0f, nearRange * warped[p][2]) : 1.0f;
            const float t = f * f * a;
            const float t2 = t * t;
            const CVD::Rgb<unsigned char>& kc = keyColour[p];
            weights[p] += t2;
            // The float offsets are added before subtracting, so the 8-bit values cannot wrap: 100
            // + 2 against 110 + 0 gives -8.
            sums[p][0] += t2 * ((n.red + neighbourOffset) - (kc.red + keyOffset));
            sums[p][1] += t2 * ((n.green + neighbourOffset) - (kc.green + keyOffset));
            sums[p][2] += t2 * ((n.blue + neighbourOffset) - (kc.blue + keyOffset));
        }
    }
}

} // namespace

void accumulateDepthTerms(PoEstimationParameters& parameters, CVD::SubImage<float>& H, CVD::SubImage<float>& b,
                          unsigned char threads, ThreadPool* pool, CVD::ImageRef regionSize,
                          CVD::ImageRef regionOrigin)
{
    if (splits(threads, pool, regionSize)) {
        requireStripeCount(threads);
        // Every stripe uses the same origin in both accumulators, so they must agree in size
        // before any work starts.
        if (H.size() != b.size())
            GS_RAISE_INTERNAL_ERROR("Depth accumulators of different sizes", 1145);
        runStripes(*pool, threads, regionSize, regionOrigin,
                   [](ThreadPool& stripePool, ImageRef origin, ImageRef size, PoEstimationParameters& p,
                      SubImage<float>& h, SubImage<float>& g) -> GSFunctional* {
                       // The 1 passed for threads sends the nested call past the split and
                       // straight to the kernel, with the stripe as its region.
                       return newPooledDelegate(stripePool.objectPoolSet(), &accumulateDepthTerms, p, h, g,
                                                static_cast<unsigned char>(1), &stripePool, size, origin);
                   },
                   parameters, H, b);
        return;
    }
    if (parameters.relativePose == nullptr)
        GS_RAISE_INTERNAL_ERROR("Depth terms need the relative pose", 1148);
    // Whether confidence exists is judged below by the whole image, not by this view. A region
    // outside an existing image thus adds nothing, whereas an image without data raises an error
    // in the kernel.
    const SubImage<unsigned char> confidence = regionView(parameters.confidence, regionOrigin, regionSize);
    const SubImage<float> optional = regionView(parameters.optionalWeights, regionOrigin, regionSize);
    // These views share memory with H and b, so what the kernel adds arrives in the caller's
    // accumulators.
    SubImage<float> hView = regionView(H, regionOrigin, regionSize);
    SubImage<float> bView = regionView(b, regionOrigin, regionSize);
    accumulateDepthTermsStripe(
        regionView(parameters.warpedCoordinates, regionOrigin, regionSize),
        regionView(parameters.unprojection, regionOrigin, regionSize),
        regionView(parameters.depthGradients, regionOrigin, regionSize),
        regionView(parameters.depthResidual, regionOrigin, regionSize),
        regionView(parameters.flags, regionOrigin, regionSize), *parameters.relativePose, parameters.neighbourSize,
        parameters.skipKey, parameters.neighbourCamera[0], hView, bView, parameters.neighbourTarnHelper,
        parameters.depthRatioWeighting != 0, parameters.neighbourFixed != 0,
        parameters.confidence.data() != nullptr ? &confidence : nullptr,
        parameters.useOptionalWeights ? &optional : nullptr);
}

void accumulateColorTerms(PoEstimationParameters& parameters, CVD::SubImage<float>& weights,
                          CVD::SubImage<TooN::Vector<3, float>>& sums, float keyOffset, float neighbourOffset,
                          bool neighbourFixed, unsigned char threads, ThreadPool* pool, CVD::ImageRef regionSize,
                          CVD::ImageRef regionOrigin)
{
    if (splits(threads, pool, regionSize)) {
        requireStripeCount(threads);
        if (weights.size() != sums.size())
            GS_RAISE_INTERNAL_ERROR("Colour accumulators of different sizes", 1170);
        // The offsets and the fixed flag are captured by value, while the parameters and
        // accumulators are handed through by reference.
        runStripes(*pool, threads, regionSize, regionOrigin,
                   [keyOffset, neighbourOffset, neighbourFixed](
                       ThreadPool& stripePool, ImageRef origin, ImageRef size, PoEstimationParameters& p,
                       SubImage<float>& w, SubImage<Vec3f>& s) -> GSFunctional* {
                       return newPooledDelegate(stripePool.objectPoolSet(), &accumulateColorTerms, p, w, s,
                                                keyOffset, neighbourOffset, neighbourFixed,
                                                static_cast<unsigned char>(1), &stripePool, size, origin);
                   },
                   parameters, weights, sums);
        return;
    }
    // A fixed neighbour is trusted outright; otherwise its confidence counts
    // when the weight images are in use.
    const bool useConfidence = !neighbourFixed && parameters.weightImageMode > 0;
    // Squared in the kernel, the fixed weight counts 1e8 against at most 1 for an ordinary
    // neighbour. It is not read when confidence is in use.
    const float baseWeight = neighbourFixed ? kFixedColourWeight : 1.0f;
    const SubImage<unsigned char> confidence = regionView(parameters.confidence, regionOrigin, regionSize);
    SubImage<float> wView = regionView(weights, regionOrigin, regionSize);
    SubImage<Vec3f> sView = regionView(sums, regionOrigin, regionSize);
    accumulateColorTermsStripe(regionView(parameters.warpedCoordinates, regionOrigin, regionSize),
                               regionView(parameters.keyColour, regionOrigin, regionSize),
                               regionView(parameters.warpedColour, regionOrigin, regionSize),
                               regionView(parameters.flags, regionOrigin, regionSize), keyOffset, neighbourOffset,
                               parameters.skipKey, parameters.depthRatioSwitch != 0, parameters.weightImageMode == 2,
                               parameters.keySensor, wView, sView, useConfidence ? &confidence : nullptr,
                               baseWeight);
}

} // namespace scene_optimisation
