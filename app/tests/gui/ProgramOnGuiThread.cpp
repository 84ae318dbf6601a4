#include "app/tests/gui/ProgramOnGuiThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/QTest>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "app/Startup.h"
#include "testsupport/Sanitizers.h"

namespace programgui {
namespace {

std::function<void(Program&)>& inProcessScenario()
{
    static std::function<void(Program&)> scenario;
    return scenario;
}

QQuickWindow* inProcessMainWindow()
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (quick != nullptr && quick->property("mainDisplayPage").isValid() && quick->isVisible())
            return quick;
    }
    return nullptr;
}

bool inProcessPumpUntil(const std::function<bool()>& done, int milliseconds)
{
    // `done` is asked once a turn and its answer kept: a check may act (an
    // automation request that is taken once), so asking again to report
    // would get another answer.
    QElapsedTimer timer;
    timer.start();
    while (true) {
        if (done())
            return true;
        if (timer.elapsed() >= milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The scenario runs inside one turn of the program's event loop,
        // where objects let go with deleteLater (a page the loader
        // replaced) would live on until it ends: they go now, as they do in
        // the running program.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
}

QObject* inProcessShownPage(QQuickWindow* window)
{
    auto* loader = window->property("mainDisplayPage").value<QObject*>();
    return loader != nullptr ? loader->property("item").value<QObject*>() : nullptr;
}

// Runs when the program's application object is made: a timer, started from
// the first turn of the event loop, waits without blocking start-up until the
// gallery shows; the scenario then runs and the program quits after it.
void inProcessScheduleScenario()
{
    // Posted: the application object is still being made and has no event
    // dispatcher yet.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] {
        auto* poll = new QTimer(QCoreApplication::instance());
        auto* waited = new QElapsedTimer;
        waited->start();
        QObject::connect(poll, &QTimer::timeout, [poll, waited] {
            QQuickWindow* window = inProcessMainWindow();
            QObject* page = window != nullptr ? inProcessShownPage(window) : nullptr;
            const bool shown = page != nullptr && page->objectName() == "galleryPage";
            if (!shown && waited->elapsed() < 120000)
                return;
            poll->stop();
            poll->deleteLater();
            delete waited;
            if (!shown) {
                ADD_FAILURE() << "the program's gallery did not show";
            } else {
                Program program(window);
                inProcessScenario()(program);
            }
            QCoreApplication::exit(0);
        });
        poll->start(100);
    }, Qt::QueuedConnection);
}

} // namespace

int runProgram(const std::function<void(Program&)>& scenario, int logLevel, const QString& sequenceFolder,
               const QByteArray& settings)
{
    // The playback camera follows the program rather than its clock (see
    // ProgramRunTest).
    const QByteArray sequence = sequenceFolder.isEmpty() ? QByteArray(ORBEX_DEFAULT_SEQUENCE_DIR) : sequenceFolder.toLocal8Bit();
    setenv("ORBEX_PLAYBACK_SEQUENCE", sequence.constData(), 1);
    setenv("ORBEX_PLAYBACK_REAL_TIME", "0", 1);
    shelltest::writeFile(QString::fromStdString(shelltest::homeFolder()) + "/.config/Halvane/Orbex.conf",
                         "[General]\nhaveAcceptedEula=true\n" + settings);
    inProcessScenario() = [scenario](Program& program) {
        // A scenario's fatal failure returns from it, not from the program.
        scenario(program);
    };
    qAddPreRoutine(&inProcessScheduleScenario);
    std::string name = "Orbex";
    std::string level = "-log" + std::to_string(logLevel);
    std::vector<char*> argv = {name.data(), level.data(), nullptr};
    return runOrbex(2, argv.data());
}

namespace {

// Through both trees: an item's visual children (the page's menu bar holds
// its icons that way) and its object children.
QObject* inProcessFind(QObject* from, const QString& name)
{
    if (from == nullptr)
        return nullptr;
    if (from->objectName() == name)
        return from;
    for (QObject* child : from->children())
        if (QObject* found = inProcessFind(child, name))
            return found;
    if (auto* item = qobject_cast<QQuickItem*>(from))
        for (QQuickItem* child : item->childItems())
            if (child->parent() != from)
                if (QObject* found = inProcessFind(child, name))
                    return found;
    return nullptr;
}

} // namespace

