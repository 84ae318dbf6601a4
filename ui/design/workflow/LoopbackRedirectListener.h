#pragma once

#include <QOAuthOobReplyHandler>
#include <QString>
#include <QTcpServer>
#include <QTimer>

class QNetworkReply;
class QTcpSocket;

// The browser sign-in's listener for the service's redirect. It listens on
// the loopback address only, and only while one grant is under way: it takes
// the first request on the exact callback path that carries the grant's
// state, answers it, and closes, so no second answer is heard. Every
// connection is bounded in bytes and time; a request on another path or
// with another state is answered and dropped while the listener waits on.
// A grant nobody answers ends after its time-out.
class LoopbackRedirectListener : public QOAuthOobReplyHandler {
    Q_OBJECT
public:
    static constexpr int kMaxRequestBytes = 8192;
    static constexpr int kRequestTimeoutMs = 10000;
    // How long the token request after the redirect may take.
    static constexpr int kTokenTimeoutMs = 30000;
    // The path of the redirect address ("http://127.0.0.1:<port>/").
    static constexpr const char* kCallbackPath = "/";

    explicit LoopbackRedirectListener(QObject* parent = nullptr);
    ~LoopbackRedirectListener() override;

    // Listens for the redirect carrying `state`, for at most `grantTimeoutMs`.
    // False, with nothing listening, when the port cannot be opened (port 0
    // takes any free one).
    bool open(quint16 port, const QString& state, int grantTimeoutMs);
    void close();
    bool isListening() const { return server_.isListening(); }
    // The port of the last grant (kept after it closed: the token request
    // names the same redirect address).
    quint16 port() const { return port_; }
    QString callback() const override;

signals:
    // The grant's time ran out before its redirect arrived.
    void grantTimedOut();
    // The token request that follows the redirect failed: an error, a reply
    // without a token (an "error" member, or none at all) or no reply in time.
    void tokenRequestFailed();

protected:
    void networkReplyFinished(QNetworkReply* reply) override;

private:
    void takeConnection();
    void readRequest(QTcpSocket* socket);
    // True when the request was the grant's redirect.
    bool answerRequest(QTcpSocket* socket, const QByteArray& head);
    void failTokenRequest(const char* why);

    QTcpServer server_;
    QTimer grantTimer_;
    // From the redirect until the token reply: the grant waits no longer.
    QTimer tokenTimer_;
    QString state_;
    quint16 port_ = 0;
};
