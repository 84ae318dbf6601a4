// The 3D page's keyboard shortcuts in the program's window: a scan of the
// playback camera shown on the page, the keys pressed on the window.

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramInProcess.h"
#include "ShellTestSupport.h"
#include "testsupport/Display.h"

namespace keys3d {

using programtest::ProgramDriver;

class KeysOnThe3DPage : public ::testing::Test {
protected:
    void SetUp() override { testsupport::requireDisplay(); }
    shelltest::ChannelTestLock channelLock_;
};

long savesIn(const std::vector<std::string>& log)
{
    return std::count_if(log.begin(), log.end(),
                         [](const std::string& line) { return line.find("Save scene (") != std::string::npos; });
}

// Ctrl+S saves the scan shown, as the bar's Save does.
TEST_F(KeysOnThe3DPage, ControlSSavesTheScan)
{
    programtest::runProgram({"-log2"}, [&](ProgramDriver& user) {
        ASSERT_TRUE(user.scanAndShow(6000)) << "no scan of the playback camera was shown";
        // The scan's own save at its end first: its busy overlay and what
        // the page shows after it come and go before the key.
        ASSERT_TRUE(user.waitForLogLine(" no longer has unsaved changes.", 120000)) << "the scan was not saved";
        // Shortcuts act in the window that has the focus, once the page
        // that holds them is in it and takes them: a loaded machine shows
        // the scan before the page has laid itself out.
        user.onGui([] { ProgramDriver::window()->requestActivate(); });
        ASSERT_TRUE(user.waitFor(
            [] {
                QQuickWindow* window = ProgramDriver::window();
                const QObject* shortcut = window->findChild<QObject*>("saveShortcut");
                return QGuiApplication::focusWindow() == window && shortcut != nullptr &&
                       shortcut->property("enabled").toBool();
            },
            60000))
            << "the page never took Ctrl+S in the window with the focus";
        const long before = savesIn(user.logTexts());
        user.onGui([] { QTest::keyClick(ProgramDriver::window(), Qt::Key_S, Qt::ControlModifier); });
        const bool saved = user.waitFor([&] { return savesIn(user.logTexts()) > before; }, 30000);
        if (!saved)
            user.screenshot("ctrl-s-not-saved");
        EXPECT_TRUE(saved) << "Ctrl+S did not save; the log's end:\n" << [&] {
            const std::vector<std::string> log = user.logTexts();
            std::string tail;
            for (auto line = log.size() > 30 ? log.end() - 30 : log.begin(); line != log.end(); ++line)
                tail += *line + "\n";
            return tail;
        }();
    });
}

} // namespace keys3d
