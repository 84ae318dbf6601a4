#pragma once

// The program itself run as a user meets it, for the tests that start it: a
// session with a home folder of its own, its deciphered log, its automation
// socket, and mouse and keyboard input on its window through the display's
// test extension.

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <dlfcn.h>
#include <sys/stat.h>

#include <cctype>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace programsession {

// The lines of the program's log, deciphered, without their time stamps.
std::vector<std::string> logTexts(const QString& logFile);
bool containsLine(const std::vector<std::string>& texts, const std::string& fragment);

// One user's session: a home folder shared by the instances started in it.
class Session {
public:
    Session()
    {
        QDir(home_.path()).mkpath("run");
        chmod(home_.filePath("run").toLocal8Bit().constData(), 0700);
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert("HOME", home_.path());
        environment_.insert("XDG_RUNTIME_DIR", home_.filePath("run"));
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR", "ORBEX_LOG_KEY", "ORBEX_LOG_IV"})
            environment_.remove(name);
    }

    QString logFile() const { return home_.filePath("Documents/Orbex/Log/Log.txt"); }
    void setEnvironment(const QString& name, const QString& value) { environment_.insert(name, value); }
    QString runtimeFolder() const { return home_.filePath("run"); }
    QString path(const QString& name) const { return home_.filePath(name); }

    std::unique_ptr<QProcess> start(const QStringList& arguments, const QString& workingFolder = QString())
    {
        auto process = std::make_unique<QProcess>();
        if (!workingFolder.isEmpty())
            process->setWorkingDirectory(workingFolder);
        process->setProcessEnvironment(environment_);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(ORBEX_PROGRAM_PATH), arguments);
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }

    // Waits until the log holds a line with the fragment.
    bool waitForLogLine(const std::string& fragment, int timeoutMs = 30000) const
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            if (containsLine(logTexts(logFile()), fragment))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

private:
    QTemporaryDir home_;
    QProcessEnvironment environment_;
};

// Asks the program to end as a desktop session does and waits for it; its
// exit code.
int terminate(QProcess& process);

// One request line over the automation socket; the reply without its newline.
QString askAutomation(const QString& socketPath, const QByteArray& request);
bool waitForReply(const QString& socketPath, const QByteArray& request, const QString& wanted, int timeoutMs);

// The first scan file that appears in the session's data folder within two
// minutes; empty when none does.
QString waitForFirstSavedScan(Session& session);

// Starts the program, scans for `scanMilliseconds` through the automation
// socket, waits for the saved scan file and ends the program; the file's path
// in `saved`.
void scanAndQuit(Session& session, QString& saved, unsigned long scanMilliseconds);

// A session whose playback camera plays the bundled sequence for a scan.
// The playback follows the program instead of its clock: with software GL a
// first key frame takes half a second, and a camera at 30 frames a second
// would move on too far meanwhile for tracking to follow. The licence was
// accepted before: the gallery is the first page. `settings` are further
// lines of the program's settings file.
void prepareScanSession(Session& session, const QByteArray& settings = QByteArray());

