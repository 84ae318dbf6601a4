#include "ui/files/HVFileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
