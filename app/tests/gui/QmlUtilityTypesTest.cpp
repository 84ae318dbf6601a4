/*
 * Tests the small helper classes that QML uses, mostly by calling them from C++ without loading a
 * document. Signal spies count the change signals, because QML bindings depend on them: a real
 * change must announce itself, and setting an equal value should stay silent. The log level and
 * the created-objects holder are shared by the whole process, so a test that changes such state
 * has to put it back.
 */
#include <QImage>
#include <QPainter>
#include <QQmlError>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "app/ColorPatchImageProvider.h"
#include "app/ImagePainter.h"
#include "shell/MetaTypeDeclarations.h"
#include "app/QMLCreatedObjectsHolder.h"
#include "app/QMLTLogInterface.h"
#include "app/QSettingsQML.h"
#include "app/QmlFileReader.h"
#include "app/QmlReadOnlyList.h"
#include "shell/QtProgressCallback.h"
#include "core/Tlog.h"
#include "testsupport/LogReader.h"

namespace {

// Covers three files in turn with one reader, so the error count at the end also shows that the
// two readable files raised none.
TEST(QmlFileReader, LinesRunTogetherAndMissingFilesReportAnError)
{
    shelltest::application();
    QTemporaryDir dir;
    // Mixes both line endings; read drops "\n" and "\r\n" alike and joins the lines without a
    // separator.
    shelltest::writeFile(dir.filePath("three.txt"), "first\nsecond\r\nthird\n");
    QmlFileReader reader;
    QSignalSpy sourceChanged(&reader, &QmlFileReader::sourceChanged);
    QSignalSpy failed(&reader, &QmlFileReader::error);
    reader.setSource(dir.filePath("three.txt"));
    // The same path again is no change, so the spy still counts one signal.
    reader.setSource(dir.filePath("three.txt"));
    EXPECT_EQ(sourceChanged.count(), 1);
    EXPECT_EQ(reader.read(), "firstsecondthird");

    // Bytes FC and DF are ü and ß in ISO-8859-1 but not valid UTF-8, so the text comes out right
    // only if the codec is applied.
    reader.setProperty("codec", "ISO-8859-1");
    shelltest::writeFile(dir.filePath("latin.txt"), "gr\xfc\xdf");
    reader.setSource(dir.filePath("latin.txt"));
    EXPECT_EQ(reader.read(), QString::fromUtf8("grüß"));

    reader.setSource(dir.filePath("missing.txt"));
    EXPECT_EQ(reader.read(), "");
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), "Unable to open the file");
}

TEST(QmlReadOnlyList, ItemsOutOfRangeAndSelection)
{
    QmlReadOnlyList list;
    QSignalSpy selected(&list, &QmlReadOnlyList::selectedItemChanged);
    EXPECT_TRUE(list.isEmpty());
    // Appending to the public list emits nothing by itself, so the code that fills it has to emit
    // listChanged afterwards for QML to notice.
    list.list << QVariant(QStringLiteral("Realsense")) << QVariant(7);
    emit list.listChanged();
    EXPECT_FALSE(list.property("isEmpty").toBool());
    EXPECT_EQ(list.item(0).toString(), "Realsense");
    // Valid indexes are 0 and 1 here. Both 2 and -1 give an invalid QVariant, and for itemString
    // an empty string.
    EXPECT_FALSE(list.item(2).isValid());
    EXPECT_FALSE(list.item(-1).isValid());
    EXPECT_EQ(list.itemString(1).toString(), "7");
    EXPECT_EQ(list.itemString(-1).toString(), "");
    EXPECT_EQ(list.itemString(2).toString(), "");
    // -1 means that no item is selected.
    EXPECT_EQ(list.selectedItem(), -1);
    list.setSelectedItem(1);
    list.setSelectedItem(1);
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(list.getList().size(), 2);
}

TEST(QSettingsQML, StoresAndAnnounces)
{
    shelltest::application();
    qtutils::QSettingsQML settings;
    QSignalSpy set(&settings, &qtutils::QSettingsQML::valueWasSet);
    settings.setValue("global/recent", 3);
    ASSERT_EQ(set.count(), 1);
    EXPECT_EQ(set.at(0).at(0).toString(), "global/recent");
    EXPECT_EQ(settings.value("global/recent").toInt(), 3);
    EXPECT_EQ(settings.value("global/absent", "fallback").toString(), "fallback");
    // With no fallback given, an absent key yields an invalid QVariant, which tells it apart from
    // a stored empty value.
    EXPECT_FALSE(settings.value("global/absent").isValid());
}

TEST(ProgressCallback, ReportsMapIntoTheSubRange)
{
    // QSignalSpy can record an argument only if its metatype is known, and this test does not run
    // the module's registration.
    qRegisterMetaType<BusyProgressReason>("BusyProgressReason");
    qtutils::QtProgressCallback part(nullptr, 0.5f, 0.75f, 3);
    QSignalSpy progress(&part, &qtutils::QtProgressCallback::progress);
    ProgressHandler handler(&part);
    // Half of the sub-range 0.5 to 0.75 is 0.5 + 0.5 * 0.25 = 0.625; the reason 3 travels along
    // unchanged.
    handler.setProgress(0.5f);
    ASSERT_EQ(progress.count(), 1);
    EXPECT_FLOAT_EQ(progress.at(0).at(0).toFloat(), 0.625f);
    EXPECT_EQ(progress.at(0).at(1).toInt(), 3);
    // Without a sub-range the callback covers 0 to 1, so 0.25 is passed on as it is.
    qtutils::QtProgressCallback whole(nullptr, 2);
    QSignalSpy wholeProgress(&whole, &qtutils::QtProgressCallback::progress);
    whole.report(0.25f);
    EXPECT_FLOAT_EQ(wholeProgress.at(0).at(0).toFloat(), 0.25f);
}

