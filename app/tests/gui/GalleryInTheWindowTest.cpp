// The gallery as the program shows it after a start: reached through the
// licence page on the first start, what it says about a playback sequence
// that cannot be read, and what it no longer lists after saves that were
// killed and scans that were deleted.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QSize>
#include <QThread>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramInProcess.h"
#include "ShellTestSupport.h"
#include "testsupport/Display.h"
#include "testsupport/TempDir.h"
#include "ui/bridge/HvApiItem.h"
#include "ui/files/tests/FileListTestSupport.h"

namespace {

using programtest::ProgramDriver;

// The pid of a process that has ended.
pid_t endedProcess()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

class GalleryInTheWindow : public ::testing::Test {
protected:
    void SetUp() override { testsupport::requireDisplay(); }
    shelltest::ChannelTestLock channelLock_;
};

} // namespace

// A copy of a sequence whose colour index holds a line that is no frame: the
// gallery's new-scan tile says which file and line instead of asking for a
// sensor, and the log says the same.
TEST_F(GalleryInTheWindow, ABrokenPlaybackSequenceIsNamedWithItsFileAndLine)
{
    testsupport::TempDir copy;
    // A folder deep enough for the message to take most of the tile.
    const std::string folder = copy.path() + "/recorded-on-site/second-floor-corridor";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const auto inFolder = [&](const char* file) { return folder + "/" + file; };
    for (const char* file : {"rgb.txt", "depth.txt", "intrinsics.txt"})
        ASSERT_TRUE(QFile::copy(QString(ORBEX_DEFAULT_SEQUENCE_DIR) + "/" + file, QString::fromStdString(inFolder(file))));
    int badLine = 1;
    {
        std::ifstream in(inFolder("rgb.txt"));
        for (std::string line; std::getline(in, line);)
            ++badLine;
    }
    std::ofstream(inFolder("rgb.txt"), std::ios::app) << "not-a-time rgb/missing.png\n";
    setenv("ORBEX_PLAYBACK_SEQUENCE", folder.c_str(), 1);
    const std::string named = folder + ": rgb.txt:" + std::to_string(badLine) + ":";

    QString shown;
    std::vector<std::string> log;
    programtest::runProgram({"-log2"}, [&](ProgramDriver& user) {
        EXPECT_TRUE(user.waitFor([&] {
            QQuickItem* text = ProgramDriver::itemWhere([](QQuickItem* item) {
                return item->property("text").toString().startsWith("The playback camera's sequence cannot be read:");
            });
            shown = text != nullptr ? text->property("text").toString() : QString();
            return text != nullptr;
        }, 30000)) << "the gallery does not say why there is no camera";
        // The message grows up from the tile's bottom; the tile's own label
        // stays clear of it, also on a laptop's screen.
        for (const QSize size : {QSize(1920, 1200), QSize(1280, 800)}) {
            user.onGui([&] { ProgramDriver::window()->resize(size); });
            ASSERT_TRUE(user.waitFor([&] { return ProgramDriver::window()->size() == size; }, 30000));
            QRectF label, message;
            ASSERT_TRUE(user.waitFor([&] {
                QQuickItem* labelItem = ProgramDriver::itemNamed("newScanLabel");
                QQuickItem* messageItem = ProgramDriver::itemNamed("newScanError");
                if (labelItem == nullptr || messageItem == nullptr)
                    return false;
                label = labelItem->mapRectToScene(QRectF(0, 0, labelItem->width(), labelItem->height()));
                message = messageItem->mapRectToScene(QRectF(0, 0, messageItem->width(), messageItem->height()));
                return !label.intersects(message);
            }, 10000)) << size.width() << " x " << size.height() << ": \"New scan\" at y " << label.top() << "-"
                       << label.bottom() << ", the message from y " << message.top();
        }
        user.screenshot("gallery-broken-sequence");
        log = user.logTexts();
    });
    unsetenv("ORBEX_PLAYBACK_SEQUENCE");
    EXPECT_NE(shown.indexOf(QString::fromStdString(named)), -1) << shown.toStdString();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
        return line.find("The playback sequence cannot be played: " + named) != std::string::npos;
    }));
}

