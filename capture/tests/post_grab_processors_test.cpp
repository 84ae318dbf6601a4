/*
 * Feeds made-up raw frames to the post-grab processors of several camera families and checks the
 * registered colour and depth, the maps a processor keeps between frames, and the exceptions
 * raised for input it refuses. In most tests a calibration is built, use() gives the processor its
 * parameters, and run() pushes a frame through into the fixture's single output image. That image
 * is overwritten from run to run, so expectations must follow the run they belong to. Processors
 * keep state such as colour maps, table build counts and message callbacks, so a test makes a
 * second processor where it wants a clean start.
 */
#include <gtest/gtest.h>

#include <functional>

#include "capture/PostGrabProcessor.h"
#include "capture/SensorSetUp.h"
#include "capture/tests/RegistrationTestSupport.h"
#include "core/GSException.h"
#include "core/ThreadPool.h"
#include "drivers/ImuHistory.h"

using namespace registration_test;

namespace {

// GoogleTest builds a new fixture for each test, so pool and output start fresh, but the engine
// globals belong to the process and have to be rebuilt in SetUp and destroyed in TearDown.
class Processors : public ::testing::Test {
protected:
    void SetUp() override { capture_test::freshEngineWithSensor(16, *capture_test::colourCalibration()); }
    void TearDown() override { GSGlobals::destroyInstance(); }

    // Gives the processor ownership of new parameters and returns a reference, so a test can still
    // switch streams on after the hand-over. The reference is taken before the move, which leaves
    // the pointer empty, and it is valid only while the processor keeps these parameters.
    template <typename Params> Params& use(PostGrabProcessor& processor)
    {
        auto params = std::make_unique<Params>();
        Params& ref = *params;
        // The expected depths are the ones written into the raw frame, so no filter may alter
        // them.
        ref.streams.filterDepth = false;
        processor.setParams(std::move(params));
        return ref;
    }

    // Only the IMU history varies between callers; the other optional inputs are passed as null. A
    // null history and an empty one are different cases, as the rolling shutter test shows.
    void run(PostGrabProcessor& processor, cameraDrivers::RawDriverFrame& raw, HVCalibration& calibration,
             sensors::ImuHistory* history = nullptr)
    {
        processor.process(raw, output, calibration, nullptr, history, nullptr, &pool);
    }

    ThreadPool pool{4};
    cameraDrivers::RGBDImage output;
};

// The two cameras differ in size and in field of view (1280 / 900 against 640 / 580), so depth
// cannot simply be copied into the colour image.
const CameraSpec kColour{ImageRef(1280, 720), 900.0f};
const CameraSpec kDepth{ImageRef(640, 480), 580.0f};

// A flat scene: each depth pixel is 1500 whatever its position. The colour size can be set apart
// from the calibrated one.
cameraDrivers::RawDriverFrame plane(ImageRef colourSize = kColour.size)
{
    return rgbdFrame(kDepth.size, colourSize, [](int, int) { return 1500; });
}

} // namespace

TEST_F(Processors, RealsenseFramesAreRegisteredAtHalfTheCalibration)
{
    RealsensePostGrabProcessor processor;
    use<cameraDrivers::RealsenseParams>(processor);
    auto calibration = rgbdCalibration(kColour, kDepth, 50.0);
    // The callback adds the comparison's 0 or 1, so messages of other kinds leave the count alone.
    int hardwareWarnings = 0;
    processor.mMessageCallback = [&](PostGrabProcessor::Message m, void*) {
        hardwareWarnings += m == PostGrabProcessor::CamHasNoHardwareTimestamps;
    };
    auto raw = plane();
    run(processor, raw, *calibration);
    EXPECT_EQ(output.mColor.size(), ImageRef(640, 360));
    EXPECT_EQ(output.mDepth.size(), ImageRef(640, 360));
    EXPECT_TRUE(output.mMetadata.mDepthRegistered);
    EXPECT_EQ(output.mRegistrationMap.size(), ImageRef(640, 360));
    EXPECT_EQ(output.mMapSourceSize[0], 640);
    // No IMU history was passed, so the rotation stored for depth motion has to be the identity.
    EXPECT_NEAR(rotationAngle(output.mDepthMotionRotation), 0.0, 1e-12);
    EXPECT_EQ(hardwareWarnings, 0);
    // A camera off its hardware clock warns on every frame.
    raw.depthTimeDomain = 2;
    // The first run counted nothing, so these two must bring the count to exactly 2; a warning
    // given once per processor would stop at 1.
    run(processor, raw, *calibration);
    run(processor, raw, *calibration);
    EXPECT_EQ(hardwareWarnings, 2);

    // Odd calibration sizes truncate.
    auto odd = rgbdCalibration(CameraSpec{ImageRef(1279, 719), 900.0f}, kDepth, 50.0);
    RealsensePostGrabProcessor other;
    use<cameraDrivers::RealsenseParams>(other);
    auto oddRaw = plane(ImageRef(1279, 719));
    run(other, oddRaw, *odd);
    // Integer halving gives 1279 / 2 = 639 and 719 / 2 = 359; rounding up would give 640 x 360.
    EXPECT_EQ(output.mColor.size(), ImageRef(639, 359));
}

