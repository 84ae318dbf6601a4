#include "ui/design/workflow/AssembleApiHandler.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDesktopServices>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>
#include <QThread>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include "core/GSException.h"
#include "core/Tlog.h"
#include "ui/design/SceneDesignData.h"

namespace {

// The address as logged: never its query, which may carry the password.
std::string withoutQuery(const QString& address)
{
    return address.left(address.indexOf('?') < 0 ? address.size() : address.indexOf('?')).toStdString();
}

bool isHttps(const QString& address) { return QUrl(address).scheme() == QLatin1String("https"); }

int roundedId(const QJsonValue& value)
{
    return value.isDouble() ? static_cast<int>(std::lround(value.toDouble())) : 0;
}

QString jsonString(const QString& text)
{
    // A one-element array gives the standard escaping of quotes, backslashes
    // and control characters; the brackets are cut off again.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

AssembleApiHandler::AssembleApiHandler(const QString& serverUrl, const QString& appName, QObject* parent)
    : DesignServiceClient(parent)
{
    setServerURLAndAppName(serverUrl, appName);
}

AssembleApiHandler::~AssembleApiHandler() { leaveBrowserSignIn(); }

void AssembleApiHandler::enterBrowserSignIn()
{
    if (flow_ == nullptr) {
        flow_ = new QOAuth2AuthorizationCodeFlow(this);
        connect(flow_, &QAbstractOAuth::authorizeWithBrowser, &QDesktopServices::openUrl);
        connect(flow_, &QAbstractOAuth::statusChanged, this,
                [this](QAbstractOAuth::Status status) { onOAuthStatusChanged(static_cast<int>(status)); });
    }
    if (replyHandler_ == nullptr) {
        // Only this machine may deliver the redirect: the listener is bound to
        // the loopback address, never to every interface.
        replyHandler_ = new QOAuthHttpServerReplyHandler(QHostAddress(QHostAddress::LocalHost), kRedirectPort, this);
        if (!replyHandler_->isListening())
            Tlog::line().markError() << "Design service: the sign-in listener could not open its port." << std::endl;
    }
}

void AssembleApiHandler::leaveBrowserSignIn()
{
    delete flow_;
    flow_ = nullptr;
    delete replyHandler_;
    replyHandler_ = nullptr;
}

void AssembleApiHandler::onOAuthStatusChanged(int status)
{
    setAuthenticated(status == static_cast<int>(QAbstractOAuth::Status::Granted));
}

QString AssembleApiHandler::currentToken() const
{
    if (mode_ != 2 || flow_ == nullptr)
        return bearerToken_;
    QString token;
    if (QThread::currentThread() == flow_->thread())
        token = flow_->token();
    else
        QMetaObject::invokeMethod(flow_, [&] { token = flow_->token(); }, Qt::BlockingQueuedConnection);
    return token;
}

void AssembleApiHandler::setAuthenticated(bool authenticated)
{
    authenticated_ = authenticated;
    emit isAuthenticatedChanged();
}

void AssembleApiHandler::setUsernameAndPassword(const QString& user, const QString& password)
{
    setAuthenticated(false);
    userName_ = user;
    password_ = password;
}

void AssembleApiHandler::setServerURLAndAppName(const QString& serverUrl, const QString& appName)
{
    setAuthenticated(false);
    mode_ = 1;
    QString address = serverUrl;
    if (address.startsWith('#')) {
        mode_ = 0;
        address.remove(0, 1);
    } else if (address.startsWith('%')) {
        mode_ = 2;
        address.remove(0, 1);
    }
    if (mode_ == 2)
        enterBrowserSignIn();
    else
        leaveBrowserSignIn();
    baseUrl_ = address;
    appName_ = appName;
}

AssembleApiHandler::Headers AssembleApiHandler::tokenCookieHeaders() const
{
    // The browser sign-in's token travels as a bearer token, as the flow's
    // own requests would send it.
    if (mode_ == 2)
        return {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + currentToken()}};
    return {{QStringLiteral("Cookie"), QStringLiteral("Bearer=") + bearerToken_}};
}

void AssembleApiHandler::authenticate()
{
    setAuthenticated(false);
    bearerToken_.clear();
    QByteArray reply;
    if (mode_ == 2) {
        // Returns at once: the flow reports through its status.
        flow_->setReplyHandler(replyHandler_);
        flow_->setAuthorizationUrl(QUrl(signInServer_ + QStringLiteral("/connect/authorize")));
        flow_->setAccessTokenUrl(QUrl(signInServer_ + QStringLiteral("/connect/token")));
        flow_->setScope(QStringLiteral("core_api.all offline_access"));
        flow_->setClientIdentifier(appName_);
        flow_->grant();
        return;
    }
    if (mode_ == 1) {
        const QString body = QStringLiteral("{\"email\": %1,\"password\": %2,\"appName\": %3}")
                                 .arg(jsonString(userName_), jsonString(password_), jsonString(appName_));
        const int code = sendRequest(baseUrl_ + QStringLiteral("/api/v1/auth"), 1,
                                     {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}},
                                     body.toUtf8(), reply);
        readToken(code, reply, "bearerToken");
        return;
    }
    const auto encoded = [](const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
    const QString address = baseUrl_ + QStringLiteral("/accounts/basicauthentication?appName=") + encoded(appName_) +
                            QStringLiteral("&email=") + encoded(userName_) + QStringLiteral("&password=") +
                            encoded(password_);
    const int code = sendRequest(address, 1, {}, QByteArray(), reply);
    readToken(code, reply, "BearerToken");
}

bool AssembleApiHandler::readToken(int code, const QByteArray& reply, const char* member)
{
    if (code != 0) {
        Tlog::line().markError() << "getBearerToken: HTTP error: " << code << "." << std::endl;
        return false;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply, &error);
    if (document.isNull()) {
        Tlog::line().markError() << "getBearerToken: Could not parse JSON: " << error.errorString().toStdString()
                                 << std::endl;
        return false;
    }
    bearerToken_ = document.object().value(QLatin1String(member)).toString();
    setAuthenticated(!bearerToken_.isEmpty());
    return authenticated_;
}

int AssembleApiHandler::sendRequest(const QString& address, int method, Headers headers, const QByteArray& body,
                                    QByteArray& reply)
{
    if (method != 0 && method != 1) {
        Tlog::line() << "REQUEST [" << method << "] : " << withoutQuery(address) << std::endl;
        throw GSInternalException(std::string("AssembleApiHandler::sendRequest (") + __FILE__ + ")");
    }
    if (method == 1) {
        const bool typed = std::any_of(headers.begin(), headers.end(),
                                       [](const auto& h) { return h.first == QLatin1String("Content-Type"); });
        if (!typed)
            headers.emplace_back(QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
    }
    {
        // One statement holds the log until it ends: closed before any other line.
        auto line = Tlog::line();
        line << "REQUEST " << (method == 0 ? "[GET] " : "[POST] ");
        if (!headers.empty())
            line << "[HEADER " << headers.size() << "] ";
        if (!body.isEmpty())
            line << "[DATA " << body.size() << " B] ";
        line << ": " << withoutQuery(address) << std::endl;
    }
    if (!isHttps(address)) {
        Tlog::line().markError() << "Design service: refused an address that is not https." << std::endl;
        return kRefusedAddressCode;
    }

    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl::fromEncoded(address.toUtf8()));
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!extraCas_.isEmpty())
        ssl.addCaCertificates(extraCas_);
    request.setSslConfiguration(ssl);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&manager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
    std::unique_ptr<QNetworkReply> answer(method == 0 ? manager.get(request) : manager.post(request, body));
    timer.start(requestTimeoutMs_);
    if (!answer->isFinished())
        loop.exec();
    if (!answer->isFinished()) {
        answer->abort();
        return kTimeoutCode;
    }
    if (answer->error() != QNetworkReply::NoError)
        return static_cast<int>(answer->error());
    reply = answer->readAll();
    return 0;
}

