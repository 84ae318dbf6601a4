#include "ProgramInProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <thread>

#include "ShellTestSupport.h"
#include "app/tests/gui/ProgramSession.h"
#include "app/Startup.h"
#include "shell/InvokeAndWait.h"

namespace programtest {

namespace {

std::atomic<bool> programRunning{false};

// Frames the program's windows have drawn (swapped, on the render thread).
std::atomic<int> framesDrawn{0};

// Counts the frames of `shown` from now on, once per window.
void countFramesOf(QQuickWindow* shown)
{
    constexpr const char* kCounted = "orbexTestFramesCounted";
    if (shown->property(kCounted).toBool())
        return;
    shown->setProperty(kCounted, true);
    QObject::connect(shown, &QQuickWindow::frameSwapped, shown, [] { ++framesDrawn; }, Qt::DirectConnection);
}

QQuickItem* findVisible(QQuickItem* item, const std::function<bool(QQuickItem*)>& wanted)
{
    if (item == nullptr || !item->isVisible())
        return nullptr;
    if (wanted(item))
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findVisible(child, wanted))
            return found;
    return nullptr;
}

// Whether a popup (a dialog, a message, a menu) is opening or closing: it
// is shown, but not opened, and its dimmer or frame then still covers the
// page while it fades. Popups are items under the window's root item whose
// object parent carries the popup's properties.
bool popupInTransition(QQuickItem* item)
{
    if (item == nullptr)
        return false;
    if (const QObject* popup = item->parent(); popup != nullptr && popup != item->parentItem()) {
        const QVariant opened = popup->property("opened");
        const QVariant shown = popup->property("visible");
        if (opened.isValid() && shown.isValid() && shown.toBool() && !opened.toBool())
            return true;
    }
    for (QQuickItem* child : item->childItems())
        if (popupInTransition(child))
            return true;
    return false;
}

} // namespace

void ProgramDriver::onGui(const std::function<void()>& work)
{
    if (!programRunning || QCoreApplication::instance() == nullptr)
        return;
    invokeAndWait(QCoreApplication::instance(), work);
}

bool ProgramDriver::waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        bool holds = false;
        onGui([&] { holds = condition(); });
        if (holds)
            return true;
        QThread::msleep(100);
    }
    return false;
}

std::vector<std::string> ProgramDriver::logTexts() const
{
    return shelltest::logTexts(home_ + "/Documents/Orbex/Log/Log.txt");
}

bool ProgramDriver::waitForLogLine(const std::string& fragment, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        const std::vector<std::string> texts = logTexts();
        if (std::any_of(texts.begin(), texts.end(),
                        [&](const std::string& text) { return text.find(fragment) != std::string::npos; }))
            return true;
        QThread::msleep(100);
    }
    return false;
}

namespace {

QString socketPath() { return QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")) + "/orbex-api-5511"; }

} // namespace

QString ProgramDriver::automation(const QByteArray& request)
{
    return programrun::askAutomation(socketPath(), request);
}

bool ProgramDriver::waitForReply(const QByteArray& request, const QString& wanted, int timeoutMs)
{
    return programrun::waitForReply(socketPath(), request, wanted, timeoutMs);
}

QQuickWindow* ProgramDriver::window()
{
    for (QWindow* candidate : QGuiApplication::topLevelWindows())
        if (auto* quick = qobject_cast<QQuickWindow*>(candidate); quick != nullptr && quick->isVisible())
            return quick;
    return nullptr;
}

QQuickItem* ProgramDriver::itemNamed(const QString& objectName)
{
    return itemWhere([&](QQuickItem* item) { return item->objectName() == objectName; });
}

QQuickItem* ProgramDriver::itemWithText(const QString& text)
{
    return itemWhere([&](QQuickItem* item) {
        const QVariant label = item->property("text");
        return label.isValid() && label.toString() == text && item->width() > 0 && item->height() > 0;
    });
}

QQuickItem* ProgramDriver::itemWhere(const std::function<bool(QQuickItem*)>& wanted)
{
    QQuickWindow* shown = window();
    return shown == nullptr ? nullptr : findVisible(shown->contentItem(), wanted);
}

QPointF ProgramDriver::centreInWindow(QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2.0, item->height() / 2.0));
}

