#include "ui/bridge/ApiServer.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTextCodec>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "core/Tlog.h"
#include "shell/InvokeAndWait.h"

namespace {

const char* const kCommandNames[] = {"StartNewScan", "StopMapping", "HaveData",    "GetData",    "ResetData",
                                     "Alive",        "Hello",       "IsSensorRunning", "StartMapping", "CancelMapping",
                                     "IsMapping",    "StopMappingAndProcess", "IsFileReady"};
constexpr int kStopMappingAndProcess = 11;

bool isValidUtf8(const QByteArray& bytes)
{
    QTextCodec::ConverterState state;
    QTextCodec* codec = QTextCodec::codecForName("UTF-8");
    codec->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

} // namespace

bool stopAndProcessArgumentsValid(const QStringList& arguments)
{
    if (arguments.size() != 4)
        return false;
    if (arguments[0].isEmpty() || !QDir::isAbsolutePath(arguments[0]))
        return false;
    // "NoControl" stands for a scan without control targets.
    if (arguments[1] != QLatin1String("NoControl") && (arguments[1].isEmpty() || !QDir::isAbsolutePath(arguments[1])))
        return false;
    bool ok = false;
    const float scale = arguments[2].toFloat(&ok);
    if (!ok || !std::isfinite(scale) || !(scale > 0.0f))
        return false;
    return arguments[3] == QLatin1String("0") || arguments[3] == QLatin1String("1");
}

QString stopAndProcessFilesProblem(const QStringList& arguments)
{
    if (arguments.size() < 2)
        return QStringLiteral("too few arguments");
    const QString& control = arguments[1];
    if (control != QLatin1String("NoControl")) {
        const QFileInfo file(control);
        if (!file.isFile() || !file.isReadable())
            return QStringLiteral("the control file %1 cannot be read").arg(control);
    }
    const QFileInfo output(arguments[0]);
    const QFileInfo folder(output.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("the output folder %1 does not exist").arg(folder.filePath());
    if (!folder.isWritable())
        return QStringLiteral("the output folder %1 is not writable").arg(folder.filePath());
    if (output.isDir())
        return QStringLiteral("the output %1 is a folder").arg(output.filePath());
    if (output.exists() && !output.isWritable())
        return QStringLiteral("the output file %1 is not writable").arg(output.filePath());
    return {};
}

namespace {

// A folder only this user can enter: a real folder (no link), owned by the
// user, with no rights for group or others.
bool isPrivateFolder(const QString& folder)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// The shared temporary folder is open to every account: the socket goes into
// a folder of the user's own there, created closed and checked, since a name
// another user took first (a file, a link, an open folder) must not be used.
QString privateTemporaryFolder()
{
    const QString folder = QDir::tempPath() + QStringLiteral("/orbex-") + QString::number(::geteuid());
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
        const int error = errno;
        Tlog::line().markError() << "Automation channel cannot create " << folder.toStdString() << ": "
                                 << std::strerror(error) << std::endl;
        return {};
    }
    if (!isPrivateFolder(folder)) {
        Tlog::line().markError() << "Automation channel refuses " << folder.toStdString()
                                 << ": not a folder of this user's closed to others" << std::endl;
        return {};
    }
    return folder;
}

} // namespace

QString apiSocketPath(std::uint16_t port)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty() || !isPrivateFolder(folder))
        folder = privateTemporaryFolder();
    if (folder.isEmpty())
        return {};
    return folder + QStringLiteral("/orbex-api-") + QString::number(port);
}

QString answerApiRequest(const ApiServer& server, const QByteArray& rawLine)
{
    QByteArray line = rawLine;
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.size() > kMaxApiRequestBytes || !isValidUtf8(line))
        return QString::fromLatin1(apiReplies::kBadRequest);
    const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
    const int code = server.codeOf(fields.first().toUtf8());
    if (code < 0)
        return QString::fromLatin1(apiReplies::kUnknownCommand);
    const QStringList arguments = fields.mid(1);
    if (code == kStopMappingAndProcess) {
        // Whatever the state: an integrator learns of a wrong argument at
        // once, not from a result that never comes.
        if (!stopAndProcessArgumentsValid(arguments))
            return QString::fromLatin1(apiReplies::kBadArguments);
        const QString problem = stopAndProcessFilesProblem(arguments);
        if (!problem.isEmpty()) {
            Tlog::line() << "Automation: StopMappingAndProcess refused: " << problem.toStdString() << "."
                         << std::endl;
            return QString::fromLatin1(apiReplies::kBadArguments);
        }
    }
    QString reply; // null: the handler left it untouched
    if (server.handler() != nullptr)
        server.handler()->handleApiServerMessage(code, arguments, reply);
    if (reply.isNull())
        return QString::fromLatin1(apiReplies::kNotSupported);
    return reply;
}

