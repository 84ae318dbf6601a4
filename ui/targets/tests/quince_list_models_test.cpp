// The key-frame point and line tables: id index upkeep through removal,
// renumbering and replacement, and what views are told. (The item-model
// tester is not used: an invalid index reports itself enabled, which views
// ignore but the tester refuses.)

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

#include "core/GSException.h"
#include "ui/targets/QuinceListModels.h"

namespace {

// Checks the two table models by changing them through their public calls, then comparing three
// things: the stored rows, the id lookup and the signals sent to views. The rows come from
// records(), the lookup from rowOfId(), so a change that updates one but not the other shows up.
// Most cases start from a small point table built from a list of ids, with x, y and the flags the
// same in every row. The line table is covered more briefly, for replacement, defaults and
// headers.
QuincePoint quincePointWithId(std::size_t id)
{
    QuincePoint p;
    p.x = 0.25f;
    p.y = 0.75f;
    p.id = id;
    return p;
}

// Fills the model through addQuincePoint, so the id index is built the way callers build it. Row
// order follows the given list, and a repeated id would throw out of the constructor.
struct PointsWithIds {
    explicit PointsWithIds(const std::vector<std::size_t>& ids)
    {
        for (std::size_t id : ids)
            model.addQuincePoint(quincePointWithId(id));
    }
    // Reads the records in row order and leaves the index out, so rowOfId() is checked against an
    // independent source.
    std::vector<std::size_t> ids() const
    {
        std::vector<std::size_t> out;
        for (const QuincePoint& p : model.records())
            out.push_back(p.id);
        return out;
    }
    QuincePointsModel model;
};

using Ids = std::vector<std::size_t>;

TEST(QuinceListModels, RemovingRowsMovesLaterRowsAndTheirIds)
{
    PointsWithIds points({10, 11, 12, 13});
    // Takes a first row and a count: rows 1 and 2 (ids 11 and 12) go, and id 13 moves from row 3
    // to row 1.
    ASSERT_TRUE(points.model.removeRows(1, 2));
    EXPECT_EQ(points.ids(), (Ids{10, 13}));
    EXPECT_EQ(points.model.rowOfId(13), std::optional<std::size_t>(1));
    EXPECT_FALSE(points.model.rowOfId(11));
    // Out of range, empty or negative: refused and nothing changes.
    EXPECT_FALSE(points.model.removeRows(1, 2));
    EXPECT_FALSE(points.model.removeRows(-1, 1));
    EXPECT_FALSE(points.model.removeRows(0, 0));
    EXPECT_EQ(points.ids(), (Ids{10, 13}));
}

TEST(QuinceListModels, IdRangeRemovalAnnouncesTheTailThenEveryKeptRow)
{
    PointsWithIds points({1, 2, 3, 4});
    QSignalSpy removed(&points.model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&points.model, &QAbstractItemModel::dataChanged);
    // Both ends of the range are ids and both are included. Ids 1 and 4 close up into rows 0 and
    // 1, so views hear that rows 2 to 3 went and then that rows 0 to 1 have new content.
    points.model.removeIdRange(2, 3);
    EXPECT_EQ(points.ids(), (Ids{1, 4}));
    ASSERT_EQ(removed.count(), 1);
    // Argument 0 of rowsRemoved is the parent; 1 and 2 are the first and last row, both included.
    EXPECT_EQ(removed[0][1].toInt(), 2);
    EXPECT_EQ(removed[0][2].toInt(), 3);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 1);
    EXPECT_EQ(points.model.rowOfId(4), std::optional<std::size_t>(1));

    points.model.removeIdRange(7, 9);  // no such ids: nothing announced
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(changed.count(), 1);
}

TEST(QuinceListModels, RenumberingAnnouncesOnlyTheRowsWhoseIdsChanged)
{
    PointsWithIds points({3, 1});
    QSignalSpy changed(&points.model, &QAbstractItemModel::dataChanged);
    // The table is indexed by the old id and holds the new one: 3 becomes 2 and 1 stays 1. Rows
    // keep their places, so only row 0 is announced.
    points.model.renumberIds({0, 1, 0, 2});
    EXPECT_EQ(points.ids(), (Ids{2, 1}));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 0);
    EXPECT_EQ(points.model.rowOfId(2), std::optional<std::size_t>(0));
    EXPECT_FALSE(points.model.rowOfId(3));
}

