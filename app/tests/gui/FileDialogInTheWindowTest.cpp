// The in-app file dialog as a user meets it in the program's window: the
// program itself in this process, the dialog opened by the 3D page's Export
// and by the design comparison's file chooser, its type box opened and
// chosen from with the mouse.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariant>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "app/tests/gui/ProgramOnGuiThread.h"
#include "testsupport/Display.h"

// Helpers in a namespace of their own: the test files of this folder are
// compiled together.
namespace filedialogwindow {

using programgui::Program;

QObject* shownDialog(const Program& program)
{
    QObject* dialog = program.find("inAppFileDialog");
    return dialog != nullptr && dialog->property("visible").toBool() ? dialog : nullptr;
}

QObject* listOf(QQuickItem* box)
{
    return box != nullptr ? box->property("popup").value<QObject*>() : nullptr;
}

// Clicks the dialog's type box where a user does, then the entry `entry` in
// the list it opens. The click on the entry reaches it only when the list
// lies in front of the dialog's modal layer.
void chooseTypeWithTheMouse(const Program& program, const QString& entry)
{
    QQuickItem* box = program.item("filterChooser");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    QObject* list = listOf(box);
    ASSERT_NE(list, nullptr);
    // The dialog is visible before its popup has settled where it stays, and
    // on a slow machine (the sanitizers) a click meanwhile can land beside the
    // box and open nothing, as a user's would: the box is clicked again while
    // no list is open (a click on an open list would close it).
    bool opened = false;
    for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
        program.click(box);
        opened = program.waitUntil([&] { return list->property("opened").toBool(); }, 10000);
    }
    ASSERT_TRUE(opened) << "a click on the type box opened no list";
    QQuickItem* choice = nullptr;
    ASSERT_TRUE(program.waitUntil([&] {
        choice = program.itemWithText(entry);
        return choice != nullptr && choice != box->property("contentItem").value<QQuickItem*>();
    }, 20000)) << "no entry " << entry.toStdString() << " in the list";
    // The list's items stand in front of every item of the dialog.
    const auto popupItemOf = [](QQuickItem* item) {
        while (item != nullptr && item->parentItem() != nullptr && !item->parentItem()->inherits("QQuickOverlay"))
            item = item->parentItem();
        return item;
    };
    QQuickItem* listItem = popupItemOf(choice);
    QQuickItem* dialogItem = popupItemOf(qobject_cast<QQuickItem*>(program.find("inAppFileDialog")));
    ASSERT_NE(listItem, nullptr);
    ASSERT_NE(dialogItem, nullptr);
    EXPECT_GT(listItem->z(), dialogItem->z()) << "the list opens beneath the dialog";
    program.click(choice);
    EXPECT_TRUE(program.waitUntil([&] { return !list->property("opened").toBool(); }, 20000))
        << "the list stayed open after the choice";
}

// The text of the simple dialog once one with that title shows.
QString simpleDialogText(const Program& program, const QString& title)
{
    QObject* handler =
        program.window()->property("mainData").value<QObject*>()->property("dialogHandler").value<QObject*>();
    QString text;
    program.waitUntil([&] {
        QObject* dialog = handler->property("dialog").value<QObject*>();
        if (dialog == nullptr || dialog->property("title").toString() != title)
            return false;
        text = dialog->property("contentText").toString();
        return true;
    }, 120000);
    return text;
}

class FileDialogInTheWindow : public ::testing::Test {
protected:
    void SetUp() override { testsupport::requireDisplay(); }
    shelltest::ChannelTestLock channelLock_;
};

