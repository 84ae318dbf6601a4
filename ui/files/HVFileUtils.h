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
    // The outermost folder of the path that does not exist yet (the one an
    // export that makes the path creates), empty when the path exists.
    Q_INVOKABLE QString outermostMissingFolder(QString absolutePath) const;
    // Removes a file an export wrote itself and now takes back.
    Q_INVOKABLE bool removeFile(QString absolutePath) const;
    // Removes the folder and its parents up to `outermost` while they are
    // empty: what an export made and leaves unused. Anything in them stays.
    Q_INVOKABLE void removeEmptyFoldersUpTo(QString folder, QString outermost) const;
    // The bytes free on the volume of the path (-1 when it cannot be told).
    Q_INVOKABLE double bytesAvailable(QString absolutePath) const;
};
