/*
 * Checks the pictures and the order of the scan file list. Thumbnails are tested first as a bare
 * conversion to 16-bit pixels, then along their whole way from a scan file through HvFileListModel
 * to the image provider. The sorting proxy gets rows made by hand that use the file list's roles,
 * so names and dates can be chosen to collide. The last scan's thumbnail is set by a static method
 * and so does not belong to one list object.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QSignalSpy>
#include <QStandardItemModel>

#include "core/InternalError.h"
#include "testsupport/TempDir.h"
#include "ui/files/FileListSortProxyModel.h"
#include "ui/files/HvFileListModel.h"
#include "ui/files/HvFileListModelImageProvider.h"
#include "ui/files/ScanThumbnail.h"
#include "ui/files/tests/FileListTestSupport.h"

namespace {

CVD::Image<CVD::Rgba<unsigned char>> filled(int w, int h, CVD::Rgba<unsigned char> pixel)
{
    return CVD::Image<CVD::Rgba<unsigned char>>(CVD::ImageRef(w, h), pixel);
}

TEST(ScanThumbnails, PixelsAreSixteenBitNibblesAndLargePicturesAreHalved)
{
    struct Case {
        int w, h;
        QSize expected;
    };
    // 400 columns are kept, while 401 halve both sides, rounding down: 401 / 2 = 200 and 425 / 2 =
    // 212. A picture without width gives a null image.
    for (const Case& c : {Case{400, 425, QSize(400, 425)}, Case{401, 425, QSize(200, 212)},
                          Case{333, 200, QSize(333, 200)}, Case{0, 10, QSize(0, 0)}}) {
        const QImage image = thumbnailFormOf(filled(c.w, c.h, {18, 52, 86, 255}));
        EXPECT_EQ(image.size(), c.expected) << c.w << "x" << c.h;
        if (image.isNull())
            continue;
        EXPECT_EQ(image.format(), QImage::Format_ARGB4444_Premultiplied);
        const auto* last = reinterpret_cast<const unsigned short*>(image.constScanLine(image.height() - 1));
        // Each channel keeps its upper four bits: 18, 52 and 86 become 1, 3 and 5, and alpha 255
        // becomes F in front. The last pixel of the last row is read because a wrong row length
        // would show there.
        EXPECT_EQ(last[image.width() - 1], 0xF135);
    }
    // Odd widths keep straight rows: a column pattern is the same in every row.
    CVD::Image<CVD::Rgba<unsigned char>> columns(CVD::ImageRef(333, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 333; ++x)
            columns[CVD::ImageRef(x, y)] = x == 5 ? CVD::Rgba<unsigned char>(255, 0, 0, 255)
                                                   : CVD::Rgba<unsigned char>(0, 0, 0, 0);
    // A row of 333 pixels takes 666 bytes, but QImage pads its rows to 668. Copying the pixels in
    // one run would shift the pattern by one column per row.
    const QImage straight = thumbnailFormOf(columns);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(reinterpret_cast<const unsigned short*>(straight.constScanLine(y))[5], 0xFF00) << y;
    CVD::Image<unsigned short> wrongSize(CVD::ImageRef(2, 2));
    // The target must already have the source's size; it is not resized.
    EXPECT_THROW(convertRgbaToArgb4444(filled(3, 2, {}), wrongSize), GSInternalException);
}

TEST(ScanThumbnails, TheProviderServesRowsTheLastScanAndTheFallback)
{
    filestest::application();
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    ScanFileMetaData meta;
    meta.thumbnail = filled(20, 10, {255, 0, 0, 255});
    filestest::writeScanFile(folder + "/a.hv", meta);
    HvFileListModel list(nullptr, folder);
    list.refresh();
    // Only its size matters: 4x4 tells it apart from the 20x10 thumbnail.
    const QImage fallback(4, 4, QImage::Format_ARGB32);
    HvFileListModelImageProvider provider(&list, fallback);
    QSize size;
    EXPECT_EQ(provider.requestImage("1_0", &size, QSize()).size(), QSize(20, 10));
    EXPECT_EQ(size, QSize(20, 10));
    EXPECT_EQ(provider.requestImage("9_9", &size, QSize()).size(), QSize(4, 4));
    QFile::remove(folder + "/a.hv");
    // The list is not refreshed after the removal, so the provider is asked for a row whose file
    // has gone.
    EXPECT_EQ(provider.requestImage("1_0", &size, QSize()).size(), QSize(4, 4)) << "a deleted file";

    HvFileListModel::setLastScanFileAndThumbnail("x.hv", filled(401, 425, {1, 2, 3, 4}));
    // The text after the question mark does not change which picture is served.
    EXPECT_EQ(provider.requestImage("lastScanThumbnail?1", &size, QSize()).size(), QSize(200, 212));
    list.unload();
    // After unload the last scan gives a null image, not the fallback.
    EXPECT_TRUE(provider.requestImage("lastScanThumbnail", &size, QSize()).isNull());
}

// A source of rows with names and creation dates, in the file list's roles.
struct Rows {
    QStandardItemModel model;
    void add(const QString& name, const QDateTime& created)
    {
        auto* item = new QStandardItem;
        item->setData(name, HvFileListModel::FileNameRole);
        item->setData(created, HvFileListModel::FileDateCreatedRole);
        item->setData(created, HvFileListModel::FileDateModifiedRole);
        model.appendRow(item);
    }
};

QStringList sortedNames(FileListSortProxyModel& proxy)
{
    QStringList names;
    // The source row after the @ tells equal names apart and shows how ties were broken.
    for (int i = 0; i < proxy.rowCount(); ++i)
        names << proxy.index(i, 0).data(HvFileListModel::FileNameRole).toString() + "@" +
                     QString::number(proxy.mapToSource(proxy.index(i, 0)).row());
    return names;
}

TEST(FileListSorting, CodesKeysAndTieBreaks)
{
    const QDateTime early(QDate(2021, 1, 1), QTime(8, 0), Qt::UTC);
    const QDateTime late(QDate(2021, 6, 1), QTime(8, 0), Qt::UTC);
    Rows rows;
    rows.add("C.hv", early);
    rows.add("b.hv", late);
    rows.add("a.hv", late);
    rows.add("A.HV", late);
    FileListSortProxyModel proxy;
    EXPECT_EQ(proxy.getSortBy(), 0);
    EXPECT_FALSE(proxy.sortDirection());
    proxy.setSourceModel(&rows.model);
    proxy.sort(0, Qt::AscendingOrder);
    // Letter case is ignored, so "a.hv" and "A.HV" are equal and stay in source order, 2 before 3.
    EXPECT_EQ(sortedNames(proxy), (QStringList{"a.hv@2", "A.HV@3", "b.hv@1", "C.hv@0"}));

    QSignalSpy changed(&proxy, &FileListSortProxyModel::sortConditionsChanged);
    proxy.setSortBy(3);
    EXPECT_EQ(proxy.getSortBy(), 3);
    // Newest first; equal dates by name in the same direction; equal names by
    // source row, never reversed.
    EXPECT_EQ(sortedNames(proxy), (QStringList{"b.hv@1", "a.hv@2", "A.HV@3", "C.hv@0"}));
    // A code out of range, above or below, falls back to 1, which sorts by name downwards.
    proxy.setSortBy(7);
    EXPECT_EQ(proxy.getSortBy(), 1);
    proxy.setSortBy(-1);
    EXPECT_EQ(proxy.getSortBy(), 1);
    EXPECT_EQ(sortedNames(proxy), (QStringList{"C.hv@0", "b.hv@1", "a.hv@2", "A.HV@3"}));
    // The three calls of setSortBy each signalled, even the last one, which left the code at 1.
    EXPECT_EQ(changed.count(), 3);
    proxy.setSortDirection(true);
    // Code 1 had already set the direction to true, so only the change to false signals.
    EXPECT_EQ(changed.count(), 3);
    proxy.setSortDirection(false);
    EXPECT_EQ(changed.count(), 4);
}

} // namespace