// Started on another camera than the stored primary one (here: a stored
// choice that no connected camera matches), the new-scan tile asks to
// confirm the connected one: the question wraps within the tile, its
// "Confirm" button stands inside the tile, and pressing it makes the camera
// the primary one, so the tile offers a new scan.
TEST_F(GalleryInTheWindow, TheNewScanTileAsksToConfirmAnotherPrimaryCameraWithItsButton)
{
    {
        QSettings settings(QString::fromStdString(shelltest::homeFolder()) + "/.config/Halvane/Orbex.conf",
                           QSettings::IniFormat);
        settings.setValue("SensorSettings/Primary3DSensor", "1^1");
    }
    const auto insideTile = [](QQuickItem* item) {
        QQuickItem* tile = ProgramDriver::itemNamed("newScanTile");
        if (tile == nullptr || item == nullptr)
            return false;
        const QRectF box = item->mapRectToItem(tile, QRectF(0, 0, item->width(), item->height()));
        const QRectF window(0, 0, ProgramDriver::window()->width(), ProgramDriver::window()->height());
        return box.left() >= 0 && box.right() <= tile->width() && box.top() >= 0 && box.bottom() <= tile->height() &&
               window.contains(tile->mapRectToScene(QRectF(0, 0, tile->width(), tile->height())));
    };
    const auto sceneBox = [](QQuickItem* item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    };
    QString stored;
    programtest::runProgram({"-log2"}, [&](ProgramDriver& user) {
        ASSERT_TRUE(user.waitFor([] { return ProgramDriver::itemNamed("confirmPrimaryButton") != nullptr; }, 60000))
            << "the tile asks for no confirmation";
        // A laptop's screen: the tile is small enough for the question to
        // take three lines.
        user.onGui([] { ProgramDriver::window()->resize(1280, 800); });
        ASSERT_TRUE(user.waitFor([] { return ProgramDriver::window()->width() == 1280; }, 30000));
        user.onGui([&] {
            QQuickItem* question = ProgramDriver::itemWhere([](QQuickItem* item) {
                return item->property("text").toString().startsWith("Please confirm ");
            });
            ASSERT_NE(question, nullptr);
            EXPECT_TRUE(question->property("text").toString().endsWith(" as new primary camera"));
            EXPECT_TRUE(insideTile(question)) << "the question runs out of the tile";
            EXPECT_LE(question->property("contentWidth").toReal(), question->width() + 0.5)
                << "the question is not wrapped";
            EXPECT_TRUE(insideTile(ProgramDriver::itemNamed("confirmPrimaryButton")))
                << "the button is not within the tile";
            QQuickItem* label = ProgramDriver::itemWithText("New scan");
            ASSERT_NE(label, nullptr);
            EXPECT_FALSE(sceneBox(label).intersects(sceneBox(question)))
                << "the question is written over the tile's own label";
        });
        user.screenshot("gallery-confirm-primary");
        ASSERT_TRUE(user.click([] { return ProgramDriver::itemNamed("confirmPrimaryButton"); }));
        EXPECT_TRUE(user.waitFor([] { return ProgramDriver::itemNamed("confirmPrimaryButton") == nullptr; }, 30000))
            << "confirming changed nothing";
        EXPECT_TRUE(user.waitFor([] { return ProgramDriver::itemWithText("New scan") != nullptr; }, 30000));
        EXPECT_TRUE(user.waitForReply("StartNewScan", "OK")) << "no new scan after confirming";
        EXPECT_TRUE(user.waitForReply("IsSensorRunning", "YES")) << "the confirmed camera does not run";
        EXPECT_EQ(user.automation("CancelMapping"), "OK");
        EXPECT_TRUE(user.waitFor([] { return ProgramDriver::itemNamed("newScanTile") != nullptr; }, 60000));
    });
    QSettings settings(QString::fromStdString(shelltest::homeFolder()) + "/.config/Halvane/Orbex.conf",
                       QSettings::IniFormat);
    EXPECT_NE(settings.value("SensorSettings/Primary3DSensor").toString(), "1^1") << "the choice was not stored";
}

