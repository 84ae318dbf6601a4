/*
 * Drives HvTrackingResources from device events in a CameraConnections model to a sensor start
 * that succeeds or is refused. The end-to-end test goes through the playback camera and the real
 * driver layer; the fixture tests put a scripted RealSense context and a recording set-up in their
 * place and check the parameters that arrive there. A device event makes the model busy, so a test
 * waits for it to settle, chooses a primary sensor and then starts capture. QSettings, GSGlobals,
 * GpuCapabilities and the static connections provider outlive a single test, so tests clear or set
 * what they depend on.
 */
#include "core/Fnv1a.h"
#include "core/GSException.h"
#include "core/globals/GSGlobals.h"
#include "drivers/CameraDriverParams.h"
#include "gl/GpuCapabilities.h"
#include "testsupport/LogReader.h"
#include "testsupport/TempDir.h"
#include "testsupport/TemporaryHome.h"
#include "ui/bridge/HvTrackingResources.h"
#include "ui/capture/CameraConnections.h"
#include "ui/capture/UsbDevices.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSettings>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The initialiser registers the environment during static initialisation, before main runs the
// tests. GoogleTest takes ownership of it, so this pointer must not be deleted.
const auto* const temporaryHome =
    ::testing::AddGlobalTestEnvironment(new testsupport::TemporaryHome("TrackingResourcesTest"));

// Polls at most 2000 times with 2 ms between looks, so a stuck model fails after roughly four
// seconds instead of hanging the run. No Qt events are processed while it waits.
void waitUntilIdle(CameraConnections& model)
{
    for (int i = 0; i < 2000 && model.isBusy(); ++i)
        std::this_thread::sleep_for(2ms);
    // A fatal assertion returns from this helper only; the calling test carries on after the
    // failure.
    ASSERT_FALSE(model.isBusy());
}

// Width and height begin at -1 so that a reported 0 can be told from no report at all.
struct StartResults {
    int calls = 0;
    bool success = false;
    int width = -1, height = -1;
    int stopped = 0;
    int nonOptimal = 0;
    // The connections name no receiver object, so each lambda runs directly inside the emit and
    // the counts are current as soon as the emitting call returns.
    void listen(HvTrackingResources& resources)
    {
        QObject::connect(&resources, &HvTrackingResources::cameraStartedStreamingResults,
                         [this](bool ok, int w, int h) {
                             ++calls;
                             success = ok;
                             width = w;
                             height = h;
                         });
        QObject::connect(&resources, &HvTrackingResources::cameraStopped, [this] { ++stopped; });
        QObject::connect(&resources, &HvTrackingResources::nonOptimalDefaultResolutionSelected,
                         [this](bool, bool) { ++nonOptimal; });
    }
};