TEST_F(Processors, RealsenseStreamCombinationsAndTheSecondStream)
{
    auto calibration = rgbdCalibration(kColour, kDepth, 50.0);
    std::vector<std::uint8_t> infrared(std::size_t(kDepth.size.x) * kDepth.size.y, 77);
    {
        RealsensePostGrabProcessor processor;
        auto& params = use<cameraDrivers::RealsenseParams>(processor);
        params.streams.primaryIrEnabled = true;
        // The type computed from the parameters has to match the stream number 4 that the infrared
        // image is given below.
        EXPECT_EQ(secondStreamType(params), 4);
        auto raw = plane();
        raw.setInfrared1Stream(infrared.data(), kDepth.size, 12, 4, nullptr);
        run(processor, raw, *calibration);
        EXPECT_EQ(output.mSecondGrey.size(), ImageRef(640, 360));
        // The infrared image is 77 throughout, so whichever pixels registration samples for the
        // centre, the value must come back unscaled.
        EXPECT_EQ(output.mSecondGrey[ImageRef(320, 180)], 77);
        // Stream 5 beside colour tracking is refused.
        raw.setInfrared2Stream(infrared.data(), kDepth.size, 12, 5, nullptr);
        EXPECT_THROW(run(processor, raw, *calibration), GSInternalException);
    }
    {
        RealsensePostGrabProcessor processor;
        auto& params = use<cameraDrivers::RealsenseParams>(processor);
        // Stream 4 becomes the tracked image here, and the 64 x 48 visible image is the one that
        // accompanies it.
        params.streams.trackingColorStream = 4;
        auto raw = plane();
        raw.setInfrared1Stream(infrared.data(), kDepth.size, 12, 4, nullptr);
        raw.setColorStream(infrared.data(), ImageRef(64, 48), 12, 3, nullptr);
        std::vector<std::uint8_t> second(64 * 48 * 3, 1);
        // A second visible stream while infrared is tracked is refused.
        cameraDrivers::RawDriverFrame withSecond = raw;
        withSecond.secondVisibleData = second;
        withSecond.secondVisibleSize = ImageRef(64, 48);
        EXPECT_THROW(run(processor, withSecond, *calibration), GSInternalException);
    }
    // With stream 4 tracked and secondary infrared off, the colour stream, 2, is the second
    // stream; once colour is off as well the answer changes to 6.
    cameraDrivers::CameraDriverParamsBase base;
    base.streams.trackingColorStream = 4;
    base.streams.secondaryIrEnabled = false;
    EXPECT_EQ(secondStreamType(base), 2);
    base.streams.colorEnabled = false;
    EXPECT_EQ(secondStreamType(base), 6);
}

