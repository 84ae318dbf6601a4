/*
 * Sends mouse input to the running program's window and takes pictures of it, after a session has
 * started the program and brought it to the 3D page through its log and automation socket.
 * WindowInput works through X, which loads the display libraries at run time. The window is looked
 * up by process id on each call, so no window id is kept between calls, and a missing window makes
 * the input methods return false.
 */
#include "app/tests/gui/ProgramWindow.h"

#include "app/tests/gui/ProgramSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "testsupport/LogReader.h"

namespace programwindow {

std::vector<std::string> logTexts(const QString& logFile)
{
    return programrun::logTexts(logFile);
}

long countLines(const std::vector<std::string>& texts, const std::string& fragment)
{
    return programrun::countLines(texts, fragment);
}

Session::Session()
{
    QDir(home_.path()).mkpath("run");
    chmod(path("run").toLocal8Bit().constData(), 0700);
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert("HOME", home_.path());
    environment_.insert("XDG_RUNTIME_DIR", path("run"));
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR", "ORBEX_LOG_KEY", "ORBEX_LOG_IV"})
        environment_.remove(name);
    // The playback follows the program, not its clock: with software GL a
    // camera at its own pace moves on too far for tracking to follow.
    environment_.insert("ORBEX_PLAYBACK_SEQUENCE", QStringLiteral(ORBEX_DEFAULT_SEQUENCE_DIR));
    environment_.insert("ORBEX_PLAYBACK_REAL_TIME", "0");
    shelltest::writeFile(path(".config/Halvane/Orbex.conf"), "[General]\nhaveAcceptedEula=true\n");
}

std::unique_ptr<QProcess> Session::start(const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment_);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(ORBEX_PROGRAM_PATH), arguments);
    EXPECT_TRUE(process->waitForStarted(10000));
    return process;
}

bool Session::waitForLog(const std::string& fragment, int timeoutMs, long count) const
{
    QElapsedTimer timer;
    timer.start();
    do {
        if (countLines(logTexts(logFile()), fragment) >= count)
            return true;
        QThread::msleep(200);
    } while (timer.elapsed() < timeoutMs);
    return false;
}

QString Session::ask(const QByteArray& request) const
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(5000))
        return QStringLiteral("no connection");
    socket.write(request + '\n');
    socket.flush();
    QByteArray reply;
    // Ends at a newline, on disconnect or after 30 seconds without new data; a missing reply comes
    // back as an empty string.
    while (!reply.contains('\n') && socket.waitForReadyRead(30000))
        reply += socket.readAll();
    return QString::fromUtf8(reply).trimmed();
}

bool Session::waitForReply(const QByteArray& request, const QString& wanted, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    do {
        if (ask(request) == wanted)
            return true;
        QThread::msleep(200);
    } while (timer.elapsed() < timeoutMs);
    return false;
}

std::unique_ptr<QProcess> scanToTheViewPage(Session& session, unsigned long scanMilliseconds)
{
    auto orbex = session.start({"-log2"});
    EXPECT_TRUE(session.waitForLog("API ready finished.", 60000));
    EXPECT_TRUE(session.waitForReply("StartNewScan", "OK", 60000)) << "the gallery did not show";
    EXPECT_TRUE(session.waitForReply("IsSensorRunning", "YES", 60000)) << "the playback camera did not stream";
    EXPECT_EQ(session.ask("StartMapping"), "OK");
    QThread::msleep(scanMilliseconds);
    EXPECT_EQ(session.ask("StopMapping"), "OK");
    EXPECT_TRUE(session.waitForLog("The scan is shown.", 120000)) << "the 3D page did not show the scan";
    return orbex;
}

int terminate(QProcess& process)
{
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return process.exitCode();
}

