/*
 * Runs the steps of copying a scan to the device. setData must come first, as it stores the
 * connection values and creates the socket and network manager; connectToCurrentProject then fills
 * project_, whose path the FTP operations use. That call, checkIfRemoteExists and deleteExisting
 * block the uploader thread until they are done, while executeUpload and _requestDelete only start
 * a transfer that ends in onReplyFinished. Reported failures are emitted as error, and the text is
 * also kept in lastError_.
 */
#include "ui/files/SceneUploaderImpl.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

#include <ostream>

#include "core/ProgressHandler.h"
#include "core/Tlog.h"
#include "shell/InvokeAndWait.h"
#include "ui/files/FtpControlConnection.h"

SceneUploaderImpl::SceneUploaderImpl()
{
    // Direct and connected before any outside receiver, so lastError_ already holds the new text
    // when later direct receivers of the same signal run.
    connect(this, &SceneUploaderImpl::error, this, &SceneUploaderImpl::onInternalError, Qt::DirectConnection);
    thread_.start(QThread::InheritPriority);
    // Moves this object and its child uploadFile_, so its slots run on the new thread. thread_ is
    // a plain member without a parent and stays with the creating thread, which is why the
    // destructor can stop it from there.
    moveToThread(&thread_);
}

// The order matters: the socket and the manager belong to the uploader thread and must be deleted
// there while its event loop still runs. The file is closed last, when the thread has ended and
// nothing can be reading from it.
SceneUploaderImpl::~SceneUploaderImpl()
{
    invokeAndWait(this, [this] { shutDownOnMainThread(); });
    thread_.quit();
    thread_.wait();
    uploadFile_.close();
}

// Runs on the uploader thread, called by the destructor. Deleting the manager also deletes its
// replies, which ends a running transfer before its file is closed.
void SceneUploaderImpl::shutDownOnMainThread()
{
    delete deviceSocket_;
    deviceSocket_ = nullptr;
    delete networkManager_;
    networkManager_ = nullptr;
}

void SceneUploaderImpl::onInternalError(QString errmsg)
{
    lastError_ = errmsg;
}

// Works on its own copy, so the caller's text stays as it was. The length test also keeps an empty
// password out of replace, which would otherwise insert the asterisks between all characters.
QString SceneUploaderImpl::withoutPassword(QString text) const
{
    // Our own texts never hold it; this keeps a server's echo out too. Very
    // short passwords would garble ordinary words and are left alone.
    if (password_.size() >= 4)
        text.replace(password_, QStringLiteral("****"));
    return text;
}

// Masks the password once, before both uses, so the log, the signal and lastError_ carry the same
// text.
void SceneUploaderImpl::fail(const char* operation, const QString& message)
{
    const QString safe = withoutPassword(message);
    Tlog::line().markError() << "SceneUploader::" << operation << ": " << safe.toStdString() << std::endl;
    emit error(safe);
}

// Must run on the uploader thread: the manager and the socket belong to the thread that creates
// them, and the manager's parent has to live there too. Later calls only replace the values and
// keep both objects.
void SceneUploaderImpl::setData(QString filePath, QString address, int port, int ftpPort, QString userName,
                                QString password)
{
    filePath_ = filePath;
    address_ = address;
    port_ = port;
    ftpPort_ = ftpPort;
    userName_ = userName;
    password_ = password.isNull() ? QString("") : password;
    if (networkManager_ == nullptr) {
        networkManager_ = new QNetworkAccessManager(this);
        connect(networkManager_, &QNetworkAccessManager::finished, this, &SceneUploaderImpl::onReplyFinished);
    }
    if (deviceSocket_ == nullptr) {
        // Has no parent, so shutDownOnMainThread has to delete it explicitly.
        deviceSocket_ = new QTcpSocket();
        connect(deviceSocket_, &QAbstractSocket::errorOccurred, this, &SceneUploaderImpl::onSocketError);
    }
}

// Reports only the first problem found, so a refused operation emits one error. An empty password
// is accepted. Of the file path only the last component is tested for unsafe characters, since
// that is the part addScanCommand receives.
bool SceneUploaderImpl::checkConnectionData(const char* operation)
{
    QString problem;
    if (address_.isEmpty())
        problem = tr("Host address not set!");
    else if (port_ == 0)
        problem = tr("Port not set!");
    else if (userName_.isEmpty())
        problem = tr("Username not set!");
    else if (filePath_.isEmpty())
        problem = tr("File path not set!");
    else if (!isSafeCommandText(userName_) || !isSafeCommandText(password_))
        problem = tr("User name or password holds a line break or a double quote!");
    else if (!isSafeCommandText(QFileInfo(filePath_).fileName()))
        problem = tr("File name holds a line break or a double quote!");
    if (problem.isEmpty())
        return true;
    fail(operation, problem);
    return false;
}

