#pragma once

#include <QString>
#include <QTcpSocket>

// A short-lived FTP control connection for one operation of the scanner
// uploader: login, change of folder, passive listing and deletion. Each
// operation returns an empty text on success, else the error text. Waits
// block the calling thread (the uploader's own). No closing command is sent;
// the connection is simply closed.
class FtpControlConnection {
public:
    FtpControlConnection();

    QString login(const QString& host, quint16 port, const QString& user, const QString& password);
    QString changeDirectory(const QString& path);
    // The whole listing: the data connection is read until the server closes
    // it (at most kMaxListingBytes, within kListingTimeOut).
    QString listDirectory(QString& listing);
    // Deletes the file of that name (the local path's file name) in the
    // current folder.
    QString deleteFile(const QString& localPath);

    static constexpr int kConnectTimeOut = 5000;
    static constexpr int kIoTimeOut = 2500;
    static constexpr int kListingTimeOut = 30000;
    static constexpr qint64 kMaxListingBytes = 16 * 1024 * 1024;

private:
    // Sends one command line and reads the complete reply.
    QString command(const QString& line, QString& reply);
    // Reads a reply to its last line ("ddd text"), multi-line replies too.
    QString readReply(QString& reply);

    QTcpSocket socket_;
};
