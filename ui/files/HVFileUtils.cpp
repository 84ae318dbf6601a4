/*
 * Asks Qt's file classes about paths and makes or removes files and folders.
 * outermostMissingFolder has to be asked before makeFolder, because afterwards nothing is missing;
 * its answer is the limit that removeEmptyFoldersUpTo needs later to take back just what was made.
 */
#include "ui/files/HVFileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

bool HVFileUtils::checkIfFileExists(QString absolutePath) const { return QFile::exists(absolutePath); }

bool HVFileUtils::checkIfFileReadable(QString absolutePath) const
{
    const QFileInfo info(absolutePath);
    return info.isFile() && info.isReadable();
}

bool HVFileUtils::checkIfDirExists(QString absolutePath) const { return QFileInfo(absolutePath).isDir(); }

bool HVFileUtils::checkDirAccess(QString absolutePath, bool needRead, bool needWrite) const
{
    const QFileInfo info(absolutePath);
    if (!info.isDir())
        return false;
    if (needRead && !info.isReadable())
        return false;
    return !needWrite || info.isWritable();
}

bool HVFileUtils::checkIfDirWriteAccess(QString absolutePath) const
{
    return checkDirAccess(absolutePath, false, true);
}

bool HVFileUtils::checkIfDirReadAccess(QString absolutePath) const { return checkDirAccess(absolutePath, true, false); }

bool HVFileUtils::checkIfFileWriteAccess(QString absolutePath) const
{
    const QFileInfo info(absolutePath);
    return info.exists() && info.isWritable();
}

bool HVFileUtils::makeFolder(QString absolutePath) const
{
    return !absolutePath.isEmpty() && QDir().mkpath(absolutePath) && QFileInfo(absolutePath).isDir();
}

// Climbs from the path towards the root and remembers the last folder that was missing: with only
// /a present, /a/b/c is noted, then /a/b, and the existing /a ends the loop, so /a/b is returned.
QString HVFileUtils::outermostMissingFolder(QString absolutePath) const
{
    if (absolutePath.isEmpty())
        return QString();
    QString missing;
    for (QFileInfo info(QDir::cleanPath(absolutePath)); !info.exists(); info = QFileInfo(info.absolutePath())) {
        missing = info.absoluteFilePath();
        // A missing root, such as a drive that is not there, is its own parent and would keep the
        // loop going forever.
        if (info.isRoot() || info.absolutePath() == missing)
            break;
    }
    return missing;
}

bool HVFileUtils::removeFile(QString absolutePath) const
{
    const QFileInfo info(absolutePath);
    return info.isFile() && QFile::remove(absolutePath);
}

void HVFileUtils::removeEmptyFoldersUpTo(QString folder, QString outermost) const
{
    if (folder.isEmpty() || outermost.isEmpty())
        return;
    const QString last = QDir::cleanPath(outermost);
    QString current = QDir::cleanPath(folder);
    // The added slash keeps a sibling out: with /out/a as the limit, /out/ab begins with the same
    // text but is not inside it. Both paths were cleaned first because this compares text.
    if (current != last && !current.startsWith(last + QLatin1Char('/')))
        return;
    // rmdir removes only an empty folder: whatever else is there is kept.
    while (QDir().rmdir(current) && current != last)
        current = QFileInfo(current).absolutePath();
}

double HVFileUtils::bytesAvailable(QString absolutePath) const
{
    const QStorageInfo storage(absolutePath);
    return storage.isValid() ? static_cast<double>(storage.bytesAvailable()) : -1.0;
}
