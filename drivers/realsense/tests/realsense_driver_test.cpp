/*
 * Runs LibrealsenseDriver against scripted cameras and checks what it reports, what it writes to
 * the camera and which frames it hands back. makeCamera builds a fake device, contextWith puts it
 * behind a Context, and the driver then goes through connect, startCapture, getNextImage and
 * stopCapture. Test and driver work on the same fake objects, so a test can deliver frames or
 * change the device in mid-run and read options back afterwards. The fakes write to one shared
 * CallLog, through which the order or absence of calls is checked. Model lookup by name and the
 * external metadata program need no connected camera.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/GSException.h"
#include "drivers/CameraDriverExceptions.h"
#include "drivers/realsense/LibrealsenseDriver.h"
#include "drivers/realsense/RealsenseSupport.h"
#include "testsupport/realsense/FakeRs.h"
#include "testsupport/LogReader.h"
#include "testsupport/TempDir.h"

using namespace cameraDrivers;
using namespace rs::fake;

namespace {

// One camera of the given name: a stereo module with depth and two infrared
// streams, an RGB camera, and optionally a motion module.
struct FakeCamera {
    // The two sensors are also in the device's sensorList, so frames delivered and options read
    // through these pointers concern the very objects the driver works with. A copied FakeCamera
    // still points at the same device.
    std::shared_ptr<FakeDevice> device;
    std::shared_ptr<FakeSensor> stereo, rgb;
    rs::StreamProfile depth, ir1, ir2, colour;
};

// The result can connect and start with the parameters from depthAndColour without further setup:
// one 1280x720 profile for each stream, plus start frames for depth and colour. colourModel and
// colourCoeff affect the colour intrinsics alone, and the coefficient fills the first of the five
// places.
FakeCamera makeCamera(const std::shared_ptr<CallLog>& log, const std::string& name, const std::string& serial,
                      rs::Distortion colourModel = rs::Distortion::ModifiedBrownConrady, float colourCoeff = 0)
{
    FakeCamera camera;
    auto graph = std::make_shared<rs::ExtrinsicsGraph>();
    camera.device = std::make_shared<FakeDevice>(log);
    camera.device->infos = {{rs::CameraInfo::Name, name},
                            {rs::CameraInfo::SerialNumber, serial},
                            {rs::CameraInfo::FirmwareVersion, "5.12.7.100"},
                            {rs::CameraInfo::ProductLine, "D400"},
                            {rs::CameraInfo::UsbTypeDescriptor, "3.2"}};
    camera.stereo = std::make_shared<FakeSensor>("Stereo Module", log);
    camera.rgb = std::make_shared<FakeSensor>("RGB Camera", log);
    // The last number before the graph is the id under which the graph knows the profile, so
    // set(1, 4, ...) below means depth to colour. The number before it tells the two infrared
    // streams apart.
    camera.depth = videoProfile(rs::Stream::Depth, rs::Format::Z16, 1280, 720, 30, 0, 1, graph);
    camera.ir1 = videoProfile(rs::Stream::Infrared, rs::Format::Y8, 1280, 720, 30, 1, 2, graph);
    camera.ir2 = videoProfile(rs::Stream::Infrared, rs::Format::Y8, 1280, 720, 30, 2, 3, graph);
    rs::Intrinsics colourIntrinsics{1280, 720, 640, 360, 900, 900, colourModel, {colourCoeff, 0, 0, 0, 0}};
    camera.colour = videoProfile(rs::Stream::Color, rs::Format::Rgb8, 1280, 720, 30, 0, 4, graph, colourIntrinsics);
    camera.stereo->profileList = {camera.depth, camera.ir1, camera.ir2};
    camera.rgb->profileList = {camera.colour};
    rs::Extrinsics depthToColour;
    // A shift along x with no rotation set. The connect test expects 0.015 back as 15 in one
    // direction and -15 in the other. The first infrared stream gets the same shift to colour
    // because its transform to depth is left at the default.
    depthToColour.translation = {0.015f, 0, 0};
    graph->set(1, 4, depthToColour);
    graph->set(2, 4, depthToColour);
    graph->set(1, 2, rs::Extrinsics{});
    // Some start values are the opposite of what connect must leave behind: GlobalTimeEnabled goes
    // from 1 to 0 here, and on the colour sensor EnableAutoExposure goes from 0 to 1 and
    // AutoExposurePriority from 1 to 0. If they already matched, the connect test could not tell a
    // write from no write.
    camera.stereo->options = {{rs::Option::LaserPower, 150},      {rs::Option::EmitterEnabled, 1},
                              {rs::Option::DepthUnits, 0.001f},   {rs::Option::Gain, 16},
                              {rs::Option::EnableAutoExposure, 1}, {rs::Option::GlobalTimeEnabled, 1},
                              {rs::Option::AmbientLight, 1}};
    // The range runs from 0 to 360, so a laser fraction of 0.5 is expected as 180 and 0.25 as 90.
    camera.stereo->ranges = {{rs::Option::LaserPower, {0, 360, 30, 150}}};
    camera.stereo->offersRegionOfInterest = true;
    camera.rgb->options = {{rs::Option::EnableAutoExposure, 0},
                           {rs::Option::AutoExposurePriority, 1},
                           {rs::Option::Gain, 64},
                           {rs::Option::Exposure, 100},
                           {rs::Option::GlobalTimeEnabled, 1}};
    camera.device->sensorList = {camera.stereo, camera.rgb};
    // The first frames: one complete set at start.
    camera.rgb->framesOnStart = {videoFrame(camera.colour, 10, 1)};
    // startCapture waits for a first set of the requested streams. A test that clears these frames
    // makes it give up with ImageSourceTimeout, and a test that asks for other streams has to
    // supply its own.
    camera.stereo->framesOnStart = {videoFrame(camera.depth, 10, 2)};
    return camera;
}

class RealsenseDriverTest : public ::testing::Test {
protected:
    // The colour and depth sizes have to match a profile from makeCamera, or connect throws.
    // infraredSize is filled in although infrared stays off, so that a test can switch it on with
    // the stream flag alone. forceRoi is off so that a region is set only where a test asks for
    // it.
    RealsenseParams depthAndColour() const
    {
        RealsenseParams params;
        params.colorSize = {1280, 720};
        params.depthSize = {1280, 720};
        params.infraredSize = {1280, 720};
        params.streams.depthEnabled = true;
        params.streams.colorEnabled = true;
        params.forceRoi = false;
        return params;
    }

    // Puts the cameras, in the given order, behind a new Context. The fixture owns that Context
    // and the next call replaces it, so the returned reference is good only until then.
    LibrealsenseDriver::Context& contextWith(std::vector<FakeCamera> cameras)
    {
        std::vector<std::shared_ptr<rs::Device>> devices;
        for (auto& camera : cameras)
            devices.push_back(camera.device);
        fakeContext->setDevices(devices);
        // The factory ignores its argument and hands out the same fakeContext, so a later
        // setDevices on the fake changes what this Context finds without building a new one.
        context = std::make_unique<LibrealsenseDriver::Context>([this](int) { return fakeContext; });
        return *context;
    }

    // Members are initialised in the order of declaration, and fakeContext takes log in its
    // initialiser, so log has to stay first. context comes last and is therefore destroyed before
    // the fake it was built on.
    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    std::shared_ptr<FakeContext> fakeContext = std::make_shared<FakeContext>(log);
    std::unique_ptr<LibrealsenseDriver::Context> context;
};

} // namespace

// The order of matching matters here: "D435" is also the beginning of "D435i", yet they give 16
// and 23, and "D415 USB2" gives 17 although "USB2" alone gives -1. A name without the full "Intel
// RealSense" beginning, in that spelling, gives -2.
TEST(RealsenseModel, NamesGiveTheirModels)
{
    const struct {
        const char* name;
        int sensorUid;
    } cases[] = {
        {"Intel RealSense D435i", 23}, {"Intel RealSense D435I", 23}, {"Intel RealSense D435", 16},
        {"Intel RealSense D415", 17},  {"Intel RealSense D400", 18},  {"Intel RealSense D410", 19},
        {"Intel RealSense D420", 20},  {"Intel RealSense D430", 21},  {"Intel RealSense D455", 24},
        {"Intel RealSense L515", 30},  {"Intel RealSense USB2", -1},  {"Intel RealSense D415 USB2", 17},
        {"D435", -2},                  {"", -2},                      {"realsense d435", -2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modelFromDeviceName(c.name), c.sensorUid) << c.name;
    // A null name is treated like an unrecognised one and must not be dereferenced.
    EXPECT_EQ(modelFromDeviceName(nullptr), -2);
}

TEST_F(RealsenseDriverTest, ContextListsKnownDevicesAndChoosesBySerial)
{
    // The unknown camera stands first on purpose: an empty serial must choose the first known
    // camera, not simply the first device.
    auto unknown = makeCamera(log, "Some Other Camera", "999");
    auto usb2 = makeCamera(log, "Intel RealSense USB2", "777");
    auto& ctx = contextWith({unknown, makeCamera(log, "Intel RealSense D435", "111"),
                             makeCamera(log, "Intel RealSense D415", "222"), usb2});
    const auto sensors = ctx.availableSensors();
    // Four devices give three sensors. The unknown model (-2) is left out, while the USB2 one (-1)
    // is kept and can be listed.
    ASSERT_EQ(sensors.size(), 3u);
    EXPECT_EQ(sensors[0].serial, "111");
    EXPECT_EQ(sensors[1].serial, "222");
    EXPECT_EQ(sensors[2].sensorUID, -1);
    // Depth and infrared profiles share one size, and the list still holds that size once.
    EXPECT_EQ(sensors[0].depthResolutions, (std::vector<SizePair>{{1280, 720}}));
    EXPECT_EQ(sensors[0].colorResolutions, (std::vector<SizePair>{{1280, 720}}));
    EXPECT_EQ(ctx.detectSensor(""), 16);
    EXPECT_EQ(ctx.detectSensor("222"), 17);
    EXPECT_EQ(ctx.availableSensors().size(), 3u) << "the first device stays listed";
    EXPECT_EQ(ctx.detectSensor("999"), -2) << "an unknown model cannot be chosen";
    EXPECT_EQ(ctx.sensorSerial(17), "222");
    // -1 asks for the first known camera and is not matched as a model number. Otherwise the
    // answer would be "777", since the USB2 camera has the number -1 itself.
    EXPECT_EQ(ctx.sensorSerial(-1), "111");
    EXPECT_EQ(ctx.sensorName(""), "Intel RealSense D435");
    EXPECT_EQ(ctx.sensorName("nope"), "");

    // The same Context must notice that its known cameras are gone. The lookups then answer with
    // -2, an empty list and an empty serial instead of throwing.
    fakeContext->setDevices({unknown.device});
    EXPECT_EQ(ctx.detectSensor(""), -2);
    EXPECT_TRUE(ctx.availableSensors().empty());
    EXPECT_EQ(ctx.sensorSerial(-1), "");
}

TEST_F(RealsenseDriverTest, ConnectReportsStatusReadsCalibrationAndConfiguresTheCamera)
{
    // Both cameras have the same model and differ only in serial, so picking by model or by
    // position would connect the wrong one. The one to be chosen also rejects the JSON preset.
    auto first = makeCamera(log, "Intel RealSense D435", "111");
    auto second = makeCamera(log, "Intel RealSense D435", "222");
    second.device->acceptsJson = false;
    auto& ctx = contextWith({first, second});
    RealsenseParams params = depthAndColour();
    params.laserPower = 0.5f;
    params.advancedModeJson = "{\"preset\": 1}";
    LibrealsenseDriver driver(params, nullptr, &ctx);
    // Before connect the driver answers with placeholders, not with empty strings.
    EXPECT_EQ(driver.serialNumber(), "<SERIAL-UNKNOWN>");
    EXPECT_EQ(driver.sensorName(), "<SENSOR-UNKNOWN>");
    std::vector<int> statuses;
    // The callback has to be in place before connect, because the statuses are reported while
    // connect runs.
    driver.statusCallback = [&](int status) { statuses.push_back(status); };

    driver.connect("222");
    EXPECT_EQ(statuses, (std::vector<int>{1, 2, 1}));
    EXPECT_TRUE(driver.isConnected());
    EXPECT_EQ(driver.sensorUID(), 16);
    EXPECT_EQ(driver.serialNumber(), "222") << "the chosen camera's serial, not the first listed one's";

    CalibrationParameters colour, depth;
    ASSERT_TRUE(driver.colorIntrinsics(colour));
    ASSERT_TRUE(driver.depthIntrinsics(depth));
    EXPECT_EQ(colour.fx, 900);
    EXPECT_EQ(colour.width, 1280);
    CalibrationParameters none;
    EXPECT_FALSE(driver.leftIrIntrinsics(none)) << "infrared not requested";

    ComponentTransformTable table;
    ASSERT_TRUE(driver.componentTransforms(table));
    // The shift set in makeCamera comes back multiplied by 1000, from 0.015 to 15. With no
    // rotation involved, the opposite direction is the same shift with its sign turned.
    EXPECT_TRUE(table.entry(5, 2).known);
    EXPECT_FLOAT_EQ(float(table.entry(5, 2).translation[0]), 15.0f);
    EXPECT_FLOAT_EQ(float(table.entry(2, 5).translation[0]), -15.0f);

    // The rejected preset is logged and the connect goes on; options follow.
    EXPECT_TRUE(log->contains("load_json"));
    // Half of the range up to 360. The camera started at 150, so 180 shows that the options were
    // still written after the preset had been rejected.
    EXPECT_EQ(second.stereo->getOption(rs::Option::LaserPower), 180.0f);
    EXPECT_EQ(second.stereo->getOption(rs::Option::EmitterEnabled), 1.0f);
    EXPECT_EQ(second.rgb->getOption(rs::Option::EnableAutoExposure), 1.0f);
    EXPECT_EQ(second.rgb->getOption(rs::Option::AutoExposurePriority), 0.0f);
    EXPECT_EQ(second.stereo->getOption(rs::Option::GlobalTimeEnabled), 0.0f);
    EXPECT_FALSE(log->contains("set_option Stereo Module 69")) << "ambient light is an L515 option";
    // The expected value is the float widened to double. The literal 0.001 would not do, because
    // the float nearest to it differs by far more than this comparison allows.
    EXPECT_DOUBLE_EQ(driver.depthUnits(), double(0.001f));

    // A second connect returns at once, even with another serial.
    log->clear();
    driver.connect("111");
    EXPECT_TRUE(log->entries().empty());
}

TEST_F(RealsenseDriverTest, ConnectFailures)
{
    {
        // Each block ends its driver before the next contextWith call replaces the Context that
        // the driver was given.
        auto& ctx = contextWith({});
        LibrealsenseDriver driver(depthAndColour(), nullptr, &ctx);
        EXPECT_THROW(driver.connect(""), exceptions::CannotConnectToImageSource);
        EXPECT_FALSE(driver.isConnected());
        // Without a connection the model number is -1, the same value a USB2 camera has, so
        // isConnected has to be asked to tell the two apart.
        EXPECT_EQ(driver.sensorUID(), -1);
    }
    {
        // A coefficient of 0.01 is large enough to count as real distortion, and the driver
        // refuses a model it cannot express instead of dropping the coefficients. The failed
        // connect leaves it unconnected.
        auto& ctx = contextWith({makeCamera(log, "Intel RealSense D435", "1", rs::Distortion::KannalaBrandt4, 0.01f)});
        LibrealsenseDriver driver(depthAndColour(), nullptr, &ctx);
        EXPECT_THROW(driver.connect(""), exceptions::UnknownDistortionModel);
        EXPECT_FALSE(driver.isConnected());
    }
    {
        // The same model with negligible coefficients has no distortion.
        auto& ctx = contextWith({makeCamera(log, "Intel RealSense D435", "1", rs::Distortion::Ftheta, 0.0f)});
        LibrealsenseDriver driver(depthAndColour(), nullptr, &ctx);
        driver.connect("");
        CalibrationParameters colour;
        ASSERT_TRUE(driver.colorIntrinsics(colour));
        EXPECT_EQ(colour.k1, 0.0f);
    }
    {
        RealsenseParams params = depthAndColour();
        // makeCamera offers colour at 1280x720 only, so this request finds no profile and connect
        // throws instead of settling for another size.
        params.colorSize = {640, 480};
        auto& ctx = contextWith({makeCamera(log, "Intel RealSense D435", "1")});
        LibrealsenseDriver driver(params, nullptr, &ctx);
        EXPECT_THROW(driver.connect(""), GSInternalException) << "no colour profile at that size";
    }
}

TEST_F(RealsenseDriverTest, SlotsOfAnEarlierConnectAreNotKept)
{
    auto camera = makeCamera(log, "Intel RealSense D435", "1");
    auto& ctx = contextWith({camera});
    LibrealsenseDriver driver(depthAndColour(), nullptr, &ctx);
    driver.connect("");
    driver.disconnect();
    // The parameters still ask for colour, and the second connect goes through without it. If the
    // first connect's colour entry were kept, colorIntrinsics would succeed with the data of a
    // sensor that is no longer there.
    camera.device->sensorList = {camera.stereo}; // the colour camera is gone at the next connect
    driver.connect("");
    CalibrationParameters colour;
    EXPECT_FALSE(driver.colorIntrinsics(colour));
}

TEST_F(RealsenseDriverTest, L515LowAmbientLightIsSetAfterTheLaser)
{
    auto camera = makeCamera(log, "Intel RealSense L515", "5");
    auto& ctx = contextWith({camera});
    RealsenseParams params = depthAndColour();
    params.ambientLight = true;
    params.laserPower = 0.5f;
    params.forceRoi = true;
    LibrealsenseDriver driver(params, nullptr, &ctx);
    driver.connect("");
    // The log writes options as numbers: 13 is the laser power and 69 the ambient light.
    const int laser = log->indexOf("set_option Stereo Module 13");
    const int ambient = log->indexOf("set_option Stereo Module 69 2");
    ASSERT_GE(laser, 0);
    // This also fails if the ambient write is missing, since an entry that is not found has a
    // negative index and laser is known to be at least 0.
    EXPECT_GT(ambient, laser);
    EXPECT_EQ(driver.laserPowerSetting(), 300);
    driver.startCapture();
    EXPECT_FALSE(camera.stereo->lastRegion()) << "no region on an L515";
    driver.setGain(50, 1);
    // The blank after the 4 keeps the search from matching a longer option number that begins with
    // 4.
    EXPECT_FALSE(log->contains("set_option Stereo Module 4 ")) << "no depth gain on an L515";
    driver.stopCapture();
}

TEST_F(RealsenseDriverTest, SensorOptions)
{
    auto camera = makeCamera(log, "Intel RealSense D435", "1");
    auto& ctx = contextWith({camera});
    LibrealsenseDriver driver(depthAndColour(), nullptr, &ctx);
    // Setting an option without a connection is ignored rather than refused, so callers need not
    // check first.
    driver.setGain(99, 2); // before connect: nothing to write
    EXPECT_FALSE(log->contains("set_option"));
    EXPECT_EQ(driver.laserPowerSetting(), -1);
    driver.connect("");
    driver.setGain(99, 2);
    // The number given to setGain is not written as it stands: 99 on stream 2 reaches the colour
    // sensor as 128.
    EXPECT_FLOAT_EQ(camera.rgb->getOption(rs::Option::Gain), 128.0f);
    driver.setGain(0, 1);
    EXPECT_FLOAT_EQ(camera.stereo->getOption(rs::Option::Gain), 16.0f);
    // Stream 1 takes no exposure, and the call must not spill over to the colour sensor, which
    // keeps its 100. The same value on stream 2 is written unchanged.
    driver.setExposure(250, 1);
    EXPECT_FLOAT_EQ(camera.rgb->getOption(rs::Option::Exposure), 100.0f);
    driver.setExposure(250, 2);
    EXPECT_FLOAT_EQ(camera.rgb->getOption(rs::Option::Exposure), 250.0f);
    driver.setLaserPower(0.25f);
    EXPECT_FLOAT_EQ(camera.stereo->getOption(rs::Option::LaserPower), 90.0f);
    EXPECT_TRUE(driver.supportsLaserPower());
    driver.applyAutoExposureSetPoint();
    EXPECT_EQ(camera.device->autoExposureSetPoint, 1300u);
    // On this model the setting stays at -1 even when connected and after setLaserPower. The L515
    // test gets a real value from the same method.
    EXPECT_EQ(driver.laserPowerSetting(), -1);

    // Without depth requested the laser stays as it is.
    RealsenseParams colourOnly = depthAndColour();
    colourOnly.streams.depthEnabled = false;
    auto other = makeCamera(log, "Intel RealSense D435", "2");
    auto& ctx2 = contextWith({other});
    LibrealsenseDriver colourDriver(colourOnly, nullptr, &ctx2);
    colourDriver.connect("");
    // 150 is the start value from makeCamera. Neither connect nor an explicit setLaserPower may
    // change it while depth is off, although the stereo sensor is there and supports the option.
    EXPECT_FLOAT_EQ(other.stereo->getOption(rs::Option::LaserPower), 150.0f);
    colourDriver.setLaserPower(1.0f);
    EXPECT_FLOAT_EQ(other.stereo->getOption(rs::Option::LaserPower), 150.0f);
}

TEST_F(RealsenseDriverTest, StartSetsTheRegionAndQueueDepthFollowsInfrared)
{
    for (bool infrared : {false, true}) {
        auto camera = makeCamera(log, "Intel RealSense D435", "1");
        // With infrared requested, a start set is complete only when it has an infrared frame too.
        if (infrared)
            camera.stereo->framesOnStart.push_back(videoFrame(camera.ir1, 10, 3));
        auto& ctx = contextWith({camera});
        RealsenseParams params = depthAndColour();
        params.forceRoi = true;
        params.streams.primaryIrEnabled = infrared;
        LibrealsenseDriver driver(params, nullptr, &ctx);
        driver.connect("");
        std::vector<int> statuses;
        driver.statusCallback = [&](int status) { statuses.push_back(status); };
        driver.startCapture();
        driver.startCapture();
        // Two calls to startCapture give one status 6, so the second returns before it reports
        // anything.
        EXPECT_EQ(statuses, std::vector<int>{6}) << "a second start does nothing";
        ASSERT_TRUE(camera.stereo->lastRegion());
        // For 1280x720 the corners equal one fifth of the size less one, 1280/5 - 1 = 255 and
        // 720/5 - 1 = 143, and four fifths of it, 1024 and 576.
        EXPECT_EQ(camera.stereo->lastRegion()->minX, 255);
        EXPECT_EQ(camera.stereo->lastRegion()->minY, 143);
        EXPECT_EQ(camera.stereo->lastRegion()->maxX, 1024);
        EXPECT_EQ(camera.stereo->lastRegion()->maxY, 576);

        // Four complete sets while nobody reads: the queue keeps its capacity.
        for (int i = 1; i <= 4; ++i) {
            // Depth goes last in each round, so the other streams of the same time are already
            // there when it arrives.
            camera.rgb->deliver(videoFrame(camera.colour, 100.0 * i, 1));
            if (infrared)
                camera.stereo->deliver(videoFrame(camera.ir1, 100.0 * i, 3));
            camera.stereo->deliver(videoFrame(camera.depth, 100.0 * i, 2));
        }
        const auto frame = driver.getNextImage();
        // Without infrared the sets at 100 and 200 ms have been pushed out and the one at 300 ms
        // is the oldest left, which fits a queue of two. With infrared all four are still there
        // and the first comes out. The start frames at 10 ms are not handed out in either case.
        EXPECT_EQ(frame->colorTimeUs, infrared ? 100000 : 300000) << "infrared " << infrared;
        driver.stopCapture();
        EXPECT_FALSE(camera.stereo->isStreaming());
    }
}

TEST_F(RealsenseDriverTest, FramesBecomeRawFrames)
{
    auto camera = makeCamera(log, "Intel RealSense D435", "1");
    auto& ctx = contextWith({camera});
    LibrealsenseDriver driver(depthAndColour(), nullptr, &ctx);
    // The two refusals are distinct: startCapture before connect reports a missing connection, and
    // getNextImage before startCapture reports that nothing is being captured.
    EXPECT_THROW(driver.startCapture(), exceptions::ImageSourceNotConnected);
    driver.connect("");
    EXPECT_THROW(driver.getNextImage(), exceptions::ImageSourceNotCapturing);
    driver.startCapture();
    // No frame has been handed out yet, so the elapsed time is 0 rather than an error. The start
    // frames do not count.
    EXPECT_EQ(driver.timeSinceStartCaptureUs(), 0);

    // The colour time has a fraction below a microsecond: 1000.0004 ms is 1000000.4 us and must
    // come out as 1000000. The two streams get different clock domains to show that each keeps its
    // own.
    camera.rgb->deliver(videoFrame(camera.colour, 1000.0004, 7, rs::TimestampDomain::GlobalTime,
                                   {{rs::FrameMetadataKey::ActualFps, 25}}));
    camera.stereo->deliver(videoFrame(camera.depth, 1000.0, 9, rs::TimestampDomain::SystemTime));
    auto frame = driver.getNextImage();
    EXPECT_EQ(frame->colorTimeUs, 1000000);
    EXPECT_EQ(frame->colorTimeDomain, 3);
    EXPECT_EQ(frame->depthTimeDomain, 2);
    EXPECT_EQ(frame->colorFormat, 0);
    EXPECT_EQ(frame->colorData.size(), 1280u * 720 * 3);
    // The third argument of videoFrame fills the pixels, so 7 and 9 show that colour and depth
    // bytes were not swapped.
    EXPECT_EQ(frame->colorData[5], 7);
    EXPECT_EQ(frame->depthData[5], 9);
    EXPECT_EQ(frame->colorMetadata.actualFps, 25);
    // The profile promises 30 frames and the metadata says 25, which leaves a shortfall of 5.
    EXPECT_EQ(frame->colorMetadata.fpsShortfall, 5);
    EXPECT_EQ(frame->colorCalibration.fx, 900);
    EXPECT_TRUE(frame->componentTransforms.entry(5, 2).known);
    EXPECT_EQ(frame->serialNumber, "1");
    EXPECT_EQ(driver.framesDelivered(), 1);

    // The pooled frame comes back: a frame without the rate must not keep 25.
    frame.reset();
    camera.rgb->deliver(videoFrame(camera.colour, 1100, 7));
    camera.stereo->deliver(videoFrame(camera.depth, 1100, 9));
    frame = driver.getNextImage();
    EXPECT_EQ(frame->colorMetadata.actualFps, -1);
    // Time counts from the first frame handed out: 1100 ms less 1000 ms is 100000 us.
    EXPECT_EQ(driver.timeSinceStartCaptureUs(), 100000);
    driver.stopCapture();
    // stopCapture clears the count and the start time, so asking for the elapsed time throws again
    // as it did before a capture.
    EXPECT_EQ(driver.framesDelivered(), 0);
    EXPECT_THROW(driver.timeSinceStartCaptureUs(), exceptions::ImageSourceNotCapturing);
    EXPECT_NO_THROW(driver.disconnect());
    EXPECT_EQ(driver.sensorUID(), -1);
}

TEST_F(RealsenseDriverTest, DepthOnlyAndMissingColour)
{
    {
        auto camera = makeCamera(log, "Intel RealSense D435", "1");
        RealsenseParams params = depthAndColour();
        params.streams.colorEnabled = false;
        auto& ctx = contextWith({camera});
        LibrealsenseDriver driver(params, nullptr, &ctx);
        driver.connect("");
        driver.startCapture();
        // The depth frame's own size counts, whatever the calibration says.
        const auto small = videoProfile(rs::Stream::Depth, rs::Format::Z16, 640, 480, 30, 0, 1);
        camera.stereo->deliver(videoFrame(small, 500, 4));
        const auto frame = driver.getNextImage();
        EXPECT_EQ(frame->colorData.size(), 0u);
        EXPECT_EQ(frame->depthSize, CVD::ImageRef(640, 480));
        EXPECT_EQ(frame->depthData.size(), 640u * 480 * 2);
        EXPECT_EQ(frame->depthTimeUs, 500000);
        // With colour off, the depth time of this first frame is the start of the count, so the
        // elapsed time is 0.
        EXPECT_EQ(driver.timeSinceStartCaptureUs(), 0);
        driver.stopCapture();
    }
    {
        auto camera = makeCamera(log, "Intel RealSense D435", "1");
        camera.rgb->framesOnStart.clear();
        camera.stereo->framesOnStart.clear();
        auto& ctx = contextWith({camera});
        RealsenseParams params = depthAndColour();
        params.streams.colorEnabled = true;
        LibrealsenseDriver driver(params, nullptr, &ctx);
        driver.connect("");
        // Has to come before startCapture, which uses these limits while it waits for the first
        // frames.
        driver.setFirstFrameWait(2, 20);
        testsupport::ProcessLogCapture capture;
        EXPECT_THROW(driver.startCapture(), exceptions::ImageSourceTimeout);
        EXPECT_FALSE(driver.isCapturing());
        EXPECT_FALSE(camera.rgb->isStreaming()) << "a start that gives up stops what it started";
        EXPECT_TRUE(log->contains("stop RGB Camera"));
    }
}

TEST_F(RealsenseDriverTest, MissingColourAndInfraredFallBackOnTheHolder)
{
    auto camera = makeCamera(log, "Intel RealSense D435", "1");
    // The start frames are replaced because only infrared is requested here, and depth frames
    // would not complete such a set.
    camera.stereo->framesOnStart = {videoFrame(camera.ir1, 10, 1), videoFrame(camera.ir2, 10, 1)};
    camera.rgb->framesOnStart.clear();
    auto& ctx = contextWith({camera});
    RealsenseParams params = depthAndColour();
    params.streams.depthEnabled = false;
    params.streams.colorEnabled = false;
    params.streams.primaryIrEnabled = true;
    params.streams.secondaryIrEnabled = true;
    LibrealsenseDriver driver(params, nullptr, &ctx);
    driver.connect("");
    driver.startCapture();
    // The second infrared alone, then the first one a frame later: the first
    // set is incomplete and takes the held frames.
    camera.stereo->deliver(videoFrame(camera.ir2, 200, 22));
    camera.stereo->deliver(videoFrame(camera.ir1, 300, 11));
    const auto frame = driver.getNextImage();
    ASSERT_FALSE(frame->infrared2Data.empty());
    EXPECT_EQ(frame->infrared2Data[0], 22);
    EXPECT_EQ(frame->infrared1Data[0], 11);
    // The grey 8-bit stream is stored as format 12, which takes one byte for each pixel.
    EXPECT_EQ(frame->infrared1Format, 12);
    driver.stopCapture();

    // Colour wanted but never delivered: neither set nor holder has it.
    auto colourCamera = makeCamera(log, "Intel RealSense D435", "2");
    auto& ctx2 = contextWith({colourCamera});
    LibrealsenseDriver colourDriver(depthAndColour(), nullptr, &ctx2);
    colourDriver.connect("");
    colourDriver.startCapture();
    // A new holder starts empty at every start; the start frames were used.
    colourCamera.stereo->deliver(videoFrame(colourCamera.depth, 400, 2));
    colourCamera.stereo->deliver(videoFrame(colourCamera.depth, 500, 2));
    testsupport::ProcessLogCapture capture;
    const auto partial = colourDriver.getNextImage();
    EXPECT_TRUE(partial->colorData.empty() || partial->colorTimeUs != 400000);
    colourDriver.stopCapture();
}

namespace {

// Writes a shell script the driver can run as its metadata program and returns its path.
std::string writeScript(const testsupport::TempDir& dir, const std::string& name, const std::string& body)
{
    const std::string path = dir.file(name);
    // The stream is a temporary and is closed at the end of this statement. That matters because
    // Linux refuses to run a file that is still open for writing. The owner's execute permission
    // is added next, as a new file does not have it.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

} // namespace

TEST_F(RealsenseDriverTest, MetadataProgramOutcomesAreLoggedAndNeverThrow)
{
    testsupport::TempDir dir;
    // One case for each way a program can end: success, a failure code, not starting and not
    // ending. A null expectation means that no error may be logged. In the last script, exec makes
    // the sleeper take the place of the shell, so the process the driver started is the one that
    // hangs.
    const struct {
        std::string program;
        const char* expected;
    } cases[] = {
        {writeScript(dir, "ok", "exit 0"), nullptr},
        {writeScript(dir, "fails", "exit 3"), "failed with exit code 3"},
        {dir.file("missing"), "cannot start"},
        {writeScript(dir, "hangs", "exec sleep 30"), "did not end within"},
    };
    // The driver is never connected, so enableFrameMetadata has to work without a camera.
    auto& ctx = contextWith({});
    for (const auto& c : cases) {
        LibrealsenseDriver driver(depthAndColour(), nullptr, &ctx);
        // The limit of 300 ms lets the hanging script, which would sleep for 30 s, end its case
        // quickly.
        driver.setMetadataProgram(c.program, std::chrono::milliseconds(300));
        // A new capture for each case keeps messages of an earlier program from satisfying this
        // one's check.
        testsupport::ProcessLogCapture capture;
        EXPECT_NO_THROW(driver.enableFrameMetadata());
        EXPECT_TRUE(capture.contains("DONE!")) << c.program;
        if (c.expected)
            EXPECT_TRUE(capture.contains(c.expected)) << c.program;
        else
            EXPECT_FALSE(capture.contains("[ERROR]")) << c.program;
    }
}
