// Annotating as a new user does it in the program's window: a scan of the
// playback camera, the 3D page's Annotate mode, a long press on the scan,
// the class chooser, the editor, the side bar's list, export and delete; and
// a pin placed while scanning, completed on the 3D page.

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <QVariantMap>
#include <QtTest/QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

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

// The last shown item with that text: a dialog's button over the page's
// tools ("Next" is the next key frame's tool as well).
std::function<QQuickItem*()> labelledOnTop(const QString& text)
{
    return [text] {
        QQuickItem* last = nullptr;
        ProgramDriver::itemWhere([&](QQuickItem* item) {
            const QVariant label = item->property("text");
            if (label.isValid() && label.toString() == text && item->width() > 0 && item->height() > 0)
                last = item;
            return false;
        });
        return last;
    };
}

// The caption page of the open editor: the value button, then the input;
// Return confirms the editor, and a user goes on once it has closed (its
// closing still covers the page).
void typeCaption(ProgramDriver& user, const QString& text)
{
    ASSERT_TRUE(user.click(named("valueButton"))) << "the editor's caption page is not shown";
    user.type(text);
    user.key(Qt::Key_Return);
    ASSERT_TRUE(user.waitFor([] {
        return ProgramDriver::itemNamed("valueInput") == nullptr && ProgramDriver::itemNamed("valueButton") == nullptr;
    }, 10000)) << "the editor did not close on Return";
}

// The captions of the labels the 3D view draws over the scan: shown label
// captions that lie inside the window.
QStringList labelsDrawn()
{
    QStringList captions;
    QQuickWindow* shown = ProgramDriver::window();
    if (shown == nullptr)
        return captions;
    const QRectF inWindow(0, 0, shown->width(), shown->height());
    ProgramDriver::itemWhere([&](QQuickItem* item) {
        if (item->objectName() == "labelCaption" && item->opacity() > 0.0 &&
            inWindow.contains(item->mapToScene(QPointF(item->width() / 2, item->height() / 2))))
            captions << item->property("text").toString();
        return false;
    });
    captions.sort();
    return captions;
}

long logLinesWith(const ProgramDriver& user, const std::string& fragment)
{
    const std::vector<std::string> texts = user.logTexts();
    return std::count_if(texts.begin(), texts.end(),
                         [&](const std::string& text) { return text.find(fragment) != std::string::npos; });
}

bool waitForLogCount(ProgramDriver& user, const std::string& fragment, long count, int timeoutMs)
{
    return user.waitFor([&] { return logLinesWith(user, fragment) >= count; }, timeoutMs);
}

// The 3D page in Annotate mode (its icon toggles the mode).
void enterAnnotateMode(ProgramDriver& user)
{
    constexpr int kAnnotate = 4;
    const auto annotating = [] {
        QQuickItem* page = ProgramDriver::itemNamed("view3dPage");
        return page != nullptr && page->property("interactionMode").toInt() == kAnnotate;
    };
    bool already = false;
    user.onGui([&] { already = annotating(); });
    if (!already)
        ASSERT_TRUE(user.click(named("annotateModeIcon")));
    ASSERT_TRUE(user.waitFor(annotating, 10000)) << "the page is not in Annotate mode";
}

// Add/Detect, a press and hold at `at` (a share of the overlay's size),
// "Point" and a caption.
void addPoint(ProgramDriver& user, QPointF at, const QString& caption)
{
    const int before = annotationCount();
    ASSERT_TRUE(user.click(named("addDetectButton")));
    QPointF pick;
    user.onGui([&] {
        QQuickItem* overlay = ProgramDriver::itemNamed("annotationsOverlay");
        pick = overlay->mapToScene(QPointF(at.x() * overlay->width(), at.y() * overlay->height()));
    });
    user.holdAt(pick, 1500);
    ASSERT_TRUE(user.click(labelled("Point"))) << "the class chooser did not open at the pick";
    typeCaption(user, caption);
    ASSERT_TRUE(user.waitFor([&] { return annotationCount() == before + 1; }, 10000)) << annotationCount();
}

// The overlay's error message as the user sees it; empty while none is open.
QString shownAnnotationError()
{
    QQuickItem* overlay = ProgramDriver::itemNamed("annotationsOverlay");
    QObject* dialog = overlay == nullptr ? nullptr : overlay->property("errorDialog").value<QObject*>();
    QObject* popup = dialog == nullptr ? nullptr : dialog->property("popup").value<QObject*>();
    return popup != nullptr && popup->property("opened").toBool() ? dialog->property("contentText").toString() : QString();
}

// A phone's photo: a valid JPEG of 9000 x 6000 pixels.
void writePhonePhoto(const QString& path)
{
    QImage photo(9000, 6000, QImage::Format_Grayscale8);
    photo.fill(128);
    ASSERT_TRUE(photo.save(path, "JPG", 50)) << path.toStdString();
}

