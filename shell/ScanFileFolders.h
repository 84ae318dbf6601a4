#pragma once

#include <QFileInfo>
#include <QList>
#include <QString>

// The files that belong to a scan besides the scan file itself (its
// screenshots) and the zip archive the gallery packs scans into. Shared by the
// program and the file list, which sits below it.

// Name of the folder under the data folder that holds screenshots.
QString screenshotFolderName();
// <data folder>ScreenShots/<scan file name without its extension>.
QString screenshotFolderOf(const QString& scanPath);
// Absolute paths of the scan's screenshots in name order, each followed by "\n".
QString screenshotPathList(const QString& scanPath);
int screenshotCount(const QString& scanPath);

// Writes the files into a new zip archive, each under its bare file name.
// False on any failure; entries added before a failing one stay in the archive.
bool zipFiles(const QString& archivePath, const QList<QFileInfo>& files);
