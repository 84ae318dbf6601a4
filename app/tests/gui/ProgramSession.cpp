/*
 * Runs the real program as a separate process in a temporary home folder and follows its progress
 * from outside, by polling its log, its automation socket and its data folder. Session owns the
 * home and the environment, which must be complete before start() because the process receives a
 * copy. The scan helpers keep one order: program ready, new scan, sensor streaming, mapping on,
 * mapping off, result awaited.
 */
#include "app/tests/gui/ProgramSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QThread>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "testsupport/LogReader.h"

namespace programrun {

std::vector<std::string> logTexts(const QString& logFile)
{
    return shelltest::logTexts(logFile);
}

bool containsLine(const std::vector<std::string>& texts, const std::string& fragment)
{
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& text) { return text.find(fragment) != std::string::npos; });
}

long countLines(const std::vector<std::string>& texts, const std::string& fragment)
{
    return std::count_if(texts.begin(), texts.end(),
                         [&](const std::string& text) { return text.find(fragment) != std::string::npos; });
}

// The condition is tested before the clock, so it is asked at least once even with a timeout of 0.
// With timeoutMs 300, pollMs 200 and a quick condition that stays false, it is asked at about 0,
// 200 and 400 ms before the wait gives up.
bool waitUntil(const std::function<bool()>& holds, int timeoutMs, int pollMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!holds()) {
        if (timer.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(static_cast<unsigned long>(pollMs));
    }
    return true;
}

bool waitForCount(const Session& session, const std::string& fragment, long wanted, int timeoutMs)
{
    return waitUntil([&] { return countLines(logTexts(session.logFile()), fragment) >= wanted; }, timeoutMs);
}

std::string logTail(const Session& session, std::size_t lines)
{
    const std::vector<std::string> texts = logTexts(session.logFile());
    std::string tail;
    // The comparison guards the unsigned subtraction: with 30 lines and a limit of 25 the loop
    // starts at index 5, with 10 lines at 0 instead of wrapping round.
    for (std::size_t i = texts.size() > lines ? texts.size() - lines : 0; i < texts.size(); ++i)
        tail += "\n  " + texts[i];
    return tail;
}

bool waitForTheShownScanToTakeInput(const Session& session, long scans, int timeoutMs)
{
    const auto takesInput = [&] {
        const std::vector<std::string> texts = logTexts(session.logFile());
        const std::string state = "[APP STATE]: ";
        // Searched from the end, because only the latest state counts: a "Showing Scene" line
        // followed by another state line means the page is not ready.
        const auto lastState = std::find_if(texts.rbegin(), texts.rend(), [&](const std::string& text) {
            return text.find(state) != std::string::npos;
        });
        return lastState != texts.rend() && lastState->find(state + "Showing Scene") != std::string::npos &&
               countLines(texts, "The scan is shown.") >= scans &&
               countLines(texts, " no longer has unsaved changes.") >= scans;
    };
    return waitUntil(takesInput, timeoutMs);
}

bool waitForKeyFrames(const Session& session, int keyFrames, long scans, int timeoutMs)
{
    return waitForCount(session, "HvTrackingItem: the scan has " + std::to_string(keyFrames) + " key frames", scans,
                        timeoutMs);
}

Session::Session()
{
    QDir(home_.path()).mkpath("run");
    chmod(home_.filePath("run").toLocal8Bit().constData(), 0700);
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert("HOME", home_.path());
    environment_.insert("XDG_RUNTIME_DIR", home_.filePath("run"));
    // An inherited XDG_CONFIG_HOME or XDG_DATA_HOME would take precedence over the folders derived
    // from HOME and lead out of the temporary home.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR", "ORBEX_LOG_KEY", "ORBEX_LOG_IV"})
        environment_.remove(name);
}

std::unique_ptr<QProcess> Session::start(const QStringList& arguments, const QString& workingFolder)
{
    auto process = std::make_unique<QProcess>();
    if (!workingFolder.isEmpty())
        process->setWorkingDirectory(workingFolder);
    process->setProcessEnvironment(environment_);
    // Passes the program's error output straight on to the test's own, so it cannot be read from
    // the QProcess.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(ORBEX_PROGRAM_PATH), arguments);
    EXPECT_TRUE(process->waitForStarted(10000));
    return process;
}

std::unique_ptr<QProcess> Session::startKeepingErrors(const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment_);
    process->start(QStringLiteral(ORBEX_PROGRAM_PATH), arguments);
    EXPECT_TRUE(process->waitForStarted(10000));
    return process;
}

bool Session::waitForLogLine(const std::string& fragment, int timeoutMs) const
{
    return waitUntil([&] { return containsLine(logTexts(logFile()), fragment); }, timeoutMs, 50);
}

void prepareScanSession(Session& session, const QString& sequenceFolder, const QByteArray& settings)
{
    session.setEnvironment("ORBEX_PLAYBACK_SEQUENCE", sequenceFolder);
    // With software GL a camera at its own pace moves on too far for
    // tracking to follow.
    session.setEnvironment("ORBEX_PLAYBACK_REAL_TIME", "0");
    shelltest::writeFile(session.path(".config/Halvane/Orbex.conf"),
                         "[General]\nhaveAcceptedEula=true\n" + settings);
}

