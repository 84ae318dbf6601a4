#pragma once

#include <atomic>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

#include "scene/design/DesignMesh.h"
#include "ui/design/workflow/DesignServiceClient.h"

struct DesignCompareSceneData;
class LoopbackRedirectListener;
class QOAuth2AuthorizationCodeFlow;

// The client of the design service: sign-in, the project and model lists,
// the design geometry and the upload of a published scan. Every request
// blocks its calling thread in a local event loop.
//
// Addresses are https only (a plain http address is refused before any
// request); the peer's certificate is checked against the system's
// authorities, plus any set with setExtraCaCertificates. The first character
// of the address chooses the sign-in: "#" basic authentication (mode 0),
// "%" the browser sign-in (mode 2), anything else a token request (mode 1).
// No log line or error text carries a password, a token or a query.
class AssembleApiHandler : public DesignServiceClient {
    Q_OBJECT
public:
    using Headers = std::vector<std::pair<QString, QString>>;
    static constexpr int kTimeoutCode = 10001;
    static constexpr int kRefusedAddressCode = 10002;
    // A reply larger than its request allows (it is dropped unread).
    static constexpr int kReplyTooLargeCode = 10003;
    // The largest reply of a list or sign-in request; the design geometry
    // may be as large as a local design file (objdesign::kMaxDesignFileBytes).
    static constexpr qint64 kMaxReplyBytes = 64ll << 20;

    // The browser sign-in's local listener for the service's redirect, and
    // how long one grant may wait for it.
    static constexpr quint16 kRedirectPort = 1337;
    static constexpr int kGrantTimeoutMs = 5 * 60 * 1000;

    AssembleApiHandler(const QString& serverUrl, const QString& appName, QObject* parent = nullptr);
    ~AssembleApiHandler() override;

    void setUsernameAndPassword(const QString& user, const QString& password) override;
    void setServerURLAndAppName(const QString& serverUrl, const QString& appName) override;
    QString serverUrl() const override { return baseUrl_; }
    QString appName() const override { return appName_; }
    QString userName() const override { return userName_; }
    bool isAuthenticated() const override { return authenticated_; }
    void authenticate() override;
    // In mode 2 from any thread: starts the browser sign-in on this object's
    // thread and waits for its answer (granted, refused, or the grant's
    // time-out).
    bool authenticateAndWait() override;
    QString signInProblem() const override { return signInProblem_; }
    bool getProjects(std::vector<AssembleProject>& projects) override;
    bool getModels(int projectId, std::vector<AssembleModel>& models) override;
    bool getModelData(int modelVersionId, QByteArray& data) override;
    bool uploadHVFileToAssemble(const QString& path, int projectId) override;
    float progress() const override { return progress_; }

    int signInMode() const { return mode_; }
    bool authenticationNeedsUserInput() const override { return mode_ == 2; }

    // The browser sign-in's listener (mode 2 only; null otherwise). It
    // listens only while a grant waits for its redirect.
    LoopbackRedirectListener* redirectListener() const { return replyHandler_; }
    // The listener's port (0: any free one) and the grant's time-out.
    void setRedirectPort(quint16 port) { redirectPort_ = port; }
    void setGrantTimeout(int milliseconds) { grantTimeoutMs_ = milliseconds; }
    // The S256 code challenge of a PKCE code verifier.
    static QByteArray pkceChallenge(const QByteArray& verifier);
    // The sign-in server of the browser sign-in (a second, fixed address).
    void setSignInServer(const QString& address) { signInServer_ = address; }

    // Authorities trusted besides the system's (a private service, tests).
    void setExtraCaCertificates(const QList<QSslCertificate>& certificates) { extraCas_ = certificates; }
    // The limits of a request and of an upload without progress.
    void setTimeouts(int requestMs, int uploadStallMs)
    {
        requestTimeoutMs_ = requestMs;
        uploadStallMs_ = uploadStallMs;
    }

    // Reads the design geometry stream into the design data (mesh and offset),
    // which is left untouched unless the whole stream reads. The stream is
    // outside input: counts are bounded by the bytes left, indices checked.
    static bool loadAssembleDesignData(std::istream& data, DesignCompareSceneData& design);
    // The same, touching no design data: the design it makes, or nothing
    // (logged, and the reason in `problem`). A design of more triangles or
    // vertices than an OBJ design may hold is refused before it is built.
    static std::optional<LoadedDesign> readAssembleDesign(std::istream& data, std::string* problem = nullptr);

    // Method 0 GET, 1 POST. 0 on success, the network error, kTimeoutCode, or
    // kReplyTooLargeCode when the reply announces or brings more than
    // maxReplyBytes.
    int sendRequest(const QString& address, int method, Headers headers, const QByteArray& body, QByteArray& reply,
                    qint64 maxReplyBytes = kMaxReplyBytes);

signals:
    // The browser sign-in is over: granted or not.
    void browserSignInFinished(bool granted);

private:
    class CheckedNetworkAccess;

    void setAuthenticated(bool authenticated);
    void enterBrowserSignIn();
    void leaveBrowserSignIn();
    void startBrowserSignIn();
    void finishBrowserSignIn(bool granted);
    void onOAuthStatusChanged(int status);
    // Every request's TLS settings: the peer checked against the system's
    // authorities and the extra ones.
    QSslConfiguration sslConfiguration() const;
    // The token the requests carry: the sign-in's, or in mode 2 the flow's,
    // read on the flow's thread.
    QString currentToken() const;
    Headers tokenCookieHeaders() const;
    bool readToken(int code, const QByteArray& reply, const char* member);
    template <typename Entry, typename Fill>
    bool getList(const char* what, const QString& address, std::vector<Entry>& out, Fill fill);

    int mode_ = 1;
    QString baseUrl_;
    QString appName_;
    QString userName_;
    QString password_;
    QString bearerToken_;
    // Written by the thread that signs in, read by any.
    std::atomic<bool> authenticated_{false};
    std::atomic<float> progress_{0.0f};
    QList<QSslCertificate> extraCas_;
    QOAuth2AuthorizationCodeFlow* flow_ = nullptr;
    LoopbackRedirectListener* replyHandler_ = nullptr;
    quint16 redirectPort_ = kRedirectPort;
    int grantTimeoutMs_ = kGrantTimeoutMs;
    QString signInProblem_;
    QString signInServer_ = QStringLiteral("https://login.assemble.orbex.example");
    int requestTimeoutMs_ = 20000;
    int uploadStallMs_ = 40000;
};
