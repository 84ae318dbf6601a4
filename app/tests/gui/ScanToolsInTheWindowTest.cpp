// The 3D page's editing tools as a user meets them: the program itself, a
// scan from the playback camera, and mouse input on its window; what is
// checked is what the user sees in the view, what the saved scan holds and
// what the log says.

#include <QDir>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <map>
#include <fstream>
#include <iostream>
#include <memory>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "app/tests/gui/ProgramSession.h"
#include "app/tests/gui/SavedScan.h"
#include "app/tests/gui/WindowInput.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/Display.h"
#include "testsupport/GlContext.h"
#include "tracking/engine/TarnOperator.h"

// Helpers in a namespace of their own: the test files of this folder are
// compiled together.
namespace scantools {

using programrun::countLines;
using programrun::logTexts;
using programrun::Session;
using programrun::WindowInput;

// The 3D page's menu bar at the window's full width (1920 pixels): its 26
// icons share the width, so icon i's centre lies at (i + 1/2) of a pitch.
constexpr double kIconPitch = 1920.0 / 26.34;
QPoint menuIcon(int i) { return QPoint(int((i + 0.5) * kIconPitch), 44); }
enum Icon { Save = 8, Crop = 12, Filter = 13, Design = 22 };
// The view below the bar.
constexpr int kViewTop = 120;

// Grid samples of the view between two fractions of its width that show
// something (brighter than the black background).
int litSamples(const QImage& shot, double from, double to)
{
    int lit = 0;
    for (int y = kViewTop + 40; y < shot.height() - 120; y += 12)
        for (int x = int(from * shot.width()); x < int(to * shot.width()); x += 12)
            lit += qGray(shot.pixel(x, y)) > 30 ? 1 : 0;
    return lit;
}

// The saved scan file of the session and its raw copy from the scan's end.
QString savedScan(const Session& session, const char* folder, const char* pattern)
{
    const QDir dir(session.path(QString("Documents/Orbex/") + folder));
    const QStringList files = dir.entryList({pattern}, QDir::Files);
    return files.isEmpty() ? QString() : dir.filePath(files.first());
}

class ScanToolsInTheWindow : public ::testing::Test {
public:
    // The window's size, read once the page shows the scan.
    int width = 0;
    int height = 0;

protected:
    void SetUp() override
    {
        testsupport::requireDisplay();
        shelltest::application();
    }

    // A scan shown on the 3D page, its window placed for the controls.
    void scan()
    {
        programrun::prepareScanSession(session_);
        orbex_ = programrun::scanToTheViewPage(session_, 6000);
        ASSERT_FALSE(HasFailure());
        input_ = std::make_unique<WindowInput>(orbex_->processId());
        // The full width of the display: the menu bar's icons keep their
        // width, and the controls below lie where the page lays them out.
        EXPECT_TRUE(input_->place(1920, 1040)) << "the window could not be placed";
        const QRect window = input_->geometry();
        width = window.width();
        height = window.height();
        ASSERT_GE(width, 1880) << "the window is narrower than the display";
        ASSERT_GE(height, 700);
    }
    void TearDown() override
    {
        // A failed test leaves the program running.
        if (orbex_ && orbex_->state() == QProcess::Running) {
            orbex_->kill();
            orbex_->waitForFinished(10000);
        }
    }
    bool click(QPoint p) { return input_->click(p.x(), p.y()); }
    // A click that a loaded machine's page can miss while it still lays
    // itself out: given again until the log holds one more line with
    // `logged`.
    bool clickUntilLogged(QPoint p, const std::string& logged)
    {
        const long before = countLines(logTexts(session_.logFile()), logged);
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!click(p))
                return false;
            if (waitForLog(logged, before + 1, 20000))
                return true;
        }
        return false;
    }
    // The end of the program's log, for a failure's message.
    std::string logTail() const { return programrun::logTail(session_); }
    bool waitForLog(const std::string& fragment, long count = 1, int timeoutMs = 60000)
    {
        return programrun::waitForCount(session_, fragment, count, timeoutMs);
    }
    void saveAndQuit()
    {
        const long saves = countLines(logTexts(session_.logFile()), "no longer has unsaved changes");
        ASSERT_TRUE(click(menuIcon(Save)));
        ASSERT_TRUE(waitForLog("no longer has unsaved changes", saves + 1)) << "the scan was not saved";
        EXPECT_EQ(programrun::terminate(*orbex_), 0);
    }
    void keepShot(const QImage& shot, const char* name)
    {
        QDir().mkpath(QStringLiteral(ORBEX_ARTEFACT_DIR));
        shot.save(QStringLiteral(ORBEX_ARTEFACT_DIR) + "/" + name + ".png");
    }

    shelltest::ChannelTestLock channelLock_;
    Session session_;
    std::unique_ptr<QProcess> orbex_;
    std::unique_ptr<WindowInput> input_;
};

} // namespace scantools

