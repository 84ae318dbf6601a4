/*
 * Carries out what the gallery asks for on the listed scans. Selection marks live in entries_ and
 * change under rowsMutex_; bulk deletion and zipping both start from the paths that
 * getAllSelectedFilesPathsStringList collects. Files are removed on the calling thread, while
 * re-listing after a bulk delete and writing an archive happen in the background. The path
 * conversions leave the model unchanged.
 */
#include "ui/files/HvFileListModel.h"

// The gallery's operations on the listed scans: selection, deletion,
// zipping, the file manager hand-off and small path conversions.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <cstdio>
#include <ctime>
#include <ostream>

#include "core/Tlog.h"
#include "shell/ExceptionReporting.h"
#include "shell/FileTypes.h"
#include "shell/ScanFileFolders.h"
#include "ui/files/ScanFileNames.h"

namespace {

void logStep(const QString& text)
{
    Tlog::verboseLine() << text.toStdString() << std::endl;
}

// The desktop's file manager shows the folder (with the item selected when
// one is named); without a file manager service the folder opens in the
// desktop's default program.
void showInFileManager(const QString& path, bool selectItem)
{
    const QFileInfo info(path);
    if (!info.exists())
        return;
    const QString url = QUrl::fromLocalFile(info.absoluteFilePath()).toString();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"),
        selectItem ? QStringLiteral("ShowItems") : QStringLiteral("ShowFolders"));
    // Both methods of the interface take a list of URLs and a startup id; the id is left empty.
    call << QStringList{url} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The call blocks the caller for at most 3000 ms. An error reply or a timeout is not a
    // ReplyMessage and leads to the fallback below.
    if (bus.isConnected() && bus.call(call, QDBus::Block, 3000).type() == QDBusMessage::ReplyMessage)
        return;
    // The fallback cannot mark an item, so it opens the folder around it: /scans/a.hv opens /scans
    // in either mode, while the folder /scans opens itself, or its parent when it was to be
    // selected.
    const QString folder = selectItem || !info.isDir() ? info.absolutePath() : info.absoluteFilePath();
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace

void HvFileListModel::setSelected(int i, bool selected)
{
    guardSlot("HvFileListModel::setSelected", [&] {
        if (i < 0 || i >= entries_.size())
            return;
        {
            // The lock ends before the signals go out: rowsMutex_ is not recursive, so a directly
            // connected slot that took it again on this thread would deadlock.
            std::lock_guard<std::mutex> rows(rowsMutex_);
            entries_[i].itemSelected = selected;
        }
        emit dataChanged(index(i), index(i));
        emit numSelectedChanged();
    });
}

void HvFileListModel::deselectAll()
{
    guardSlot("HvFileListModel::deselectAll", [&] {
        logStep(QStringLiteral("HvFileListModel: Deselect all."));
        // Going through setSelected takes the lock and emits the signals once per row, also for
        // rows that were not selected.
        for (int i = 0; i < entries_.size(); ++i)
            setSelected(i, false);
    });
}

// Adds to the selection: post-processed rows that are already marked stay marked. A single model
// reset makes the views read all rows again, instead of one dataChanged per row.
void HvFileListModel::selectAllUnoptimizedScenes()
{
    {
        std::lock_guard<std::mutex> rows(rowsMutex_);
        for (ScanFileEntry& e : entries_)
            if (!e.isPostProcessed)
                e.itemSelected = true;
    }
    emit numSelectedChanged();
    beginResetModel();
    endResetModel();
}

// Paths come in row order. Takes no row lock, so it belongs on the GUI thread, where the rows
// change.
QStringList HvFileListModel::getAllSelectedFilesPathsStringList() const
{
    QStringList paths;
    for (const ScanFileEntry& e : entries_)
        if (e.itemSelected)
            paths << e.path;
    return paths;
}

QString HvFileListModel::getNewlineSeparatedSelectedFilesPaths() const
{
    return guardSlot("HvFileListModel::getNewlineSeparatedSelectedFilesPaths", [&] {
        QString text;
        // Each path ends in a newline, the last one too: /a.hv and /b.hv give two complete lines,
        // and no selection gives an empty text.
        for (const QString& path : getAllSelectedFilesPathsStringList())
            text += path + "\n";
        return text;
    });
}

// Compares with the full path of the row, not its bare file name; -1 when no row matches.
int HvFileListModel::indexOfHvFile(QString hvFileName) const
{
    for (int i = 0; i < entries_.size(); ++i)
        if (entries_[i].path == hvFileName)
            return i;
    return -1;
}

// Touches only the disk: the row stays in the list until a refresh rebuilds it.
void HvFileListModel::deleteFile(QString filePath)
{
    guardSlot("HvFileListModel::deleteFile", [&] {
        logStep("HvFileListModel: Delete file (" + filePath + ").");
        QFile::remove(filePath);
    });
}

void HvFileListModel::deleteSelectedFiles()
{
    guardSlot("HvFileListModel::deleteSelectedFiles", [&] {
        logStep(QStringLiteral("HvFileListModel: Delete selected files."));
        // The paths are gathered before the first removal, and the rows stay as they are until the
        // rebuilt list is swapped in.
        for (const QString& path : getAllSelectedFilesPathsStringList())
            QFile::remove(path);
        startBackgroundRefresh();
    });
}

void HvFileListModel::zipSelectedFiles(QString zipArchivePath)
{
    guardSlot("HvFileListModel::zipSelectedFiles", [&] {
        // Collected here on the GUI thread and captured by value, so that the worker never reads
        // entries_ and later changes of the selection do not alter the archive.
        QList<QFileInfo> files;
        for (const QString& path : getAllSelectedFilesPathsStringList())
            files << QFileInfo(path);
        startWorker([this, zipArchivePath, files] {
            // Held until the job ends, so a refresh that needs the same mutex waits for the
            // archive. The signals below are emitted from the worker thread.
            std::lock_guard<std::mutex> lock(modelMutex_);
            emit busyStart();
            // Written beside the target and renamed over it only when
            // complete: a failed zip leaves neither a partial archive nor a
            // damaged earlier one.
            QString partial;
            {
                // Opening replaces the XXXXXX with a unique ending and creates the file, which
                // reserves the name. Being in the target's folder keeps the later rename within
                // one file system.
                QTemporaryFile reserve(zipArchivePath + ".XXXXXX");
                // Without this the reserved file would be deleted when reserve goes out of scope,
                // before the archive is written to it.
                reserve.setAutoRemove(false);
                if (reserve.open())
                    partial = reserve.fileName();
            }
            // An empty name means that no file could be created beside the target; zipFiles is
            // then not called and the failure branch runs.
            bool written = !partial.isEmpty() && zipFiles(partial, files);
            // std::rename replaces an existing target in one step, whereas QFile::rename refuses
            // when the target exists.
            if (written)
                written = std::rename(QFile::encodeName(partial).constData(),
                                      QFile::encodeName(zipArchivePath).constData()) == 0;
            if (!written) {
                if (!partial.isEmpty())
                    QFile::remove(partial);
                Tlog::line().markError() << "The archive " << zipArchivePath.toStdString()
                                         << " could not be written." << std::endl;
                reportException("The archive " + zipArchivePath.toStdString() + " could not be written.");
            } else {
                Tlog::line() << "The archive " << zipArchivePath.toStdString() << " is written." << std::endl;
            }
            emit busyEnd();
            emit zipFinished(written, zipArchivePath);
        });
    });
}

QString HvFileListModel::getDataDir() const
{
    return guardSlot("HvFileListModel::getDataDir", [&] { return folder_.path(); });
}

// Gives an empty text for a path that does not exist, unlike getFolderFromPath, which hands such a
// path back unchanged.
QString HvFileListModel::getFolderToFilePath(QString filePath) const
{
    if (filePath.isEmpty())
        return QString();
    const QFileInfo info(filePath);
    return info.exists() ? info.absolutePath() : QString();
}

int HvFileListModel::screenshotsInFolder(QString hvFilePath) const
{
    return guardSlot("HvFileListModel::screenshotsInFolder", [&] { return screenshotCount(hvFilePath); });
}

QString HvFileListModel::getNewlineSeparatedScreenshotPaths(QString hvFilePath) const
{
    return guardSlot("HvFileListModel::getNewlineSeparatedScreenshotPaths",
                     [&] { return screenshotPathList(hvFilePath); });
}

QString HvFileListModel::extractFileExtension(QString path) const
{
    return guardSlot("HvFileListModel::extractFileExtension", [&] { return preferredSuffixForFileName(path); });
}

QString HvFileListModel::extractFileName(QString path) const
{
    return guardSlot("HvFileListModel::extractFileName",
                     [&] { return QFileInfo(normalizeUrlPath(path)).fileName(); });
}

QString HvFileListModel::normalizePath(QString path) const
{
    return guardSlot("HvFileListModel::normalizePath", [&] { return normalizeUrlPath(path); });
}

QString HvFileListModel::normalizePathAndGetFolder(QString path) const
{
    return guardSlot("HvFileListModel::normalizePathAndGetFolder", [&] { return normalizedFolderPath(path); });
}

QString HvFileListModel::extractFolder(QString filePathOrUrl) const
{
    return guardSlot("HvFileListModel::extractFolder", [&] {
        const QString path =
            filePathOrUrl.startsWith(QLatin1String("file:")) ? QUrl(filePathOrUrl).toLocalFile() : filePathOrUrl;
        return QFileInfo(path).absolutePath();
    });
}

void HvFileListModel::openExplorerAndSelectFile(QString path) const
{
    guardSlot("HvFileListModel::openExplorerAndSelectFile", [&] { showInFileManager(path, true); });
}

void HvFileListModel::openExplorerAndShowFolder(QString path) const
{
    guardSlot("HvFileListModel::openExplorerAndShowFolder", [&] { showInFileManager(path, false); });
}

// A bare name without a folder, exact to the second: two calls within the same second return the
// same name.
QString HvFileListModel::autoScreenshotFilename()
{
    return guardSlot("HvFileListModel::autoScreenshotFilename", [&] {
        return "ScreenShot_" + formatTimestampForFileName(std::time(nullptr)) + ".png";
    });
}

QString HvFileListModel::getFolderFromPath(QString path)
{
    const QFileInfo info(path);
    // Only an existing regular file is cut down to its folder; a folder or an unknown path comes
    // back as it was given.
    return info.isFile() ? info.absolutePath() : path;
}
