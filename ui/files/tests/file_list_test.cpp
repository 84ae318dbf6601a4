/*
 * Exercises the scan list from a direct refresh, through a background refresh, to the thumbnail
 * provider reading it from another thread. Most tests build a folder of real files, refresh and
 * read the rows back through their roles. A direct refresh fills the rows at once; changeDirectory
 * builds them on a worker, and they appear after the GUI thread has processed events. Tests that
 * use the worker therefore wait for it first and run the event loop afterwards.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "testsupport/TempDir.h"
#include "testsupport/TemporaryHome.h"
#include "ui/files/FileListSortProxyModel.h"
#include "ui/files/HvFileListModel.h"
#include "ui/files/HvFileListModelImageProvider.h"
#include "ui/files/ScanFileNames.h"
#include "ui/files/tests/FileListTestSupport.h"

namespace {

// Registered during static initialisation, so it is set up before the first test runs. GoogleTest
// owns the object and deletes it.
const auto* const home = ::testing::AddGlobalTestEnvironment(new testsupport::TemporaryHome("FileListTest"));

using filestest::metaWithCaption;
using filestest::writeScanFile;

// A folder of a.hv (post-processed, with a GNSS fix, 12,345,678 bytes),
// SCAN.HV (the light variant), a file of another tag, a file cut after its
// tag and a text file: two of them are scans.
struct ScanFolder {
    testsupport::TempDir dir;
    QString folder = QString::fromStdString(dir.path());
    QString a = folder + "/a.hv";
    QString scan = folder + "/SCAN.HV";

    ScanFolder()
    {
        filestest::application();
        ScanFileMetaData alpha = metaWithCaption("Alpha \xc3\xa9", 1);
        alpha.gnssFixes.resize(1);
        writeScanFile(a, alpha);
        // Extends the file behind its header without writing the data. The size label divides by
        // 1,000,000, so 12,345,678 bytes read "12.3 MB"; with 1,048,576 it would be 11.8.
        QFile(a).resize(12345678);
        writeScanFile(scan, metaWithCaption("Light"), SerializeHvLight);
        filestest::writeBytes(folder + "/junk.hv", QByteArray("HV_NOT_A_SCAN___ and more bytes"));
        filestest::writeBytes(folder + "/cut.hv", QByteArray("HV_BINARY_DATA__"));
        filestest::writeBytes(folder + "/notes.txt", QByteArray("text"));
    }
};

QVariant role(const HvFileListModel& list, int row, int role)
{
    return list.data(list.index(row), role);
}

TEST(HvFileList, ListsTheScanFilesWithWhatTheirHeadersSay)
{
    ScanFolder f;
    HvFileListModel list(nullptr, f.folder);
    // Constructing the model reads nothing; the rows and the loaded flag come with the first
    // refresh.
    EXPECT_FALSE(list.loaded());
    EXPECT_EQ(list.rowCount(), 0);
    QSignalSpy loaded(&list, &HvFileListModel::loadedChanged);
    list.refresh();
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_TRUE(list.loaded());
    EXPECT_EQ(loaded.count(), 1);
    // Listed by name, reversed, with case: "a.hv" after "SCAN.HV".
    EXPECT_EQ(role(list, 0, HvFileListModel::SourceRole).toString(), f.a);
    EXPECT_EQ(list.mostRecentHv(), f.a);
    EXPECT_EQ(role(list, 0, HvFileListModel::CaptionRole).toString(), QString::fromUtf8("Alpha \xc3\xa9"));
    EXPECT_EQ(role(list, 0, HvFileListModel::InfoStringSizeRole).toString(), "Size: 12.3 MB");
    EXPECT_TRUE(role(list, 0, HvFileListModel::IsPostProcessedRole).toBool());
    EXPECT_TRUE(role(list, 0, HvFileListModel::HasGnssDataRole).toBool());
    EXPECT_FALSE(role(list, 0, HvFileListModel::IsHvLightRole).toBool());
    EXPECT_EQ(role(list, 1, HvFileListModel::FileNameRole).toString(), "SCAN.HV");
    EXPECT_TRUE(role(list, 1, HvFileListModel::IsHvLightRole).toBool());
    // Ids count every listed name, scans or not: junk.hv and cut.hv come first.
    EXPECT_EQ(role(list, 0, HvFileListModel::ThumbnailIdRole).toString(), "3_0");
    // The number before the underscore is the position in the reversed listing, counted from 1:
    // junk.hv, cut.hv, a.hv, SCAN.HV. The number after it is 0 for the first refresh and rises by
    // one with each further one.
    EXPECT_EQ(role(list, 1, HvFileListModel::ThumbnailIdRole).toString(), "4_0");
    // SCAN.HV counts, having been written with a processed marker of 0; a.hv has 1.
    EXPECT_EQ(list.numUnoptimized(), 1);
    EXPECT_EQ(role(list, 0, HvFileListModel::FileDateModifiedStringRole).toString(),
              QFileInfo(f.a).lastModified().toString("MMM d, yyyy"));
    EXPECT_FALSE(list.data(list.index(2), HvFileListModel::SourceRole).isValid());
    EXPECT_EQ(list.roleNames().value(HvFileListModel::IsHvLightRole), "isHvLight");
    EXPECT_EQ(list.roleNames().value(HvFileListModel::SourceRole), "source");
}

TEST(HvFileList, ARefreshKeepsRowsAndSelectionAndReReadsChangedFilesInPlace)
{
    ScanFolder f;
    HvFileListModel list(nullptr, f.folder);
    list.refresh();
    list.setSelected(0, true);
    list.setSelected(1, true);
    list.refresh();
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.numSelected(), 2);
    // The second refresh changes the id of a.hv although the file did not change, while its row
    // and selection stay.
    EXPECT_EQ(role(list, 0, HvFileListModel::ThumbnailIdRole).toString(), "3_1");

    // SCAN.HV grows: re-read at its row, unselected. A new file goes last.
    QFile grown(f.scan);
    grown.open(QIODevice::Append);
    grown.write("more");
    grown.close();
    writeScanFile(f.folder + "/b.hv", metaWithCaption("Beta"));
    list.refresh();
    ASSERT_EQ(list.rowCount(), 3);
    EXPECT_EQ(role(list, 1, HvFileListModel::FileNameRole).toString(), "SCAN.HV");
    EXPECT_FALSE(role(list, 1, HvFileListModel::ItemSelectedRole).toBool());
    EXPECT_TRUE(role(list, 0, HvFileListModel::ItemSelectedRole).toBool());
    EXPECT_EQ(role(list, 2, HvFileListModel::FileNameRole).toString(), "b.hv");
    // Listing order gives b.hv position 3, whatever its row.
    EXPECT_EQ(role(list, 2, HvFileListModel::ThumbnailIdRole).toString(), "3_2");

    QFile::remove(f.a);
    list.refresh();
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.indexOfHvFile(f.a), -1);
    // The lookup respects case, so the lowered path finds nothing.
    EXPECT_EQ(list.indexOfHvFile(f.scan.toLower()), -1);
    // Removing a.hv from row 0 moves SCAN.HV up from row 1.
    EXPECT_EQ(list.indexOfHvFile(f.scan), 0);
}

TEST(HvFileList, SelectionSignalsAndPathLists)
{
    ScanFolder f;
    writeScanFile(f.folder + "/b.hv", metaWithCaption("Beta", 1));
    HvFileListModel list(nullptr, f.folder);
    list.refresh();
    ASSERT_EQ(list.rowCount(), 3);
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    QSignalSpy counted(&list, &HvFileListModel::numSelectedChanged);
    // There are three rows, so row 7 must be ignored; the sum is zero only if neither signal was
    // sent.
    list.setSelected(7, true);
    EXPECT_EQ(changed.count() + counted.count(), 0);
    for (int i = 0; i < 3; ++i)
        list.setSelected(i, true);
    // Role 257 is Qt::UserRole + 1, written as a number, and must yield the path. Each path ends
    // in a line feed, the last one too.
    EXPECT_EQ(list.getNewlineSeparatedSelectedFilesPaths(),
              role(list, 0, 257).toString() + "\n" + role(list, 1, 257).toString() + "\n" + role(list, 2, 257).toString() + "\n");
    // Drops the signals of the three selections above, so that the counts below belong to
    // deselectAll alone: one of each signal for each of the three rows.
    changed.clear();
    counted.clear();
    list.deselectAll();
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(counted.count(), 3);
    // b.hv (post-processed) stays selected, SCAN.HV (not) is selected.
    list.setSelected(list.indexOfHvFile(f.folder + "/b.hv"), true);
    list.selectAllUnoptimizedScenes();
    // The call adds to the selection and does not replace it. Two rows are selected, b.hv and
    // SCAN.HV, and one of them is unprocessed; a.hv is processed and stays out.
    EXPECT_EQ(list.numSelected(), 2);
    EXPECT_EQ(list.numSelectedUnoptimized(), 1);
}

TEST(HvFileList, BackgroundRefreshSwapsTheRowsInOnTheGuiThread)
{
    ScanFolder f;
    HvFileListModel list(nullptr, QDir::tempPath());
    QSignalSpy busyEnd(&list, &HvFileListModel::busyEnd);
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    list.changeDirectory(f.folder);
    EXPECT_FALSE(list.isAtHome());
    // Blocks until the worker is done but does not deliver its queued hand-over, which is why the
    // row count below is still 0 although busyEnd has been sent.
    list.waitForWorker();
    // Built on the worker, but the rows change only when the GUI thread
    // takes the list over.
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(busyEnd.count(), 1);
    ASSERT_TRUE(filestest::processEventsUntil([&] { return reset.count() == 1; }));
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_TRUE(list.loaded());

    // Unload while a refresh runs: the refresh ends first, no row comes back.
    list.changeDirectory(f.folder);
    list.unload();
    // Gives a hand-over left in the queue its chance to run; one that still applied would bring
    // the rows back here.
    QCoreApplication::processEvents();
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_FALSE(list.loaded());
}

// Readers on the GUI thread and on the provider's thread while the worker
// refreshes again and again (run under ThreadSanitizer to see races).
TEST(HvFileList, RowsAreReadWhileTheWorkerRefreshes)
{
    ScanFolder f;
    HvFileListModel list(nullptr, f.folder);
    // Fills the list before the threads start, so that rows 0 and 1 exist from the first round.
    list.refresh();
    HvFileListModelImageProvider provider(&list, QImage(8, 8, QImage::Format_ARGB32));
    std::atomic<bool> stop{false};
    std::thread thumbnails([&] {
        while (!stop)
            provider.requestImage("1_0", nullptr, QSize());
    });
    for (int round = 0; round < 20; ++round) {
        list.changeDirectory(f.folder);
        for (int i = 0; i < 20; ++i) {
            list.numSelected();
            role(list, i % 2, HvFileListModel::SourceRole);
            // Row 0 is deselected and row 1 selected in turn, so the GUI thread writes to rows
            // while the provider's thread and the worker are active.
            list.setSelected(i % 2, (i & 1) != 0);
            QCoreApplication::processEvents();
        }
    }
    // The order matters: the last refresh ends, its rows are taken over, and the reader thread is
    // joined before the provider and the list it uses are destroyed. Destroying a thread that was
    // not joined would end the program.
    list.waitForWorker();
    QCoreApplication::processEvents();
    stop = true;
    thumbnails.join();
    EXPECT_EQ(list.rowCount(), 2);
}

TEST(HvFileList, AVanishedFolderFallsBackToTheDataFolder)
{
    testsupport::TempDir dir;
    const QString gone = QString::fromStdString(dir.path()) + "/gone";
    QDir().mkpath(gone);
    filestest::application();
    HvFileListModel list(nullptr, gone);
    // The folder goes after the model was built on it, so it is the refresh that meets the missing
    // folder.
    QDir(gone).removeRecursively();
    list.refresh();
    EXPECT_TRUE(list.loaded());
    // getDataDir returns the path without a closing slash, hence the one added here.
    EXPECT_EQ(list.getDataDir() + "/", QDir::homePath() + "/Documents/Orbex/Data/");
}

TEST(HvFileListNames, ScreenshotNamesFollowTheLocalTime)
{
    // The moment is built in UTC but formatted in local time, so the zone is fixed first; tzset
    // makes the C library take up the change. The setting stays for the rest of the process.
    setenv("TZ", "UTC", 1);
    tzset();
    const QDateTime when(QDate(2021, 3, 4), QTime(17, 5, 9), Qt::UTC);
    EXPECT_EQ("ScreenShot_" + formatTimestampForFileName(when.toSecsSinceEpoch()) + ".png",
              "ScreenShot_2021_03_04__17_05_09.png");
    filestest::application();
    HvFileListModel list(nullptr, QDir::tempPath());
    // The full name depends on the clock, so the prefix alone is compared.
    EXPECT_TRUE(list.autoScreenshotFilename().startsWith("ScreenShot_"));
    EXPECT_EQ(list.extractFolder("file:///data/scans/a.hv"), "/data/scans");
    EXPECT_EQ(list.getFolderToFilePath(""), "");
    // A path to a file that does not exist gives an empty folder, as an empty path does.
    EXPECT_EQ(list.getFolderToFilePath(QDir::tempPath() + "/missing-file"), "");
    EXPECT_EQ(list.extractFileName("/x/y/site.hv"), "site.hv");
}

} // namespace
