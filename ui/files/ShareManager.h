#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Hands scans and screenshots on: as an unsent e-mail draft with the files
// attached, to the partner point-cloud application Pointfuse (started with
// the scan to import), and records the exchange files the scene export wrote
// for Infipoints and Quillmont.
class ShareManager : public QObject {
    Q_OBJECT
public:
    // Removes stale e-mail drafts (Email::removeStaleDrafts).
    explicit ShareManager(QObject* parent = nullptr);

    // shareMethod: "HV_FILE" (exactly one path), "HV_FILES", "LATEST_IMAGE"
    // (the last path), "ALL_IMAGES"; the paths as a list, so that a name
    // holding a line feed stays one path. 1 when the draft was written, -1
    // when the method or list did not fit or the draft could not be written.
    Q_INVOKABLE int sendEmail(QString shareMethod, QStringList paths);
    // Where the last draft was written, empty before the first or after a
    // failed one: the desktop may have no mail program to open it, which it
    // does not report, so the user is told where the draft lies.
    Q_INVOKABLE QString lastDraftPath() const { return lastDraftPath_; }
    // Whether the desktop took the last draft to open it; false when it
    // refused (no handler for .eml files) or the draft was not written.
    Q_INVOKABLE bool lastDraftOpened() const { return lastDraftOpened_; }
    Q_INVOKABLE bool isInfipointsInstalled() { return false; }
    Q_INVOKABLE int sendToQuillmontHV(QString qlmhvFilePath);
    Q_INVOKABLE int sendToInfipointsHV(QString idpFilePath);
    // Reads the installation record (system-scope settings "Arithmetica Ltd"/
    // "Pointfuse": "ProductVersion" and "InstallDir").
    Q_INVOKABLE bool isPointfuseInstalled();
    // Starts Pointfuse detached with the scan; false without a known
    // installation or when the program could not be started.
    Q_INVOKABLE bool sendToPointfuse(QString hvFilePath);

    // The arguments Pointfuse is started with for a scan.
    static QStringList pointfuseArguments(const QString& hvFilePath);
    QString pointfuseInstallDir() const { return pointfuseInstallDir_; }

private:
    QString pointfuseInstallDir_;
    QString lastDraftPath_;
    bool lastDraftOpened_ = false;
};
