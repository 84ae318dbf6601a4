#pragma once

// Running the program itself from a test: a user's session with a home and a
// runtime folder of its own, the program's enciphered log read back, and
// requests over its automation socket.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "app/tests/gui/SharedScans.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace programrun {

// The lines of the program's log, each without its time stamp.
std::vector<std::string> logTexts(const QString& logFile);
bool containsLine(const std::vector<std::string>& texts, const std::string& fragment);
long countLines(const std::vector<std::string>& texts, const std::string& fragment);

// One user's session: a home folder shared by the instances started in it.
class Session {
public:
    Session();

    QString logFile() const { return home_.filePath("Documents/Orbex/Log/Log.txt"); }
    void setEnvironment(const QString& name, const QString& value) { environment_.insert(name, value); }
    QString environmentValue(const QString& name) const { return environment_.value(name); }
    QString runtimeFolder() const { return home_.filePath("run"); }
    QString path(const QString& name) const { return home_.filePath(name); }
    // The automation socket of an instance of this session.
    QString socketPath() const { return runtimeFolder() + "/orbex-api-5511"; }

    std::unique_ptr<QProcess> start(const QStringList& arguments, const QString& workingFolder = QString());
    // The same with the standard error stream kept for the test to read.
    std::unique_ptr<QProcess> startKeepingErrors(const QStringList& arguments);
    // Waits until the log holds a line with the fragment.
    bool waitForLogLine(const std::string& fragment, int timeoutMs = 30000) const;

private:
    QTemporaryDir home_;
    QProcessEnvironment environment_;
};

// Asks `holds` again every `pollMs` until it holds (true) or `timeoutMs` has
// passed (false): what every wait on the program's work comes down to.
bool waitUntil(const std::function<bool()>& holds, int timeoutMs, int pollMs = 200);

// The last lines of the session's log, for a failure's message.
std::string logTail(const Session& session, std::size_t lines = 25);

// Waits until the log holds the fragment in at least `wanted` lines.
bool waitForCount(const Session& session, const std::string& fragment, long wanted, int timeoutMs);

// Waits until the 3D page takes input with the session's `scans`-th scan
// shown and saved: the busy overlay blocks input while the scan loads and
// while the automatic save runs (a long operation), whichever ends last; the
// page may have said "Showing Scene" before the load ended, but not since a
// long operation began.
bool waitForTheShownScanToTakeInput(const Session& session, long scans, int timeoutMs = 120000);

// How long a recording may take to reach the key frames a test asks for:
// a loaded machine with software GL processes a few frames a second, and the
// playback camera waits for each.
constexpr int kKeyFramesTimeoutMs = 300000;
// Waits until the scanning page has said `scans` times (this session's scans
// that reached it, this one included) that the running scan has `keyFrames`
// key frames; needs the log level 2.
bool waitForKeyFrames(const Session& session, int keyFrames, long scans = 1,
                      int timeoutMs = kKeyFramesTimeoutMs);

// A session whose playback camera plays the sequence folder for a scan. The
// playback follows the program instead of its clock: with software GL a
// first key frame takes half a second, and a camera at 30 frames a second
// would move on too far meanwhile for tracking to follow. The licence was
// accepted before: the gallery is the first page.
// The playback camera on `sequenceFolder`, following the program rather
// than its own clock, and the licence accepted; `settings` are further lines
// of the settings file's [General] group.
void prepareScanSession(Session& session, const QString& sequenceFolder = QStringLiteral(ORBEX_DEFAULT_SEQUENCE_DIR),
                        const QByteArray& settings = QByteArray());
// The first scan file that appears in the session's data folder within two
// minutes; empty when none does.
QString waitForFirstSavedScan(const Session& session);
// Starts the program, scans for `scanMilliseconds` through the automation
// socket, waits for the saved scan file and ends the program; the file's path
// in `saved`.
void scanAndQuit(Session& session, QString& saved, unsigned long scanMilliseconds);
// The same, recording until the scan has `keyFrames` key frames however
// slowly the machine runs.
void scanKeyFramesAndQuit(Session& session, QString& saved, int keyFrames);
// The recipe's scan in the session's data folder, its path in `saved`: under
// ctest the shared one, copied; run by hand, scanned as above for the
// recipe's time (which must ask for no key frames). The session must play the
// recipe's sequence.
void scanAndQuit(Session& session, QString& saved, const programgui::SharedScanRecipe& recipe);
// Starts the program and scans for `scanMilliseconds` through the automation
// socket; the program, left on the 3D page showing the scan.
std::unique_ptr<QProcess> scanToTheViewPage(Session& session, unsigned long scanMilliseconds);

// Asks the program to end as a desktop session does and waits for it.
int terminate(QProcess& process);

// One request line over the automation socket; the reply without its newline.
QString askAutomation(const QString& socketPath, const QByteArray& request);
bool waitForReply(const QString& socketPath, const QByteArray& request, const QString& wanted, int timeoutMs);

} // namespace programrun