// The display's client library and its test extension, loaded at run time:
// the test needs no X development files.
class XDisplay {
public:
    XDisplay() : x11_(dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL)), xtst_(dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL))
    {
        if (x11_ != nullptr && xtst_ != nullptr && bind())
            display_ = open_(nullptr);
    }
    ~XDisplay()
    {
        if (display_ != nullptr)
            close_(display_);
        for (void* library : {xtst_, x11_})
            if (library != nullptr)
                dlclose(library);
    }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // Raises the top-level window of the process and clicks the first mouse
    // button at a position inside it, as a user's click arrives: other
    // windows on the test display cannot take the click.
    bool clickInWindowOf(qint64 pid, int x, int y)
    {
        const unsigned long window = raiseWindowOf(pid);
        if (window == 0)
            return false;
        int rootX = 0, rootY = 0;
        unsigned long child = 0;
        if (translate_(display_, window, defaultRoot_(display_), x, y, &rootX, &rootY, &child) == 0)
            return false;
        const bool sent = motion_(display_, -1, rootX, rootY, 0) != 0 && button_(display_, 1, 1, 50) != 0 &&
                          button_(display_, 1, 0, 50) != 0;
        sync_(display_, 0);
        return sent;
    }

    // Raises the top-level window of the process above the other test
    // windows on the display; its id, 0 when there is none.
    unsigned long raiseWindowOf(qint64 pid)
    {
        if (display_ == nullptr)
            return 0;
        const unsigned long window = windowOf(pid, defaultRoot_(display_));
        if (window != 0) {
            raise_(display_, window);
            sync_(display_, 0);
        }
        return window;
    }

    // The size of the process's top-level window; empty when it has none.
    std::pair<int, int> windowSizeOf(qint64 pid)
    {
        const unsigned long window = display_ != nullptr ? windowOf(pid, defaultRoot_(display_)) : 0;
        unsigned long root = 0;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        if (window == 0 || geometry_(display_, window, &root, &x, &y, &width, &height, &border, &depth) == 0)
            return {0, 0};
        return {int(width), int(height)};
    }

    // Types the text into the focused item of the process's window, key by
    // key as a US keyboard sends it (letters, digits, "/", ".", "-", "_", " ").
    bool typeInWindowOf(qint64 pid, const std::string& text)
    {
        if (raiseWindowOf(pid) == 0 || keysym_ == nullptr)
            return false;
        for (char c : text) {
            const bool shifted = std::isupper(static_cast<unsigned char>(c)) || c == '_';
            const std::string name = keyNameOf(c);
            if (name.empty() || !sendKey(name, shifted ? "Shift_L" : ""))
                return false;
        }
        return true;
    }

    // Presses and releases one key by its X name ("Return", "Tab", "Down"),
    // with a modifier key held when one is named ("Control_L", "Shift_L").
    bool pressKeyInWindowOf(qint64 pid, const std::string& name, const std::string& modifier = std::string())
    {
        return raiseWindowOf(pid) != 0 && sendKey(name, modifier);
    }

