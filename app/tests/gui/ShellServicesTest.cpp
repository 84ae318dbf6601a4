/*
 * Tests the shell's smaller services: units, tutorial flags, memory figures, licence notices,
 * screenshots and the accelerometer. Each test makes the service itself and checks it against
 * inputs it controls, such as temporary folders, images filled in memory, small QML windows or a
 * made-up device folder. Saved settings and the data folder lie in the one home that the test
 * process shares, so what a test stores there outlasts it. Tests that show windows start the full
 * GUI application and need a display; most others need at most the core application. Failures are
 * checked through return values and, where the service reports them, through the captured log.
 */
#include <QDir>
#include <QPainter>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickView>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <fstream>
#include <mutex>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "app/HvWinAccelerometerQML.h"
#include "app/OsLicenseModel.h"
#include "app/ScreenCapture.h"
#include "shell/StandardFolders.h"
#include "app/SystemServicesManager.h"
#include "app/TutorialSettings.h"
#include "scene/options/UnitOptions.h"
#include "platform/MemoryStatus.h"
#include "qml/QmlInterface.h"
#include "testsupport/LogReader.h"

namespace {

// Qt debug messages written while alive.
class DebugMessages {
public:
    // The handler is one per process, so the former one is kept and put back by the destructor.
    // Objects of this class must therefore end in the reverse order of their making.
    DebugMessages() { previous_ = qInstallMessageHandler(&DebugMessages::handle); }
    ~DebugMessages() { qInstallMessageHandler(previous_); }
    static QStringList& texts()
    {
        // Qt calls the handler as a plain function without an object, so the texts live in a
        // static list. They outlast the object, and a test has to clear them before it counts.
        static QStringList messages;
        return messages;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        // Messages of other types are dropped, not passed on to the former handler, while an
        // object is alive.
        if (type == QtDebugMsg)
            texts().append(text);
    }
    QtMessageHandler previous_ = nullptr;
};

// --- Units

TEST(UnitOptions, TableOfSixUnitsWithFeetBeforeUsSurveyFeet)
{
    shelltest::coreApplication();
    UnitOptions units;
    struct Row {
        const char* shortName;
        const char* longName;
        float scale;
    };
    // Scales are millimetres per unit. Both kinds of feet share the short name "ft", so only the
    // long name or the scale tells them apart. The last scale is written as the exact value of a
    // float, because the loop compares without tolerance.
    const std::vector<Row> table = {
        {"mm", "millimetres", 1.0f},  {"cm", "centimetres", 10.0f}, {"m", "metres", 1000.0f},
        {"in", "inches", 25.4f},      {"ft", "feet", 304.8f},       {"ft", "US survey feet", 304.80059814453125f},
    };
    for (int i = 0; i < static_cast<int>(table.size()); ++i) {
        EXPECT_EQ(units.getUnitShortName(i), table[i].shortName) << i;
        EXPECT_EQ(units.getUnitLongName(i), table[i].longName) << i;
        EXPECT_EQ(units.getUnitScale(i), table[i].scale) << i;
        EXPECT_EQ(units.getUnit(i).longName, table[i].longName) << i;
    }
    EXPECT_EQ(units.getStringList(),
              QStringList({"millimetres", "centimetres", "metres", "inches", "feet", "US survey feet"}));

    // The lookup must accept small rounding yet keep the two feet apart: 25.40005 is 0.00005 off
    // and still means inches, while 304.8 and 304.8006 differ by 0.0006 and are different units.
    EXPECT_EQ(units.getUnitFromScale(304.8f).longName, "feet");
    EXPECT_EQ(units.getUnitFromScale(304.8006f).longName, "US survey feet");
    EXPECT_EQ(units.getUnitFromScale(25.40005f).longName, "inches");
    // A scale that fits no unit gives the nameless unit with scale 1, not the nearest entry.
    const UnitType none = units.getUnitFromScale(2.0f);
    EXPECT_TRUE(none.shortName.isEmpty() && none.longName.isEmpty());
    EXPECT_EQ(none.scale, 1.0f);
    // Outside the table: the nameless unit, whose scale leaves lengths alone.
    EXPECT_EQ(units.getUnitScale(6), 1.0f);
    EXPECT_EQ(units.getUnitLongName(-1), "");

    // Lengths are in millimetres and are divided by the scale to be shown: 254 / 25.4 is 10
    // inches.
    EXPECT_NEAR(254.0f / units.getUnitScale(3), 10.0f, 1e-5f);
    // QML reads a unit's fields by name.
    const QVariant unit = QVariant::fromValue(units.getUnit(5));
    // The name is compared without any namespace, as the type is known to Qt's meta-type system.
    EXPECT_EQ(QString(unit.typeName()), "UnitType");
}

// --- Tutorials

TEST(TutorialSettings, FlagsPersistAndOfferedOnesAreClearedAtEachStart)
{
    shelltest::coreApplication();
    using T = TutorialSettings;
    {
        // Each block stands for one run of the program: the object dies at the brace and only the
        // settings carry over. This first one expects that no tutorial has been dismissed in this
        // home.
        TutorialSettings tutorials;
        EXPECT_TRUE(tutorials.noTutorialsDismissed());
        EXPECT_FALSE(tutorials.allTutorialsDismissed());
        for (T::TutorialType type : {T::Scanning, T::Viewing, T::Measuring})
            EXPECT_FALSE(tutorials.userHasBeenOffered(type));
        tutorials.setOffered(T::Viewing);
        tutorials.setDismissed(T::Viewing);
        tutorials.setDismissed(static_cast<T::TutorialType>(7)); // not a tutorial: ignored
        EXPECT_TRUE(tutorials.userHasBeenOffered(T::Viewing));
        EXPECT_FALSE(tutorials.userHasDismissed(static_cast<T::TutorialType>(7)));
        // The flag is already in the settings while the object still lives; it is not saved first
        // by the destructor.
        EXPECT_TRUE(QSettings().value("tutorials/offered/Viewing").toBool());
    }
    {
        TutorialSettings tutorials; // the next start
        EXPECT_TRUE(tutorials.userHasDismissed(T::Viewing));
        EXPECT_FALSE(tutorials.userHasDismissed(T::Scanning));
        // Making the object clears the offered flags but keeps the dismissed ones, so a tutorial
        // may be offered once more in each run until the user dismisses it.
        EXPECT_FALSE(tutorials.userHasBeenOffered(T::Viewing));
        // With true as the default, false can only come from a stored value: the flag is
        // overwritten, not removed.
        EXPECT_FALSE(QSettings().value("tutorials/offered/Viewing", true).toBool());
        EXPECT_FALSE(tutorials.noTutorialsDismissed());

        tutorials.dismissAllTutorials();
        EXPECT_TRUE(tutorials.allTutorialsDismissed());
        tutorials.setOffered(T::Measuring);
        // Enabling them again clears the offered flags as well as the dismissed ones, hence the
        // Measuring flag set just before.
        tutorials.reenableAllTutorials();
        EXPECT_TRUE(tutorials.noTutorialsDismissed());
        EXPECT_FALSE(tutorials.userHasBeenOffered(T::Measuring));
    }
    const QSettings settings;
    for (const char* group : {"tutorials/dismissed/", "tutorials/offered/"})
        for (const char* name : {"Scanning", "Viewing", "Measuring"}) {
            const QString key = QString(group) + name;
            // After the reset all six keys must still be present, each holding false.
            EXPECT_TRUE(settings.contains(key)) << key.toStdString();
            EXPECT_FALSE(settings.value(key).toBool()) << key.toStdString();
        }
}

// --- System services

TEST(SystemServicesManager, AvailableMemoryInMegabytesAndRotationMessages)
{
    shelltest::coreApplication();
    SystemServicesManager services;
    const int available = services.getSystemAvailableMemInMegs();
    const auto status = platform::memoryStatus();
    ASSERT_TRUE(status);
    // Megabytes, not a byte count that wraps: near what the kernel reports.
    EXPECT_GT(available, 0);
    // A shift by 20 bits turns bytes into megabytes. Available memory moves between the two
    // readings, so 512 of difference is allowed; the total stays put and is held to 1 below.
    EXPECT_NEAR(available, static_cast<double>(status->availablePhysicalBytes >> 20), 512.0);
    EXPECT_NEAR(services.getSystemTotalMemInMegs(), static_cast<float>(status->totalPhysicalBytes >> 20), 1.0f);

    DebugMessages messages;
    // The list is static and may hold messages from before this test.
    DebugMessages::texts().clear();
    services.lockScreenAutoRotation();
    services.unlockScreenAutoRotation();
    services.resetScreenSaverSettings();
    // The three calls must leave exactly these three messages in this order, with the leading
    // space of the first and the empty second one.
    EXPECT_EQ(DebugMessages::texts(), QStringList({" ARSTATE:0", "", "No SPI_<Settings> set!"}));
}

// --- Open-source notices

class OsLicenseModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shelltest::coreApplication();
        root_ = dir_.path() + "/";
        // The list mixes what the parser has to cope with: a comment line, CRLF line ends, a
        // quoted name with a space and a bare one, and a second component that names no folder.
        shelltest::writeFile(root_ + "list.info",
                             "; components\r\n\"Zeta Lib\"\r\n{\r\n    license \"MIT\"\r\n    folder \"zeta\"\r\n}\r\n"
                             "Alpha\r\n{\r\n    license \"BSD-3-Clause\"\r\n}\r\n");
        shelltest::writeFile(root_ + "zeta/LICENSE", "Permission is granted\nto all.\n");
        // Has no final newline and a lower-case name, to show how texts are joined and sorted.
        shelltest::writeFile(root_ + "zeta/apache.txt", "second licence");
        shelltest::writeFile(root_ + "zeta/NOTICE", "Notice text\n");
        // Additional information is reported apart from the licence texts and must not turn up
        // among the details.
        shelltest::writeFile(root_ + "zeta/ADDITIONAL_INFO", "Built from the 2.1 sources.\n");
        shelltest::writeFile(root_ + "zeta/.hidden", "never shown");
    }

    QTemporaryDir dir_;
    QString root_;
};

