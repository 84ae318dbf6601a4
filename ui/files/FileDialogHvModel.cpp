/*
 * Lists one folder, or the drives, as a flat model for a file dialog. goToPath and goUp change
 * folder_ and showingDrives_, and setNameFilter and setFoldersOnly change what is listed; all of
 * them end in showFolder, which rebuilds rows_ inside a model reset. The constructor sets the
 * folder but lists nothing, so rows appear only after one of these calls.
 */
#include "ui/files/FileDialogHvModel.h"

#include <ostream>

#include "core/Tlog.h"
#include "shell/ExceptionReporting.h"
#include "shell/FileTypes.h"
#include "shell/StandardFolders.h"

namespace {

QString dataFolderPath()
{
    return localPathFromNormalizedUrl(normalizeUrlPath(dataFolder()));
}

} // namespace

FileDialogHvModel::FileDialogHvModel(QObject* parent) : QAbstractListModel(parent), folder_(dataFolderPath())
{
    connect(this, &FileDialogHvModel::foldersOnlyChanged, this, &FileDialogHvModel::onFoldersOnlyChanged);
}

int FileDialogHvModel::rowCount(const QModelIndex& parent) const
{
    // A flat list has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : rows_.size();
}

bool FileDialogHvModel::isDotDotOfRoot(const QFileInfo& entry) const
{
    return !showingDrives_ && folder_.isRoot() && entry.fileName() == QLatin1String("..");
}

QVariant FileDialogHvModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size())
        return QVariant();
    const QFileInfo& entry = rows_.at(index.row());
    switch (role) {
    // Drives show their full path because the file name of a root such as "C:/" is empty.
    case FileNameRole: return showingDrives_ ? entry.absoluteFilePath() : entry.fileName();
    // The root's ".." is handed out literally, since goToPath recognises exactly that text as the
    // way to the drive list.
    case AbsolutePathRole: return isDotDotOfRoot(entry) ? QStringLiteral("..") : entry.absoluteFilePath();
    case IsFolderRole: return isDotDotOfRoot(entry) || entry.isDir();
    default: return QVariant();
    }
}

QHash<int, QByteArray> FileDialogHvModel::roleNames() const
{
    return {{FileNameRole, "filename"}, {AbsolutePathRole, "absolutePath"}, {IsFolderRole, "isFolder"}};
}

void FileDialogHvModel::setFoldersOnly(bool value)
{
    if (foldersOnly_ == value)
        return;
    foldersOnly_ = value;
    // The list is refreshed through this signal, which the constructor connects to
    // onFoldersOnlyChanged.
    emit foldersOnlyChanged();
}

void FileDialogHvModel::onFoldersOnlyChanged()
{
    showFolder();
}

void FileDialogHvModel::showFolder()
{
    beginResetModel();
    // Ends the reset on every way out of this function, so that views are not left waiting in a
    // half-finished one.
    struct EndReset {
        FileDialogHvModel* model;
        ~EndReset() { model->endResetModel(); }
    } endReset{this};
    guardSlot("FileDialogHvModel::showFolder", [&] {
        rows_.clear();
        if (showingDrives_) {
            rows_ = QDir::drives();
            return;
        }
        // A copy, so the filters and sorting set here do not stick to folder_.
        QDir listing = folder_;
        listing.setNameFilters({QStringLiteral("*")});
        listing.setSorting(QDir::DirsFirst | QDir::Name);
        listing.setFilter(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDot);
        if (folder_.isRoot()) {
            // The root's own ".." (which leads to the drive list) comes first;
            // the file system's entry of that name would only repeat it.
            rows_ << QFileInfo(folder_, QStringLiteral(".."));
            listing.setFilter(listing.filter() | QDir::NoDotDot);
        }
        rows_ << listing.entryInfoList();
        if (foldersOnly_)
            return;
        // Replaces the folder flags. Without QDir::Hidden, hidden files are left out although
        // hidden folders are listed.
        listing.setFilter(QDir::Files | QDir::NoDot);
        // Split at single blanks with empty parts kept: an empty part matches
        // no name, so an empty filter lists no files.
        listing.setNameFilters(nameFilter_.split(QLatin1Char(' '), Qt::KeepEmptyParts));
        listing.setSorting(QDir::Name);
        rows_ << listing.entryInfoList();
    });
}

void FileDialogHvModel::goToPath(QString path)
{
    guardSlot("FileDialogHvModel::goToPath", [&] {
        showingDrives_ = false;
        if (folder_.isRoot() && path == QLatin1String("..")) {
            showingDrives_ = true;
        } else if (!path.isEmpty()) {
            // On Windows "C:" means the current folder of that drive, while "C:/" is its root.
            if (!path.endsWith(QLatin1Char('/')))
                path += QLatin1Char('/');
            folder_ = QDir(path);
        } else {
            // An empty path starts at the data folder and climbs until the root or a failed step:
            // "/home/a/data" ends at "/" after three steps. Each step emits pathChanged and lists
            // its folder.
            folder_ = QDir(dataFolderPath());
            while (!folder_.isRoot() && goUp()) {
            }
        }
        emit pathChanged();
        showFolder();
    });
}

bool FileDialogHvModel::goUp()
{
    return guardSlot("FileDialogHvModel::goUp", [&] {
        showingDrives_ = false;
        bool moved = false;
        // At the root the view switches to the drives but false is returned, as folder_ has not
        // moved.
        if (folder_.isRoot())
            showingDrives_ = true;
        else
            moved = folder_.cdUp();
        // Directly connected handlers run before the relisting: getPath already gives the new
        // folder while the rows are still the old ones.
        emit pathChanged();
        showFolder();
        return moved;
    });
}

void FileDialogHvModel::setNameFilter(QString filter)
{
    guardSlot("FileDialogHvModel::setNameFilter", [&] {
        nameFilter_ = filter;
        // There is no check for an unchanged filter, so setting the same one again rereads the
        // folder.
        showFolder();
    });
}

QString FileDialogHvModel::getPath()
{
    return guardSlot("FileDialogHvModel::getPath", [&] { return folder_.absolutePath(); });
}

bool FileDialogHvModel::relativePathFileExists(QString fileName, bool checkForFolder)
{
    const QFileInfo info(folder_.absolutePath() + "/" + fileName);
    // With checkForFolder, whatever exists and is not a regular file counts.
    return info.exists() && (checkForFolder ? !info.isFile() : info.isFile());
}

void FileDialogHvModel::createFolderIfNotExistent(QString folder)
{
    Tlog::verboseLine() << "FileDialogHvModel: Create folder (" << folder.toStdString() << ")." << std::endl;
    // A relative name is resolved against folder_, and missing parents are created too. The rows
    // are not reread here, so the new folder shows up at the next listing.
    folder_.mkpath(folder);
}