using scantools::ScanToolsInTheWindow;

// Crop: a kept rectangle over the left half, Apply, Done: the right half of
// the view is empty at once, and the saved scan holds fewer points. Filter:
// the slider at its top end, Apply: fewer still. Neither edit fails on the
// key frames' depth as the scan's end left it.
TEST_F(ScanToolsInTheWindow, CropAndFilterRemoveWhatTheySayFromTheViewAndTheSavedScan)
{
    ASSERT_NO_FATAL_FAILURE(scan());
    // The page is up before its view has drawn the scan on a loaded
    // machine: the first look is the one that shows it.
    QImage before;
    programrun::waitUntil(
        [&] {
            before = input_->grab();
            return scantools::litSamples(before, 0.55, 0.95) > 100;
        },
        60000);
    keepShot(before, "crop-before");
    ASSERT_GT(scantools::litSamples(before, 0.55, 0.95), 100) << "the scan does not fill the view's right half";

    ASSERT_TRUE(click(scantools::menuIcon(scantools::Crop)));
    ASSERT_TRUE(waitForLog("FrustumSelectionActiveChanged 1."));
    ASSERT_TRUE(input_->drag(5, scantools::kViewTop + 5, width / 2, height - 100));
    ASSERT_TRUE(waitForLog("changeSelectionMask: ", 2)) << "the rectangle did not reach the engine";
    ASSERT_TRUE(click(QPoint(width / 2 + 75, height - 46)));  // Apply
    ASSERT_TRUE(waitForLog("Cropping kept ")) << "the crop did not run" << logTail();
    ASSERT_TRUE(click(QPoint(width / 2 + 151, height - 46)));  // Done
    ASSERT_TRUE(waitForLog("FrustumSelectionActiveChanged 0."));
    // The view is drawn again once the cut half has gone from it.
    const int litBefore = scantools::litSamples(before, 0.55, 0.95);
    QImage cropped;
    programrun::waitUntil(
        [&] {
            cropped = input_->grab();
            return scantools::litSamples(cropped, 0.55, 0.95) < litBefore / 10;
        },
        60000);
    keepShot(cropped, "crop-after");
    EXPECT_LT(scantools::litSamples(cropped, 0.55, 0.95), scantools::litSamples(before, 0.55, 0.95) / 10)
        << "the view still shows the cut";
    EXPECT_GT(scantools::litSamples(cropped, 0.05, 0.45), 50) << "the kept half is gone too";

    ASSERT_TRUE(click(scantools::menuIcon(scantools::Filter)));
    ASSERT_TRUE(waitForLog("Quality threshold changed ("));
    // The slider a seventh of its way up, then Apply and Done beside it.
    ASSERT_TRUE(click(QPoint(width / 2 - 130, height - 64)));
    ASSERT_TRUE(waitForLog("Quality threshold changed (", 2));
    ASSERT_TRUE(click(QPoint(width / 2 + 67, height - 46)));
    ASSERT_TRUE(waitForLog("The quality filter kept ")) << "the filter did not run" << logTail();
    ASSERT_TRUE(click(QPoint(width / 2 + 143, height - 46)));
    ASSERT_NO_FATAL_FAILURE(saveAndQuit());

    const std::vector<std::string> log = programrun::logTexts(session_.logFile());
    EXPECT_EQ(programrun::countLines(log, "not a texture"), 0);
    EXPECT_EQ(programrun::countLines(log, "has no depth on the GPU"), 0);
    EXPECT_EQ(programrun::countLines(log, "Error in Shader"), 0) << "the redraws logged shader errors";

    testsupport::OffscreenGlContext context;
    ASSERT_TRUE(context.valid());
    const auto raw = programrun::readScanFile(scantools::savedScan(session_, "Autosave", "*_raw.hv"));
    const auto edited = programrun::readScanFile(scantools::savedScan(session_, "Data", "*.hv"));
    ASSERT_TRUE(raw && edited);
    const long all = programrun::depthSamples(*raw), kept = programrun::depthSamples(*edited);
    std::cout << "[ crop and filter ] " << kept << " of " << all << " depth samples kept" << std::endl;
    EXPECT_LT(kept, all * 3 / 4) << "the saved scan still holds what was cut";
    EXPECT_GT(kept, 0);
}