TEST_F(OsLicenseModelTest, ListsComponentsInFileOrderWithTheirTexts)
{
    OsLicenseModel model;
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setLocation(root_);
    EXPECT_EQ(resets.count(), 0); // loads once both are set
    model.setInput("list.info");
    // Setting either value again to what it already is must not load the list a second time, so
    // the count of resets stays at one.
    model.setInput("list.info");
    model.setLocation(root_);
    EXPECT_EQ(resets.count(), 1);

    ASSERT_EQ(model.rowCount(), 2);
    // Finds the role number by its name, the way QML delegates address the data.
    const auto value = [&](int row, const char* role) {
        return model.data(model.index(row), model.roleNames().key(role));
    };
    EXPECT_EQ(value(0, "name").toString(), "Zeta Lib");
    EXPECT_EQ(value(0, "license").toString(), "MIT");
    EXPECT_TRUE(value(0, "have_additional_info").toBool());
    EXPECT_EQ(value(1, "name").toString(), "Alpha");
    EXPECT_FALSE(value(1, "have_additional_info").toBool());
    // Row 2 is one past the end and must give an invalid value.
    EXPECT_FALSE(model.data(model.index(2), model.roleNames().key("name")).isValid());

    // Files come in an order that ignores case, "apache.txt" before "LICENSE". Each is its name, a
    // blank line and its text, closed by three newlines in all, whether the file ended in a
    // newline or not. The hidden file and ADDITIONAL_INFO are left out.
    EXPECT_EQ(model.getDetailsForLicense(0),
              "apache.txt\n\nsecond licence\n\n\n"
              "LICENSE\n\nPermission is granted\nto all.\n\n\n"
              "NOTICE\n\nNotice text\n\n\n");
    EXPECT_EQ(model.getAdditionalInfoForLicense(0), "Built from the 2.1 sources.\n\n\n");
    EXPECT_EQ(model.getAdditionalInfoForLicense(1), "");
    // Without a folder the component's texts are those of the location itself.
    EXPECT_TRUE(model.getDetailsForLicense(1).startsWith("list.info\n\n; components\n"));
}

