#pragma once

// Answers about files and folders that QML cannot get by itself (context
// object "fileUtils"): whether they exist and may be read or written, and
// the folder an export writes into made when missing. Holds no state.

#include <QObject>
#include <QString>

class HVFileUtils : public QObject {
    Q_OBJECT
public:
    explicit HVFileUtils(QObject* parent = nullptr) : QObject(parent) {}

    // True for a folder too.
    Q_INVOKABLE bool checkIfFileExists(QString absolutePath) const;
    // A regular file (or a link to one) that this user may read.
    Q_INVOKABLE bool checkIfFileReadable(QString absolutePath) const;
    // True only for a folder.
    Q_INVOKABLE bool checkIfDirExists(QString absolutePath) const;
    // The path is a folder, readable when asked and writable when asked.
    Q_INVOKABLE bool checkDirAccess(QString absolutePath, bool needRead, bool needWrite) const;
    Q_INVOKABLE bool checkIfDirWriteAccess(QString absolutePath) const;
    Q_INVOKABLE bool checkIfDirReadAccess(QString absolutePath) const;
    // The path exists and is writable (a file or a folder).
    Q_INVOKABLE bool checkIfFileWriteAccess(QString absolutePath) const;
    // Makes the folder and its missing parents; true when it is a folder
    // afterwards (also when it was one before).
    Q_INVOKABLE bool makeFolder(QString absolutePath) const;
};