// A save killed half-way left its temporary file in the data folder, and the
// recent list still names a scan that was deleted since: after the start the
// temporary is gone (another process's live one stays) and the recent list
// holds only the scan that is still there.
TEST_F(GalleryInTheWindow, TemporariesOfKilledSavesAndDeletedRecentScansAreGone)
{
    const QString data = QString::fromStdString(shelltest::homeFolder()) + "/Documents/Orbex/Data/";
    const QString kept = data + "kept.hv";
    const QString killed = data + "kept.hv.saving-" + QString::number(endedProcess()) + "-0";
    const QString live = data + "kept.hv.saving-" + QString::number(getppid()) + "-0";
    shelltest::writeFile(kept, "not really a scan");
    shelltest::writeFile(killed, "half a scan");
    shelltest::writeFile(live, "being written");
    {
        QSettings settings(QString::fromStdString(shelltest::homeFolder()) + "/.config/Halvane/Orbex.conf",
                           QSettings::IniFormat);
        settings.setValue("fileListRaw", QString::fromUtf8(QJsonDocument(QJsonArray{data + "deleted.hv", kept}).toJson()));
    }

    QString recent;
    programtest::runProgram({"-log2"}, [&](ProgramDriver& user) {
        ASSERT_TRUE(user.waitForLogLine("Displaying Gallery"));
        EXPECT_TRUE(user.waitFor([&] {
            const QObject* mainData = ProgramDriver::window()->property("mainData").value<QObject*>();
            const QObject* list = mainData != nullptr ? mainData->property("recentFiles").value<QObject*>() : nullptr;
            recent = list != nullptr ? list->property("fileListRaw").toString() : QString();
            return !recent.isEmpty() && !recent.contains("deleted.hv");
        }, 15000)) << recent.toStdString();
    });
    EXPECT_FALSE(QFile::exists(killed));
    EXPECT_TRUE(QFile::exists(live));
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_EQ(QJsonDocument::fromJson(recent.toUtf8()).array(), QJsonArray{kept}) << recent.toStdString();
}

// A run was killed after it had saved a new scan automatically but before
// the scan's copy into the data folder was in place: the next start asks
// about that scan by its name, and Yes restores it into the gallery. A scan
// whose copy did finish is not asked about.
TEST_F(GalleryInTheWindow, ANewScanThatAKillKeptFromTheGalleryIsOfferedBackAtTheNextStart)
{
    const QString home = QString::fromStdString(shelltest::homeFolder());
    const QString data = home + "/Documents/Orbex/Data/";
    const QString autosave = home + "/Documents/Orbex/Autosave/";
    const QString lost = "2020_01_02__03_04_05.hv";
    const QString copied = "2020_01_02__03_09_00.hv";
    shelltest::writeFile(autosave + "2020_01_02__03_04_05_raw.hv", "the scan's bytes");
    shelltest::writeFile(autosave + "2020_01_02__03_04_05_raw.hv.copying", (data + lost).toUtf8());
    shelltest::writeFile(autosave + "2020_01_02__03_09_00_raw.hv", "a scan that reached the gallery");
    shelltest::writeFile(autosave + "2020_01_02__03_09_00_raw.hv.copying", (data + copied).toUtf8());
    shelltest::writeFile(data + copied, "a scan that reached the gallery");

    QString asked;
    programtest::runProgram({"-log2"}, [&](ProgramDriver& user) {
        ASSERT_TRUE(user.waitFor([&] {
            QQuickItem* dialog = ProgramDriver::itemNamed("restoreScanDialog");
            asked = dialog != nullptr ? dialog->property("contentText").toString() : QString();
            return dialog != nullptr;
        }, 60000)) << "no question about the scan";
        user.screenshot("restore-scan-question");
        ASSERT_TRUE(user.click([] { return ProgramDriver::itemWithText("Yes"); }));
        EXPECT_TRUE(user.waitForLogLine("Restored the scan " + (data + lost).toStdString()));
        EXPECT_TRUE(user.waitFor([] { return ProgramDriver::itemNamed("restoreScanDialog") == nullptr; }, 10000))
            << "asked again";
    });
    EXPECT_NE(asked.indexOf(lost), -1) << asked.toStdString();
    EXPECT_EQ(asked.indexOf(copied), -1) << asked.toStdString();
    QFile restored(data + lost);
    ASSERT_TRUE(restored.open(QIODevice::ReadOnly));
    EXPECT_EQ(restored.readAll(), QByteArray("the scan's bytes"));
    EXPECT_FALSE(QFile::exists(autosave + "2020_01_02__03_04_05_raw.hv.copying"));
    EXPECT_FALSE(QFile::exists(autosave + "2020_01_02__03_09_00_raw.hv.copying"));
    EXPECT_TRUE(QFile::exists(autosave + "2020_01_02__03_04_05_raw.hv")) << "the automatic save stays";
}

