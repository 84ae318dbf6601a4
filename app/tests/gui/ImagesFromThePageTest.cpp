// Images of a scan as a user takes them from the 3D page: the program itself
// in this process on the shared studio scan, the page's Export with the
// sensor-frame images chosen in the dialog, and screenshots of the view by
// its button and its key.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariant>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "app/tests/gui/ProgramOnGuiThread.h"
#include "testsupport/Display.h"

// Helpers in a namespace of their own: the test files of this folder are
// compiled together.
namespace pageimages {

using programgui::Program;

QString dataFolder() { return QString::fromStdString(shelltest::homeFolder()) + "/Documents/Orbex/Data"; }

// The page's Export with the sensor-frame images (the dialog's ninth type)
// into `folder`, typed as an absolute path; a folder that exists is written
// into on the dialog's "Overwrite".
void exportSensorFrames(const Program& program, const QString& folder)
{
    program.click(program.item("exportIcon"));
    QObject* dialog = nullptr;
    ASSERT_TRUE(program.waitUntil([&] {
        dialog = program.find("inAppFileDialog");
        return dialog != nullptr && dialog->property("visible").toBool();
    }, 10000)) << "no export dialog";
    QMetaObject::invokeMethod(dialog, "selectNameFilter", Q_ARG(QVariant, 8));
    program.find("fileNameField")->setProperty("text", folder);
    const bool exists = QFileInfo(folder).isDir();
    program.click(program.item("okayButton"));
    if (exists) {
        QQuickItem* overwrite = nullptr;
        ASSERT_TRUE(program.waitUntil([&] { return (overwrite = program.itemWithText("Overwrite")) != nullptr; }, 5000));
        program.click(overwrite);
    }
}

// The shown dialog's text once one with that title shows.
QString dialogText(const Program& program, const QString& title)
{
    QObject* handler = program.window()->property("mainData").value<QObject*>()->property("dialogHandler").value<QObject*>();
    QString text;
    program.waitUntil([&] {
        QObject* dialog = handler->property("dialog").value<QObject*>();
        if (dialog == nullptr || dialog->property("title").toString() != title)
            return false;
        text = dialog->property("contentText").toString();
        return true;
    }, 60000);
    return text;
}

// The share of (a grid of) the picture's pixels that are fully transparent.
double transparentShare(const QImage& image)
{
    int transparent = 0, all = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4, ++all)
            transparent += qAlpha(image.pixel(x, y)) == 0 ? 1 : 0;
    return all > 0 ? double(transparent) / all : 0.0;
}

void closeDialog(const Program& program)
{
    QObject* handler = program.window()->property("mainData").value<QObject*>()->property("dialogHandler").value<QObject*>();
    QMetaObject::invokeMethod(handler, "unload");
    program.settle(200);
}

class ImagesFromThePage : public ::testing::Test {
protected:
    void SetUp() override { testsupport::requireDisplay(); }
    shelltest::ChannelTestLock channelLock_;
};

