#pragma once

// The program run as a user runs it, for tests that drive its window: a home
// folder of its own, the playback camera on the bundled sequence, the
// automation socket, the deciphered log, and mouse and key input sent
// through the display's test extension to the program's window.

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace programwindow {

// The log's lines without their time stamps; empty before the log exists.
std::vector<std::string> logTexts(const QString& logFile);
long countLines(const std::vector<std::string>& texts, const std::string& fragment);

// One user's home folder with the licence accepted and the playback camera
// on the bundled sequence, played frame by frame as the program asks.
class Session {
public:
    Session();
    QString path(const QString& name) const { return home_.filePath(name); }
    QString logFile() const { return path("Documents/Orbex/Log/Log.txt"); }
    QString socketPath() const { return path("run/orbex-api-5511"); }
    std::unique_ptr<QProcess> start(const QStringList& arguments);
    // Waits until the log holds the fragment in at least `count` lines.
    bool waitForLog(const std::string& fragment, int timeoutMs, long count = 1) const;
    // One automation request; the reply without its newline.
    QString ask(const QByteArray& request) const;
    bool waitForReply(const QByteArray& request, const QString& wanted, int timeoutMs) const;

private:
    QTemporaryDir home_;
    QProcessEnvironment environment_;
};

// Starts the program, scans for `scanMilliseconds` and waits until the 3D
// page shows the saved scan.
std::unique_ptr<QProcess> scanToTheViewPage(Session& session, unsigned long scanMilliseconds);

// Ends the program as a desktop session does; its exit code.
int terminate(QProcess& process);

// Input to the top-level window of one process, in window coordinates.
class WindowInput {
public:
    explicit WindowInput(qint64 pid);
    ~WindowInput();
    WindowInput(const WindowInput&) = delete;
    WindowInput& operator=(const WindowInput&) = delete;

    bool valid() const;
    // Moves the window to the display's top-left corner at this size, so that
    // its controls lie where a test expects them.
    bool place(int width, int height);
    // The window's size (raised above the other test windows first).
    QRect geometry();
    bool click(int x, int y);
    // Presses the first button at the start, moves in steps, releases.
    bool drag(int x0, int y0, int x1, int y1);
    // Presses the first button, holds it for `milliseconds`, releases.
    bool hold(int x, int y, int milliseconds);
    // A grab of the window; null when it cannot be taken.
    QImage grab();

private:
    struct X;
    std::unique_ptr<X> x_;
    qint64 pid_;
};

} // namespace programwindow