// Export's type box opens its list on a click, in front of the dialog; E57
// chosen there with the mouse, the scan is written as E57 under the name
// typed, with the extension the type gives. The keys still choose too.
TEST_F(FileDialogInTheWindow, TheExportTypeListOpensOnAClickAndAnE57IsWritten)
{
    const int status = programgui::runProgram([](Program& program) {
        const QString scan = program.sharedScan(programgui::studioScan());
        ASSERT_FALSE(scan.isEmpty());
        ASSERT_NE(program.openScan(scan), nullptr);
        const QString folder = QString::fromStdString(shelltest::homeFolder()) + "/exports";
        ASSERT_TRUE(QDir().mkpath(folder));

        program.click(program.item("exportIcon"));
        QObject* dialog = nullptr;
        ASSERT_TRUE(program.waitUntil([&] { return (dialog = shownDialog(program)) != nullptr; }, 10000))
            << "no export dialog";
        ASSERT_NO_FATAL_FAILURE(chooseTypeWithTheMouse(program, "E57 (*.e57)"));
        EXPECT_EQ(dialog->property("selectedExtensionIndex").toInt(), 1);
        EXPECT_EQ(program.item("filterChooser")->property("currentIndex").toInt(), 1);

        // The name field and the dialog's buttons take the mouse as before:
        // the name typed into the field, Okay clicked.
        QQuickItem* name = program.item("fileNameField");
        program.click(name);
        name->setProperty("text", folder + "/room");
        program.click(program.item("okayButton"));
        const QString finished = simpleDialogText(program, "Export finished");
        const QString written = folder + "/room.e57";
        EXPECT_TRUE(finished.contains(written)) << finished.toStdString();
        QFile e57(written);
        ASSERT_TRUE(e57.open(QIODevice::ReadOnly)) << "no E57 at " << written.toStdString();
        EXPECT_EQ(e57.read(8), QByteArray("ASTM-E57")) << "not an E57 file";
        EXPECT_GT(e57.size(), 1024);
        EXPECT_FALSE(QFileInfo::exists(folder + "/room.ply"));
        QObject* handler =
            program.window()->property("mainData").value<QObject*>()->property("dialogHandler").value<QObject*>();
        QMetaObject::invokeMethod(handler, "unload");
        program.settle(200);

        // The next Export offers E57 first; the keys change the type as well.
        program.click(program.item("exportIcon"));
        ASSERT_TRUE(program.waitUntil([&] { return (dialog = shownDialog(program)) != nullptr; }, 10000));
        EXPECT_EQ(dialog->property("selectedExtensionIndex").toInt(), 1);
        QQuickItem* box = program.item("filterChooser");
        box->forceActiveFocus();
        program.key(Qt::Key_Down);
        program.settle(200);
        EXPECT_EQ(box->property("currentIndex").toInt(), 2) << "Down no longer changes the type";
        program.click(program.item("cancelButton"));
        EXPECT_TRUE(program.waitUntil([&] { return shownDialog(program) == nullptr; }, 5000))
            << "Cancel did not close the dialog";
    });
    EXPECT_EQ(status, 0);
}

// The design comparison's file chooser is the same dialog: its type list
// opens in front of it too, the whole list in view.
TEST_F(FileDialogInTheWindow, TheDesignChoosersTypeListOpensInFrontOfTheDialog)
{
    const int status = programgui::runProgram([](Program& program) {
        const QString scan = program.sharedScan(programgui::studioScan());
        ASSERT_FALSE(scan.isEmpty());
        ASSERT_NE(program.openScan(scan), nullptr);
        program.click(program.item("designCompareModeIcon"));
        QQuickItem* local = nullptr;
        ASSERT_TRUE(program.waitUntil([&] { return (local = program.itemWithText("Open local design file")) != nullptr; },
                                      20000));
        program.click(local);
        QObject* dialog = nullptr;
        ASSERT_TRUE(program.waitUntil([&] { return (dialog = shownDialog(program)) != nullptr; }, 20000))
            << "no design file chooser";
        ASSERT_NO_FATAL_FAILURE(chooseTypeWithTheMouse(program, "All files (*)"));
        EXPECT_EQ(dialog->property("selectedExtensionIndex").toInt(), 1);
        program.click(program.item("cancelButton"));
        EXPECT_TRUE(program.waitUntil([&] { return shownDialog(program) == nullptr; }, 5000));
    });
    EXPECT_EQ(status, 0);
}

} // namespace filedialogwindow
