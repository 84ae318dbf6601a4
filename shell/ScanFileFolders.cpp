/*
 * Finds a scan's screenshots and packs files into a zip archive. The screenshot folder depends on
 * the scan's file name alone, so scans of the same name in different folders share one. The path
 * list and the count read the folder through the same helper and therefore follow the same filter.
 */
#include "shell/ScanFileFolders.h"

#include <QDir>

#include "platform/ZipArchiveWriter.h"
#include "shell/StandardFolders.h"

namespace {

const QString screenshotFolder = QStringLiteral("ScreenShots");

QDir screenshotDirectory(const QString& scanPath)
{
    // QDir::Files keeps subfolders out of both the list and the count; a folder that does not
    // exist yields no entries, hence a count of 0.
    return QDir(screenshotFolderOf(scanPath), QString(), QDir::Name | QDir::IgnoreCase, QDir::Files);
}

} // namespace

QString screenshotFolderName()
{
    return screenshotFolder;
}

QString screenshotFolderOf(const QString& scanPath)
{
    // The complete base name, so that light variants ("x.hvX") and other
    // extensions lose their whole extension and nothing more.
    return dataFolder() + screenshotFolder + "/" + QFileInfo(scanPath).completeBaseName();
}

QString screenshotPathList(const QString& scanPath)
{
    QString list;
    for (const QFileInfo& entry : screenshotDirectory(scanPath).entryInfoList())
        list += entry.absoluteFilePath() + "\n";
    return list;
}

int screenshotCount(const QString& scanPath)
{
    return static_cast<int>(screenshotDirectory(scanPath).entryInfoList().size());
}

bool zipFiles(const QString& archivePath, const QList<QFileInfo>& files)
{
    auto archive = platform::ZipArchiveWriter::create(archivePath.toStdString());
    if (!archive)
        return false;
    for (const QFileInfo& file : files) {
        if (archive->addFile(file.fileName().toStdString(), file.absoluteFilePath().toStdString()) != 0) {
            archive->close();
            return false;
        }
    }
    // Closing can fail too, so the archive counts as written only when close() also returns 0.
    return archive->close() == 0;
}