// Without a camera the RealSense layer offers the playback camera over the
// default synthetic sequence: it is listed with the USB devices, becomes the
// primary sensor and starts from its stored settings.
TEST(TrackingResources, PlaybackCameraIsPickedAndStartedEndToEnd)
{
    // The last argument replaces a value inherited from the shell. The variable has to be set
    // before the playback cameras are listed below.
    ASSERT_EQ(setenv("ORBEX_PLAYBACK_SEQUENCE", ORBEX_DEFAULT_SEQUENCE_DIR, 1), 0);
    cameraDrivers::driverMinOsVersionByName.hostOsMajorVersion = 10;
    // Dropping the old instance makes the next instance() call start afresh. The worker count is
    // set after initialise(), so 4 holds whatever initialise() chose.
    GSGlobals::destroyInstance();
    // No GL context is made in this test, so the capabilities are filled in by hand and marked as
    // already probed.
    GpuCapabilities::instance().probed = true;
    GpuCapabilities::instance().hasDepthTextures = true;
    GSGlobals::instance().initialise();
    GSGlobals::instance().mNumWorkerThreads = 4;
    QSettings().clear();

    // The injected lister succeeds with an empty USB list, so the one event expected below can
    // only come from the playback cameras.
    UsbDevices usb([](std::vector<platform::UsbDeviceRecord>& out) { out.clear(); return true; },
                   systemPlaybackCameras);
    std::vector<DeviceConnectionEvent> events;
    ASSERT_TRUE(usb.rescan(events));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].devicePath, "_PLAYBACK_0");
    EXPECT_EQ(events[0].vendorId, 0x8086);
    EXPECT_FALSE(events[0].serial.empty());

    CameraConnections model;
    for (const auto& event : events)
        model.onDeviceConnectionChanged(event);
    waitUntilIdle(model);
    ASSERT_GE(model.numConnectedSensors(), 1);
    const int uid = model.sensorUID(0);
    EXPECT_TRUE(uid == 16 || uid == 23) << uid;
    EXPECT_EQ(model.numConnectedSensors(), uid == 23 ? 2 : 1) << "a D435i shows its IMU as a second row";
    // The D435 default sizes are listed, so a first start needs no fallback.
    EXPECT_GE(model.preferredResolution(0, false, true), 0);
    EXPECT_GE(model.preferredResolution(0, true, true), 0);
    // This must precede the start: with no primary chosen, startSensorCapturing reports failure,
    // as the first fixture test shows.
    EXPECT_EQ(model.pickAndSetPreferredPrimary3DSensor(), 0);
    EXPECT_EQ(model.getCurrentStatus(), CameraConnections::STATUS_OK);

    // The provider is static but captures a local model by reference. The inner block destroys the
    // resources first, and the provider is cleared before the model goes out of scope.
    HvTrackingResources::setCameraConnectionsProvider([&model] { return &model; });
    {
        HvTrackingResources resources;
        StartResults results;
        results.listen(resources);
        resources.startSensorCapturing();
        ASSERT_EQ(results.calls, 1);
        EXPECT_TRUE(results.success);
        EXPECT_GT(results.width, 0);
        EXPECT_GT(results.height, 0);
        EXPECT_EQ(results.nonOptimal, 0);
        ASSERT_TRUE(resources.sensor);
        EXPECT_TRUE(resources.sensor->dataRepo);
        EXPECT_GE(resources.currentCaptureTimeUs(), 0);

        resources.deleteSensor();
        EXPECT_EQ(results.stopped, 1);
        EXPECT_FALSE(resources.sensor);
        // With no sensor the capture time is -1, which keeps it apart from a valid time of zero or
        // more.
        EXPECT_EQ(resources.currentCaptureTimeUs(), -1);
        resources.deleteSensor(); // nothing left: no second stop
        EXPECT_EQ(results.stopped, 1);
    }
    HvTrackingResources::setCameraConnectionsProvider({});
    GSGlobals::destroyInstance();
}

// A RealSense context whose device the test names.
class ScriptedRealsense : public cameraDrivers::CameraDriverContext {
public:
    // Returned for whatever serial is asked about, so a test picks the sensor kind by changing
    // this before connect().
    int32_t uid = 18;
    cameraDrivers::SensorDescription device;
    std::vector<cameraDrivers::SensorDescription> availableSensors() override { return {device}; }
    int32_t detectSensor(const std::string&) override { return uid; }
};

// Builds the model and the resources around one scripted context. The lambdas read the fixture's
// members when called, so a test can still alter the scripted device after construction.
class TrackingResourcesSetUp : public ::testing::Test {
protected:
    TrackingResourcesSetUp()
    {
        QSettings().clear();
        realsense.device.serial = "S1";
        realsense.device.colorResolutions = {{1280, 720}};
        realsense.device.depthResolutions = {{848, 480}, {1280, 720}};
        CameraConnections::Environment environment;
        environment.contextLookup = [this](const std::string& name, const std::string&) {
            return name == "Realsense" ? static_cast<cameraDrivers::CameraDriverContext*>(&realsense) : nullptr;
        };
        // The injected sleep returns at once, so connecting a device costs no boot delay.
        environment.bootSleep = [](int) {};
        model = std::make_unique<CameraConnections>(environment);
        HvTrackingResources::setCameraConnectionsProvider([this] { return model.get(); });
        resources = std::make_unique<HvTrackingResources>();
        resources->setRealsenseContextLookup([this] { return &realsense; });
        // Records what the driver would receive and leaves the ApiSensor untouched, so these tests
        // judge params and not a successful start. The calibration file has to be read here, while
        // it still exists; with an empty path nothing is found and the bytes stay empty.
        resources->setRealsenseSetUp([this](ApiSensor&, const cameraDrivers::RealsenseParams& p, auto) {
            params = p;
            calibrationExisted = QFile::exists(QString::fromStdString(p.calibrationFilePath));
            QFile file(QString::fromStdString(p.calibrationFilePath));
            if (file.open(QIODevice::ReadOnly))
                calibrationBytes = file.readAll();
        });
        results.listen(*resources);
    }
    // The destructor body runs before the members are destroyed, so the static provider never
    // refers to a dead fixture.
    ~TrackingResourcesSetUp() override { HvTrackingResources::setCameraConnectionsProvider({}); }