// The output size follows the calibration alone, while the source is the raw colour image, halved
// only as far as it stays no narrower than the output. A 1920 wide image for a 640 wide output is
// halved once to 960, since 480 would be too small. A 1280 wide image for a 960 wide output stays
// whole, and so does one of 640, which is not enlarged.
TEST_F(Processors, StaticColourMapOctaves)
{
    struct Case {
        ImageRef raw;
        ImageRef calibrated;
        ImageRef source;
    };
    const Case cases[] = {
        {ImageRef(1920, 1080), ImageRef(1280, 720), ImageRef(960, 540)},
        {ImageRef(640, 480), ImageRef(640, 480), ImageRef(320, 240)},
        {ImageRef(1280, 720), ImageRef(1920, 1080), ImageRef(1280, 720)},
        {ImageRef(640, 360), ImageRef(1920, 1080), ImageRef(640, 360)},
    };
    for (const Case& c : cases) {
        // A focal length of 0.7 times the width gives the calibrated and the device camera the
        // same horizontal field of view, so the cases differ in scale only.
        const CameraSpec calibrated{c.calibrated, 0.7f * c.calibrated.x};
        const CameraSpec device{c.raw, 0.7f * c.raw.x};
        auto calibration = rgbdCalibration(calibrated, kDepth, 50.0, &device);
        RealsensePostGrabProcessor processor;
        auto raw = plane(c.raw);
        const ImageRef outputSize = targetSizeFromCalibration(*calibration, 2);
        processor.buildStaticColorMap(raw, *calibration, outputSize, 2, nullptr, &pool);
        EXPECT_EQ(processor.mColorMap.size(), outputSize);
        EXPECT_EQ(ImageRef(processor.mColorMapSourceSize[0], processor.mColorMapSourceSize[1]), c.source)
            << c.raw.x << " on " << c.calibrated.x;
        // The centre of the output lands on the centre of the reduced source.
        const auto centre = processor.mColorMap[ImageRef(outputSize.x / 2, outputSize.y / 2)];
        // For 1920 on 1280 the output is 640 wide and the source 960, so the entry at x = 320 must
        // point to about 480. The tolerance of one pixel leaves room for half-pixel centre
        // offsets.
        EXPECT_NEAR(centre[0], c.source.x * 0.5f, 1.0f);
    }
    cameraDrivers::CalibrationParameters a;
    a.width = 9;
    a.height = 100;
    a.fx = 10;
    cameraDrivers::CalibrationParameters b = a;
    b.width = 100;
    EXPECT_THROW(octaveBetween(a, b), GSInternalException);
    // Equal widths with different focal lengths show that the width alone does not decide: 480
    // against 480 would give 0, but b's pixels count double at a's focal length.
    a.width = 480;
    a.fx = 1.0f;
    b.width = 480;
    b.fx = 0.5f;
    EXPECT_EQ(octaveBetween(a, b), -1); // 480 wide, 960 at the same field of view
}

TEST_F(Processors, RollingShutterMapReportsWhatItCannotCorrect)
{
    auto calibration = rgbdCalibration(kColour, kDepth, 50.0);
    RealsensePostGrabProcessor processor;
    auto& params = use<cameraDrivers::RealsenseParams>(processor);
    params.streams.correctColorRollingShutter = true;
    int inactive = 0;
    processor.mMessageCallback = [&](PostGrabProcessor::Message m, void*) {
        inactive += m == PostGrabProcessor::NoRsCorrectionActive;
    };
    auto raw = plane();
    raw.colorTimeUs = raw.depthTimeUs = 5000000;
    // An empty history is not an error: the missing correction is reported once, and both the base
    // map and the colour map are still built.
    sensors::ImuHistory empty;
    run(processor, raw, *calibration, &empty);
    EXPECT_EQ(inactive, 1);
    EXPECT_EQ(processor.mColorMap.size(), ImageRef(640, 360));
    EXPECT_EQ(processor.mRollingShutterBaseMap.size(), ImageRef(640, 360));

    // 50 ms before the oldest sample: only early, no message.
    auto later = turningHistory(0.0, 5000000 - 48000 + 4000 + 50000, 6000000);
    run(processor, raw, *calibration, later.get());
    EXPECT_EQ(inactive, 1);

    // At rest the map is the base map wherever a grid ray landed.
    auto resting = turningHistory(0.0, 4000000, 6000000);
    run(processor, raw, *calibration, resting.get());
    EXPECT_EQ(inactive, 1);
    // The steps visit 40 rows of 59 pixels, 2360 in all. Entries of -1 carry no position and are
    // skipped, so the minimum of 500 keeps the comparison from passing on an almost empty map.
    int compared = 0;
    for (int y = 0; y < 360; y += 9)
        for (int x = 0; x < 640; x += 11) {
            const auto m = processor.mColorMap[ImageRef(x, y)];
            if (m[0] == -1.0f)
                continue;
            const auto b = processor.mRollingShutterBaseMap[ImageRef(x, y)];
            EXPECT_NEAR(m[0], b[0], 1e-3f);
            EXPECT_NEAR(m[1], b[1], 1e-3f);
            ++compared;
        }
    EXPECT_GT(compared, 500);

    // No history at all, or a distorted calibrated model: the frame fails.
    EXPECT_THROW(run(processor, raw, *calibration, nullptr), GSInternalException);
    auto distorted = rgbdCalibration(CameraSpec{kColour.size, 900.0f, 0.1f}, kDepth, 50.0, &kColour);
    RealsensePostGrabProcessor other;
    use<cameraDrivers::RealsenseParams>(other).streams.correctColorRollingShutter = true;
    // The resting history covers the frame's time, so the distortion of the calibrated colour
    // camera is what makes this frame fail.
    EXPECT_THROW(run(other, raw, *distorted, resting.get()), GSInternalException);
}

