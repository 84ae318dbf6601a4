/*
 * Rates how well a depth frame constrains the camera's motion and fills the frame's statistics on
 * the way. preprocessDepthFrame copies the intensity, equalises it if needed, builds a depth
 * pyramid and runs analysePass on a coarse and a finer level, whose two scores blendAnalysisScores
 * merges. A pass prepares points, gradients and exclusion flags, accumulates a matrix from them
 * and scores its smallest singular value, so a high score means a weakly constrained frame.
 * Working images live in two thread-local sets, one per pass. The grey copy lies in the first set
 * but is read by both passes, so a pass must not write to it.
 */
#include "tracking/engine/DepthPreprocessing.h"

#include <TooN/GR_SVD.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/InternalError.h"
#include "imaging/DepthHoleFilling.h"
#include "imaging/HalfSampling.h"
#include "imaging/Histograms.h"
#include "imaging/SerialPixelOperations.h"
#include "imaging/kernels/DepthEdges.h"
#include "imaging/kernels/PackedTexels.h"
#include "imaging/kernels/PatchTransforms.h"
#include "imaging/kernels/WarpValidity.h"
#include "sensors/CameraGeometry.h"
#include "sensors/CameraHelper.h"
#include "tracking/align/AlignmentMath.h"
#include "tracking/align/CentralEstimation.h"

