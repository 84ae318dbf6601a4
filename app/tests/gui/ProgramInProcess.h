#pragma once

// The program itself, started in this test process through its own start-up
// (the real main QML, registrations, engine and playback camera), driven
// from a thread of the test as a user drives it: mouse and keys on its
// window, the automation socket, and its log read back.

#include <QPointF>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class QObject;
class QQuickItem;
class QQuickWindow;

namespace programtest {

class ProgramDriver {
public:
    // Runs `work` on the program's interface thread and waits for it.
    void onGui(const std::function<void()>& work);

    // Waits until `condition`, evaluated on the interface thread, holds.
    bool waitFor(const std::function<bool()>& condition, int timeoutMs = 30000);
    bool waitForLogLine(const std::string& fragment, int timeoutMs = 60000);
    std::vector<std::string> logTexts() const;

    // One request over the automation socket; the reply without its newline.
    QString automation(const QByteArray& request);
    bool waitForReply(const QByteArray& request, const QString& wanted, int timeoutMs = 60000);

    // Interface-thread helpers (call inside onGui).
    static QQuickWindow* window();
    // The visible item with that object name, or with that text property
    // (a button's label); null when none is shown.
    static QQuickItem* itemNamed(const QString& objectName);
    static QQuickItem* itemWithText(const QString& text);
    static QQuickItem* itemWhere(const std::function<bool(QQuickItem*)>& wanted);
    static QPointF centreInWindow(QQuickItem* item);

    // Input as a user gives it (each waits on the interface thread).
    bool click(const std::function<QQuickItem*()>& find);
    void clickAt(QPointF windowPoint);
    void holdAt(QPointF windowPoint, int milliseconds);
    // Holds the button down until the program answers the hold (`answered`,
    // checked on the interface thread), as a user keeps pressing until the
    // tile shows it is chosen; a busy interface thread then cannot see the
    // release before its own hold timer. False when no answer came in time.
    bool holdUntil(QPointF windowPoint, const std::function<bool()>& answered, int timeoutMs = 30000);
    void type(const QString& text);
    void key(int qtKey);
    // Waits until the window has drawn two frames asked for after the input
    // just given, so that what the input changed at once is on screen before
    // the next step, as a user sees it. What the input starts (a page that
    // loads, a file that is written) each test waits for by what it shows.
    void settle();

    // A scan of the playback camera started from the gallery, as the
    // automation channel starts one: `milliseconds` of mapping, then stop;
    // the 3D page then shows the saved scan. With `whileMapping`, that runs
    // halfway through the mapping.
    bool scanAndShow(int milliseconds, const std::function<void()>& whileMapping = {});

    // The window as the user sees it, kept in the build's artefact folder.
    void screenshot(const QString& name);

    const QString& home() const { return home_; }
    explicit ProgramDriver(QString home) : home_(std::move(home)) {}

private:
    QString home_;
};

// Whether the program starts with its licence accepted, as every start after
// the first does, or shows the licence page first.
enum class Licence { Accepted, NotYetAccepted };

// Starts the program with `arguments` in the test's home folder (the licence
// as `licence` says besides what the settings file holds already, the
// playback camera on the bundled sequence unless ORBEX_PLAYBACK_SEQUENCE
// names another folder); `script` runs on a thread of its own and the program
// quits once it returns. The program's exit status.
int runProgram(const QStringList& arguments, const std::function<void(ProgramDriver&)>& script,
               Licence licence = Licence::Accepted);

} // namespace programtest