// An error inside these slots does not reach the caller as an exception: it is written to the log
// with the slot's name, and the caller gets an empty text.
TEST_F(OsLicenseModelTest, BadIndexOrMissingListIsReportedAndChangesNothing)
{
    // Made before the first faulty call, so that its log line is captured.
    testsupport::ProcessLogCapture log;
    OsLicenseModel model;
    EXPECT_EQ(model.getDetailsForLicense(0), ""); // nothing loaded yet
    EXPECT_TRUE(log.contains("[EXCEPTION IN QTSLOT OsLicenseModel::getDetailsForLicense, "));

    model.setLocation(root_);
    model.setInput("list.info");
    EXPECT_EQ(model.getAdditionalInfoForLicense(5), "");
    model.setInput("missing.info");
    EXPECT_TRUE(log.contains("[EXCEPTION IN QTSLOT OsLicenseModel::onInputChanged, "));
    // The failed load leaves the two rows of the last good list in place.
    EXPECT_EQ(model.rowCount(), 2);
}

TEST(OsLicenseModel, ReadsTheNoticesOfTheProgramsResources)
{
    shelltest::coreApplication();
    registerQmlResourceTrees();
    OsLicenseModel model;
    model.setLocation("://");
    model.setInput("OrbexWindows.info");
    ASSERT_GT(model.rowCount(), 3);
    bool qtSeen = false;
    for (int row = 0; row < model.rowCount(); ++row) {
        // Each component shipped in the resources must have some licence text to show.
        EXPECT_FALSE(model.getDetailsForLicense(row).isEmpty()) << row;
        if (model.getAdditionalInfoForLicense(row).isEmpty())
            continue;
        // Records that at least one row had additional information; otherwise the role check below
        // might never have run.
        qtSeen = true;
        EXPECT_TRUE(model.data(model.index(row), OsLicenseModel::HaveAdditionalInfoRole).toBool());
    }
    EXPECT_TRUE(qtSeen);
}