TEST_F(Processors, TimeOfFlightRendersItsPointList)
{
    TangoPMDPostGrabProcessor processor;
    use<cameraDrivers::TangoParams>(processor);
    auto calibration = rgbdCalibration(CameraSpec{ImageRef(640, 480), 500.0f}, kDepth, 0.0);
    cameraDrivers::RawDriverFrame raw;
    // One byte per element: 480 rows of luma followed by 240 rows of chroma make the 720 rows
    // given as the image height.
    std::vector<std::uint8_t> yuv(640 * 720, 128);
    raw.setColorStream(yuv.data(), ImageRef(640, 720), 11, 2, nullptr);
    run(processor, raw, *calibration);
    EXPECT_EQ(output.mDepth.size(), ImageRef(320, 240));
    EXPECT_EQ(output.mColor.size(), ImageRef(320, 240));
    // A frame without points is still processed; its depth image has the full size and holds
    // zeros.
    for (int y = 0; y < 240; y += 10)
        for (int x = 0; x < 320; x += 10)
            ASSERT_EQ(output.mDepth[ImageRef(x, y)], 0);

    // A 20 x 20 grid of points spaced 0.02 apart at distance 1.2. Point 210 has column 10 and row
    // 10, so it lies at (0, 0, 1.2) on the optical axis and lands near the output centre (160,
    // 120), where 1.2 metres reads as 1200 millimetres.
    for (int i = 0; i < 400; ++i) {
        raw.points.insert(raw.points.end(), {float(i % 20 - 10) * 0.02f, float(i / 20 - 10) * 0.02f, 1.2f});
    }
    raw.pointCount = 400;
    run(processor, raw, *calibration);
    EXPECT_EQ(output.mDepth[ImageRef(160, 120)], 1200);
    // The count is kept apart from the buffer: 401 points need 1203 floats and 1200 are there.
    raw.pointCount = 401; // more than the buffer holds
    EXPECT_THROW(run(processor, raw, *calibration), GSInternalException);
}

