// Annotating as a new user does it in the program's window: a scan of the
// playback camera, the 3D page's Annotate mode, a long press on the scan,
// the class chooser, the editor, the side bar's list, export and delete; and
// a pin placed while scanning, completed on the 3D page.

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QThread>
#include <QVariantMap>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramInProcess.h"
#include "ShellTestSupport.h"
#include "testsupport/Display.h"

namespace {

using programtest::ProgramDriver;

// The 3D page's annotation list model (interface thread).
QAbstractItemModel* annotationModel()
{
    QQuickItem* page = ProgramDriver::itemNamed("view3dPage");
    return page == nullptr ? nullptr
                           : qobject_cast<QAbstractItemModel*>(page->property("sceneAnnotationModel").value<QObject*>());
}

// One row of it as the model's `get` gives it to the interface.
QVariantMap annotationRow(int row)
{
    QVariantMap values;
    if (QAbstractItemModel* model = annotationModel())
        QMetaObject::invokeMethod(model, "get", Q_RETURN_ARG(QVariantMap, values), Q_ARG(int, row));
    return values;
}

int annotationCount()
{
    QAbstractItemModel* model = annotationModel();
    return model == nullptr ? -1 : model->rowCount();
}

std::function<QQuickItem*()> named(const char* objectName)
{
    return [objectName] { return ProgramDriver::itemNamed(QString::fromLatin1(objectName)); };
}

std::function<QQuickItem*()> labelled(const QString& text)
{
    return [text] { return ProgramDriver::itemWithText(text); };
}

// The caption page of the open editor: the value button, then the input.
void typeCaption(ProgramDriver& user, const QString& text)
{
    ASSERT_TRUE(user.click(named("valueButton"))) << "the editor's caption page is not shown";
    user.type(text);
    user.key(Qt::Key_Return);
}

void expectNoQmlErrors(const std::vector<std::string>& log)
{
    for (const std::string& line : log)
        EXPECT_EQ(line.find("non-existent property"), std::string::npos) << line;
}

class AnnotationsInTheWindow : public ::testing::Test {
protected:
    void SetUp() override { testsupport::requireDisplay(); }
    shelltest::ChannelTestLock channelLock_;
};

} // namespace

// Add/Detect, a long press in the middle of the scan, "Point" in the class
// chooser and a caption in the editor: the annotation is in the list. It is
// edited from the side bar, exported as JSON through the export dialog (read
// back) and deleted.
TEST_F(AnnotationsInTheWindow, APointIsAddedEditedExportedAndDeleted)
{
    QJsonArray exported;
    std::vector<std::string> log;
    programtest::runProgram({"-log2"}, [&](ProgramDriver& user) {
        ASSERT_TRUE(user.scanAndShow(6000)) << "no scan of the playback camera was shown";
        ASSERT_TRUE(user.click(named("annotateModeIcon")));
        ASSERT_TRUE(user.click(named("addDetectButton")));
        QPointF middle;
        user.onGui([&] { middle = ProgramDriver::centreInWindow(ProgramDriver::itemNamed("annotationsOverlay")); });
        user.holdAt(middle, 1500);
        ASSERT_TRUE(user.click(labelled("Point"))) << "the class chooser did not open at the pick";
        typeCaption(user, "Socket");
        ASSERT_TRUE(user.waitFor([] { return annotationCount() == 1; }, 10000)) << annotationCount();
        QVariantMap added;
        user.onGui([&] { added = annotationRow(0); });
        EXPECT_EQ(added.value("caption").toString(), QString("Socket"));
        EXPECT_EQ(added.value("type").toInt(), 0) << "a point";

        // Edited from the list in the side bar.
        user.screenshot("annotation-added");
        ASSERT_TRUE(user.click(named("manageButton")));
        user.screenshot("annotation-list");
        ASSERT_TRUE(user.click(labelled("Socket"))) << "the list does not show the annotation";
        ASSERT_TRUE(user.click(named("editButton")));
        typeCaption(user, " left");
        EXPECT_TRUE(user.waitFor([] { return annotationRow(0).value("caption").toString() == "Socket left"; }, 10000));

        // Exported through the save dialog, which offers the scan's folder.
        ASSERT_TRUE(user.click(named("exportButton")));
        ASSERT_TRUE(user.click(named("okayButton"))) << "no export dialog";
        const QString file = user.home() + "/Documents/Orbex/Data/Annotations.json";
        ASSERT_TRUE(user.waitFor([&] { return QFileInfo(file).size() > 0; }, 20000)) << file.toStdString();
        QFile json(file);
        ASSERT_TRUE(json.open(QIODevice::ReadOnly));
        exported = QJsonDocument::fromJson(json.readAll()).array();

        ASSERT_TRUE(user.click(named("deleteButton")));
        EXPECT_TRUE(user.waitFor([] { return annotationCount() == 0; }, 10000)) << annotationCount();
        log = user.logTexts();
    });

    ASSERT_EQ(exported.size(), 1);
    const QJsonObject record = exported[0].toObject();
    EXPECT_EQ(record.value("Caption").toString(), QString("Socket left"));
    EXPECT_EQ(record.value("ScenePos").toArray().size(), 3) << QJsonDocument(record).toJson().toStdString();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](const std::string& line) { return line.find("Have sample point (") == 0; }));
    expectNoQmlErrors(log);
}

// A pin placed while scanning arrives on the 3D page unfinished; "Complete
// Unfinished", a class, a caption and "Complete" make it a point annotation.
TEST_F(AnnotationsInTheWindow, APinPlacedWhileScanningIsCompleted)
{
    std::vector<std::string> log;
    programtest::runProgram({"-log2"}, [&](ProgramDriver& user) {
        ASSERT_TRUE(user.scanAndShow(8000, [&] { ASSERT_TRUE(user.click(named("scanAnnotationButton"))); }));
        ASSERT_TRUE(user.click(named("annotateModeIcon")));
        ASSERT_TRUE(user.waitFor([] { return annotationCount() == 1; }, 10000)) << annotationCount();
        QVariantMap pin;
        user.onGui([&] { pin = annotationRow(0); });
        ASSERT_EQ(pin.value("type").toInt(), 5) << "an unfinished annotation";

        user.screenshot("unfinished-arrived");
        ASSERT_TRUE(user.click(named("completeUnfinishedButton")));
        ASSERT_TRUE(user.click(named("unfinishedClassBox"))) << "no class choice for the unfinished annotation";
        ASSERT_TRUE(user.click(labelled("Point")));
        ASSERT_TRUE(user.click(named("confirmClassButton")));
        typeCaption(user, "Pin");
        user.screenshot("unfinished-captioned");
        ASSERT_TRUE(user.click(named("completeButton")));
        user.screenshot("unfinished-completed");
        ASSERT_TRUE(user.waitFor([] { return annotationRow(0).value("type").toInt() == 0; }, 10000));
        QVariantMap completed;
        user.onGui([&] { completed = annotationRow(0); });
        EXPECT_EQ(completed.value("caption").toString(), QString("Pin"));
        EXPECT_EQ(completed.value("uid"), pin.value("uid"));
        EXPECT_TRUE(user.waitFor([] { return ProgramDriver::itemNamed("completionBackButton") == nullptr; }, 10000))
            << "the completion mode stays after the last unfinished annotation";
        log = user.logTexts();
    });
    expectNoQmlErrors(log);
}