QString waitForFirstSavedScan(const Session& session)
{
    // Kept outside the lambda so that the successful listing is still there afterwards. It is
    // sorted by name, so of several new files the first by name is taken.
    QStringList files;
    const bool saved = waitUntil(
        [&] {
            files = QDir(session.path("Documents/Orbex/Data")).entryList({"*.hv"}, QDir::Files);
            return !files.isEmpty();
        },
        120000);
    return saved ? session.path("Documents/Orbex/Data/" + files.first()) : QString();
}

namespace {

// Starts the program and records until `recorded` returns; then as scanAndQuit.
template <typename Recording>
void recordAndQuit(Session& session, QString& saved, Recording recorded)
{
    // The ASSERT macros need a function that returns void, hence the path handed back through
    // `saved`. Leaving early on one of them destroys orbex, and QProcess kills a program that is
    // still running when it is destroyed.
    auto orbex = session.start({"-log2"});
    ASSERT_TRUE(session.waitForLogLine("API ready finished.", 60000));
    ASSERT_TRUE(waitForReply(session.socketPath(), "StartNewScan", "OK", 60000));
    ASSERT_TRUE(waitForReply(session.socketPath(), "IsSensorRunning", "YES", 60000));
    ASSERT_EQ(askAutomation(session.socketPath(), "StartMapping"), "OK");
    // An ASSERT inside the lambda returns only from the lambda; this macro notices the fatal
    // failure and stops the sequence here.
    ASSERT_NO_FATAL_FAILURE(recorded());
    ASSERT_EQ(askAutomation(session.socketPath(), "StopMapping"), "OK");
    ASSERT_TRUE(session.waitForLogLine("HvTrackingItem: scan finished with ", 60000));
    saved = waitForFirstSavedScan(session);
    ASSERT_FALSE(saved.isEmpty()) << "no scan file in the data folder";
    // The folder listing proves only that the file's name exists, so the program gets another
    // second before it is told to end.
    QThread::msleep(1000);
    EXPECT_EQ(terminate(*orbex), 0);
}

} // namespace

void scanAndQuit(Session& session, QString& saved, unsigned long scanMilliseconds)
{
    recordAndQuit(session, saved, [&] { QThread::msleep(scanMilliseconds); });
}

void scanKeyFramesAndQuit(Session& session, QString& saved, int keyFrames)
{
    recordAndQuit(session, saved, [&] {
        ASSERT_TRUE(waitForKeyFrames(session, keyFrames)) << "the scan did not reach " << keyFrames << " key frames";
    });
}

void scanAndQuit(Session& session, QString& saved, const programgui::SharedScanRecipe& recipe)
{
    ASSERT_TRUE(programgui::playsSequenceOf(recipe, session.environmentValue("ORBEX_PLAYBACK_SEQUENCE")));
    if (programgui::sharedScansFolder().isEmpty()) {
        // Scanned for its time only: the automation socket cannot wait for
        // key frames.
        ASSERT_EQ(recipe.keyFrames, 0) << "the scan \"" << recipe.name.toStdString() << "\" needs key frames";
        scanAndQuit(session, saved, static_cast<unsigned long>(recipe.milliseconds));
        return;
    }
    saved = programgui::copySharedScan(recipe, session.path("Documents/Orbex/Data"));
    ASSERT_FALSE(saved.isEmpty());
}

// ASSERT cannot be used in a function that returns a value, so after a failed step the remaining
// ones still run. The caller owns the running program, and dropping the pointer kills it.
std::unique_ptr<QProcess> scanToTheViewPage(Session& session, unsigned long scanMilliseconds)
{
    auto orbex = session.start({"-log2"});
    EXPECT_TRUE(session.waitForLogLine("API ready finished.", 60000));
    EXPECT_TRUE(waitForReply(session.socketPath(), "StartNewScan", "OK", 60000)) << "the gallery did not show";
    EXPECT_TRUE(waitForReply(session.socketPath(), "IsSensorRunning", "YES", 60000))
        << "the playback camera did not stream";
    EXPECT_EQ(askAutomation(session.socketPath(), "StartMapping"), "OK");
    QThread::msleep(scanMilliseconds);
    EXPECT_EQ(askAutomation(session.socketPath(), "StopMapping"), "OK");
    EXPECT_TRUE(session.waitForLogLine("The scan is shown.", 120000)) << "the 3D page did not show the scan";
    return orbex;
}

// SIGTERM gives the program the chance to shut down by itself. The exit code means something only
// if it did, so a program killed by the signal fails the NormalExit check.
int terminate(QProcess& process)
{
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    // A loaded machine can take a while to tear down the engine and its GL.
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return process.exitCode();
}

// Each request opens its own connection. Reading stops at a newline, on disconnect or after 30
// seconds without data, and returns what has arrived, so a silent program gives an empty string.
QString askAutomation(const QString& socketPath, const QByteArray& request)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(5000))
        return QStringLiteral("no connection");
    socket.write(request + '\n');
    socket.flush();
    QByteArray reply;
    while (!reply.contains('\n') && socket.waitForReadyRead(30000))
        reply += socket.readAll();
    return QString::fromUtf8(reply).trimmed();
}

// The request is sent again on each poll until the reply matches, and any other answer, "no
// connection" included, just means another try. One slow exchange can outlast timeoutMs.
bool waitForReply(const QString& socketPath, const QByteArray& request, const QString& wanted, int timeoutMs)
{
    return waitUntil([&] { return askAutomation(socketPath, request) == wanted; }, timeoutMs);
}

} // namespace programrun