// The key frames' images and their pose list go into the folder typed, named
// after the scan. Exported again into it, the page asks first: "Keep
// Existing" leaves an existing file as it is, "Overwrite" writes it anew.
TEST_F(ImagesFromThePage, SensorFramesAreNamedAfterTheScanAndReplacedOnlyOnTheUsersWord)
{
    const int status = programgui::runProgram([](Program& program) {
        const QString scan = program.sharedScan(programgui::studioScan());
        ASSERT_FALSE(scan.isEmpty());
        ASSERT_NE(program.openScan(scan), nullptr);
        int keyFrames = 0;
        QMetaObject::invokeMethod(program.sceneView(), "getNumberOfQuinces", Q_RETURN_ARG(int, keyFrames));
        ASSERT_GT(keyFrames, 0);
        const QString base = QFileInfo(scan).baseName();
        const QString folder = QString::fromStdString(shelltest::homeFolder()) + "/exports/frames";
        const auto imageName = [&](int i) { return base + QString("_SensorFrame_%1.jpg").arg(i, 5, 10, QChar('0')); };

        exportSensorFrames(program, folder);
        const QString finished = dialogText(program, "Export finished");
        EXPECT_TRUE(finished.contains(folder)) << finished.toStdString();
        closeDialog(program);
        QStringList expected;
        for (int i = 0; i < keyFrames; ++i)
            expected << imageName(i);
        expected << base + "_SensorFrames.txt";
        expected.sort();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), expected);
        EXPECT_FALSE(QImage(folder + "/" + imageName(0)).isNull());
        QFile list(folder + "/" + base + "_SensorFrames.txt");
        ASSERT_TRUE(list.open(QIODevice::ReadOnly));
        EXPECT_TRUE(list.readLine().startsWith((imageName(0) + ",").toUtf8()));
        list.close();

        // An image the user changed since: kept on "Keep Existing".
        const QString changed = folder + "/" + imageName(keyFrames - 1);
        shelltest::writeFile(changed, "edited");
        exportSensorFrames(program, folder);
        const QString question = dialogText(program, "Export");
        EXPECT_TRUE(question.contains(QString("%1 of the %1 files exist already").arg(keyFrames + 1)))
            << question.toStdString();
        program.click(program.itemWithText("Keep Existing"));
        dialogText(program, "Export finished");
        closeDialog(program);
        QFile kept(changed);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "edited");
        kept.close();

        exportSensorFrames(program, folder);
        dialogText(program, "Export");
        program.click(program.itemWithText("Overwrite"));
        dialogText(program, "Export finished");
        closeDialog(program);
        EXPECT_FALSE(QImage(changed).isNull()) << "the image is written anew";
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), keyFrames + 1);
    });
    EXPECT_EQ(status, 0);
}

// A screenshot from the page's button lands in the scan's screenshot folder,
// the size of the view, on the page's background; with the settings'
// transparent background and no watermark, F12 takes another beside it whose
// parts without the scan are transparent.
TEST_F(ImagesFromThePage, ScreenshotsOfTheViewGoIntoTheScansScreenshotFolder)
{
    const int status = programgui::runProgram([](Program& program) {
        const QString scan = program.sharedScan(programgui::studioScan());
        ASSERT_FALSE(scan.isEmpty());
        ASSERT_NE(program.openScan(scan), nullptr);
        auto* view = qobject_cast<QQuickItem*>(program.sceneView());
        ASSERT_NE(view, nullptr);
        const QDir shots(dataFolder() + "/ScreenShots/" + QFileInfo(scan).completeBaseName());
        const auto screenshots = [&] { return shots.entryList({"ScreenShot_*.png"}, QDir::Files, QDir::Name); };
        ASSERT_TRUE(screenshots().isEmpty());

        program.click(program.item("screenshotButton"));
        ASSERT_TRUE(program.waitUntil([&] { return screenshots().size() == 1; }, 20000)) << "no screenshot in "
                                                                                          << shots.path().toStdString();
        const QImage first(shots.filePath(screenshots()[0]));
        ASSERT_FALSE(first.isNull());
        EXPECT_EQ(first.size(), QSize(int(view->width()), int(view->height())));
        EXPECT_EQ(transparentShare(first), 0.0) << "the page's background is the first layer";
        EXPECT_TRUE(program.find("screenshotNotice")->property("text").toString().contains(screenshots()[0]));

        // Pulled back, the scan leaves part of the view empty.
        QObject* settings =
            program.window()->property("mainData").value<QObject*>()->property("globalSettings").value<QObject*>();
        settings->setProperty("transparentScreenshots", true);
        settings->setProperty("watermarkScreenshots", false);
        program.wheel(program.centreOf(view), -6);
        program.settle(1000);
        // Shortcuts act in the active window.
        program.window()->requestActivate();
        ASSERT_TRUE(program.waitUntil([&] { return program.window()->isActive(); }, 5000));
        program.key(Qt::Key_F12);
        ASSERT_TRUE(program.waitUntil([&] { return screenshots().size() == 2; }, 20000)) << "F12 took no screenshot";
        const QImage second(shots.filePath(screenshots()[1]));
        EXPECT_GT(transparentShare(second), 0.0) << "a transparent screenshot has no background layer";
        EXPECT_LT(transparentShare(second), 1.0) << "the scan is in it";
    });
    EXPECT_EQ(status, 0);
}

} // namespace pageimages
