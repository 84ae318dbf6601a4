/*
 * Drives the list of connected cameras with made-up plug and unplug events and checks its rows,
 * stored settings, messages and signals. The fixture replaces the driver context, the clock, the
 * boot delay and the calibration folder, so no hardware or waiting is needed. Events are queued
 * and applied by a worker thread; a test therefore settles after an event, which waits for the
 * worker and then runs the calls queued for its own thread. Signals are recorded in the order they
 * arrive and are taken in batches, so a check sees what happened since the previous take. Settings
 * go through QSettings and are cleared before each model is made.
 */
#include "core/Fnv1a.h"
#include "sensors/SensorUID.h"
#include "sensors/calibration/tests/CalibrationFileBuilder.h"
#include "testsupport/TempDir.h"
#include "ui/capture/CameraConnections.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Reuses an application that exists already and otherwise creates one on the first call. It is not
// deleted, so it stays available to all tests of the process.
QCoreApplication& application()
{
    // QCoreApplication keeps references to argc and argv, so both must live as long as the
    // application does; hence the statics.
    static int argc = 1;
    static char name[] = "camera_connections_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    return *QCoreApplication::instance();
}

// A driver context that lists the devices the test describes.
class ListingContext : public cameraDrivers::CameraDriverContext {
public:
    // Tests fill this before sending an arrival. The serial in an entry matches the serial of the
    // event whose details it supplies.
    std::vector<cameraDrivers::SensorDescription> devices;
    std::string missing;
    std::vector<cameraDrivers::SensorDescription> availableSensors() override { return devices; }
    int32_t detectSensor(const std::string&) override { return -2; }
    // Empty by default, which means that no playback camera failed; a test sets it to get the
    // special message.
    std::string missingDeviceProblem() override { return missing; }
};

// Builds the event for a device being plugged in. The path and serial together with the ids
// describe the device, so a test reuses the same values to mean the same device.
DeviceConnectionEvent arrival(int vid, int pid, std::string path, std::string serial)
{
    DeviceConnectionEvent e;
    e.connected = 1;
    e.vendorId = vid;
    e.productId = pid;
    e.devicePath = std::move(path);
    e.serial = std::move(serial);
    return e;
}

// Takes the arrival by value and flips one field, so the departure names exactly the device that
// arrived.
DeviceConnectionEvent departure(DeviceConnectionEvent e)
{
    e.connected = 0;
    return e;
}

constexpr int intel = 0x8086, d435 = 0x0B07, d435i = 0x0B3A, d415 = 0x0AD3, l515 = 0x0B3D;
constexpr int primesense = 0x1D27, carmine = 0x0601;

// The model is built in the constructor with all replacements in place, because the provider and
// the environment have to be ready before its first event.
class CameraConnectionsTest : public ::testing::Test {
protected:
    CameraConnectionsTest()
    {
        application();
        // Settings outlast a single test, so a primary camera or calibration path left by an
        // earlier one would change the results if it were not cleared first.
        QSettings().clear();
        CameraConnections::setCalibrationsFolderProvider([this] { return QString::fromStdString(calibrations.path()); });
        CameraConnections::Environment environment;
        // Only the Realsense name leads to a context. For the PrimeSense devices the lookup gives
        // null, so their rows have to come from the event alone.
        environment.contextLookup = [this](const std::string& name,
                                           const std::string&) -> cameraDrivers::CameraDriverContext* {
            return name == "Realsense" ? &realsense : nullptr;
        };
        // The delay becomes a no-op, so an arrival is handled without waiting.
        environment.bootSleep = [](int) {};
        // A fixed time in milliseconds makes the stored warm-up text exactly predictable.
        environment.warmupClock = [] { return int64_t(1'760'000'000'000); };
        model = std::make_unique<CameraConnections>(environment);
        // Pairs each signal with a short name for the record. They are connected after the model's
        // constructor has run, so slots connected in there are called before the recorder.
        const std::vector<std::pair<void (CameraConnections::*)(), std::string>> recorded{
            {&CameraConnections::connectionStatusChanged, "connection"},
            {&CameraConnections::sensorSettingChanged, "setting"},
            {&CameraConnections::highResCamSettingChanged, "highRes"},
            {&CameraConnections::updChanged, "upd"},
            {&CameraConnections::cleared, "cleared"},
            {&CameraConnections::addedSensor, "added"},
            {&CameraConnections::primarySensorSettingChanged, "primary"}};
        // A direct connection records in the thread that emits, which may be the worker; that
        // keeps the true order and is why the list has a mutex. The name is captured by copy
        // because the loop's reference ends with the iteration.
        for (const auto& [signal, name] : recorded)
            QObject::connect(model.get(), signal, model.get(), [this, name = name] { record(name); },
                             Qt::DirectConnection);
    }
    ~CameraConnectionsTest() override
    {
        // The model goes first, while the members its callbacks use are still alive. The folder
        // provider is static and holds this fixture, so it has to be removed as well.
        model.reset();
        CameraConnections::setCalibrationsFolderProvider({});
    }