// --- Screen capture

QImage filled(QSize size, QColor colour)
{
    // The format has an alpha channel, which the transparent scene layer needs. A new QImage holds
    // undefined pixels until it is filled.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

TEST(ScreenCapture, LayersStackAndTheWatermarkSitsInTheLowerRightCorner)
{
    QImage scene = filled({200, 100}, Qt::transparent);
    // The painter is a temporary that ends with this statement, so painting is finished before the
    // scene is read.
    QPainter(&scene).fillRect(10, 10, 20, 20, Qt::blue);
    const QImage background = filled({200, 100}, Qt::black);

    // The scene lies over the background: its blue square shows at (15, 15), and the black comes
    // through where it is transparent.
    const QImage plain = ScreenCapture::composeScreenshot(background, scene, QImage(), QImage(), false);
    EXPECT_EQ(plain.format(), QImage::Format_RGBA8888);
    EXPECT_EQ(plain.size(), QSize(200, 100));
    EXPECT_EQ(plain.pixelColor(15, 15), QColor(Qt::blue));
    EXPECT_EQ(plain.pixelColor(100, 50), QColor(Qt::black));

    const QImage watermark = filled({20, 20}, Qt::white);
    EXPECT_EQ(ScreenCapture::watermarkOrigin({200, 100}, {20, 20}), QPointF(145, 40));
    const QImage marked = ScreenCapture::composeScreenshot(background, scene, QImage(), watermark, true);
    // White by exclusion over black at 75 %: light grey, inside 145 + 0.85 * 20.
    const QColor mark = marked.pixelColor(150, 45);
    // Exclusion of white over black gives 255, and 75 % of that is about 191.
    EXPECT_NEAR(mark.red(), 191, 2);
    EXPECT_EQ(mark.red(), mark.blue());
    // The mark starts at (145, 40) and is 0.85 * 20 = 17 pixels wide and high, so it covers x 145
    // to 161 and y 40 to 56. These two points lie just to its right and just below it.
    EXPECT_EQ(marked.pixelColor(163, 45), QColor(Qt::black));
    EXPECT_EQ(marked.pixelColor(150, 58), QColor(Qt::black));
    // With the flag off, a watermark that is passed in leaves no trace.
    EXPECT_EQ(ScreenCapture::composeScreenshot(background, scene, QImage(), watermark, false), plain);
}

TEST(ScreenCapture, WritesIntoTheScansScreenshotFolderAndReportsWhatCannotBeWritten)
{
    shelltest::application();
    registerQmlResourceTrees();
    QQuickView view;
    view.setSource(QUrl("data:text/plain,import QtQuick 2.9\nRectangle { width: 64; height: 48; color: \"red\" }"));
    view.show();
    // An item can be grabbed only once its window is being rendered.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The grab finishes later, which the ready signal tells. The shared pointer must stay in scope
    // to the end, since capture() below is handed only the raw pointer.
    QSharedPointer<QQuickItemGrabResult> grab = view.rootObject()->grabToImage();
    ASSERT_TRUE(grab);
    QSignalSpy ready(grab.data(), &QQuickItemGrabResult::ready);
    ASSERT_TRUE(ready.wait(5000));

    ScreenCapture capture(nullptr);
    const QString scan = "/scans/Kitchen.hv";
    const QString written = capture.capture(QVariant(), QVariant(), grab.data(), "shot1.png", scan, true);
    // The picture goes into the program's data folder, in a subfolder named after the scan file
    // without its extension, and not beside the scan. The scan file itself does not exist here and
    // need not.
    EXPECT_EQ(written, dataFolder() + "ScreenShots/Kitchen/shot1.png");
    EXPECT_EQ(QImage(written).size(), QSize(64, 48));
    EXPECT_EQ(capture.hvFolder(scan), "/scans/");

    testsupport::ProcessLogCapture log;
    // Folders inside the given file name are not created, so this write fails: the result is an
    // empty path and a line in the log.
    EXPECT_EQ(capture.capture(QVariant(), QVariant(), grab.data(), "no/such/folder/shot2.png", scan, false), "");
    EXPECT_TRUE(log.contains("Could not write the screenshot "));
}

TEST(ScreenCapture, AWindowGrabIsKeptUntilWritten)
{
    shelltest::application();
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick 2.9\nimport QtQuick.Window 2.2\n"
                    "Window { width: 40; height: 30; visible: true; color: \"green\" }");
    ASSERT_EQ(engine.rootObjects().size(), 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(qobject_cast<QWindow*>(engine.rootObjects().first())));
    QTemporaryDir dir;
    // Gets the engine, unlike the capture of a ready grab above, because here it has to find the
    // window to grab by itself.
    ScreenCapture capture(&engine);

    // Nothing has been grabbed yet, so there is nothing to save.
    EXPECT_FALSE(capture.saveLastCaptureAs(QUrl::fromLocalFile(dir.filePath("none.png")).toString()));
    capture.captureNoSave();
    // The folder is missing and the write fails, but the grab must survive it: the next call saves
    // the same picture elsewhere.
    EXPECT_FALSE(capture.saveLastCaptureAs(QUrl::fromLocalFile(dir.filePath("missing/grab.png")).toString()));
    EXPECT_TRUE(capture.saveLastCaptureAs(QUrl::fromLocalFile(dir.filePath("grab.png")).toString()));
    EXPECT_EQ(QImage(dir.filePath("grab.png")).size(), QSize(40, 30));
    // A successful save uses the grab up, so a second one fails until a new grab is made.
    EXPECT_FALSE(capture.saveLastCaptureAs(QUrl::fromLocalFile(dir.filePath("again.png")).toString()));
}

