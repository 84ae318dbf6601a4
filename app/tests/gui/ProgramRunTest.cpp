// Runs the program itself under the test display, with a home folder of its
// own, and reads back its enciphered log.

#include <cstring>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "app/tests/gui/ProgramSession.h"
#include "app/tests/gui/SavedScan.h"
#include "app/tests/gui/SequenceFrames.h"
#include "app/tests/gui/WindowInput.h"
#include "app/tests/gui/GnssMapOfASavedScan.h"
#include "testsupport/GlContext.h"
#include "testsupport/Sanitizers.h"
#include "core/GuardedValue.h"
#include "scene/Scene.h"
#include "tracking/engine/TarnOperator.h"
#include "geo/SceneGnssDataSet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <boost/make_shared.hpp>

#include "scene/Quince.h"
#include "scene/Scene.h"
#include "ui/measure/models/SceneMeasurementModel.h"
#include "scene/io/SceneSerialization.h"
#include "scene/annotations/SceneAnnotation.h"
#include "scene/annotations/SceneAnnotationSet.h"
#include "ui/annotations/models/AnnotationClassFieldsModel.h"
#include "ui/annotations/models/AnnotationClassListModel.h"
#include "ui/annotations/models/SceneAnnotationModel.h"

#include <QGuiApplication>
#include <QImage>
#include <QLocalSocket>
#include <QPixmap>
#include <QScreen>

#include <fstream>
#include <iostream>
#include "testsupport/Display.h"
#include "testsupport/LogReader.h"
#include "ui/files/FileListSortProxyModel.h"
#include "ui/files/HvFileListModel.h"
#include "ui/files/HvFileListModelImageProvider.h"
#include "ui/files/SceneUploaderQML.h"
#include "ui/files/ShareManager.h"
#include "ui/files/tests/FtpTestServer.h"
#include "ui/files/tests/ScriptedServer.h"

#include <QSignalSpy>

#include <QBuffer>
#include <QQuickWindow>

#include <cstring>

#include "scene/annotations/SceneAnnotation.h"
#include "scene/annotations/SceneAnnotationSet.h"
#include "ui/annotations/models/AnnotationImageSupport.h"
#include "ui/annotations/models/HvHiResShotImageProvider.h"
#include "ui/bridge/HvApiItem.h"
#include "ui/bridge/HvGeneralResources.h"
#include <QUrl>

using namespace programrun;

namespace {

// Samples of a grab's middle half of rows, between columns left and right,
// every 16th pixel each way, that are brighter than a black view.
int litSamples(const QImage& image, int left, int right)
{
    int lit = 0;
    for (int y = image.height() / 4; y < image.height() * 3 / 4; y += 16)
        for (int x = left; x < right; x += 16)
            lit += qGray(image.pixel(x, y)) > 40 ? 1 : 0;
    return lit;
}

// The texts in order, each found after the previous one.
void expectInOrder(const std::vector<std::string>& texts, const std::vector<std::string>& prefixes)
{
    auto at = texts.begin();
    for (const std::string& prefix : prefixes) {
        at = std::find_if(at, texts.end(), [&](const std::string& text) { return text.rfind(prefix, 0) == 0; });
        ASSERT_NE(at, texts.end()) << "missing, or out of order: " << prefix;
        ++at;
    }
}

class ProgramRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program needs the display; this process only starts it.
        testsupport::requireDisplay();
    }
    shelltest::ChannelTestLock channelLock_;
};

TEST_F(ProgramRunTest, StartsRunsAndShutsDownWithItsBanners)
{
    Session session;
    auto orbex = session.start({});
    ASSERT_TRUE(session.waitForLogLine("Log level ")) << "the program did not get through start-up";
    ASSERT_TRUE(session.waitForLogLine("API ready finished.", 60000)) << "the engine did not start";
    EXPECT_EQ(terminate(*orbex), 0);

    const std::vector<std::string> texts = logTexts(session.logFile());
    // The log's cipher stream starts before the file opens (the host line is
    // written earlier), so a reader starting at the file's first byte loses up
    // to 16 bytes of the first record, which may even decipher to a line feed:
    // only the tail of the first banner is looked for, in the first two lines.
    ASSERT_GE(texts.size(), 2u);
    const std::string dashes(30, '-');
    EXPECT_TRUE(texts[0].find(dashes) != std::string::npos || texts[1].find(dashes) != std::string::npos)
        << texts[0] << "\n" << texts[1];
    expectInOrder(texts, {
                             "----------- ORBEX STARTED -----------",
                             "System: ",
                             "Time: ",
                             "Save state disabled.",
                             "Version: Orbex 4.1.10 (",
                             "Branding: Halvane Orbex",
                             "Log level 4/2",
                             "SafeGuiApplication::onAboutToQuit.",
                             // The engine context goes before the line, the
                             // interface's objects after it.
                             "Engine context shut down.",
                             "----------- ORBEX SHUT DOWN -----------",
                             "Tlog shutting down.",
                         });
    EXPECT_EQ(texts.back(), "Tlog shutting down.");
    EXPECT_TRUE(QDir(session.path("Documents/Orbex/Calibrations")).exists());
}

TEST_F(ProgramRunTest, LevelZeroStillWritesItsLevelLineAndNothingAfter)
{
    Session session;
    auto orbex = session.start({"-log0"});
    ASSERT_TRUE(session.waitForLogLine("Log level "));
    // Past its start-up, which would have logged, once it serves requests.
    ASSERT_TRUE(waitForReply(session.runtimeFolder() + "/orbex-api-5511", "Alive", "OK", 60000));
    EXPECT_EQ(terminate(*orbex), 0);

    const std::vector<std::string> texts = logTexts(session.logFile());
    expectInOrder(texts, {"----------- ORBEX STARTED -----------", "Branding: Halvane Orbex", "Log level 0/2"});
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "Log level 0/2");
    EXPECT_EQ(texts.back(), "Tlog shutting down.");
}

// Second starts in one session: each raises the running window; a scan file
// named (here relative to the second start's own folder) reaches the running
// instance, which says that it cannot open it yet; a start whose request was
// wholly served exits with 0, one with arguments it could not hand over
// with 1.
TEST_F(ProgramRunTest, SecondStartHandsItsScanToTheFirstAndExits)
{
    Session session;
    const QString scan = session.path(QString::fromUtf8("Räume/office.HV"));
    shelltest::writeFile(scan);
    QString longFolder = session.path("deep");
    while (longFolder.size() < 1100)
        longFolder += "/" + QString(200, 'd');
    const QString tooLong = longFolder + "/far.hv";
    shelltest::writeFile(tooLong);

    auto first = session.start({"-log2"});
    ASSERT_TRUE(session.waitForLogLine("WindowsInterprocCommunication : Waiting for message."));
    auto raises = [&] {
        const std::vector<std::string> texts = logTexts(session.logFile());
        return std::count(texts.begin(), texts.end(), "Another start of Orbex asked for the window: raising it.");
    };

    auto second = session.start({QString::fromUtf8("office.HV")}, session.path(QString::fromUtf8("Räume")));
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitCode(), 0);
    // Status 0 means the running instance took the request; it raises its
    // window on its interface thread right after.
    EXPECT_TRUE(session.waitForLogLine("Another start of Orbex asked for the window: raising it."));
    EXPECT_TRUE(session.waitForLogLine("Emitting file load request (" + scan.toStdString() + ")."));
    EXPECT_TRUE(session.waitForLogLine("Cannot open handed-over scan file now: " + scan.toStdString()));

    auto plain = session.start({});
    ASSERT_TRUE(plain->waitForFinished(30000));
    EXPECT_EQ(plain->exitCode(), 0);

    auto third = session.start({tooLong});
    ASSERT_TRUE(third->waitForFinished(30000));
    EXPECT_EQ(third->exitCode(), 1);
    // Arguments that cannot be handed over: the window still comes forward.
    for (const QStringList& unused : {QStringList{session.path("absent.hv")}, QStringList{scan, scan}}) {
        auto start = session.start(unused);
        ASSERT_TRUE(start->waitForFinished(30000));
        EXPECT_EQ(start->exitCode(), 1) << unused.join(' ').toStdString();
    }
    // A later hand-over still arrives, and the over-long one never did.
    auto fourth = session.start({scan});
    ASSERT_TRUE(fourth->waitForFinished(30000));
    EXPECT_EQ(fourth->exitCode(), 0);
    QElapsedTimer timer;
    timer.start();
    auto handedOver = [&] {
        const std::vector<std::string> texts = logTexts(session.logFile());
        return std::count_if(texts.begin(), texts.end(), [](const std::string& text) {
            return text.rfind("WindowsInterprocCommunication : Emitting file load request (", 0) == 0;
        });
    };
    while (handedOver() < 2 && timer.elapsed() < 30000)
        QThread::msleep(50);
    EXPECT_EQ(handedOver(), 2);
    while (raises() < 6 && timer.elapsed() < 30000)
        QThread::msleep(50);
    EXPECT_EQ(raises(), 6) << "every second start raised the window";

    EXPECT_EQ(terminate(*first), 0);
    const std::vector<std::string> texts = logTexts(session.logFile());
    EXPECT_FALSE(containsLine(texts, "far.hv"));
    // Only the first instance wrote the log: the others stopped before opening it.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "----------- ORBEX STARTED -----------"), 1);
}