// The text of the page's message with that title once it shows; empty when
// none shows.
QString shownMessage(ProgramDriver& user, const QString& title)
{
    QString text;
    user.waitFor([&] {
        QObject* mainData = ProgramDriver::window()->property("mainData").value<QObject*>();
        QObject* handler = mainData->property("dialogHandler").value<QObject*>();
        QObject* dialog = handler->property("dialog").value<QObject*>();
        if (dialog == nullptr || dialog->property("title").toString() != title)
            return false;
        text = dialog->property("contentText").toString();
        return true;
    }, 20000);
    return text;
}

// A folder where not even the administrator may make a file.
const QString kUnwritableFolder = QStringLiteral("/sys");

// The system's reason why no file can be made in `folder`; empty when one can.
QString whyNoFileCanBeMadeIn(const QString& folder)
{
    const QByteArray probe = QFile::encodeName(folder + "/orbex-probe");
    const int descriptor = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (descriptor < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    ::close(descriptor);
    ::unlink(probe.constData());
    return {};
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
    const QString unwritableReason = whyNoFileCanBeMadeIn(kUnwritableFolder);
    ASSERT_FALSE(unwritableReason.isEmpty()) << "files can be made in " << kUnwritableFolder.toStdString();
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

        // Exported through the save dialog, which offers the scan's folder;
        // the page then says where the file went.
        ASSERT_TRUE(user.click(named("exportButton")));
        ASSERT_TRUE(user.click(named("okayButton"))) << "no export dialog";
        const QString file = user.home() + "/Documents/Orbex/Data/Annotations.json";
        const QString finished = shownMessage(user, "Export finished");
        EXPECT_EQ(finished, "The annotations were exported to:\n" + file);
        ASSERT_TRUE(user.click(labelledOnTop("Okay"))) << "no message that the export finished";
        ASSERT_TRUE(user.waitFor([&] { return QFileInfo(file).size() > 0; }, 20000)) << file.toStdString();
        QFile json(file);
        ASSERT_TRUE(json.open(QIODevice::ReadOnly));
        exported = QJsonDocument::fromJson(json.readAll()).array();

        // Into a folder nobody may write to, typed over the suggested name:
        // the page says that the file is not there, and why.
        ASSERT_TRUE(user.click(named("exportButton")));
        ASSERT_TRUE(user.click(named("fileNameField"))) << "no export dialog";
        user.onGui([] { QTest::keyClick(ProgramDriver::window(), Qt::Key_A, Qt::ControlModifier); });
        user.type(kUnwritableFolder + "/Annotations");
        ASSERT_TRUE(user.click(named("okayButton")));
        const QString refused = kUnwritableFolder + "/Annotations.json";
        EXPECT_EQ(shownMessage(user, "The export failed"),
                  "The annotations could not be written to the file:\n" + refused + "\n\n" + unwritableReason);
        EXPECT_FALSE(QFileInfo::exists(refused));
        ASSERT_TRUE(user.click(labelledOnTop("Okay"))) << "no message that the export failed";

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
        // The completion page's "Back" in the view's corner lies clear of
        // anything else drawn there (the view's screenshot button).
        ASSERT_TRUE(user.waitFor([] { return ProgramDriver::itemNamed("completionBackButton") != nullptr; }, 10000));
        user.onGui([] {
            const auto box = [](QQuickItem* item) {
                return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            };
            QQuickItem* back = ProgramDriver::itemNamed("completionBackButton");
            QQuickItem* screenshot = ProgramDriver::itemNamed("screenshotButton");
            EXPECT_TRUE(screenshot == nullptr || !box(screenshot).intersects(box(back)))
                << "the screenshot button lies over \"Back\"";
        });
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

// Two points annotated on a fresh scan are drawn as labels over it; still
// after Optimise, and after the saved scan is opened again from the gallery.
TEST_F(AnnotationsInTheWindow, TheLabelsOfTheAnnotationsAreDrawnOverTheScan)
{
    const QStringList both{"Left socket", "Valve"};
    QStringList fresh, optimised, reopened;
    std::vector<std::string> log;
    programtest::runProgram({"-log2"}, [&](ProgramDriver& user) {
        ASSERT_TRUE(user.scanAndShow(10000)) << "no scan of the playback camera was shown";
        ASSERT_NO_FATAL_FAILURE(enterAnnotateMode(user));
        ASSERT_NO_FATAL_FAILURE(addPoint(user, QPointF(0.5, 0.5), "Valve"));
        ASSERT_NO_FATAL_FAILURE(addPoint(user, QPointF(0.35, 0.55), "Left socket"));
        user.waitFor([&] { return labelsDrawn() == both; }, 10000);
        user.onGui([&] { fresh = labelsDrawn(); });
        user.screenshot("annotation-labels-fresh");

        const long finished = logLinesWith(user, "Post processing finished");
        ASSERT_TRUE(user.click(named("optimiseIcon")));
        const auto dialogShown = [] { return ProgramDriver::itemWithText("Optimizing may take several minutes.") != nullptr; };
        ASSERT_TRUE(user.waitFor(dialogShown, 15000)) << "no optimisation dialog";
        ASSERT_TRUE(user.click(labelledOnTop("Next")));
        ASSERT_TRUE(waitForLogCount(user, "Post processing finished", finished + 1, 300000))
            << "the optimisation did not finish";
        ASSERT_NO_FATAL_FAILURE(enterAnnotateMode(user));
        user.waitFor([&] { return labelsDrawn() == both; }, 10000);
        user.onGui([&] { optimised = labelsDrawn(); });
        user.screenshot("annotation-labels-optimised");

        const long saved = logLinesWith(user, "no longer has unsaved changes");
        ASSERT_TRUE(user.click(named("saveIcon")));
        ASSERT_TRUE(waitForLogCount(user, "no longer has unsaved changes", saved + 1, 60000)) << "the scan was not saved";
        const long shown = logLinesWith(user, "The scan is shown.");
        ASSERT_TRUE(user.click(named("backToGalleryIcon")));
        ASSERT_TRUE(user.click(named("galleryTile"))) << "the gallery shows no tile of the scan";
        ASSERT_TRUE(waitForLogCount(user, "The scan is shown.", shown + 1, 120000)) << "the scan did not open again";
        ASSERT_NO_FATAL_FAILURE(enterAnnotateMode(user));
        user.waitFor([&] { return labelsDrawn() == both; }, 10000);
        user.onGui([&] { reopened = labelsDrawn(); });
        user.screenshot("annotation-labels-reopened");
        log = user.logTexts();
    });
    EXPECT_EQ(fresh, both) << "on the fresh scan";
    EXPECT_EQ(optimised, both) << "after Optimise";
    EXPECT_EQ(reopened, both) << "after opening the saved scan again";
    for (const std::string& line : log)
        EXPECT_EQ(line.find("SceneAnnotationLabel"), std::string::npos) << line;
    expectNoQmlErrors(log);
}

// A point, then a photo annotation with a phone's 9000 x 6000 photo chosen in
// the file dialog: the photo is refused at once, saying its size and what is
// accepted; no annotation is added and the point keeps its caption. The side
// bar's list shows a caption with markup as it was typed.
TEST_F(AnnotationsInTheWindow, APhotoTooLargeToKeepIsRefusedAndNoOtherAnnotationChanges)
{
    std::vector<std::string> log;
    programtest::runProgram({"-log2"}, [&](ProgramDriver& user) {
        const QString caption = "<font color=\"red\">Socket</font>";
        ASSERT_TRUE(user.scanAndShow(6000)) << "no scan of the playback camera was shown";
        ASSERT_NO_FATAL_FAILURE(enterAnnotateMode(user));
        ASSERT_NO_FATAL_FAILURE(addPoint(user, QPointF(0.5, 0.5), caption));
        QPointF middle;
        user.onGui([&] { middle = ProgramDriver::centreInWindow(ProgramDriver::itemNamed("annotationsOverlay")); });

        writePhonePhoto(user.home() + "/Documents/Orbex/Data/phone.jpg");
        ASSERT_TRUE(user.click(named("addDetectButton")));
        // Beside the point, where the scan has depth (a gap of the scan
        // gives no pick): the first place that opens the class chooser.
        for (const QPointF offset : {QPointF(0, 40), QPointF(40, 0), QPointF(-40, 0), QPointF(0, -40)}) {
            user.holdAt(middle + offset, 1500);
            if (user.waitFor([] { return ProgramDriver::itemWithText("Photo") != nullptr; }, 5000))
                break;
        }
        user.screenshot("annotation-second-pick");
        ASSERT_TRUE(user.click(labelled("Photo"))) << "the class chooser did not open at the second pick";
        user.screenshot("annotation-photo-dialog");
        ASSERT_TRUE(user.click(labelled("  phone.jpg"))) << "the image dialog does not list the photo";
        ASSERT_TRUE(user.click(named("okayButton")));
        ASSERT_TRUE(user.waitFor([] { return !shownAnnotationError().isEmpty(); }, 20000)) << "no message";
        QString message;
        user.onGui([&] { message = shownAnnotationError(); });
        user.screenshot("annotation-photo-refused");
        EXPECT_TRUE(message.contains(QString::fromUtf8("9000 × 6000"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8("8192 × 8192"))) << message.toStdString();
        EXPECT_TRUE(message.contains("JPEG")) << message.toStdString();
        EXPECT_EQ(ProgramDriver::itemNamed("photoPage"), nullptr) << "the editor opened for a photo it cannot keep";
        ASSERT_TRUE(user.click(labelled("Okay")));
        EXPECT_EQ(annotationCount(), 1);
        QVariantMap point;
        user.onGui([&] { point = annotationRow(0); });
        EXPECT_EQ(point.value("caption").toString(), caption);
        EXPECT_EQ(point.value("type").toInt(), 0) << "still a point";

        ASSERT_TRUE(user.click(named("manageButton")));
        QString shown;
        int format = -1;
        user.waitFor([&] {
            if (QQuickItem* row = ProgramDriver::itemNamed("listCaption")) {
                shown = row->property("text").toString();
                format = row->property("textFormat").toInt();
            }
            return shown == caption;
        }, 10000);
        user.screenshot("annotation-list-markup");
        EXPECT_EQ(shown, caption);
        EXPECT_EQ(format, 0) << "plain text";
        log = user.logTexts();
    });
    expectNoQmlErrors(log);
}