    void record(const std::string& name)
    {
        std::lock_guard lock(signalMutex);
        signals_.push_back(name);
    }
    // Returns the list and leaves it empty in one step under the lock, so no signal is lost or
    // counted twice. Calling it without using the result discards what came before.
    std::vector<std::string> takeSignals()
    {
        std::lock_guard lock(signalMutex);
        return std::exchange(signals_, {});
    }
    int count(const std::vector<std::string>& list, const std::string& name)
    {
        return static_cast<int>(std::count(list.begin(), list.end(), name));
    }

    // Queues the event and waits until the worker applied it and the queued
    // calibration search ran.
    void apply(const DeviceConnectionEvent& event)
    {
        model->onDeviceConnectionChanged(event);
        settle();
    }
    void settle()
    {
        // Polls for at least two seconds in the worst case: 1000 rounds of 2 ms. A model still
        // busy after that fails the test.
        for (int i = 0; i < 1000 && model->isBusy(); ++i)
            std::this_thread::sleep_for(2ms);
        ASSERT_FALSE(model->isBusy());
        // Runs the calls the worker queued for this thread, such as the calibration search. It has
        // to follow the wait, since before that they may not have been posted.
        QCoreApplication::processEvents();
    }

    // Writes a small calibration for the given sensor type below the temporary folder and returns
    // its path. The tests pass 0 for a file that is tied to no sensor type.
    std::string writeCalibration(const std::string& relative, int sensorUid)
    {
        // Drops the last path part to get the folder: "carmine/PS42/device.cal" needs
        // "carmine/PS42" to exist before the file can be opened.
        QDir().mkpath(QString::fromStdString(calibrations.path() + "/" + relative).section('/', 0, -2));
        calibrationtest::CalibrationFileBuilder file;
        file.block(300, calibrationtest::ints({sensorUid})).component(0, 640, 480, 570, 570, 319.5f, 239.5f);
        const std::string path = calibrations.path() + "/" + relative;
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before its path is returned.
        std::ofstream(path, std::ios::binary) << file.bytes();
        return path;
    }

    testsupport::TempDir calibrations;
    ListingContext realsense;
    std::mutex signalMutex;
    std::vector<std::string> signals_;
    // Declared last and therefore destroyed first, ahead of the context, mutex and signal list it
    // refers to.
    std::unique_ptr<CameraConnections> model;
};