// A scan file named on the command line, or handed over while the program
// sits idle in the gallery, is opened; a file that is no scan says why, on
// the page and in the log, instead of looking like a good scan.
TEST_F(ProgramRunTest, ScansNamedAtStartOrHandedToTheIdleGalleryOpenAndSayWhyTheyCannotBeRead)
{
    for (const bool handedOver : {false, true}) {
        SCOPED_TRACE(handedOver ? "handed over" : "named at start");
        Session session;
        shelltest::writeFile(session.path(".config/Halvane/Orbex.conf"), "[General]\nhaveAcceptedEula=true\n");
        const QString garbage = session.path("x.hv");
        shelltest::writeFile(garbage, "just some text, no scan");
        auto first = session.start(handedOver ? QStringList{"-log2"} : QStringList{garbage});
        ASSERT_TRUE(session.waitForLogLine("API ready finished.", 60000));
        if (handedOver) {
            ASSERT_TRUE(session.waitForLogLine("Displaying Gallery: "));
            auto second = session.start({garbage});
            ASSERT_TRUE(second->waitForFinished(30000));
            EXPECT_EQ(second->exitCode(), 0);
        }
        EXPECT_TRUE(session.waitForLogLine("Displaying View3D: " + garbage.toStdString()));
        EXPECT_TRUE(session.waitForLogLine("The scan " + garbage.toStdString()
                                           + " could not be read: Given file stream is not a HV file."));
        EXPECT_EQ(terminate(*first), 0);
        EXPECT_FALSE(containsLine(logTexts(session.logFile()), "Cannot open handed-over scan file now"));
    }
}

} // namespace

namespace {

int keyFramesInLog(const std::vector<std::string>& texts)
{
    const std::string lead = "HvTrackingItem: scan finished with ";
    for (const std::string& text : texts)
        if (text.rfind(lead, 0) == 0)
            return std::stoi(text.substr(lead.size()));
    return -1;
}

// -1 when the file cannot be read.
int keyFramesInFile(const QString& path)
{
    int keyFrames = -1;
    withScanFile(path, [&](TarnOperator& engine) { keyFrames = engine.numQuinces(); });
    return keyFrames;
}

} // namespace

namespace {

// The resident size of a process in kilobytes; -1 when it cannot be read.
long residentKilobytes(qint64 pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// The 3D page's back button, relative to the program's window (its menu
// bar's first icon). The bar narrows its icons until all fit, so the point
// lies near the bar's left end, inside the first icon at any width it takes.
constexpr int kBackButtonX = 20;
constexpr int kBackButtonY = 40;

// Clicks the 3D page's back button, which logs its click ("> Icon ...").
// Under a sanitizer on a loaded machine a click now and then never reaches
// the icon, on a page that takes input (the press meets no item; the
// pointer rests on the icon). Once the interface has served every event
// queued before the automation's "Alive", a click the icon did not log was
// lost, not late: it is sent again, at most twice.
bool clickTheBackButton(const Session& session, qint64 pid, const QString& socketPath)
{
    const std::string clicked = "> Icon \"";
    const long before = countLines(logTexts(session.logFile()), clicked);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!WindowInput(pid).click(kBackButtonX, kBackButtonY) || !waitForReply(socketPath, "Alive", "OK", 60000))
            return false;
        if (waitForCount(session, clicked, before + 1, 5000))
            return true;
        std::cout << "[ back button ] the click did not reach the icon; clicking again" << std::endl;
    }
    return false;
}

} // namespace

// A first scan of a new user, driven through the interface as an outside
// program drives it: the gallery starts a new scan, the scanning page starts
// the playback camera (picked as the primary sensor), the scan runs and stops,
// the scene view's automatic save writes the raw copy and the scan file, and
// the file reads back with the scan's key frames.
TEST_F(ProgramRunTest, FirstScanWithThePlaybackCameraIsSaved)
{
    // For the screenshot and the GL context that reads the file back.
    shelltest::application();
    Session session;
    prepareScanSession(session);
    auto orbex = session.start({"-log2"});
    ASSERT_TRUE(session.waitForLogLine("API ready finished.", 60000));
    const QString socketPath = session.runtimeFolder() + "/orbex-api-5511";
    ASSERT_TRUE(waitForReply(socketPath, "Hello", "OK", 30000));
    EXPECT_TRUE(QFileInfo(socketPath).exists());

    ASSERT_TRUE(waitForReply(socketPath, "StartNewScan", "OK", 30000)) << "the gallery did not show";
    ASSERT_TRUE(waitForReply(socketPath, "IsSensorRunning", "YES", 60000)) << "the playback camera did not stream";
    EXPECT_EQ(askAutomation(socketPath, "StopMapping"), "BadState") << "idle: nothing to stop";
    EXPECT_EQ(askAutomation(socketPath, "StartMapping"), "OK");
    EXPECT_TRUE(waitForReply(socketPath, "IsMapping", "YES", 20000));
    EXPECT_EQ(askAutomation(socketPath, "StartMapping"), "BadState") << "already mapping";
    // Recorded until the scan has made its second key frame, however slowly
    // the machine runs.
    EXPECT_TRUE(waitForKeyFrames(session, 2)) << "the scan made no second key frame";

    // The page while scanning, kept for a look.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QString folder = QStringLiteral(ORBEX_ARTEFACT_DIR);
        QDir().mkpath(folder);
        // The live view fills the page: its centre shows the camera image
        // and the fused surface, not an empty black view.
        // The program's own window, raised over those of tests running
        // beside this one on the same display. The display has no
        // compositor: a window that another test raises in between covers
        // part of the grab, so a dark grab is taken again (a black view
        // stays black in every one).
        QImage shot;
        int lit = 0;
        for (int attempt = 0; attempt < 3 && lit <= 50; ++attempt) {
            const unsigned long window = WindowInput(orbex->processId()).raise();
            ASSERT_NE(window, 0u) << "no window of the program on the display";
            QThread::msleep(500);
            shot = screen->grabWindow(window).toImage();
            lit = litSamples(shot, shot.width() / 8, shot.width() / 2);
        }
        shot.save(folder + "/first-scan-window.png");
        EXPECT_GT(lit, 50) << "the live view is black";
    }
    EXPECT_EQ(askAutomation(socketPath, "IsMapping"), "YES");
    EXPECT_EQ(askAutomation(socketPath, "IsSensorRunning"), "YES");
    EXPECT_EQ(askAutomation(socketPath, "IsFileReady"), "NO");
    EXPECT_EQ(askAutomation(socketPath, "StopMapping"), "OK");
    ASSERT_TRUE(session.waitForLogLine("HvTrackingItem: scan finished with ", 60000));
    const std::vector<std::string> scanLog = logTexts(session.logFile());
    const int keyFrames = keyFramesInLog(scanLog);
    // The default sequence's room lies within the camera's depth range, so
    // the scan never lacks depth. The playback hands over every frame, so
    // tracking follows the camera however slowly the machine runs, and the
    // recording went on until the second key frame (about 30 frames in).
    const long losses = std::count(scanLog.begin(), scanLog.end(), std::string("Tracking lost."));
    EXPECT_GE(keyFrames, 2);
    EXPECT_EQ(losses, 0);
    EXPECT_FALSE(containsLine(scanLog, "Too little depth to map")) << "the scan lacked depth";
    std::cout << "[ first scan ] " << keyFrames << " key frames, " << losses << " tracking losses" << std::endl;
    // The scan-end GPU passes ran through: the key frames keep their fused
    // depth and weights, not what the live frames left in memory.
    for (const std::string& text : scanLog)
        EXPECT_EQ(text.find("Finishing the scan failed"), std::string::npos) << text;
    // The photo area showed the depth camera's 2D image beside the live view.
    EXPECT_TRUE(containsLine(scanLog, "Using HvFramePreviewItem"));

    // The automatic save: the raw copy, then the scan file in the data folder.
    const QString saved = waitForFirstSavedScan(session);
    ASSERT_FALSE(saved.isEmpty()) << "no scan file in the data folder";
    const QStringList raw = QDir(session.path("Documents/Orbex/Autosave")).entryList({"*_raw.hv"}, QDir::Files);
    ASSERT_EQ(raw.size(), 1);
    EXPECT_EQ(raw.first(), QFileInfo(saved).completeBaseName() + "_raw.hv");
    QThread::msleep(1000);
    EXPECT_EQ(keyFramesInFile(saved), keyFrames);

    // The 3D page shows the scan: its view drew a frame of it, and the page
    // tells no notice over it.
    EXPECT_TRUE(session.waitForLogLine("The scan is shown.", 60000)) << "the 3D view drew no frame of the scan";
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // As on the scanning page: a window another test raises in between
        // covers the grab (no compositor), so a dark grab is taken again,
        // while a page that shows no scan stays dark in every one.
        QImage shot;
        int lit = 0;
        for (int attempt = 0; attempt < 3 && lit <= 50; ++attempt) {
            const unsigned long window = WindowInput(orbex->processId()).raise();
            ASSERT_NE(window, 0u) << "no window of the program on the display";
            QThread::msleep(attempt == 0 ? 1500 : 500);
            shot = screen->grabWindow(window).toImage();
            lit = litSamples(shot, shot.width() / 4, shot.width() * 3 / 4);
        }
        shot.save(QStringLiteral(ORBEX_ARTEFACT_DIR) + "/first-scan-3d-page.png");
        EXPECT_GT(lit, 50) << "the 3D page shows no scan";
    }

    // The scanning page closed cleanly: every scratch buffer of its threads
    // went back, and the camera took the preset it was sent.
    {
        const std::vector<std::string> pageLog = logTexts(session.logFile());
        EXPECT_FALSE(containsLine(pageLog, "BufferStack dtor: Have unreturned buffers!"));
        EXPECT_FALSE(containsLine(pageLog, "Loading JSON configuration failed!"));
        EXPECT_TRUE(containsLine(pageLog, "Librealsense driver: Loaded JSON configuration."));
    }

    // The automation channel after the scan: the 3D page is no gallery.
    EXPECT_EQ(askAutomation(socketPath, "IsMapping"), "NO");
    EXPECT_EQ(askAutomation(socketPath, "StartNewScan"), "BadState");
    EXPECT_EQ(askAutomation(socketPath, "Alive"), "OK");
    EXPECT_EQ(askAutomation(socketPath, "StopMappingAndProcess\t/a.e57\t/c.txt\t1.0"), "BadArguments");
    EXPECT_EQ(askAutomation(socketPath, "Launch"), "UnknownCommand");
    EXPECT_EQ(terminate(*orbex), 0);
    EXPECT_TRUE(containsLine(logTexts(session.logFile()), "destroyAllSceneRenderers."))
        << "closing did not release the scene renderers";

    // The saved scan named at the next start: once the 3D view can be shown,
    // the 3D page opens on it, reads it from disk and shows it.
    auto reopened = session.start({saved});
    const std::string opening = "Displaying View3D: " + saved.toStdString();
    // Only what the new run wrote counts: the first run showed the same file.
    const auto linesOfTheReopenedPage = [&] {
        const std::vector<std::string> texts = logTexts(session.logFile());
        const std::string started = "----------- ORBEX STARTED -----------";
        const auto banner = std::find(texts.rbegin(), texts.rend(), started);
        // The log of the scanning run goes on, or a new log was begun.
        const bool scanRunInLog = containsLine(texts, "HvTrackingItem: scan finished with ");
        if (scanRunInLog && std::count(texts.begin(), texts.end(), started) < 2)
            return std::vector<std::string>();
        const std::vector<std::string> run(banner == texts.rend() ? texts.begin() : banner.base(), texts.end());
        const auto from = std::find_if(run.begin(), run.end(),
                                       [&](const std::string& text) { return text.find(opening) != std::string::npos; });
        return std::vector<std::string>(from, run.end());
    };
    QElapsedTimer reopenTimer;
    reopenTimer.start();
    while (!containsLine(linesOfTheReopenedPage(), "The scan is shown.") && reopenTimer.elapsed() < 90000)
        QThread::msleep(200);
    const std::vector<std::string> reopenLog = linesOfTheReopenedPage();
    EXPECT_TRUE(containsLine(reopenLog, "The scan is shown.")) << "the reopened scan was not drawn";
    EXPECT_FALSE(containsLine(reopenLog, "could not be read"));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The program's window, once it can be grabbed: a window that is
        // still being mapped grabs as an empty image.
        QImage shot;
        unsigned long window = 0;
        for (int attempt = 0; attempt < 50 && (shot.isNull() || shot.width() < 100); ++attempt) {
            QThread::msleep(200);
            window = WindowInput(reopened->processId()).raise();
            if (window != 0) {
                QThread::msleep(1500);
                shot = screen->grabWindow(window).toImage();
            }
        }
        ASSERT_NE(window, 0u) << "no window of the program on the display (the program is "
                              << (reopened->state() == QProcess::Running ? "running" : "gone") << ")";
        std::cout << "[ first scan ] reopened page grabbed at " << shot.width() << " x " << shot.height() << std::endl;
        // A window that another test raises in between covers part of the
        // grab (the display has no compositor): a dark grab is taken again,
        // while a page that does not show the scan stays dark in every one.
        int lit = litSamples(shot, shot.width() / 4, shot.width() * 3 / 4);
        for (int attempt = 0; attempt < 2 && lit <= 300; ++attempt) {
            QThread::msleep(1500);
            window = WindowInput(reopened->processId()).raise();
            if (window != 0) {
                QThread::msleep(500);
                shot = screen->grabWindow(window).toImage();
                lit = litSamples(shot, shot.width() / 4, shot.width() * 3 / 4);
            }
        }
        shot.save(QStringLiteral(ORBEX_ARTEFACT_DIR) + "/first-scan-reopened.png");
        // The page shows the scan over most of its middle, not a notice or
        // the loading indication.
        EXPECT_GT(lit, 300) << "the reopened scan is not shown";
        if (lit <= 300)
            for (const std::string& text : reopenLog)
                std::cout << "  reopened: " << text << std::endl;
    }
    EXPECT_EQ(terminate(*reopened), 0);
}

