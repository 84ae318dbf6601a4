/*
 * Builds the program's folder paths and passes each through one helper that creates what is
 * missing. Existence is checked again on every call, so a folder removed while the program runs is
 * made anew by the next call.
 */
#include "shell/StandardFolders.h"

#include <QDir>
#include <QStandardPaths>

#include "core/InternalError.h"

namespace {

QString productFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Orbex/";
}

QString ensured(const QString& path)
{
    if (!QDir(path).exists())
        QDir().mkpath(path);
    return path;
}

} // namespace

QString dataFolder()
{
    return ensured(productFolder() + "Data/");
}

QString sharedDataFolder()
{
    return ensured(dataFolder() + "Shared/");
}

QString calibrationsFolder()
{
    return ensured(productFolder() + "Calibrations/");
}

QString crashesFolder()
{
    return ensured(productFolder() + "Crashes/");
}

std::string logFilePath()
{
    const QString logFolder = ensured(dataFolder() + "/../Log");
    // ensured() returns the path even when mkpath fails, so the folder is looked up once more
    // here.
    if (!QDir(logFolder).exists())
        GS_RAISE_INTERNAL_ERROR("Could not create the log folder beside the data folder", __LINE__);
    return (dataFolder() + "/../Log/Log.txt").toStdString();
}
