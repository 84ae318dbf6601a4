/*
 * Runs two updates through one dialog and one updater object, the first succeeding and the second
 * made to fail by the scripted camera. The test calls `update` on the updater and `show` on the
 * dialog, which is handed the updater through `mainData`, then waits for the dialog's `updating`
 * to clear before it reads the outcome. Reusing the window means the second run also has to
 * replace the texts left by the first.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "DesignCompareFixtures.h"
#include "ShellTestSupport.h"
#include "app/BrandingProvider.h"
#include "app/QMLTLogInterface.h"
#include "app/QmlRegistrations.h"
#include "drivers/CameraDriverRegistry.h"
#include "testsupport/realsense/FakeRs.h"
#include "testsupport/TempDir.h"
#include "ui/firmware/RealsenseFWUpdateQML.h"

using namespace rs::fake;

namespace {

// A missing child yields a marker instead of a null access: without an item `progressText` the
// comparison fails showing "<no progressText>".
QString text(QObject* dialog, const char* name)
{
    auto* item = dialog->findChild<QObject*>(name);
    return item ? item->property("text").toString() : QString("<no %1>").arg(name);
}

} // namespace

// The firmware dialog of the interface over the updater and a scripted
// camera: the update's progress and log, then its outcome, success or failure.
TEST(FirmwareUpdateDialog, ShowsProgressLogAndOutcomeOfAnUpdate)
{
    shelltest::application();
    registerQmlResourceTrees();
    // Keeps the type registration to once per process, also when the test is repeated within it.
    static bool registered = false;
    if (!registered) {
        registerQmlTypesAndMetaTypes();
        registered = true;
    }
    UpdatableCamera scripted;
    cameraDrivers::driverMinOsVersionByName.hostOsMajorVersion = 10;
    testsupport::TempDir dir;
    QDir().mkpath(QString::fromStdString(dir.file("Data")));
    RealsenseFWUpdateQML::setDataFolderProvider([&] { return QString::fromStdString(dir.file("Data")) + "/"; });
    const QString image = QString::fromStdString(dir.file("image.bin"));
    {
        // The scope closes the file, so its five bytes are flushed before the updater is given the
        // path.
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("IMAGE");
    }

    QQmlApplicationEngine engine;
    QMLTLogInterface tlog;
    engine.rootContext()->setContextProperty("tlog", &tlog);
    engine.rootContext()->setContextProperty("branding", BrandingProvider::instance());
    // The aliases at the root let the test fetch the inner dialog and updater with `property()`.
    engine.loadData(R"(
import QtQuick 2.9
import QtQuick.Window 2.2
import Halvane 1.0
import "qrc:/components"
import "qrc:/styles"

Window {
    width: 1000; height: 700; visible: true
    property QtObject mainData: QtObject { property var realsenseFWUpdate: updater }
    property alias dialog: dialog
    property alias updater: updater
    Styles { id: styles }
    RealsenseFWUpdateQML { id: updater }
    FirmwareUpdateDialog { id: dialog }
}
)");
    ASSERT_EQ(engine.rootObjects().size(), 1);
    QObject* window = engine.rootObjects().first();
    auto* dialog = window->property("dialog").value<QObject*>();
    auto* updater = window->property("updater").value<QObject*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(updater, nullptr);

    // Starts an update, checks the dialog's busy state before waiting, then returns whether
    // `updating` cleared in time. The checks inside are EXPECTs because an ASSERT returns without
    // a value, which does not compile in a lambda that returns one.
    const auto runUpdate = [&] {
        QMetaObject::invokeMethod(updater, "update", Q_ARG(QString, "42"), Q_ARG(QString, image));
        QMetaObject::invokeMethod(dialog, "show");
        EXPECT_TRUE(dialog->property("visible").toBool());
        EXPECT_EQ(text(dialog, "outcomeText"), "Updating the firmware. Do not unplug the camera.");
        EXPECT_FALSE(dialog->findChild<QObject*>("closeButton")->property("active").toBool());
        return designgui::waitUntil([&] { return !dialog->property("updating").toBool(); });
    };

    // Asserted, since the texts below are final only after the update has ended.
    ASSERT_TRUE(runUpdate());
    EXPECT_EQ(text(dialog, "outcomeText"), "The firmware update succeeded.")
        << text(dialog, "updateLogText").toStdString();
    EXPECT_EQ(text(dialog, "progressText"), "100 %");
    EXPECT_EQ(dialog->findChild<QObject*>("progressBar")->property("value").toDouble(), 100.0);
    EXPECT_FALSE(text(dialog, "updateLogText").isEmpty());
    // The dialog has to show the updater's whole log, not just some text.
    EXPECT_EQ(text(dialog, "updateLogText"), updater->property("updateLog").toString());
    EXPECT_TRUE(dialog->findChild<QObject*>("closeButton")->property("active").toBool());

    // The camera in update mode rejects the image.
    scripted.updateDevice->updateFails = true;
    // Both the failure flag and the device list are set before the second run begins, with the
    // list holding the camera alone.
    scripted.context->setDevices({scripted.camera});
    ASSERT_TRUE(runUpdate());
    EXPECT_EQ(text(dialog, "outcomeText"), "The firmware update failed.");
    EXPECT_FALSE(updater->property("isSuccess").toBool());
    // Polled rather than read once, so the rejection may reach the log after `updating` has
    // cleared.
    EXPECT_TRUE(designgui::waitUntil([&] { return text(dialog, "updateLogText").contains("image rejected"); }))
        << text(dialog, "updateLogText").toStdString();

    // The spy must exist before `close`, as it counts only signals emitted after it connects. The
    // string form of the signal is needed because a signal declared in QML has no C++ member to
    // point to.
    QSignalSpy closing(dialog, SIGNAL(closing()));
    QMetaObject::invokeMethod(dialog, "close");
    EXPECT_EQ(closing.count(), 1);
    EXPECT_FALSE(dialog->property("visible").toBool());
}