// Five lines are written in all, but the level 2 line sent at level 1 is dropped, which leaves
// four.
TEST(QmlLog, LinesOfTheQmlSide)
{
    testsupport::ProcessLogCapture log;
    QMLTLogInterface tlog;
    tlog.log1("page shown");
    tlog.log2("hidden at level 1");
    Tlog::instance().setLevel(2);
    tlog.log2("detail");
    // The log is one instance for the process, so the level is put back for the tests that follow.
    Tlog::instance().setLevel(1);
    QQmlError warning;
    warning.setUrl(QUrl("qrc:/main.qml"));
    warning.setLine(12);
    warning.setDescription("Unable to assign");
    // The same warning twice gives two log lines; repeats are not merged.
    logQmlWarnings({warning, warning});

    const std::vector<std::string> texts = log.texts();
    ASSERT_EQ(texts.size(), 4u);
    // rfind with position 0 matches only at the start, so this is a prefix check.
    EXPECT_EQ(texts[0].rfind("[QML ", 0), 0u);
    EXPECT_NE(texts[0].find("]: page shown"), std::string::npos);
    EXPECT_EQ(texts[1].rfind("[QML] ", 0), 0u);
    EXPECT_NE(texts[1].find("]: detail"), std::string::npos);
    EXPECT_EQ(texts[2], "[QML Warning] qrc:/main.qml:12: Unable to assign.");
    EXPECT_EQ(texts[3], texts[2]);
}

TEST(ImagePainter, ImageAndSmoothness)
{
    shelltest::application();
    ImagePainter painter;
    QSignalSpy imageChanged(&painter, &ImagePainter::imageChanged);
    QSignalSpy smoothChanged(&painter, &ImagePainter::smoothChanged);
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    painter.setImage(image);
    // An equal image is no change and emits nothing.
    painter.setImage(image);
    EXPECT_EQ(imageChanged.count(), 1);
    painter.setProperty("smooth", false);
    EXPECT_FALSE(painter.getSmooth());
    EXPECT_EQ(smoothChanged.count(), 0);
    painter.setSmooth(true);
    EXPECT_TRUE(painter.getSmooth());
    EXPECT_EQ(smoothChanged.count(), 1);

    // The size rounds to whole pixels, 10.4 to 10 and 6.6 to 7, so (9, 6) is the last painted
    // pixel and (10, 7) lies just outside.
    painter.setSize(QSizeF(10.4, 6.6));
    QImage target(12, 8, QImage::Format_ARGB32);
    // Starting fully transparent makes an alpha of 0 proof that a pixel was not painted.
    target.fill(Qt::transparent);
    QPainter onTarget(&target);
    painter.paint(&onTarget);
    onTarget.end();
    EXPECT_EQ(target.pixelColor(9, 6), QColor(Qt::red)); // stretched to 10 x 7
    EXPECT_EQ(target.pixelColor(10, 7).alpha(), 0);
}

// QML reloads an image only when its source URL changes, so the provider puts a running number
// into the URL.
TEST(ColorPatchProvider, EveryChangeGetsANewUrl)
{
    ColorPatchImageProvider provider;
    QObject::connect(&provider, SIGNAL(sourceImageChanged()), &provider, SLOT(onSourceImageChanged()));
    QSignalSpy sourceChanged(&provider, &ColorPatchImageProvider::sourceImageChanged);
    QSize size;
    // Before a source is set, the request gives a null image and an invalid size.
    EXPECT_TRUE(provider.requestImage("any", &size, QSize()).isNull());
    EXPECT_EQ(size, QSize(-1, -1));

    QImage patch(5, 4, QImage::Format_RGB32);
    patch.fill(Qt::green);
    provider.setSourceImage(&patch);
    EXPECT_EQ(provider.imageURL(), "image://colorPatchImage/0");
    // This call and the update after it advance the number only once, from 0 to 1, and bring the
    // signals to two in total.
    provider.setSourceImage(&patch);
    provider.doEmitUpdate();
    EXPECT_EQ(provider.imageURL(), "image://colorPatchImage/1");
    EXPECT_EQ(sourceChanged.count(), 2);
    // Neither the id nor the requested 1 x 1 size has an effect; the full 5 x 4 image is served.
    const QImage served = provider.requestImage("ignored", &size, QSize(1, 1));
    EXPECT_EQ(size, QSize(5, 4));
    EXPECT_EQ(served, patch);
}

TEST(CreatedObjectsHolder, PointersFollowTheObjectsLifetime)
{
    QMLCreatedObjectsHolder holder;
    using Held = QMLCreatedObjectsHolder::Held;
    EXPECT_EQ(holder.held(Held::Api), nullptr);
    auto* first = new QObject;
    QObject second;
    holder.hold(Held::Api, first);
    // The second object replaces the first in this slot without deleting it, as first is still
    // used below.
    holder.hold(Held::Api, &second);
    EXPECT_EQ(holder.held(Held::Api), &second);
    holder.hold(Held::TargetingItem, first);
    EXPECT_EQ(holder.heldAs<QObject>(Held::TargetingItem), first);
    delete first; // QML deleted it
    EXPECT_EQ(holder.held(Held::TargetingItem), nullptr);
    // Holding null empties the slot again.
    holder.hold(Held::Api, nullptr);
    EXPECT_EQ(holder.held(Held::Api), nullptr);
    EXPECT_EQ(&qmlCreatedObjectsHolder(), &qmlCreatedObjectsHolder());
}

} // namespace