// The first start shows the licence page; while the user reads it nothing on
// the window moves, so the window is not drawn again (the start-up splash
// behind it once kept spinning, which redrew the whole window at the display's
// rate). Agreeing leads to the gallery and is kept in the settings.
TEST_F(GalleryInTheWindow, TheLicencePageIsDrawnOnceAndAgreeingLeadsToTheGallery)
{
    std::atomic<int> frames{0};
    QMetaObject::Connection counting;
    programtest::runProgram({"-log2"}, [&](ProgramDriver& user) {
        const auto licencePage = [] {
            return ProgramDriver::itemWhere([](QQuickItem* item) {
                return item->property("dialogKind").toString() == "eula" && item->property("textLoaded").toBool();
            });
        };
        ASSERT_TRUE(user.waitFor([&] { return licencePage() != nullptr; }, 60000)) << "no licence page";
        user.onGui([&] {
            counting = QObject::connect(ProgramDriver::window(), &QQuickWindow::frameSwapped, ProgramDriver::window(),
                                        [&frames] { ++frames; }, Qt::DirectConnection);
        });
        // The page's own fade-ins end first, however long a busy machine
        // takes over them: a second without a frame.
        int seen = -1;
        QElapsedTimer sinceLastFrame;
        ASSERT_TRUE(user.waitFor(
            [&] {
                if (frames.load() != seen) {
                    seen = frames.load();
                    sinceLastFrame.start();
                }
                return sinceLastFrame.elapsed() >= 1000;
            },
            60000))
            << "the licence page never stops drawing";
        const int before = frames.load();
        QThread::msleep(2000);  // the span the page is watched over
        user.onGui([&] { QObject::disconnect(counting); });
        EXPECT_LE(frames.load() - before, 3) << "frames drawn in 2 s on a still licence page";

        ASSERT_TRUE(user.click([] { return ProgramDriver::itemWithText("I agree to the terms of the EULA"); }));
        EXPECT_TRUE(user.waitFor([] { return ProgramDriver::itemNamed("galleryPage") != nullptr; }, 30000))
            << "no gallery after agreeing";
        EXPECT_TRUE(user.waitFor([&] { return licencePage() == nullptr; }, 5000)) << "the licence page stays";
    }, programtest::Licence::NotYetAccepted);
    QSettings settings(QString::fromStdString(shelltest::homeFolder()) + "/.config/Halvane/Orbex.conf",
                       QSettings::IniFormat);
    EXPECT_TRUE(settings.value("haveAcceptedEula").toBool());
}