// project_ comes from the device, so it is tested again before each operation that uses it. Until
// connectToCurrentProject has read a project, the name is empty and the first test refuses the
// operation.
bool SceneUploaderImpl::checkProjectData(const char* operation)
{
    QString problem;
    if (project_.name.isEmpty())
        problem = tr("Project name not set!");
    else if (project_.path.isEmpty())
        problem = tr("Project path not set!");
    else if (project_.uuid.isEmpty())
        problem = tr("Project UUID not set!");
    else if (!isSafeCommandText(project_.name) || !isSafeCommandText(project_.path))
        problem = tr("Project name or path holds a line break or a double quote!");
    else if (!isSafeProjectUuid(project_.uuid))
        problem = tr("Project UUID holds characters other than letters, digits, braces and hyphens!");
    if (problem.isEmpty())
        return true;
    fail(operation, problem);
    return false;
}

bool SceneUploaderImpl::checkReady(const char* operation)
{
    // Both are null until the first setData, and again after shutdown.
    if (networkManager_ == nullptr || deviceSocket_ == nullptr) {
        fail(operation, tr("Device not connected to network!"));
        return false;
    }
    return checkConnectionData(operation) && checkProjectData(operation);
}

// Blocks for up to connectionTimeOut(), 10 seconds. address_ has to be a numeric IP address,
// because QHostAddress does not look up host names.
bool SceneUploaderImpl::connectDeviceSocket()
{
    if (!checkConnectionData("connectToCurrentProject"))
        return false;
    // Drops a connection left from an earlier run at once, together with its unread data, so an
    // old reply cannot be taken for the answer to a new command.
    deviceSocket_->abort();
    deviceSocket_->connectToHost(QHostAddress(address_), static_cast<quint16>(port_), QIODevice::ReadWrite);
    if (!deviceSocket_->waitForConnected(connectionTimeOut())) {
        const QString text = deviceSocket_->errorString();
        Tlog::line().markError() << "SceneUploader::connectToCurrentProject: Connecting to socket failed with error: "
                                 << text.toStdString() << std::endl;
        emit error(text);
        return false;
    }
    return true;
}

// Needs a connected socket and leaves reply unchanged on failure. It can block for ioTimeOut()
// while writing and then for replyTimeOutMs_ while waiting, by default 5 and 20 seconds.
bool SceneUploaderImpl::exchange(const char* operation, const QString& command, QString& reply)
{
    deviceSocket_->write(command.toUtf8());
    if (!deviceSocket_->waitForBytesWritten(ioTimeOut())) {
        fail(operation, tr("Couldn't write to socket within timeout!"));
        return false;
    }
    // The answer may already have arrived during the wait for writing. waitForReadyRead waits for
    // new data only, so without the first test it could time out with the reply sitting in the
    // buffer.
    if (deviceSocket_->bytesAvailable() == 0 && !deviceSocket_->waitForReadyRead(replyTimeOutMs_)) {
        fail(operation, tr("Server failed to respond within timeout!"));
        return false;
    }
    reply = QString::fromUtf8(deviceSocket_->readAll());
    Tlog::verboseLine() << "SceneUploader::" << operation << " reply: " << reply.toStdString() << std::endl;
    return true;
}

