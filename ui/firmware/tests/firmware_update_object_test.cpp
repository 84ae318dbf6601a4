#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>

#include "drivers/CameraDriverRegistry.h"
#include "drivers/realsense/rs/FakeRs.h"
#include "testsupport/TempDir.h"
#include "ui/firmware/RealsenseFWUpdateQML.h"

using namespace rs::fake;

namespace {

// Runs the event loop until the update has ended and its final log has been
// told: the outcome's signals come from a timer on this thread.
bool waitForOutcome(const RealsenseFWUpdateQML& object, const QSignalSpy& logChanged)
{
    const auto told = [&] {
        return !object.isUpdating() && !logChanged.isEmpty() &&
               logChanged.last().at(0).toString() == object.updateLog();
    };
    QElapsedTimer clock;
    clock.start();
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
    auto& context = scripted.context;
    auto& camera = scripted.camera;
    auto& updateDevice = scripted.updateDevice;
    cameraDrivers::driverMinOsVersionByName.hostOsMajorVersion = 10;

    testsupport::TempDir dir;
    QDir().mkpath(QString::fromStdString(dir.file("Data")));
    RealsenseFWUpdateQML::setDataFolderProvider([&] { return QString::fromStdString(dir.file("Data")) + "/"; });
    const QString image = QString::fromStdString(dir.file("image.bin"));
    {
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("IMAGE");
    }

    RealsenseFWUpdateQML object;
    QSignalSpy changed(&object, &RealsenseFWUpdateQML::firmwareUpdateChanged);
    QSignalSpy logChanged(&object, &RealsenseFWUpdateQML::updateLogChanged);
    QSignalSpy versionChanged(&object, &RealsenseFWUpdateQML::firmwareVersionChanged);
    object.update("42", image);
    EXPECT_TRUE(object.isUpdating());
    // A second update waits for the first one's worker.
    object.update("42", image);
    ASSERT_TRUE(waitForOutcome(object, logChanged));
    EXPECT_FALSE(object.isSuccess()) << "the camera went away after the first update: "
                                     << object.updateLog().toStdString();
    context->setDevices({camera});
    object.update("42", image);
    ASSERT_TRUE(waitForOutcome(object, logChanged));
    EXPECT_TRUE(object.isSuccess()) << object.updateLog().toStdString();
    EXPECT_EQ(object.progress(), 100);
    EXPECT_EQ(updateDevice->writtenImage, (std::vector<std::uint8_t>{'I', 'M', 'A', 'G', 'E'}));
    EXPECT_GE(QDir(QString::fromStdString(dir.file("Firmwarebackup"))).entryList(QDir::Files).size(), 1);
    EXPECT_GE(changed.count(), 4);
    ASSERT_GE(logChanged.count(), 2);
    EXPECT_EQ(logChanged.last().at(0).toString(), object.updateLog());
    EXPECT_EQ(versionChanged.count(), 0);
}
