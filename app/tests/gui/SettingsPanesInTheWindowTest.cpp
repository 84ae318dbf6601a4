// The settings panes as the program shows them: what the scene-size pane
// says about this machine's limit, read from the program's own host record,
// and every page opened without one of them missing a native object.

#include <QQuickItem>
#include <QString>

#include <QMetaObject>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramInProcess.h"
#include "ShellTestSupport.h"
#include "testsupport/Display.h"

namespace {

using programtest::ProgramDriver;

class SettingsPanesInTheWindow : public ::testing::Test {
protected:
    void SetUp() override { testsupport::requireDisplay(); }
    shelltest::ChannelTestLock channelLock_;
};

bool openSettingsPage(ProgramDriver& user, const QStringList& buttons)
{
    if (!user.click([] { return ProgramDriver::itemNamed("settingsIcon"); }))
        return false;
    for (const QString& button : buttons)
        if (!user.click([&] { return ProgramDriver::itemWithText(button); }))
            return false;
    return true;
}

void closeSettings(ProgramDriver& user)
{
    user.onGui([] {
        if (QQuickItem* pane = ProgramDriver::itemWhere([](QQuickItem* item) {
                return item->property("dialogKind").toString() == "settingsPane";
            }))
            QMetaObject::invokeMethod(pane, "closePane");
    });
}

} // namespace

// This desktop's host record allows 320 key frames a scene, which the pane
// shows as 80 million points of 640 x 480 frames.
TEST_F(SettingsPanesInTheWindow, SceneSizeShowsTheLimitOfThisMachine)
{
    QString shown;
    programtest::runProgram({"-log2"}, [&](ProgramDriver& user) {
        ASSERT_TRUE(user.waitForLogLine("Displaying Gallery"));
        ASSERT_TRUE(openSettingsPage(user, {"Advanced Settings", "Scene Size Settings"}));
        EXPECT_TRUE(user.waitFor([&] {
            QQuickItem* text = ProgramDriver::itemNamed("sceneSizeText");
            shown = text != nullptr ? text->property("text").toString() : QString();
            return text != nullptr;
        }));
        user.screenshot("scene-size-settings");
    });
    EXPECT_EQ(shown.toStdString(), "Scene Size Limit:\nAuto (up to 80 m points)");
}

// Each page of the settings, reached by its buttons: the log then holds no
// line of an object, dialog or list that the program could not make.
TEST_F(SettingsPanesInTheWindow, EveryPageOpensWithItsObjects)
{
    const std::vector<QStringList> pages = {
        {"Photos & Annotations"},
        {"Advanced Settings", "Scene Size Settings"},
        {"Advanced Settings", "CPU/GPU Settings"},
        {"Advanced Settings", "Special Applications"},
        {"Advanced Settings", "GNSS"},
        {"Units / More"},
        {"Help"},
        {"About", "OS Licenses"},
        {"Sensors / Cameras"},
    };
    std::vector<std::string> log;
    programtest::runProgram({"-log2"}, [&](ProgramDriver& user) {
        ASSERT_TRUE(user.waitForLogLine("Displaying Gallery"));
        for (const QStringList& page : pages) {
            EXPECT_TRUE(openSettingsPage(user, page)) << page.join(" / ").toStdString();
            closeSettings(user);
        }
        log = user.logTexts();
    });
    for (const std::string& line : log)
        for (const char* fallback : {"not available in this build", "not available yet", "Cannot create ",
                                     "could not be loaded"})
            EXPECT_EQ(line.find(fallback), std::string::npos) << line;
}