// A playback camera that the driver could not list: the message the gallery
// shows names the folder, file and line instead of asking for a sensor; a
// connected camera is not hidden behind it.
TEST_F(CameraConnectionsTest, AMissingPlaybackCameraIsExplainedWhereTheSensorIsAskedFor)
{
    // First the plain case: no device and no playback problem gives the usual request for a
    // sensor.
    EXPECT_EQ(model->getErrorMessageGeneral(), QString("Please connect a supported 3D sensor to enable scanning."));
    realsense.missing = "/seq: rgb.txt:3: timestamp is not a number";
    EXPECT_EQ(model->getErrorMessageGeneral(),
              QString("The playback camera's sequence cannot be read:\n/seq: rgb.txt:3: timestamp is not a number"));

    // An empty description is added and then only the fields that matter are set; the serial
    // equals that of the event below.
    realsense.devices.push_back({});
    realsense.devices.back().serial = "d435-1";
    realsense.devices.back().usbType = "3.2";
    apply(arrival(intel, d435, "/dev/bus/usb/001/004", "d435-1"));
    // The playback problem is still set at this point, so its absence from the message shows that
    // a connected camera takes precedence.
    EXPECT_EQ(model->getErrorMessageGeneral().indexOf("playback"), -1) << model->getErrorMessageGeneral().toStdString();
}

TEST_F(CameraConnectionsTest, ImuModelGivesTwoRowsAndOnlyTheCameraCanBePrimary)
{
    const auto event = arrival(intel, d435i, "_USB_PSEUDO_ID_1", "SN7");
    apply(event);
    // A single event yields two rows, the camera at 0 and its motion sensor at 1, but a single
    // "added" signal. Index 2 is past the end and gives the no-sensor value instead of failing.
    ASSERT_EQ(model->numConnectedSensors(), 2);
    EXPECT_EQ(count(takeSignals(), "added"), 1);
    EXPECT_EQ(model->sensorUID(0), CameraConnections::INTEL_REALSENSE_D435I);
    EXPECT_EQ(model->sensorUID(1), CameraConnections::IMU_D435I);
    EXPECT_EQ(model->sensorUID(2), CameraConnections::NO_SENSOR_CONNECTED);

    // Nothing chosen yet is no problem.
    EXPECT_EQ(model->getPrimary3DSensorIndexFromSetting(), -1);
    EXPECT_EQ(model->getCurrentStatus(), CameraConnections::STATUS_OK);
    EXPECT_TRUE(model->getIsGoodCameraConnected());

    // Both refusals must leave the setting alone, which the missing "primary" signal confirms.
    EXPECT_FALSE(model->setPrimary3DSensor(1)); // the IMU
    EXPECT_FALSE(model->setPrimary3DSensor(7)); // outside
    EXPECT_EQ(count(takeSignals(), "primary"), 0);
    EXPECT_TRUE(model->setPrimary3DSensor(0));
    EXPECT_TRUE(model->setPrimary3DSensor(0));
    EXPECT_EQ(count(takeSignals(), "primary"), 1) << "a second identical choice changes nothing";
    // The stored form is the hash of "0_", the sensor id and the serial, followed by "^" and the
    // id. For id 23 and serial SN7 the hashed text is "0_23SN7".
    EXPECT_EQ(QSettings().value("SensorSettings/Primary3DSensor").toString(),
              QString::number(fnv1a64("0_23SN7")) + "^23");
    EXPECT_EQ(model->getPrimary3DSensorIndexFromSetting(), 0);
    EXPECT_EQ(model->getPrimary3DSensorUID(), 23);

    // Both rows leave in one change.
    apply(departure(event));
    EXPECT_EQ(model->numConnectedSensors(), 0);
    // The record was emptied by the previous take, so the count covers the departure alone: two
    // rows, one signal.
    EXPECT_EQ(count(takeSignals(), "connection"), 1);
    EXPECT_EQ(model->getCurrentStatus(), CameraConnections::STATUS_NO_3D_SENSOR);
    EXPECT_EQ(model->getErrorMessageGeneral(), "Please connect a supported 3D sensor to enable scanning.");

    // The chosen camera is gone while another 3D sensor is there.
    apply(arrival(intel, d435, "_USB_PSEUDO_ID_2", "SN8"));
    // The negative results differ in meaning: -1 is nothing chosen, -2 is a chosen camera that is
    // not connected, and -3 is the stored marker for no primary camera. Only -2 is tested for its
    // message here.
    EXPECT_EQ(model->getPrimary3DSensorIndexFromSetting(), -2);
    EXPECT_EQ(model->getCurrentStatus(), CameraConnections::STATUS_NO_PRIMARY_SENSOR);
    EXPECT_EQ(model->getErrorMessageGeneral(),
              "The selected primary 3D sensor is not available. Please choose another one.");
    EXPECT_EQ(model->getPrimary3DSensorName(), "Unknown");
    // The stored "none" marker is honoured.
    QSettings().setValue("SensorSettings/Primary3DSensor", "NoPrimary3DSensor");
    apply(arrival(intel, d435, "_USB_PSEUDO_ID_2", "SN8")); // already listed: only busy changes
    EXPECT_EQ(model->getPrimary3DSensorIndexFromSetting(), -3);
}