// --- Accelerometer

void writeAxis(const QString& device, const char* axis, const char* raw)
{
    // Follows the file names and the final newline of the Linux kernel's IIO devices. writeFile
    // also makes the device folder.
    shelltest::writeFile(device + "/in_accel_" + axis + "_raw", QByteArray(raw) + "\n");
}

TEST(Accelerometer, ReportsGravityOfAnIioAccelerometerAndZeroWhenItGoes)
{
    shelltest::coreApplication();
    QTemporaryDir root;
    // The accelerometer is not device 0, and a device 0 without acceleration files stands beside
    // it, so the search has to look at what each folder holds.
    const QString device = root.filePath("iio:device3");
    writeAxis(device, "x", "0");
    writeAxis(device, "y", "0");
    // The reading is raw value times scale: 1000 * 0.00980665 = 9.80665 m/s² along z.
    writeAxis(device, "z", "1000"); // flat and face up
    shelltest::writeFile(device + "/in_accel_scale", "0.00980665\n");
    shelltest::writeFile(root.filePath("iio:device0/in_temp_raw"), "20\n"); // not an accelerometer

    HvWinAccelerometerQML accelerometer;
    // The root is set before start(), so that the made-up folder is searched and not the machine's
    // own devices.
    accelerometer.setDeviceRoot(root.path());
    QSignalSpy readings(&accelerometer, &HvWinAccelerometerQML::sensorReadingChanged);
    accelerometer.start();
    ASSERT_TRUE(readings.wait(2000));
    const QVector3D reading = accelerometer.getReading();
    EXPECT_NEAR(reading.x(), 0.0f, 1e-5f);
    EXPECT_NEAR(reading.y(), 0.0f, 1e-5f);
    EXPECT_NEAR(reading.z(), 9.80665f, 1e-4f);
    EXPECT_EQ(accelerometer.property("reading").value<QVector3D>(), reading);

    QDir(device).removeRecursively(); // unplugged
    // Losing the device must itself be signalled, with a zero vector, so that users do not go on
    // with the last tilt.
    ASSERT_TRUE(readings.wait(2000));
    EXPECT_EQ(accelerometer.getReading(), QVector3D(0, 0, 0));
    const int count = readings.count();
    QTest::qWait(300);
    EXPECT_EQ(readings.count(), count); // one zero reading, then silence
    accelerometer.stop();
    // Stopping twice is allowed.
    accelerometer.stop();
}

