#pragma once

#include <istream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>

#include "ui/design/workflow/DesignServiceClient.h"

struct DesignCompareSceneData;
class QOAuth2AuthorizationCodeFlow;
class QOAuthHttpServerReplyHandler;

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

    // The browser sign-in's local listener for the service's redirect.
    static constexpr quint16 kRedirectPort = 1337;

    AssembleApiHandler(const QString& serverUrl, const QString& appName, QObject* parent = nullptr);
    ~AssembleApiHandler() override;

    void setUsernameAndPassword(const QString& user, const QString& password) override;
    void setServerURLAndAppName(const QString& serverUrl, const QString& appName) override;
    QString serverUrl() const override { return baseUrl_; }
    QString appName() const override { return appName_; }
    QString userName() const override { return userName_; }
    bool isAuthenticated() const override { return authenticated_; }
    void authenticate() override;
    bool getProjects(std::vector<AssembleProject>& projects) override;
    bool getModels(int projectId, std::vector<AssembleModel>& models) override;
    bool getModelData(int modelVersionId, QByteArray& data) override;
    bool uploadHVFileToAssemble(const QString& path, int projectId) override;
    float progress() const override { return progress_; }

    int signInMode() const { return mode_; }
    bool authenticationNeedsUserInput() const override { return mode_ == 2; }

    // The browser sign-in's listener (mode 2 only; null otherwise).
    QOAuthHttpServerReplyHandler* redirectListener() const { return replyHandler_; }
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

    // Method 0 GET, 1 POST. 0 on success, the network error, or kTimeoutCode.
    int sendRequest(const QString& address, int method, Headers headers, const QByteArray& body, QByteArray& reply);

private:
    void setAuthenticated(bool authenticated);
    void enterBrowserSignIn();
    void leaveBrowserSignIn();
    void onOAuthStatusChanged(int status);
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
    bool authenticated_ = false;
    float progress_ = 0.0f;
    QList<QSslCertificate> extraCas_;
    QOAuth2AuthorizationCodeFlow* flow_ = nullptr;
    QOAuthHttpServerReplyHandler* replyHandler_ = nullptr;
    QString signInServer_ = QStringLiteral("https://login.assemble.orbex.example");
    int requestTimeoutMs_ = 20000;
    int uploadStallMs_ = 40000;
};
