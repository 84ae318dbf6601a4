/*
 * Gives QML the standard folders as text. The user's locations go through existingFolder, which
 * looks them up on each call, while the program's own two folders come straight from dataFolder
 * and crashesFolder.
 */
#include "ui/files/QMLStandardPaths.h"

#include "shell/StandardFolders.h"

#include <QStandardPaths>

namespace {
QString existingFolder(QStandardPaths::StandardLocation location)
{
    // LocateDirectory is needed because locate looks for files by default.
    const QString folder = QStandardPaths::locate(location, QString(), QStandardPaths::LocateDirectory);
    // Returned before the slash is added, or a missing folder would read as the root "/".
    if (folder.isEmpty())
        return folder;
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
} // namespace

QString QMLStandardPaths::home() const { return existingFolder(QStandardPaths::HomeLocation); }
QString QMLStandardPaths::documents() const { return existingFolder(QStandardPaths::DocumentsLocation); }
QString QMLStandardPaths::desktop() const { return existingFolder(QStandardPaths::DesktopLocation); }
QString QMLStandardPaths::data() const { return existingFolder(QStandardPaths::AppDataLocation); }
QString QMLStandardPaths::download() const { return existingFolder(QStandardPaths::DownloadLocation); }
QString QMLStandardPaths::temp() const { return existingFolder(QStandardPaths::TempLocation); }
QString QMLStandardPaths::orbex_Default() const { return dataFolder(); }
QString QMLStandardPaths::orbex_Crashes() const { return crashesFolder(); }
