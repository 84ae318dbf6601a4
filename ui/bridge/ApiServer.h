#pragma once

// The automation command table and its local-socket transport. An outside
// program connects to a user-only local socket, sends one request line (the
// command name, then tab-separated arguments; UTF-8, at most 4 KiB) and reads
// one reply line. The handler (the root item) decides by the application
// state; it is always called on the channel's own thread, never on the GUI
// thread, because the liveness probe waits on the GUI thread's event queue.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

class QLocalServer;
class QLocalSocket;

class ApiServerMessageHandler {
public:
    virtual ~ApiServerMessageHandler() = default;
    // Answers one command by writing `reply`, or leaves it untouched.
    virtual void handleApiServerMessage(int code, const QStringList& arguments, QString& reply) = 0;
};

// Replies of the transport itself, beside the handler's own.
namespace apiReplies {
inline constexpr const char* kUnknownCommand = "UnknownCommand";
inline constexpr const char* kNotSupported = "NotSupported";
inline constexpr const char* kBadArguments = "BadArguments";
inline constexpr const char* kBadRequest = "BadRequest";
// "IsFileReady" after the steps of the current request failed.
inline constexpr const char* kFailed = "Failed";
} // namespace apiReplies

// Longest accepted request line, newline excluded.
inline constexpr int kMaxApiRequestBytes = 4096;

// Checks the arguments of "StopMappingAndProcess": four of them, an absolute
// output path, an absolute control path or "NoControl", a positive finite scale and a flag
// of 0 or 1. The handler converts them without checking.
bool stopAndProcessArgumentsValid(const QStringList& arguments);
// What keeps the files of valid "StopMappingAndProcess" arguments from being
// used, or empty: the control file must be readable and the output's folder
// writable. Checked before the request is accepted, so that the steps do not
// fail on them after the scan has stopped.
QString stopAndProcessFilesProblem(const QStringList& arguments);

// The socket name for a port: "<runtime folder>/orbex-api-<port>", or, when
// no runtime folder is usable, "<temp folder>/orbex-<uid>/orbex-api-<port>" in
// a folder of the user's own closed to everyone else. Empty when that folder
// cannot be had (another owner, open to others, no folder): the socket is
// then not opened rather than placed where others could reach or block it.
QString apiSocketPath(std::uint16_t port);

// A connection that sends nothing for this long is closed, so that idle
// clients cannot hold the channel's connections open for ever.
inline constexpr int kApiIdleTimeoutMs = 30000;

// Runs one request line through the table and the handler and gives the
// reply line (without newline). Used by the socket channel and by tests.
class ApiServer;
QString answerApiRequest(const ApiServer& server, const QByteArray& line);

class ApiServerChannel;

class ApiServer {
public:
    ApiServer(std::uint16_t port, ApiServerMessageHandler* handler);
    virtual ~ApiServer();
    ApiServer(const ApiServer&) = delete;
    ApiServer& operator=(const ApiServer&) = delete;

    // -1 for a name outside the table.
    int codeOf(const QByteArray& name) const;
    std::uint32_t port() const { return port_; }
    ApiServerMessageHandler* handler() const { return handler_; }

    // Opens the local socket on a thread of its own; false (logged) when the
    // socket cannot be opened. The application works without it.
    bool startListening();
    QString socketPath() const;
    // For tests: the idle time-out of connections opened afterwards.
    void setIdleTimeoutMs(int milliseconds) { idleTimeoutMs_ = milliseconds; }
    int idleTimeoutMs() const { return idleTimeoutMs_; }

private:
    std::map<QByteArray, std::int32_t> table_;
    std::uint32_t port_;
    ApiServerMessageHandler* handler_;
    std::unique_ptr<QThread> channelThread_;
    ApiServerChannel* channel_ = nullptr;
    std::atomic<int> idleTimeoutMs_{kApiIdleTimeoutMs};
};

// The socket side, living on the channel thread.
class ApiServerChannel : public QObject {
    Q_OBJECT
public:
    explicit ApiServerChannel(const ApiServer& server) : server_(server) {}

public slots:
    // Runs on the channel thread; `ok` tells whether the socket is open.
    void open(const QString& path, bool* ok);
    void close();
    // Closes the socket and ends the channel thread's event loop.
    void closeAndStop();

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);

    const ApiServer& server_;
    QLocalServer* localServer_ = nullptr;
};