// The sorted z coordinates of a binary PLY export whose header has been
// read up to its first line (float coordinates first, as the exports write).
std::vector<float> plyDepths(QFile& ply)
{
    int recordSize = 0;
    int vertices = 0;
    for (QByteArray line = ply.readLine(); !line.isEmpty() && !line.startsWith("end_header"); line = ply.readLine()) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.size() == 3 && words[0] == "element" && words[1] == "vertex")
            vertices = words[2].toInt();
        else if (words.size() == 3 && words[0] == "property")
            recordSize += words[1] == "uchar" ? 1 : words[1] == "double" ? 8 : 4;
    }
    std::vector<float> depths;
    const QByteArray data = ply.readAll();
    for (int i = 0; i < vertices && (i + 1) * recordSize <= data.size(); ++i) {
        float z = 0.0f;
        std::memcpy(&z, data.constData() + i * recordSize + 8, sizeof z);
        depths.push_back(z);
    }
    std::sort(depths.begin(), depths.end());
    return depths;
}

// The automation's stop-and-process request without control targets: the
// capture stops, the scan is saved, optimised and written as PLY to the
// requested path, and the program keeps answering.
TEST_F(ProgramRunTest, StopMappingAndProcessWritesTheOptimisedScanAsPly)
{
    Session session;
    prepareScanSession(session);
    auto orbex = session.start({"-log2"});
    ASSERT_TRUE(session.waitForLogLine("API ready finished.", 60000));
    const QString socketPath = session.runtimeFolder() + "/orbex-api-5511";
    ASSERT_TRUE(waitForReply(socketPath, "StartNewScan", "OK", 30000));
    ASSERT_TRUE(waitForReply(socketPath, "IsSensorRunning", "YES", 60000));
    ASSERT_EQ(askAutomation(socketPath, "StartMapping"), "OK");
    ASSERT_TRUE(waitForReply(socketPath, "IsMapping", "YES", 20000));
    QThread::msleep(10000);

    const QString output = session.path("result");
    EXPECT_EQ(askAutomation(socketPath, "StopMappingAndProcess\t" + output.toUtf8() + "\tNoControl\t1.0\t0"), "OK");
    ASSERT_TRUE(waitForReply(socketPath, "IsFileReady", "OK", 240000)) << "no output file was committed";
    // A name without a format's suffix gets a PLY.
    const QString written = output + ".ply";
    ASSERT_TRUE(QFileInfo::exists(written));
    EXPECT_GT(QFileInfo(written).size(), 1000);
    QFile ply(written);
    ASSERT_TRUE(ply.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ply.readLine().startsWith("ply"));
    // In the global frame (no control targets: the first key frame's camera)
    // the room lies in front of the camera, within the sensor's range.
    const std::vector<float> depths = plyDepths(ply);
    ASSERT_GT(depths.size(), 1000u);
    const float median = depths[depths.size() / 2];
    EXPECT_GT(median, 300.0f);
    EXPECT_LT(median, 6000.0f);
    // The run went through the depth and colour stages before the file.
    EXPECT_TRUE(containsLine(logTexts(session.logFile()), "Post-processing: refining the depth of "));
    EXPECT_EQ(askAutomation(socketPath, "Alive"), "OK");
    EXPECT_EQ(terminate(*orbex), 0);
}

