/*
 * Runs the 2020 depth correction on small synthetic depth images and compares the pixels with
 * values worked out by hand. The two 16-bit helpers build one-row inputs and call the full
 * correction with one stripe, while other tests call the map, blended and linear kernels or the
 * float path directly. Output images start from a marker value such as 7, so a pixel that was
 * skipped, or written before a refusal, shows up in the comparison. The striped test takes the
 * one-stripe result as its reference, so it checks agreement between runs and not the numbers
 * themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "core/GSException.h"
#include "core/PerThreadStackBufferAllocator.h"
#include "core/ThreadPool.h"
#include "sensors/calibration/DepthCorrection2020.h"
#include "sensors/calibration/DepthUndistortionMap.h"
#include "sensors/calibration/tests/DepthTestImages.h"

using CVD::ImageRef;

namespace {

using Rays = CVD::Image<TooN::Vector<2, float>>;

// Corrects one image on a single stripe, with rays for a focal length of 500 pixels. The call has
// to report true even for neutral parameters, unlike the float form tested further down, which
// reports false when nothing changed.
CVD::Image<unsigned short> correct16(const DepthCorrectionParams& params, const CVD::Image<unsigned short>& input,
                                     DepthUndistortionData* patterns = nullptr)
{
    PerThreadStackBufferAllocator allocator;
    const Rays rays = depth_tests::pinholeRays(input.size(), 500.0f);
    CVD::Image<unsigned short> output(input.size(), 7);
    EXPECT_TRUE(applyDepthCorrection2020(params, input, rays, DepthCorrectionSteps{}, patterns, &allocator, output,
                                         1, nullptr));
    return output;
}

// Builds an image one pixel high and as wide as the list, so expected results can be written as
// plain numbers.
CVD::Image<unsigned short> row(std::initializer_list<unsigned short> values)
{
    CVD::Image<unsigned short> image(ImageRef(static_cast<int>(values.size()), 1));
    int x = 0;
    for (unsigned short v : values)
        image[ImageRef(x++, 0)] = v;
    return image;
}

} // namespace

TEST(DepthCorrection2020, SixteenBitScalesAndRoundsAsTheParametersSay)
{
    struct Case {
        const char* what;
        double scale, scaleNear, zOffset;
        // An initializer_list does not own its elements. Brace-initialising the cases array in
        // place keeps the backing arrays alive as long as the array, so the lists are still valid
        // inside the loop.
        std::initializer_list<unsigned short> in, out;
    };
    // Blend at 2000 mm: halfway from 1000 to 3000 the factor is halfway from 1.02 to 1.0, so 2000
    // x 1.01 = 2020. A near scale of exactly 1.0 turns the blend off: in the linear case 1000
    // becomes 1500, where a blend would have kept 1000, and 3 still counts as no depth although 3
    // x 1.5 is positive. The offset is in metres while pixels are in millimetres: -0.05 takes 1000
    // to 950 and 40 to -10, which is stored as 0.
    const Case cases[] = {
        // Neutral: below 10 is no depth, the rest is kept.
        {"neutral", 1.0, 1.0, 0.0, {0, 9, 10, 1234, 65535}, {0, 0, 10, 1234, 65535}},
        // Snear holds to 1000 mm, S from 3000 mm, linear in between.
        {"blend", 1.0, 1.02, 0.0, {500, 2000, 4000}, {510, 2020, 4000}},
        {"linear", 1.5, 1.0, 0.0, {1000, 3}, {1500, 0}},
        // Results beyond 16 bits saturate; a negative result is no depth.
        {"saturate", 2.0, 1.0, 0.0, {40000, 20}, {65535, 40}},
        {"offset", 1.0, 1.0, -0.05, {40, 1000}, {0, 950}},
    };
    for (const Case& c : cases) {
        DepthCorrectionParams params;
        params.scaleFactor = c.scale;
        params.scaleFactorSR = c.scaleNear;
        params.zOffset = c.zOffset;
        const CVD::Image<unsigned short> out = correct16(params, row(c.in));
        EXPECT_TRUE(depth_tests::samePixels<unsigned short>(out, row(c.out))) << c.what;
    }
}

TEST(DepthCorrection2020, TiltAppliesThePerPixelFactorWithOneComponent)
{
    DepthCorrectionParams params;
    params.tilt = {0.01, 0.0};
    // With 101 columns and 3 rows the optical axis falls exactly on pixel (50, 1), so the centre
    // can be compared for equality and the middle row has no vertical ray component.
    CVD::Image<unsigned short> input(ImageRef(101, 3), 2000);
    const CVD::Image<unsigned short> out = correct16(params, input);
    // n = (-0.01, 0, 1) / |.|; T = 1 / (n . (x, y, 1)); the image centre keeps
    // n_z T = 1, the edges tilt in opposite directions.
    EXPECT_EQ(out[ImageRef(50, 1)], 2000);
    const float xRay = 50.0f / 500.0f;
    // The ray is 0.1, so the factor is 1 / (1 - 0.001) and 2000 becomes about 2002.002, stored as
    // 2002. Adding 0.5 before the truncating cast repeats the kernel's rounding to nearest.
    EXPECT_EQ(out[ImageRef(100, 1)], static_cast<unsigned short>(2000.0f / (-0.01f * xRay + 1.0f) + 0.5f));
    EXPECT_LT(out[ImageRef(0, 1)], 2000);
    EXPECT_GT(out[ImageRef(100, 1)], 2000);
}

TEST(DepthCorrection2020, PatternMapIsAddedAndOddSizesKeepTheirLastRowAndColumn)
{
    DepthUndistortionData set;
    set.baseline = 50.0;
    set.focalLength = 500.0;
    set.calibrationWidth = 641;
    DepthUndistortionData::Pattern pattern;
    // A constant 1 % error at 1000 mm gives a map value of 10 mm wherever the pattern is sampled,
    // so a disparity shift cannot alter the expected result.
    pattern.relativeError = CVD::Image<double>(ImageRef(16, 12), 0.01);
    pattern.distance = 1000.0;
    set.append(pattern);
    CVD::Image<unsigned short> input(ImageRef(641, 481), 1000);
    const CVD::Image<unsigned short> out = correct16(DepthCorrectionParams{}, input, &set);
    EXPECT_EQ(out[ImageRef(0, 0)], 1010);
    // The map is at half resolution here. Pixel (639, 479) reads map pixel (319, 239) and gains 10
    // mm, while the odd last pixel (640, 480) reads (320, 240), which is the zero border, and
    // keeps its 1000.
    EXPECT_EQ(out[ImageRef(639, 479)], 1010);
    EXPECT_EQ(out[ImageRef(640, 480)], 1000);
}

TEST(DepthCorrection2020, KernelsRefuseImagesThatDoNotFit)
{
    const Rays rays = depth_tests::pinholeRays(ImageRef(641, 481), 500.0f);
    CVD::Image<unsigned short> input(ImageRef(641, 481), 1000);
    CVD::Image<unsigned short> output(ImageRef(641, 481), 7);
    // At level 1 a 320 x 240 map covers 640 x 480 pixels. Column 640 of the input would read map
    // column 320, one past the end, so the kernel has to refuse the map. The negative level below
    // is refused as well.
    CVD::Image<float> shortMap(ImageRef(320, 240), 0.0f);
    const DepthCorrectionFactors factors;
    EXPECT_THROW(correctDepthWithMap(input, rays, shortMap, 1, factors, output, 0, 1, nullptr), GSInternalException);
    EXPECT_THROW(correctDepthWithMap(input, rays, shortMap, -1, factors, output, 0, 1, nullptr), GSInternalException);
    CVD::Image<unsigned short> smaller(ImageRef(640, 481), 7);
    EXPECT_THROW(correctDepthLinear(input, rays, factors, smaller, 1, nullptr), GSInternalException);
    PerThreadStackBufferAllocator allocator;
    EXPECT_THROW(applyDepthCorrection2020(DepthCorrectionParams{}, input, rays, DepthCorrectionSteps{}, nullptr,
                                          &allocator, smaller, 1, nullptr),
                 GSInternalException);
    // Both outputs still hold their marker, so the size checks must run before the first pixel is
    // written.
    EXPECT_EQ(output[ImageRef(0, 0)], 7);
    EXPECT_EQ(smaller[ImageRef(0, 0)], 7);
}

TEST(DepthCorrection2020, StripedKernelsEqualTheSerialOnesBitForBit)
{
    ThreadPool pool(4);
    // 481 rows do not divide evenly by 2, 3 or 4, so the stripes differ in height and a row lost
    // or done twice at a boundary can show up.
    const ImageRef size(641, 481);
    const CVD::Image<unsigned short> input = depth_tests::randomDepth(size, 5);
    const Rays rays = depth_tests::pinholeRays(size, 500.0f);
    CVD::Image<float> map(undistortionMapSize(size, 1));
    // Fills the map with a repeating pattern from -25 to 24, so neighbouring pixels differ and
    // both signs occur. For example (3, 2) gives 47 - 25 = 22.
    for (int y = 0; y < map.size().y; ++y)
        for (int x = 0; x < map.size().x; ++x)
            map[ImageRef(x, y)] = static_cast<float>((x * 7 + y * 13) % 50) - 25.0f;
    DepthCorrectionFactors factors;
    factors.tiltX = 0.02f;
    factors.tiltY = -0.01f;
    factors.scale = 1.01f;
    factors.scaleNear = 1.03f;
    factors.zOffset = -3.0f;

    using Run = std::function<void(CVD::SubImage<unsigned short>&, unsigned char)>;
    // The lambdas capture the inputs by reference and leave just the output and the stripe count
    // open, so one loop can drive three kernels with different signatures.
    const std::pair<const char*, Run> kernels[] = {
        {"map", [&](auto& out, unsigned char n) { correctDepthWithMap(input, rays, map, 1, factors, out, 0, n, &pool); }},
        {"blended", [&](auto& out, unsigned char n) { correctDepthBlended(input, rays, factors, out, n, &pool); }},
        {"linear", [&](auto& out, unsigned char n) { correctDepthLinear(input, rays, factors, out, n, &pool); }},
    };
    for (const auto& [name, run] : kernels) {
        CVD::Image<unsigned short> serial(size, 1);
        run(serial, 1);
        for (unsigned char stripes = 2; stripes <= 4; ++stripes) {
            // Starts from 2 where the serial image started from 1, so a pixel that both runs leave
            // unwritten also fails the comparison.
            CVD::Image<unsigned short> striped(size, 2);
            run(striped, stripes);
            EXPECT_TRUE(depth_tests::samePixels<unsigned short>(striped, serial)) << name << " " << int(stripes);
        }
    }
}

TEST(DepthCorrection2020Float, StepsReportWhetherTheyChangedTheDepth)
{
    PerThreadStackBufferAllocator allocator;
    const CVD::Image<unsigned short> input = row({0, 4, 9, 1000, 65535});
    const Rays rays = depth_tests::pinholeRays(input.size(), 500.0f);

    DepthCorrectionParams neutral;
    CVD::Image<unsigned short> out(input.size(), 7);
    // Neutral parameters report false, yet the output is still filled with a copy of the input.
    // The values 4 and 9 survive because this path does not apply the 16-bit path's cutoff at 10.
    EXPECT_FALSE(neutral.applyDepthCorrection2020Float(input, rays, DepthCorrectionSteps{}, nullptr, &allocator, out,
                                                       1, nullptr));
    EXPECT_TRUE(depth_tests::samePixels<unsigned short>(out, input));

    DepthCorrectionParams offset;
    // This is -5 mm. 9 becomes 4 and is kept, 4 would become -1 and is stored as 0, and 0 stays 0.
    offset.zOffset = -0.005;
    EXPECT_TRUE(offset.applyDepthCorrection2020Float(input, rays, DepthCorrectionSteps{}, nullptr, &allocator, out, 1,
                                                     nullptr));
    EXPECT_TRUE(depth_tests::samePixels<unsigned short>(out, row({0, 0, 4, 995, 65530})));

    // In place, with the scale switched off by its flag.
    DepthCorrectionParams scaled;
    scaled.scaleFactor = 2.0;
    DepthCorrectionSteps noScale;
    noScale.applyScale = false;
    CVD::Image<unsigned short> inPlace = row({1000, 40000});
    // With the scale switched off the image must keep its pixels, because the next call works on
    // the same image. Had this call doubled them, the final 2000 would be 4000.
    EXPECT_FALSE(scaled.applyDepthCorrection2020Float(inPlace, depth_tests::pinholeRays(inPlace.size(), 500.0f),
                                                      noScale, nullptr, &allocator, inPlace, 1, nullptr));
    EXPECT_TRUE(scaled.applyDepthCorrection2020Float(inPlace, depth_tests::pinholeRays(inPlace.size(), 500.0f),
                                                     DepthCorrectionSteps{}, nullptr, &allocator, inPlace, 1,
                                                     nullptr));
    EXPECT_TRUE(depth_tests::samePixels<unsigned short>(inPlace, row({2000, 65535})));

    // Four rays for five pixels, so the last pixel would have no ray.
    const Rays wrongRays = depth_tests::pinholeRays(ImageRef(4, 1), 500.0f);
    EXPECT_THROW(neutral.applyDepthCorrection2020Float(input, wrongRays, DepthCorrectionSteps{}, nullptr, &allocator,
                                                       out, 1, nullptr),
                 GSInternalException);
}

TEST(DepthCorrection2020Float, ConversionToSixteenBitsClampsAndRounds)
{
    CVD::Image<float> depth(ImageRef(5, 1));
    // Rounding is to nearest with halves going up, so 1.49 gives 1 and 1.5 gives 2. Converting a
    // NaN or an out-of-range float to an integer is undefined in C++, so those values have to be
    // dealt with before the cast: 70000 becomes 65535 and NaN becomes 0.
    const float values[] = {-3.0f, 1.49f, 1.5f, 70000.0f, std::numeric_limits<float>::quiet_NaN()};
    for (int x = 0; x < 5; ++x)
        depth[ImageRef(x, 0)] = values[x];
    CVD::Image<unsigned short> out(ImageRef(5, 1), 7);
    convertDepthToU16(depth, out);
    EXPECT_TRUE(depth_tests::samePixels<unsigned short>(out, row({0, 1, 2, 65535, 0})));
}