QObject* Program::find(const char* objectName) const
{
    return window_ != nullptr ? inProcessFind(window_->contentItem(), QString::fromLatin1(objectName)) : nullptr;
}

QQuickItem* Program::item(const char* objectName) const
{
    return qobject_cast<QQuickItem*>(find(objectName));
}

namespace {

// The items are visited in drawing order: the last one found lies on top.
void inProcessShownWithText(QQuickItem* item, const QString& text, QQuickItem*& found)
{
    if (item == nullptr || !item->isVisible())
        return;
    const QVariant label = item->property("text");
    if (label.isValid() && label.toString() == text && item->width() > 0 && item->height() > 0)
        found = item;
    QList<QQuickItem*> children = item->childItems();
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
    for (QQuickItem* child : children)
        inProcessShownWithText(child, text, found);
}

} // namespace

QQuickItem* Program::itemWithText(const QString& text) const
{
    QQuickItem* found = nullptr;
    if (window_ != nullptr)
        inProcessShownWithText(window_->contentItem(), text, found);
    return found;
}

bool Program::waitUntil(const std::function<bool()>& done, int milliseconds) const
{
    return inProcessPumpUntil(done, milliseconds);
}

void Program::settle(int milliseconds) const
{
    inProcessPumpUntil([] { return false; }, milliseconds);
}

QPointF Program::centreOf(QQuickItem* item) const
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

void Program::click(QPointF at) const
{
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    settle(50);
}

void Program::click(QQuickItem* item) const
{
    if (item == nullptr) {
        ADD_FAILURE() << "nothing to click";
        return;
    }
    // A tool icon takes no click while it is inactive (the 3D page's mode
    // icons while the camera flies): a user waits for it, and so does a
    // test, within a bound, then clicks whatever it shows.
    if (item->property("isActive").isValid())
        waitUntil([item] { return item->property("isActive").toBool(); }, 30000);
    // Nor does anything under the busy overlay of a long scene operation.
    waitUntilNotBusy();
    click(centreOf(item));
}

void Program::hold(QPointF at, int milliseconds) const
{
    QTest::mouseMove(window_, at.toPoint());
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    settle(milliseconds);
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    settle(100);
}

namespace {

// The 3D view under a window pixel, if one is: the deepest item there with
// a view matrix.
QQuickItem* viewAt(QQuickWindow* window, QPointF at)
{
    QQuickItem* view = nullptr;
    for (QQuickItem* item = window->contentItem(); item != nullptr;) {
        if (item->property("sceneViewMatrix").isValid())
            view = item;
        const QPointF inItem = item->mapFromScene(at);
        item = item->childAt(inItem.x(), inItem.y());
    }
    return view;
}

} // namespace

void Program::wheel(QPointF at, int notches) const
{
    QWheelEvent wheel(at, window_->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window_, &wheel);
    settle(300);
    waitForDrawn(viewAt(window_, at));
}

void Program::waitForDrawn(QQuickItem* view, int milliseconds) const
{
    // A frame in flight was synchronised before now: only a swap after a
    // synchronisation that began after now shows the items as they are. A
    // synchronisation that changed nothing draws no frame: the one shown is
    // then current, which the next synchronisation beginning without a swap
    // between tells (the render thread synchronises, draws and swaps one
    // frame after the other). The render thread counts both in atomics of
    // static duration, and its slots capture nothing: what a slot captured
    // would be written here and read there with only Qt's own connection
    // lock between, which the thread checker does not see.
    static std::atomic<unsigned long> synchronisations{0};
    static std::atomic<unsigned long> shownSynchronisation{0};
    const auto frameFromNow = [&](int left) {
        const QMetaObject::Connection sync = QObject::connect(
            window_, &QQuickWindow::beforeSynchronizing, window_, [] { ++synchronisations; }, Qt::DirectConnection);
        const QMetaObject::Connection swap = QObject::connect(
            window_, &QQuickWindow::frameSwapped, window_, [] { shownSynchronisation = synchronisations.load(); },
            Qt::DirectConnection);
        const unsigned long from = synchronisations.load();
        const bool drawn = inProcessPumpUntil(
            [&] {
                if (shownSynchronisation.load() > from || synchronisations.load() > from + 1)
                    return true;
                window_->update();
                return false;
            },
            left);
        QObject::disconnect(sync);
        QObject::disconnect(swap);
        return drawn;
    };
    const auto viewState = [view] { return view ? view->property("sceneViewMatrix") : QVariant(); };
    QElapsedTimer clock;
    clock.start();
    // A camera still flying changes its matrix between frames.
    for (QVariant before = viewState(); clock.elapsed() < milliseconds;) {
        if (!frameFromNow(int(milliseconds - clock.elapsed())))
            return;
        const QVariant after = viewState();
        if (after == before)
            return;
        before = after;
    }
}