namespace {

namespace lines = depth_preprocessing_lines;
using Flags = TooN::Vector<2, unsigned char>;
using Gradient = TooN::Vector<2, short>;

// Equalised values end at 255, so they can never be mistaken for this marker.
constexpr unsigned short kNoIntensity = 0xFFFF;

// Working images of one thread, kept between frames so that the per-frame
// step allocates nothing once the sizes have settled.
struct Scratch {
    // Filled in the first pass's set only; the second pass reads it from there.
    CVD::Image<unsigned short> grey;
    // A step reads the image written by the step before it, so they cannot share one image. The
    // array also limits a pass to ten halvings.
    std::array<CVD::Image<unsigned short>, 10> greyHalvings;  // one per halving step
    CVD::Image<TooN::Vector<3, float>> points;
    CVD::Image<Gradient> depthGradients;
    CVD::Image<Gradient> greyGradients;
    CVD::Image<short> residual;
    CVD::Image<Flags> rawFlags;
    CVD::Image<Flags> flags;
    CVD::Image<float> inverse;
    CVD::Image<unsigned char> invalid;
    CVD::Image<unsigned char> edges;
    CVD::Image<unsigned char> edgesDilated;
    CVD::Image<unsigned char> unusedBytes;
    CVD::Image<float> unusedFloats;
    CVD::Image<TooN::Vector<2, float>> map;
    CVD::Image<Flags> maskScratch;
    // Holds 16 floats per pixel of the analysis level, handed to the estimation as its row buffer.
    std::vector<float> rows;
};

// Gives a view of the image, resizing it only when the size differs. Old contents remain when it
// does not, so callers must clear or fully overwrite the view. A later resize of the same image
// leaves earlier views dangling.
template <typename T>
CVD::SubImage<T> sized(CVD::Image<T>& image, CVD::ImageRef size)
{
    if (image.size() != size)
        image.resize(size);
    return CVD::SubImage<T>(image.data(), size, image.stride());
}

// Copies the top left part that both images have. It goes row by row because the strides may
// differ; pixels of the target outside the overlap keep their value.
template <typename T>
void copyOverlap(const CVD::SubImage<T>& from, CVD::SubImage<T>& to)
{
    const int w = std::min(from.size().x, to.size().x);
    const int h = std::min(from.size().y, to.size().y);
    for (int y = 0; y < h; ++y)
        std::copy_n(&from[CVD::ImageRef(0, y)], w, &to[CVD::ImageRef(0, y)]);
}

// Tells whether the pyramid can be reused: it must contain the level, and its full size shifted
// down must give the wanted size. A 640 x 480 pyramid fits a 320 x 240 image at level 1, but not
// at level 2.
bool isAllocatedFor(const SimpleImagePyramid<unsigned short>& pyramid, int level, CVD::ImageRef size)
{
    if (pyramid.data() == nullptr || pyramid.size().x <= 0 || pyramid.size().y <= 0)
        return false;
    if (level < pyramid.firstLevel() || level > pyramid.lastLevel() || level >= 10)
        return false;
    return CVD::ImageRef(pyramid.size().x >> level, pyramid.size().y >> level) == size;
}

// Stretches the grey values over 0 .. 255 by their cumulative histogram;
// pixels without intensity keep their marker.
void equaliseGrey(CVD::SubImage<unsigned short>& grey)
{
    std::array<std::int32_t, CVD::kHistogramBins> bins{};
    CVD::buildDepthHistogram(grey, kNoIntensity, bins.data(), 1, nullptr);
    std::int64_t running = 0;
    std::array<std::int64_t, CVD::kHistogramBins> cumulative{};
    std::int64_t first = 0;
    for (int i = 0; i < CVD::kHistogramBins; ++i) {
        running += bins[i];
        cumulative[i] = running;
        // Remembers the count of the darkest occupied bin. Subtracting it below sends that bin to
        // 0 and the brightest one to 255.
        if (first == 0 && running > 0)
            first = running;
    }
    const std::int64_t last = running;
    // Holds for an image without any intensity and for one with a single grey value. Both would
    // divide by zero below, so the image stays unchanged.
    if (last == first)
        return;
    for (int y = 0; y < grey.size().y; ++y)
        for (int x = 0; x < grey.size().x; ++x) {
            unsigned short& v = grey[CVD::ImageRef(x, y)];
            if (v == kNoIntensity)
                continue;
            // With cumulative counts of 10, 30 and 50, the three grey values become 0, 128 and
            // 255. The added 0.5 rounds to nearest, and the cap on the next statement brings 255.5
            // back to 255.
            const double mapped = static_cast<double>(cumulative[std::min<int>(v, 255)] - first) * 255.0 /
                                      static_cast<double>(last - first) +
                                  0.5;
            v = static_cast<unsigned short>(std::min(255.0, mapped));
        }
}

// A small deviation counts as flat, and preprocessDepthFrame then leaves the grey values as they
// are.
bool isHistogramFlat(const CVD::SubImage<unsigned short>& grey)
{
    std::array<std::int32_t, CVD::kHistogramBins> bins{};
    CVD::buildDepthHistogram(grey, kNoIntensity, bins.data(), 1, nullptr);
    return CVD::histogramCdfDeviation(bins.data(), CVD::kHistogramBins) < 0.11f;
}

// Copies the depth in at `level` and fills the coarser levels from it; finer levels are not
// touched. A pyramid that already has the right shape keeps its memory.
void buildDepthPyramid(const CVD::SubImage<unsigned short>& depth, int level,
                       SimpleImagePyramid<unsigned short>& pyramid, ThreadPool* /*pool*/)
{
    // The full size is shifted up from the depth's own, so that the image at `level` comes out
    // exactly as large as the depth.
    if (!isAllocatedFor(pyramid, level, depth.size()))
        pyramid.allocate(CVD::ImageRef(depth.size().x << level, depth.size().y << level), level);
    CVD::SubImage<unsigned short>& base = pyramid.getImageAtLevel(level);
    copyOverlap(depth, base);
    // Runs until a level has fewer than 20 pixels, so the pyramid must reach down that far. That
    // last level is cleared but not filled.
    for (int l = level + 1;; ++l) {
        CVD::SubImage<unsigned short>& current = pyramid.getImageAtLevel(l);
        current.zero();
        const int pixels = current.size().x * current.size().y;
        if (pixels < 20)
            break;
        const CVD::SubImage<unsigned short>& finer = pyramid.getImageAtLevel(l - 1);
        // Larger levels use the strict average, in which one missing reading empties the output
        // pixel. From 320 x 240 this covers 160 x 120 and 80 x 60, while 40 x 30 with its 1200
        // pixels takes the branch below.
        if (pixels > 3000) {
            halfSampleStrict(finer, 0, 0, current);
            continue;
        }
        // The tolerated jump grows as the image shrinks, since neighbouring pixels then lie
        // further apart on the surface: 0.02 for a finer image 320 wide, 0.08 for one 80 wide.
        const float jump = 0.02f * 320.0f / static_cast<float>(std::max(finer.size().x, finer.size().y));
        const CVD::ClampedDiscontinuityParams params{1000.0f, jump, 25.0f, 150.0f};
        // At most 12000 pixels: handing stripes of them to workers took longer
        // than halving them here, and the stripes give the serial result.
        CVD::halfSampleDiscontinuityClamped(finer, params, 0, current, CVD::ImageRef(0, 0), 1, nullptr);
    }
}

// Exclusion flags of one analysis level: component 1 = no depth (dilated by
// a cross) or depth edge, component 0 = depth edge.
void buildFlags(const CVD::SubImage<unsigned short>& depth, Scratch& s, CVD::SubImage<Flags>& flags)
{
    const CVD::ImageRef size = depth.size();
    CVD::SubImage<Flags> raw = sized(s.rawFlags, size);
    raw.zero();
    CVD::markPixelsWithDepth(depth, 0, raw, 0, 1);
    // Copied before the dilation, so that the edge search masks just the pixels marked themselves
    // and not their neighbours.
    CVD::SubImage<unsigned char> invalid = sized(s.invalid, size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            invalid[CVD::ImageRef(x, y)] = raw[CVD::ImageRef(x, y)][1];
    CVD::dilateFlagComponentCross(raw, flags, 1, 1);
    // The flags are both source and target here. Images of three pixels or fewer on a side skip
    // this step.
    if (size.x > 3 && size.y > 3)
        CVD::orInnerFlagsIntoBorder(flags, flags);
    CVD::SubImage<float> inverse = sized(s.inverse, size);
    CVD::depthToInverseDepth(depth, inverse, 1000.0f, 1, nullptr);
    CVD::SubImage<unsigned char> edges = sized(s.edges, size);
    edges.zero();
    // The threshold rises as the level gets coarser: 0.06 at a width of 80 and 0.24 at 20. An
    // image too small for the search keeps the cleared edges.
    if (size.x >= 2 && size.y >= 2)
        CVD::markDepthEdgesMasked(inverse, depth, invalid, 1, 0.015f * 320.0f / static_cast<float>(size.x), 40, 500,
                                  edges, false);
    const CVD::SubImage<unsigned char>* edgeSource = &edges;
    CVD::SubImage<unsigned char> dilated;
    // A level of 80 x 60 has 4800 pixels and gets its edges widened; one of 20 x 15 has 300, where
    // a single pixel already covers much of the view, and uses them as found.
    if (size.x * size.y > 4000) {
        dilated = sized(s.edgesDilated, size);
        CVD::dilateValueCross(edges, dilated, 1);
        edgeSource = &dilated;
    }
    // Component 0 is overwritten at every pixel, so nothing from an earlier frame stays in it.
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            flags[CVD::ImageRef(x, y)][0] = (*edgeSource)[CVD::ImageRef(x, y)];
}

// ORs the caller's exclusion mask, vote-halved down to the analysis level.
void applyMask(const CVD::SubImage<Flags>& mask, int maskLevel, int level, Scratch& s, CVD::SubImage<Flags>& flags)
{
    // A mask can be halved but not enlarged, so its level may not exceed that of the analysis.
    if (maskLevel > level)
        GS_RAISE_INTERNAL_ERROR("Exclusion mask finer than its analysis level", lines::kMaskLevel);
    const CVD::SubImage<Flags>* source = &mask;
    CVD::SubImage<Flags> halved;
    if (maskLevel < level) {
        CVD::SubImage<Flags> scratch = sized(s.maskScratch, mask.size());
        scratch.zero();
        CVD::ImageRef size = mask.size();
        // A mask of 320 x 240 at level 1 takes two steps to level 3: 160 x 120, then 80 x 60. The
        // first step reads the caller's mask and the later ones work in place in the scratch
        // image, leaving the caller's mask unchanged.
        for (int step = 0; step < level - maskLevel; ++step) {
            size = CVD::ImageRef(size.x / 2, size.y / 2);
            CVD::SubImage<Flags> out = scratch.sub_image(CVD::ImageRef(0, 0), size);
            if (step == 0)
                halfSampleFlagVote(mask, 1, out);
            else
                halfSampleFlagVote(scratch.sub_image(CVD::ImageRef(0, 0), CVD::ImageRef(size.x * 2, size.y * 2)), 1,
                                   out);
        }
        halved = scratch.sub_image(CVD::ImageRef(0, 0), size);
        source = &halved;
    }
    // Halving drops odd rows and columns, so the two sizes can differ slightly; flags beyond the
    // mask keep their value.
    const int w = std::min(source->size().x, flags.size().x);
    const int h = std::min(source->size().y, flags.size().y);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Flags& f = flags[CVD::ImageRef(x, y)];
            const Flags& m = (*source)[CVD::ImageRef(x, y)];
            f[0] |= m[0];
            f[1] |= m[1];
        }
}

struct PassResult {
    float value;
    float meanIntensity;
};

// Scores one analysis level. inputLevel is the level of `grey`, and target selects the level to
// analyse: if that is 3 for a 640 x 480 camera, the pass works on 80 x 60.
PassResult analysePass(const CVD::SubImage<unsigned short>& grey, int inputLevel, CVD::ImageRef target, Scratch& s,
                       const DepthPreprocessingParams& params, const BasicCameraHelper& helper, int parameterCount,
                       ThreadPool* pool, std::uint8_t parts, const SensorProperties* sensor,
                       const CVD::SubImage<Flags>* mask, int maskLevel,
                       const SimpleImagePyramid<unsigned short>& depthPyramid)
{
    const BasicCamera& camera = *helper.camera;
    const int level = pyramidLevelForSize(camera.size, target);
    const CVD::ImageRef size(camera.size.x >> level, camera.size.y >> level);

    // Intensity of the level, halved from the equalised copy (which stays as
    // it is for the other pass).
    CVD::SubImage<unsigned short> greyLevel;
    if (level <= inputLevel) {
        greyLevel = grey;
    } else {
        CVD::SubImage<unsigned short> from = grey;
        for (int step = 0; step < level - inputLevel; ++step) {
            CVD::SubImage<unsigned short> to = sized(s.greyHalvings[static_cast<std::size_t>(step)],
                                                     CVD::ImageRef(from.size().x / 2, from.size().y / 2));
            CVD::halfSampleDepth(from, kNoIntensity, 9999999, to);
            from = to;
        }
        greyLevel = from;
    }
    if (greyLevel.size().x * greyLevel.size().y < 10)
        GS_RAISE_INTERNAL_ERROR("Intensity analysis level too small", lines::kTinyIntensityLevel);

    // 32 bits are enough at these sizes: 4800 pixels of at most 65534 add up to about 315 million.
    std::int32_t sum = 0;
    std::int32_t count = 0;
    for (int y = 0; y < greyLevel.size().y; ++y)
        for (int x = 0; x < greyLevel.size().x; ++x) {
            const unsigned short v = greyLevel[CVD::ImageRef(x, y)];
            if (v != kNoIntensity) {
                sum += v;
                ++count;
            }
        }
    const float meanIntensity = count > 0 ? static_cast<float>(sum) / static_cast<float>(count) : 0.0f;

    const CVD::SubImage<unsigned short>& depth = depthPyramid.getImageAtLevel(level);
    CVD::SubImage<TooN::Vector<2, float>> map;
    // A cached map is used in place and still belongs to the helper, so it must only be read. The
    // const_cast is there because the view takes a non-const pointer.
    if (helper.hasLevelMap(level)) {
        const CVD::Image<TooN::Vector<2, float>>& cached = helper.unprojectionMap(level);
        map = CVD::SubImage<TooN::Vector<2, float>>(const_cast<TooN::Vector<2, float>*>(cached.data()),
                                                    cached.size(), cached.stride());
    } else {
        map = sized(s.map, size);
        helper.fillLevelNormalisedCoordinates(level, map);
    }

    CVD::SubImage<TooN::Vector<3, float>> points = sized(s.points, size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const CVD::ImageRef p(x, y);
            const unsigned short d = depth[p];
            // The third component is the inverse depth, for example 0.0005 for a reading of 2000.
            // A real reading gives at most 1, so the huge value for missing depth stands apart.
            points[p] = TooN::makeVector(map[p][0], map[p][1], d == 0 ? 10000000.0f : 1.0f / static_cast<float>(d));
        }

    CVD::SubImage<Gradient> depthGradients = sized(s.depthGradients, size);
    CVD::SubImage<Gradient> greyGradients = sized(s.greyGradients, size);
    CVD::computeCentralDepthDifferences(depth, depthGradients);
    CVD::computeCentralDepthDifferences(greyLevel, greyGradients);
    // A central difference spans two pixels, so halving it gives the change per pixel. The shift
    // rounds down: 3 becomes 1 and -3 becomes -2.
    for (CVD::SubImage<Gradient>* g : {&depthGradients, &greyGradients})
        for (int y = 0; y < g->size().y; ++y)
            for (int x = 0; x < g->size().x; ++x) {
                Gradient& v = (*g)[CVD::ImageRef(x, y)];
                v[0] = static_cast<short>(v[0] >> 1);
                v[1] = static_cast<short>(v[1] >> 1);
            }

    CVD::SubImage<Flags> flags = sized(s.flags, size);
    buildFlags(depth, s, flags);
    if (mask != nullptr && maskLevel >= 0)
        applyMask(*mask, maskLevel, level, s, flags);
    // Has to come after the missing depth, the edges and the caller's mask have all been entered,
    // so that the merge covers all of them.
    CVD::mergeFlagComponents(flags, 1, nullptr);
    CVD::SubImage<short> residual = sized(s.residual, size);
    // Both residuals share this zero image and the pose is the identity: the pass measures how
    // strongly the frame constrains a motion and does not estimate one.
    residual.zero();

    const TooN::Vector<4, float> intrinsics = camera.intrinsicsAtLevel(static_cast<std::uint8_t>(level));
    s.rows.resize(static_cast<std::size_t>(size.x) * size.y * 16);
    rgbdAlign::helpers::CentralEstimationParameters p;
    p.points = points;
    p.photometricResidual = residual;
    p.geometricResidual = residual;
    p.intensityGradient = greyGradients;
    p.depthGradient = depthGradients;
    p.flags = flags;
    // Both weight planes share one image, and neither it nor the edge weights are filled here;
    // they just give the parameters images of the right size.
    p.weightA = sized(s.unusedBytes, size);
    p.weightB = p.weightA;
    p.edgeWeight = sized(s.unusedFloats, size);
    p.unprojectionMap = map;
    p.depth = depth;
    p.skipValue = 1;
    p.imageSize = size;
    for (int i = 0; i < 4; ++i)
        p.levelCamera[i] = intrinsics[i];
    p.photometricWeight = 1.3f * params.photometricScale;
    p.geometricWeight = params.geometricScale;
    const TooN::SIM3<double> identity;
    p.pose = &identity;
    p.parameterCount = parameterCount;
    p.maxPhotometricResidual = 1000;
    p.rowBuffer = s.rows.data();
    p.sensorProperties = sensor;
    // Null when the helper is of another type.
    p.distortionHelper = dynamic_cast<const TarnCameraHelper*>(&helper);

    TooN::Vector<7, double> photometricRhs = TooN::Zeros;
    TooN::Vector<28, double> photometricMatrix = TooN::Zeros;
    TooN::Vector<7, double> geometricRhs = TooN::Zeros;
    TooN::Vector<28, double> geometricMatrix = TooN::Zeros;
    double weightSum = 0.0;
    // A level of 20 x 15 runs as a single band, one of 80 x 60 as `parts` bands. A `parts` of 0
    // also gives one.
    const std::uint8_t bands = (parts > 1 && size.x * size.y > 1000) ? parts : 1;
    // The analysis levels are at most 80 x 60: every band runs here (the
    // same bands, so the same sums), as a hand-off to a worker cost more
    // than the band.
    constexpr int kBandsOnThisThread = 1;
    rgbdAlign::helpers::computeCentralEstimation(p, &photometricRhs, &photometricMatrix, &geometricRhs,
                                                 &geometricMatrix, &weightSum, bands, pool, size,
                                                 CVD::ImageRef(0, 0), false, kBandsOnThisThread);

    // The 28 packed values are one triangle of the symmetric 7 x 7 matrix. Of all the sums
    // accumulated above, the score uses just this geometric one.
    const TooN::Matrix<7, 7, double> information = rgbdAlign::expandPackedMatrix(geometricMatrix);
    double smallest = 0.0;
    if (parameterCount == 6) {
        // With six parameters the last row and column are left out, so they cannot influence the
        // smallest singular value.
        TooN::GR_SVD<6, 6, double> svd(information.slice<0, 0, 6, 6>());
        smallest = *std::min_element(&svd.get_diagonal()[0], &svd.get_diagonal()[0] + 6);
    } else if (parameterCount == 7) {
        TooN::GR_SVD<7, 7, double> svd(information);
        smallest = *std::min_element(&svd.get_diagonal()[0], &svd.get_diagonal()[0] + 7);
    } else {
        GS_RAISE_INTERNAL_ERROR("Unsupported parameter count for the frame score", lines::kSingularValueCount);
    }
    float root = static_cast<float>(std::sqrt(std::max(smallest, 0.0)));
    // The negated comparison also catches NaN. The floor keeps the division below finite when the
    // depth leaves some direction unconstrained.
    if (!(root >= 1e-8f))
        root = 1e-8f;
    // With 4800 pixels and a smallest singular value of 4, the root is 2 and the score 2400. A
    // weaker constraint raises the score.
    const float value = static_cast<float>(size.x * size.y) / root;
    return {value, meanIntensity};
}

} // namespace