    // Feeds one connection event with the scripted device's serial and waits for the model.
    // Changes to the scripted device belong before this call.
    void connect(int productId)
    {
        DeviceConnectionEvent event;
        event.connected = 1;
        event.vendorId = 0x8086;
        event.productId = productId;
        event.devicePath = "_USB_PSEUDO_ID_1";
        event.serial = "S1";
        model->onDeviceConnectionChanged(event);
        waitUntilIdle(*model);
    }

    // Declared first and so destroyed last: the resources go before the model, and both before the
    // context they point to.
    ScriptedRealsense realsense;
    std::unique_ptr<CameraConnections> model;
    std::unique_ptr<HvTrackingResources> resources;
    StartResults results;
    cameraDrivers::RealsenseParams params;
    bool calibrationExisted = false;
    QByteArray calibrationBytes;
};

TEST_F(TrackingResourcesSetUp, UnusablePrimaryChoicesFailWithTheirReasons)
{
    testsupport::ProcessLogCapture log;
    connect(0x0B3A); // D435i: camera and IMU
    resources->startSensorCapturing(); // nothing chosen
    // A refusal still sends exactly one result, with width 0.
    EXPECT_EQ(results.calls, 1);
    EXPECT_FALSE(results.success);
    EXPECT_EQ(results.width, 0);
    EXPECT_TRUE(log.contains("The selected primary sensor index -1 is bad."));
    EXPECT_TRUE(log.contains("Exception in camera setup: The selected primary sensor cannot be used."));

    // The IMU stored as primary by hand.
    QSettings().setValue("SensorSettings/Primary3DSensor", QString::number(fnv1a64("1_500S1")) + "^500");
    // The value just stored is a decimal hash, a caret and 500. It bypasses the model's setter,
    // and the 500 in the log shows that the start read it.
    resources->startSensorCapturing();
    EXPECT_FALSE(results.success);
    EXPECT_TRUE(log.contains("The selected primary sensor 500 cannot be used."));
    EXPECT_FALSE(resources->sensor);
}

TEST_F(TrackingResourcesSetUp, StoredSettingsReachTheRealsenseRecord)
{
    connect(0x0AD3); // a D415 by its USB ids; the driver reports a D400 (18)
    ASSERT_TRUE(model->setPrimary3DSensor(0));
    model->setSensorSettingInt(0, model->defCalibrationSettingKeyConstant(), 3);
    model->setSensorSettingString(0, model->colorResolutionStringKeyConstant(), "1280 , 720");
    model->setSensorSettingReal(0, model->laserPowerKeyConstant(), 0.5);
    // An absent switch reads as 0 to the setters: store 1 first, then 0.
    model->setSensorSettingInt(0, model->forceROISettingKeyConstant(), 1);
    model->setSensorSettingInt(0, model->forceROISettingKeyConstant(), 0);
    resources->startSensorCapturing();

    EXPECT_EQ(params.colorSize, (cameraDrivers::SizePair{1280, 720})) << "the blanks the dialog keeps are trimmed";
    EXPECT_EQ(params.depthSize, (cameraDrivers::SizePair{1280, 720})) << "nothing stored: the default, listed";
    // Both sizes are in the scripted lists, 1280 x 720 being the only colour entry and the second
    // depth entry, so no fallback is signalled.
    EXPECT_EQ(results.nonOptimal, 0);
    EXPECT_EQ(params.deviceId, "S1");
    EXPECT_FLOAT_EQ(params.laserPower, 0.5f);
    EXPECT_FALSE(params.forceRoi);
    EXPECT_EQ(params.streams.trackingColorStream, 4) << "a D400 has no colour camera";
    EXPECT_FALSE(params.streams.colorEnabled);
    EXPECT_TRUE(params.streams.primaryIrEnabled);
    EXPECT_NE(params.advancedModeJson.find("RS400_v2_noslo"), std::string::npos);
    // The built-in calibration was a temporary copy while the set-up ran.
    EXPECT_TRUE(calibrationExisted);
    QFile resource(":/resources/RS415_depth_only.cal");
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    EXPECT_EQ(calibrationBytes, resource.readAll());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(params.calibrationFilePath)));
    // The holder from the scripted set-up has no driver: not connected.
    EXPECT_FALSE(results.success);
}