// A scan whose file cannot be written: the page tells the user the folder and
// the reason, and the log says the same; the scan stays unsaved (only the
// automatic raw copy exists). The scan's own name is taken by a folder
// (names follow the creation second, so every second of the next minutes is
// taken): root ignores permissions, so a folder in the way is what makes a
// write fail for real.
TEST_F(ProgramRunTest, AScanThatCannotBeSavedSaysWhereAndWhy)
{
    Session session;
    prepareScanSession(session);
    const QString dataFolder = session.path("Documents/Orbex/Data");
    const QDateTime now = QDateTime::currentDateTime();
    for (int second = -5; second < 300; ++second)
        QDir().mkpath(dataFolder + "/" + now.addSecs(second).toString("yyyy_MM_dd__HH_mm_ss") + ".hv");

    auto orbex = session.start({"-log2"});
    ASSERT_TRUE(session.waitForLogLine("API ready finished.", 60000));
    const QString socketPath = session.runtimeFolder() + "/orbex-api-5511";
    ASSERT_TRUE(waitForReply(socketPath, "StartNewScan", "OK", 30000));
    ASSERT_TRUE(waitForReply(socketPath, "IsSensorRunning", "YES", 60000));
    ASSERT_EQ(askAutomation(socketPath, "StartMapping"), "OK");
    QThread::msleep(3000);
    ASSERT_EQ(askAutomation(socketPath, "StopMapping"), "OK");

    const std::string where = "Folder: " + dataFolder.toStdString();
    ASSERT_TRUE(session.waitForLogLine("The scan could not be saved: Couldn't create scan file from autosave. " + where
                                           + " Reason: Is a directory",
                                       120000));
    EXPECT_TRUE(session.waitForLogLine("Saving the scan failed: Couldn't create scan file from autosave. " + where));
    EXPECT_EQ(QDir(session.path("Documents/Orbex/Autosave")).entryList({"*_raw.hv"}, QDir::Files).size(), 1);
    EXPECT_TRUE(QDir(dataFolder).entryList({"*.hv"}, QDir::Files).isEmpty());
    EXPECT_FALSE(containsLine(logTexts(session.logFile()), "no longer has unsaved changes"));
    EXPECT_EQ(terminate(*orbex), 0);
}

// Scans one after another as a user makes them: each is saved, the user goes
// back to the gallery, and the gallery holds no scan in memory: the scan's
// engine object is gone and the program does not grow with every scan.
TEST_F(ProgramRunTest, ScansInARowGiveTheirMemoryBackInTheGallery)
{
    shelltest::application();
    Session session;
    prepareScanSession(session);
    auto orbex = session.start({"-log2"});
    ASSERT_TRUE(session.waitForLogLine("API ready finished.", 60000));
    const QString socketPath = session.runtimeFolder() + "/orbex-api-5511";
    ASSERT_TRUE(waitForReply(socketPath, "Hello", "OK", 30000));

    const int scans = 5;
    std::vector<long> residentInGallery;
    for (int scan = 1; scan <= scans; ++scan) {
        SCOPED_TRACE("scan " + std::to_string(scan));
        ASSERT_TRUE(waitForReply(socketPath, "StartNewScan", "OK", 60000)) << "the gallery did not show";
        ASSERT_TRUE(waitForReply(socketPath, "IsSensorRunning", "YES", 60000));
        ASSERT_EQ(askAutomation(socketPath, "StartMapping"), "OK");
        ASSERT_TRUE(waitForReply(socketPath, "IsMapping", "YES", 20000));
        // A scan is saved once it has a key frame; a busy machine takes its time.
        ASSERT_TRUE(waitForKeyFrames(session, 1, scan));
        ASSERT_EQ(askAutomation(socketPath, "StopMapping"), "OK");
        ASSERT_TRUE(waitForCount(session, "HvTrackingItem: scan finished with ", scan, 60000));
        QElapsedTimer timer;
        timer.start();
        while (QDir(session.path("Documents/Orbex/Data")).entryList({"*.hv"}, QDir::Files).size() < scan &&
               timer.elapsed() < 120000)
            QThread::msleep(200);
        ASSERT_EQ(QDir(session.path("Documents/Orbex/Data")).entryList({"*.hv"}, QDir::Files).size(), scan);
        // The 3D page's back button, at the left of its menu bar, once the
        // page shows the scan and takes input.
        ASSERT_TRUE(waitForCount(session, "Displaying View3D: ", scan, 30000));
        ASSERT_TRUE(waitForTheShownScanToTakeInput(session, scan))
            << "the page was not shown, or stayed busy" << logTail(session);
        ASSERT_TRUE(clickTheBackButton(session, orbex->processId(), socketPath))
            << "no window of the program, no input through the display, or no click reached the icon"
            << logTail(session);
        ASSERT_TRUE(waitForCount(session, "Displaying Gallery: ", scan + 1, 30000))
            << "the click did not reach the page" << logTail(session);
        // The engine thread releases the scan once the page is gone.
        EXPECT_TRUE(waitForCount(session, "TarnOperator Dtor.", scan, 30000)) << "the gallery still holds the scan";
        QThread::msleep(3000);
        residentInGallery.push_back(residentKilobytes(orbex->processId()));
        std::cout << "[ scans in a row ] resident after scan " << scan << ": " << residentInGallery.back() / 1024
                  << " MB" << std::endl;
    }
    // Closing each scanning page left no scratch buffer out, and the missing
    // rotation-lock library was told once, not at every scan.
    const std::vector<std::string> texts = logTexts(session.logFile());
    EXPECT_EQ(countLines(texts, "BufferStack dtor: Have unreturned buffers!"), 0);
    EXPECT_EQ(countLines(texts, "Loading JSON configuration failed!"), 0);
    EXPECT_EQ(countLines(texts, "PivolineSupport: lockRotation not loaded."), 1);
    EXPECT_EQ(countLines(texts, "PivolineSupport: unlockRotation not loaded."), 1);
    ASSERT_GT(residentInGallery.front(), 0);
    // Scans that stayed in memory grew the program by some 80 MB each even
    // at these few seconds; so did their blocks scattered over many heaps,
    // and helper programs compiled anew for every scan.
    // A sanitizer's allocator holds freed blocks back in quarantine: the
    // resident size says nothing about what the program kept there.
    // Readings now and then lie some 60-110 MB above their neighbours, two
    // in a row at times (the allocator's arenas and the GL driver's caches
    // grow in steps, and give back later), while kept scans raise every
    // later reading by 80 MB a scan: the lowest of the last three readings
    // is compared with the first.
    if (!testsupport::kSanitizerAllocator) {
        const long lastReadings = *std::min_element(residentInGallery.end() - 3, residentInGallery.end());
        EXPECT_LE(lastReadings - residentInGallery.front(), 60 * 1024)
            << "memory kept by scans the gallery no longer holds";
    }
    EXPECT_EQ(terminate(*orbex), 0);
}

// Measuring on a scan that the program made from the playback camera: the
// saved file is read back, shown by a scene view item, and measured as the
// measurement bar does it, with picks in a key frame's view; a chess corner
// near the end pick moves the end onto the surface under the corner, and the
// export carries the distance between the two placed ends.
TEST_F(ProgramRunTest, MeasuringOnAScanFromThePlaybackCamera)
{
    shelltest::application();
    Session session;
    prepareScanSession(session);
    QString saved;
    ASSERT_NO_FATAL_FAILURE(scanAndQuit(session, saved, programgui::studioScan()));

    testsupport::OffscreenGlContext context;
    ASSERT_TRUE(context.valid());
    auto engine = boost::make_shared<TarnOperator>();
    std::ifstream in(saved.toLocal8Bit().toStdString(), std::ios::binary);
    ASSERT_TRUE(engine->loadScene(in, nullptr, nullptr, nullptr, nullptr, -1));
    HvSceneViewItem view;
    SceneMeasurementModel model;
    model.setSceneVI(&view);
    view.onFileLoaded(engine, SceneState{});
    view.setIsMeasuring(true);

    Scene& scene = engine->sceneModel();
    ASSERT_FALSE(scene.mQuinces.empty());
    Quince& keyFrame = *scene.mQuinces[0];
    const float w = keyFrame.mColor.size().x, h = keyFrame.mColor.size().y;
    const auto pickAt = [&](float x, float y, int pointIndex, bool moving) {
        TooN::Vector<3, float> p;
        if (!scene.unprojectQuincePixel(0, x, y, p))
            return false;
        model.onReceivedSamplePosition(Vector3(p[0], p[1], p[2]), Aff3d::Identity(), QPointF(x / w, y / h), 0,
                                       pointIndex, HvSceneViewItem::Measuring, moving);
        return true;
    };
    model.selectMeasurement(-1);
    model.addNewMeasurement();
    ASSERT_TRUE(pickAt(w * 0.3f, h * 0.5f, 0, false)) << "no depth under the start pick";
    ASSERT_TRUE(pickAt(w * 0.7f, h * 0.5f, 1, false)) << "no depth under the end pick";
    ASSERT_EQ(model.getSelectedMeasureMode(), SceneMeasurementModel::MeasurementComplete);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0), SceneMeasurementModel::CaptionRole).toString(), "Measurement 1");

    // A corner four pixels beside the end pick is offered and snapped to.
    keyFrame.chessCorners() = {ChessCorner(w * 0.7f + 4.0f, h * 0.5f, 1.0f, 0.0f, 0.0f, 0.0f, 1)};
    ASSERT_TRUE(pickAt(w * 0.7f, h * 0.5f, 1, true));
    ASSERT_EQ(model.measTargetChoiceChessCornerIndex(), 0);
    model.chooseMeasurementTarget(MeasurementTargetTypeQML::CHESSCORNER, 1);
    TooN::Vector<3, float> corner;
    ASSERT_TRUE(scene.unprojectQuincePixel(0, w * 0.7f + 4.0f, h * 0.5f, corner));
    EXPECT_EQ(model.getSelectedEndPoint(), QVector3D(corner[0], corner[1], corner[2]));

    const QString exported = session.path("measurements.json");
    ASSERT_TRUE(model.exportToFile(exported, 1.0, "millimetres"));
    QFile file(exported);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray records = QJsonDocument::fromJson(file.readAll()).array();
    ASSERT_EQ(records.size(), 1);
    const QVector3D start = model.getSelectedStartPoint(), end = model.getSelectedEndPoint();
    const double distance = records[0].toObject().value("Distance").toDouble();
    EXPECT_NEAR(distance, (end - start).length(), 1e-2);
    // Two points across the middle of a room's view lie some decimetres to
    // metres apart.
    EXPECT_GT(distance, 50.0);
    EXPECT_LT(distance, 10000.0);
}

