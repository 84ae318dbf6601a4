/*
 * Runs OpenNI2CameraDriver and its Context against ScriptedOni, and in one last test against the
 * system library through the registry. A typical test connects, starts capture, which uses up two
 * frame pairs as warm-up, then scripts waits or times for the requests that follow. It checks both
 * what the driver returns or throws and what the ledger says was opened, stopped and released. The
 * two functions at the end give the sanitizers their suppressions.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/Tlog.h"
#include "drivers/CameraDriverRegistry.h"
#include "drivers/openni2/OpenNI2CameraDriver.h"
#include "drivers/openni2/tests/ScriptedOni.h"
#include "testsupport/LogReader.h"

using namespace cameraDrivers;

namespace {

// Mode 0 asks the device to register depth to colour, seen below as device property 5 set to 1.
// Mode 2 is refused by the driver's constructor.
PrimesenseParams deviceRegistered(int frameRate = 30)
{
    PrimesenseParams params;
    params.registrationMode = 0;
    params.frameRate = frameRate;
    return params;
}

// Verbose lines (time-outs) are what these tests read.
struct VerboseLog {
    // The level belongs to the process-wide log, so the destructor puts it back for the tests that
    // follow.
    VerboseLog() : saved(Tlog::instance().level()) { Tlog::instance().setLevel(2); }
    ~VerboseLog() { Tlog::instance().setLevel(saved); }
    std::uint8_t saved;
};

// The order of the members matters: the context refers to oni, so oni must be built before it and
// destroyed after it. Drivers made by the helpers use the context and must be gone before the
// fixture is.
struct OpenNI2Fixture : ::testing::Test {
    ScriptedOni oni;
    OpenNI2CameraDriver::Context context{oni, ""};

    std::unique_ptr<OpenNI2CameraDriver> connectedDriver(int frameRate = 30)
    {
        auto driver = std::make_unique<OpenNI2CameraDriver>(deviceRegistered(frameRate), nullptr, &context);
        driver->connect("ignored");
        return driver;
    }
    // On return the warm-up has taken two pairs and both automatic clocks stand at 66666, so waits
    // and times scripted afterwards apply from the third pair on.
    std::unique_ptr<OpenNI2CameraDriver> capturingDriver(int frameRate = 30)
    {
        auto driver = connectedDriver(frameRate);
        driver->startCapture();
        return driver;
    }
};

} // namespace

TEST_F(OpenNI2Fixture, ModelsByProductId)
{
    struct Case {
        std::uint16_t productId;
        int sensorUid;
        const char* name;
        // Whether the driver is expected to set the input format on the colour stream of this
        // model.
        bool inputFormat;
    };
    for (const Case& c : {Case{0x0601, 0, "PRIMESENSE_CARMINE_108", true}, Case{0x0609, 1, "PRIMESENSE_CARMINE_109", true},
                          Case{0x0600, 2, "ASUS_XTION_PRIMESENSE", false}}) {
        ScriptedOni scripted;
        scripted.productId = c.productId;
        OpenNI2CameraDriver::Context own(scripted, "");
        OpenNI2CameraDriver driver(deviceRegistered(), nullptr, &own);
        // Before the first connect the strings are placeholders. After a disconnect the serial is
        // empty, yet the sensor name stays.
        EXPECT_EQ(driver.serialNumber(), "UNKNOWN");
        EXPECT_EQ(driver.sensorName(), "OpenNI2");
        // The serial does not select a device here: the scripted library opens only its default
        // one.
        driver.connect("any serial");
        EXPECT_TRUE(driver.isConnected());
        EXPECT_EQ(driver.sensorUID(), c.sensorUid);
        EXPECT_EQ(driver.sensorName(), c.name);
        EXPECT_EQ(driver.serialNumber(), "1403120048");
        bool inputFormatSet = false;
        // Property ids are recorded with their stream, so the same id set on the depth stream
        // would not count.
        for (const auto& [type, property] : scripted.streamProperties)
            inputFormatSet |= property == 0x10800001 && type == ONI_SENSOR_COLOR;
        EXPECT_EQ(inputFormatSet, c.inputFormat) << c.name;
        // A map entry that was never set reads as 0, so this also fails if the driver skipped the
        // setting.
        EXPECT_EQ(scripted.deviceProperties[5], 1) << "registration in the device";
        EXPECT_EQ(scripted.videoModes[ONI_SENSOR_COLOR].pixelFormat, ONI_PIXEL_FORMAT_YUV422);
        EXPECT_EQ(scripted.videoModes[ONI_SENSOR_DEPTH].pixelFormat, ONI_PIXEL_FORMAT_DEPTH_1_MM);
        EXPECT_EQ(scripted.videoModes[ONI_SENSOR_DEPTH].fps, 30);
        EXPECT_EQ(scripted.openDevices, 1) << "connect keeps only its own device open";
        EXPECT_THROW(driver.connect(""), exceptions::AlreadyConnected);

        driver.disconnect();
        EXPECT_FALSE(driver.isConnected());
        EXPECT_EQ(driver.serialNumber(), "");
        EXPECT_EQ(driver.sensorName(), c.name);
        EXPECT_EQ(driver.sensorUID(), -1);
        EXPECT_EQ(scripted.openDevices, 0) << "disconnect closes the device";
        EXPECT_EQ(scripted.streamsAlive, 0);
        EXPECT_FALSE(own.isConnected());
    }
}

TEST_F(OpenNI2Fixture, UnknownModelsAndRefusedSettingsFailWithoutLeaks)
{
    // This id is none of the three known models. Detection answers -1 for a device it does not
    // know and -2 when there is no device.
    oni.productId = 0x0650;
    EXPECT_EQ(context.detectSensor(""), -1);
    OpenNI2CameraDriver driver(deviceRegistered(), nullptr, &context);
    EXPECT_THROW(driver.connect(""), exceptions::LostContactWithImageSource);
    EXPECT_FALSE(driver.isConnected());
    EXPECT_EQ(oni.openDevices, 0);

    oni.productId = 0x0609;
    // Property 5 is the registration setting, so connect fails after the device has been opened
    // and has to undo that.
    oni.deviceSetStatus[5] = ONI_STATUS_ERROR;
    try {
        driver.connect("");
        FAIL() << "registration refused";
    } catch (const exceptions::CannotConnectToImageSource& e) {
        // The exception carries the library's own status, and its message is the extended error
        // with the blanks trimmed.
        EXPECT_EQ(exceptions::openniStatusOf(e), ONI_STATUS_ERROR);
        EXPECT_EQ(exceptions::messageOf(e), "scripted failure");
    }
    EXPECT_EQ(oni.openDevices, 0);
    EXPECT_EQ(oni.streamsAlive, 0);
    EXPECT_EQ(driver.serialNumber(), "UNKNOWN") << "a failed connect keeps the old strings";

    // A refused input format is not an error.
    oni.deviceSetStatus.clear();
    oni.inputFormatStatus = ONI_STATUS_ERROR;
    // The same driver object connects after two failed attempts, so a failure must leave it ready
    // for another try.
    driver.connect("");
    EXPECT_TRUE(driver.isConnected());

    PrimesenseParams software;
    software.registrationMode = 2;
    // The constructor itself throws, before any device is touched.
    EXPECT_THROW(OpenNI2CameraDriver(software, nullptr, &context), exceptions::CameraDriverImplementationMissing);
}

TEST_F(OpenNI2Fixture, NoDeviceCannotConnect)
{
    testsupport::ProcessLogCapture log;
    // Initialisation still succeeds; only opening the device fails.
    oni.devicePresent = false;
    OpenNI2CameraDriver driver(deviceRegistered(), nullptr, &context);
    try {
        driver.connect("");
        FAIL() << "no device";
    } catch (const exceptions::CannotConnectToImageSource& e) {
        // The value 1 is ONI_STATUS_ERROR, which the scripted deviceOpen returned.
        EXPECT_EQ(exceptions::openniStatusOf(e), 1);
    }
    EXPECT_TRUE(log.contains("Could not connect to OpenNI2 driver context!"));
    EXPECT_TRUE(log.contains("OpenNI extended error info:"));
    // Unlike connect, these queries do not throw without a device; they answer with empty results
    // or a negative number.
    EXPECT_TRUE(context.availableSensors().empty());
    EXPECT_EQ(context.sensorSerial(-1), "");
    EXPECT_EQ(context.sensorName(""), "");
    EXPECT_EQ(context.detectSensor(""), -2);
}

TEST_F(OpenNI2Fixture, ContextListsTheDefaultDevice)
{
    const auto sensors = context.availableSensors();
    ASSERT_EQ(sensors.size(), 1u);
    EXPECT_EQ(sensors[0].serial, "1403120048");
    EXPECT_EQ(sensors[0].name, "PS1080");
    EXPECT_EQ(sensors[0].colorResolutions, (std::vector<SizePair>{{320, 240}}));
    EXPECT_EQ(sensors[0].depthResolutions, (std::vector<SizePair>{{320, 240}}));
    // The name of the default device comes back whatever serial is asked for.
    EXPECT_EQ(context.sensorName("x"), "PS1080");
    EXPECT_EQ(oni.openDevices, 0) << "queries close what they open";
}

TEST_F(OpenNI2Fixture, DeliversPairedFramesAndCountsTime)
{
    auto driver = connectedDriver();
    // Before the first start both calls throw. After stopCapture, at the end of this test,
    // getNextImage returns an empty frame instead.
    EXPECT_THROW(driver->timeSinceStartCaptureUs(), exceptions::ImageSourceNotCapturing);
    EXPECT_THROW(driver->getNextImage(), exceptions::ImageSourceNotCapturing);
    driver->startCapture();
    EXPECT_TRUE(driver->isCapturing());
    EXPECT_EQ(driver->framesDelivered(), 2) << "the warm-up stops at the second frame";
    // The warm-up does not count as capture time: the value is 0 until a frame has been requested.
    EXPECT_EQ(driver->timeSinceStartCaptureUs(), 0);

    auto frame = driver->getNextImage();
    ASSERT_TRUE(frame);
    EXPECT_GT(driver->timeSinceStartCaptureUs(), 0);
    EXPECT_EQ(frame->colorFormat, 10);
    // In YUV 4:2:2 four bytes describe two neighbouring pixels, so a row of 320 pixels is 160
    // elements. 160 x 240 x 4 gives the same 153600 bytes as 320 x 240 x 2, and imageSize(2) gives
    // the size in pixels.
    EXPECT_EQ(frame->colorSize, CVD::ImageRef(160, 240));
    EXPECT_EQ(frame->imageSize(2), CVD::ImageRef(320, 240));
    EXPECT_EQ(frame->colorData.size(), 320u * 240u * 2u);
    EXPECT_EQ(frame->colorData[0], 0xC0);
    EXPECT_EQ(frame->depthFormat, 1);
    EXPECT_EQ(frame->depthSize, CVD::ImageRef(320, 240));
    EXPECT_EQ(frame->depthData[0], 0xD0);
    EXPECT_EQ(frame->depthScale, 0.001);
    // The warm-up used the times 33333 and 66666, so the first requested pair carries 99999.
    EXPECT_EQ(frame->colorTimeUs, 3 * 33333);
    EXPECT_EQ(frame->depthTimeUs, 3 * 33333);
    EXPECT_EQ(frame->sensorName, "PRIMESENSE_CARMINE_108");
    EXPECT_EQ(frame->serialNumber, "1403120048");
    EXPECT_TRUE(frame->depthRegisteredToColor);
    // The driver's frame is still held here, so its bytes must be its own copy and not the
    // library's buffer.
    EXPECT_EQ(oni.framesOut, 0) << "OpenNI2 frames go back before the request returns";

    driver->stopCapture();
    EXPECT_EQ(driver->framesDelivered(), 0);
    EXPECT_FALSE(driver->isCapturing());
    EXPECT_EQ(oni.stops[ONI_SENSOR_COLOR], 1);
    EXPECT_EQ(oni.stops[ONI_SENSOR_DEPTH], 1);
    // The number of waits shows whether a request reached the streams.
    const std::size_t waitsBefore = oni.waits.size();
    EXPECT_FALSE(driver->getNextImage()) << "after stopCapture";
    EXPECT_EQ(oni.waits.size(), waitsBefore) << "without touching the streams";
}

// The limit is half a frame period: 16666 us at 30 frames a second and 33333 us at 15. So 17000 is
// re-paired and 16000 is not at 30, while 34000 is and 33000 is not at 15. The extra wait lasts
// that half period in whole milliseconds, 16 or 33.
TEST_F(OpenNI2Fixture, RePairsOnlyBeyondHalfAFrame)
{
    struct Case {
        int frameRate;
        std::int64_t depthMinusColourUs;
        int expectedWaitMs; // 0: no re-pairing
        // The stream with the older image, which is read again: colour when depth is ahead, depth
        // when it is behind.
        OniSensorType waitedOn;
    };
    const Case cases[] = {{30, 17000, 16, ONI_SENSOR_COLOR}, {30, 16000, 0, ONI_SENSOR_COLOR},
                          {30, -17000, 16, ONI_SENSOR_DEPTH}, {15, 34000, 33, ONI_SENSOR_COLOR},
                          {15, 33000, 0, ONI_SENSOR_COLOR}};
    for (const Case& c : cases) {
        ScriptedOni scripted;
        OpenNI2CameraDriver::Context own(scripted, "");
        OpenNI2CameraDriver driver(deviceRegistered(c.frameRate), nullptr, &own);
        driver.connect("");
        driver.startCapture();
        const std::uint64_t colour = 1'000'000, depth = std::uint64_t(1'000'000 + c.depthMinusColourUs);
        // Scripted only after startCapture, or the warm-up would use these times up. The second
        // time of each stream is read only if that stream is waited on again.
        scripted.scriptTimes(ONI_SENSOR_COLOR, {colour, colour + 33000});
        scripted.scriptTimes(ONI_SENSOR_DEPTH, {depth, depth + 33000});
        const std::size_t waitsBefore = scripted.waits.size();
        auto frame = driver.getNextImage();
        ASSERT_TRUE(frame);
        const auto& waits = scripted.waits;
        if (c.expectedWaitMs == 0) {
            // Without re-pairing a request waits twice, once for each stream. Re-pairing adds a
            // third wait, on one stream.
            EXPECT_EQ(waits.size(), waitsBefore + 2) << c.depthMinusColourUs;
            EXPECT_EQ(frame->depthTimeUs - frame->colorTimeUs, c.depthMinusColourUs);
        } else {
            ASSERT_EQ(waits.size(), waitsBefore + 3) << c.depthMinusColourUs;
            EXPECT_EQ(waits.back().timeoutMs, c.expectedWaitMs);
            EXPECT_EQ(waits.back().firstType, c.waitedOn);
            // The older image was replaced by its successor.
            const std::int64_t replaced = c.waitedOn == ONI_SENSOR_COLOR ? frame->colorTimeUs : frame->depthTimeUs;
            // For a gap of -17000 depth starts at 983000 and its successor is at 1016000, now
            // 16000 from the colour image at 1000000.
            EXPECT_EQ(replaced, (c.waitedOn == ONI_SENSOR_COLOR ? std::int64_t(colour) : std::int64_t(depth)) + 33000);
        }
    }
}

TEST_F(OpenNI2Fixture, TimeOutsAreToleratedUpToTheMaximum)
{
    auto driver = capturingDriver();
    VerboseLog verbose;
    testsupport::ProcessLogCapture log;
    // Each time-out ends one request with an empty frame, so three statuses cover three requests.
    oni.scriptWaits({ONI_STATUS_TIME_OUT, ONI_STATUS_TIME_OUT, ONI_STATUS_TIME_OUT});
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(driver->getNextImage()) << "time-out " << i + 1;
    for (const char* line : {" - Ignoring timeout (1 / 3)", " - Ignoring timeout (2 / 3)", " - Ignoring timeout (3 / 3)"})
        EXPECT_TRUE(log.contains(line)) << line;

    // A success in between starts the count again.
    oni.scriptWaits({ONI_STATUS_OK, ONI_STATUS_OK});
    EXPECT_TRUE(driver->getNextImage());
    // The count began again at 0 after the success, so three more are tolerated and only the
    // fourth throws.
    oni.scriptWaits({ONI_STATUS_TIME_OUT, ONI_STATUS_TIME_OUT, ONI_STATUS_TIME_OUT, ONI_STATUS_TIME_OUT});
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(driver->getNextImage());
    try {
        driver->getNextImage();
        FAIL() << "the fourth time-out in a row";
    } catch (const exceptions::ImageSourceTimeout& e) {
        // The value 102 is ONI_STATUS_TIME_OUT.
        EXPECT_EQ(exceptions::openniStatusOf(e), 102);
    }
    EXPECT_TRUE(log.contains("Throwing an ImageSourceTimeout exception."));

    // An error other than a time-out is not counted or tolerated; it throws on the first
    // occurrence.
    oni.scriptWaits({ONI_STATUS_ERROR});
    EXPECT_THROW(driver->getNextImage(), exceptions::LostContactWithImageSource);
    EXPECT_TRUE(log.contains(", stream 0 - Lost contact."));
    EXPECT_EQ(oni.framesOut, 0);
}

TEST_F(OpenNI2Fixture, FailedWarmUpStopsBothStreams)
{
    // Too many time-outs while warming up.
    auto driver = connectedDriver();
    // The limit of three also holds during the warm-up: the fourth time-out ends startCapture with
    // an exception.
    oni.scriptWaits({ONI_STATUS_TIME_OUT, ONI_STATUS_TIME_OUT, ONI_STATUS_TIME_OUT, ONI_STATUS_TIME_OUT});
    EXPECT_THROW(driver->startCapture(), exceptions::ImageSourceTimeout);
    EXPECT_EQ(oni.stops[ONI_SENSOR_COLOR], 1);
    EXPECT_EQ(oni.stops[ONI_SENSOR_DEPTH], 1);
    EXPECT_FALSE(driver->isCapturing());

    // No second frame within ten requests.
    ScriptedOni scripted;
    OpenNI2CameraDriver::Context own(scripted, "");
    PrimesenseParams patient = deviceRegistered();
    // A high limit keeps the time-out exception out of the way, so that the limit on warm-up
    // requests is what ends the start.
    patient.maxConsecutiveTimeouts = 100;
    OpenNI2CameraDriver slow(patient, nullptr, &own);
    slow.connect("");
    // These two waits deliver the first frame in request one; the nine time-outs below use up
    // requests two to ten.
    scripted.scriptWaits({ONI_STATUS_OK, ONI_STATUS_OK});
    for (int i = 0; i < 9; ++i)
        scripted.scriptWaits({ONI_STATUS_TIME_OUT});
    try {
        slow.startCapture();
        FAIL() << "one frame in ten requests";
    } catch (const exceptions::LostContactWithImageSource& e) {
        // Status 0 is ONI_STATUS_OK: the start is given up because of the missing frame, not
        // because a library call reported an error.
        EXPECT_EQ(exceptions::openniStatusOf(e), 0);
    }
    EXPECT_EQ(scripted.stops[ONI_SENSOR_COLOR], 1) << "stopped although a frame was delivered";
    EXPECT_EQ(scripted.stops[ONI_SENSOR_DEPTH], 1);

    // A depth stream that refuses to start does not leave colour running.
    ScriptedOni refusing;
    refusing.depthStartStatus = ONI_STATUS_ERROR;
    OpenNI2CameraDriver::Context third(refusing, "");
    OpenNI2CameraDriver stuck(deviceRegistered(), nullptr, &third);
    stuck.connect("");
    EXPECT_THROW(stuck.startCapture(), exceptions::LostContactWithImageSource);
    // Comparing the two counts leaves the start order open: colour may be started and stopped, or
    // not started at all.
    EXPECT_EQ(refusing.starts[ONI_SENSOR_COLOR], refusing.stops[ONI_SENSOR_COLOR]);
}

TEST_F(OpenNI2Fixture, DeviceEventDropsStreamsAndShutsDown)
{
    auto driver = capturingDriver();
    // Called directly on the test's thread, so its effects can be checked as soon as it returns.
    context.handleDeviceEvent(DeviceEvent{});
    EXPECT_FALSE(context.isConnected());
    EXPECT_FALSE(context.isInitialised());
    EXPECT_EQ(oni.shutdownCalls, 1);
    EXPECT_EQ(oni.streamsAlive, 0);
    // The capture was running when the device went, so the request reports lost contact and not a
    // missing start.
    EXPECT_THROW(driver->getNextImage(), exceptions::LostContactWithImageSource);

    // The owner reconnects; detection initialises OpenNI2 again.
    const int initialisations = oni.initialiseCalls;
    // A connected driver refuses a second connect, so the owner disconnects first.
    driver->disconnect();
    driver->connect("");
    EXPECT_GT(oni.initialiseCalls, initialisations);
    EXPECT_TRUE(context.isConnected());
    driver->startCapture();
    EXPECT_TRUE(driver->getNextImage());
}

TEST_F(OpenNI2Fixture, RequestsRaceDeviceEventsAndStops)
{
    auto driver = capturingDriver();
    std::atomic<bool> done{false};
    std::atomic<int> delivered{0};
    // The capture task behaves as its owner would: it restarts a stopped
    // capture and reconnects after lost contact.
    std::thread capture([&] {
        while (!done) {
            try {
                // A time-out gives an empty frame too, so isCapturing decides whether the capture
                // was really stopped and needs a new start.
                if (driver->getNextImage())
                    ++delivered;
                else if (!driver->isCapturing())
                    driver->startCapture();
            } catch (const exceptions::LostContactWithImageSource&) {
                // Another event can strike during the reconnection. The failure is swallowed and
                // the loop tries again; an exception that left the thread function would end the
                // process.
                try {
                    driver->disconnect();
                    driver->connect("");
                    driver->startCapture();
                } catch (const exceptions::CameraDriverException&) {
                }
            } catch (const exceptions::CameraDriverException&) {
            }
        }
    });
    std::thread events([&] {
        for (int i = 0; i < 20; ++i) {
            context.handleDeviceEvent(DeviceEvent{});
            std::this_thread::yield();
        }
    });
    std::thread stops([&] {
        for (int i = 0; i < 20; ++i) {
            driver->stopCapture();
            (void)driver->isCapturing();
            (void)driver->framesDelivered();
            std::this_thread::yield();
        }
    });
    // Both disturbing threads must be finished before the count is taken, or the recovery would be
    // measured while they still interfere.
    events.join();
    stops.join();
    // Once the disturbances end, capture must recover and deliver again.
    const int before = delivered;
    // The deadline turns a capture that does not recover into a failed check instead of a hanging
    // test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (delivered < before + 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // The capture thread must have ended before the driver is disconnected and destroyed below,
    // because it still calls the driver.
    done = true;
    capture.join();
    driver->disconnect();
    driver.reset();
    EXPECT_GE(delivered.load(), before + 3);
    // A shutdown sets the other two counts to 0 but not this one, so a frame lost or released
    // twice in any round would still show here.
    EXPECT_EQ(oni.framesOut, 0);
    EXPECT_EQ(oni.streamsAlive, 0);
    EXPECT_EQ(oni.openDevices, 0);
}

TEST_F(OpenNI2Fixture, DriverFramesOutliveTheDriver)
{
    // Declared outside the block so that it outlives the driver created inside.
    std::shared_ptr<RawDriverFrame> kept;
    {
        auto driver = capturingDriver();
        kept = driver->getNextImage();
    }
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->depthData.size(), 320u * 240u * 2u);
    // The last reference goes after the driver is destroyed, so releasing a frame must not need
    // the driver.
    kept.reset();
}

// The system library without a camera.
TEST(OpenNI2SystemLibrary, NoCameraCannotConnect)
{
    testsupport::ProcessLogCapture log;
    // The host version is global to the process. It is raised only while the contexts are looked
    // up and put back before the first check, so other tests see the old value.
    const int savedHost = driverMinOsVersionByName.hostOsMajorVersion;
    driverMinOsVersionByName.hostOsMajorVersion = 10;
    auto& registry = CameraDriverRegistry::instance();
    CameraDriverContext* first = registry.contextFor("OpenNI2", "/etc/first.ini");
    CameraDriverContext* second = registry.contextFor("OpenNI2", "/etc/second.ini");
    driverMinOsVersionByName.hostOsMajorVersion = savedHost;
    // Both lookups give the same context, and the later ini path replaces the earlier one.
    EXPECT_EQ(first, second);
    EXPECT_EQ(static_cast<OpenNI2CameraDriver::Context*>(second)->iniFileLocation(), "/etc/second.ini");
    // This and the failing connect below need a machine without a camera attached.
    EXPECT_EQ(first->detectSensor(""), -2);
    EXPECT_TRUE(first->availableSensors().empty());

    const auto driver = registry.createDriver("OpenNI2", deviceRegistered());
    EXPECT_EQ(driver->context(), first);
    try {
        driver->connect("");
        FAIL() << "no camera on this machine";
    } catch (const exceptions::CannotConnectToImageSource& e) {
        EXPECT_EQ(exceptions::openniStatusOf(e), 1);
    }
    EXPECT_TRUE(log.contains("Could not connect to OpenNI2 driver context!"));
}

// libOpenNI2 is not built for ThreadSanitizer and trips it in its own
// start-up; only the driver's side is under test here.
extern "C" const char* __tsan_default_suppressions()
{
    // ThreadSanitizer calls this function for its built-in suppressions, so the name and the C
    // linkage must stay as they are.
    return "called_from_lib:libOpenNI2.so.0\n";
}

// The device plug-ins that libOpenNI2 loads keep a few objects to the end.
extern "C" const char* __lsan_default_suppressions()
{
    // One pattern to a line; LeakSanitizer ignores a leak whose call stack matches one of them.
    return "leak:libOpenNI2.so\nleak:libPSLink.so\nleak:libPS1080.so\nleak:libOniFile.so\n";
}
