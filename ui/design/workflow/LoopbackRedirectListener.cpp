/*
 * Runs the local end of a browser sign-in as a small event-driven HTTP exchange. open() starts the
 * server and the grant timer; each connection then collects its request head until it can be
 * judged. A matching redirect is handed on through callbackReceived, after which the server closes
 * and the token timer takes over from the grant timer. That timer being active is the shared mark
 * that a token reply is still awaited, so whichever of reply, error or time-out comes first stops
 * it.
 */
#include "ui/design/workflow/LoopbackRedirectListener.h"

#include <QHostAddress>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QVariantMap>

#include "core/Tlog.h"

namespace {

// disconnectFromHost() lets pending bytes go out before it closes, so the page is not cut off; the
// disconnected signal then deletes the socket.
void reply(QTcpSocket* socket, const char* status, const QByteArray& page)
{
    socket->write(QByteArray("HTTP/1.1 ") + status +
                  "\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
                  QByteArray::number(page.size()) + "\r\n\r\n" + page);
    socket->disconnectFromHost();
}

} // namespace

LoopbackRedirectListener::LoopbackRedirectListener(QObject* parent) : QOAuthOobReplyHandler(parent)
{
    grantTimer_.setSingleShot(true);
    connect(&grantTimer_, &QTimer::timeout, this, [this] {
        // Closed before the signal, so that a slot which calls open() for a new grant does not
        // have it closed again here.
        close();
        Tlog::line().markError() << "Design service: the browser sign-in was not answered in time." << std::endl;
        emit grantTimedOut();
    });
    connect(&server_, &QTcpServer::newConnection, this, &LoopbackRedirectListener::takeConnection);
    tokenTimer_.setSingleShot(true);
    connect(&tokenTimer_, &QTimer::timeout, this, [this] { failTokenRequest("was not answered in time"); });
    // A reply the flow would pass over in silence (no token, or an error in
    // it) ends the grant here; the flow hears it after this.
    connect(this, &QAbstractOAuthReplyHandler::tokensReceived, this, [this](const QVariantMap& tokens) {
        // After a time-out or close() the timer is inactive, and a late reply is ignored here.
        if (!tokenTimer_.isActive())
            return;
        if (tokens.contains(QStringLiteral("error")) || tokens.value(QStringLiteral("access_token")).toString().isEmpty())
            failTokenRequest("was answered without a token");
        else
            tokenTimer_.stop();
    });
}

void LoopbackRedirectListener::failTokenRequest(const char* why)
{
    // Stopped first, so that tokens arriving later fail the isActive() check.
    tokenTimer_.stop();
    Tlog::line().markError() << "Design service: the sign-in token request " << why << "." << std::endl;
    emit tokenRequestFailed();
}

LoopbackRedirectListener::~LoopbackRedirectListener() { close(); }

bool LoopbackRedirectListener::open(quint16 port, const QString& state, int grantTimeoutMs)
{
    close();
    // Set only after close(), which clears it.
    state_ = state;
    // Only this machine may deliver the redirect: bound to the loopback
    // address, never to every interface.
    if (!server_.listen(QHostAddress(QHostAddress::LocalHost), port))
        return false;
    // Read back from the server, because a requested port of 0 is replaced by the one actually
    // taken.
    port_ = server_.serverPort();
    grantTimer_.start(grantTimeoutMs);
    return true;
}

void LoopbackRedirectListener::close()
{
    grantTimer_.stop();
    tokenTimer_.stop();
    server_.close();
    // Connections still open hear no further answer either.
    state_.clear();
}

QString LoopbackRedirectListener::callback() const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(QLatin1String(kCallbackPath));
}

void LoopbackRedirectListener::takeConnection()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        // One byte above the limit lets readRequest() tell a full head from an oversized one: 8192
        // bytes without a blank line still wait, 8193 are refused.
        socket->setReadBufferSize(kMaxRequestBytes + 1);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        // A connection that never completes its request is dropped.
        QTimer::singleShot(kRequestTimeoutMs, socket, [socket] { socket->abort(); });
    }
}

void LoopbackRedirectListener::readRequest(QTcpSocket* socket)
{
    // peek() leaves the request in the buffer, so further data would show the same head again; the
    // mark prevents a second answer.
    if (socket->property("answered").toBool())
        return;
    const QByteArray buffered = socket->peek(kMaxRequestBytes + 1);
    const int end = buffered.indexOf("\r\n\r\n");
    if (end < 0 && buffered.size() <= kMaxRequestBytes)
        return;  // the head is not complete yet
    socket->setProperty("answered", true);
    // The four bytes of the blank line count too: an end at 8188 gives 8192 and passes, 8189 is
    // refused.
    if (end < 0 || end + 4 > kMaxRequestBytes) {
        reply(socket, "431 Request Header Fields Too Large", "Request too large.");
        return;
    }
    if (answerRequest(socket, buffered.left(end))) {
        close();
        // Must follow close(), which stops this timer as well.
        tokenTimer_.start(kTokenTimeoutMs);
    }
}

bool LoopbackRedirectListener::answerRequest(QTcpSocket* socket, const QByteArray& head)
{
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    if (requestLine.size() != 3 || requestLine[0] != "GET" || !requestLine[2].startsWith("HTTP/1.")) {
        reply(socket, "400 Bad Request", "Bad request.");
        return false;
    }
    const QByteArray& target = requestLine[1];
    const int queryAt = target.indexOf('?');
    // Only the part before the question mark is compared, so "/?state=x" matches "/" while
    // "/favicon.ico" gets 404.
    if (target.left(queryAt < 0 ? target.size() : queryAt) != kCallbackPath) {
        reply(socket, "404 Not Found", "Not found.");
        return false;
    }
    const QUrlQuery query(QString::fromLatin1(queryAt < 0 ? QByteArray() : target.mid(queryAt + 1)));
    // Once closed, state_ is empty and would equal a missing state parameter; the empty check
    // refuses that case.
    if (state_.isEmpty() || query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != state_) {
        reply(socket, "400 Bad Request", "This is not the sign-in under way.");
        return false;
    }
    reply(socket, "200 OK", "<html><body>Signed in. You can close this window.</body></html>");
    // The flow decodes the values itself.
    QVariantMap values;
    for (const auto& [key, value] : query.queryItems(QUrl::FullyEncoded))
        values.insert(key, value);
    emit callbackReceived(values);
    return true;
}

void LoopbackRedirectListener::networkReplyFinished(QNetworkReply* reply)
{
    if (reply->error() != QNetworkReply::NoError) {
        Tlog::line().markError() << "Design service: the sign-in token request failed (" << int(reply->error()) << ")."
                                 << std::endl;
        tokenTimer_.stop();
        emit tokenRequestFailed();
        return;
    }
    // The base class parses the reply and emits tokensReceived, whose handler in the constructor
    // stops the timer. If no tokens are emitted, the timer still ends the wait.
    QOAuthOobReplyHandler::networkReplyFinished(reply);
}