namespace {

std::string nmeaSentence(const std::string& body)
{
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

// A GNSS receiver on a pseudo-terminal: it answers the test command and sends
// a date and a position fix five times a second, walking north.
class SimulatedReceiver {
public:
    SimulatedReceiver()
    {
        char name[128] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
            return;
        termios raw{};
        tcgetattr(slave_, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave_, TCSANOW, &raw);
        // A full queue while the program has the port closed drops a fix.
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        slaveName_ = QString::fromLocal8Bit(name);
        thread_ = std::thread([this] { run(); });
    }
    ~SimulatedReceiver()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        for (int fd : {master_, slave_})
            if (fd >= 0)
                ::close(fd);
    }
    QString slaveName() const { return slaveName_; }
    int testsAnswered() const { return answered_; }
    int fixesSent() const { return fixes_; }

private:
    void run()
    {
        std::string heard;
        auto nextFix = std::chrono::steady_clock::now();
        while (!stop_) {
            pollfd poll{master_, POLLIN, 0};
            if (::poll(&poll, 1, 20) > 0 && (poll.revents & POLLIN) != 0) {
                char buffer[256];
                const ssize_t n = ::read(master_, buffer, sizeof buffer);
                if (n > 0)
                    heard.append(buffer, static_cast<std::size_t>(n));
            }
            for (std::size_t at; (at = heard.find("$JT\r\n")) != std::string::npos;) {
                heard.erase(0, at + 5);
                send("$>JT,simulated\r\n");
                ++answered_;
            }
            if (std::chrono::steady_clock::now() >= nextFix) {
                sendFix();
                nextFix += std::chrono::milliseconds(200);
            }
        }
    }
    void sendFix()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const std::string time = now.toString("HHmmss.zzz").left(9).toStdString();
        const std::string date = now.toString("dd,MM,yyyy").toStdString();
        char latitude[32];
        std::snprintf(latitude, sizeof latitude, "%09.5f", 4807.0 + 0.001 * fixes_);
        send(nmeaSentence("GPZDA," + time + "," + date + ",00,00") +
             nmeaSentence("GPGGA," + time + "," + latitude + ",N,01131.000,E,4,12,0.7,545.4,M,46.9,M,,"));
        ++fixes_;
    }
    void send(const std::string& text) { (void)::write(master_, text.data(), text.size()); }

    int master_ = -1;
    int slave_ = -1;
    QString slaveName_;
    std::atomic<bool> stop_{false};
    std::atomic<int> answered_{0};
    std::atomic<int> fixes_{0};
    std::thread thread_;
};

std::vector<GnssData> gnssFixesInFile(const QString& path)
{
    std::vector<GnssData> fixes;
    withScanFile(path, [&](TarnOperator& engine) {
        fixes = GuardedValue<SceneGnssDataSet>::ReadAccess(engine.sceneModel().mShared.gnssFixes)->fixes;
    });
    return fixes;
}

} // namespace

// A user with a GNSS receiver on a serial port scans: the receiver chosen in
// the settings answers the test when the program starts and when the scanning
// page opens, its fixes arrive during the scan, and the saved scan holds them.
// Opened again, the 3D page's map draws them and its slider walks them.
TEST_F(ProgramRunTest, GnssFixesOfTheReceiverAreSavedWithTheScanAndShownOnItsMap)
{
    shelltest::application();
    SimulatedReceiver receiver;
    ASSERT_FALSE(receiver.slaveName().isEmpty()) << "no pseudo-terminal";
    Session session;
    prepareScanSession(session);
    session.setEnvironment("ORBEX_SERIAL_PORTS", receiver.slaveName());
    shelltest::writeFile(session.path(".config/Halvane/Orbex.conf"),
                         "[General]\nhaveAcceptedEula=true\ncomportSelected=" + receiver.slaveName().toUtf8() +
                             "\nbaudrateSelected=38400\n");
    auto orbex = session.start({"-log2"});
    ASSERT_TRUE(session.waitForLogLine("API ready finished.", 60000));
    const QString socketPath = session.runtimeFolder() + "/orbex-api-5511";
    ASSERT_TRUE(waitForReply(socketPath, "StartNewScan", "OK", 30000));
    ASSERT_TRUE(waitForReply(socketPath, "IsSensorRunning", "YES", 60000));
    EXPECT_EQ(askAutomation(socketPath, "StartMapping"), "OK");
    EXPECT_TRUE(waitForReply(socketPath, "IsMapping", "YES", 20000));
    QThread::msleep(6000);
    EXPECT_EQ(askAutomation(socketPath, "StopMapping"), "OK");
    ASSERT_TRUE(session.waitForLogLine("HvTrackingItem: scan finished with ", 60000));
    EXPECT_GE(receiver.testsAnswered(), 2) << "the start-up test and the scanning page's";

    const QString saved = waitForFirstSavedScan(session);
    ASSERT_FALSE(saved.isEmpty()) << "no scan file in the data folder";
    QThread::msleep(1000);
    const std::vector<GnssData> fixes = gnssFixesInFile(saved);
    // Six seconds at five fixes a second, less the frames a loaded machine
    // renders more slowly than the receiver sends.
    ASSERT_GE(fixes.size(), 5u) << receiver.fixesSent() << " fixes sent";
    for (const GnssData& fix : fixes) {
        EXPECT_EQ(fix.quality, 4);
        EXPECT_NEAR(fix.latitude, 48.1167, 0.01);
        EXPECT_TRUE(fix.getTimeNanoseconds().has_value()) << "dated by the receiver's date sentence";
    }
    EXPECT_LT(fixes.front().latitude, fixes.back().latitude) << "in the order they arrived";
    // The port stays open for the whole scan: the scanning page's connection
    // test must not close the port opened again after its answer.
    const std::int64_t span = *fixes.back().getTimeNanoseconds() - *fixes.front().getTimeNanoseconds();
    EXPECT_GE(span, 4000000000LL) << fixes.size() << " fixes over " << span / 1000000 << " ms of a 6 s scan";
    EXPECT_EQ(terminate(*orbex), 0);
    gnssmaptest::expectTrajectoryWalkableOnTheMap(saved, fixes, session.path("opened"));
}

namespace {

// Two scans of the synthetic room, made through the automation channel and
// the playback camera, as a user makes them one after the other; each time
// the back button returns to the gallery. The data folder afterwards.
QString scanTwiceAndReturnToTheGallery(Session& session, QProcess& orbex)
{
    const QString socketPath = session.runtimeFolder() + "/orbex-api-5511";
    EXPECT_TRUE(waitForReply(socketPath, "Hello", "OK", 30000));
    const QString dataFolder = session.path("Documents/Orbex/Data");
    for (int scan = 1; scan <= 2; ++scan) {
        SCOPED_TRACE("scan " + std::to_string(scan));
        EXPECT_TRUE(waitForReply(socketPath, "StartNewScan", "OK", 60000)) << "the gallery did not show";
        EXPECT_TRUE(waitForReply(socketPath, "IsSensorRunning", "YES", 60000));
        EXPECT_EQ(askAutomation(socketPath, "StartMapping"), "OK");
        EXPECT_TRUE(waitForReply(socketPath, "IsMapping", "YES", 20000));
        EXPECT_TRUE(waitForKeyFrames(session, 1, scan));
        EXPECT_EQ(askAutomation(socketPath, "StopMapping"), "OK");
        EXPECT_TRUE(waitForCount(session, "HvTrackingItem: scan finished with ", scan, 60000));
        QElapsedTimer timer;
        timer.start();
        while (QDir(dataFolder).entryList({"*.hv"}, QDir::Files).size() < scan && timer.elapsed() < 120000)
            QThread::msleep(200);
        EXPECT_TRUE(waitForCount(session, "Displaying View3D: ", scan, 30000));
        EXPECT_TRUE(waitForTheShownScanToTakeInput(session, scan))
            << "the page was not shown, or stayed busy" << logTail(session);
        EXPECT_TRUE(clickTheBackButton(session, orbex.processId(), socketPath)) << logTail(session);
        EXPECT_TRUE(waitForCount(session, "Displaying Gallery: ", scan + 1, 30000))
            << "the click did not reach the page" << logTail(session);
        // Names follow the creation second: the second scan gets a later one.
        QThread::msleep(1100);
    }
    return dataFolder;
}

// Lines of the fake desktop opener: every URL the program's side hands over.
QString installDesktopOpener(const QString& folder)
{
    QDir().mkpath(folder);
    const QString record = folder + "/opened.txt";
    shelltest::writeFile(folder + "/xdg-open", ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record + "'\n").toUtf8());
    QFile::setPermissions(folder + "/xdg-open", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", QFile::encodeName(folder) + ":" + qgetenv("PATH"));
    return record;
}

} // namespace