TEST_F(TrackingResourcesSetUp, ResolutionsTheSensorDoesNotListFallBackWithAWarning)
{
    realsense.uid = 16;
    realsense.device.colorResolutions = {{640, 480}, {1920, 1080}};
    connect(0x0B07);
    ASSERT_TRUE(model->setPrimary3DSensor(0));
    // This parses as a valid size but matches neither 848 x 480 nor 1280 x 720, so the stored
    // choice is dropped.
    model->setSensorSettingString(0, model->depthResolutionStringKeyConstant(), "1024,768"); // not listed
    model->setSensorSettingString(0, model->configFileKeyConstant(), "noconfig");
    // Each flag starts as the opposite of its expected value, so the checks fail if the signal
    // never arrives.
    bool badColour = false, badDepth = true;
    QObject::connect(resources.get(), &HvTrackingResources::nonOptimalDefaultResolutionSelected,
                     [&](bool c, bool d) {
                         badColour = c;
                         badDepth = d;
                     });
    resources->startSensorCapturing();
    // 1280 / 720 and 1920 / 1080 are both 16:9, while 640 / 480 is 4:3, so the larger size wins
    // although neither equals the default.
    EXPECT_EQ(params.colorSize, (cameraDrivers::SizePair{1920, 1080})) << "same shape as 1280 x 720";
    EXPECT_EQ(params.depthSize, (cameraDrivers::SizePair{848, 480}));
    EXPECT_TRUE(badColour);
    EXPECT_FALSE(badDepth);
    EXPECT_TRUE(params.advancedModeJson.empty()) << "no configuration at all";
    EXPECT_TRUE(params.calibrationFilePath.empty()) << "a D435 without fallback status gets none";
}

TEST_F(TrackingResourcesSetUp, WhiteBalanceNeedsADriverThatOffersIt)
{
    testsupport::ProcessLogCapture log;
    resources->performWhiteBalanceAndSave(); // no sensor: not a word
    EXPECT_FALSE(log.contains("performWhiteBalanceAndSave"));
    // A holder without a driver is the middle case: a sensor object exists, so the call logs its
    // complaint, but nothing is stored.
    resources->sensor.reset(new ApiSensor);
    resources->performWhiteBalanceAndSave();
    EXPECT_TRUE(log.contains("performWhiteBalanceAndSave(): No sensor driver present!"));
    EXPECT_FALSE(QSettings().contains("Sensor/MantisF6WB_R"));
    resources->deleteSensor();
    // The stop signal follows from a holder being present, not from streaming having begun.
    EXPECT_EQ(results.stopped, 1);
    EXPECT_EQ(resources->lastCaptureTimeUs, 0) << "a sensor that never captured";
}

TEST(StreamSettings, ModesAreOneHotAndUnknownModesRefused)
{
    auto settings = postGrabSettingsForSensorUid(30);
    EXPECT_EQ(settings.trackingColorStream, 2);
    EXPECT_TRUE(settings.compensateColorMotion && settings.correctColorRollingShutter && settings.compensateDepthScan);
    // Choosing a mode switches off the other three streams as well as switching its own on.
    setStreamMode(settings, 5);
    EXPECT_FALSE(settings.colorEnabled || settings.secondVisibleEnabled || settings.primaryIrEnabled);
    EXPECT_TRUE(settings.secondaryIrEnabled);
    EXPECT_THROW(setStreamMode(settings, 3), GSInternalException);
    // Without a comma the text yields 0 by 0 rather than an exception; blanks around either number
    // are ignored.
    EXPECT_EQ(parseResolutionSetting("1280x720"), std::make_pair(0, 0));
    EXPECT_EQ(parseResolutionSetting(" 640 ,480 "), std::make_pair(640, 480));
}

} // namespace

int main(int argc, char** argv)
{
    // QCoreApplication keeps references to argc and argv, so both must outlive it; as parameters
    // of main they do. It exists before any test body runs.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
