#include "app/tests/gui/SharedScans.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

namespace programgui {

namespace {

// The files of the scan at `path` (the scan file and those beside it that
// share its name), copied into `folder`, which is made fresh; false when one
// could not be copied.
bool copyScanFiles(const QString& path, const QString& folder)
{
    const QFileInfo scan(path);
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        return false;
    const QStringList files = scan.dir().entryList({scan.completeBaseName() + "*"}, QDir::Files);
    for (const QString& file : files)
        if (!QFile::copy(scan.dir().filePath(file), folder + "/" + file))
            return false;
    return !files.isEmpty();
}

} // namespace

QString sharedScansFolder() { return qEnvironmentVariable("ORBEX_SHARED_SCANS"); }

bool playsSequenceOf(const SharedScanRecipe& recipe, const QString& playedSequence)
{
    if (playedSequence == recipe.sequence)
        return true;
    ADD_FAILURE() << "the scan \"" << recipe.name.toStdString() << "\" is made from " << recipe.sequence.toStdString()
                  << ", the program plays " << playedSequence.toStdString();
    return false;
}

QString copySharedScan(const SharedScanRecipe& recipe, const QString& dataFolder)
{
    const QString shared = sharedScansFolder();
    const QDir folder(shared + "/" + recipe.name);
    const QStringList scans = folder.entryList({"*.hv"}, QDir::Files);
    if (scans.size() != 1) {
        ADD_FAILURE() << "no shared scan \"" << recipe.name.toStdString() << "\" in " << shared.toStdString()
                      << ": the test that makes it did not pass";
        return {};
    }
    QDir().mkpath(dataFolder);
    for (const QString& file : folder.entryList(QDir::Files))
        if (!QFile::copy(folder.filePath(file), dataFolder + "/" + file)) {
            ADD_FAILURE() << "the shared scan's " << file.toStdString() << " could not be copied to "
                          << dataFolder.toStdString();
            return {};
        }
    return dataFolder + "/" + scans.first();
}

bool leaveSharedScan(const SharedScanRecipe& recipe, const QString& saved)
{
    const QString shared = sharedScansFolder();
    // Made under another name and renamed once complete: a test that finds
    // the folder finds the whole scan.
    const QString partial = shared + "/" + recipe.name + ".partial";
    if (!copyScanFiles(saved, partial) || !QDir().rename(partial, shared + "/" + recipe.name)) {
        ADD_FAILURE() << "the scan could not be left in " << shared.toStdString();
        return false;
    }
    return true;
}

} // namespace programgui