// The gallery end to end: two scans appear in the program's gallery, each
// with its picture (the engine hands the new scan's thumbnail over), and the
// gallery's list orders them newest first; both are zipped and shared as an
// e-mail draft, and the newer one goes to a laser scanner (a loopback command
// channel and a real FTP server).
TEST_F(ProgramRunTest, ScansReachTheGalleryAndAreZippedSharedAndUploaded)
{
    shelltest::application();
    Session session;
    prepareScanSession(session);
    auto orbex = session.start({"-log2"});
    ASSERT_TRUE(session.waitForLogLine("API ready finished.", 60000));
    const QString dataFolder = scanTwiceAndReturnToTheGallery(session, *orbex);
    ASSERT_FALSE(HasFailure());
    const std::vector<std::string> texts = logTexts(session.logFile());
    EXPECT_GE(std::count(texts.begin(), texts.end(), "HvFileListModel: Set last scan filename and thumbnail."), 2);
    EXPECT_TRUE(containsLine(texts, "HvFileListModel: Change directory (")) << "the gallery did not list its folder";
    // The gallery's first two tiles show pictures, not the empty page.
    QThread::msleep(2000);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const unsigned long window = WindowInput(orbex->processId()).raise();
        ASSERT_NE(window, 0u);
        QThread::msleep(500);
        const QImage shot = screen->grabWindow(window).toImage();
        shot.save(QStringLiteral(ORBEX_ARTEFACT_DIR) + "/gallery-two-scans.png");
        // The first two columns of the grid (below the new-scan tile's row).
        for (int tile = 0; tile < 2; ++tile) {
            int lit = 0;
            const int left = tile * shot.width() / 4;
            for (int y = shot.height() / 8; y < shot.height() * 7 / 10; y += 8)
                for (int x = left + shot.width() / 16; x < left + shot.width() / 5; x += 8)
                    lit += qGray(shot.pixel(x, y)) > 30 ? 1 : 0;
            EXPECT_GT(lit, 100) << "tile " << tile << " shows no picture";
        }
    }
    EXPECT_EQ(terminate(*orbex), 0);

    // The same list the gallery shows, read from the folder the program wrote.
    HvFileListModel list(nullptr, dataFolder);
    list.refresh();
    ASSERT_EQ(list.rowCount(), 2);
    FileListSortProxyModel newestFirst;
    newestFirst.setSourceModel(&list);
    newestFirst.sort(0, Qt::AscendingOrder);
    newestFirst.setSortBy(3);
    const QString newer = newestFirst.index(0, 0).data(HvFileListModel::SourceRole).toString();
    const QString older = newestFirst.index(1, 0).data(HvFileListModel::SourceRole).toString();
    EXPECT_GT(QFileInfo(newer).fileName(), QFileInfo(older).fileName()) << "newest first";
    HvFileListModelImageProvider thumbnails(&list, QImage(3, 3, QImage::Format_ARGB32));
    for (int row = 0; row < 2; ++row) {
        const QString id = list.data(list.index(row), HvFileListModel::ThumbnailIdRole).toString();
        EXPECT_GT(thumbnails.requestImage(id, nullptr, QSize()).width(), 3) << "row " << row << " has no thumbnail";
    }

    list.setSelected(0, true);
    list.setSelected(1, true);
    const QString archive = session.path("scans.zip");
    list.zipSelectedFiles(archive);
    list.waitForWorker();
    QStringList zipped = shelltest::archiveEntries(archive);
    zipped.sort();
    QStringList expected{QFileInfo(newer).fileName(), QFileInfo(older).fileName()};
    expected.sort();
    EXPECT_EQ(zipped, expected);

    const QString opened = installDesktopOpener(session.path("bin"));
    qputenv("TMPDIR", QFile::encodeName(session.path("tmp")));
    QDir().mkpath(session.path("tmp"));
    ShareManager share;
    EXPECT_EQ(share.sendEmail("HV_FILES", list.getAllSelectedFilesPathsStringList()), 1);
    // The opener's shell creates its record before it writes the line: the
    // draft is handed over once the line is complete.
    QByteArray handedOver;
    QElapsedTimer timer;
    timer.start();
    while (!handedOver.endsWith('\n') && timer.elapsed() < 10000) {
        QFile record(opened);
        if (record.open(QIODevice::ReadOnly))
            handedOver = record.readAll();
        if (!handedOver.endsWith('\n'))
            QThread::msleep(50);
    }
    ASSERT_TRUE(handedOver.endsWith('\n')) << "the draft was not handed to the desktop";
    QFile draft(QUrl(QString::fromUtf8(handedOver).trimmed()).toLocalFile());
    ASSERT_TRUE(draft.open(QIODevice::ReadOnly));
    const QByteArray draftText = draft.readAll();
    EXPECT_TRUE(draftText.contains("filename*=UTF-8''" + QFileInfo(newer).fileName().toUtf8()));
    EXPECT_TRUE(draftText.contains("filename*=UTF-8''" + QFileInfo(older).fileName().toUtf8()));

    const QString ftpRoot = session.path("ftp");
    QDir().mkpath(ftpRoot + "/Projects/Site1");
    filestest::FtpTestServer ftp(ftpRoot, "scanner", "s3cret-pw");
    ASSERT_GT(ftp.port(), 0) << "python3-pyftpdlib is needed (scripts/install-deps.sh)";
    filestest::ScriptedServer device({{true, {"<p><path>Projects/Site1</path><name>Site 1</name><uuid>{42}</uuid></p>"}},
                                      {true, {"<ret cmd=\"addscan\" err=\"0\" msg=\"ok\"/>"}}});
    SceneUploaderQML uploader;
    uploader.setAddress("127.0.0.1");
    uploader.setPort(device.port());
    uploader.setFtpPort(ftp.port());
    uploader.setUserName("scanner");
    uploader.setPassword("s3cret-pw");
    uploader.setFilePath(newer);
    QSignalSpy connected(&uploader, &SceneUploaderQML::finishedConnectingToProject);
    uploader.connectToCurrentProject();
    ASSERT_TRUE(connected.wait(15000));
    ASSERT_TRUE(connected.at(0).at(0).toBool());
    QSignalSpy uploaded(&uploader, &SceneUploaderQML::uploadFinished);
    uploader.executeUpload();
    ASSERT_TRUE(uploaded.wait(60000));
    QFile local(newer);
    QFile remote(ftpRoot + "/Projects/Site1/" + QFileInfo(newer).fileName());
    ASSERT_TRUE(local.open(QIODevice::ReadOnly));
    ASSERT_TRUE(remote.open(QIODevice::ReadOnly));
    EXPECT_EQ(remote.readAll(), local.readAll());
}

namespace {

// The annotations of a stored scan.
std::vector<std::shared_ptr<SceneAnnotation>> annotationsInScanFile(const QString& path)
{
    std::vector<std::shared_ptr<SceneAnnotation>> annotations;
    withScanFile(path, [&](TarnOperator& engine) {
        annotations = GuardedValue<SceneAnnotationSet>::ReadAccess(engine.sceneModel().mShared.annotations)->annotations;
    });
    return annotations;
}

} // namespace