// File / "Open File / Folder" in the in-app dialog, started in the folder
// last opened, with that folder chosen: the gallery lists the scans there,
// and File / "Go home" brings back the data folder's list.
TEST_F(GalleryInTheWindow, OpenFileOrFolderListsAChosenFolderAndGoHomeReturns)
{
    testsupport::TempDir elsewhere;
    for (const char* name : {"north", "south"})
        filestest::writeScanFile(QString::fromStdString(elsewhere.file(std::string(name) + ".hv")),
                                 filestest::metaWithCaption(name));
    const QString folder = QString::fromStdString(elsewhere.path());
    {
        QSettings settings(QString::fromStdString(shelltest::homeFolder()) + "/.config/Halvane/Orbex.conf",
                           QSettings::IniFormat);
        settings.setValue("lastOpenedFolder", folder);
        settings.setValue("isUsingNativeFileDialog", false);
    }
    QString title;
    int listedThere = -1;
    bool homeAgain = false;
    programtest::runProgram({"-log2"}, [&](ProgramDriver& user) {
        ASSERT_TRUE(user.waitForLogLine("Displaying Gallery"));
        QObject* fileList = nullptr;
        user.onGui([&] {
            fileList = qmlEngine(ProgramDriver::window())->rootContext()->contextProperty("fileList").value<QObject*>();
        });
        ASSERT_NE(fileList, nullptr);
        EXPECT_TRUE(user.waitFor([&] { return fileList->property("isAtHome").toBool(); }));
        ASSERT_TRUE(user.click([] { return ProgramDriver::itemNamed("fileMenuIcon"); }));
        ASSERT_TRUE(user.click([] { return ProgramDriver::itemWithText("Open File / Folder"); }));
        ASSERT_TRUE(user.waitFor([&] {
            QQuickItem* dialog = ProgramDriver::itemNamed("inAppFileDialog");
            title = dialog != nullptr ? dialog->property("title").toString() : QString();
            return dialog != nullptr;
        }));
        ASSERT_TRUE(user.click([] { return ProgramDriver::itemNamed("okayButton"); }));
        EXPECT_TRUE(user.waitFor([&] {
            listedThere = fileList->property("numElements").toInt();
            return !fileList->property("isAtHome").toBool() && listedThere == 2;
        }));
        user.screenshot("gallery-of-a-chosen-folder");
        ASSERT_TRUE(user.click([] { return ProgramDriver::itemNamed("fileMenuIcon"); }));
        ASSERT_TRUE(user.click([] { return ProgramDriver::itemNamed("goHomeEntry"); }));
        homeAgain = user.waitFor([&] { return fileList->property("isAtHome").toBool(); });
    });
    EXPECT_EQ(title.toStdString(), "Open existing HV File or Folder");
    EXPECT_EQ(listedThere, 2);
    EXPECT_TRUE(homeAgain);
    QSettings settings(QString::fromStdString(shelltest::homeFolder()) + "/.config/Halvane/Orbex.conf", QSettings::IniFormat);
    EXPECT_TRUE(settings.value("lastOpenedFolder").toString().contains("/Documents/Orbex/Data"))
        << settings.value("lastOpenedFolder").toString().toStdString();
}

// File / "Archive" on two selected scans, the suggested name taken in the
// in-app dialog: the zip is written and the gallery says where, as the
// exports do.
TEST_F(GalleryInTheWindow, ArchivingTheSelectedScansSaysWhereTheZipWent)
{
    const QString data = QString::fromStdString(shelltest::homeFolder()) + "/Documents/Orbex/Data";
    ASSERT_TRUE(QDir().mkpath(data));
    for (const char* name : {"east", "west"})
        filestest::writeScanFile(data + "/" + name + ".hv", filestest::metaWithCaption(name));
    {
        QSettings settings(QString::fromStdString(shelltest::homeFolder()) + "/.config/Halvane/Orbex.conf",
                           QSettings::IniFormat);
        settings.setValue("lastOpenedFolder", data);
        settings.setValue("isUsingNativeFileDialog", false);
    }
    QString title, told;
    programtest::runProgram({"-log2"}, [&](ProgramDriver& user) {
        ASSERT_TRUE(user.waitForLogLine("Gallery allows user interaction."));
        // A tile is chosen by holding it, the next one by a click.
        const auto tileOf = [](const char* name) {
            return [name] {
                return ProgramDriver::itemWhere([name](QQuickItem* item) {
                    return item->objectName() == QLatin1String("tileText")
                           && item->property("text").toString() == QLatin1String(name) + ".hv";
                });
            };
        };
        QPointF east;
        // Both tiles are laid out before the user reaches for one.
        ASSERT_TRUE(user.waitFor([&] { return tileOf("east")() != nullptr && tileOf("west")() != nullptr; }))
            << "no tiles for the two scans";
        ASSERT_TRUE(user.waitFor([&] {
            QQuickItem* tile = tileOf("east")();
            if (tile != nullptr)
                east = ProgramDriver::centreInWindow(tile);
            return tile != nullptr;
        })) << "no tile for east.hv";
        ASSERT_TRUE(user.holdUntil(east, [] { return ProgramDriver::itemWithText("1 selected") != nullptr; }))
            << "holding a tile does not select it";
        ASSERT_TRUE(user.click(tileOf("west")));
        ASSERT_TRUE(user.waitFor([] { return ProgramDriver::itemWithText("2 selected") != nullptr; }, 20000))
            << "the two scans are not selected";
        ASSERT_TRUE(user.click([] { return ProgramDriver::itemNamed("fileMenuIcon"); }));
        ASSERT_TRUE(user.click([] { return ProgramDriver::itemNamed("archiveEntry"); }));
        ASSERT_TRUE(user.waitFor([&] {
            QQuickItem* dialog = ProgramDriver::itemNamed("inAppFileDialog");
            title = dialog != nullptr ? dialog->property("title").toString() : QString();
            return dialog != nullptr;
        })) << "no file dialog for the archive";
        ASSERT_TRUE(user.click([] { return ProgramDriver::itemNamed("okayButton"); }));
        EXPECT_TRUE(user.waitFor([&] {
            QObject* mainData = ProgramDriver::window()->property("mainData").value<QObject*>();
            QObject* handler = mainData->property("dialogHandler").value<QObject*>();
            QObject* dialog = handler->property("dialog").value<QObject*>();
            if (dialog == nullptr || dialog->property("title").toString() != QLatin1String("Archive finished"))
                return false;
            told = dialog->property("contentText").toString();
            return true;
        }, 60000)) << "the archive is written without a word";
        user.screenshot("gallery-archive-finished");
    });
    EXPECT_EQ(title.toStdString(), "Archive files to ZIP");
    const QString zip = data + "/Archive.zip";
    EXPECT_EQ(told.toStdString(), ("The scans were archived to:\n" + zip).toStdString());
    EXPECT_GT(QFileInfo(zip).size(), 0);
}