template <typename Entry, typename Fill>
bool AssembleApiHandler::getList(const char* what, const QString& address, std::vector<Entry>& out, Fill fill)
{
    out.clear();
    QByteArray reply;
    const int code = sendRequest(address, 0, tokenCookieHeaders(), QByteArray(), reply);
    if (code != 0) {
        Tlog::line().markError() << what << ": HTTP error: " << code << "." << std::endl;
        return false;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply, &error);
    if (document.isNull()) {
        Tlog::line().markError() << what << ": Could not parse JSON: " << error.errorString().toStdString()
                                 << std::endl;
        return false;
    }
    const QJsonArray array = document.array();
    out.reserve(array.size());
    for (const QJsonValue& element : array)
        out.push_back(fill(element.toObject()));
    return true;
}

bool AssembleApiHandler::getProjects(std::vector<AssembleProject>& projects)
{
    return getList("getProjects", baseUrl_ + QStringLiteral("/api/v1/projects/"), projects,
                   [](const QJsonObject& o) { return AssembleProject{o.value("name").toString(), roundedId(o.value("id"))}; });
}

bool AssembleApiHandler::getModels(int projectId, std::vector<AssembleModel>& models)
{
    return getList("getModelsForProject",
                   baseUrl_ + QStringLiteral("/api/v1/projects/%1/models").arg(projectId), models,
                   [](const QJsonObject& o) {
                       return AssembleModel{o.value("name").toString(), roundedId(o.value("id")),
                                            roundedId(o.value("activeVersion").toObject().value("id"))};
                   });
}