// A new user scans the room with the playback camera, opens the scan, places
// a point and a photo annotation, fills in their fields and saves; the
// reopened scan holds both with every field as it was written.
TEST_F(ProgramRunTest, AnnotationsPlacedOnAScanFromThePlaybackCameraKeepTheirFields)
{
    shelltest::application();
    Session session;
    prepareScanSession(session);
    QString saved;
    ASSERT_NO_FATAL_FAILURE(scanAndQuit(session, saved, programgui::studioScan()));

    testsupport::OffscreenGlContext context;
    ASSERT_TRUE(context.valid());
    auto engine = boost::make_shared<TarnOperator>();
    {
        std::ifstream in(saved.toLocal8Bit().toStdString(), std::ios::binary);
        ASSERT_TRUE(engine->loadScene(in, nullptr, nullptr, nullptr, nullptr, -1));
    }
    HvSceneViewItem view;
    AnnotationClassListModel classes;
    AnnotationClassFieldsModel classFields;
    classFields.setAnnotationClassListModel(&classes);
    SceneAnnotationModel::setClassFieldsProvider([&] { return &classFields; });
    SceneAnnotationModel model;
    model.setSceneVI(&view);
    view.onFileLoaded(engine, SceneState{});

    // Picked where the first key frame sees the room, as a click does.
    Scene& scene = engine->sceneModel();
    ASSERT_FALSE(scene.mQuinces.empty());
    const Quince& keyFrame = *scene.mQuinces[0];
    const float w = keyFrame.mColor.size().x, h = keyFrame.mColor.size().y;
    TooN::Vector<3, float> onWall, onFloor;
    ASSERT_TRUE(scene.unprojectQuincePixel(0, w * 0.5f, h * 0.5f, onWall));
    ASSERT_TRUE(scene.unprojectQuincePixel(0, w * 0.3f, h * 0.6f, onFloor));

    const int point = model.addNewAnnotation("", QVector3D(onWall[0], onWall[1], onWall[2]), QPointF(0.5, 0.5), 0, 0,
                                             AnnotationType::Point);
    ASSERT_EQ(point, 0);
    model.setAnnotationCameraPose(point);
    model.setFieldValue(point, 0, QString::fromUtf8("Socket \xC3\xA9t\xC3\xA9"));
    model.setFieldValue(point, 1, QString("https://example.org/socket"));
    model.setFieldValue(point, 2, QString("Behind the door"));
    model.setFieldValue(point, 3, QVariantList{47.123456789, 8.5, 412.25, 4326});

    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(200, 120, 40));
    const QString photoPath = session.path("window.png");
    ASSERT_TRUE(picture.save(photoPath));
    QFile photoFile(photoPath);
    ASSERT_TRUE(photoFile.open(QIODevice::ReadOnly));
    const QByteArray photoBytes = photoFile.readAll();
    const int photo = model.addNewPhotoAnnotation("Window", QVector3D(onFloor[0], onFloor[1], onFloor[2]),
                                                  QPointF(0.3, 0.6), 0, 3, photoPath);
    ASSERT_EQ(photo, 1);
    model.setFieldValue(photo, 3, QString("North side"));
    ASSERT_TRUE(engine->isSceneModified());

    const QString annotated = session.path("annotated.hv");
    serializeScene(scene, nullptr, annotated.toStdString(), SerializeHv);
    SceneAnnotationModel::setClassFieldsProvider({});

    const auto reopened = annotationsInScanFile(annotated);
    ASSERT_EQ(reopened.size(), 2u);
    const SceneAnnotation& socket = *reopened[0];
    EXPECT_EQ(socket.kind(), SceneAnnotation::Point);
    EXPECT_EQ(socket.getCaption(), L"Socket \u00e9t\u00e9");
    EXPECT_EQ(socket.getWebLink(), "https://example.org/socket");
    EXPECT_EQ(socket.getDetails(), L"Behind the door");
    EXPECT_EQ(socket.getLatLong().latitude, 47.123456789);
    EXPECT_EQ(socket.getLatLong().altitude, 412.25);
    EXPECT_EQ(socket.getLatLong().epsgCode, 4326);
    EXPECT_EQ(socket.quinceUid, keyFrame.mUuid);
    EXPECT_EQ(socket.position()[0], onWall[0]);

    const SceneAnnotation& window = *reopened[1];
    EXPECT_EQ(window.kind(), SceneAnnotation::Photo);
    EXPECT_EQ(window.getCaption(), L"Window");
    EXPECT_EQ(window.getDetails(), L"North side");
    const AnnotationPhotoData& stored = window.mandatoryPhoto();
    EXPECT_EQ(stored.width, 64);
    EXPECT_EQ(stored.height, 48);
    EXPECT_EQ(stored.mimeType, "png");
    EXPECT_EQ(QByteArray(stored.imageData.data(), int(stored.imageData.size())), photoBytes);
}

#include <optional>

#include "drivers/playback/RgbdSequenceFolder.h"
#include "sensors/BasicCamera.h"
#include "scene/annotations/SceneAnnotation.h"
#include "scene/annotations/SceneAnnotationSet.h"
#include "ui/annotations/models/SceneAnnotationModel.h"
#include "ui/bridge/HvGeneralResources.h"
#include "ui/targets/HvQuincePointsManager.h"

namespace {

// Where the scene point falls in each key frame by the sequence's true camera
// poses, tied to the scene by key frame 0: (-1, -1) when behind the camera.
std::vector<TooN::Vector<2, double>> trueProjections(TarnOperator& engine, const TooN::Vector<3, double>& point)
{
    const playback::RgbdSequenceFolder sequence = playback::readRgbdSequence(ORBEX_DEFAULT_SEQUENCE_DIR);
    std::vector<CVD::Image<CVD::Rgb<unsigned char>>> colours;
    for (std::size_t f = 0; f < sequence.colourFrames.size(); ++f)
        colours.push_back(sequence.loadColour(f));
    // Key frames keep the colour camera's pose; the sequence's poses are the
    // depth camera's.
    const auto truePose = [&](const Quince& keyFrame) {
        const TooN::SE3<double> depthToWorld = sequence.groundTruth[sequenceFrameOf(colours, keyFrame)].cameraToWorld;
        return playback::toMillimetreSim3(depthToWorld * sequence.depthToColour.inverse());
    };
    std::vector<Quince*>& keyFrames = engine.sceneModel().mQuinces;
    const TooN::Vector<3, double> world = truePose(*keyFrames[0]) * (keyFrames[0]->mPose * point);
    std::vector<TooN::Vector<2, double>> projections;
    for (Quince* keyFrame : keyFrames) {
        const TooN::Vector<3, double> c = truePose(*keyFrame).inverse() * world;
        const BasicCamera& camera = *keyFrame->cameraForLevel(0);
        if (c[2] <= 0.0) {
            projections.push_back(TooN::makeVector(-1.0, -1.0));
            continue;
        }
        const TooN::Vector<2, double> uv = camera.projectDouble(TooN::makeVector(c[0] / c[2], c[1] / c[2]));
        projections.push_back(TooN::makeVector((uv[0] - 0.5) / camera.size.x, (uv[1] - 0.5) / camera.size.y));
    }
    return projections;
}

// The annotation lists of a freshly opened scan: (x, y) of id 0 per key frame.
struct ListedPoint {
    bool listed = false;
    float x = 0.0f, y = 0.0f;
};

std::vector<ListedPoint> listedPoints(HvQuincePointsManager& manager)
{
    std::vector<ListedPoint> points;
    for (int k = 0; k < manager.getAnnotationsModelCount(); ++k) {
        const QuincePointsModel* list = manager.getAnnotationsModel(k);
        const auto row = list->rowOfId(0);
        points.push_back(row ? ListedPoint{true, list->records()[*row].x, list->records()[*row].y} : ListedPoint{});
    }
    return points;
}

} // namespace

// A user scans the room with the playback camera, opens the scan and long-
// presses the middle of key frame 0 to place a point annotation at the scene
// point under the press. Every key frame that sees that point lists it within
// a pixel of where the sequence's true camera poses put it, and the saved and
// reopened scan lists it the same.
TEST_F(ProgramRunTest, APointPickedInAKeyFrameIsListedInEveryKeyFrameThatSeesIt)
{
    shelltest::application();
    Session session;
    prepareScanSession(session);
    // The playback camera moves on over several key frames.
    QString saved;
    ASSERT_NO_FATAL_FAILURE(scanKeyFramesAndQuit(session, saved, 5));

    // The scan opened as the 3D page opens it: the engine-thread resources
    // read it and announce it to the points manager.
    testsupport::OffscreenGlContext context;
    ASSERT_TRUE(context.valid());
    const QString data = session.path("opened/Data/");
    QDir().mkpath(data + "Shared");
    HvGeneralResources::setDataFolderProvider([data] { return data; });
    HvGeneralResources::setSharedDataFolderProvider([data] { return data + "Shared/"; });
    HvGeneralResources resources;
    HvQuincePointsManager manager;
    QObject::connect(&resources, &HvGeneralResources::newSceneLoaded, &manager, &HvQuincePointsManager::onNewSceneLoaded);
    resources.loadScene(saved, false);
    const boost::shared_ptr<TarnOperator> engine = resources.getOperatorForScene(QString()).lock();
    ASSERT_TRUE(engine);
    Scene& scene = engine->sceneModel();
    ASSERT_GT(scene.numQuinces(), 1u);
    ASSERT_EQ(manager.getAnnotationsModelCount(), int(scene.numQuinces()));

    // The long press in the middle of key frame 0 while annotating: the scene
    // view picks the scene point under it, and the annotation operations
    // place the new annotation there.
    HvSceneViewItem view;
    view.onFileLoaded(engine, SceneState{});
    view.setIsAnnotating(true);
    std::optional<TooN::Vector<3, float>> pickedAt;
    QObject::connect(&view, &HvSceneViewItem::haveSamplePosition, [&](Vector3 point, Aff3d, QPointF, int quince) {
        if (quince == 0)
            pickedAt = TooN::makeVector<float>(point.x(), point.y(), point.z());
    });
    ASSERT_TRUE(view.setAnnotationPoint2D(0.5f, 0.5f, 0)) << "no depth under the press";
    ASSERT_TRUE(pickedAt.has_value());
    const TooN::Vector<3, float> picked = *pickedAt;
    {
        GuardedValue<SceneAnnotationSet>::WriteAccess set(scene.mShared.annotations);
        auto annotation = std::make_shared<SceneAnnotation>(AnnotationPosition(picked));
        annotation->applyDefaultClass();
        set->annotations.push_back(annotation);
    }
    engine->setSceneModified(true);
    SceneAnnotationModel annotations;
    annotations.setSceneVI(&view);
    manager.setSceneAnnotationModel(&annotations);

    const std::vector<TooN::Vector<2, double>> truth =
        trueProjections(*engine, TooN::makeVector<double>(picked[0], picked[1], picked[2]));
    const std::vector<ListedPoint> listed = listedPoints(manager);
    int seenBy = 0;
    for (std::size_t k = 0; k < truth.size(); ++k) {
        const BasicCamera& camera = *scene.mQuinces[k]->cameraForLevel(0);
        const double marginX = 2.0 / camera.size.x, marginY = 2.0 / camera.size.y;
        const bool inside = truth[k][0] > marginX && truth[k][0] < 1 - marginX && truth[k][1] > marginY &&
                            truth[k][1] < 1 - marginY;
        const bool outside = truth[k][0] < -marginX || truth[k][0] > 1 + marginX || truth[k][1] < -marginY ||
                             truth[k][1] > 1 + marginY;
        SCOPED_TRACE(k);
        if (inside) {
            ++seenBy;
            ASSERT_TRUE(listed[k].listed);
            EXPECT_LE(std::abs(listed[k].x - truth[k][0]) * camera.size.x, 1.0);
            EXPECT_LE(std::abs(listed[k].y - truth[k][1]) * camera.size.y, 1.0);
        } else if (outside) {
            EXPECT_FALSE(listed[k].listed);
        }
    }
    EXPECT_GT(seenBy, 1);

    // Saved and reopened: the same entries in the same key frames.
    const QString copy = session.path("opened/with-annotation.hv");
    ASSERT_TRUE(resources.saveSceneAs(copy, OutputTransformGlobal));
    resources.loadScene(copy, true);
    const boost::shared_ptr<TarnOperator> reopened = resources.getOperatorForScene(QString()).lock();
    ASSERT_TRUE(reopened);
    ASSERT_NE(reopened.get(), engine.get());
    HvSceneViewItem reopenedView;
    reopenedView.onFileLoaded(reopened, SceneState{});
    SceneAnnotationModel reopenedAnnotations;
    reopenedAnnotations.setSceneVI(&reopenedView);
    manager.setSceneAnnotationModel(&reopenedAnnotations);
    const std::vector<ListedPoint> again = listedPoints(manager);
    ASSERT_EQ(again.size(), listed.size());
    for (std::size_t k = 0; k < listed.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(again[k].listed, listed[k].listed);
        EXPECT_NEAR(again[k].x, listed[k].x, 1e-4);
        EXPECT_NEAR(again[k].y, listed[k].y, 1e-4);
    }
}

