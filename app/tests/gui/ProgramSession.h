#pragma once

// Running the program itself from a test: a user's session with a home and a
// runtime folder of its own, the program's enciphered log read back, and
// requests over its automation socket.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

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
    QString runtimeFolder() const { return home_.filePath("run"); }
    QString path(const QString& name) const { return home_.filePath(name); }
    // The automation socket of an instance of this session.
    QString socketPath() const { return runtimeFolder() + "/orbex-api-5511"; }

    std::unique_ptr<QProcess> start(const QStringList& arguments, const QString& workingFolder = QString());
    // Waits until the log holds a line with the fragment.
    bool waitForLogLine(const std::string& fragment, int timeoutMs = 30000) const;

private:
    QTemporaryDir home_;
    QProcessEnvironment environment_;
};

// Waits until the log holds the fragment in at least `wanted` lines.
bool waitForCount(const Session& session, const std::string& fragment, long wanted, int timeoutMs);

// A session whose playback camera plays the sequence folder for a scan. The
// playback follows the program instead of its clock: with software GL a
// first key frame takes half a second, and a camera at 30 frames a second
// would move on too far meanwhile for tracking to follow. The licence was
// accepted before: the gallery is the first page.
void prepareScanSession(Session& session, const QString& sequenceFolder = QStringLiteral(ORBEX_DEFAULT_SEQUENCE_DIR));

// Asks the program to end as a desktop session does and waits for it.
int terminate(QProcess& process);

// One request line over the automation socket; the reply without its newline.
QString askAutomation(const QString& socketPath, const QByteArray& request);
bool waitForReply(const QString& socketPath, const QByteArray& request, const QString& wanted, int timeoutMs);

} // namespace programrun
