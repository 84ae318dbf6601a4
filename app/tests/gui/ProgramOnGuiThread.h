#pragma once

// The program run on the test's own GUI thread: a scenario that drives its
// window between turns of the event loop.

#include <QByteArray>
#include <QPointF>
#include <Qt>
#include <QString>

#include <functional>

#include "app/tests/gui/SharedScans.h"

class QObject;
class QQuickItem;
class QQuickWindow;

namespace programgui {

// The program as main() runs it (its start-up, registrations, main QML and
// engine thread), in this process, with the licence accepted and the given
// log level. `scenario` runs on the GUI thread once the main window shows
// the gallery, with the event loop running; the program ends when it
// returns. Returns the program's exit status. The playback camera plays
// `sequenceFolder`, or the default sequence when it is empty; `settings` are
// further lines of the settings file's [General] group.
class Program;
int runProgram(const std::function<void(Program&)>& scenario, int logLevel = 2, const QString& sequenceFolder = {},
               const QByteArray& settings = {});

class Program {
public:
    explicit Program(QQuickWindow* window) : window_(window) {}
    QQuickWindow* window() const { return window_; }
    // The first object of that name under the main window's content.
    QObject* find(const char* objectName) const;
    QQuickItem* item(const char* objectName) const;
    // The shown item whose text is `text` (a button's label), the one on top
    // when several are; null when none is.
    QQuickItem* itemWithText(const QString& text) const;
    // Runs the event loop until `done` holds or the time is up.
    bool waitUntil(const std::function<bool()>& done, int milliseconds = 30000) const;
    void settle(int milliseconds) const;

    // Input on the window, in window pixels.
    void click(QPointF at) const;
    void click(QQuickItem* item) const;
    // Press, keep still for `milliseconds`, release.
    void hold(QPointF at, int milliseconds) const;
    // With Shift held the 3D view pans instead of turning.
    void drag(QPointF from, QPointF to, int steps = 12, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const;
    // The wheel turned by whole notches (over the 3D view, negative ones
    // pull the camera back).
    void wheel(QPointF at, int notches) const;
    // Runs the event loop until the window has shown a frame synchronised
    // with the items as they are now and the view `view` (if any) has come
    // to rest: what a 3D view reads back of its drawn depth is then the
    // view that its matrix says. Wheel and drag end with it; a loaded
    // machine draws long after the input.
    void waitForDrawn(QQuickItem* view = nullptr, int milliseconds = 60000) const;
    QPointF centreOf(QQuickItem* item) const;
    // Keys to the item that has the keyboard focus.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const;
    void type(const QString& text) const;

    // One request over the automation socket, and the reply without its
    // line end; or waits until the request gets the wanted reply.
    QString askAutomation(const QByteArray& request) const;
    bool waitForAutomationReply(const QByteArray& request, const QString& wanted) const;

    // A scan with the playback camera through the automation socket, as
    // ProgramRunTest's sessions make one, recording for `milliseconds` and
    // then until the scan has `keyFrames` key frames (the playback waits for
    // the program, so a loaded machine records fewer frames in a given
    // time): the saved scan file's path, or empty (with a failure).
    QString scanWithPlaybackCamera(int milliseconds, int keyFrames = 0) const;
    // The same, recording until `recordUntil` holds for the scanning page's
    // tracker item, asked as the program runs (for five minutes at most).
    QString scanWithPlaybackCamera(const std::function<bool(const QObject& tracker)>& recordUntil) const;
    // The scan that several tests work on, each on its own copy: scanning is
    // most of such a test's time, and the scans would be alike. Under ctest
    // (ORBEX_SHARED_SCANS names the folder) one setup test makes it with
    // publishScan, and this copies it into the program's data folder; run by
    // hand, the test scans by the recipe for itself. The copy's path, or
    // empty (with a failure, also when the program plays another sequence).
    QString sharedScan(const SharedScanRecipe& recipe) const;
    // Scans by the recipe and, under ctest, leaves the scan in the shared
    // folder for the tests that share it: the saved scan's path in the data
    // folder, or empty (with a failure).
    QString publishScan(const SharedScanRecipe& recipe) const;
    // Opens the scan on the 3D page as the gallery does, and waits until its
    // view shows it; the page, or null (with a failure) when it did not open.
    QObject* openScan(const QString& path) const;
    // Waits until the 3D page's view shows a scan (opened from the gallery's
    // tile, say); the page, or null when it did not show one.
    QObject* waitForShownScan() const;
    // The 3D page's scene view item.
    QObject* sceneView() const;
    // Waits until no camera flight runs on the 3D page.
    bool waitForLanding() const;
    // Waits until the busy overlay of a long scene operation (opening,
    // Optimise, saving) has gone: until then it takes every click. False
    // when it stayed.
    bool waitUntilNotBusy(int milliseconds = 120000) const;

private:
    QQuickWindow* window_ = nullptr;
};

} // namespace programgui