namespace {

// A photo annotation as the annotation dialog leaves it: its caption and a
// JPEG in its photo field.
std::shared_ptr<SceneAnnotationPhoto> photoAnnotationOf(const QImage& picture, const AnnotationPosition& position)
{
    auto annotation = std::make_shared<SceneAnnotationPhoto>(position);
    annotation->applyDefaultClass();
    annotation->setCaption(L"Door, north side");
    auto field = std::make_shared<AnnotationFieldPhoto>();
    field->name = L"Photo";
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG");
    field->photo.setPhoto(jpeg.constData(), jpeg.size(), picture.width(), picture.height(), nullptr, 0, 0, 0, 0,
                          L"door.jpg", "jpg");
    annotation->fields().push_back(field);
    return annotation;
}

} // namespace

// A new user's way through the annotation exports: scan the room with the
// playback camera, open the scan, add a point and a photo annotation, export
// them as JSON and CSV and the scan's sensor frames with their pose list, and
// open the saved scan again.
TEST_F(ProgramRunTest, AnnotationsAndSensorFramesOfAScanAreExported)
{
    shelltest::application();
    Session session;
    prepareScanSession(session);
    QString saved;
    ASSERT_NO_FATAL_FAILURE(scanAndQuit(session, saved, programgui::studioScan()));

    testsupport::OffscreenGlContext context;
    ASSERT_TRUE(context.valid());
    QQuickWindow window;
    HvApiItem api;
    api.setParentItem(window.contentItem());
    HvGeneralResources* general = api.generalResources();
    ASSERT_NE(general, nullptr);
    auto* engine = new TarnOperator();
    {
        std::ifstream in(saved.toLocal8Bit().toStdString(), std::ios::binary);
        ASSERT_TRUE(engine->loadScene(in, nullptr, nullptr, nullptr, nullptr, -1));
    }
    Scene& scene = engine->sceneModel();
    scene.mName = saved.toStdString();
    ASSERT_GE(scene.numQuinces(), 1u);
    general->setOperator(engine);

    auto point = std::make_shared<SceneAnnotation>(AnnotationPosition(TooN::makeVector(10.f, 20.f, 1500.f)));
    point->applyDefaultClass();
    point->setCaption(L"=Valve 3");
    point->setLatLong(47.5, -122.25, 100.0, 4326);
    const CVD::Image<CVD::Rgb<unsigned char>>& colour = scene.mQuinces[0]->mColor;
    QImage picture(colour.size().x, colour.size().y, QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(picture.scanLine(y), colour.data() + static_cast<std::ptrdiff_t>(y) * colour.stride(),
                    static_cast<std::size_t>(picture.width()) * 3);
    auto photo = photoAnnotationOf(picture, AnnotationPosition(TooN::makeVector(0.f, 0.f, 1000.f)));
    {
        GuardedValue<SceneAnnotationSet>::WriteAccess set(scene.mShared.annotations);
        set->annotations = {point, photo};
    }

    ASSERT_TRUE(general->exportAnnotations(session.path("notes.json"), OutputTransformGlobal, 4, 1000.0, "m"));
    QFile json(session.path("notes.json"));
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    const QJsonArray records = QJsonDocument::fromJson(json.readAll()).array();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].toObject().value("Caption").toString(), "=Valve 3");
    EXPECT_EQ(records[0].toObject().value("Lat/Long").toString(),
              QString::fromUtf8("47°30'0.000\"N, 122°15'0.000\"W, 0.100 m; EPSG: 4326"));
    const QString photoFile = records[1].toObject().value("FileName").toString();
    EXPECT_EQ(QImage(session.path("notes/") + photoFile).size(), picture.size());
    ASSERT_TRUE(general->exportAnnotations(session.path("points.csv"), OutputTransformGlobal, 0, 1000.0, "m"));
    QFile csv(session.path("points.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(csv.readAll().contains("\n'=Valve 3,")) << "a caption that looks like a formula stays text";

    annotation_images::setRootItemProvider([&] { return &api; });
    HvHiResShotImageProvider provider;
    provider.onFileLoaded(general->getOperatorForScene(QString()), SceneState{});
    const QString frames = session.path("frames");
    ASSERT_TRUE(QDir().mkpath(frames));
    const int count = provider.getNumSensorFrames();
    ASSERT_EQ(count, static_cast<int>(scene.numQuinces()));
    ASSERT_TRUE(provider.saveImagePoseTextTo("file://" + frames, false, OutputTransformGlobal, 1.0, true));
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(provider.saveImageTo(i, "file://" + frames, false, true)) << i;
    annotation_images::setRootItemProvider({});
    const QString base = QFileInfo(saved).baseName();
    EXPECT_EQ(QDir(frames).entryList({"*.jpg"}, QDir::Files).size(), count);
    EXPECT_EQ(QImage(frames + "/" + base + "_SensorFrame_00000.jpg").size(), picture.size());
    QFile list(frames + "/" + base + "_SensorFrames.txt");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = list.readAll().split('\n');
    ASSERT_GE(lines.size(), count);
    for (int i = 0; i < count; ++i) {
        const QList<QByteArray> cells = lines[i].split(',');
        ASSERT_EQ(cells.size(), 2) << i;
        EXPECT_EQ(cells[0], (base + QString("_SensorFrame_%1.jpg").arg(i, 5, 10, QChar('0'))).toUtf8());
        const QList<QByteArray> numbers = cells[1].trimmed().split(' ');
        ASSERT_EQ(numbers.size(), 16) << i;
        // Each line gives the key frame's camera-to-scene pose.
        const TooN::SIM3<double> inverse = scene.mQuinces[static_cast<std::size_t>(i)]->mPose.inverse();
        const TooN::Matrix<3, 3, double> rotation = inverse.get_rotation().get_matrix() * inverse.get_scale();
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(numbers[4 * r + c].toDouble(), rotation[r][c], 1e-6) << i;
            EXPECT_NEAR(numbers[4 * r + 3].toDouble(), inverse.get_translation()[r], 1e-4) << i;
        }
    }

    // Saved and opened again, both annotations keep their fields.
    const QString annotated = session.path("annotated.hv");
    ASSERT_TRUE(general->saveSceneAs(nullptr, annotated, OutputTransformGlobal));
    TarnOperator reopened;
    std::ifstream in(annotated.toLocal8Bit().toStdString(), std::ios::binary);
    ASSERT_TRUE(reopened.loadScene(in, nullptr, nullptr, nullptr, nullptr, -1));
    GuardedValue<SceneAnnotationSet>::ReadAccess set(reopened.sceneModel().mShared.annotations);
    ASSERT_EQ(set->annotations.size(), 2u);
    EXPECT_EQ(set->annotations[0]->getCaption(), L"=Valve 3");
    EXPECT_DOUBLE_EQ(set->annotations[0]->getLatLong().latitude, 47.5);
    EXPECT_EQ(set->annotations[1]->type(), SceneAnnotation::Photo);
    const AnnotationPhotoData* reread = set->annotations[1]->photoData();
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->imageData, photo->photoData()->imageData);
    EXPECT_EQ(set->annotations[1]->getCaption(), L"Door, north side");
}