bool AssembleApiHandler::getModelData(int modelVersionId, QByteArray& data)
{
    data.clear();
    const QString address =
        baseUrl_ + QStringLiteral("/api/v1/versions/%1/geometry/agz/stream/uncompressed").arg(modelVersionId);
    const int code = sendRequest(address, 0, tokenCookieHeaders(), QByteArray(), data);
    if (code != 0) {
        data.clear();
        Tlog::line().markError() << "getModelData: HTTP error: " << code << "." << std::endl;
        return false;
    }
    return true;
}

bool AssembleApiHandler::uploadHVFileToAssemble(const QString& path, int projectId)
{
    const QString fileName = QFileInfo(path).fileName();
    Tlog::line() << "File name = " << fileName.toStdString() << std::endl;
    auto* file = new QFile(path);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        Tlog::line() << "Assemble upload could not open file." << std::endl;
        return false;
    }
    const QString address = baseUrl_ + QStringLiteral("/api/v1/pointclouds/projects/%1/e57/Meter").arg(projectId);
    Tlog::line() << "Assemble upload url: " << withoutQuery(address) << std::endl;
    if (!isHttps(address)) {
        delete file;
        Tlog::line().markError() << "Design service: refused an address that is not https." << std::endl;
        return false;
    }
    auto multiPart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(fileName));
    part.setBodyDevice(file);
    file->setParent(multiPart.get());
    multiPart->append(part);

    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl::fromEncoded(address.toUtf8()));
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!extraCas_.isEmpty())
        ssl.addCaCertificates(extraCas_);
    request.setSslConfiguration(ssl);
    request.setRawHeader("Authorization", (QStringLiteral("Bearer ") + currentToken()).toUtf8());
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&manager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
    std::unique_ptr<QNetworkReply> reply(manager.post(request, multiPart.get()));
    // The limit is on time without progress, not on the whole upload. The
    // progress is handled on this call's thread (the timer's), which is the
    // workflow's worker when it publishes: handled on this object's thread it
    // could not restart the timer, and it would outlive the locals it uses.
    connect(reply.get(), &QNetworkReply::uploadProgress, &timer, [&](qint64 sent, qint64 total) {
        timer.start(uploadStallMs_);
        if (total > 0) {
            progress_ = static_cast<float>(sent) / static_cast<float>(total);
            emit progressChanged();
        }
    });
    timer.start(uploadStallMs_);
    if (!reply->isFinished())
        loop.exec();
    if (!reply->isFinished()) {
        reply->abort();
        Tlog::line() << "Assemble upload timeout." << std::endl;
        return false;
    }
    if (reply->error() != QNetworkReply::NoError) {
        Tlog::line() << "Assemble upload error " << static_cast<int>(reply->error()) << ": "
                     << reply->errorString().toStdString() << std::endl;
        return false;
    }
    Tlog::line() << "Assemble upload succeeded." << std::endl;
    progress_ = 0.0f;
    emit progressChanged();
    return true;
}