// Leans to the higher score when the two disagree and to the lower when they are alike. For 3000
// and 9000 the range is 5800, the ramp values are about 0.05 and 1, and the weight of the lower
// score is about 0.003, giving roughly 8984. Two scores below 2700 both clamp to 0, so the lower
// one is returned.
float blendAnalysisScores(float coarse, float fine)
{
    const float lo = std::min(coarse, fine);
    const float hi = std::max(coarse, fine);
    // The range is at least 5800, so the division in the ramp is sound. Once the lower score
    // passes about 5346, the ramp ends at 1.59 times that score instead of at 8500.
    const float range = std::max(8500.0f, 1.59f * lo) - 2700.0f;
    const auto t = [range](float x) { return std::clamp((x - 2700.0f) / range, 0.0f, 1.0f); };
    const float w0 = 1.0f - std::abs(t(fine) - t(coarse));
    const float w = w0 * w0;
    return (1.0f - w) * hi + w * lo;
}

// Averages blocks of 2 x 2, rounding down: 1000, 1001, 1002 and 1004 give 1001. One invalid source
// is enough to write outputValue, and the return value counts those pixels. An odd last row or
// column is ignored.
int halfSampleStrict(const CVD::SubImage<unsigned short>& source, unsigned short outputValue,
                     unsigned short invalidValue, CVD::SubImage<unsigned short>& destination)
{
    const int w = std::min(source.size().x / 2, destination.size().x);
    const int h = std::min(source.size().y / 2, destination.size().y);
    int marked = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned a = source[CVD::ImageRef(2 * x, 2 * y)];
            const unsigned b = source[CVD::ImageRef(2 * x + 1, 2 * y)];
            const unsigned c = source[CVD::ImageRef(2 * x, 2 * y + 1)];
            const unsigned d = source[CVD::ImageRef(2 * x + 1, 2 * y + 1)];
            if (a == invalidValue || b == invalidValue || c == invalidValue || d == invalidValue) {
                destination[CVD::ImageRef(x, y)] = outputValue;
                ++marked;
            } else {
                destination[CVD::ImageRef(x, y)] = static_cast<unsigned short>((a + b + c + d) / 4);
            }
        }
    return marked;
}