TEST_F(CameraConnectionsTest, PrimeSenseFindsItsImportedCalibrationByItsSerial)
{
    // Two decoys come first: one has the right serial in its name but a different sensor type, the
    // other fits the type but lacks the serial. The right file carries the serial only in its
    // folder name, so the path counts and not just the file name.
    writeCalibration("other/wrong-model-PS42.cal", 16);
    writeCalibration("other/no-serial.cal", 0);
    const std::string good = writeCalibration("carmine/PS42/device.cal", 0);

    apply(arrival(primesense, carmine, "_USB_PSEUDO_ID_3", "PS42"));
    ASSERT_EQ(model->numConnectedSensors(), 1);
    // Checks the family and not an exact id, since the calibration written for it is tied to no
    // sensor type.
    ASSERT_TRUE(isOpenNI2SensorUid(model->sensorUID(0)));
    // The search ran queued after the arrival and chose the one file made for
    // this very device.
    EXPECT_EQ(model->calibrationFilePath(0).toStdString(), QFileInfo(QString::fromStdString(good)).absoluteFilePath().toStdString());
    EXPECT_EQ(model->calibrationMatchForSensor(0), CameraConnections::CAM_MATCH_GOOD);
    EXPECT_EQ(model->sensorProblem(0), CameraConnections::SENSOR_PROBLEM_NONE);
    EXPECT_EQ(model->getCurrentStatus(), CameraConnections::STATUS_OK);
    // The result is the number of sensors that were given a file: 0 while the match is good, and 1
    // after the setting has been emptied further down.
    EXPECT_EQ(model->tryPickImportedCalibFileForAllMismatchSensors(), 0) << "a good match is not searched again";

    // Cleared by the user: the sensor cannot scan and says why.
    model->setSensorSettingString(0, model->calibFileKeyConstant(), "");
    EXPECT_EQ(model->calibrationMatchForSensor(0), CameraConnections::CAM_MISMATCH);
    EXPECT_EQ(model->sensorProblem(0), CameraConnections::SENSOR_PROBLEM_CALIBRATION);
    EXPECT_EQ(model->getCurrentStatus(), CameraConnections::STATUS_SENSOR_PROBLEM);
    EXPECT_EQ(model->getErrorMessageGeneral(),
              "At least one calibration file does not match a connected camera or camera type.");
    EXPECT_EQ(model->tryPickImportedCalibFileForAllMismatchSensors(), 1);
    EXPECT_EQ(model->getCurrentStatus(), CameraConnections::STATUS_OK);
    // A file that does not load is a mismatch.
    std::ofstream(calibrations.path() + "/broken.cal") << "not a calibration";
    // The file exists and lies in the right folder, but its content cannot be read as a
    // calibration, so existence alone does not make a match.
    model->setSensorSettingString(0, model->calibFileKeyConstant(),
                                  QString::fromStdString(calibrations.path() + "/broken.cal"));
    EXPECT_EQ(model->sensorProblem(0), CameraConnections::SENSOR_PROBLEM_CALIBRATION);
    // The PrimeSense family warms up.
    EXPECT_EQ(model->warmupSeconds(0, true), 900);
    EXPECT_EQ(model->warmupSeconds(0, false), 40);
    EXPECT_EQ(model->warmupSeconds(3, false), -1);
}

