/*
 * Runs a blocking FTP dialogue over one socket. login opens the connection and has to come before
 * the other operations, which fail at once when the socket is not connected; a listing or deletion
 * applies to the folder last set by changeDirectory. Each operation sends its lines through
 * command, which waits for one reply, and then judges the reply code itself.
 */
#include "ui/files/FtpControlConnection.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>

#include "ui/files/ScannerProtocol.h"

namespace {

const QString kWriteTimeOut = QStringLiteral("Couldn't write to socket within timeout!");
const QString kReadTimeOut = QStringLiteral("Couldn't read from socket within timeout!");
const QString kNoConnection = QStringLiteral("No connection to server.");

QString ftpError(const QString& reply)
{
    return QStringLiteral("FTP Error: ") + reply;
}

bool replyBegins(const QString& reply, const char* code)
{
    return reply.startsWith(QLatin1String(code));
}

} // namespace

FtpControlConnection::FtpControlConnection() = default;

QString FtpControlConnection::readReply(QString& reply)
{
    // A reply ends with a line of three digits and a blank; "ddd-" begins a
    // multi-line reply.
    static const QRegularExpression lastLine(QStringLiteral("(?:^|\\n)\\d{3} [^\\n]*\\r?\\n$"));
    QByteArray bytes;
    QElapsedTimer timer;
    timer.start();
    do {
        if (socket_.bytesAvailable() == 0) {
            // The limit covers the whole reply, not each read: after 2000 ms of arriving pieces
            // the next wait may last 500 ms at the most.
            const int left = kIoTimeOut - static_cast<int>(timer.elapsed());
            if (left <= 0 || !socket_.waitForReadyRead(left))
                return kReadTimeOut;
        }
        bytes += socket_.readAll();
        // Ends the loop for a server that sends on without a last line; what came so far is handed
        // over as the reply.
        if (bytes.size() > 65536)
            break;
    } while (!lastLine.match(QString::fromUtf8(bytes)).hasMatch());
    reply = QString::fromUtf8(bytes).trimmed();
    return QString();
}

// An empty result says that a reply arrived, not that the server agreed; callers look at the code
// in reply.
QString FtpControlConnection::command(const QString& line, QString& reply)
{
    if (socket_.state() != QAbstractSocket::ConnectedState)
        return kNoConnection;
    // One line only: a line break inside would start a second command.
    if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')))
        return ftpError(QStringLiteral("a command holds a line break"));
    socket_.write((line + "\r\n").toUtf8());
    if (!socket_.waitForBytesWritten(kIoTimeOut))
        return kWriteTimeOut;
    return readReply(reply);
}

QString FtpControlConnection::login(const QString& host, quint16 port, const QString& user, const QString& password)
{
    socket_.abort();
    socket_.connectToHost(QHostAddress(host), port, QIODevice::ReadWrite);
    if (!socket_.waitForConnected(kConnectTimeOut))
        return socket_.errorString();
    QString greeting;
    if (QString failed = readReply(greeting); !failed.isEmpty())
        return failed;
    QString reply;
    if (QString failed = command("USER " + user, reply); !failed.isEmpty())
        return failed;
    // The reply to USER is overwritten here; the answer to PASS alone decides, and it has to be
    // 230.
    if (QString failed = command("PASS " + password, reply); !failed.isEmpty())
        return failed;
    return replyBegins(reply, "230") ? QString() : ftpError(reply);
}

QString FtpControlConnection::changeDirectory(const QString& path)
{
    QString reply;
    if (QString failed = command("CWD " + path, reply); !failed.isEmpty())
        return failed;
    return replyBegins(reply, "250") ? QString() : ftpError(reply);
}

QString FtpControlConnection::deleteFile(const QString& localPath)
{
    QString reply;
    QString failed = command("DELE " + QFileInfo(localPath).fileName(), reply);
    // Closed before the reply is judged, on failure too, so another operation needs a new login
    // first.
    socket_.close();
    if (!failed.isEmpty())
        return failed;
    return replyBegins(reply, "250") ? QString() : ftpError(reply);
}

QString FtpControlConnection::listDirectory(QString& listing)
{
    QString reply;
    if (QString failed = command(QStringLiteral("PASV "), reply); !failed.isEmpty())
        return failed;
    const std::optional<quint16> dataPort = passiveDataPort(reply);
    if (!dataPort)
        return ftpError(reply);
    // The data connection goes to the server we logged in to, whatever
    // address the reply names: a server must not send us elsewhere.
    QTcpSocket data;
    // Connected before LIST is sent, since in passive mode the server waits on this port for the
    // client.
    data.connectToHost(socket_.peerAddress(), *dataPort, QIODevice::ReadWrite);
    if (!data.waitForConnected(kConnectTimeOut))
        return data.errorString();
    if (QString failed = command(QStringLiteral("LIST"), reply); !failed.isEmpty())
        return failed;
    bool isNumber = false;
    // Codes below 400, such as 150, let the transfer go on, while 550 ends it. Text that is no
    // number converts to 0, hence the second test.
    if (reply.left(3).toInt(&isNumber) >= 400 || !isNumber)
        return ftpError(reply);
    QByteArray bytes;
    QElapsedTimer timer;
    timer.start();
    while (bytes.size() < kMaxListingBytes) {
        bytes += data.read(kMaxListingBytes - bytes.size());
        // A closed connection can still have buffered bytes, so both conditions must hold before
        // the listing counts as complete.
        if (data.state() != QAbstractSocket::ConnectedState && data.bytesAvailable() == 0)
            break;
        const int left = kListingTimeOut - static_cast<int>(timer.elapsed());
        if (left <= 0)
            return kReadTimeOut;
        // With 29000 ms gone, 1000 of the 30000 are left and the wait is cut to that. A wait that
        // fails because the server closed is no timeout: the next round collects the rest.
        if (data.bytesAvailable() == 0 && !data.waitForReadyRead(std::min(left, kIoTimeOut)) &&
            data.state() == QAbstractSocket::ConnectedState)
            return kReadTimeOut;
    }
    data.close();
    listing = QString::fromUtf8(bytes);
    return QString();
}
