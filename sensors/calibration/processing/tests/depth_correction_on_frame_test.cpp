/*
 * Checks the correction of depth frames along its two paths, and the masking of image borders. The
 * old-style path interpolates between correction maps taken at reference depths and turns a depth
 * D into D x B / (B - c x D), with baseline B and interpolated map value c. The 2020 path works
 * with a camera rebuilt for the frame size and kept in the calibration. Most tests go through
 * applyDepthCorrectionToFrame(), which may sort the entries or store the camera and so changes the
 * calibration it is given. Output images are prefilled with a marker value to show whether a
 * refused call has written anything.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "core/GSException.h"
#include "core/ThreadPool.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraHelper.h"
#include "sensors/calibration/HVCalibration.h"
#include "sensors/calibration/processing/DepthBorderMasking.h"
#include "sensors/calibration/processing/DepthCorrectionOnFrame.h"
#include "sensors/calibration/tests/DepthTestImages.h"
#include "testsupport/LogReader.h"

using CVD::ImageRef;

namespace {

// One correction map reduced to a single constant value. With the default stage, an entry fits the
// calls below that pass false as the stage argument.
struct Entry {
    float referenceDepth;
    float mapValue;
    float baseline = 48.2f;
    bool stage = false;
};

// A calibration for stage 0 with old-style entries of constant maps at the
// frame size and no border masking.
HVCalibration oldStyleCalibration(std::initializer_list<Entry> entries, ImageRef size)
{
    HVCalibration calibration;
    // The switch selects the path: false uses the old-style entries, true the 2020 correction.
    calibration.depthCorrectionSwitch = false;
    for (const Entry& e : entries) {
        OldStyleDepthCorrection entry;
        entry.referenceDepth = e.referenceDepth;
        entry.baseline = e.baseline;
        entry.stage = e.stage;
        // The map has the frame's size, since the correction reads one map value for each depth
        // pixel.
        entry.sourceMap = CVD::Image<float>(size, e.mapValue);
        calibration.oldStyleCorrections.push_back(entry);
    }
    return calibration;
}

// Corrects a constant image with constant maps, so one pixel stands for all of them. Input and
// output are the same image, which also covers correction in place.
unsigned short correctOne(std::initializer_list<Entry> entries, unsigned short depth)
{
    HVCalibration calibration = oldStyleCalibration(entries, ImageRef(4, 4));
    CVD::Image<unsigned short> image(ImageRef(4, 4), depth);
    applyDepthCorrectionToFrame(calibration, image, image, false, 1, nullptr);
    return image[ImageRef(2, 2)];
}

// The second reference is a size, not an end point. The rectangle must lie inside the image, as
// the loops do not clip it.
int zeroCount(const CVD::SubImage<unsigned short>& image, ImageRef from, ImageRef size)
{
    int count = 0;
    for (int y = from.y; y < from.y + size.y; ++y)
        for (int x = from.x; x < from.x + size.x; ++x)
            count += image[ImageRef(x, y)] == 0 ? 1 : 0;
    return count;
}

// Restores the engine switches a test changes.
struct GlobalsGuard {
    // The level is read when the guard is created, so the guard must be declared before a test
    // changes the level.
    std::uint8_t level = Tlog::instance().level();
    // Runs also when a test leaves early through a failed assertion or an exception, so later
    // tests do not inherit the switches.
    ~GlobalsGuard()
    {
        // The switch goes back to false and not to a remembered value.
        GSGlobals::instance().mUseNeon = false;
        Tlog::instance().setLevel(level);
    }
};

} // namespace

TEST(OldStyleDepthCorrection, CorrectsByTheDeepestMapsAndKeepsResultsIn16Bits)
{
    // An initializer_list does not own its elements. The arrays behind these lists live as long as
    // the table that is initialised with them; a list copied out to something longer-lived would
    // dangle.
    struct Case {
        const char* what;
        std::initializer_list<Entry> entries;
        unsigned short in, out;
    };
    // For one map, c D = 1000 x 0.001 = 1, and 1000 x 48.2 / 47.2 = 1021.2 gives 1021. For two
    // maps, 1400 is halfway between 800 and 2000, so c = 0.0015 and 1400 x 48.2 / 46.1 = 1463.8
    // gives 1464: results are rounded to the nearest integer. At K1, c = 0.002 and 2000 x 48.2 /
    // 44.2 gives 2181. In the saturating cases c D = 48 leaves only 0.2 in the denominator, which
    // gives about 14 million.
    const Case cases[] = {
        {"one map", {{900.0f, 0.001f}}, 1000, 1021},
        {"two maps", {{2000.0f, 0.001f}, {800.0f, 0.002f}}, 1400, 1464},
        {"no depth", {{2000.0f, 0.001f}, {800.0f, 0.002f}}, 0, 0},
        // Half of the map value at the middle of the ramp 700 ... 1000:
        // 850 x 48.2 / (48.2 - 850 x 0.001).
        {"ramp", {{1000.0f, 0.002f}}, 850, 865},
        {"below the ramp", {{1000.0f, 0.002f}}, 700, 700},
        // Only the three deepest take part: 600 lies below their ramp, while
        // the fourth map would change it.
        {"four entries", {{3000.0f, 0.001f}, {2000.0f, 0.002f}, {1000.0f, 0.003f}, {500.0f, 0.05f}}, 600, 600},
        // Exactly K1 takes the near segment with t = 1: c = M1.
        {"three maps at K1", {{3000.0f, 0.001f}, {2000.0f, 0.002f}, {1000.0f, 0.003f}}, 2000, 2181},
        // c D close to B: far beyond 16 bits, for one map as for three.
        {"three maps saturate", {{3000.0f, 0.0008f}, {2000.0f, 0.002f}, {1000.0f, 0.003f}}, 60000, 65535},
        {"one map saturates", {{900.0f, 0.0008f}}, 60000, 65535},
        // c D beyond B would give a negative depth.
        {"negative", {{900.0f, 0.01f}}, 10000, 0},
        // c D = B exactly: the division has no finite result.
        {"c D = B", {{900.0f, 0.05f, 50.0f}}, 1000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(correctOne(c.entries, c.in), c.out) << c.what;
}

TEST(OldStyleDepthCorrection, IncreasingEntriesAreSortedOnceWithOneLogLine)
{
    GlobalsGuard guard;
    Tlog::instance().setLevel(2);
    // The entries stand in increasing order of depth, while the correction needs the deepest
    // first.
    HVCalibration calibration = oldStyleCalibration({{800.0f, 0.002f}, {2000.0f, 0.001f}}, ImageRef(8, 8));
    CVD::Image<unsigned short> image(ImageRef(8, 8), 1400);
    testsupport::ProcessLogCapture log;
    applyDepthCorrectionToFrame(calibration, image, image, false, 1, nullptr);
    // The same value as in the "two maps" case above, so sorting moves the maps together with
    // their depths.
    EXPECT_EQ(image[ImageRef(3, 3)], 1464);
    CVD::Image<unsigned short> again(ImageRef(8, 8), 1400);
    applyDepthCorrectionToFrame(calibration, again, again, false, 1, nullptr);
    // The lines are taken after both calls. The first call leaves the entries sorted in the
    // calibration itself, so the second has nothing to sort and must not log again.
    const std::vector<std::string> lines = log.texts();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.find("Sorting old style Depth Calibrations") != std::string::npos;
                            }),
              1);
    EXPECT_EQ(calibration.oldStyleCorrections[0].referenceDepth, 2000.0f);
}

TEST(OldStyleDepthCorrection, StageDecidesBetweenCorrectingCopyingAndLeavingAlone)
{
    const CVD::Image<unsigned short> input(ImageRef(8, 8), 1000);
    // Another stage than the calibration's: the output stays as it was.
    HVCalibration calibration = oldStyleCalibration({{900.0f, 0.001f}}, ImageRef(8, 8));
    CVD::Image<unsigned short> output(ImageRef(8, 8), 7);
    // The stage argument true does not match the calibration, so not even a copy is made and the
    // marker 7 remains.
    applyDepthCorrectionToFrame(calibration, input, output, true, 1, nullptr);
    EXPECT_EQ(output[ImageRef(4, 4)], 7);
    // A first entry made for the other stage: copied and border-masked.
    HVCalibration otherEntry = oldStyleCalibration({{900.0f, 0.001f, 48.2f, true}}, ImageRef(8, 8));
    // A quarter of 8 columns is 2, so columns 0, 1 and 6, 7 are masked while the middle keeps the
    // copied depth.
    otherEntry.depthBorderBandFraction = 0.25f;
    applyDepthCorrectionToFrame(otherEntry, input, output, false, 1, nullptr);
    EXPECT_EQ(output[ImageRef(4, 4)], 1000);
    EXPECT_EQ(output[ImageRef(1, 4)], 0);
    EXPECT_EQ(output[ImageRef(6, 4)], 0);
}

TEST(OldStyleDepthCorrection, RefusesUnusableEntriesBeforeWritingAnything)
{
    GlobalsGuard guard;
    struct Case {
        const char* what;
        std::initializer_list<Entry> entries;
        const char* logged;
    };
    // Equal depths leave no interval to interpolate over, and a zero depth or baseline makes the
    // formula meaningless. The last three entry lists are usable in themselves; they are refused
    // because the NEON variant is requested, with a log line that depends on the number of maps.
    const Case cases[] = {
        {"equal depths", {{2000.0f, 0.001f}, {2000.0f, 0.002f}}, nullptr},
        {"zero depth", {{2000.0f, 0.001f}, {0.0f, 0.002f}}, nullptr},
        {"zero baseline", {{2000.0f, 0.001f, 0.0f}}, nullptr},
        {"neon one", {{2000.0f, 0.001f}}, "TarnDepthCorrection::applyDepthCorrectionNEON() is being called"},
        {"neon two", {{2000.0f, 0.001f}, {900.0f, 0.001f}}, "applyDepthCorrection2NEON() is being called"},
        {"neon three",
         {{2000.0f, 0.001f}, {900.0f, 0.001f}, {500.0f, 0.001f}},
         "applyDepthCorrection3NEON() is being called without being built for NEON"},
    };
    for (const Case& c : cases) {
        // The expected log line doubles as the switch: a case that names one runs with NEON
        // requested, the others without.
        GSGlobals::instance().mUseNeon = c.logged != nullptr;
        HVCalibration calibration = oldStyleCalibration(c.entries, ImageRef(8, 8));
        const CVD::Image<unsigned short> input(ImageRef(8, 8), 1000);
        CVD::Image<unsigned short> output(ImageRef(8, 8), 7);
        testsupport::ProcessLogCapture log;
        EXPECT_THROW(applyDepthCorrectionToFrame(calibration, input, output, false, 1, nullptr), GSInternalException)
            << c.what;
        // The marker must survive, so the checks have to come before the first pixel is written.
        EXPECT_EQ(output[ImageRef(4, 4)], 7) << c.what;
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.contains(c.logged)) << c.what;
        }
    }
    HVCalibration calibration = oldStyleCalibration({{900.0f, 0.001f}}, ImageRef(8, 8));
    CVD::Image<unsigned short> input(ImageRef(8, 8), 1000), smaller(ImageRef(8, 7), 7);
    EXPECT_THROW(applyDepthCorrectionToFrame(calibration, input, smaller, false, 1, nullptr), GSInternalException);
}

TEST(OldStyleDepthCorrection, StripedVariantsEqualTheSerialOnesBitForBit)
{
    ThreadPool pool(4);
    // Neither 641 nor 481 is divisible by 2, 3 or 4, so the stripes cannot all be equal and the
    // remainder is covered too.
    const ImageRef size(641, 481);
    // The fixed seed makes the maps the same on every run.
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> value(-0.002f, 0.002f);
    CVD::Image<float> maps[3] = {CVD::Image<float>(size), CVD::Image<float>(size), CVD::Image<float>(size)};
    for (CVD::Image<float>& map : maps)
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                map[ImageRef(x, y)] = value(rng);
    const CVD::Image<unsigned short> input = depth_tests::randomDepth(size, 4);

    using Run = std::function<void(CVD::SubImage<unsigned short>&, unsigned char)>;
    // The depths are passed in increasing order here, the reverse of the order in which the
    // calibration keeps its entries.
    const std::pair<const char*, Run> variants[] = {
        {"one", [&](auto& out, unsigned char n) {
             TarnDepthCorrection::correctWithOneMap(maps[0], 1500.0f, 48.2f, input, out, n, &pool);
         }},
        {"two", [&](auto& out, unsigned char n) {
             TarnDepthCorrection::correctWithTwoMaps(maps[1], maps[0], 900.0f, 2600.0f, 48.2f, input, out, n, &pool);
         }},
        {"three", [&](auto& out, unsigned char n) {
             TarnDepthCorrection::correctWithThreeMaps(maps[2], maps[1], maps[0], 700.0f, 1800.0f, 3500.0f, 48.2f,
                                                       input, out, n, &pool);
         }},
    };
    for (const auto& [name, run] : variants) {
        // The serial output starts at 1 and the striped one at 2, so a pixel that both variants
        // forgot to write would still differ.
        CVD::Image<unsigned short> serial(size, 1);
        run(serial, 1);
        for (unsigned char stripes = 2; stripes <= 4; ++stripes) {
            CVD::Image<unsigned short> striped(size, 2);
            run(striped, stripes);
            EXPECT_TRUE(depth_tests::samePixels<unsigned short>(striped, serial)) << name << " " << int(stripes);
        }
    }
    // One buffer passed as two maps is refused.
    CVD::Image<unsigned short> out(size, 3);
    EXPECT_THROW(TarnDepthCorrection::correctWithTwoMaps(maps[0], maps[0], 900.0f, 2600.0f, 48.2f, input, out, 1,
                                                         nullptr),
                 GSInternalException);
    // One column narrower than the frame. The call asks for 3 stripes, so the size has to be
    // refused before the work is divided up.
    CVD::Image<float> small(ImageRef(640, 481), 0.0f);
    EXPECT_THROW(TarnDepthCorrection::correctWithOneMap(small, 1500.0f, 48.2f, input, out, 3, &pool),
                 GSInternalException);
    // Neither of the two refused calls has touched the output.
    EXPECT_EQ(out[ImageRef(0, 0)], 3);
}

TEST(DepthCorrectionOnFrame, The2020PathBuildsItsCameraAtTheFrameSize)
{
    HVCalibration calibration;
    calibration.depthCorrectionSwitch = true;
    // The factor turns a depth of 1000 into 1500, at both ends of the frame.
    calibration.depthCorrectionParams.scaleFactor = 1.5;
    // Old-style entries are ignored on this path.
    calibration.oldStyleCorrections = oldStyleCalibration({{900.0f, 0.001f}}, ImageRef(4, 4)).oldStyleCorrections;
    CalibrationComponent& colour = calibration.components[0];
    colour.width = 1280;
    colour.height = 960;
    // The intrinsics belong to 1280 x 960, twice the frame in each direction, so the camera has to
    // be brought down to the frame size.
    colour.intrinsics = {1000.0f, 1000.0f, 639.5f, 479.5f, 0, 0, 0, 0, 0};
    ThreadPool pool(2);

    const CVD::Image<unsigned short> input(ImageRef(640, 480), 1000);
    CVD::Image<unsigned short> output(ImageRef(640, 480), 7);
    applyDepthCorrectionToFrame(calibration, input, output, true, 2, &pool);
    EXPECT_EQ(output[ImageRef(0, 0)], 1500);
    EXPECT_EQ(output[ImageRef(639, 479)], 1500);
    // The call has stored its camera in the calibration. The assertion stops the test before the
    // next line would dereference a null pointer.
    ASSERT_TRUE(calibration.correctionCamera);
    EXPECT_EQ(calibration.correctionCamera->camera->size, ImageRef(640, 480));

    // A frame no pyramid level of the rebuilt camera matches is refused.
    const CVD::Image<unsigned short> odd(ImageRef(640, 400), 1000);
    CVD::Image<unsigned short> oddOut(ImageRef(640, 400), 7);
    EXPECT_THROW(applyDepthCorrectionToFrame(calibration, odd, oddOut, true, 2, &pool), GSInternalException);
    EXPECT_EQ(oddOut[ImageRef(0, 0)], 7);

    // Without the component's intrinsics there is no camera to build.
    HVCalibration bare;
    bare.depthCorrectionSwitch = true;
    bare.depthCorrectionParams.scaleFactor = 1.5;
    EXPECT_THROW(applyDepthCorrectionToFrame(bare, input, output, true, 1, nullptr), GSInternalException);
}

TEST(DepthBorderMasking, BandsAndCornerTrianglesAsTheFractionsSay)
{
    HVCalibration calibration;
    // 0.062 x 640 = 39.68 gives bands of 40 columns at the left and the right; the rows at top and
    // bottom are not masked.
    calibration.depthBorderBandFraction = 0.062f;
    CVD::Image<unsigned short> depth(ImageRef(640, 480), 1000);
    maskDepthImageBorders(calibration, depth);
    EXPECT_EQ(zeroCount(depth, ImageRef(0, 0), ImageRef(40, 480)), 40 * 480);
    EXPECT_EQ(zeroCount(depth, ImageRef(600, 0), ImageRef(40, 480)), 40 * 480);
    EXPECT_EQ(zeroCount(depth, ImageRef(40, 0), ImageRef(560, 480)), 0);

    HVCalibration corners;
    // 0.02 x 848 = 16.96 gives the side n = 16.
    corners.depthBorderCornerFraction = 0.02f;
    CVD::Image<unsigned short> wide(ImageRef(848, 480), 1000);
    maskDepthImageBorders(corners, wide);
    // n = 16: the top-left triangle reaches dx + dy = 16, the top-right and
    // bottom-left 15, the bottom-right 14.
    EXPECT_EQ(zeroCount(wide, ImageRef(0, 0), ImageRef(16, 2)), 32);
    // Of the 256 pixels, 105 have dx + dy above 16, which leaves 151. A limit of 15 gives 16 x 17
    // / 2 = 136 and a limit of 14 gives 15 x 16 / 2 = 120.
    EXPECT_EQ(zeroCount(wide, ImageRef(0, 0), ImageRef(16, 16)), 151);
    EXPECT_EQ(zeroCount(wide, ImageRef(832, 0), ImageRef(16, 16)), 136);
    EXPECT_EQ(zeroCount(wide, ImageRef(0, 464), ImageRef(16, 16)), 136);
    EXPECT_EQ(zeroCount(wide, ImageRef(832, 464), ImageRef(16, 16)), 120);
    // The total over the whole image equals the four triangles, so nothing is masked outside the
    // corners.
    EXPECT_EQ(zeroCount(wide, ImageRef(0, 0), ImageRef(848, 480)), 151 + 136 + 136 + 120);
    EXPECT_EQ(wide[ImageRef(832, 463)], 1000);

    // A second pass changes nothing.
    CVD::Image<unsigned short> twice(ImageRef(848, 480));
    std::copy_n(wide.data(), 848 * 480, twice.data());
    corners.depthBorderBandFraction = 0.062f;
    maskDepthImageBorders(corners, wide);
    // The copy is taken after bands and corners have both been applied, so it is the state the
    // second pass must leave unchanged.
    std::copy_n(wide.data(), 848 * 480, twice.data());
    maskDepthImageBorders(corners, twice);
    EXPECT_TRUE(depth_tests::samePixels<unsigned short>(twice, wide));
}

TEST(DepthBorderMasking, OversizedFractionsStayInsideTheImage)
{
    // A corner side beyond the height and a band beyond the width.
    HVCalibration calibration;
    // 5 x 100 = 500 is far beyond the height of 20, so the side has to be limited before it is
    // used as a pixel range.
    calibration.depthBorderCornerFraction = 5.0f;
    CVD::Image<unsigned short> flat(ImageRef(100, 20), 1000);
    maskDepthImageBorders(calibration, flat);
    EXPECT_EQ(flat[ImageRef(0, 19)], 0);
    EXPECT_EQ(flat[ImageRef(50, 10)], 0);
    calibration.depthBorderCornerFraction = 0.0f;
    // Two bands of 70 columns overlap in an image 100 wide; together they clear all 100 x 20 =
    // 2000 pixels.
    calibration.depthBorderBandFraction = 0.7f;
    CVD::Image<unsigned short> banded(ImageRef(100, 20), 1000);
    maskDepthImageBorders(calibration, banded);
    EXPECT_EQ(zeroCount(banded, ImageRef(0, 0), ImageRef(100, 20)), 2000);
    // Both fractions 0: nothing changes.
    HVCalibration none;
    CVD::Image<unsigned short> kept(ImageRef(100, 20), 1000);
    maskDepthImageBorders(none, kept);
    EXPECT_EQ(zeroCount(kept, ImageRef(0, 0), ImageRef(100, 20)), 0);
}
