/*
 * Checks how error patterns measured at several distances become a per-pixel map in millimetres,
 * and how that map is added to a depth image. A set is built by appending patterns in order of
 * distance; preparing it stacks them into one image and derives disparities and a distance lookup,
 * which the map computation then reads. One pattern takes a form that shifts the sampling
 * position, several take a form that interpolates between two neighbours. The last tests cover the
 * older reference-depth maps, which are resampled to the frame size and kept between frames, and
 * the text dump of the parameters. Expected values come from constant or linear test data, so they
 * can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>

#include "core/GSException.h"
#include "core/PerThreadStackBufferAllocator.h"
#include "core/ThreadPool.h"
#include "sensors/calibration/DepthCorrectionMaps.h"
#include "sensors/calibration/DepthUndistortionMap.h"
#include "sensors/calibration/HVCalibration.h"
#include "sensors/calibration/tests/DepthTestImages.h"
#include "testsupport/LogReader.h"

using CVD::ImageRef;
using Pattern = DepthUndistortionData::Pattern;

namespace {

// Returns a pattern with the same relative error in each pixel, where 0.01 means 1 % of the depth.
// An error of 0 makes the sentinel that ends a set of several patterns.
Pattern constantPattern(double distance, double relativeError, ImageRef size = ImageRef(16, 12))
{
    Pattern p;
    p.relativeError = CVD::Image<double>(size, relativeError);
    p.distance = distance;
    return p;
}

// A set whose disparity constant at width W is 50 x 500 x W / W.
DepthUndistortionData makeSet(int calibrationWidth)
{
    DepthUndistortionData set;
    set.baseline = 50.0;
    set.focalLength = 500.0;
    set.calibrationWidth = calibrationWidth;
    // Integer arithmetic: 640 gives 480, and 641 gives 1923 / 4 = 480 as well.
    set.calibrationHeight = calibrationWidth * 3 / 4;
    return set;
}

// Random error maps and shifts, so that positions, blends and clamps all
// matter for the striped-equals-serial comparison.
DepthUndistortionData randomSet(int patternCount, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> error(-0.02, 0.02);
    DepthUndistortionData set = makeSet(640);
    for (int i = 0; i < patternCount; ++i) {
        // Four patterns lie at 600, 1300, 2000 and 2700 mm, in the rising order that the pairs
        // rely on.
        Pattern p = constantPattern(600.0 + 700.0 * i, 0.0, ImageRef(40, 30));
        // With several patterns the last one is the zero sentinel. A single pattern keeps its
        // random errors, since otherwise the whole map would be zero and the comparison would
        // prove nothing.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                p.relativeError[ImageRef(x, y)] = i + 1 == patternCount && patternCount > 1 ? 0.0 : error(rng);
        // Shifts lie between -2 and 2. A braced list evaluates its elements from left to right, so
        // the draws from the generator come in a fixed order.
        p.shift = {static_cast<float>(error(rng) * 100), static_cast<float>(error(rng) * 100)};
        set.append(p);
    }
    return set;
}

} // namespace

TEST(DepthUndistortionSet, DistanceIndexNamesTheBracketingPairPer8Millimetres)
{
    DepthUndistortionData set = makeSet(640);
    // The lookup names a pair by its nearer pattern: 0 for 500 to 1000 mm, 1 for 1000 to 1500 mm
    // and 2 for 1500 mm to the sentinel at 3750 mm.
    for (double distance : {500.0, 1000.0, 1500.0})
        set.append(constantPattern(distance, 0.01));
    set.append(constantPattern(3750.0, 0.0));
    set.prepare(ImageRef(640, 480));

    // Stops the test on a wrong size, because the loop below indexes 469 entries. 3750 / 8 =
    // 468.75, rounded up.
    ASSERT_EQ(set.distanceIndex.size(), 469u);
    for (int k = 0; k < 469; ++k) {
        // 1000 / 8 is exactly 125, the last entry of pair 0. 1500 / 8 = 187.5 rounds up, so entry
        // 188 (1504 mm) still names pair 1. Distances before the first pattern also use pair 0.
        const int expected = k <= 125 ? 0 : (k <= 188 ? 1 : 2);
        EXPECT_EQ(set.distanceIndex[static_cast<std::size_t>(k)], expected) << "entry " << k;
    }
    // Four patterns of 12 rows stand on top of each other, 48 rows in total, so pattern 2 starts
    // at row 24.
    EXPECT_EQ(set.stackedPatterns.size(), ImageRef(16, 48));
    EXPECT_FLOAT_EQ(set.patterns[2].stackRow, 24.0f);
    // Disparity = 50 x 500 x (640 / 640) / distance.
    EXPECT_FLOAT_EQ(set.patterns[0].disparity, 50.0f);
    // The step is the reciprocal of the next disparity minus this one: 1 / (25 - 50) = -0.04. It
    // is negative because disparity falls with distance, and multiplying a disparity difference by
    // it gives a weight of 0 at this pattern and 1 at the next.
    EXPECT_FLOAT_EQ(set.patterns[0].inverseDisparityStep, 1.0f / (25.0f - 50.0f));
}

TEST(DepthUndistortionSet, PreparingRefusesPatternsOfDifferentSizes)
{
    DepthUndistortionData set = makeSet(640);
    set.append(constantPattern(1000.0, 0.01, ImageRef(16, 12)));
    // The patterns share one stacked image and one row height, so a differing size cannot be
    // placed in it.
    set.append(constantPattern(2000.0, 0.0, ImageRef(8, 6)));
    EXPECT_THROW(set.prepare(ImageRef(640, 480)), GSInternalException);
}

TEST(DepthUndistortionMap, StackFormInterpolatesInDisparityBetweenThePair)
{
    // Errors 1 % at 1000 mm and 2 % at 2000 mm, the sentinel at 3000 mm.
    DepthUndistortionData set = makeSet(64);
    set.append(constantPattern(1000.0, 0.01));
    set.append(constantPattern(2000.0, 0.02));
    set.append(constantPattern(3000.0, 0.0));
    CVD::Image<float> depth(ImageRef(64, 48), 0.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The samples cover both patterns, a depth between them, both sides of the 10 mm limit, two
    // non-finite values and a depth far beyond the sentinel.
    const float samples[] = {1000.0f, 2000.0f, 1500.0f, 9.9f, 10.0f, nan, inf, 50000.0f};
    for (int i = 0; i < 8; ++i)
        depth[ImageRef(10 + i, 20)] = samples[i];
    // Starts from -1, so the zeros expected below must have been written by the fill.
    CVD::Image<float> map(ImageRef(64, 48), -1.0f);
    // The set goes in without a call to prepare, so the fill has to derive the stack, the
    // disparities and the lookup itself.
    fillUndistortionMap(set, depth, map, 1, nullptr);

    // The map holds millimetres: 1 % of 1000 is 10 and 2 % of 2000 is 40. For 1500 mm the
    // disparity 16.67 lies between 25 and 12.5 with weight 2/3, so the error is 1.667 % and the
    // map value 25 mm. Blending by distance would give 1.5 % and 22.5 mm.
    EXPECT_NEAR(map[ImageRef(10, 20)], 10.0f, 1e-3f);
    EXPECT_NEAR(map[ImageRef(11, 20)], 40.0f, 1e-3f);
    // 1500 mm lies two thirds of the way from 1000 to 2000 in disparity.
    EXPECT_NEAR(map[ImageRef(12, 20)], (0.01f / 3 + 0.02f * 2 / 3) * 1500.0f, 1e-2f);
    EXPECT_EQ(map[ImageRef(13, 20)], 0.0f);
    // The limit of 10 mm is inclusive: 9.9 has no depth, while 10.0 gets 1 % of itself.
    EXPECT_NEAR(map[ImageRef(14, 20)], 0.1f, 1e-4f);
    // Not a number and infinity are no depth; beyond the last pattern the
    // far pattern of the last pair (the zero sentinel) applies.
    EXPECT_EQ(map[ImageRef(15, 20)], 0.0f);
    EXPECT_EQ(map[ImageRef(16, 20)], 0.0f);
    // 50000 / 8 = 6250 is far past the lookup's end, so the index has to be held at the last
    // entry.
    EXPECT_NEAR(map[ImageRef(17, 20)], 0.0f, 1e-3f);
    EXPECT_EQ(map[ImageRef(0, 0)], 0.0f);
}

TEST(DepthUndistortionMap, SingleFormShiftsTheSampleByTheDisparityChange)
{
    // A ramp along x: error = x / 1000 at pattern resolution 16 x 12.
    DepthUndistortionData set = makeSet(16);
    Pattern p = constantPattern(1000.0, 0.0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            p.relativeError[ImageRef(x, y)] = x / 1000.0;
    set.append(p);
    // Depth image of the pattern's size: scale 1. Disparity constant 25000;
    // at 1000 mm no shift, at 5000 mm a shift of 5 - 25 = -20 columns (clamped).
    CVD::Image<unsigned short> depth(ImageRef(16, 12), 0);
    depth[ImageRef(8, 3)] = 1000;
    depth[ImageRef(9, 3)] = 5000;
    CVD::Image<float> map(ImageRef(16, 12), -1.0f);
    fillUndistortionMap(set, depth, map, 1, nullptr);
    // At 1000 mm column 8 is read directly: 0.008 x 1000 = 8. At 5000 mm column 9 moves to 9 - 20
    // = -11 and is held at column 0, where the error is 0.
    EXPECT_NEAR(map[ImageRef(8, 3)], 8.0f, 1e-4f);
    EXPECT_NEAR(map[ImageRef(9, 3)], 0.0f, 1e-4f);

    // With a vertical baseline the same shift moves the row instead. Row 3 - 20 is held at row 0,
    // and as the ramp is constant along y, column 9 still gives 0.009 x 5000 = 45. The flag is
    // changed between two fills of one set, so it must act without further calls.
    set.verticalBaseline = true;
    fillUndistortionMap(set, depth, map, 1, nullptr);
    EXPECT_NEAR(map[ImageRef(9, 3)], 9.0f * 5.0f, 1e-3f);
}

TEST(DepthUndistortionMap, StripedRunsEqualTheSerialRunBitForBit)
{
    ThreadPool pool(4);
    const ImageRef size(641, 481);
    const CVD::Image<unsigned short> depth16 = depth_tests::randomDepth(size, 7);
    CVD::Image<float> depthF(size);
    // The added quarter millimetre gives the float image fractional depths, so it is more than a
    // copy of the 16-bit case.
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            depthF[ImageRef(x, y)] = depth16[ImageRef(x, y)] + 0.25f;

    // One pattern exercises the shifting form and four exercise the stacked, interpolating form.
    for (int patternCount : {1, 4}) {
        DepthUndistortionData set = randomSet(patternCount, 3);
        CVD::Image<float> serial16(size, -1.0f), serialF(size, -1.0f);
        fillUndistortionMap(set, depth16, serial16, 1, &pool);
        fillUndistortionMap(set, depthF, serialF, 1, &pool);
        CVD::Image<float> added(size, -1.0f);
        // The level is 0 because the map has the same size as the image.
        addUndistortionMap(depthF, serialF, 0, added, 0, 1, &pool);
        for (unsigned char stripes = 2; stripes <= 4; ++stripes) {
            // The prefill of -2 differs from the serial images' -1, so pixels that no stripe
            // reaches cannot compare equal by chance.
            CVD::Image<float> striped16(size, -2.0f), stripedF(size, -2.0f), stripedAdd(size, -2.0f);
            fillUndistortionMap(set, depth16, striped16, stripes, &pool);
            fillUndistortionMap(set, depthF, stripedF, stripes, &pool);
            addUndistortionMap(depthF, serialF, 0, stripedAdd, 0, stripes, &pool);
            EXPECT_TRUE(depth_tests::samePixels<float>(striped16, serial16)) << patternCount << "/" << int(stripes);
            EXPECT_TRUE(depth_tests::samePixels<float>(stripedF, serialF)) << patternCount << "/" << int(stripes);
            EXPECT_TRUE(depth_tests::samePixels<float>(stripedAdd, added)) << int(stripes);
        }
    }
}

TEST(DepthUndistortionMap, RefusesMismatchedImagesBeforeWriting)
{
    DepthUndistortionData set = randomSet(3, 1);
    // Needed here because computeUndistortionMap takes the stack, the patterns and the lookup as
    // separate arguments, and they are read from the set before the call.
    set.prepare(ImageRef(40, 30));
    CVD::Image<float> depth(ImageRef(40, 30), 1000.0f);
    CVD::Image<float> out(ImageRef(40, 29), -1.0f);
    EXPECT_THROW(computeUndistortionMap(depth, 1.0f, set.stackedPatterns, set.patterns, set.distanceIndex,
                                        ImageRef(40, 30), out, ImageRef(0, 0), 0, 1, nullptr),
                 GSInternalException);
    CVD::Image<float> right(ImageRef(40, 30), -1.0f);
    // A single pattern forms no pair to interpolate between, so the stacked computation must
    // refuse it.
    const std::vector<Pattern> one(set.patterns.begin(), set.patterns.begin() + 1);
    EXPECT_THROW(computeUndistortionMap(depth, 1.0f, set.stackedPatterns, one, set.distanceIndex, ImageRef(40, 30),
                                        right, ImageRef(0, 0), 0, 1, nullptr),
                 GSInternalException);
    EXPECT_THROW(computeUndistortionMap(depth, 1.0f, set.stackedPatterns, set.patterns, {}, ImageRef(40, 30), right,
                                        ImageRef(0, 0), 0, 1, nullptr),
                 GSInternalException);
    // The stated full size has one row more than the level-0 depth image, so it no longer agrees
    // with it.
    EXPECT_THROW(computeUndistortionMap(depth, 1.0f, set.stackedPatterns, set.patterns, set.distanceIndex,
                                        ImageRef(40, 31), right, ImageRef(0, 0), 0, 1, nullptr),
                 GSInternalException);
    // Both outputs are untouched, which shows that the refusals come before any writing.
    EXPECT_EQ(right[ImageRef(0, 0)], -1.0f);
    EXPECT_EQ(out[ImageRef(0, 0)], -1.0f);
}

TEST(DepthUndistortion, AddsTheMapAndCoversOddSizesAtHalfResolution)
{
    PerThreadStackBufferAllocator allocator;
    // One pattern of a constant 1 % error: the map is 10 mm at 1000 mm.
    struct Case {
        ImageRef size;
        ImageRef mapSize;
    };
    for (const Case& c : {Case{ImageRef(200, 200), ImageRef(200, 200)}, Case{ImageRef(640, 480), ImageRef(320, 240)},
                          Case{ImageRef(641, 481), ImageRef(321, 241)}}) {
        // 200 x 200 is 40000 pixels, below the 50000 used here, and keeps a full-size map. The two
        // larger sizes use level 1, where odd sizes round up: 641 x 481 gives 321 x 241.
        EXPECT_EQ(undistortionMapSize(c.size, c.size.x * c.size.y >= 50000 ? 1 : 0), c.mapSize);
        DepthUndistortionData set = makeSet(c.size.x);
        set.append(constantPattern(1000.0, 0.01));
        CVD::Image<float> depth(c.size, 1000.0f);
        // Just under the 10 mm limit, so the result must be 0 and not 9 plus a correction.
        depth[ImageRef(5, 5)] = 9.0f;
        CVD::Image<float> out(c.size, -1.0f);
        set.undistort(depth, out, &allocator, 1, nullptr);
        EXPECT_NEAR(out[ImageRef(0, 0)], 1010.0f, 1e-3f) << c.size;
        EXPECT_EQ(out[ImageRef(5, 5)], 0.0f);
        // The row and column an odd size adds at half resolution get the
        // map's zero border, not a value read past the map.
        const bool oddHalf = c.size.x % 2 == 1;
        // For 641 x 481 the last pixel (640, 480) reads map pixel (320, 240) on the border and
        // keeps 1000. One pixel further in, (639, 479) reads (319, 239) and gets the full 10 mm.
        EXPECT_NEAR(out[c.size - ImageRef(1, 1)], oddHalf ? 1000.0f : 1010.0f, 1e-3f) << c.size;
        EXPECT_NEAR(out[ImageRef(c.size.x - 2, c.size.y - 2)], 1010.0f, 1e-3f) << c.size;
    }
}

TEST(DepthUndistortion, EmptySetCopiesWithAWarning)
{
    PerThreadStackBufferAllocator allocator;
    DepthUndistortionData set = makeSet(64);
    CVD::Image<float> depth(ImageRef(64, 48), 1234.5f);
    // The copy must keep even this value below 10, which an undistortion with patterns would set
    // to 0.
    depth[ImageRef(1, 1)] = 3.0f;
    CVD::Image<float> out(ImageRef(64, 48), 0.0f);
    // The capture has to exist before the call, or the warning would be gone before it could be
    // read.
    testsupport::ProcessLogCapture log;
    set.undistort(depth, out, &allocator, 1, nullptr);
    EXPECT_TRUE(depth_tests::samePixels<float>(out, depth));
    EXPECT_TRUE(log.contains("[64 48]"));
}

TEST(DepthUndistortion, AdditionRefusesAMapThatDoesNotCoverTheImage)
{
    CVD::Image<float> depth(ImageRef(641, 481), 1000.0f);
    CVD::Image<float> out(ImageRef(641, 481), -1.0f);
    // Level 1 of 641 x 481 needs 321 x 241 map pixels, so this map lacks the last row and column.
    CVD::Image<float> truncatedMap(ImageRef(320, 240), 1.0f);
    EXPECT_THROW(addUndistortionMap(depth, truncatedMap, 1, out, 0, 1, nullptr), GSInternalException);
    EXPECT_THROW(addUndistortionMap(depth, truncatedMap, -1, out, 0, 1, nullptr), GSInternalException);
    EXPECT_EQ(out[ImageRef(0, 0)], -1.0f);
}

TEST(OldStyleMaps, ResamplingSamplesPixelCentresAndFillsBeyondTheLastColumn)
{
    // p(x, y) = x + 10 y: bilinear samples reproduce the plane, also where
    // the first row and column extrapolate.
    CVD::Image<float> source(ImageRef(320, 240));
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            source[ImageRef(x, y)] = x + 10.0f * y;
    CVD::Image<float> destination(ImageRef(640, 480), -1.0f);
    int bandWidth = -1, bandHeight = -1;
    resampleFloatImage(source, destination, 0.0f, true, &bandWidth, &bandHeight, nullptr);
    // Destination pixel x samples the source at (x + 0.5) / 2 - 0.5. Pixel 0 lands at -0.25 on
    // both axes, giving -0.25 + 10 x -0.25, and (3, 2) lands at (1.25, 0.75), giving 1.25 + 7.5.
    EXPECT_NEAR(destination[ImageRef(0, 0)], -0.25f - 2.5f, 1e-4f);
    EXPECT_NEAR(destination[ImageRef(3, 2)], 1.25f + 7.5f, 1e-4f);
    // Column 639 lands at 319.25, past the last source column 319, and takes the fill value.
    // Column 638 lands at 318.75 and still interpolates, so the reported band is one pixel wide,
    // and likewise one pixel high.
    EXPECT_EQ(destination[ImageRef(639, 10)], 0.0f);
    EXPECT_EQ(destination[ImageRef(10, 479)], 0.0f);
    EXPECT_EQ(bandWidth, 1);
    EXPECT_EQ(bandHeight, 1);

    // Pixel (9, 0) lies between source columns 4 and 5, and source pixel (5, 0) holds exactly 5.
    // One invalid neighbour is enough to make the result invalid instead of blending it in.
    const float invalid = 5.0f;
    resampleFloatImage(source, destination, 0.0f, true, nullptr, nullptr, &invalid);
    EXPECT_EQ(destination[ImageRef(9, 0)], invalid);
    resampleFloatImage(source, destination, 0.0f, false, nullptr, nullptr, nullptr);
    // Without interpolation the value of one source pixel is taken, here (1, 1).
    EXPECT_EQ(destination[ImageRef(3, 2)], 1.0f + 10.0f);

    // A source one column wide has no second column for bilinear sampling.
    CVD::Image<float> thin(ImageRef(1, 100), 0.0f);
    EXPECT_THROW(resampleFloatImage(thin, destination, 0.0f, true, nullptr, nullptr, nullptr), GSInternalException);
}

TEST(OldStyleMaps, SortingAndPreparingKeepWorkFromFrameToFrame)
{
    HVCalibration calibration;
    for (float depth : {1200.0f, 3000.0f, 800.0f}) {
        OldStyleDepthCorrection entry;
        entry.referenceDepth = depth;
        entry.sourceMap = CVD::Image<float>(ImageRef(320, 240), depth);
        calibration.oldStyleCorrections.push_back(entry);
    }
    // Gives the 800 mm entry a map that already has the frame size. It is replaced before sorting,
    // so the map must travel with its entry.
    calibration.oldStyleCorrections[2].sourceMap = CVD::Image<float>(ImageRef(640, 480), 800.0f);
    calibration.sortOldStyleDepthCorrections();
    // The order is farthest first, so the largest reference depth stands at the front.
    EXPECT_EQ(calibration.oldStyleCorrections[0].referenceDepth, 3000.0f);
    EXPECT_EQ(calibration.oldStyleCorrections[2].referenceDepth, 800.0f);
    EXPECT_EQ(calibration.maxReferenceDepth(), 3000.0f);

    calibration.prepareOldStyleMaps(ImageRef(640, 480));
    const OldStyleDepthCorrection& resampled = calibration.oldStyleCorrections[0];
    const OldStyleDepthCorrection& shared = calibration.oldStyleCorrections[2];
    EXPECT_EQ(resampled.workingMap.size(), ImageRef(640, 480));
    // A source map of the right size is used as it is: equal addresses show that the pixels are
    // shared and not copied.
    EXPECT_EQ(shared.workingMap.data(), shared.sourceMap.data());
    const float* first = resampled.workingMap.data();
    calibration.prepareOldStyleMaps(ImageRef(640, 480));
    // The same address after a second call for the same size shows that the resampled map was
    // kept. Rebuilding it for each frame would repeat the work.
    EXPECT_EQ(calibration.oldStyleCorrections[0].workingMap.data(), first);
}

TEST(DepthCorrectionParamsDump, WritesTheSevenLabelledLines)
{
    DepthCorrectionParams params;
    std::ostringstream line;
    dumpDepthCorrectionParams(line, params);
    // Compares the whole text, so labels, order, separators and the final line break are all
    // fixed. The values also pin the neutral defaults: factors of 1, and offsets, tilts and shifts
    // of 0.
    EXPECT_EQ(line.str(), "Scale Factor: 1\nScale Factor SR: 1\nZ Offset: 0\nTilt: 0, 0\n"
                          "Focal Length Factors: 1, 1\nOC Shift: 0, 0\nPW FL Factor: 1\n");
}
