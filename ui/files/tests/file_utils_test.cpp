#include <gtest/gtest.h>

#include "testsupport/TempDir.h"
#include "ui/files/HVFileUtils.h"

#include <QDir>
#include <QFile>

namespace {

// Each answer for a folder, a file, a missing path and a path under a file
// (what the file dialogs' start folders and the save checks meet).
TEST(HVFileUtils, AnswersForFoldersFilesAndMissingPaths)
{
    testsupport::TempDir root;
    const QString folder = QString::fromStdString(root.path());
    const QString file = QString::fromStdString(root.file("scan.hv"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.close();

    struct Case {
        QString path;
        bool exists, isDir, dirAccess, dirWrite, dirRead, fileWrite;
    };
    const Case cases[] = {
        {folder, true, true, true, true, true, true},
        {file, true, false, false, false, false, true},
        {folder + "/missing", false, false, false, false, false, false},
        {file + "/under", false, false, false, false, false, false},
    };
    const HVFileUtils utils;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(utils.checkIfFileExists(c.path), c.exists);
        EXPECT_EQ(utils.checkIfDirExists(c.path), c.isDir);
        EXPECT_EQ(utils.checkDirAccess(c.path, false, false), c.dirAccess);
        EXPECT_EQ(utils.checkDirAccess(c.path, true, true), c.dirAccess);
        EXPECT_EQ(utils.checkIfDirWriteAccess(c.path), c.dirWrite);
        EXPECT_EQ(utils.checkIfDirReadAccess(c.path), c.dirRead);
        EXPECT_EQ(utils.checkIfFileWriteAccess(c.path), c.fileWrite);
    }
    // Resources are files too: the file dialogs look for their documents so.
    EXPECT_FALSE(utils.checkIfFileExists(":/no/such/document.qml"));

    // An export's folder is made with its parents; a file in the way or an
    // empty path is no folder.
    EXPECT_TRUE(utils.makeFolder(folder + "/exports/images"));
    EXPECT_TRUE(utils.checkIfDirExists(folder + "/exports/images"));
    EXPECT_TRUE(utils.makeFolder(folder + "/exports/images")) << "an existing folder is one";
    EXPECT_FALSE(utils.makeFolder(file));
    EXPECT_FALSE(utils.makeFolder(file + "/under"));
    EXPECT_FALSE(utils.makeFolder(QString()));
}

} // namespace
