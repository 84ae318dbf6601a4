#pragma once

#include <QObject>
#include <QString>

#include "ui/files/SceneUploaderImpl.h"

// The QML front of the laser-scanner upload: holds the connection values,
// hands them to the worker before every operation (a blocking queued call)
// and queues the operation on the worker's thread; the worker's signals
// arrive here queued and are emitted again on the GUI thread.
class SceneUploaderQML : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString filePath READ filePath WRITE setFilePath NOTIFY filePathChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(int port READ port WRITE setPort NOTIFY portChanged)
    Q_PROPERTY(int ftpPort READ ftpPort WRITE setFtpPort NOTIFY ftpPortChanged)
    Q_PROPERTY(QString userName READ userName WRITE setUserName NOTIFY userNameChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)

public:
    explicit SceneUploaderQML(QObject* parent = nullptr);

    QString filePath() const { return filePath_; }
    QString address() const { return address_; }
    int port() const { return port_; }
    int ftpPort() const { return ftpPort_; }
    QString userName() const { return userName_; }
    QString password() const { return password_; }
    void setFilePath(const QString& value);
    void setAddress(const QString& value);
    void setPort(int value);
    void setFtpPort(int value);
    void setUserName(const QString& value);
    void setPassword(const QString& value);

    Q_INVOKABLE void connectToCurrentProject();
    Q_INVOKABLE void deleteExisting();
    Q_INVOKABLE void executeUpload();
    Q_INVOKABLE void checkIfRemoteExists();

    SceneUploaderImpl& worker() { return worker_; }

signals:
    void error(QString errmsg);
    void filePathChanged();
    void addressChanged();
    void portChanged();
    void ftpPortChanged();
    void userNameChanged();
    void passwordChanged();
    void progressChanged();
    void finishedConnectingToProject(bool success);
    void finishedCheckingIfRemoteExists(int result);
    void finishedDeleteExisting(bool success);
    void uploadFinished();
    void deleteFinished();
    void startProgress(QString msg, bool isIndeterminate);
    void stopProgress();
    void updateProgress(float prog);

private:
    void pushData();
    void queue(const char* slot);

    SceneUploaderImpl worker_;
    QString filePath_;
    QString address_;
    int port_ = 0;
    int ftpPort_ = 0;
    QString userName_;
    QString password_;
};