TEST_F(CameraConnectionsTest, WarmUpIsCountedForThePrimeSenseFamilyOnly)
{
    // Two cameras are listed in order of arrival: row 0 needs no warm-up, row 1 does.
    apply(arrival(intel, d435, "_USB_PSEUDO_ID_8", "W0"));
    apply(arrival(primesense, carmine, "_USB_PSEUDO_ID_9", "W1"));
    ASSERT_EQ(model->numConnectedSensors(), 2);
    // The session time below is set for the primary camera without naming a row, so row 1 must be
    // primary for it to land there.
    ASSERT_TRUE(model->setPrimary3DSensor(1));
    EXPECT_TRUE(model->doesPrimarySensorNeedWarmup());
    model->onSensorHasStartedOrStoppedCapturing(1, true, 0);
    // The time goes in as microseconds and comes out as milliseconds: 30,000,000 becomes 30,000.
    model->setPrimaryCamCurrentSessionTimeUs(30'000'000);
    EXPECT_EQ(model->sessionWarmUpMs(1), 30'000.0f);
    // Stopping with 600,000,000 microseconds of capture adds 600,000 ms to the system's warm-up,
    // which is also what gets stored.
    model->onSensorHasStartedOrStoppedCapturing(1, false, 600'000'000);
    EXPECT_EQ(model->systemWarmUpMs(1), 600'000.0f);
    // The warm-up is kept in an INI store of the user scope, so it is opened here with that format
    // and the application's own names.
    const QSettings store(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                          QCoreApplication::applicationName());
    // The entry is filed under the serial, W1, and holds the warm-up in milliseconds followed by
    // the time from the fixed clock.
    EXPECT_EQ(store.value("SensorWarmup/W1/state").toString(), "600000 1760000000000");

    // A D435 needs none and has no tracker.
    EXPECT_EQ(model->warmupSeconds(0, true), 0);
    // The start is reported like that of the other camera, but it leaves no warm-up behind; a row
    // outside the list reads as 0 too.
    model->onSensorHasStartedOrStoppedCapturing(0, true, 0);
    EXPECT_EQ(model->systemWarmUpMs(0), 0.0f);
    EXPECT_EQ(model->sessionWarmUpMs(7), 0.0f);
    ASSERT_TRUE(model->setPrimary3DSensor(0));
    EXPECT_FALSE(model->doesPrimarySensorNeedWarmup());
}

TEST_F(CameraConnectionsTest, UsbTwoIsAProblemForTheD400FamilyAndAWarningElsewhere)
{
    cameraDrivers::SensorDescription camera;
    camera.serial = "D1";
    camera.usbType = "2.1";
    camera.firmware = "5.12";
    // The order of these lists matters, because preferredResolution() returns a position in them:
    // 1280 x 720 is position 1 in both.
    camera.colorResolutions = {{640, 480}, {1280, 720}, {1920, 1080}};
    camera.depthResolutions = {{640, 480}, {1280, 720}};
    realsense.devices = {camera};
    apply(arrival(intel, d435, "_USB_PSEUDO_ID_4", "D1"));
    // The same "2.1" is used for both cameras in this test, so the different outcomes come from
    // the camera model alone.
    EXPECT_EQ(model->sensorProblem(0), CameraConnections::SENSOR_PROBLEM_USB_TYPE_DESC);
    EXPECT_EQ(model->getErrorMessageGeneral(), "Your camera is not operating in USB-3 mode.");
    EXPECT_EQ(model->sensorNameAndUSBTypeDesc(0), model->sensorName(0) + " (USB 2.1)");
    EXPECT_EQ(model->sensorFirmware(0), "5.12");
    EXPECT_EQ(model->supportedResolutions(0, false), QStringList({"640 x 480", "1280 x 720", "1920 x 1080"}));
    // With true as the last argument the preferred size must be listed, or the result is -1; with
    // false the nearest listed one is taken. Position 0 is also what a row outside the list
    // returns, so it cannot be read as proof that the row exists.
    EXPECT_EQ(model->preferredResolution(0, false, true), 1);  // 1280 x 720 listed
    EXPECT_EQ(model->preferredResolution(0, true, true), -1);  // 848 x 480 is not
    EXPECT_EQ(model->preferredResolution(0, true, false), 0);  // same shape not listed: nearest
    EXPECT_EQ(model->preferredResolution(5, true, false), 0);  // outside: failure value
    // Nothing has been stored for this key, so the default passed in comes back.
    EXPECT_EQ(model->getSensorSettingReal(0, model->laserPowerKeyConstant(), 1.0), 1.0);

    // The event is rebuilt from the same values, which is enough for the model to find the row and
    // remove it.
    apply(departure(arrival(intel, d435, "_USB_PSEUDO_ID_4", "D1")));
    camera.serial = "L1";
    // The context holds copies, so changing the local description has no effect until it is
    // assigned again.
    realsense.devices = {camera};
    apply(arrival(intel, l515, "_USB_PSEUDO_ID_5", "L1"));
    EXPECT_EQ(model->sensorProblem(0), CameraConnections::SENSOR_PROBLEM_NONE);
    // A warning does not stop scanning: the camera still counts as good, and the text comes from
    // the warning message, not the error message.
    EXPECT_EQ(model->getCurrentStatus(), CameraConnections::STATUS_WARNING);
    EXPECT_TRUE(model->getIsGoodCameraConnected());
    EXPECT_EQ(model->getWarningMessageGeneral(), "The sensor is operating in USB-2 mode.");
}

TEST_F(CameraConnectionsTest, SettersWriteOnlyChangesAndTheD415AsksForAFallback)
{
    apply(arrival(intel, d415, "_USB_PSEUDO_ID_6", "F1"));
    // Discards the signals of the arrival, so that the checks below see those of the setters
    // alone.
    takeSignals();
    const QString fallback = model->defCalibrationSettingKeyConstant();
    EXPECT_EQ(model->defCalibStatus(0), CameraConnections::DEFCALIB_UNKNOWN);
    EXPECT_EQ(model->getCurrentStatus(), CameraConnections::STATUS_WARNING);
    EXPECT_EQ(model->getWarningMessage(0), "No default calibration has been set for the connected camera.");

    model->setSensorSettingInt(0, fallback, 0); // absent reads as 0: nothing to write
    EXPECT_TRUE(takeSignals().empty());
    EXPECT_FALSE(QSettings().contains(model->sensorSettingKey(0, fallback)));
    model->setSensorSettingInt(0, fallback, 3);
    model->setSensorSettingInt(0, fallback, 3);
    // Two equal writes give one signal, as the second finds the value already stored.
    EXPECT_EQ(count(takeSignals(), "setting"), 1);
    // The key uses the same pattern as the primary camera: the hash of "0_", the sensor id 17 and
    // the serial F1.
    EXPECT_EQ(QSettings().value("SensorSettings/" + QString::number(fnv1a64("0_17F1")) + "/DefaultCalibration").toInt(),
              3);
    EXPECT_EQ(model->defCalibStatus(0), CameraConnections::DEFCALIB_THAILAND);
    EXPECT_EQ(model->getCurrentStatus(), CameraConnections::STATUS_OK);
    // With a calibration file the fallback does not count.
    model->setSensorSettingInt(0, fallback, 0);
    // The path points to no real file. A path that is set is enough to switch the fallback off,
    // whether or not the file loads.
    model->setSensorSettingString(0, model->calibFileKeyConstant(), "/nowhere/D415.cal");
    EXPECT_EQ(model->defCalibStatus(0), CameraConnections::DEFCALIB_NONE);

    // Outside the list: defaults, no writes.
    model->setSensorSettingString(4, model->configFileKeyConstant(), "x.json");
    // The write to row 4 just before was ignored, so the caller's default "na" is returned and not
    // the new value.
    EXPECT_EQ(model->getSensorSettingString(4, model->configFileKeyConstant(), "na"), "na");
    EXPECT_EQ(model->whiteBalanceIndex(4), -1);
}

TEST_F(CameraConnectionsTest, ClearEmptiesTheStatesAtOnceAndTheListOnTheWorker)
{
    apply(arrival(intel, d435, "_USB_PSEUDO_ID_7", "C1"));
    // Empties the record, so that the exact list at the end holds the signals of the clear alone.
    takeSignals();
    model->clear();
    // Asked before settling on purpose: the worker may still hold the row, yet its state must
    // already be gone.
    EXPECT_EQ(model->calibrationMatchForSensor(0), CameraConnections::CAM_MISMATCH) << "state dropped at once";
    settle();
    EXPECT_EQ(model->numConnectedSensors(), 0);
    // The recorder was connected after the model's own chains, so a chained
    // signal shows before the one that caused it.
    const std::vector<std::string> expected{"primary", "highRes", "connection", "setting", "highRes", "upd", "cleared"};
    // Compares the whole sequence, repeats included, so an added, dropped or reordered signal
    // fails the test.
    EXPECT_EQ(takeSignals(), expected);
}

TEST_F(CameraConnectionsTest, TabletCameraForHighResolutionPhotos)
{
    // With no camera listed, the preview counts as bad and there is no tablet camera.
    EXPECT_TRUE(model->camForHighResPicturesHasBadPreviewStream());
    EXPECT_FALSE(model->camForHighResPicturesIsTabletCam());
    model->addAndroidTabletIntegratedHighResCamera("Rear Camera", "id", 0);
    // Adding the same camera again must not make a second row.
    model->addAndroidTabletIntegratedHighResCamera("Rear Camera", "id", 0);
    settle();
    ASSERT_EQ(model->numConnectedSensors(), 1);
    // The tablet camera has no serial of its own, so a stable one is made by hashing a fixed text.
    // Changing that text would change the serial under which it is known.
    EXPECT_EQ(model->sensorSerial(0).toStdString(), std::to_string(fnv1a64("_INT_CAM_0_VID_-23_PID_-23")));
    EXPECT_EQ(model->sensorName(0), "Rear Camera");
    EXPECT_EQ(model->numAvailableTabletCams(), 1);
    EXPECT_EQ(model->pickAndSetPreferredCamForHighResPictures(), 0);
    EXPECT_TRUE(model->camForHighResPicturesIsUniqueFromSetting());
    EXPECT_TRUE(model->camForHighResPicturesIsTabletCam());
    // The search runs forward from the row after the given one: nothing follows the only camera,
    // so the result is -1, while starting from -1 finds row 0.
    EXPECT_EQ(model->nextHighResCamIndex(0), -1);
    EXPECT_EQ(model->nextHighResCamIndex(-1), 0);
    EXPECT_TRUE(model->setCamForHighResPictures(0, false));
    // The setting stores the sensor id, not the row, and the next line checks that the id leads
    // back to row 0.
    EXPECT_EQ(QSettings().value("SensorSettings/HighResPhotoCamera").toString(), "SensorUID: 1000");
    EXPECT_EQ(model->getCamIndexForHighResPicturesFromSetting(), 0);
}

} // namespace
