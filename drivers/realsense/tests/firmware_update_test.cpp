/*
 * Runs the driver's firmware update against fake devices, checking both the successful path and
 * the points where it must stop. The fixture scripts a camera through callbacks: entering update
 * mode swaps the context's device list to the update device, and a finished write swaps in the
 * returned camera or an empty list. Tests judge an update by its result, its texts and progress,
 * the files in a temporary folder and the calls the fakes recorded. An update changes the device
 * list, so a test that runs a second one after reaching update mode puts the camera back first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "drivers/realsense/LibrealsenseDriver.h"
#include "testsupport/realsense/FakeRs.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/TempDir.h"

using namespace cameraDrivers;
using namespace rs::fake;

namespace {

// A camera that re-enumerates as an update device and comes back after the
// image is written, as the test's context shows it.
class FirmwareUpdateTest : public ::testing::Test {
protected:
    FirmwareUpdateTest()
    {
        camera = makeDevice(false, "123");
        camera->backup = {1, 2, 3, 4};
        updateDevice = makeDevice(true, "");
        auto back = makeDevice(false, "123");
        auto firstSensor = std::make_shared<FakeSensor>("Stereo Module", log);
        firstSensor->infos[rs::CameraInfo::FirmwareUpdateId] = "UID-7";
        back->sensorList = {firstSensor};
        camera->onEnterUpdateState = [this] { context->setDevices({updateDevice}); };
        // The flag is read when the write ends, not here, so a test can still clear it after
        // construction. The lambda's copy of the pointer keeps the returning camera alive until
        // then.
        updateDevice->onUpdated = [this, back] {
            if (cameraReturns)
                context->setDevices({back});
            else
                context->setDevices({});
        };
        for (auto* device : {camera.get(), updateDevice.get()})
            device->afterProgress = [this] { progressSeen.push_back(progress); };
        context->setDevices({camera});
        // The factory outlives the fixture unless reset, and its lambda holds this; the destructor
        // therefore clears it, while the members still exist.
        rs::setContextFactory([this](int) { return context; });

        FirmwareUpdateTiming timing;
        timing.deviceWait = std::chrono::milliseconds(300);
        timing.settle = std::chrono::milliseconds(0);
        timing.poll = std::chrono::milliseconds(5);
        // A fixed clock makes backup names predictable: year 1900 + 121, month 0 + 1, so
        // 20210131_174501. It also gives two updates in one test the same name.
        timing.localTime = [] {
            std::tm t{};
            t.tm_year = 121;
            t.tm_mon = 0;
            t.tm_mday = 31;
            t.tm_hour = 17;
            t.tm_min = 45;
            t.tm_sec = 1;
            return t;
        };
        driver.setFirmwareUpdateTiming(timing);
    }
    ~FirmwareUpdateTest() override { rs::setContextFactory(nullptr); }

    std::shared_ptr<FakeDevice> makeDevice(bool inUpdateMode, const std::string& serial)
    {
        auto device = std::make_shared<FakeDevice>(log);
        device->updatable = !inUpdateMode;
        device->updateDevice = inUpdateMode;
        device->infos[rs::CameraInfo::Name] = "Intel RealSense D435";
        device->infos[rs::CameraInfo::FirmwareUpdateId] = "UID-7";
        // The update device gets no serial, so the update id UID-7 is what ties it to the camera.
        if (!serial.empty())
            device->infos[rs::CameraInfo::SerialNumber] = serial;
        return device;
    }

    bool update(const std::string& serial, const std::string& folder, std::vector<std::uint8_t> image = {9, 9, 9})
    {
        return driver.updateFirmware(serial, image, folder, &log_, &error, &progress);
    }

    // Must stay declared before the context, whose initializer uses it.
    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    std::shared_ptr<FakeContext> context = std::make_shared<FakeContext>(log);
    std::shared_ptr<FakeDevice> camera, updateDevice;
    bool cameraReturns = true;
    LibrealsenseDriver driver{RealsenseParams()};
    testsupport::TempDir dir;
    // Text written by the driver, unlike log, which holds the calls made on the fakes.
    std::string log_, error;
    // Starts at -1, so that a 0 after a refusal shows the driver set it.
    int progress = -1;
    std::vector<int> progressSeen;
};

} // namespace

TEST_F(FirmwareUpdateTest, BacksUpWritesAndWaitsForTheCamera)
{
    ASSERT_TRUE(update("123", dir.path())) << log_;
    EXPECT_EQ(progress, 100);
    // Sampled at the devices' own progress reports: the backup spans 10 to 30 in steps of 4, the
    // write 40 to 90 in steps of 5. The final 100 comes after the last report, hence its separate
    // check.
    EXPECT_EQ(progressSeen, (std::vector<int>{10, 14, 14, 18, 18, 22, 22, 26, 26, 30, 30,   // backup
                                              40, 45, 45, 50, 50, 55, 55, 60, 60, 65, 65,   // writing
                                              70, 70, 75, 75, 80, 80, 85, 85, 90, 90}));
    const std::string backup = dir.path() + "/123.20210131_174501.bin";
    ASSERT_TRUE(std::filesystem::exists(backup));
    EXPECT_EQ(std::filesystem::file_size(backup), 4u);
    EXPECT_NE(log_.find(backup), std::string::npos);
    EXPECT_EQ(updateDevice->writtenImage, (std::vector<std::uint8_t>{9, 9, 9}));
    EXPECT_TRUE(error.empty());
}

TEST_F(FirmwareUpdateTest, RefusalsLeaveTheCameraInNormalMode)
{
    // An unwritable backup folder stops the update before update mode.
    EXPECT_FALSE(update("123", dir.path() + "/missing/folder"));
    EXPECT_EQ(progress, 0);
    EXPECT_FALSE(log->contains("enter_update_state"));
    EXPECT_NE(log_.find("\nERROR: "), std::string::npos);

    // An empty image is refused before anything else.
    log->clear();
    EXPECT_FALSE(update("123", dir.path(), {}));
    EXPECT_FALSE(log->contains("query_devices"));

    // No camera of that serial; one without an update id is not chosen.
    camera->infos.erase(rs::CameraInfo::FirmwareUpdateId);
    // The serial matches here, so only the erased update id can cause the refusal.
    EXPECT_FALSE(update("123", dir.path()));
    EXPECT_FALSE(update("456", dir.path()));
    EXPECT_NE(error.find("456"), std::string::npos);
    EXPECT_FALSE(log->contains("create_flash_backup"));
}

// A backup that cannot be written whole (here: the disk fills up) stops the
// update, and an earlier backup of the same name is still whole.
TEST_F(FirmwareUpdateTest, AFailedBackupKeepsTheEarlierOneAndTheCameraInNormalMode)
{
    ASSERT_TRUE(update("123", dir.path())) << log_;
    const std::string backup = dir.path() + "/123.20210131_174501.bin";
    ASSERT_EQ(std::filesystem::file_size(backup), 4u);
    // The first update left the returned device in the context; the larger backup below is set on
    // this one.
    context->setDevices({camera});
    camera->backup.assign(4096, 7);
    log->clear();
    {
        testsupport::FileSizeLimit full(100);
        EXPECT_FALSE(update("123", dir.path()));
    }
    EXPECT_FALSE(log->contains("enter_update_state"));
    std::ifstream in(backup, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("\x01\x02\x03\x04"));
    // One entry means the failed attempt left no partial file beside the earlier backup.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST_F(FirmwareUpdateTest, SerialCannotSteerTheBackupPath)
{
    camera->infos[rs::CameraInfo::SerialNumber] = "../x/12 3";
    ASSERT_TRUE(update("../x/12 3", dir.path())) << log_;
    // Dots, slashes and the space are dropped from the file name only; the device is still found
    // by its full serial.
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/x123.20210131_174501.bin"));
}

TEST_F(FirmwareUpdateTest, FailuresAfterUpdateModeAreReported)
{
    updateDevice->updateFails = true;
    EXPECT_FALSE(update("123", dir.path()));
    EXPECT_EQ(progress, 0);
    EXPECT_NE(error.find("INVALID_VALUE in rs2_update_firmware_cpp(image):\nimage rejected"), std::string::npos) << error;
    // The log's last error.size() + 1 characters must be the error and its line break, so the
    // error is the final entry.
    EXPECT_EQ(log_.substr(log_.size() - error.size() - 1), error + "\n");

    updateDevice->updateFails = false;
    cameraReturns = false;
    // The failed write left the update device listed.
    context->setDevices({camera});
    EXPECT_FALSE(update("123", dir.path()));
    EXPECT_EQ(progress, 0);
    EXPECT_NE(log_.find("Timed out"), std::string::npos);
}
