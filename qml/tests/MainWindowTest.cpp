#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSettings>
#include <QTest>

#include "app/tests/qmldoubles/QmlTestApplication.h"
#include "app/tests/qmldoubles/TestDoubles.h"
#include "testsupport/Display.h"

namespace {

QQuickItem* findItem(QQuickWindow* window, const char* objectName)
{
    return window->findChild<QQuickItem*>(QString::fromLatin1(objectName));
}

std::string logOf(QQmlEngine& engine)
{
    auto* log = qobject_cast<qmltest::TestLog*>(engine.rootContext()->contextProperty(QStringLiteral("tlog")).value<QObject*>());
    return log != nullptr ? log->lines().join('\n').toStdString() : std::string();
}

int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7) {
            colours.insert(image.pixel(x, y));
        }
    }
    return colours.size();
}

} // namespace

// The window at 1920 x 1080 on a first start with the licence accepted: the
// splash gives way to the gallery page frame. The screenshot is kept in the
// build folder as a test artefact.
TEST(MainWindow, ShowsTheGalleryFrameAt1920x1080)
{
    ASSERT_NO_FATAL_FAILURE(testsupport::requireDisplay());
    qmltest::application();
    QSettings().setValue(QStringLiteral("haveAcceptedEula"), true);

    QQmlApplicationEngine engine;
    qmltest::WarningCollector warnings(engine);
    qmltest::installContextObjects(&engine);
    // The update check reads a page of the loopback test server.
    auto* pages = qobject_cast<qmltest::PageServer*>(
        engine.rootContext()->contextProperty(QStringLiteral("pageServer")).value<QObject*>());
    ASSERT_NE(pages, nullptr);
    pages->setPage(QStringLiteral("/download"), QStringLiteral("<html>no news</html>"));
    QSettings().setValue(QStringLiteral("updateCheckPageAddress"), pages->url(QStringLiteral("/download")));
    engine.load(QUrl(QStringLiteral("qrc:///main.qml")));
    ASSERT_EQ(engine.rootObjects().size(), 1) << warnings.texts().join('\n').toStdString();
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    ASSERT_NE(window, nullptr);
    window->setGeometry(0, 0, 1920, 1080);

    ASSERT_TRUE(QTest::qWaitFor([&] {
        QQuickItem* gallery = findItem(window, "galleryPage");
        return gallery != nullptr && gallery->isVisible();
    }, 15000)) << warnings.texts().join('\n').toStdString() << "\nLog:\n" << logOf(engine);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(500); // let the page draw its first frame

    const QImage shot = window->grabWindow();
    ASSERT_EQ(shot.size(), QSize(1920, 1080));
    QDir().mkpath(QStringLiteral(ORBEX_QML_ARTIFACT_DIR));
    const QString shotPath = QStringLiteral(ORBEX_QML_ARTIFACT_DIR "/main_window_1920x1080.png");
    EXPECT_TRUE(shot.save(shotPath)) << shotPath.toStdString();

    EXPECT_GT(distinctColours(shot), 5) << "the window looks blank";
    // The gallery frame's menu bar runs along the top in the menu colour.
    EXPECT_EQ(QColor(shot.pixel(1900, 5)), QColor(QStringLiteral("#12152e")));
    QQuickItem* settingsIcon = findItem(window, "settingsIcon");
    ASSERT_NE(settingsIcon, nullptr);
    EXPECT_TRUE(settingsIcon->isVisible());
    EXPECT_TRUE(warnings.unexpected().isEmpty()) << warnings.unexpected().join('\n').toStdString();
}
