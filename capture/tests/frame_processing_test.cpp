/*
 * Exercises the way from a raw driver frame to the images handed on: the processor factory, the
 * Carmine depth and colour paths, the colour and grey stream preparation, and the frame and timing
 * records. Expected images are mostly built with the imaging functions that the tested code should
 * choose, so a mismatch points to another path or other parameters. The Carmine and colour stream
 * tests set up the GSGlobals singleton first and destroy it at the end; the factory and record
 * tests do without that.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "capture/ColorStreamPreparation.h"
#include "capture/FrameRecords.h"
#include "capture/PostGrabProcessor.h"
#include "capture/tests/CaptureTestSupport.h"
#include "core/GSException.h"
#include "imaging/ColourConversions.h"
#include "imaging/ColourResampling.h"
#include "imaging/DepthResizing.h"
#include "imaging/FormatConversions.h"
#include "imaging/HalfSampling.h"
#include "imaging/Resampling.h"
#include "testsupport/LogReader.h"

using namespace capture_test;

namespace {

// Returns a verdict instead of asserting, so callers go on after a mismatch. Rows are compared
// separately since strides may differ.
template <typename T>
bool samePixels(const CVD::SubImage<T>& a, const CVD::SubImage<T>& b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.size().y; ++y)
        if (std::memcmp(a.data() + std::ptrdiff_t(y) * a.stride(), b.data() + std::ptrdiff_t(y) * b.stride(),
                        std::size_t(a.size().x) * sizeof(T)) != 0)
            return false;
    return true;
}

// In row 0 the depth rises by 3 per pixel to 1397 at x = 199 and jumps to 2700 at x = 200. Left of
// the step it also grows with y; right of it y has no effect. A 640 x 480 frame stays below 3200,
// well inside 16 bits.
unsigned short ramp(int x, int y)
{
    // Smooth with one step, so both resampling branches are exercised.
    return static_cast<unsigned short>(x < 200 ? 800 + 3 * x + y : 2500 + x);
}

// One processor and one output last for a whole test, so images from one process call are still
// there in the next. The calibration's colour size decides the output size: half of it in both
// directions.
struct CarmineFixture : ::testing::Test {
    std::shared_ptr<HVCalibration> calibration;
    CarminePostGrabProcessor processor;
    cameraDrivers::RGBDImage output;

    // The calibration comes first because the engine is set up with it. The processor object stays
    // the same and gets new parameters.
    void useCalibration(CVD::ImageRef colourSize)
    {
        calibration = colourCalibration(colourSize);
        freshEngineWithSensor(1, *calibration);
        processor.setParams(unfilteredParams());
    }
    void SetUp() override { useCalibration(CVD::ImageRef(640, 480)); }
    void TearDown() override { GSGlobals::destroyInstance(); }
    void process(cameraDrivers::RawDriverFrame& raw)
    {
        processor.process(raw, output, *calibration, nullptr, nullptr, nullptr, nullptr);
    }
};

} // namespace

TEST(PostGrabProcessorFactory, BuildsTheClassOfEachSensorCode)
{
    struct Case {
        int code;
        const std::type_info& type;
    };
    const Case known[] = {{0, typeid(CarminePostGrabProcessor)},        {1, typeid(CarminePostGrabProcessor)},
                          {2, typeid(CarminePostGrabProcessor)},        {3, typeid(IntelR200PostGrabProcessor)},
                          {6, typeid(MantisVision_PocketCam_GrabProcessor)}, {12, typeid(TangoPMDPostGrabProcessor)},
                          {13, typeid(MantisVision_F6_GrabProcessor)},  {14, typeid(DatasetDriverPostGrabProcessor)},
                          {15, typeid(RealsensePostGrabProcessor)},     {16, typeid(RealsensePostGrabProcessor)},
                          {23, typeid(RealsensePostGrabProcessor)},     {30, typeid(RealsensePostGrabProcessor)},
                          {70, typeid(StructureCorePostGrabProcessor)}, {72, typeid(StructureCorePostGrabProcessor)}};
    for (const Case& c : known) {
        const std::unique_ptr<PostGrabProcessor> processor = createPostGrabProcessor(c.code);
        ASSERT_TRUE(processor) << c.code;
        EXPECT_EQ(typeid(*processor), c.type) << c.code;
    }
    // Many refused codes are direct neighbours of accepted ones, such as 11, 29, 31, 69 and 73; a
    // range check in place of the exact codes could let them through.
    for (int code : {-1, 4, 5, 7, 11, 18, 20, 21, 25, 29, 31, 69, 73, 1000})
        EXPECT_THROW(createPostGrabProcessor(code), GSInternalException) << code;

    // Families whose processing comes with the registration fail per frame.
    cameraDrivers::RawDriverFrame raw;
    cameraDrivers::RGBDImage output;
    HVCalibration calibration;
    EXPECT_THROW(createPostGrabProcessor(16)->process(raw, output, calibration, nullptr, nullptr, nullptr, nullptr),
                 GSInternalException);
    // The Mantis F6 processor leaves the output as it is.
    output.mDepth = CVD::ThreadSafeImage<unsigned short>(CVD::ImageRef(2, 2));
    const unsigned short* before = output.mDepth.data();
    createPostGrabProcessor(13)->process(raw, output, calibration, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(output.mDepth.data(), before);
}

TEST_F(CarmineFixture, DepthIsCopiedHalfSampledOrResizedByTheClampedRule)
{
    struct Case {
        CVD::ImageRef rawSize;
        const char* path;
    };
    // The 640 x 480 calibration asks for 320 x 240. Raw depth of that size is copied and exactly
    // twice that size is half-sampled. 640 x 400 fits neither, because 400 / 2 is 200 and not 240,
    // so it is resized.
    for (const Case& c : {Case{{320, 240}, "copy"}, Case{{640, 480}, "half"}, Case{{640, 400}, "resize"}}) {
        SCOPED_TRACE(c.path);
        auto raw = primeSenseFrame(c.rawSize, CVD::ImageRef(640, 480), ramp);
        process(*raw);
        ASSERT_EQ(output.mDepth.size(), CVD::ImageRef(320, 240));
        const CVD::BasicImage<unsigned short> source(reinterpret_cast<unsigned short*>(raw->depthData.data()),
                                                     c.rawSize);
        CVD::Image<unsigned short> expected(CVD::ImageRef(320, 240));
        // The expected image is computed with these four values, so they have to agree with the
        // ones the processor uses under unfilteredParams.
        const CVD::ClampedDiscontinuityParams params{1000.0f, 0.01f, 25.0f, 90.0f};
        if (std::string(c.path) == "copy")
            std::memcpy(expected.data(), source.data(), 320 * 240 * sizeof(unsigned short));
        else if (std::string(c.path) == "half")
            CVD::halfSampleDiscontinuityClamped(source, params, 0, expected, CVD::ImageRef(0, 0), 1, nullptr);
        else
            CVD::resizeDepthClamped(source, expected, params, 0, 0, true, 1, nullptr);
        EXPECT_TRUE(samePixels<unsigned short>(output.mDepth, expected));
        EXPECT_TRUE(output.isComplete());
        EXPECT_EQ(output.mMetadata.depthTimestamp, raw->depthTimeUs);
    }
    // The colour component's size is halved with truncation.
    useCalibration(CVD::ImageRef(641, 481));
    auto raw = primeSenseFrame(CVD::ImageRef(320, 240), CVD::ImageRef(640, 480), ramp);
    process(*raw);
    // 641 / 2 gives 320 and 481 / 2 gives 240; rounding up would give 321 x 241.
    EXPECT_EQ(output.mColor.size(), CVD::ImageRef(320, 240));
}

TEST_F(CarmineFixture, YuvColourTakesTheDirectHalfOrResizePath)
{
    struct Case {
        CVD::ImageRef calibrationSize;
        CVD::ImageRef outputSize;
        const char* path;
    };
    // The stream is 640 x 480 throughout. Half the calibration size is the same 640 x 480 in the
    // first case, so no scaling is needed; it is an exact half, 320 x 240, in the second, and 400
    // x 300 in the third, which one halving cannot reach.
    for (const Case& c : {Case{{1280, 960}, {640, 480}, "direct"}, Case{{640, 480}, {320, 240}, "half"},
                          Case{{800, 600}, {400, 300}, "convert then resize"}}) {
        SCOPED_TRACE(c.path);
        useCalibration(c.calibrationSize);
        output = cameraDrivers::RGBDImage();
        auto raw = primeSenseFrame(CVD::ImageRef(320, 240), CVD::ImageRef(640, 480), ramp);
        process(*raw);
        ASSERT_EQ(output.mColor.size(), c.outputSize);
        ASSERT_EQ(output.mGrey.size(), c.outputSize);

        // One Yuv422Xn element covers two pixels side by side. The 640 x 480 frame therefore has
        // 320 x 480 elements, its half 160 x 240, and the RGB image gets twice the element width.
        const CVD::BasicImage<Yuv422Xn> view(reinterpret_cast<Yuv422Xn*>(raw->colorData.data()), raw->colorSize);
        CVD::Image<Yuv422Xn> half(CVD::ImageRef(160, 240));
        CVD::halfSampleYuv422(view, half);
        const bool fromHalf = std::string(c.path) == "half";
        const CVD::SubImage<Yuv422Xn>& yuv = fromHalf ? static_cast<const CVD::SubImage<Yuv422Xn>&>(half) : view;
        CVD::Image<CVD::Rgb<unsigned char>> rgb(CVD::ImageRef(yuv.size().x * 2, yuv.size().y));
        CVD::Image<unsigned short> grey(rgb.size());
        CVD::convertYuv422ToRgb(yuv, rgb, 1, nullptr);
        CVD::convertYuv422XnToU16(yuv, 0, grey, 1, nullptr);
        // Scaling follows the conversion here and takes the nearest pixel. Grey comes from the YUV
        // data and is resized on its own, not derived from the resized RGB.
        if (std::string(c.path) == "convert then resize") {
            CVD::Image<CVD::Rgb<unsigned char>> rgbResized(c.outputSize);
            CVD::Image<unsigned short> greyResized(c.outputSize);
            CVD::resampleNearest<CVD::Rgb<unsigned char>>(rgb, rgbResized);
            CVD::resampleNearest<unsigned short>(grey, greyResized);
            rgb = rgbResized;
            grey = greyResized;
        }
        EXPECT_TRUE(samePixels<CVD::Rgb<unsigned char>>(output.mColor, rgb));
        EXPECT_TRUE(samePixels<unsigned short>(output.mGrey, grey));
    }
}

TEST_F(CarmineFixture, RefusesWrongParametersAndUnsupportedColour)
{
    auto raw = primeSenseFrame(CVD::ImageRef(320, 240), CVD::ImageRef(640, 480));
    // Parameters of another family. The output is still the fixture's empty one, so an empty depth
    // image shows that the check runs before the depth is allocated.
    processor.setParams(std::make_unique<cameraDrivers::RealsenseParams>());
    EXPECT_THROW(process(*raw), GSInternalException);
    EXPECT_EQ(output.mDepth.size(), CVD::ImageRef(0, 0)) << "nothing written before the parameter check";

    // Valid parameters must be back first, or the next refusal would come from the parameter
    // check, which throws the same exception type. The log text confirms the colour format as the
    // reason.
    processor.setParams(unfilteredParams());
    std::vector<std::uint8_t> grey(320 * 240, 90);
    raw->setColorStream(grey.data(), CVD::ImageRef(320, 240), 12, 2, nullptr);
    testsupport::ProcessLogCapture log;
    EXPECT_THROW(process(*raw), GSInternalException);
    EXPECT_TRUE(log.contains("Carmine PGP: unsupported color format!"));

    // An RGB stream goes through the colour preparation.
    std::vector<CVD::Rgb<unsigned char>> rgb(640 * 480, CVD::Rgb<unsigned char>(40, 80, 120));
    raw->setColorStream(rgb.data(), CVD::ImageRef(640, 480), 0, 2, nullptr);
    process(*raw);
    // A uniform image keeps its value when reduced to 320 x 240, so one pixel is enough. Green
    // counts twice in the grey value: (40 + 2 * 80 + 120) >> 2 = 80.
    EXPECT_EQ(output.mColor[CVD::ImageRef(5, 5)], CVD::Rgb<unsigned char>(40, 80, 120));
    EXPECT_EQ(output.mGrey[CVD::ImageRef(5, 5)], (40 + 160 + 120) >> 2);
}

TEST_F(CarmineFixture, CutOrCorruptedRawFramesAreFrameErrors)
{
    // Each entry breaks one property of a valid frame. Negative sizes would pass a check on the
    // area alone: -320 * -240 is 76800, the same as for the correct size. With 1 << 30 in both
    // directions the area is 2^60, which does not fit 32 bits. The single missing byte would slip
    // past a check that rounds to whole pixels.
    const std::vector<std::pair<const char*, std::function<void(cameraDrivers::RawDriverFrame&)>>> damages = {
        {"depth cut short", [](cameraDrivers::RawDriverFrame& f) { f.depthData.resize(f.depthData.size() / 2); }},
        {"depth one byte short", [](cameraDrivers::RawDriverFrame& f) { f.depthData.pop_back(); }},
        {"colour cut short", [](cameraDrivers::RawDriverFrame& f) { f.colorData.resize(100); }},
        {"depth size grown", [](cameraDrivers::RawDriverFrame& f) { f.depthSize = CVD::ImageRef(321, 240); }},
        {"colour size grown", [](cameraDrivers::RawDriverFrame& f) { f.colorSize = CVD::ImageRef(320, 481); }},
        {"negative size", [](cameraDrivers::RawDriverFrame& f) { f.depthSize = CVD::ImageRef(-320, -240); }},
        {"huge size",
         [](cameraDrivers::RawDriverFrame& f) { f.depthSize = CVD::ImageRef(1 << 30, 1 << 30); }},
        {"unknown depth format", [](cameraDrivers::RawDriverFrame& f) { f.depthFormat = 77; }},
        {"unknown colour format", [](cameraDrivers::RawDriverFrame& f) { f.colorFormat = 13; }},
        {"colour format of another width", [](cameraDrivers::RawDriverFrame& f) { f.colorFormat = 0; }},
    };
    for (const auto& [name, damage] : damages) {
        SCOPED_TRACE(name);
        auto raw = primeSenseFrame(CVD::ImageRef(320, 240), CVD::ImageRef(640, 480));
        damage(*raw);
        // Either exception type counts as a refusal. A normal return is recorded as a failure
        // without stopping the remaining entries.
        try {
            process(*raw);
            ADD_FAILURE() << "a damaged frame was processed";
        } catch (const GSInternalException&) {
        } catch (const cameraDrivers::exceptions::CameraDriverException&) {
            // Unknown format codes are the driver family's own errors.
        }
    }
}

TEST(ColourStreamPreparation, ReducesByOctavesThenCopiesResizesOrMaps)
{
    GSGlobals::destroyInstance();
    GSGlobals::instance().initialise();
    CVD::Image<CVD::Rgb<unsigned char>> source(CVD::ImageRef(1920, 1080));
    // The moduli keep each channel below 256, and as they differ, the channels repeat at different
    // distances, which helps to show a shifted or swapped image.
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x)
            source[CVD::ImageRef(x, y)] = CVD::Rgb<unsigned char>(x % 251, y % 241, (x + y) % 239);

    // 1920 -> 960: one halving, then a plain copy.
    CVD::Image<CVD::Rgb<unsigned char>> colour(CVD::ImageRef(960, 540));
    CVD::Image<unsigned short> grey(CVD::ImageRef(960, 540));
    prepareColorStreamImages(source, colour, grey, nullptr, nullptr, CVD::ImageRef(), nullptr);
    CVD::Image<CVD::Rgb<unsigned char>> halved(CVD::ImageRef(960, 540));
    CVD::halfSample<CVD::Rgb<unsigned char>>(source, halved, CVD::ImageRef(0, 0), 1, nullptr);
    EXPECT_TRUE(samePixels<CVD::Rgb<unsigned char>>(colour, halved));
    const CVD::Rgb<unsigned char> p = colour[CVD::ImageRef(7, 9)];
    EXPECT_EQ(grey[CVD::ImageRef(7, 9)], (p.red + 2 * p.green + p.blue) >> 2);

    // 1280 -> 960: no whole octave, so a bilinear resize.
    CVD::Image<CVD::Rgb<unsigned char>> smaller(CVD::ImageRef(1280, 720));
    CVD::resizeBilinear<CVD::Rgb<unsigned char>>(source, smaller, 0, 0.0, 1, nullptr);
    prepareColorStreamImages(smaller, colour, grey, nullptr, nullptr, CVD::ImageRef(), nullptr);
    CVD::Image<CVD::Rgb<unsigned char>> resized(CVD::ImageRef(960, 540));
    CVD::resizeBilinear<CVD::Rgb<unsigned char>>(smaller, resized, 0, 0.0, 1, nullptr);
    EXPECT_TRUE(samePixels<CVD::Rgb<unsigned char>>(colour, resized));

    // A map: misses give the key colour and 0xFFFF; a stream pixel that is the
    // key colour becomes 0xFFFF too.
    source[CVD::ImageRef(100, 100)] = kKeyColor;
    source[CVD::ImageRef(101, 100)] = kKeyColor;
    source[CVD::ImageRef(100, 101)] = kKeyColor;
    source[CVD::ImageRef(101, 101)] = kKeyColor;
    CVD::Image<ColorMapPixel> map(CVD::ImageRef(4, 2));
    // The map starts with misses everywhere. Then x = 5000 lies beyond the stream's 1920 columns,
    // one entry hits the key-coloured block and one an ordinary pixel.
    for (int i = 0; i < 8; ++i)
        map.data()[i] = ColorMapPixel{{-1.0f, -1.0f}};
    map[CVD::ImageRef(1, 0)] = ColorMapPixel{{5000.0f, 3.0f}};
    map[CVD::ImageRef(2, 0)] = ColorMapPixel{{100.0f, 100.0f}};
    map[CVD::ImageRef(3, 0)] = ColorMapPixel{{10.0f, 20.0f}};
    CVD::Image<CVD::Rgb<unsigned char>> mapped(CVD::ImageRef(4, 2));
    CVD::Image<unsigned short> mappedGrey(CVD::ImageRef(4, 2));
    prepareColorStreamImages(source, mapped, mappedGrey, nullptr, &map, CVD::ImageRef(1920, 1080), nullptr);
    for (const CVD::ImageRef miss : {CVD::ImageRef(0, 0), CVD::ImageRef(1, 0), CVD::ImageRef(0, 1)}) {
        EXPECT_EQ(mapped[miss], kKeyColor);
        EXPECT_EQ(mappedGrey[miss], kKeyGrey);
    }
    EXPECT_EQ(mappedGrey[CVD::ImageRef(2, 0)], kKeyGrey) << "a key-coloured stream pixel";
    EXPECT_EQ(mapped[CVD::ImageRef(3, 0)], source[CVD::ImageRef(10, 20)]);
    EXPECT_THROW(prepareColorStreamImages(source, mapped, mappedGrey, nullptr, &map, CVD::ImageRef(), nullptr),
                 GSInternalException);
    GSGlobals::destroyInstance();
}

TEST(ColourStreamPreparation, EqualisingLeavesTheStreamBytesAlone)
{
    GSGlobals::destroyInstance();
    GSGlobals::instance().initialise();
    std::vector<unsigned char> bytes(64 * 48);
    // Values run from 100 to 119 and start again every 20 bytes, so columns 0 and 19 of row 0 hold
    // the lowest and the highest value.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(100 + i % 20);
    const std::vector<unsigned char> kept = bytes;
    const CVD::BasicImage<unsigned char> stream(bytes.data(), CVD::ImageRef(64, 48));
    CVD::Image<CVD::Rgb<unsigned char>> colour(CVD::ImageRef(64, 48));
    CVD::Image<unsigned short> grey(CVD::ImageRef(64, 48));
    prepareGreyStreamImages(stream, true, colour, grey, nullptr, nullptr, CVD::ImageRef(), nullptr);
    EXPECT_EQ(bytes, kept) << "the raw frame's bytes are not written";
    EXPECT_EQ(grey[CVD::ImageRef(0, 0)], 0) << "the lowest value is stretched to 0";
    EXPECT_EQ(grey[CVD::ImageRef(19, 0)], 255) << "the highest to 255";
    EXPECT_EQ(colour[CVD::ImageRef(19, 0)], CVD::Rgb<unsigned char>(255, 255, 255));
    GSGlobals::destroyInstance();
}

TEST(FrameRecords, ImagesResizeOnlyWhenNeededAndNeverUnderAnotherHolder)
{
    cameraDrivers::RGBDImage image;
    // The flags ask for the colour and grey images, for depth and for the second stream's images,
    // in this order. A part not asked for stays as it is, here empty.
    image.prepareOutputImages(CVD::ImageRef(8, 6), true, true, false);
    EXPECT_TRUE(image.isComplete());
    EXPECT_EQ(image.mSecondGrey.size(), CVD::ImageRef(0, 0));
    // A mark in the buffer: a repeated call with the same size must keep both the address and the
    // contents.
    image.mDepth[CVD::ImageRef(1, 1)] = 77;
    const unsigned short* kept = image.mDepth.data();
    image.prepareOutputImages(CVD::ImageRef(8, 6), true, true, false);
    EXPECT_EQ(image.mDepth.data(), kept);
    EXPECT_EQ(image.mDepth[CVD::ImageRef(1, 1)], 77);

    // Copying the image adds a holder to the same buffer. The next call must therefore give the
    // record a new buffer and leave the old one, with its 77, to the copy.
    CVD::ThreadSafeImage<unsigned short> engineCopy = image.mDepth;
    image.prepareOutputImages(CVD::ImageRef(8, 6), true, true, false);
    EXPECT_NE(image.mDepth.data(), kept) << "a shared buffer is never written again";
    EXPECT_EQ(engineCopy[CVD::ImageRef(1, 1)], 77);
    image.mGrey = nullptr;
    EXPECT_FALSE(image.isComplete()) << "grey missing";
    image.prepareOutputImages(CVD::ImageRef(0, 6), false, true, false);
    EXPECT_EQ(image.mDepth.size(), CVD::ImageRef(0, 0));

    ProcessedRGBDImage frame;
    EXPECT_THROW(frame.depth(), exceptions::DataNotAvailable);
    frame.mDepth = std::make_shared<CVD::Image<unsigned short>>(CVD::ImageRef(2, 2));
    // Equal addresses show that the fallback returns the stored image itself. correctedDepth has
    // no such fallback and throws.
    EXPECT_EQ(&frame.bestDepth(), frame.mDepth.get()) << "falls back to the clamped depth";
    EXPECT_THROW(frame.correctedDepth(), exceptions::DataNotAvailable);

    FrameMetadata metadata;
    EXPECT_THROW(metadata.streamInfo(3), GSInternalException);
    EXPECT_EQ(&metadata.streamInfo(4), &metadata.infraredStreamInfo);
}

TEST(FrameRecords, FrameTimeStatsSmoothAndJudgeTiming)
{
    FrameTimeStats stats;
    // Times are in microseconds, colour first and depth second; the statistics are in
    // milliseconds. A new value enters with weight 0.06, so the gap of 1000 us gives 0.06 * 1 =
    // 0.06. There is no earlier frame, hence no interval yet.
    stats.update(1'000'000, 1'001'000, -16, 40);
    EXPECT_EQ(stats.count, 1u);
    EXPECT_FLOAT_EQ(stats.desync, 0.06f);
    EXPECT_EQ(stats.colorVariance, 0.0f) << "the first frame changes no deviation";
    EXPECT_EQ(stats.colorInterval, 0.0f);

    // A negative deviation is taken as the square root of its magnitude: -16 becomes 4, whose
    // square adds 0.06 * 16 = 0.96 to the variance. 40 already lies outside the accepted range,
    // which leaves the depth deviation at its start value of -1. The colour interval of 33 ms
    // gives 0.06 * 33 = 1.98.
    stats.update(1'033'000, 1'034'000, -16, 40);
    EXPECT_FLOAT_EQ(stats.colorVariance, float(0.06 * 16)) << "-16 enters as 4";
    EXPECT_FLOAT_EQ(stats.colorDeviation, std::sqrt(float(0.06 * 16)));
    EXPECT_EQ(stats.depthDeviation, -1.0f) << "40 is ignored";
    EXPECT_FLOAT_EQ(stats.colorInterval, float(0.06 * 33.0));
    // The root of 1600 is 40, refused like the plain 40 above, and the colour time moves on by
    // just 500 us. Refused values do not count as zeros, so the smoothed ones do not decay.
    stats.update(1'033'500, 1'035'000, -1600, 0);
    EXPECT_FLOAT_EQ(stats.colorVariance, float(0.06 * 16)) << "-1600 (40) is ignored";
    EXPECT_FLOAT_EQ(stats.colorInterval, float(0.06 * 33.0)) << "a step of 0.5 ms is no interval";

    struct Case {
        std::uint64_t count;
        float colourInterval;
        bool good;
    };
    // Below 150 frames the verdict is good even at 90 ms. At 150 the colour interval decides, as
    // the remaining fields are the same in each case: 39.9 passes and 40.0 does not.
    for (const Case& c : {Case{149, 90.0f, true}, Case{150, 39.9f, true}, Case{150, 40.0f, false}}) {
        FrameTimeStats judged;
        judged.count = c.count;
        judged.colorInterval = c.colourInterval;
        judged.depthInterval = 33.3f;
        judged.colorDeviation = 1.0f;
        judged.depthDeviation = -1.0f;
        EXPECT_EQ(judged.isGood(150, 30.0f), c.good) << c.count << " " << c.colourInterval;
    }
    std::ostringstream printed;
    stats.print(printed);
    EXPECT_EQ(printed.str().substr(0, 21), "== FrameTimeStats ==\n");
    EXPECT_NE(printed.str().find("   Good(30): 1"), std::string::npos);
}

TEST(ColourStreamPreparation, RealsenseAndStructureCoreStreams)
{
    GSGlobals::destroyInstance();
    GSGlobals::instance().initialise();
    cameraDrivers::RawDriverFrame raw;
    std::vector<unsigned char> grey(64 * 48);
    // Values run from 60 to 89, so the stretch sends column 0 to 0 and column 29 to 255.
    for (std::size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<unsigned char>(60 + i % 30);
    raw.setColorStream(grey.data(), CVD::ImageRef(64, 48), 12, 2, nullptr);
    std::vector<unsigned short> deep(32 * 24, 0x1234);
    raw.setInfrared1Stream(deep.data(), CVD::ImageRef(32, 24), 14, 0, nullptr);

    cameraDrivers::RGBDImage output;
    // Two calls because the streams differ in size. The second must leave the primary images
    // alone, as they are filled and read further down.
    output.prepareOutputImages(CVD::ImageRef(64, 48), true, false, false);
    output.prepareOutputImages(CVD::ImageRef(32, 24), false, false, true);
    ColorStreamStep step;
    step.primaryStream = 2;
    step.secondaryStream = 4;
    step.raw = &raw;
    step.output = &output;
    step.equalizeGrey = true;

    // The flag selects the secondary stream. The 8-bit primary is accepted; the 16-bit secondary
    // is refused here, while the Structure Core call below takes it.
    processRealsenseColorStream(step, false);
    EXPECT_TRUE(std::equal(grey.begin(), grey.end(), raw.colorData.begin())) << "raw bytes untouched";
    EXPECT_EQ(output.mGrey[CVD::ImageRef(0, 0)], 0);
    EXPECT_EQ(output.mGrey[CVD::ImageRef(29, 0)], 255);
    EXPECT_THROW(processRealsenseColorStream(step, true), GSInternalException) << "16-bit grey";

    processStructureCoreColorStream(step, true);
    // The 16-bit value is kept whole in two channels: 0x1234 puts its low byte 0x34 in red and its
    // high byte 0x12 in green.
    EXPECT_EQ(output.mSecondColor[CVD::ImageRef(3, 3)], CVD::Rgb<unsigned char>(0x34, 0x12, 0));
    // The step still asks for equalising, so the raw bytes must survive the stretch on this path
    // too.
    processStructureCoreColorStream(step, false);
    EXPECT_TRUE(std::equal(grey.begin(), grey.end(), raw.colorData.begin()));
    raw.setColorStream(grey.data(), CVD::ImageRef(16, 48), 3, 2, nullptr);
    EXPECT_THROW(processStructureCoreColorStream(step, false), GSInternalException);
    GSGlobals::destroyInstance();
}
