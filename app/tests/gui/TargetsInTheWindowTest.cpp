// The 3D page's targets mode as a user meets it in the program's window: a
// scan of the playback camera, the wizard's dialogs and the file dialogs
// they open, driven by mouse input.

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include "ProgramInProcess.h"
#include "ShellTestSupport.h"
#include "testsupport/Display.h"

namespace {

using programtest::ProgramDriver;

class TargetsInTheWindow : public ::testing::Test {
protected:
    void SetUp() override { testsupport::requireDisplay(); }
    shelltest::ChannelTestLock channelLock_;
};

QQuickItem* targetsItem(const char* objectName)
{
    return ProgramDriver::itemNamed(QString::fromLatin1(objectName));
}

// A dialog's button with that label (the bar's icons have labels too).
QQuickItem* dialogButton(const QString& label)
{
    return ProgramDriver::itemWhere([&](QQuickItem* item) {
        return item->inherits("QQuickAbstractButton") && item->property("text").toString() == label;
    });
}

QRectF sceneBox(QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

} // namespace

// "Load..." in the targets manager opens the file dialog in front of the
// manager: the dialog takes the clicks (its Cancel closes it) and the
// manager is there again afterwards, unchanged. On a laptop's screen the
// Load/Save menu opens over the tables and leaves the manager's own rows
// where they were, within the window.
TEST_F(TargetsInTheWindow, TheControlFileDialogOpensInFrontOfTheTargetsManager)
{
    programtest::runProgram({"-log2"}, [&](ProgramDriver& user) {
        ASSERT_TRUE(user.scanAndShow(6000)) << "no scan of the playback camera was shown";
        ASSERT_TRUE(user.click([] { return targetsItem("targetsModeIcon"); }));
        ASSERT_TRUE(user.waitFor([] { return targetsItem("targetTypeDialog") != nullptr; }, 20000)) << "no target type dialog";
        // The room has no tags: custom targets, which the user enters or
        // loads.
        ASSERT_TRUE(user.click([] { return targetsItem("chessChoice"); }));
        ASSERT_TRUE(user.click([] { return dialogButton("Next"); }));
        // The room's key frames have no chessboards either.
        if (user.waitFor([] { return dialogButton("Add custom targets") != nullptr; }, 60000))
            ASSERT_TRUE(user.click([] { return dialogButton("Add custom targets"); }));
        ASSERT_TRUE(user.waitFor([] { return targetsItem("manageTargetsDialog") != nullptr; }, 20000)) << "no targets manager";
        user.onGui([] { ProgramDriver::window()->resize(1280, 800); });
        ASSERT_TRUE(user.waitFor([] { return ProgramDriver::window()->height() == 800; }, 30000));
        ASSERT_TRUE(user.click([] { return targetsItem("loadSaveButton"); }));
        ASSERT_TRUE(user.waitFor([] { return targetsItem("loadSaveMenu") != nullptr; }, 10000)) << "the menu did not open";
        // Taking the picture draws a frame: what is checked is what the user sees.
        user.screenshot("targets-load-save-menu");
        user.onGui([&] {
            const qreal windowBottom = ProgramDriver::window()->height();
            EXPECT_LE(sceneBox(targetsItem("unitBox")).bottom(), windowBottom)
                << "the open menu pushed the units row out of the window";
            EXPECT_LE(sceneBox(targetsItem("loadSaveMenu")).bottom(), windowBottom);
            EXPECT_GE(sceneBox(targetsItem("loadSaveMenu")).top(), sceneBox(targetsItem("loadSaveButton")).bottom() - 0.5)
                << "the menu does not open under its button";
        });
        ASSERT_TRUE(user.click([] { return targetsItem("loadEntry"); }));
        ASSERT_TRUE(user.waitFor([] { return targetsItem("inAppFileDialog") != nullptr; }, 20000)) << "no file dialog";
        user.screenshot("targets-load-dialog");
        // A click on the dialog's Cancel reaches it only when nothing lies
        // in front of it.
        ASSERT_TRUE(user.click([] { return targetsItem("cancelButton"); }));
        EXPECT_TRUE(user.waitFor([] { return targetsItem("inAppFileDialog") == nullptr; }, 10000))
            << "the file dialog did not take the click: something stands in front of it";
        EXPECT_NE(targetsItem("manageTargetsDialog"), nullptr) << "the targets manager went with the file dialog";
    });
}