TEST_F(Processors, DatasetAndR200Frames)
{
    auto calibration = rgbdCalibration(CameraSpec{ImageRef(640, 480), 500.0f}, kDepth, 58.0);
    // The R200 processor refuses a zero stereo translation, as the end of this test shows, so the
    // 58 is set here too.
    calibration->stereo.translation = {58.0, 0.0, 0.0};
    {
        DatasetDriverPostGrabProcessor processor;
        use<cameraDrivers::DatasetDriverParams>(processor);
        auto raw = rgbdFrame(kDepth.size, ImageRef(640, 480), [](int, int) { return 1500; });
        raw.colorData[0] = 245;
        raw.colorData[1] = 59;
        raw.colorData[2] = 229;
        run(processor, raw, *calibration);
        EXPECT_EQ(output.mColor.size(), ImageRef(320, 240));
        // This colour image already has the output size, so no halving mixes the first pixel with
        // its neighbours. Its colour (245, 59, 229) must become grey 65535, far outside what 8-bit
        // luma can reach.
        auto copied = rgbdFrame(kDepth.size, ImageRef(320, 240), [](int, int) { return 1500; });
        copied.colorData[0] = 245;
        copied.colorData[1] = 59;
        copied.colorData[2] = 229;
        run(processor, copied, *calibration);
        EXPECT_EQ(output.mGrey[ImageRef(0, 0)], 65535);
        EXPECT_EQ(output.mDepth[ImageRef(100, 100)], 1500);
        // BGRX is refused before the output is touched.
        cameraDrivers::RGBDImage untouched;
        auto bgrx = raw;
        std::vector<std::uint8_t> bytes(640 * 480 * 4, 9);
        bgrx.setColorStream(bytes.data(), ImageRef(640, 480), 1, 2, nullptr);
        EXPECT_THROW(processor.process(bgrx, untouched, *calibration, nullptr, nullptr, nullptr, &pool),
                     GSInternalException);
        EXPECT_EQ(untouched.mColor.size(), ImageRef(0, 0));
        // Colour at one and two times the output width of 320 was accepted above; four times is
        // refused.
        auto large = rgbdFrame(kDepth.size, ImageRef(1280, 960), [](int, int) { return 1500; });
        EXPECT_THROW(run(processor, large, *calibration), GSInternalException);
    }
    {
        IntelR200PostGrabProcessor processor;
        use<cameraDrivers::R200Params>(processor);
        auto raw = rgbdFrame(kDepth.size, ImageRef(640, 480), [](int, int) { return 1500; });
        run(processor, raw, *calibration);
        run(processor, raw, *calibration);
        EXPECT_EQ(processor.mTableBuilds, 1);
        EXPECT_TRUE(output.isComplete());
        int covered = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                covered += output.mDepth[ImageRef(x, y)] != 0;
        EXPECT_GT(covered, 320 * 240 / 2);
        // The field of view is unchanged, 625 / 800 = 500 / 640, so the other image size is enough
        // to have the tables built again. The two runs before, with one calibration, shared a
        // single build.
        auto wider = rgbdCalibration(CameraSpec{ImageRef(800, 600), 625.0f}, kDepth, 58.0);
        wider->stereo.translation = {58.0, 0.0, 0.0};
        run(processor, raw, *wider);
        EXPECT_EQ(processor.mTableBuilds, 2);
        // BGRX colour at the output size: grey straight from BGRX.
        std::vector<std::uint8_t> bgrx(320 * 240 * 4, 100);
        raw.setColorStream(bgrx.data(), ImageRef(320, 240), 1, 2, nullptr);
        run(processor, raw, *calibration);
        EXPECT_EQ(output.mGrey[ImageRef(5, 5)], 100);
        // The same frame and calibration were accepted one run earlier, so only the zero
        // translation can cause this exception.
        calibration->stereo.translation = {0.0, 0.0, 0.0};
        EXPECT_THROW(run(processor, raw, *calibration), GSInternalException);
    }
}

TEST_F(Processors, CutAndCorruptedRawFramesFailTheFrame)
{
    auto calibration = rgbdCalibration(kColour, kDepth, 50.0);
    // Each entry spoils one property of a good frame. Sizes, formats and byte buffers are separate
    // fields that can disagree: one extra pixel of depth width asks for 480 pixels more than the
    // buffer holds.
    const std::vector<std::pair<const char*, std::function<void(cameraDrivers::RawDriverFrame&)>>> damage = {
        {"depth cut", [](auto& f) { f.depthData.resize(f.depthData.size() / 3); }},
        {"depth one byte short", [](auto& f) { f.depthData.pop_back(); }},
        {"depth format unknown", [](auto& f) { f.depthFormat = 9; }},
        {"depth wider than its bytes", [](auto& f) { f.depthSize.x += 1; }},
        {"depth as doubles", [](auto& f) { f.depthFormat = 5; }},
        {"colour cut", [](auto& f) { f.colorData.resize(f.colorData.size() / 2); }},
        {"colour taller than its bytes", [](auto& f) { f.colorSize.y += 3; }},
        {"colour format unknown", [](auto& f) { f.colorFormat = 99; }},
    };
    for (const auto& [name, hurt] : damage) {
        // A new processor and a new frame for each entry keep one kind of damage from carrying
        // over into the next. Any exception type counts, as the damage may be noticed at different
        // stages.
        RealsensePostGrabProcessor processor;
        use<cameraDrivers::RealsenseParams>(processor);
        auto raw = plane();
        hurt(raw);
        EXPECT_ANY_THROW(run(processor, raw, *calibration)) << name;
    }
}