// A local design (a 2 m box in millimetres) opened from Design: the design
// pane beside the scan draws it, not one uniform colour.
TEST_F(ScanToolsInTheWindow, ALocalDesignIsDrawnInItsPane)
{
    const QString design = session_.path("Documents/Orbex/Data/Box.obj");
    QString box = "# ModelUnit: millimeter\n";
    for (int i = 0; i < 8; ++i)
        box += QString("v %1 %2 %3\n").arg(i & 1 ? 1000 : -1000).arg(i & 2 ? 1000 : -1000).arg(i & 4 ? 3000 : 1000);
    box += "f 1 2 4 3\nf 5 7 8 6\nf 1 5 6 2\nf 3 4 8 7\nf 1 3 7 5\nf 2 6 8 4\n";
    shelltest::writeFile(design, box.toUtf8());
    // The file dialog lists the folders first.
    QDir().mkpath(session_.path("Documents/Orbex/Data/ScreenShots"));
    ASSERT_NO_FATAL_FAILURE(scan());

    ASSERT_TRUE(clickUntilLogged(scantools::menuIcon(scantools::Design), "> Icon \"Design\" clicked."))
        << logTail();
    // Open local design file, given again while the menu still opens.
    ASSERT_TRUE(clickUntilLogged(QPoint(width / 2, (scantools::kViewTop + height) / 2 - 14),
                                 "\"Please select a design file to open\" shown."))
        << logTail();
    // Box.obj, below ".." and ScreenShots, then Okay: given again while the
    // dialog still lists the folder.
    const auto chooseBox = [&] {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!click(QPoint(288, 359)) || !click(QPoint(427, height - 134)))
                return false;
            if (waitForLog("DCH step 5", 1, 30000))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(chooseBox()) << "the design was not loaded" << logTail();
    // The pane: the right half of the view. Once drawn, its pixels differ
    // from its most common colour in a good part, and agree with it in
    // another.
    QImage shot;
    std::map<QRgb, int> colours;
    int samples = 0;
    int common = 0;
    const auto paneDrawn = [&] {
        shot = input_->grab();
        colours.clear();
        samples = 0;
        for (int y = scantools::kViewTop + 20; y < height - 20; y += 8)
            for (int x = width / 2 + 20; x < width - 20; x += 8, ++samples)
                ++colours[shot.pixel(x, y) & 0xF0F0F0];
        common = 0;
        for (const auto& [colour, count] : colours)
            common = std::max(common, count);
        return common < samples * 95 / 100 && common > samples / 20;
    };
    programrun::waitUntil(paneDrawn, 60000);
    keepShot(shot, "design-pane");
    std::cout << "[ design pane ] " << colours.size() << " colours, the most common in " << common << " of "
              << samples << " samples" << std::endl;
    EXPECT_LT(common, samples * 95 / 100) << "the design pane is one colour";
    EXPECT_GT(common, samples / 20) << "the design fills the whole pane: the camera is inside it";
    EXPECT_EQ(programrun::terminate(*orbex_), 0);
}