TEST(Accelerometer, ReportConversionAndTheDisplayTurnedRound)
{
    // A report is in g and gravity in m/s² with the sign reversed, so each axis is multiplied by
    // -9.80665: -1 on z becomes 9.80665.
    const auto flat = gravityFromSensorReport({0.0, 0.0, -1.0}, false);
    EXPECT_NEAR(flat[2], 9.80665, 1e-9);
    const auto tilted = gravityFromSensorReport({0.5, 0.25, -0.5}, false);
    // A display turned by 180 degrees reverses x and y; z points out of the screen and stays as it
    // is.
    const auto turned = gravityFromSensorReport({0.5, 0.25, -0.5}, true);
    EXPECT_DOUBLE_EQ(turned[0], -tilted[0]);
    EXPECT_DOUBLE_EQ(turned[1], -tilted[1]);
    EXPECT_DOUBLE_EQ(turned[2], tilted[2]);
    EXPECT_DOUBLE_EQ(tilted[1], 0.25 * -9.80665);
    // The kernel's reading of a device lying face up is the report (0, 0, -1) g.
    const auto report = sensorReportFromIio({0.0, 0.0, 9.80665});
    // This conversion divides by -9.80665, the reverse of the one above, so a kernel reading
    // passed through both comes out with its own sign and size.
    EXPECT_DOUBLE_EQ(report[2], -1.0);
}

} // namespace