private:
    static std::string keyNameOf(char c)
    {
        if (std::isalnum(static_cast<unsigned char>(c)))
            return std::string(1, char(std::tolower(static_cast<unsigned char>(c))));
        switch (c) {
        case '/': return "slash";
        case '.': return "period";
        case '-': return "minus";
        case '_': return "minus";
        case ' ': return "space";
        default: return {};
        }
    }
    bool sendKey(const std::string& name, const std::string& modifier)
    {
        const unsigned char code = keycode_(display_, keysym_(name.c_str()));
        const unsigned char held = modifier.empty() ? 0 : keycode_(display_, keysym_(modifier.c_str()));
        if (code == 0 || (!modifier.empty() && held == 0))
            return false;
        bool sent = true;
        if (held != 0)
            sent = sent && key_(display_, held, 1, 0) != 0;
        sent = sent && key_(display_, code, 1, 20) != 0 && key_(display_, code, 0, 20) != 0;
        if (held != 0)
            sent = sent && key_(display_, held, 0, 0) != 0;
        sync_(display_, 0);
        // One key at a time, as a typist sends them: a busy program reads
        // its events late, and key repeats must not merge.
        QThread::msleep(30);
        return sent;
    }
    template <typename F>
    bool symbol(void* library, const char* name, F& function)
    {
        function = reinterpret_cast<F>(dlsym(library, name));
        return function != nullptr;
    }
    bool bind()
    {
        return symbol(x11_, "XOpenDisplay", open_) && symbol(x11_, "XCloseDisplay", close_) &&
               symbol(x11_, "XDefaultRootWindow", defaultRoot_) && symbol(x11_, "XQueryTree", queryTree_) &&
               symbol(x11_, "XInternAtom", internAtom_) && symbol(x11_, "XGetWindowProperty", property_) &&
               symbol(x11_, "XFree", free_) && symbol(x11_, "XRaiseWindow", raise_) &&
               symbol(x11_, "XSync", sync_) && symbol(x11_, "XTranslateCoordinates", translate_) &&
               symbol(x11_, "XGetGeometry", geometry_) &&
               symbol(xtst_, "XTestFakeMotionEvent", motion_) && symbol(xtst_, "XTestFakeButtonEvent", button_) &&
               symbol(x11_, "XStringToKeysym", keysym_) && symbol(x11_, "XKeysymToKeycode", keycode_) &&
               symbol(xtst_, "XTestFakeKeyEvent", key_);
    }
    // The largest window below `parent` whose _NET_WM_PID is `pid`.
    unsigned long windowOf(qint64 pid, unsigned long parent)
    {
        unsigned long root = 0, up = 0, *children = nullptr;
        unsigned int count = 0;
        if (queryTree_(display_, parent, &root, &up, &children, &count) == 0)
            return 0;
        const unsigned long pidAtom = internAtom_(display_, "_NET_WM_PID", 1);
        unsigned long found = 0;
        unsigned long foundArea = 0;
        for (unsigned int i = 0; i < count; ++i) {
            unsigned long type = 0, items = 0, after = 0;
            int format = 0;
            unsigned char* data = nullptr;
            const bool has = pidAtom != 0 &&
                             property_(display_, children[i], pidAtom, 0, 1, 0, 0 /* AnyPropertyType */, &type,
                                       &format, &items, &after, &data) == 0 &&
                             data != nullptr && format == 32 && items == 1;
            if (has && static_cast<qint64>(*reinterpret_cast<unsigned long*>(data)) == pid) {
                unsigned long geometryRoot = 0;
                int x = 0, y = 0;
                unsigned int width = 0, height = 0, border = 0, depth = 0;
                const unsigned long area =
                    geometry_(display_, children[i], &geometryRoot, &x, &y, &width, &height, &border, &depth) != 0
                        ? static_cast<unsigned long>(width) * height
                        : 0;
                if (area > foundArea) {
                    found = children[i];
                    foundArea = area;
                }
            }
            if (data != nullptr)
                free_(data);
        }
        if (children != nullptr)
            free_(children);
        return found;
    }

    void* x11_;
    void* xtst_;
    void* display_ = nullptr;
    void* (*open_)(const char*) = nullptr;
    int (*close_)(void*) = nullptr;
    unsigned long (*defaultRoot_)(void*) = nullptr;
    int (*queryTree_)(void*, unsigned long, unsigned long*, unsigned long*, unsigned long**, unsigned int*) = nullptr;
    unsigned long (*internAtom_)(void*, const char*, int) = nullptr;
    int (*property_)(void*, unsigned long, unsigned long, long, long, int, unsigned long, unsigned long*, int*,
                     unsigned long*, unsigned long*, unsigned char**) = nullptr;
    int (*free_)(void*) = nullptr;
    int (*raise_)(void*, unsigned long) = nullptr;
    int (*sync_)(void*, int) = nullptr;
    int (*translate_)(void*, unsigned long, unsigned long, int, int, int*, int*, unsigned long*) = nullptr;
    int (*geometry_)(void*, unsigned long, unsigned long*, int*, int*, unsigned int*, unsigned int*, unsigned int*,
                     unsigned int*) = nullptr;
    int (*motion_)(void*, int, int, int, unsigned long) = nullptr;
    int (*button_)(void*, unsigned int, int, unsigned long) = nullptr;
    unsigned long (*keysym_)(const char*) = nullptr;
    unsigned char (*keycode_)(void*, unsigned long) = nullptr;
    int (*key_)(void*, unsigned int, int, unsigned long) = nullptr;
};

} // namespace programsession