namespace {

// A copy of the default sequence without its motion data (a camera without
// a motion module, which boots for a second before it is listed), its frames
// linked where the file system allows.
void writeSequenceWithoutMotionData(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    const fs::path from(ORBEX_DEFAULT_SEQUENCE_DIR);
    fs::create_directories(folder);
    for (const char* file : {"rgb.txt", "depth.txt", "intrinsics.txt"})
        fs::copy_file(from / file, folder / file);
    for (const char* stream : {"rgb", "depth"}) {
        fs::create_directories(folder / stream);
        for (const fs::directory_entry& frame : fs::directory_iterator(from / stream)) {
            std::error_code linked;
            fs::create_hard_link(frame.path(), folder / stream / frame.path().filename(), linked);
            if (linked)
                fs::copy_file(frame.path(), folder / stream / frame.path().filename());
        }
    }
}

long linesWith(const std::vector<std::string>& log, const std::string& fragment)
{
    return std::count_if(log.begin(), log.end(),
                         [&](const std::string& line) { return line.find(fragment) != std::string::npos; });
}

} // namespace

// A scan asked for through the automation socket while no camera is listed:
// the scanning page says it cannot connect and why, and the socket answers
// "CamError"; once the camera is plugged in (the playback camera's sequence
// appears and the program lists the cameras again, as at start-up) the page
// takes it up by itself and records a scan. A second scan, from the new-scan
// tile, runs as well.
TEST_F(GalleryInTheWindow, AScanPageOpenedBeforeItsCameraIsListedTakesItUpOncePluggedIn)
{
    testsupport::TempDir dir;
    const std::string folder = dir.path() + "/plugged-in-later";
    setenv("ORBEX_PLAYBACK_SEQUENCE", folder.c_str(), 1);
    const std::string keyFrames = "HvTrackingItem: the scan has 3 key frames";
    programtest::runProgram({"-log2"}, [&](ProgramDriver& user) {
        const auto shownText = [](const QString& name) {
            QQuickItem* item = ProgramDriver::itemNamed(name);
            return item != nullptr ? item->property("text").toString() : QString();
        };
        ASSERT_TRUE(user.waitFor([&] { return shownText("newScanError").contains(QString::fromStdString(folder)); },
                                 60000))
            << "the gallery does not say why there is no camera";
        ASSERT_TRUE(user.waitForReply("StartNewScan", "OK"));
        QString reason;
        ASSERT_TRUE(user.waitFor([&] {
            reason = shownText("cameraFailedReason");
            return shownText("cameraFailedText") == "Cannot connect\nto camera" && !reason.isEmpty();
        }, 60000)) << "the page does not show the camera error";
        EXPECT_TRUE(reason.startsWith("The playback camera's sequence cannot be read:")) << reason.toStdString();
        EXPECT_TRUE(reason.contains(QString::fromStdString(folder))) << reason.toStdString();
        EXPECT_EQ(user.automation("StartMapping"), "CamError");
        EXPECT_EQ(user.automation("IsSensorRunning"), "NO");
        user.screenshot("scan-page-before-its-camera");

        writeSequenceWithoutMotionData(folder);
        user.onGui([] {
            const QList<HvApiItem*> api = ProgramDriver::window()->findChildren<HvApiItem*>();
            ASSERT_EQ(api.size(), 1);
            api.front()->rescanUSBPorts();
        });
        ASSERT_TRUE(user.waitForReply("IsSensorRunning", "YES", 120000)) << "the page did not take up the camera";
        EXPECT_TRUE(user.waitFor([] {
            return ProgramDriver::itemNamed("cameraFailedText") == nullptr &&
                   ProgramDriver::itemNamed("interactionBlock") == nullptr;
        }, 30000)) << "the camera error stayed";
        ASSERT_TRUE(user.click([] { return ProgramDriver::itemNamed("scanButton"); })) << "no scan button";
        EXPECT_TRUE(user.waitForReply("IsMapping", "YES"));
        ASSERT_TRUE(user.waitFor([&] { return linesWith(user.logTexts(), keyFrames) >= 1; }, 180000))
            << "no key frames from the camera taken up";
        user.screenshot("scan-page-camera-taken-up");
        EXPECT_EQ(user.automation("CancelMapping"), "OK");

        // The second scan, from the tile.
        ASSERT_TRUE(user.waitFor([] {
            QQuickItem* tile = ProgramDriver::itemNamed("newScanTile");
            return tile != nullptr && tile->property("ready").toBool();
        }, 60000)) << "the tile does not offer a new scan";
        ASSERT_TRUE(user.click([] { return ProgramDriver::itemNamed("newScanTile"); }));
        ASSERT_TRUE(user.waitForReply("IsSensorRunning", "YES", 120000));
        EXPECT_EQ(user.automation("StartMapping"), "OK");
        EXPECT_TRUE(user.waitFor([&] { return linesWith(user.logTexts(), keyFrames) >= 2; }, 180000))
            << "no key frames in the second scan";
        user.screenshot("scan-page-second-scan");
        EXPECT_EQ(user.automation("CancelMapping"), "OK");
        EXPECT_TRUE(user.waitFor([] { return ProgramDriver::itemNamed("newScanTile") != nullptr; }, 60000));
    });
    unsetenv("ORBEX_PLAYBACK_SEQUENCE");
}

