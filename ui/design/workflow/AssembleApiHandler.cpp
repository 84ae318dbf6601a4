/*
 * Signs in to a design service, lists its projects and models, downloads geometry and uploads
 * point cloud files. The first character of the server address selects one of three sign-in modes;
 * two obtain a token with one request, the third runs an OAuth flow in the browser and reports
 * through a signal. Later requests take their token from whichever source the mode uses. Requests
 * outside that flow use a network manager and event loop local to the call, so they block their
 * caller but can run on a worker thread. The flow itself stays on this object's thread, and
 * workers reach it through queued or waiting calls.
 */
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
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QThread>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include "core/GSException.h"
#include "core/Tlog.h"
#include "scene/design/ObjDesignReader.h"
#include "scene/design/SceneDesignData.h"
#include "shell/InvokeAndWait.h"
#include "ui/design/workflow/LoopbackRedirectListener.h"

namespace {

// What a reply may hold unread in the network's buffer before the transfer
// waits for it to be taken.
constexpr qint64 kReplyReadBufferBytes = 4 << 20;

// The address as logged: never its query, which may carry the password.
std::string withoutQuery(const QString& address)
{
    // For example, a/b?c=d is logged as a/b; an address without a question mark is kept whole.
    return address.left(address.indexOf('?') < 0 ? address.size() : address.indexOf('?')).toStdString();
}

// QUrl gives the scheme in lower case, so the spelling in the address does not matter. An address
// without a scheme fails.
bool isHttps(const QString& address) { return QUrl(address).scheme() == QLatin1String("https"); }

// JSON numbers arrive as doubles, so they are rounded, not cut off. A missing or non-numeric value
// becomes 0.
int roundedId(const QJsonValue& value)
{
    return value.isDouble() ? static_cast<int>(std::lround(value.toDouble())) : 0;
}

QString jsonString(const QString& text)
{
    // A one-element array gives the standard escaping of quotes, backslashes
    // and control characters; the brackets are cut off again.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // The surrounding quotes stay, so callers insert the result into their JSON without adding
    // any.
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

AssembleApiHandler::AssembleApiHandler(const QString& serverUrl, const QString& appName, QObject* parent)
    : DesignServiceClient(parent)
{
    setServerURLAndAppName(serverUrl, appName);
}

// The flow's network manager refers back to this object, so it is deleted here while the members
// still exist. Left to QObject's child cleanup, it would outlive them.
AssembleApiHandler::~AssembleApiHandler() { leaveBrowserSignIn(); }

// The token request of the browser sign-in goes through the flow's own
// manager: it trusts what every other request of the client trusts.
class AssembleApiHandler::CheckedNetworkAccess : public QNetworkAccessManager {
public:
    CheckedNetworkAccess(const AssembleApiHandler& client, QObject* parent)
        : QNetworkAccessManager(parent), client_(client)
    {
    }

protected:
    // QNetworkAccessManager passes its requests through this function, so the certificate settings
    // also reach requests that the flow builds itself. The original is const, hence the copy.
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& original, QIODevice* data) override
    {
        QNetworkRequest request(original);
        request.setSslConfiguration(client_.sslConfiguration());
        return QNetworkAccessManager::createRequest(operation, request, data);
    }

private:
    const AssembleApiHandler& client_;
};

// Can be called repeatedly: existing objects are kept, so their signals are not connected twice.
// The flow's refusal and the listener's two failures all end in finishBrowserSignIn(false), which
// releases a waiting caller.
void AssembleApiHandler::enterBrowserSignIn()
{
    if (flow_ == nullptr) {
        flow_ = new QOAuth2AuthorizationCodeFlow(this);
        // Parented to the flow, so it is deleted together with it.
        flow_->setNetworkAccessManager(new CheckedNetworkAccess(*this, flow_));
        connect(flow_, &QAbstractOAuth::authorizeWithBrowser, &QDesktopServices::openUrl);
        connect(flow_, &QAbstractOAuth::statusChanged, this,
                [this](QAbstractOAuth::Status status) { onOAuthStatusChanged(static_cast<int>(status)); });
        connect(flow_, &QAbstractOAuth2::error, this, [this] {
            Tlog::line().markError() << "Design service: the sign-in was refused." << std::endl;
            finishBrowserSignIn(false);
        });
    }
    if (replyHandler_ == nullptr) {
        replyHandler_ = new LoopbackRedirectListener(this);
        connect(replyHandler_, &LoopbackRedirectListener::grantTimedOut, this, [this] { finishBrowserSignIn(false); });
        connect(replyHandler_, &LoopbackRedirectListener::tokenRequestFailed, this,
                [this] { finishBrowserSignIn(false); });
    }
}

// The pointers are reset because enterBrowserSignIn rebuilds on null, and currentToken and
// finishBrowserSignIn test for it.
void AssembleApiHandler::leaveBrowserSignIn()
{
    delete flow_;
    flow_ = nullptr;
    delete replyHandler_;
    replyHandler_ = nullptr;
}

// Intermediate statuses clear the signed-in state but do not end the attempt; only Granted does so
// here.
void AssembleApiHandler::onOAuthStatusChanged(int status)
{
    const bool granted = status == static_cast<int>(QAbstractOAuth::Status::Granted);
    setAuthenticated(granted);
    if (granted)
        finishBrowserSignIn(true);
}

// Common end of success and failure. The listener is closed before the signal, so the port is no
// longer needed when receivers react.
void AssembleApiHandler::finishBrowserSignIn(bool granted)
{
    if (replyHandler_ != nullptr)
        replyHandler_->close();
    emit browserSignInFinished(granted);
}

namespace {

// Draws from the system's secure generator and encodes without padding, so the text can stand in a
// URL: 16 bytes give 22 characters, 32 give 43.
QByteArray randomBase64Url(int bytes)
{
    QByteArray random(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(random.begin(), random.end());
    return random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

// The server repeats this calculation on the verifier it receives later, so the hash must be
// encoded from its raw bytes, in the URL alphabet and without padding.
QByteArray AssembleApiHandler::pkceChallenge(const QByteArray& verifier)
{
    return QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

void AssembleApiHandler::startBrowserSignIn()
{
    // A state of 128 random bits, and a proof key (PKCE, S256): whoever
    // reads the authorization address on the browser's command line and
    // answers the listener first still cannot redeem a code of its own.
    const QString state = QString::fromLatin1(randomBase64Url(16));
    const QByteArray verifier = randomBase64Url(32);
    // The listener has to be ready before the browser opens, as the redirect comes back to it. If
    // the port cannot be opened, the attempt ends at once with a text in signInProblem_.
    if (!replyHandler_->open(redirectPort_, state, grantTimeoutMs_)) {
        signInProblem_ = QStringLiteral("The browser sign-in could not listen on port %1 of this computer; "
                                        "another program may be using it.")
                             .arg(redirectPort_);
        Tlog::line().markError() << "Design service: " << signInProblem_.toStdString() << std::endl;
        finishBrowserSignIn(false);
        return;
    }
    flow_->setReplyHandler(replyHandler_);
    flow_->setAuthorizationUrl(QUrl(signInServer_ + QStringLiteral("/connect/authorize")));
    flow_->setAccessTokenUrl(QUrl(signInServer_ + QStringLiteral("/connect/token")));
    flow_->setScope(QStringLiteral("core_api.all offline_access"));
    flow_->setClientIdentifier(appName_);
    flow_->setState(state);
    QOAuth2AuthorizationCodeFlow* flow = flow_;
    // The function runs after this method has returned, so state and verifier are captured by
    // value.
    flow_->setModifyParametersFunction([flow, state, verifier](QAbstractOAuth::Stage stage, QVariantMap* parameters) {
        if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
            // The flow may have drawn a short state of its own meanwhile:
            // ours replaces it, in the address and in the flow's check.
            flow->setState(state);
            parameters->insert(QStringLiteral("state"), state);
            // The browser sees just the hash. The verifier itself goes out with the token request
            // below, which ties the code to this sign-in.
            parameters->insert(QStringLiteral("code_challenge"), QString::fromLatin1(pkceChallenge(verifier)));
            parameters->insert(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
        } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
            parameters->insert(QStringLiteral("code_verifier"), QString::fromLatin1(verifier));
        }
    });
    // Returns at once: the flow reports through its status.
    flow_->grant();
}

bool AssembleApiHandler::authenticateAndWait()
{
    // Modes 0 and 1 finish within authenticate, so the base class handles them.
    if (mode_ != 2)
        return DesignServiceClient::authenticateAndWait();
    // The flow lives on this object's thread; a worker asks it there and
    // waits in its own event loop for the answer.
    QEventLoop loop;
    // The answer can arrive before the loop starts, for instance when the port is taken and
    // authenticate runs directly. A quit sent then has no effect on a later exec, so this flag
    // prevents an endless wait.
    bool finished = false;
    bool granted = false;
    const QMetaObject::Connection answer =
        connect(this, &AssembleApiHandler::browserSignInFinished, &loop, [&](bool result) {
            finished = true;
            granted = result;
            loop.quit();
        });
    if (QThread::currentThread() == thread())
        authenticate();
    else
        QMetaObject::invokeMethod(this, [this] { authenticate(); }, Qt::QueuedConnection);
    if (!finished)
        loop.exec();
    // The lambda refers to locals of this call, so it is detached before they go.
    disconnect(answer);
    return granted && isAuthenticated();
}

// In browser mode the flow holds the token and may live on another thread than the caller, so it
// is read there through invokeAndWait. The other modes return the token stored by readToken.
QString AssembleApiHandler::currentToken() const
{
    if (mode_ != 2 || flow_ == nullptr)
        return bearerToken_;
    QString token;
    invokeAndWait(flow_, [&] { token = flow_->token(); });
    return token;
}

void AssembleApiHandler::setAuthenticated(bool authenticated)
{
    authenticated_ = authenticated;
    emit isAuthenticatedChanged();
}

// New credentials end the signed-in state; authenticate has to be called again to use them.
void AssembleApiHandler::setUsernameAndPassword(const QString& user, const QString& password)
{
    setAuthenticated(false);
    userName_ = user;
    password_ = password;
}

// A leading '#' selects mode 0, '%' mode 2, and no prefix mode 1. The prefix is removed because
// requests are built by appending paths to the bare address. Changing the server drops the
// signed-in state and builds or deletes the browser flow to match the mode.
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

// The extra authorities are added to the default ones and do not replace them. VerifyPeer is set
// explicitly, so a changed default configuration cannot switch the check of the server's
// certificate off.
QSslConfiguration AssembleApiHandler::sslConfiguration() const
{
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!extraCas_.isEmpty())
        ssl.addCaCertificates(extraCas_);
    return ssl;
}

AssembleApiHandler::Headers AssembleApiHandler::tokenCookieHeaders() const
{
    // The browser sign-in's token travels as a bearer token, as the flow's
    // own requests would send it.
    if (mode_ == 2)
        return {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + currentToken()}};
    return {{QStringLiteral("Cookie"), QStringLiteral("Bearer=") + bearerToken_}};
}

// Modes 0 and 1 are finished on return, with the outcome in isAuthenticated. Mode 2 has merely
// started, and its outcome comes with browserSignInFinished.
void AssembleApiHandler::authenticate()
{
    setAuthenticated(false);
    // Cleared first, so that a failed attempt does not leave the previous token in use.
    bearerToken_.clear();
    QByteArray reply;
    signInProblem_.clear();
    if (mode_ == 2) {
        startBrowserSignIn();
        return;
    }
    if (mode_ == 1) {
        // One arg call with three texts fills the markers in a single pass, so a password that
        // contains %3 is not itself expanded.
        const QString body = QStringLiteral("{\"email\": %1,\"password\": %2,\"appName\": %3}")
                                 .arg(jsonString(userName_), jsonString(password_), jsonString(appName_));
        const int code = sendRequest(baseUrl_ + QStringLiteral("/api/v1/auth"), 1,
                                     {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}},
                                     body.toUtf8(), reply);
        readToken(code, reply, "bearerToken");
        return;
    }
    // Without the encoding, an ampersand in a password would start a new query parameter; it is
    // sent as %26.
    const auto encoded = [](const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
    const QString address = baseUrl_ + QStringLiteral("/accounts/basicauthentication?appName=") + encoded(appName_) +
                            QStringLiteral("&email=") + encoded(userName_) + QStringLiteral("&password=") +
                            encoded(password_);
    const int code = sendRequest(address, 1, {}, QByteArray(), reply);
    // The two sign-in addresses spell the member differently, and JSON names are case-sensitive.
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
    // A missing member, or one that is not a string, gives an empty token and so counts as not
    // signed in, even though the request succeeded.
    bearerToken_ = document.object().value(QLatin1String(member)).toString();
    setAuthenticated(!bearerToken_.isEmpty());
    return authenticated_;
}

// Blocks in a local event loop until the reply, the time limit or the size limit. Returns 0 on
// success, one of the client's own codes for a refused address, a timeout or an oversized reply,
// and otherwise the QNetworkReply error. reply is assigned on success alone. Methods are 0 for GET
// and 1 for POST; other values throw.
int AssembleApiHandler::sendRequest(const QString& address, int method, Headers headers, const QByteArray& body,
                                    QByteArray& reply, qint64 maxReplyBytes)
{
    if (method != 0 && method != 1) {
        Tlog::line() << "REQUEST [" << method << "] : " << withoutQuery(address) << std::endl;
        throw GSInternalException(std::string("AssembleApiHandler::sendRequest (") + __FILE__ + ")");
    }
    if (method == 1) {
        // A POST without a content type is declared as form data. The headers are passed by value,
        // so the addition does not reach the caller.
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
    // Tested before the request exists, so neither the token nor the password leaves over an
    // unencrypted connection.
    if (!isHttps(address)) {
        Tlog::line().markError() << "Design service: refused an address that is not https." << std::endl;
        return kRefusedAddressCode;
    }

    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl::fromEncoded(address.toUtf8()));
    request.setSslConfiguration(sslConfiguration());
    for (const auto& [name, value] : headers)
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&manager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
    // Declared after the manager and therefore destroyed before it. In the other order the manager
    // would delete the reply as its child and the pointer would delete it again.
    std::unique_ptr<QNetworkReply> answer(method == 0 ? manager.get(request) : manager.post(request, body));
    // A reply is held whole in memory, once: its bytes are taken from the
    // network's buffer as they come (a design of up to a gigabyte would
    // otherwise lie there and in its copy at once). One that announces or
    // brings more than its bound is dropped as soon as that shows.
    QByteArray received;
    bool tooLarge = false;
    const auto takeArrived = [&] {
        if (tooLarge)
            return;
        // Compared before the bytes are taken, so received stays within the bound: with a bound of
        // 10, 8 held and 3 waiting, the reply is dropped.
        if (received.size() + answer->bytesAvailable() > maxReplyBytes) {
            tooLarge = true;
            loop.quit();
            return;
        }
        if (received.isEmpty()) {
            // A missing length header converts to 0 and reserves nothing; the array then grows as
            // data comes.
            const qint64 announced = answer->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (announced > 0 && announced <= maxReplyBytes)
                received.reserve(static_cast<int>(announced));
        }
        received.append(answer->readAll());
    };
    // A busy thread here must not let the reply pile up beside its copy.
    answer->setReadBufferSize(kReplyReadBufferBytes);
    connect(answer.get(), &QIODevice::readyRead, &loop, takeArrived);
    // Catches a reply whose announced size is too large before its bytes arrive. An unknown total
    // is reported as -1 and does not trigger this.
    connect(answer.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 arrived, qint64 total) {
        if (arrived > maxReplyBytes || total > maxReplyBytes) {
            tooLarge = true;
            loop.quit();
        }
    });
    // Started once and not restarted, so the limit covers the whole transfer, however steadily it
    // runs.
    timer.start(requestTimeoutMs_);
    // If the end has already come, nothing would quit the loop except the timer, so it is not
    // entered.
    if (!answer->isFinished() && !tooLarge)
        loop.exec();
    // Picks up bytes that were still buffered when the reply finished. This can also set tooLarge,
    // so that flag is tested afterwards.
    if (!tooLarge && answer->isFinished())
        takeArrived();
    if (tooLarge) {
        answer->abort();
        Tlog::line().markError() << "Design service: a reply larger than " << maxReplyBytes << " bytes was dropped."
                                 << std::endl;
        return kReplyTooLargeCode;
    }
    // The loop has ended with neither a finished reply nor an oversized one, which leaves the
    // timer.
    if (!answer->isFinished()) {
        answer->abort();
        return kTimeoutCode;
    }
    if (answer->error() != QNetworkReply::NoError)
        return static_cast<int>(answer->error());
    reply = std::move(received);
    return 0;
}

// Shared by the list requests: fill turns one JSON object into one entry, and what names the
// request in the log. The list is emptied first, so it is empty after a failure. Valid JSON that
// is not an array counts as success with no entries.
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
                       // A model without an active version gets version id 0, because the missing
                       // object and its missing id fall through to roundedId.
                       return AssembleModel{o.value("name").toString(), roundedId(o.value("id")),
                                            roundedId(o.value("activeVersion").toObject().value("id"))};
                   });
}

