#include "app/tests/gui/KeyboardSession.h"

#include "app/tests/gui/ProgramSession.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include <signal.h>

#include <algorithm>

#include "ShellTestSupport.h"
#include "testsupport/LogReader.h"

namespace programsession {

std::vector<std::string> logTexts(const QString& logFile)
{
    return programrun::logTexts(logFile);
}

bool containsLine(const std::vector<std::string>& texts, const std::string& fragment)
{
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& text) { return text.find(fragment) != std::string::npos; });
}

// Asks the program to end as a desktop session does and waits for it.
int terminate(QProcess& process)
{
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return process.exitCode();
}

// One request line over the automation socket; the reply without its newline.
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

bool waitForReply(const QString& socketPath, const QByteArray& request, const QString& wanted, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (askAutomation(socketPath, request) == wanted)
            return true;
        QThread::msleep(200);
    }
    return false;
}

// The first scan file that appears in the session's data folder within two
// minutes; empty when none does.
QString waitForFirstSavedScan(Session& session)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 120000) {
        const QStringList files = QDir(session.path("Documents/Orbex/Data")).entryList({"*.hv"}, QDir::Files);
        if (!files.isEmpty())
            return session.path("Documents/Orbex/Data/" + files.first());
        QThread::msleep(200);
    }
    return {};
}

// Starts the program, scans for `scanMilliseconds` through the automation
// socket, waits for the saved scan file and ends the program; the file's path
// in `saved`.
void scanAndQuit(Session& session, QString& saved, unsigned long scanMilliseconds)
{
    auto orbex = session.start({"-log2"});
    ASSERT_TRUE(session.waitForLogLine("API ready finished.", 60000));
    const QString socketPath = session.runtimeFolder() + "/orbex-api-5511";
    ASSERT_TRUE(waitForReply(socketPath, "StartNewScan", "OK", 60000));
    ASSERT_TRUE(waitForReply(socketPath, "IsSensorRunning", "YES", 60000));
    ASSERT_EQ(askAutomation(socketPath, "StartMapping"), "OK");
    QThread::msleep(scanMilliseconds);
    ASSERT_EQ(askAutomation(socketPath, "StopMapping"), "OK");
    ASSERT_TRUE(session.waitForLogLine("HvTrackingItem: scan finished with ", 60000));
    saved = waitForFirstSavedScan(session);
    ASSERT_FALSE(saved.isEmpty()) << "no scan file in the data folder";
    QThread::msleep(1000);
    EXPECT_EQ(terminate(*orbex), 0);
}

void prepareScanSession(Session& session, const QByteArray& settings)
{
    session.setEnvironment("ORBEX_PLAYBACK_SEQUENCE", QStringLiteral(ORBEX_DEFAULT_SEQUENCE_DIR));
    session.setEnvironment("ORBEX_PLAYBACK_REAL_TIME", "0");
    shelltest::writeFile(session.path(".config/Halvane/Orbex.conf"), "[General]\nhaveAcceptedEula=true\n" + settings);
}

} // namespace programsession