bool ProgramDriver::click(const std::function<QQuickItem*()>& find)
{
    // The busy overlay of a long scene operation (opening, Optimise, saving)
    // takes every click until it goes, a turn of the event loop or more after
    // the operation logs its end: a user waits for it, and so does a test.
    waitFor([] {
        QQuickItem* overlay = itemNamed("busyOverlay");
        return overlay == nullptr || !overlay->isVisible();
    }, 120000);
    // Nor does one click through a dialog still closing (or opening).
    waitFor([] {
        QQuickWindow* shown = window();
        return shown == nullptr || !popupInTransition(shown->contentItem()->parentItem() != nullptr
                                                          ? shown->contentItem()->parentItem()
                                                          : shown->contentItem());
    }, 20000);
    // A bar that is still laying out (a page just shown, a slow build) moves
    // its buttons: click only where the item has stayed for one poll.
    QPointF at;
    std::optional<QPointF> before;
    const bool shown = waitFor([&] {
        QQuickItem* item = find();
        if (item == nullptr || !item->isEnabled() || !item->isVisible()) {
            before.reset();
            return false;
        }
        at = centreInWindow(item);
        const bool settled = before && *before == at;
        before = at;
        return settled;
    }, 15000);
    if (shown)
        clickAt(at);
    return shown;
}

void ProgramDriver::clickAt(QPointF windowPoint)
{
    onGui([&] { QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, windowPoint.toPoint()); });
    settle();
}

void ProgramDriver::settle()
{
    // Two frames: one may have been under way when the input came. Each
    // look asks for a frame again, since the scene draws only on a change.
    std::optional<int> drawnBefore;
    waitFor([&] {
        QQuickWindow* shown = window();
        if (shown == nullptr)
            return true;
        countFramesOf(shown);
        if (!drawnBefore)
            drawnBefore = framesDrawn.load();
        if (framesDrawn.load() >= *drawnBefore + 2)
            return true;
        shown->update();
        return false;
    }, 20000);
}

void ProgramDriver::holdAt(QPointF windowPoint, int milliseconds)
{
    onGui([&] {
        QTest::mouseMove(window(), windowPoint.toPoint());
        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, windowPoint.toPoint());
    });
    // The hold itself lasts as long as the user's.
    QThread::msleep(static_cast<unsigned long>(milliseconds));
    onGui([&] { QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, windowPoint.toPoint()); });
    settle();
}

bool ProgramDriver::holdUntil(QPointF windowPoint, const std::function<bool()>& answered, int timeoutMs)
{
    onGui([&] {
        QTest::mouseMove(window(), windowPoint.toPoint());
        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, windowPoint.toPoint());
    });
    const bool heard = waitFor(answered, timeoutMs);
    onGui([&] { QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, windowPoint.toPoint()); });
    settle();
    return heard;
}

void ProgramDriver::type(const QString& text)
{
    onGui([&] {
        for (const QChar c : text)
            QTest::keyClick(window(), c.toLatin1());
    });
    settle();
}

void ProgramDriver::key(int qtKey)
{
    onGui([&] { QTest::keyClick(window(), static_cast<Qt::Key>(qtKey)); });
    settle();
}

bool ProgramDriver::scanAndShow(int milliseconds, const std::function<void()>& whileMapping)
{
    if (!waitForReply("StartNewScan", "OK") || !waitForReply("IsSensorRunning", "YES") ||
        automation("StartMapping") != "OK")
        return false;
    QThread::msleep(static_cast<unsigned long>(milliseconds / 2));
    if (whileMapping)
        whileMapping();
    QThread::msleep(static_cast<unsigned long>(milliseconds / 2));
    return automation("StopMapping") == "OK" && waitForLogLine("The scan is shown.", 120000);
}

void ProgramDriver::screenshot(const QString& name)
{
    QDir().mkpath(QStringLiteral(ORBEX_ARTEFACT_DIR));
    onGui([&] {
        if (QQuickWindow* shown = window())
            shown->grabWindow().save(QStringLiteral(ORBEX_ARTEFACT_DIR) + "/" + name + ".png");
    });
}

int runProgram(const QStringList& arguments, const std::function<void(ProgramDriver&)>& script, Licence licence)
{
    const QString home = QString::fromStdString(shelltest::homeFolder());
    {
        QSettings settings(home + "/.config/Halvane/Orbex.conf", QSettings::IniFormat);
        settings.setValue("haveAcceptedEula", licence == Licence::Accepted);
    }
    setenv("ORBEX_PLAYBACK_SEQUENCE", ORBEX_DEFAULT_SEQUENCE_DIR, 0);
    // The playback follows the program, however slowly software GL draws.
    setenv("ORBEX_PLAYBACK_REAL_TIME", "0", 1);

    ProgramDriver driver(home);
    std::thread user([&] {
        if (driver.waitForLogLine("API ready finished.", 120000) &&
            driver.waitFor([] { return ProgramDriver::window() != nullptr; }, 30000))
            script(driver);
        driver.onGui([] { QCoreApplication::quit(); });
    });

    std::vector<QByteArray> words{"Orbex"};
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());
    programRunning = true;
    const int status = runOrbex(argc, argv.data());
    programRunning = false;
    user.join();
    return status;
}

} // namespace programtest