// A click on the new-scan tile logs how much memory is free, in megabytes,
// before the scan page opens, so that the log of a scan that ran short of
// memory says what it started with.
TEST_F(GalleryInTheWindow, TheNewScanTileLogsTheFreeMemoryBeforeTheScanStarts)
{
    std::vector<std::string> log;
    programtest::runProgram({"-log2"}, [&](ProgramDriver& user) {
        ASSERT_TRUE(user.waitFor([] {
            QQuickItem* tile = ProgramDriver::itemNamed("newScanTile");
            return tile != nullptr && tile->property("ready").toBool();
        }, 60000)) << "the tile never offered a new scan";
        ASSERT_TRUE(user.click([] { return ProgramDriver::itemNamed("newScanTile"); }));
        ASSERT_TRUE(user.waitForLogLine("Starting New Scan: ")) << "the tile started no scan";
        EXPECT_TRUE(user.waitForReply("IsSensorRunning", "YES"));
        log = user.logTexts();
        EXPECT_EQ(user.automation("CancelMapping"), "OK");
        EXPECT_TRUE(user.waitFor([] { return ProgramDriver::itemNamed("newScanTile") != nullptr; }, 60000));
    });
    const auto lineOf = [&](const std::string& fragment) {
        return std::find_if(log.begin(), log.end(),
                            [&](const std::string& line) { return line.find(fragment) != std::string::npos; });
    };
    const std::string memoryLine = "Free system memory before the new scan: ";
    const auto memory = lineOf(memoryLine);
    ASSERT_NE(memory, log.end()) << "no free-memory line";
    EXPECT_LT(memory - log.begin(), lineOf("Starting New Scan: ") - log.begin()) << "logged after the scan started";
    const std::string figure = memory->substr(memory->find(memoryLine) + memoryLine.size());
    EXPECT_GT(std::atof(figure.c_str()), 0.0) << *memory;
    EXPECT_NE(figure.find(" MB"), std::string::npos) << *memory;
}