// Reads and writes component 1 alone; component 0 of the destination keeps what it held. Two of
// four sources suffice to set the output, so a tie counts as set. Returns the number of pixels
// set.
int halfSampleFlagVote(const CVD::SubImage<Flags>& source, unsigned char value, CVD::SubImage<Flags>& destination)
{
    const int w = std::min(source.size().x / 2, destination.size().x);
    const int h = std::min(source.size().y / 2, destination.size().y);
    int set = 0;
    // Row by row, left to right: in place, every output lies at or before the
    // first of its four sources, so nothing is overwritten before it is read.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int votes = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    votes += source[CVD::ImageRef(2 * x + dx, 2 * y + dy)][1] == value ? 1 : 0;
            const bool on = votes >= 2;
            destination[CVD::ImageRef(x, y)][1] = on ? value : 0;
            set += on ? 1 : 0;
        }
    return set;
}

// The arguments are checked before stats is touched. A null intensityNotEqualised lets the
// histogram decide about equalising; a null depthPyramid makes the call use a temporary one.
void preprocessDepthFrame(const CVD::SubImage<unsigned short>& intensity, const CVD::SubImage<unsigned short>& depth,
                          float invalidDepthFraction, float meanDepth, const DepthPreprocessingParams& params,
                          const BasicCameraHelper& cameraHelper, int level, int parameterCount, ThreadPool* pool,
                          std::uint8_t parts, BufferAllocator* /*allocator*/, FrameDepthStats& stats,
                          const SensorProperties* sensorProperties, const CVD::SubImage<Flags>* mask, int maskLevel,
                          const unsigned char* intensityNotEqualised, SimpleImagePyramid<unsigned short>* depthPyramid)
{
    // A frame of 40 x 30 has 1200 pixels and is refused; 80 x 60 passes.
    if (level < 0 || depth.size().x * depth.size().y < 1500)
        GS_RAISE_INTERNAL_ERROR("Depth frame level or size out of range", lines::kLevelOrSize);
    if (parameterCount == 3)
        GS_RAISE_INTERNAL_ERROR("The frame score needs 6 or 7 parameters", lines::kParameterCount3);
    if (intensity.size() != depth.size())
        GS_RAISE_INTERNAL_ERROR("Intensity and depth sizes differ", lines::kSizeMismatch);

    stats.invalidDepthFraction = invalidDepthFraction;
    stats.meanDepth = meanDepth;
    // Pixel centres lie on whole coordinates, so the middle of 320 columns is 159.5, halfway
    // between columns 159 and 160.
    stats.centreDepth = CVD::sampleDepthBilinear(depth, 0.5f * static_cast<float>(depth.size().x) - 0.5f,
                                                 0.5f * static_cast<float>(depth.size().y) - 0.5f);

    // One set per pass, so that neither pass resizes the other's images.
    thread_local std::array<Scratch, 2> scratch;
    CVD::SubImage<unsigned short> grey = sized(scratch[0].grey, intensity.size());
    copyOverlap(intensity, grey);
    // A flag of 0 forces the equalising and any other value prevents it, whatever the histogram
    // looks like.
    const bool equalise =
        intensityNotEqualised != nullptr ? *intensityNotEqualised == 0 : !isHistogramFlat(grey);
    if (equalise)
        equaliseGrey(grey);

    SimpleImagePyramid<unsigned short> localPyramid;
    // With the caller's pyramid the memory is reused from frame to frame and the filled levels
    // remain available after the call.
    SimpleImagePyramid<unsigned short>& pyramid = depthPyramid != nullptr ? *depthPyramid : localPyramid;
    buildDepthPyramid(depth, level, pyramid, pool);

    constexpr CVD::ImageRef kTargets[2] = {CVD::ImageRef(20, 15), CVD::ImageRef(80, 60)};
    constexpr float kWeights[2] = {3.9f, 1.0f};
    float items[2] = {0.0f, 0.0f};
    for (int pass = 0; pass < 2; ++pass) {
        Scratch& passScratch = scratch[static_cast<std::size_t>(pass)];
        const PassResult result = analysePass(grey, level, kTargets[pass], passScratch, params, cameraHelper,
                                              parameterCount, pool, parts, sensorProperties, mask, maskLevel, pyramid);
        // Taken from the coarse pass, and after any equalising, so it describes the stretched grey
        // values in that case.
        if (pass == 0)
            stats.meanIntensity = result.meanIntensity;
        stats.score = result.value;
        // The coarse score is multiplied by 3.9 before the blend, which compares both scores
        // against the same fixed limits.
        items[pass] = result.value * kWeights[pass];
    }
    stats.score = blendAnalysisScores(items[0], items[1]);
}
