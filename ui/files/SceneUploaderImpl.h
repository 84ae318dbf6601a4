#pragma once

#include <QFile>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QThread>

#include "ui/files/ScannerProtocol.h"

class ProgressHandler;
class QNetworkAccessManager;

// Copies a scan onto a laser scanner, on a thread of its own: registers it
// with the project open on the device over the command channel, checks for
// and deletes an existing file of that name over FTP, and uploads it through
// the network access manager's ftp:// support. Reached only through queued
// calls; reports through its signals.
//
// Nothing the device or the user typed reaches a command line unchecked:
// names and paths with a double quote or a line break, and project
// identifiers outside braces, hyphens, letters and digits, are refused
// before anything is sent; the password never appears in a log line or an
// error text.
class SceneUploaderImpl : public QObject {
    Q_OBJECT
    Q_PROPERTY(float progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString lastError READ getLastError NOTIFY error)
    Q_PROPERTY(int connectionTimeOut READ connectionTimeOut CONSTANT)
    Q_PROPERTY(int ioTimeOut READ ioTimeOut CONSTANT)

public:
    SceneUploaderImpl();
    ~SceneUploaderImpl() override;

    Q_INVOKABLE void setProgressHandler(ProgressHandler* progH) { progressHandler_ = progH; }
    Q_INVOKABLE float progress() const { return progress_; }
    Q_INVOKABLE QString getLastError() const { return lastError_; }
    Q_INVOKABLE int connectionTimeOut() const { return 10000; }
    Q_INVOKABLE int ioTimeOut() const { return 5000; }
    // The device's reply wait of the command channel (milliseconds).
    static int replyTimeOut() { return replyTimeOutMs_; }
    static void setReplyTimeOutForTests(int ms) { replyTimeOutMs_ = ms; }

    // The project the last connectToCurrentProject found (uploader thread).
    ScannerProject project() const { return project_; }

signals:
    void error(QString errmsg);
    void progressChanged();
    void finishedConnectingToProject(bool success);
    void finishedCheckingIfRemoteExists(int result);
    void finishedDeleteExisting(bool success);
    void uploadFinished();
    void deleteFinished();
    void startProgress(QString msg, bool isIndeterminate);
    void stopProgress();
    void updateProgress(float prog);

public slots:
    bool connectToCurrentProject();
    void _requestDelete();
    bool deleteExisting();
    void executeUpload();
    int checkIfRemoteExists();
    void setData(QString filePath, QString address, int port, int ftpPort, QString userName, QString password);

private slots:
    void onReplyFinished(QNetworkReply* reply);
    void onUploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void onNetworkErrorUpload(QNetworkReply::NetworkError err);
    void onNetworkErrorDelete(QNetworkReply::NetworkError err);
    void onSocketError(QAbstractSocket::SocketError err);
    void shutDownOnMainThread();
    void onInternalError(QString errmsg);

private:
    // Logs "<operation>: <message>" as an error line and emits error.
    void fail(const char* operation, const QString& message);
    bool checkConnectionData(const char* operation);
    bool checkProjectData(const char* operation);
    bool checkReady(const char* operation);
    // The password replaced wherever it appears.
    QString withoutPassword(QString text) const;
    QUrl remoteFileUrl(const char* operation);
    bool connectDeviceSocket();
    // Sends a command line and reads the reply (one read, as it arrives).
    bool exchange(const char* operation, const QString& command, QString& reply);
    bool ftpStep(const char* operation, const QString& failure);

    QThread thread_;
    QString filePath_;
    QString address_;
    int port_ = 0;
    QString userName_;
    QString password_;
    int ftpPort_ = 0;
    ScannerProject project_;
    // A child, so that it moves to the uploader's thread with it: the
    // network access manager reads it there during the upload.
    QFile uploadFile_{this};
    QNetworkAccessManager* networkManager_ = nullptr;
    QTcpSocket* deviceSocket_ = nullptr;
    ProgressHandler* progressHandler_ = nullptr;
    float progress_ = 0;
    QNetworkReply* uploadReply_ = nullptr;
    QNetworkReply* deleteReply_ = nullptr;
    QString lastError_;
    static inline int replyTimeOutMs_ = 20000;
};
