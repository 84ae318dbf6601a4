/*
 * Checks the folder browser model against a small real folder and against the file system root,
 * then the separator choices. The browser tests drive the model through goToPath and its filters
 * and compare the listed names in order, so they pin sorting as well as content. The separator
 * test needs neither a folder nor an application object.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include "testsupport/TempDir.h"
#include "ui/files/FileDialogHvModel.h"
#include "ui/files/SeparatorOptions.h"
#include "ui/files/tests/FileListTestSupport.h"

namespace {

QStringList names(const FileDialogHvModel& model)
{
    QStringList list;
    for (int i = 0; i < model.rowCount(); ++i)
        list << model.data(model.index(i), FileDialogHvModel::FileNameRole).toString();
    return list;
}

struct BrowserFolder {
    testsupport::TempDir dir;
    QString folder = QString::fromStdString(dir.path());
    // The application object comes first, before a test creates its model. The two dot names show
    // that a hidden folder is listed while a hidden file is not.
    BrowserFolder()
    {
        filestest::application();
        QDir(folder).mkpath("sub");
        QDir(folder).mkpath(".hidden");
        for (const char* name : {"scan.hv", "cloud.e57", "notes.txt", ".secret.hv"})
            filestest::writeBytes(folder + "/" + name, "x");
    }
};

TEST(FileBrowser, ListsFoldersThenFilteredFiles)
{
    BrowserFolder f;
    FileDialogHvModel model;
    model.goToPath(f.folder);
    EXPECT_EQ(model.getPath(), f.folder);
    // A new browser's empty filter lists no files.
    EXPECT_EQ(names(model), (QStringList{"..", ".hidden", "sub"}));
    model.setNameFilter("*.hv *.e57");
    EXPECT_EQ(names(model), (QStringList{"..", ".hidden", "sub", "cloud.e57", "scan.hv"}));
    // A filter of blanks counts as empty: the three folder rows stay and no file matches.
    model.setNameFilter("   ");
    EXPECT_EQ(model.rowCount(), 3);
    model.setNameFilter("*");
    model.setFoldersOnly(true);
    EXPECT_EQ(names(model), (QStringList{"..", ".hidden", "sub"}));
    model.setFoldersOnly(false);
    // Three folder rows plus cloud.e57, notes.txt and scan.hv; .secret.hv stays out even under
    // "*".
    EXPECT_EQ(model.rowCount(), 6);
    EXPECT_TRUE(model.data(model.index(2), FileDialogHvModel::IsFolderRole).toBool());
    EXPECT_EQ(model.data(model.index(5), FileDialogHvModel::AbsolutePathRole).toString(), f.folder + "/scan.hv");
    EXPECT_TRUE(model.relativePathFileExists("sub", true));
    EXPECT_FALSE(model.relativePathFileExists("sub", false));
    EXPECT_TRUE(model.relativePathFileExists("scan.hv", false));
    EXPECT_FALSE(model.relativePathFileExists("scan.hv", true));
}

TEST(FileBrowser, TheRootLeadsToTheDriveList)
{
    filestest::application();
    FileDialogHvModel model;
    QSignalSpy moved(&model, &FileDialogHvModel::pathChanged);
    model.goToPath("/");
    ASSERT_GT(model.rowCount(), 1);
    EXPECT_EQ(names(model).count(".."), 1);
    EXPECT_EQ(model.data(model.index(0), FileDialogHvModel::FileNameRole).toString(), "..");
    EXPECT_EQ(model.data(model.index(0), FileDialogHvModel::AbsolutePathRole).toString(), "..");
    EXPECT_TRUE(model.data(model.index(0), FileDialogHvModel::IsFolderRole).toBool());
    // The root's parent row carries the literal path "..", and going there replaces the listing
    // with the drives, which have no level above them.
    model.goToPath("..");
    EXPECT_EQ(names(model), QStringList{"/"});
    EXPECT_FALSE(model.goUp());
    EXPECT_EQ(names(model), QStringList{"/"});

    // An empty path climbs from the data folder to its root, one signal per level.
    moved.clear();
    model.goToPath("");
    EXPECT_EQ(model.getPath(), "/");
    // With the home folder /home/u the data path holds 5 slashes, so 6 signals are expected: one
    // for the data folder itself and one for each of the 5 steps up to "/".
    const int levels = QDir::cleanPath(QDir::homePath() + "/Documents/Orbex/Data").count('/');
    EXPECT_EQ(moved.count(), levels + 1);
}

TEST(SeparatorOptions, NamesAndCharacters)
{
    const SeparatorOptions options;
    EXPECT_EQ(options.getNameList(), (QStringList{"Commas", "Spaces", "Tabs", "Semicolons", "Colons"}));
    EXPECT_EQ(options.getSeparatorAsString(2), "\t");
    EXPECT_EQ(options.getSeparatorAsString(4), ":");
    // An index past the five names falls back to the comma.
    EXPECT_EQ(options.getSeparatorAsString(9), ",");
}

} // namespace
