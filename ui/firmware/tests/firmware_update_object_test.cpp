/*
 * Exercises the firmware update object against a scripted camera: the version rules, a full update
 * with its published outcome, and files that have to be refused. The tests that run an update
 * create a QCoreApplication and process its events themselves, since the outcome reaches the
 * signals through a timer on the test's thread. Each of them points the data folder into a
 * temporary directory before it calls update().
 */
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>

#include "drivers/CameraDriverRegistry.h"
#include "testsupport/LogReader.h"
#include "testsupport/realsense/FakeRs.h"
#include "testsupport/TempDir.h"
#include "ui/firmware/RealsenseFWUpdateQML.h"

using namespace rs::fake;

namespace {

// Runs the event loop until the update has ended and its final log has been
// told: the outcome's signals come from a timer on this thread.
bool waitForOutcome(const RealsenseFWUpdateQML& object, const QSignalSpy& logChanged)
{
    // isUpdating() turns false on the worker, before the timer's tick has emitted the outcome.
    // Comparing the last emitted text with the current log tells whether that tick has passed.
    const auto told = [&] {
        return !object.isUpdating() && !logChanged.isEmpty() &&
               logChanged.last().at(0).toString() == object.updateLog();
    };
    QElapsedTimer clock;
    clock.start();
    // Ten seconds bound the wait, so a missing outcome fails the test instead of hanging it.
    while (!told() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return told();
}

} // namespace

TEST(RealsenseFWUpdateQML, VersionsAndRecommendations)
{
    RealsenseFWUpdateQML object;
    const struct {
        const char* line;
        const char* firmware;
        bool upgradable;
    } cases[] = {
        {"D400", "5.12.13.50", true}, {"D400", "5.12.14.50", false}, {"D400", "5.13.0.0", false},
        {"D400", "5.12.14", false},   {"D400", "5.12.x.50", false},  {"D400", "", false},
        {"L500", "1.5.8.0", true},    {"SR300", "0.0.0.1", false},   {"d400", "5.12.13.50", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(object.getIsUpgradable(c.line, c.firmware), c.upgradable) << c.line << " " << c.firmware;
    EXPECT_EQ(object.getRecommendedVersion("L500"), "1.5.8.1");
    EXPECT_EQ(object.getRecommendedVersion("SR300"), "");
    EXPECT_EQ(object.recommendedImagePath("L500"), ":/resources/firmware/L500/Signed_Image_UVC_1_5_8_1.bin");
    EXPECT_TRUE(object.isSuccess());
    EXPECT_FALSE(object.isUpdating());

    // The images are not part of this build: the object says so and fails.
    QSignalSpy changed(&object, &RealsenseFWUpdateQML::firmwareUpdateChanged);
    // No recommendation exists for SR300, so the call returns before it changes or emits anything.
    object.updateRecommended("SR300", "1");
    EXPECT_EQ(changed.count(), 0);
    object.updateRecommended("L500", "1");
    EXPECT_FALSE(object.isSuccess());
    EXPECT_TRUE(object.updateLog().contains("not part of this build"));
    EXPECT_GE(changed.count(), 1);
}

TEST(RealsenseFWUpdateQML, UpdatesACameraAndPublishesTheOutcome)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    UpdatableCamera scripted;
    auto& camera = scripted.camera;
    auto& updateDevice = scripted.updateDevice;
    cameraDrivers::driverMinOsVersionByName.hostOsMajorVersion = 10;

    testsupport::TempDir dir;
    // The data folder is one level down, so the backup folder beside it also lies in the temporary
    // directory.
    QDir().mkpath(QString::fromStdString(dir.file("Data")));
    RealsenseFWUpdateQML::setDataFolderProvider([&] { return QString::fromStdString(dir.file("Data")) + "/"; });
    const QString image = QString::fromStdString(dir.file("image.bin"));
    {
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("IMAGE");
    }

    // The camera's update is held until the test lets it go: a second
    // update meanwhile is refused at once, never waited for on this thread.
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    bool heldUntilOpened = false;
    // The scripted camera's own reaction is kept and run after the gate opens, so that the update
    // can go on.
    const std::function<void()> enterUpdateState = camera->onEnterUpdateState;
    camera->onEnterUpdateState = [&] {
        {
            std::unique_lock<std::mutex> lock(gate);
            // If the second update() waited for the camera, the test's thread could not open the
            // gate; the wait would time out after 30 seconds and leave false here.
            heldUntilOpened = opened.wait_for(lock, std::chrono::seconds(30), [&] { return open; });
        }
        enterUpdateState();
    };

    // Declared after the gate's variables, so it is destroyed first and joins its worker while
    // they still exist.
    RealsenseFWUpdateQML object;
    QSignalSpy changed(&object, &RealsenseFWUpdateQML::firmwareUpdateChanged);
    QSignalSpy logChanged(&object, &RealsenseFWUpdateQML::updateLogChanged);
    QSignalSpy versionChanged(&object, &RealsenseFWUpdateQML::firmwareVersionChanged);
    object.update("42", image);
    EXPECT_TRUE(object.isUpdating());
    {
        testsupport::ProcessLogCapture log;
        object.update("42", image);
        EXPECT_TRUE(log.contains("A firmware update is running: no other is started before it ends."));
    }
    {
        // The flag changes under the mutex, so the waiting worker cannot miss the change between
        // its check and its sleep.
        std::lock_guard<std::mutex> lock(gate);
        open = true;
    }
    opened.notify_all();
    ASSERT_TRUE(waitForOutcome(object, logChanged));
    EXPECT_TRUE(heldUntilOpened) << "the second update waited for the first one's camera";
    EXPECT_TRUE(object.isSuccess()) << object.updateLog().toStdString();
    EXPECT_EQ(object.progress(), 100);
    EXPECT_EQ(updateDevice->writtenImage, (std::vector<std::uint8_t>{'I', 'M', 'A', 'G', 'E'}));
    EXPECT_GE(QDir(QString::fromStdString(dir.file("Firmwarebackup"))).entryList(QDir::Files).size(), 1);
    // One signal marks the start and one the outcome; the log likewise goes out empty first and
    // then with its final text.
    EXPECT_GE(changed.count(), 2);
    ASSERT_GE(logChanged.count(), 2);
    EXPECT_EQ(logChanged.last().at(0).toString(), object.updateLog());
    EXPECT_EQ(versionChanged.count(), 0);

    // The camera went away with its update: the next one says so.
    object.update("42", image);
    ASSERT_TRUE(waitForOutcome(object, logChanged));
    EXPECT_FALSE(object.isSuccess()) << object.updateLog().toStdString();
}

// Only a regular file within the firmware bound is read, and one that is not
// is refused before the camera is touched, with the reason in the update's
// log: a FIFO there never holds the update, a file past the bound is never
// read into memory.
TEST(RealsenseFWUpdateQML, AFirmwareFileThatIsNoRegularFileOrTooLargeIsRefused)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    UpdatableCamera scripted;
    cameraDrivers::driverMinOsVersionByName.hostOsMajorVersion = 10;
    testsupport::TempDir dir;
    QDir().mkpath(QString::fromStdString(dir.file("Data")));
    RealsenseFWUpdateQML::setDataFolderProvider([&] { return QString::fromStdString(dir.file("Data")) + "/"; });
    const std::string fifo = dir.file("image.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = dir.file("large.bin");
    {
        QFile file(QString::fromStdString(large));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the bound: 33554432 + 1.
        ASSERT_TRUE(file.resize(static_cast<qint64>(RealsenseFWUpdateQML::kMaxFirmwareBytes) + 1));
    }
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {dir.file("Data"), " is a folder, not a file"},
        {fifo, " is not a regular file"},
        {large, " is larger than 33554432 bytes"},
        {dir.file("missing.bin"), " cannot be opened: No such file or directory"},
    };
    RealsenseFWUpdateQML object;
    QSignalSpy logChanged(&object, &RealsenseFWUpdateQML::updateLogChanged);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // update() looks for the camera before its worker reads the file, so the camera is listed
        // again for each case.
        scripted.context->setDevices({scripted.camera});
        object.update("42", QString::fromStdString(c.path));
        ASSERT_TRUE(waitForOutcome(object, logChanged));
        EXPECT_FALSE(object.isSuccess());
        // The whole text is compared: a refused file replaces the log rather than adding to it.
        EXPECT_EQ(object.updateLog().toStdString(),
                  "ERROR: The firmware file cannot be used: " + c.path + c.reason + ".\n");
        EXPECT_TRUE(scripted.updateDevice->writtenImage.empty());
    }
}
