/*
 * Compares a combined pass over a warped view with separate computations of the same residuals,
 * normalised values, occlusion count and scale counts. For each case a seeded view is generated,
 * the expected results are computed once on the portable path, and the combined pass then runs on
 * every supported vector path over that same view. Images, histograms and floats are compared bit
 * by bit, so a change of rounding or of wrapping on any path shows up.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

#include "imaging/CpuDispatch.h"
#include "imaging/Image.h"
#include "imaging/kernels/AlignmentResiduals.h"
#include "imaging/kernels/ResidualStatistics.h"
#include "tracking/align/ResidualPasses.h"

namespace {

using PassMask = TooN::Vector<2, unsigned char>;
// The largest short, 32767, standing for "no residual" in the photometric image. The scale
// estimate receives it as well.
constexpr short kPassInvalid = 0x7FFF;
constexpr unsigned char kPassRejectKey = 1;

// A warped view with the values the passes treat specially: intensities of
// 65535 (no intensity) and 0, depths of 0, 99, 100 (the nearest used) and
// 65535, depth differences that wrap in 16 bits, and flags equal to the key
// in either channel, alone and in runs.
struct WarpedView {
    // Only sizes the images; randomise() has to run before a pass reads them.
    explicit WarpedView(CVD::ImageRef size)
        : referenceIntensity(size), keyIntensity(size), warpedDepth(size), depth(size), masks(size)
    {
    }
    // The same seed repeats the same view with a given standard library. Another library may draw
    // other values, which does no harm, as the expected results are computed from the view and not
    // stored.
    void randomise(unsigned seed)
    {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> pick(0, 99), grey(0, 65535), near(0, 3000), any(0, 65535);
        const unsigned short specialDepths[] = {0, 99, 100, 101, 65535};
        for (int y = 0; y < depth.size().y; ++y)
            for (int x = 0; x < depth.size().x; ++x) {
                const CVD::ImageRef at(x, y);
                referenceIntensity[at] = pick(rng) < 4 ? 0xFFFF : pick(rng) < 3 ? 0 : static_cast<unsigned short>(grey(rng));
                keyIntensity[at] = pick(rng) < 4 ? 0xFFFF : static_cast<unsigned short>(grey(rng));
                // One depth in ten is taken from the special list, the rest lie between 100 and
                // 3100.
                const unsigned short d = pick(rng) < 10 ? specialDepths[pick(rng) % 5]
                                                        : static_cast<unsigned short>(100 + near(rng));
                depth[at] = d;
                // Mostly a difference of -75 to 75 around the depth, and an arbitrary value in one
                // case out of twenty.
                const int step = pick(rng) < 5 ? any(rng) : static_cast<int>(d) + near(rng) / 20 - 75;
                // The cast wraps on purpose. Depth 0 with a difference of -75 is stored as 65461,
                // and subtracting in 16 bits gives -75 again.
                warpedDepth[at] = static_cast<unsigned short>(step);
                // Whole runs of rejected pixels, as outside the overlap of two views.
                const bool run = x >= 8 && x < 31 && y % 2 == 0;
                // The second channel sometimes holds 2, a flag that is set but does not equal the
                // key. A path that tested for any nonzero flag would therefore give other results.
                masks[at] = TooN::makeVector<unsigned char>(
                    pick(rng) < 15 ? kPassRejectKey : 0,
                    run || pick(rng) < 20 ? kPassRejectKey : pick(rng) < 5 ? 2 : 0);
            }
    }
    CVD::Image<unsigned short> referenceIntensity, keyIntensity, warpedDepth, depth;
    CVD::Image<PassMask> masks;
};

// Compares row by row and only the pixels of each row, so a stride wider than the image cannot
// matter. The size is taken from the first image, and the second must be at least as large.
template <typename T>
bool sameBits(const CVD::BasicImage<T>& a, const CVD::BasicImage<T>& b)
{
    for (int y = 0; y < a.size().y; ++y)
        if (std::memcmp(&a[CVD::ImageRef(0, y)], &b[CVD::ImageRef(0, y)], sizeof(T) * a.size().x) != 0)
            return false;
    return true;
}

// Stricter than ==, which takes 0.0 and -0.0 for equal, and still usable on a NaN, which == never
// finds equal to itself.
bool sameFloat(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// The one walk over the rows must give what the five serial passes it
// replaces give (residuals, normalisation, occlusion count, scale counts),
// to the bit, on every vector path: with and without the photometric term and
// the occlusion count, with weighted and plain counts on either side, with
// thresholds beyond the 16-bit range, and on rows that are not a whole number
// of vectors.
TEST(ResidualPasses, OneWalkEqualsTheSerialPassesOnEveryPath)
{
    struct Case {
        const char* name;
        CVD::ImageRef size;
        bool photometricOn;
        bool occlusionsOn;
        CVD::CountOcclusionsConfig occlusions;
    };
    CVD::CountOcclusionsConfig weighted;
    weighted.minResidual = 20;
    weighted.skipChannel0 = true;
    weighted.negate = true;
    weighted.weighted = true;
    weighted.weightNumerator = 700.0f;
    weighted.weightCap = 1.5f;
    CVD::CountOcclusionsConfig plain;
    plain.minResidual = 3;
    CVD::CountOcclusionsConfig squaredEverything = weighted;
    squaredEverything.negate = false;
    squaredEverything.squared = true;
    // Residuals are 16-bit, from -32768 to 32767, so every one of them is above this minimum, and
    // none reaches the 40000 set below.
    squaredEverything.minResidual = -40000;
    CVD::CountOcclusionsConfig none = plain;
    none.minResidual = 40000;
    // The widths vary what is left at the end of a row: 640 divides evenly by 8 and 16, 37 leaves
    // 5 pixels over, 33 leaves one, and 5 does not fill even a group of eight.
    const Case cases[] = {
        {"full level, weighted on the negative side", {640, 48}, true, true, weighted},
        {"odd width, plain count on the positive side", {37, 11}, true, true, plain},
        {"no photometric term", {45, 9}, false, true, weighted},
        {"no occlusion count", {24, 5}, true, false, plain},
        {"squared weights with every residual above the minimum", {33, 7}, true, true, squaredEverything},
        {"a minimum no residual reaches", {16, 4}, true, true, none},
        {"narrower than a vector", {5, 6}, true, true, weighted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WarpedView view(c.size);
        // Seeded by the width and not by the position in the list, so adding or moving a case
        // leaves the views of the others as they are.
        view.randomise(7u + static_cast<unsigned>(c.size.x));

        // The serial passes, on the portable path.
        CVD::Image<short> photometric(c.size), residual(c.size), normalised(c.size);
        std::array<int, CVD::kResidualHistogramEntries> histogram{};
        int occluded = -1;
        float rms = -1.0f, median = -1.0f;
        float scale = 0.0f;
        {
            // The limit holds for this block only. It has to be gone before the loop below asks
            // for the supported paths and sets its own.
            const CVD::simd::ScopedPathLimit portable(CVD::simd::Path::kPortable);
            for (int y = 0; y < c.size.y; ++y)
                for (int x = 0; x < c.size.x; ++x) {
                    const CVD::ImageRef at(x, y);
                    const unsigned short a = view.referenceIntensity[at], b = view.keyIntensity[at];
                    // The difference can leave the range of a short and then wraps: 65000 - 100 =
                    // 64900 becomes -636. The combined pass has to wrap in the same way.
                    photometric[at] = (a == 0xFFFF || b == 0xFFFF) ? kPassInvalid
                                                                   : static_cast<short>(static_cast<int>(a) - b);
                    residual[at] = static_cast<short>(static_cast<std::uint16_t>(view.warpedDepth[at] - view.depth[at]));
                }
            CVD::SubImage<short> out = normalised;
            // The order matters: the normalised image written here is an input of both the
            // occlusion count and the scale estimate.
            CVD::depthNormalisedResidual(view.depth, residual, view.masks, out, kPassRejectKey, 1, nullptr);
            if (c.occlusionsOn)
                CVD::countOcclusions(normalised, residual, view.depth, view.masks, c.occlusions, occluded, 1, nullptr);
            scale = CVD::estimateResidualScale(normalised, view.masks, kPassRejectKey, 1, kPassInvalid,
                                               histogram.data(), 6, 40, 159, 3.8f, false, &rms, &median);
        }

        for (const CVD::simd::Path path : CVD::simd::supportedPaths()) {
            SCOPED_TRACE(CVD::simd::pathName(path));
            const CVD::simd::ScopedPathLimit limit(path);
            CVD::Image<short> onePhotometric(c.size), oneResidual(c.size), oneNormalised(c.size);
            // Filled with an arbitrary value first, so a pixel that a path forgets to write, such
            // as one at the end of a row, stands out in the comparison.
            for (CVD::Image<short>* image : {&onePhotometric, &oneResidual, &oneNormalised})
                for (int y = 0; y < c.size.y; ++y)
                    for (int x = 0; x < c.size.x; ++x)
                        (*image)[CVD::ImageRef(x, y)] = -5;
            // An empty view in place of the photometric image is how the pass is told to leave
            // that term out.
            rgbdAlign::WarpedResidualImages images{view.referenceIntensity,
                                                   view.keyIntensity,
                                                   view.warpedDepth,
                                                   view.depth,
                                                   view.masks,
                                                   c.photometricOn ? CVD::SubImage<short>(onePhotometric)
                                                                   : CVD::SubImage<short>(),
                                                   oneResidual,
                                                   oneNormalised};
            std::array<int, CVD::kResidualHistogramEntries> oneHistogram;
            // Starts at -1 where the expected histogram started at 0. The pass has to clear the
            // bins itself, or each one would come out wrong.
            oneHistogram.fill(-1);
            rgbdAlign::WarpedResidualCounts counts;
            counts.histogram = oneHistogram.data();
            rgbdAlign::warpedResidualPass(images, kPassRejectKey, kPassInvalid,
                                          c.occlusionsOn ? &c.occlusions : nullptr, counts);
            if (c.photometricOn) {
                EXPECT_TRUE(sameBits(onePhotometric, photometric)) << "photometric residuals";
            }
            EXPECT_TRUE(sameBits(oneResidual, residual)) << "depth residuals";
            EXPECT_TRUE(sameBits(oneNormalised, normalised)) << "normalised residuals";
            if (c.occlusionsOn) {
                EXPECT_EQ(counts.occluded, occluded);
            }
            EXPECT_EQ(std::memcmp(oneHistogram.data(), histogram.data(), 256 * sizeof(int)), 0) << "histogram";
            float oneRms = -1.0f, oneMedian = -1.0f;
            // Takes the same constants as the scale estimate above; the two calls have to be
            // changed together. With equal counts, scale, rms and median must then agree to the
            // bit.
            const float oneScale = CVD::residualScaleOfCounts(oneHistogram.data(), counts.counted, counts.squares, 6,
                                                              40, 159, 3.8f, false, &oneRms, &oneMedian);
            EXPECT_TRUE(sameFloat(oneScale, scale)) << oneScale << " " << scale;
            EXPECT_TRUE(sameFloat(oneRms, rms)) << oneRms << " " << rms;
            EXPECT_TRUE(sameFloat(oneMedian, median)) << oneMedian << " " << median;
        }
        // Keeps the equality of the counts from being an empty 0 == 0. The bound of 1000 leaves
        // out the case whose minimum of 40000 is meant to count nothing.
        if (c.occlusionsOn && c.occlusions.minResidual < 1000) {
            EXPECT_GT(occluded, 0) << "the case counts no occlusion at all";
        }
    }
}

} // namespace