TEST(QuinceListModels, IdsReachViewsAsTheirLow32Bits)
{
    // 2^32 + 1 keeps only its lowest bit when cut to 32 bits, so views read 1. The shift needs a
    // 64-bit std::size_t.
    PointsWithIds points({(std::size_t(1) << 32) + 1});
    const QModelIndex row0 = points.model.index(0, 0);
    const QVariant id = points.model.data(row0, QuincePointsModel::PointID_Role);
    EXPECT_EQ(id.userType(), QMetaType::UInt);
    EXPECT_EQ(id.toUInt(), 1u);
    EXPECT_FLOAT_EQ(points.model.data(row0, QuincePointsModel::Coordinate_Y_Role).toFloat(), 0.75f);
    EXPECT_FALSE(points.model.data(row0, Qt::DecorationRole).isValid());
    EXPECT_FALSE(points.model.data(points.model.index(1, 0), Qt::DisplayRole).isValid());
    EXPECT_EQ(points.model.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("PointID"));
    EXPECT_FALSE(points.model.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
}

TEST(QuinceListModels, ADuplicateIdIsRefusedWhereverItComesFrom)
{
    PointsWithIds points({7, 8});
    EXPECT_THROW(points.model.addQuincePoint(quincePointWithId(8)), GSInternalException);
    EXPECT_EQ(points.ids(), (Ids{7, 8}));

    const QModelIndex idCell = points.model.index(0, QuincePoint::kIdColumn);
    // Writing a row's own id back is no duplicate. Id 8 belongs to row 1 and is refused; 9 is
    // free, so the index drops 7 and gains 9.
    EXPECT_TRUE(points.model.setData(idCell, 7, Qt::EditRole));
    EXPECT_FALSE(points.model.setData(idCell, 8, Qt::EditRole));
    EXPECT_TRUE(points.model.setData(idCell, 9, Qt::EditRole));
    EXPECT_EQ(points.model.rowOfId(9), std::optional<std::size_t>(0));
    EXPECT_FALSE(points.model.rowOfId(7));

    // Replacing a whole row reports a duplicate by throwing, where a cell edit returns false. The
    // next call throws although id 5 is free, because row 2 is past the end: replacing never
    // appends.
    EXPECT_THROW(points.model.setQuincePoint(0, quincePointWithId(8)), GSInternalException);
    EXPECT_THROW(points.model.setQuincePoint(2, quincePointWithId(5)), GSInternalException);
    EXPECT_EQ(points.ids(), (Ids{9, 8}));
}

// A replacement with another id keeps the index in step, so a later lookup
// by the new id finds the row and the old id is free again.
TEST(QuinceListModels, ReplacingARowWithAnotherIdReKeysTheIndex)
{
    PointsWithIds points({5, 6});
    points.model.setQuincePoint(0, quincePointWithId(9));
    EXPECT_EQ(points.model.rowOfId(9), std::optional<std::size_t>(0));
    EXPECT_FALSE(points.model.rowOfId(5));
    // This would throw if the index still held the replaced id 5. The new point goes to the end,
    // row 2.
    points.model.addQuincePoint(quincePointWithId(5));
    EXPECT_EQ(points.model.rowOfId(5), std::optional<std::size_t>(2));

    QuinceLinesModel lines;
    QuinceLine line;
    line.id = 3;
    lines.addQuinceLine(line);
    line.id = 4;
    lines.setQuinceLine(0, line);
    EXPECT_EQ(lines.rowOfId(4), std::optional<std::size_t>(0));
    EXPECT_FALSE(lines.rowOfId(3));
}

TEST(QuinceListModels, EditingCellsConvertsOrFallsBack)
{
    PointsWithIds points({1});
    // Text that is no number returns false but still stores 0 over the earlier 0.25, so a false
    // result does not mean that the cell kept its value.
    EXPECT_FALSE(points.model.setData(points.model.index(0, 0), QStringLiteral("left"), Qt::EditRole));
    EXPECT_EQ(points.model.records()[0].x, 0.0f);
    EXPECT_TRUE(points.model.setData(points.model.index(0, 2), true, Qt::EditRole));
    EXPECT_TRUE(points.model.records()[0].isOccluded);
    // The value would convert; it is the role that gets the edit refused.
    EXPECT_FALSE(points.model.setData(points.model.index(0, 1), 0.5, Qt::DisplayRole));

    QuinceLinesModel lines;
    lines.addQuinceLine(QuinceLine());
    EXPECT_EQ(lines.columnCount(), 10);
    EXPECT_TRUE(lines.data(lines.index(0, 0), QuinceLinesModel::IsVisible_Role).toBool());
    EXPECT_FALSE(lines.data(lines.index(0, 0), QuinceLinesModel::IsSelected_Role).toBool());
    EXPECT_EQ(lines.headerData(9, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("LineID"));
    EXPECT_EQ(lines.roleNames().value(QuinceLinesModel::ShowAuxPoint_Role), QByteArray("ShowAuxPoint"));
}

TEST(QuinceListModels, ClearingAnEmptyModelAnnouncesNothing)
{
    QuincePointsModel model;
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // With no rows there is no valid first and last row to put in a signal, so both calls must
    // stay silent.
    model.clear();
    model.invalidateModelData();
    EXPECT_EQ(removed.count() + changed.count(), 0);
    EXPECT_EQ(model.columnCount(), 4);
}

} // namespace