void Program::key(Qt::Key key, Qt::KeyboardModifiers modifiers) const
{
    QTest::keyClick(window_, key, modifiers);
    settle(50);
}

void Program::type(const QString& text) const
{
    for (const QChar c : text)
        QTest::keyClick(window_, c.toLatin1());
    settle(50);
}

void Program::drag(QPointF from, QPointF to, int steps, Qt::KeyboardModifiers modifiers) const
{
    QTest::mousePress(window_, Qt::LeftButton, modifiers, from.toPoint());
    for (int i = 1; i <= steps; ++i) {
        const QPointF at = from + (to - from) * (double(i) / steps);
        QMouseEvent move(QEvent::MouseMove, at, window_->mapToGlobal(at.toPoint()), Qt::NoButton, Qt::LeftButton,
                         modifiers);
        QCoreApplication::sendEvent(window_, &move);
        settle(15);
    }
    QTest::mouseRelease(window_, Qt::LeftButton, modifiers, to.toPoint());
    settle(50);
    waitForDrawn(viewAt(window_, to));
}

namespace {

// One request over the program's automation socket, served by this process's
// own event loop; the reply without its line end.
QString inProcessAsk(const Program& program, const QByteArray& request)
{
    QLocalSocket socket;
    socket.connectToServer(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/orbex-api-5511");
    if (!program.waitUntil([&] { return socket.state() == QLocalSocket::ConnectedState; }, 5000))
        return QStringLiteral("no connection");
    socket.write(request + '\n');
    socket.flush();
    QByteArray reply;
    program.waitUntil([&] {
        reply += socket.readAll();
        return reply.contains('\n');
    }, 30000);
    return QString::fromUtf8(reply).trimmed();
}

bool inProcessWaitForReply(const Program& program, const QByteArray& request, const QString& wanted)
{
    return program.waitUntil([&] { return inProcessAsk(program, request) == wanted; }, 60000);
}

} // namespace

QString Program::askAutomation(const QByteArray& request) const { return inProcessAsk(*this, request); }

bool Program::waitForAutomationReply(const QByteArray& request, const QString& wanted) const
{
    return inProcessWaitForReply(*this, request, wanted);
}

QString Program::scanWithPlaybackCamera(int milliseconds, int keyFrames) const
{
    // From the start of mapping, when the tracker is first asked.
    QElapsedTimer recording;
    return scanWithPlaybackCamera([&](const QObject& tracker) {
        if (!recording.isValid())
            recording.start();
        return recording.elapsed() >= milliseconds &&
               (keyFrames <= 0 || tracker.property("sceneSize").toInt() >= keyFrames);
    });
}

QString Program::scanWithPlaybackCamera(const std::function<bool(const QObject& tracker)>& recordUntil) const
{
    const QString data = QString::fromStdString(shelltest::homeFolder()) + "/Documents/Orbex/Data";
    // The scan this call records is the file that was not there before it.
    const QStringList before = QDir(data).entryList({"*.hv"}, QDir::Files);
    if (!inProcessWaitForReply(*this, "StartNewScan", "OK") || !inProcessWaitForReply(*this, "IsSensorRunning", "YES")) {
        ADD_FAILURE() << "the playback camera did not stream";
        return {};
    }
    if (inProcessAsk(*this, "StartMapping") != "OK") {
        ADD_FAILURE() << "mapping did not start";
        return {};
    }
    QObject* tracker = find("scanTracker");
    // A sanitised program beside the other display tests took more than
    // five minutes over the table top's sweep.
    const int recordingMs = testsupport::kSanitizerAllocator ? 900000 : 300000;
    if (tracker == nullptr || !waitUntil([&] { return recordUntil(*tracker); }, recordingMs))
        ADD_FAILURE() << "the scan did not record what the test asked for";
    if (inProcessAsk(*this, "StopMapping") != "OK") {
        ADD_FAILURE() << "mapping did not stop";
        return {};
    }
    QString saved;
    waitUntil([&] {
        for (const QString& file : QDir(data).entryList({"*.hv"}, QDir::Files))
            if (!before.contains(file))
                saved = data + "/" + file;
        return !saved.isEmpty();
    }, 120000);
    if (saved.isEmpty())
        ADD_FAILURE() << "no scan file in " << data.toStdString();
    // The save finishes writing before the program is told to show it.
    settle(2000);
    return saved;
}

namespace {

QString playedSequence() { return qEnvironmentVariable("ORBEX_PLAYBACK_SEQUENCE"); }

} // namespace

QString Program::publishScan(const SharedScanRecipe& recipe) const
{
    if (!playsSequenceOf(recipe, playedSequence()))
        return {};
    const QString shared = sharedScansFolder();
    if (!shared.isEmpty())
        QDir(shared + "/" + recipe.name).removeRecursively();
    const QString saved = scanWithPlaybackCamera(recipe.milliseconds, recipe.keyFrames);
    if (saved.isEmpty() || shared.isEmpty())
        return saved;
    return leaveSharedScan(recipe, saved) ? saved : QString();
}

QString Program::sharedScan(const SharedScanRecipe& recipe) const
{
    if (!playsSequenceOf(recipe, playedSequence()))
        return {};
    if (sharedScansFolder().isEmpty())
        return scanWithPlaybackCamera(recipe.milliseconds, recipe.keyFrames);
    return copySharedScan(recipe, QString::fromStdString(shelltest::homeFolder()) + "/Documents/Orbex/Data");
}

QObject* Program::openScan(const QString& path) const
{
    auto* loader = window_->property("mainDisplayPage").value<QObject*>();
    QMetaObject::invokeMethod(loader, "displayView3D", Q_ARG(QVariant, path));
    QObject* page = waitForShownScan();
    if (page == nullptr)
        ADD_FAILURE() << "the scan did not open on the 3D page: " << path.toStdString();
    return page;
}

QObject* Program::waitForShownScan() const
{
    QObject* page = nullptr;
    const bool shown = waitUntil(
        [&] {
            page = inProcessShownPage(window_);
            if (page == nullptr || page->objectName() != "view3dPage")
                return false;
            QObject* view = sceneView();
            int frames = 0;
            if (view != nullptr)
                QMetaObject::invokeMethod(view, "getNumberOfQuinces", Q_RETURN_ARG(int, frames));
            return view != nullptr && frames > 0 && !view->property("sceneIsLoading").toBool();
        },
        120000);
    if (!shown)
        return nullptr;
    // The scan opens with a flight of the camera, which steps once a drawn
    // frame: the page is ready for picks and its mode icons once it has
    // landed and a frame at rest is drawn and read back.
    if (!waitUntil([page] { return !page->property("flying").toBool(); }, 120000))
        ADD_FAILURE() << "the 3D page's camera is still flying";
    waitForDrawn(qobject_cast<QQuickItem*>(sceneView()));
    if (!waitUntilNotBusy())
        ADD_FAILURE() << "the busy overlay stayed over the shown scan";
    return page;
}

QObject* Program::sceneView() const
{
    QObject* page = inProcessShownPage(window_);
    return page != nullptr ? page->property("loadedSceneVI").value<QObject*>() : nullptr;
}

bool Program::waitUntilNotBusy(int milliseconds) const
{
    // It goes a turn of the event loop or more after the operation logs its
    // end: Optimise's with the first frame drawn from the result.
    return waitUntil(
        [this] {
            auto* overlay = qobject_cast<QQuickItem*>(find("busyOverlay"));
            return overlay == nullptr || !overlay->isVisible();
        },
        milliseconds);
}

bool Program::waitForLanding() const
{
    QObject* page = inProcessShownPage(window_);
    const bool landed = waitUntil([&] { return page != nullptr && !page->property("flying").toBool(); }, 30000);
    settle(500);
    return landed;
}

} // namespace programgui