// Sends two commands over one connection: the first asks for the open project, the second
// registers the scan with it. Success means that the device confirmed the second one.
bool SceneUploaderImpl::connectToCurrentProject()
{
    emit startProgress(tr("Connecting to Server..."), true);
    bool success = false;
    if (deviceSocket_ == nullptr) {
        fail("connectToCurrentProject", tr("Device not connected to network!"));
    } else if (connectDeviceSocket()) {
        QString reply;
        if (exchange("requestCurrentProject", QStringLiteral("currentproject\n"), reply)) {
            const std::optional<ScannerProject> project = parseCurrentProjectReply(reply);
            if (!project) {
                // Forgets the project of an earlier run, so that later FTP operations are refused
                // by checkProjectData instead of working in an outdated directory.
                project_ = {};
                fail("requestCurrentProject", tr("Failed to parse server response!"));
            } else {
                project_ = *project;
                // Has to follow the assignment above, because it checks the fields the device just
                // sent before addScanCommand puts them into a command line.
                if (checkReady("requestAddScan")) {
                    const QString command = addScanCommand(QFileInfo(filePath_).fileName(), project_);
                    Tlog::line() << "SceneUploader: adding scan, request:\n" << command.toStdString() << std::flush;
                    if (exchange("requestAddScan", command, reply)) {
                        success = parseAddScanReply(reply);
                        if (!success)
                            fail("requestAddScan", tr("Failed to parse server response!"));
                    }
                }
            }
        }
    }
    // Reached on success and failure alike, as are the two signals below, so each startProgress
    // gets its stopProgress.
    if (deviceSocket_ != nullptr)
        deviceSocket_->close();
    emit finishedConnectingToProject(success);
    emit stopProgress();
    return success;
}

// The FTP calls return a failure text that is empty on success. Turning it into a bool lets
// callers chain steps with &&, so the first failure is reported once and the remaining steps are
// skipped.
bool SceneUploaderImpl::ftpStep(const char* operation, const QString& failure)
{
    if (failure.isEmpty())
        return true;
    fail(operation, failure);
    return false;
}

int SceneUploaderImpl::checkIfRemoteExists()
{
    emit startProgress(tr("Connected. Loading..."), true);
    // -1 means that the check could not be completed, 0 that the file is absent and 1 that it is
    // there. Callers must not treat -1 as absent.
    int result = -1;
    if (checkReady("checkIfRemoteExists")) {
        Tlog::line() << "SceneUploader::checkIfRemoteExists connecting to FTP " << address_.toStdString() << ", port "
                     << ftpPort_ << ", user " << userName_.toStdString() << std::endl;
        FtpControlConnection ftp;
        QString listing;
        if (ftpStep("checkIfRemoteExists: login error",
                    ftp.login(address_, static_cast<quint16>(ftpPort_), userName_, password_)) &&
            ftpStep("checkIfRemoteExists", ftp.changeDirectory(project_.path)) &&
            ftpStep("checkIfRemoteExists", ftp.listDirectory(listing))) {
            // The listing is that of the project directory, entered one step earlier. Case is
            // ignored, so a local "Scan.zfs" gives 1 when the device lists "SCAN.ZFS".
            result = listingHasEntry(listing, QFileInfo(filePath_).fileName()) ? 1 : 0;
            Tlog::line() << "SceneUploader::checkIfRemoteExists result " << result << ", listing:\n"
                         << withoutPassword(listing).toStdString() << std::endl;
        }
    }
    emit finishedCheckingIfRemoteExists(result);
    emit stopProgress();
    return result;
}

// Uses an FTP connection of its own and neither the manager nor the command socket, hence the two
// separate checks instead of checkReady.
bool SceneUploaderImpl::deleteExisting()
{
    bool success = false;
    if (checkConnectionData("deleteExisting") && checkProjectData("deleteExisting")) {
        FtpControlConnection ftp;
        success = ftpStep("deleteExisting: login error",
                          ftp.login(address_, static_cast<quint16>(ftpPort_), userName_, password_)) &&
                  ftpStep("deleteExisting", ftp.changeDirectory(project_.path)) &&
                  ftpStep("deleteExisting", ftp.deleteFile(filePath_));
    }
    emit finishedDeleteExisting(success);
    return success;
}

QUrl SceneUploaderImpl::remoteFileUrl(const char* operation)
{
    const QString text = "ftp://" + address_ + project_.path + "/" + QFileInfo(filePath_).fileName();
    Tlog::line() << "SceneUploader::" << operation << " URL " << text.toStdString() << std::endl;
    QUrl url(text, QUrl::TolerantMode);
    // The credentials are added after the text was logged, which keeps them out of the log.
    // DecodedMode takes them literally, so a "%41" in a password is not read as "A".
    url.setUserName(userName_, QUrl::DecodedMode);
    url.setPassword(password_, QUrl::DecodedMode);
    url.setPort(ftpPort_);
    if (!url.isValid())
        fail(operation, tr("URL not valid!"));
    return url;
}