bool AssembleApiHandler::getModelData(int modelVersionId, QByteArray& data)
{
    data.clear();
    const QString address =
        baseUrl_ + QStringLiteral("/api/v1/versions/%1/geometry/agz/stream/uncompressed").arg(modelVersionId);
    // Geometry has its own size bound, shared with the design reader, in place of the default one
    // for replies.
    const int code = sendRequest(address, 0, tokenCookieHeaders(), QByteArray(), data,
                                 static_cast<qint64>(objdesign::kMaxDesignFileBytes));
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
    // Owned by hand until it gets the multipart as its parent further down, so both early returns
    // before that delete it.
    auto* file = new QFile(path);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        Tlog::line() << "Assemble upload could not open file." << std::endl;
        return false;
    }
    const QString address = baseUrl_ + QStringLiteral("/api/v1/pointclouds/projects/%1/e57/Meter").arg(projectId);
    Tlog::line() << "Assemble upload url: " << withoutQuery(address) << std::endl;
    // This upload does not go through sendRequest and therefore makes the https test itself.
    if (!isHttps(address)) {
        delete file;
        Tlog::line().markError() << "Design service: refused an address that is not https." << std::endl;
        return false;
    }
    // Declared before the manager and the reply, so it is destroyed after them: the reply reads
    // the file through it while sending.
    auto multiPart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(fileName));
    part.setBodyDevice(file);
    // setBodyDevice does not take ownership, so the file is tied to the multipart here and deleted
    // with it.
    file->setParent(multiPart.get());
    multiPart->append(part);

    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl::fromEncoded(address.toUtf8()));
    request.setSslConfiguration(sslConfiguration());
    // Uploads send the token as a bearer header in every mode, unlike the list requests, which use
    // a cookie in modes 0 and 1.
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
        // The total can be 0 or unknown (-1), which gives no usable fraction. With 25 of 100 bytes
        // sent, progress_ is 0.25.
        if (total > 0) {
            progress_ = static_cast<float>(sent) / static_cast<float>(total);
            emit progressChanged();
        }
    });
    // Also started before the first progress signal, so a connection that never gets going is
    // bounded too. After the last signal it keeps running and limits the wait for the server's
    // answer.
    timer.start(uploadStallMs_);
    if (!reply->isFinished())
        loop.exec();
    // The loop ended through the timer, as finished would have left a completed reply.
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
    // Back to 0 after a successful upload, so the next one starts from an empty display.
    progress_ = 0.0f;
    emit progressChanged();
    return true;
}
