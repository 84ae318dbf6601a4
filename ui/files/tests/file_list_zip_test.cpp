/*
 * Packs selected scans with the list model and reads the archive back with libzip, so the result
 * is judged by a separate reader. Zipping runs on the model's worker; each test waits for it
 * before looking at the signals, the reports or the folder. Counting the files left in the folder
 * shows whether a temporary file stayed behind.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <zip.h>

#include "testsupport/TempDir.h"
#include "ui/files/HvFileListModel.h"
#include "ui/files/tests/FileListTestSupport.h"
#include "ui/files/tests/ReportCatcher.h"

namespace {

// Maps entry names to their unpacked bytes. An archive that cannot be opened gives an empty map,
// just like one without entries, so a test for an empty archive must also check that the file
// exists. The map sorts its keys, which makes comparisons independent of the packing order.
QMap<QString, QByteArray> archiveContents(const QString& path)
{
    QMap<QString, QByteArray> contents;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (archive == nullptr)
        return contents;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, i, 0, &stat);
        QByteArray bytes(static_cast<int>(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, i, 0);
        zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        contents.insert(QString::fromUtf8(stat.name), bytes);
    }
    zip_close(archive);
    return contents;
}

struct ZipFixture {
    testsupport::TempDir dir;
    QString folder = QString::fromStdString(dir.path());
    // The comma expression creates the application object before the list is constructed. The
    // folder member must stay declared above the list, since members are initialised in
    // declaration order.
    HvFileListModel list{nullptr, (filestest::application(), folder)};

    ZipFixture()
    {
        filestest::writeScanFile(folder + "/a.hv", filestest::metaWithCaption("A"));
        filestest::writeScanFile(folder + "/b.hv", filestest::metaWithCaption("B"));
        list.refresh();
    }
    QByteArray bytesOf(const QString& name) const
    {
        QFile file(folder + "/" + name);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
};

TEST(FileListZip, SelectedScansArePackedUnderTheirNames)
{
    ZipFixture f;
    f.list.setSelected(0, true);
    f.list.setSelected(1, true);
    QSignalSpy start(&f.list, &HvFileListModel::busyStart);
    QSignalSpy end(&f.list, &HvFileListModel::busyEnd);
    const QString archive = f.folder + "/out.zip";
    f.list.zipSelectedFiles(archive);
    f.list.waitForWorker();
    EXPECT_EQ(start.count(), 1);
    EXPECT_EQ(end.count(), 1);
    const auto contents = archiveContents(archive);
    EXPECT_EQ(contents.keys(), (QStringList{"a.hv", "b.hv"}));
    EXPECT_EQ(contents.value("a.hv"), f.bytesOf("a.hv"));
    // The three files are a.hv, b.hv and out.zip.
    EXPECT_EQ(QDir(f.folder).entryList(QDir::Files).size(), 3) << "no leftover beside the archive";

    f.list.deselectAll();
    const QString empty = f.folder + "/empty.zip";
    f.list.zipSelectedFiles(empty);
    f.list.waitForWorker();
    EXPECT_TRUE(QFile::exists(empty));
    EXPECT_TRUE(archiveContents(empty).isEmpty());
}

TEST(FileListZip, AFailedZipIsReportedAndLeavesNoArchive)
{
    ZipFixture f;
    // Must exist before the zip starts, as it keeps just the messages reported during its
    // lifetime.
    ReportCatcher reports;
    f.list.setSelected(0, true);
    f.list.setSelected(1, true);
    // The second file vanishes after it was selected.
    QFile::remove(f.folder + "/b.hv");
    const QString archive = f.folder + "/out.zip";
    f.list.zipSelectedFiles(archive);
    f.list.waitForWorker();
    EXPECT_FALSE(QFile::exists(archive));
    EXPECT_EQ(QDir(f.folder).entryList(QDir::Files), QStringList{"a.hv"});
    ASSERT_EQ(reports.messages.size(), 1);
    EXPECT_TRUE(reports.messages[0].contains("out.zip"));

    // An unwritable target.
    f.list.zipSelectedFiles(f.folder + "/missing/out.zip");
    f.list.waitForWorker();
    // One report from each failed attempt.
    EXPECT_EQ(reports.messages.size(), 2);
    EXPECT_FALSE(QDir(f.folder + "/missing").exists());
}

} // namespace