// The display's client library and its test extension, loaded at run time:
// the tests need no X development files.
struct WindowInput::X {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    // Set only when both libraries are loaded, each function below is bound and the connection is
    // open. Without it windowOf returns 0, which keeps the input methods from calling a null
    // function.
    void* display = nullptr;
    // These signatures repeat Xlib's by hand: the display as void*, window and atom ids as
    // unsigned long, Bool and Status as int. Nothing checks them against the library, so a change
    // must match its binary interface exactly.
    void* (*open)(const char*) = nullptr;
    int (*close)(void*) = nullptr;
    unsigned long (*root)(void*) = nullptr;
    int (*queryTree)(void*, unsigned long, unsigned long*, unsigned long*, unsigned long**, unsigned int*) = nullptr;
    unsigned long (*atom)(void*, const char*, int) = nullptr;
    int (*property)(void*, unsigned long, unsigned long, long, long, int, unsigned long, unsigned long*, int*,
                    unsigned long*, unsigned long*, unsigned char**) = nullptr;
    int (*free)(void*) = nullptr;
    int (*raise)(void*, unsigned long) = nullptr;
    int (*sync)(void*, int) = nullptr;
    int (*translate)(void*, unsigned long, unsigned long, int, int, int*, int*, unsigned long*) = nullptr;
    int (*geometry)(void*, unsigned long, unsigned long*, int*, int*, unsigned int*, unsigned int*, unsigned int*,
                    unsigned int*) = nullptr;
    int (*moveResize)(void*, unsigned long, int, int, unsigned int, unsigned int) = nullptr;
    int (*motion)(void*, int, int, int, unsigned long) = nullptr;
    int (*button)(void*, unsigned int, int, unsigned long) = nullptr;

    template <typename F>
    static bool bind(void* library, const char* name, F& function)
    {
        function = reinterpret_cast<F>(dlsym(library, name));
        return function != nullptr;
    }
    X()
    {
        if (x11 == nullptr || xtst == nullptr)
            return;
        const bool bound = bind(x11, "XOpenDisplay", open) && bind(x11, "XCloseDisplay", close) &&
                           bind(x11, "XDefaultRootWindow", root) && bind(x11, "XQueryTree", queryTree) &&
                           bind(x11, "XInternAtom", atom) && bind(x11, "XGetWindowProperty", property) &&
                           bind(x11, "XFree", free) && bind(x11, "XRaiseWindow", raise) && bind(x11, "XSync", sync) &&
                           bind(x11, "XTranslateCoordinates", translate) && bind(x11, "XGetGeometry", geometry) &&
                           bind(x11, "XMoveResizeWindow", moveResize) &&
                           bind(xtst, "XTestFakeMotionEvent", motion) && bind(xtst, "XTestFakeButtonEvent", button);
        // A null name makes XOpenDisplay use the DISPLAY variable; it returns null when it cannot
        // connect.
        if (bound)
            display = open(nullptr);
    }
    ~X()
    {
        // The connection is closed while the library that holds the closing function is still
        // loaded.
        if (display != nullptr)
            close(display);
        for (void* library : {xtst, x11})
            if (library != nullptr)
                dlclose(library);
    }
    // The largest top-level window whose _NET_WM_PID is `pid`; 0 when none.
    unsigned long windowOf(qint64 pid)
    {
        unsigned long rootWindow = 0, up = 0, *children = nullptr;
        unsigned int count = 0;
        if (display == nullptr || queryTree(display, root(display), &rootWindow, &up, &children, &count) == 0)
            return 0;
        // The 1 asks for an atom that already exists, so 0 means the server does not know the
        // name.
        const unsigned long pidAtom = atom(display, "_NET_WM_PID", 1);
        unsigned long found = 0, foundArea = 0;
        for (unsigned int i = 0; i < count; ++i) {
            unsigned long type = 0, items = 0, after = 0;
            int format = 0;
            unsigned char* data = nullptr;
            // Reads one item of any type and leaves the property in place. Xlib hands over items
            // of format 32 as longs, even where a long has 64 bits, hence the cast to unsigned
            // long before comparing.
            const bool ours = pidAtom != 0 &&
                              property(display, children[i], pidAtom, 0, 1, 0, 0, &type, &format, &items, &after,
                                       &data) == 0 &&
                              data != nullptr && format == 32 && items == 1 &&
                              static_cast<qint64>(*reinterpret_cast<unsigned long*>(data)) == pid;
            if (data != nullptr)
                free(data);
            if (!ours)
                continue;
            const QRect r = rectOf(children[i]);
            const unsigned long area = static_cast<unsigned long>(r.width()) * static_cast<unsigned long>(r.height());
            // Of several windows of one process, 800 by 600 (480000) beats 200 by 300 (60000), and
            // on a tie the first listed stays. A window whose rectangle could not be read has area
            // 0 and is not chosen.
            if (area > foundArea) {
                found = children[i];
                foundArea = area;
            }
        }
        if (children != nullptr)
            free(children);
        return found;
    }
    // The position is relative to the parent, which for a window from windowOf is the root, and
    // the size leaves out the border. An empty rectangle means the request failed.
    QRect rectOf(unsigned long window)
    {
        unsigned long r = 0;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        if (geometry(display, window, &r, &x, &y, &width, &height, &border, &depth) == 0)
            return {};
        return QRect(x, y, int(width), int(height));
    }
    // Raises the window and moves the pointer to a window position.
    bool moveTo(qint64 pid, int x, int y)
    {
        const unsigned long window = windowOf(pid);
        if (window == 0)
            return false;
        // Otherwise the events could land on a window that covers this one.
        raise(display, window);
        int rootX = 0, rootY = 0;
        unsigned long child = 0;
        // The pointer is moved in root coordinates: for a borderless window at (100, 50), the
        // point (10, 20) becomes (110, 70).
        if (translate(display, window, root(display), x, y, &rootX, &rootY, &child) == 0)
            return false;
        const bool moved = motion(display, -1, rootX, rootY, 0) != 0;
        // Sends the buffered request and waits until the server has handled it, so a caller's
        // pause starts after the event; 0 keeps queued events.
        sync(display, 0);
        return moved;
    }
    // Button 1 acts wherever the pointer is, so moveTo must have succeeded first.
    bool press(bool down)
    {
        const bool sent = button(display, 1, down ? 1 : 0, 0) != 0;
        sync(display, 0);
        return sent;
    }
};