// Returns as soon as the transfer is started. Progress and the end arrive later through the slots
// connected below, which need this thread's event loop.
void SceneUploaderImpl::executeUpload()
{
    if (!checkConnectionData("executeUpload") || !checkProjectData("executeUpload") || networkManager_ == nullptr)
        return;
    const QUrl url = remoteFileUrl("executeUpload");
    if (!url.isValid())
        return;
    // The file stays open after an upload, and a QFile must be closed before it gets a new name
    // and is opened again.
    uploadFile_.close();
    uploadFile_.setFileName(filePath_);
    if (!uploadFile_.open(QIODevice::ReadOnly)) {
        fail("executeUpload", tr("Failed to open file: ") + "\"" + filePath_ + "\"");
        return;
    }
    progress_ = 0;
    // Emitted only once the file is open, so the early returns above leave no progress display
    // behind; onReplyFinished ends it.
    emit startProgress(tr("Uploading Scene to Z+F Device"), false);
    // The manager reads from the file while sending, so uploadFile_ must stay open and alive until
    // the reply has finished.
    uploadReply_ = networkManager_->put(QNetworkRequest(url), &uploadFile_);
    connect(uploadReply_, &QNetworkReply::finished, this, &SceneUploaderImpl::uploadFinished);
    connect(uploadReply_, &QNetworkReply::uploadProgress, this, &SceneUploaderImpl::onUploadProgress);
    connect(uploadReply_, &QNetworkReply::errorOccurred, this, &SceneUploaderImpl::onNetworkErrorUpload);
}

// Asynchronous counterpart of deleteExisting that goes through the network manager. The outcome
// arrives through the reply's signals, and no progress is announced.
void SceneUploaderImpl::_requestDelete()
{
    if (!checkConnectionData("_requestDelete") || !checkProjectData("_requestDelete") || networkManager_ == nullptr)
        return;
    const QUrl url = remoteFileUrl("_requestDelete");
    if (!url.isValid())
        return;
    deleteReply_ = networkManager_->deleteResource(QNetworkRequest(url));
    connect(deleteReply_, &QNetworkReply::finished, this, &SceneUploaderImpl::deleteFinished);
    connect(deleteReply_, &QNetworkReply::errorOccurred, this, &SceneUploaderImpl::onNetworkErrorDelete);
}

void SceneUploaderImpl::onUploadProgress(qint64 bytesSent, qint64 bytesTotal)
{
    // Divides as double because a float cannot hold large byte counts exactly; 50 of 200 bytes
    // give 0.25.
    const float ratio = static_cast<float>(static_cast<double>(bytesSent) / static_cast<double>(bytesTotal));
    if (progressHandler_ != nullptr)
        progressHandler_->setProgress(ratio);
    if (bytesTotal == 0)
        return;
    progress_ = ratio;
    emit updateProgress(ratio);
    emit progressChanged();
}

// Handles the end of uploads and deletions, successful or not. The stored pointers tell them
// apart, since only an upload has a progress display to stop; they are cleared so that they do not
// outlive the reply.
void SceneUploaderImpl::onReplyFinished(QNetworkReply* reply)
{
    if (reply->error() != QNetworkReply::NoError)
        fail("onReplyFinished", reply->errorString());
    if (reply == deleteReply_) {
        deleteReply_ = nullptr;
    } else if (reply == uploadReply_) {
        uploadReply_ = nullptr;
        emit stopProgress();
    }
    // Deferred because the reply's finished handling is still on the call stack here.
    reply->deleteLater();
    // The device's FTP session is closed now rather than kept idle: a session
    // still cached when this thread stops would never finish closing, as its
    // close runs on this thread's event loop, and would leak with its sockets.
    networkManager_->clearConnectionCache();
}

// Comes before onReplyFinished, which reports the same failure with its readable text; lastError_
// therefore ends up with that later text.
void SceneUploaderImpl::onNetworkErrorUpload(QNetworkReply::NetworkError err)
{
    if (err != QNetworkReply::NoError)
        fail("onNetworkErrorUpload", QStringLiteral("Network error Nr %1 during uploading.").arg(static_cast<int>(err)));
}

void SceneUploaderImpl::onNetworkErrorDelete(QNetworkReply::NetworkError err)
{
    if (err != QNetworkReply::NoError)
        fail("onNetworkErrorDelete",
             QStringLiteral("Network error Nr.: %1 during remote delete.").arg(static_cast<int>(err)));
}

// Can also run inside the waitFor calls of the command channel, in addition to the error reported
// there. A device that closes the connection gives "Socket Error: 1".
void SceneUploaderImpl::onSocketError(QAbstractSocket::SocketError err)
{
    fail("onSocketError", QStringLiteral("Socket Error: %1").arg(static_cast<int>(err)));
}
