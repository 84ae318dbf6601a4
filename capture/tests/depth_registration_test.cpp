/*
 * Pushes synthetic depth frames through RealsensePostGrabProcessor and checks the depth image that
 * comes out, the set-up it caches and the errors it throws. In the fixture, registerFrame prepares
 * the output and then registers into it, and coverage condenses the result to two numbers. The
 * processor, output and work image live as long as one test, so consecutive calls in a test share
 * the cached mRegistration and overwrite the previous depth. The tests outside the fixture cover
 * the octave choice, the gyro rotations between frames and the line times of a rolling shutter.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "capture/DepthToColourRegistration.h"
#include "capture/PostGrabProcessor.h"
#include "capture/RollingShutter.h"
#include "capture/tests/RegistrationTestSupport.h"
#include "core/GSException.h"
#include "core/ThreadPool.h"
#include "imaging/kernels/DepthConversion.h"

using namespace registration_test;

namespace {

// In units of focal length the colour camera is 1280 / 900 = 1.42 wide and the depth camera 640 /
// 580 = 1.10, so depth spans only about 78 % of the colour width. The coverage checks below build
// on this gap.
const CameraSpec kColour{ImageRef(1280, 720), 900.0f};
const CameraSpec kDepth{ImageRef(640, 480), 580.0f};

// GoogleTest constructs a new fixture object for each test, so no cached set-up carries over from
// one test to the next. The engine globals are rebuilt in SetUp and destroyed in TearDown for the
// same reason.
class Registration : public ::testing::Test {
protected:
    void SetUp() override { capture_test::freshEngineWithSensor(16, *capture_test::colourCalibration()); }
    void TearDown() override { GSGlobals::destroyInstance(); }

    // One frame through the registration into an output of `outputSize`.
    void registerFrame(const cameraDrivers::RawDriverFrame& raw, HVCalibration& calibration, ImageRef outputSize,
                       bool force = false, sensors::ImuHistory* history = nullptr)
    {
        output.prepareOutputImages(outputSize, false, true, false);
        // The set-up is kept inside processor between calls, while output and work are handed in
        // by reference so that a test can inspect them afterwards. A null history is passed on as
        // it is, because some tests depend on how that case is handled.
        processor.registerDepthFrame(raw, calibration, history, outputSize, params, force, true, raw.colorTimeUs,
                                     nullptr, output, work, &pool);
    }

    // Covered pixels and the largest distance from `depth`.
    std::pair<int, int> coverage(unsigned short depth) const
    {
        // An image without any depth returns {0, 0}, which looks like a perfect worst error. The
        // second number therefore means something only together with a check on the first.
        int covered = 0;
        int worst = 0;
        for (int y = 0; y < output.mDepth.size().y; ++y)
            for (int x = 0; x < output.mDepth.size().x; ++x) {
                const int d = output.mDepth[ImageRef(x, y)];
                // Zero marks a pixel without depth. Counting it would turn each hole into an error
                // of the full depth, 1500 for the plane used here.
                if (d == 0)
                    continue;
                ++covered;
                worst = std::max(worst, std::abs(d - int(depth)));
            }
        return {covered, worst};
    }

    ThreadPool pool{4};
    RealsensePostGrabProcessor processor;
    cameraDrivers::RealsenseParams params;
    cameraDrivers::RGBDImage output;
    CVD::Image<unsigned short> work;
};

} // namespace

TEST_F(Registration, PlaneSeenBesideTheDepthCameraKeepsItsDepth)
{
    auto calibration = rgbdCalibration(kColour, kDepth, 50.0);
    const auto raw = rgbdFrame(kDepth.size, kColour.size, [](int, int) { return 1500; });
    registerFrame(raw, *calibration, ImageRef(640, 360));
    EXPECT_TRUE(output.mMetadata.mDepthRegistered);
    const auto [covered, worst] = coverage(1500);
    // At 640 output columns the colour focal length becomes 450, so the depth camera spans about
    // 640 / 580 x 450 = 496 of them. A third of the image, 76800 pixels, is thus a loose lower
    // bound that still catches a mostly empty result.
    EXPECT_GT(covered, 640 * 360 / 3);
    EXPECT_LE(worst, 1);
    // The depth camera sees less than the colour camera: the outer columns stay empty.
    EXPECT_EQ(output.mDepth[ImageRef(2, 180)], 0);
    ASSERT_TRUE(processor.mRegistration);
    // 640 raw columns fall on about 496 output columns, a ratio of 1.29, which is too little for a
    // halving.
    EXPECT_EQ(processor.mRegistration->mOctave, 0);
    EXPECT_EQ(work.size(), processor.mRegistration->mDepthRays.size());

    // A frame whose raw depth size changes rebuilds the set-up for it.
    const auto bigger = rgbdFrame(ImageRef(1280, 960), kColour.size, [](int, int) { return 1500; });
    // The calibration stays the same and only the raw size doubles, so the cached set-up has to
    // notice the size in its key. 1280 columns on about 496 give 2.58, hence one halving, and the
    // work image must follow the new ray table.
    registerFrame(bigger, *calibration, ImageRef(640, 360));
    EXPECT_EQ(processor.mRegistration->mKey.rawDepthSize, ImageRef(1280, 960));
    EXPECT_EQ(processor.mRegistration->mOctave, 1);
    EXPECT_EQ(work.size(), processor.mRegistration->mDepthRays.size());
    EXPECT_LE(coverage(1500).second, 1);
    EXPECT_GT(coverage(1500).first, 640 * 360 / 3);
    // An unchanged frame keeps it.
    const CameraParametersManager* second = processor.mRegistration.get();
    // The same object at the same address shows that the set-up was reused. The pointer does not
    // own it and is only compared.
    registerFrame(bigger, *calibration, ImageRef(640, 360));
    EXPECT_EQ(processor.mRegistration.get(), second);
}

TEST_F(Registration, TheDepthCameraAsTargetTakesThePlainPath)
{
    // Infrared (stream 4) as colour: the target is the depth camera itself.
    const CameraSpec ir{ImageRef(1280, 720), 640.0f};
    auto calibration = rgbdCalibration(kColour, ir, 0.0);
    params.streams.trackingColorStream = 4;
    // Depth changes with both x and y, so a shifted or wrongly averaged pixel shows up in the
    // comparison below. The largest value is 800 + 1279 + 3 x 719 = 4236, well inside 16 bits.
    auto raw = rgbdFrame(ir.size, kColour.size, [](int x, int y) { return (unsigned short)(800 + x + 3 * y); });
    std::vector<std::uint8_t> infrared(std::size_t(ir.size.x) * ir.size.y, 90);
    raw.setInfrared1Stream(infrared.data(), ir.size, 12, 4, nullptr);
    const ImageRef outputSize = targetSizeFromCalibration(*calibration, 4);
    ASSERT_EQ(outputSize, ImageRef(640, 360));

    registerFrame(raw, *calibration, outputSize);
    EXPECT_FALSE(output.mMetadata.mDepthRegistered);
    // The octave is reported even though no set-up exists on this path: 1280 columns are halved
    // once to 640.
    EXPECT_EQ(processor.mRegistrationOctave, 1);
    EXPECT_FALSE(processor.mRegistration);
    // The plain path's depth is the raw depth halved by the conversion rule.
    const CVD::BasicImage<unsigned short> rawView(reinterpret_cast<unsigned short*>(raw.depthData.data()), ir.size);
    CVD::Image<unsigned short> halved(ImageRef(640, 360));
    CVD::convertDepthImage(rawView, halved, true, 1.0, 1, nullptr);
    // Steps of 7 rows and 5 columns still compare 52 x 128 = 6656 pixels. The assertion stops at
    // the first mismatch instead of printing thousands.
    for (int y = 0; y < 360; y += 7)
        for (int x = 0; x < 640; x += 5)
            ASSERT_EQ(output.mDepth[ImageRef(x, y)], halved[ImageRef(x, y)]) << x << " " << y;

    // Forced, the set-up is built but the cameras still match: not registered.
    registerFrame(raw, *calibration, outputSize, true);
    EXPECT_FALSE(output.mMetadata.mDepthRegistered);
    EXPECT_TRUE(processor.mRegistration);
}

TEST_F(Registration, ScanCompensationWithoutUsableHistoryStillRegisters)
{
    auto calibration = rgbdCalibration(kColour, kDepth, 50.0);
    params.streams.compensateDepthScan = true;
    const auto raw = rgbdFrame(kDepth.size, kColour.size, [](int, int) { return 1500; });
    sensors::ImuHistory empty;
    // The history exists but holds no samples, so the frame must fall back to registration without
    // scan compensation. That differs from the null pointer below, which is refused.
    registerFrame(raw, *calibration, ImageRef(640, 360), false, &empty);
    EXPECT_TRUE(output.mMetadata.mDepthRegistered);
    EXPECT_GT(coverage(1500).first, 640 * 360 / 3);
    // No history at all is an error of the caller.
    EXPECT_THROW(registerFrame(raw, *calibration, ImageRef(640, 360), false, nullptr), GSInternalException);
}

TEST_F(Registration, TinyCamerasAndCutDepthBuffersFailTheFrame)
{
    // A 9 x 9 colour camera is too small for a set-up. Since the exception leaves mRegistration
    // empty, a later frame cannot pick up a half-built one.
    auto tiny = rgbdCalibration(CameraSpec{ImageRef(9, 9), 8.0f}, kDepth, 50.0);
    const auto raw = rgbdFrame(kDepth.size, ImageRef(9, 9), [](int, int) { return 1500; });
    EXPECT_THROW(registerFrame(raw, *tiny, ImageRef(640, 360)), GSInternalException);
    EXPECT_FALSE(processor.mRegistration) << "a failed set-up is not cached";

    auto calibration = rgbdCalibration(kColour, kDepth, 50.0);
    auto cut = rgbdFrame(kDepth.size, kColour.size, [](int, int) { return 1500; });
    // The recorded size stays 640 x 480 while the buffer holds only half of it, so the mismatch
    // has to be found before the pixels are read.
    cut.depthData.resize(cut.depthData.size() / 2);
    EXPECT_THROW(registerFrame(cut, *calibration, ImageRef(640, 360)), GSInternalException);
}

TEST(RegistrationOctaves, MatchDepthDensityToTheTarget)
{
    cameraDrivers::CalibrationParameters target;
    target.width = 1280;
    target.height = 720;
    target.fx = target.fy = 900.0f;
    target.cx = 639.5f;
    target.cy = 359.5f;
    cameraDrivers::CalibrationParameters depth = target;
    depth.fx = depth.fy = 1160.0f;
    depth.width = 1280;
    depth.height = 960;
    // The target's 900 focal length becomes 450 at 640 columns, and the depth width covers 1280 /
    // 1160 x 450 = 496 of them. The ratio 2.58 allows one halving.
    EXPECT_EQ(registrationOctaveOffset(target, depth, 640), 1); // 1280 / 496
    depth.fx = depth.fy = 580.0f;
    depth.width = 640;
    // Half the width with half the focal length sees the same angle, so it still covers 496
    // columns. 640 / 496 = 1.29 leaves the depth at full size.
    EXPECT_EQ(registrationOctaveOffset(target, depth, 640), 0);
    depth.width = 9;
    EXPECT_THROW(registrationOctaveOffset(target, depth, 640), GSInternalException);
}

TEST(MotionRotations, FollowTheGyroAndFallBackToIdentity)
{
    // This test does not use the fixture, so it creates the engine here and destroys it in its
    // last line.
    capture_test::freshEngineWithSensor(23, *capture_test::colourCalibration());
    auto calibration = rgbdCalibration(kColour, kDepth, 50.0);
    const double rate = 0.5;
    auto history = turningHistory(rate, 1000000, 4000000);
    RealsensePostGrabProcessor processor;
    cameraDrivers::RGBDImage output;

    // First frame: more than 2 s since the stored zero times.
    processor.computeMotionRotations(2500000, 2500000, *calibration, *history, 2, -25000, -35000, output);
    EXPECT_NEAR(rotationAngle(output.mDepthMotionRotation), 0.0, 1e-9);
    // The next frame 33.333 ms later turned by rate x interval.
    processor.computeMotionRotations(2533333, 2533333, *calibration, *history, 2, -25000, -35000, output);
    // 0.5 rad/s over 33333 us gives about 0.0167 rad. The tolerance of 2e-4 is near one percent of
    // that.
    EXPECT_NEAR(rotationAngle(output.mDepthMotionRotation), rate * 0.033333, 2e-4);
    EXPECT_NEAR(rotationAngle(output.mColorMotionRotation), rate * 0.033333, 2e-4);
    // Newer than the newest sample by 10 ms: the same interval, pulled back.
    processor.mPreviousDepthTimestamp = processor.mPreviousColorTimestamp = 4001667;
    // With the -25000 offset the time becomes 4010000, 10 ms past the last sample at 4000000. The
    // previous time was set to 4001667 so that the interval is again 33333 us, and moving both
    // ends together keeps the angle.
    processor.computeMotionRotations(4035000, 4035000, *calibration, *history, 2, -25000, -35000, output);
    EXPECT_NEAR(rotationAngle(output.mDepthMotionRotation), rate * 0.033333, 2e-4);
    // A gap over two seconds.
    processor.computeMotionRotations(6100000, 6100000, *calibration, *history, 2, -25000, -35000, output);
    EXPECT_NEAR(rotationAngle(output.mDepthMotionRotation), 0.0, 1e-9);
    // The previous time before the oldest sample: that pair gives identity,
    // never the absolute orientation of the other end.
    processor.mPreviousDepthTimestamp = processor.mPreviousColorTimestamp = 900000;
    // The gap is only 600 ms, so the two second rule does not explain the identity here. It comes
    // from 900000 lying before the first sample at 1000000.
    processor.computeMotionRotations(1500000, 1500000, *calibration, *history, 2, -25000, -35000, output);
    EXPECT_NEAR(rotationAngle(output.mDepthMotionRotation), 0.0, 1e-9);
    EXPECT_NEAR(rotationAngle(output.mColorMotionRotation), 0.0, 1e-9);

    // A device at rest.
    auto resting = turningHistory(0.0, 1000000, 3000000);
    processor.mPreviousDepthTimestamp = processor.mPreviousColorTimestamp = 2000000;
    // Both ends lie inside the history and the gap is short, so this zero is computed from samples
    // and is not the fallback. That is why the tolerance is wider than for the identity cases.
    processor.computeMotionRotations(2033333, 2033333, *calibration, *resting, 4, -25000, -25000, output);
    EXPECT_NEAR(rotationAngle(output.mDepthMotionRotation), 0.0, 1e-7);
    GSGlobals::destroyInstance();
}

TEST(RollingShutter, LineTimesOfTheTwoCameraKinds)
{
    const RollingShutterTiming colour = rollingShutterTiming(16, 2, 8000, 30);
    EXPECT_EQ(colour.readout, 40000);
    // The timestamp is the end of the last line's exposure. Start lies readout plus exposure
    // before it, 40000 + 8000, and each line time is the middle of its exposure, so first is 4000
    // after start and last is 4000 before the timestamp. The newest sample is far later, so
    // nothing is moved.
    const RollingShutterTimes t = rollingShutterTimes(10000000, colour, 20000000);
    EXPECT_EQ(t.start, 10000000 - 48000);
    EXPECT_EQ(t.first, 10000000 - 44000);
    EXPECT_EQ(t.middle, 10000000 - 24000);
    EXPECT_EQ(t.last, 10000000 - 4000);
    // Exposures of 400 and 0 are both replaced by 20000, while the 8000 above is used as given.
    EXPECT_EQ(rollingShutterTiming(16, 2, 400, 30).exposure, 20000);
    EXPECT_EQ(rollingShutterTiming(16, 2, 0, 30).exposure, 20000);
    const RollingShutterTiming lidar = rollingShutterTiming(30, 4, 8000, 30);
    EXPECT_TRUE(lidar.perColumn);
    EXPECT_EQ(rollingShutterTimes(10000000, lidar, 20000000).start, 10000000 - 43500);
    // Newest sample older than the last line + 10: everything moves back.
    const RollingShutterTimes shifted = rollingShutterTimes(10000000, colour, 9990000);
    // Unshifted, the last line would be at 9996000, after the newest sample at 9990000. The whole
    // set moves back by 6010, so the spacing between first and last stays at 40000.
    EXPECT_EQ(shifted.last, 9990000 - 10);
    EXPECT_EQ(shifted.first, shifted.last - 40000);
}

TEST_F(Registration, CompensationsAtRestChangeNothing)
{
    auto calibration = rgbdCalibration(kColour, kDepth, 50.0);
    // The surface is a slope from 1400 to 1718 whose neighbouring raw pixels differ by at most 1.
    // A slip of one pixel stays within the tolerance, a larger displacement does not.
    const auto raw = rgbdFrame(
        kDepth.size, kColour.size, [](int x, int y) { return (unsigned short)(1400 + x / 4 + y / 3); }, 3000000);
    registerFrame(raw, *calibration, ImageRef(640, 360));
    // The rigid result is copied out because each later registerFrame call writes into the same
    // output.
    CVD::Image<unsigned short> rigid(output.mDepth.size());
    for (int y = 0; y < rigid.size().y; ++y)
        for (int x = 0; x < rigid.size().x; ++x)
            rigid[ImageRef(x, y)] = output.mDepth[ImageRef(x, y)];

    // The samples run from 2000000 to 3100000 and so enclose the frame time of 3000000. The
    // compensation has data to work with instead of falling back.
    auto resting = turningHistory(0.0, 2000000, 3100000);
    const auto compare = [&](const char* what) {
        int differing = 0;
        int worst = 0;
        for (int y = 0; y < rigid.size().y; ++y)
            for (int x = 0; x < rigid.size().x; ++x) {
                const int a = rigid[ImageRef(x, y)];
                const int b = output.mDepth[ImageRef(x, y)];
                // Counts pixels that have depth in just one of the two images. Rounding may move a
                // few at the borders, so up to 99 of 230400 are accepted, and their depths are
                // left out of the worst error.
                differing += (a == 0) != (b == 0);
                if (a != 0 && b != 0)
                    worst = std::max(worst, std::abs(a - b));
            }
        EXPECT_LT(differing, 100) << what;
        EXPECT_LE(worst, 1) << what;
    };
    // Columns scanned over time by a device at rest: the rigid result.
    params.streams.compensateDepthScan = true;
    registerFrame(raw, *calibration, ImageRef(640, 360), false, resting.get());
    compare("scan");
    // Switched off again so that the next comparisons see colour motion alone.
    params.streams.compensateDepthScan = false;
    // Colour exposed at another time than depth, at rest or without a history.
    params.streams.compensateColorMotion = true;
    registerFrame(raw, *calibration, ImageRef(640, 360), false, resting.get());
    compare("colour motion");
    // Colour motion accepts a missing history and gives the rigid result, whereas the depth scan
    // compensation throws without one.
    registerFrame(raw, *calibration, ImageRef(640, 360), false, nullptr);
    compare("colour motion without history");
}