WindowInput::WindowInput(qint64 pid) : x_(std::make_unique<X>()), pid_(pid) {}

// Defined here, where X is a complete type, because the unique_ptr has to delete it.
WindowInput::~WindowInput() = default;

bool WindowInput::valid() const { return x_->display != nullptr && x_->windowOf(pid_) != 0; }

bool WindowInput::place(int width, int height)
{
    const unsigned long window = x_->windowOf(pid_);
    if (window == 0)
        return false;
    x_->moveResize(x_->display, window, 0, 0, unsigned(width), unsigned(height));
    x_->sync(x_->display, 0);
    // The page lays itself out anew at the new size.
    QThread::msleep(1500);
    // A window manager may refuse or adjust the requested size, so the result is measured; the
    // position is not compared.
    return geometry().size() == QSize(width, height);
}

QRect WindowInput::geometry()
{
    const unsigned long window = x_->windowOf(pid_);
    return window != 0 ? x_->rectOf(window) : QRect();
}

bool WindowInput::click(int x, int y)
{
    if (!x_->moveTo(pid_, x, y))
        return false;
    QThread::msleep(50);
    const bool down = x_->press(true);
    QThread::msleep(50);
    // The release stands first in the expression so that it is sent even if the press failed.
    return x_->press(false) && down;
}

bool WindowInput::drag(int x0, int y0, int x1, int y1)
{
    if (!x_->moveTo(pid_, x0, y0) || !x_->press(true))
        return false;
    const int steps = 10;
    bool moved = true;
    for (int i = 1; i <= steps; ++i) {
        QThread::msleep(40);
        // Multiplying before dividing makes the path end exactly on its target: from 100 to 205,
        // step 3 gives 100 + 315 / 10 = 131 and step 10 gives 205. moveTo stands before `moved` so
        // that one failed step does not skip the later ones.
        moved = x_->moveTo(pid_, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps) && moved;
    }
    QThread::msleep(100);
    return x_->press(false) && moved;
}

bool WindowInput::hold(int x, int y, int milliseconds)
{
    if (!x_->moveTo(pid_, x, y) || !x_->press(true))
        return false;
    QThread::msleep(static_cast<unsigned long>(milliseconds));
    return x_->press(false);
}

QImage WindowInput::grab()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const unsigned long window = x_->windowOf(pid_);
    if (screen == nullptr || window == 0)
        return {};
    // grabWindow reads pixels from the screen, so a window lying on top would be in the picture;
    // the pause below leaves time to repaint.
    x_->raise(x_->display, window);
    x_->sync(x_->display, 0);
    QThread::msleep(300);
    return screen->grabWindow(window).toImage();
}

} // namespace programwindow