ApiServer::ApiServer(std::uint16_t port, ApiServerMessageHandler* handler) : port_(port), handler_(handler)
{
    std::int32_t code = 0;
    for (const char* name : kCommandNames)
        table_.emplace(QByteArray(name), code++);
}

ApiServer::~ApiServer()
{
    if (channelThread_) {
        // The channel thread may be inside the handler, waiting on the thread
        // that destroys this server (the liveness probe waits on the GUI
        // thread): a blocking call into it could never return. The close is
        // queued instead; the thread ends once the handler's bounded wait is
        // over and its queue reaches the close.
        QMetaObject::invokeMethod(channel_, "closeAndStop", Qt::QueuedConnection);
        channelThread_->wait();
        delete channel_;
    }
}

int ApiServer::codeOf(const QByteArray& name) const
{
    const auto found = table_.find(name);
    return found == table_.end() ? -1 : found->second;
}

QString ApiServer::socketPath() const
{
    return apiSocketPath(static_cast<std::uint16_t>(port_));
}

bool ApiServer::startListening()
{
    if (channelThread_)
        return true;
    channelThread_ = std::make_unique<QThread>();
    channelThread_->setObjectName(QStringLiteral("ApiServerChannel"));
    channel_ = new ApiServerChannel(*this);
    channel_->moveToThread(channelThread_.get());
    channelThread_->start();
    const QString path = socketPath();
    if (path.isEmpty())
        return false; // logged where the folder was refused
    bool ok = false;
    invokeAndWait(channel_, [&] { channel_->open(path, &ok); });
    return ok;
}

void ApiServerChannel::open(const QString& path, bool* ok)
{
    localServer_ = new QLocalServer(this);
    // Only the user's own processes may drive a scan.
    localServer_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a crashed run would block the name.
    QLocalServer::removeServer(path);
    *ok = localServer_->listen(path);
    if (!*ok) {
        Tlog::line().markError() << "Automation channel could not listen on " << path.toStdString() << ": "
                                 << localServer_->errorString().toStdString() << std::endl;
        return;
    }
    Tlog::line() << "Automation channel listening on " << path.toStdString() << std::endl;
    connect(localServer_, &QLocalServer::newConnection, this, &ApiServerChannel::onNewConnection);
}

void ApiServerChannel::close()
{
    if (localServer_ != nullptr) {
        localServer_->close();
        delete localServer_;
        localServer_ = nullptr;
    }
}

void ApiServerChannel::closeAndStop()
{
    close();
    QThread::currentThread()->quit();
}

void ApiServerChannel::onNewConnection()
{
    while (QLocalSocket* socket = localServer_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        idle->setInterval(server_.idleTimeoutMs());
        connect(idle, &QTimer::timeout, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, idle] {
            idle->start();
            onReadyRead(socket);
        });
        idle->start();
    }
}

void ApiServerChannel::onReadyRead(QLocalSocket* socket)
{
    // One request line per connection; the reply ends it.
    if (socket->property("answered").toBool())
        return;
    QByteArray pending = socket->property("pending").toByteArray() + socket->readAll();
    const int newline = pending.indexOf('\n');
    if (newline < 0) {
        if (pending.size() > kMaxApiRequestBytes) {
            socket->write(QByteArray(apiReplies::kBadRequest) + '\n');
            socket->setProperty("answered", true);
            socket->disconnectFromServer();
            return;
        }
        socket->setProperty("pending", pending);
        return;
    }
    const QString reply = answerApiRequest(server_, pending.left(newline));
    socket->write(reply.toUtf8() + '\n');
    socket->setProperty("answered", true);
    socket->flush();
    socket->disconnectFromServer();
}
