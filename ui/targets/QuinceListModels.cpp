/*
 * Serves rows of points or line segments to Qt views as an editable table, one template doing the
 * work for both record types. A view reads through data(), which takes the id column from the row
 * itself and passes the other columns to the record's field(); setData() goes the opposite way
 * through storeId() or storeField(). The row vector and the id index describe the same rows and
 * must change together: each method that moves rows or alters ids updates both before it announces
 * the change to the views. The id index is a sorted vector searched by bisection.
 */
#include "ui/targets/QuinceListModels.h"

#include <QDebug>

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/InternalError.h"

namespace {

// A value that does not convert stores 0 instead of keeping the old number, and ok carries the
// failure back to setData().
void quinceListFloatValue(const QVariant& value, float& target, bool& ok)
{
    target = value.toFloat(&ok);
    if (!ok)
        target = 0.0f;
}

// The id reaches QML as its low 32 bits, which is all a view needs to tell
// the rows of one key frame apart.
QVariant quinceListIdValue(std::size_t id)
{
    // Ids 7 and 4294967303 (2^32 + 7) would both read as 7 here, so look rows up by the full id,
    // not by this value.
    return QVariant::fromValue(static_cast<quint32>(id & 0xffffffffu));
}

} // namespace

// --- records

const std::array<const char*, QuincePoint::kColumns> QuincePoint::kRoleNames = {
    "Coordinate_X", "Coordinate_Y", "IsOccluded", "PointID"};

// The id column (3) is not handled here and gives an invalid QVariant; data() answers it before
// calling this.
QVariant QuincePoint::field(int column) const
{
    switch (column) {
    case 0: return QVariant::fromValue(x);
    case 1: return QVariant::fromValue(y);
    case 2: return QVariant::fromValue(isOccluded);
    default: return {};
    }
}

// False means the column is not stored here, and ok is then left untouched. True with ok false
// means the field was written, but from a value that did not convert.
bool QuincePoint::storeField(int column, const QVariant& value, bool& ok)
{
    switch (column) {
    case 0: quinceListFloatValue(value, x, ok); return true;
    case 1: quinceListFloatValue(value, y, ok); return true;
    case 2: isOccluded = value.toBool(); ok = true; return true;
    default: return false;
    }
}

// The position in this list is the column number, and the role is kFirstRole plus that position.
// The order must match field(), storeField() and the model's RoleEnums, or QML would read one
// property under another's name.
const std::array<const char*, QuinceLine::kColumns> QuinceLine::kRoleNames = {
    "Coordinate_X", "Coordinate_Y", "Coordinate_X2", "Coordinate_Y2", "LineLength",
    "IsOccluded",   "IsSelected",   "IsVisible",     "ShowAuxPoint",  "LineID"};

QVariant QuinceLine::field(int column) const
{
    switch (column) {
    case 0: return QVariant::fromValue(x);
    case 1: return QVariant::fromValue(y);
    case 2: return QVariant::fromValue(x2);
    case 3: return QVariant::fromValue(y2);
    case 4: return QVariant::fromValue(lineLength);
    case 5: return QVariant::fromValue(isOccluded);
    case 6: return QVariant::fromValue(isSelected);
    case 7: return QVariant::fromValue(isVisible);
    case 8: return QVariant::fromValue(showAuxPoint);
    default: return {};
    }
}

bool QuinceLine::storeField(int column, const QVariant& value, bool& ok)
{
    // Both tables follow the column order: columns 0 to 4 are the floats, 5 to 8 the flags. Column
    // 6 picks flags[1], which is isSelected. A new column in between shifts the bounds and the
    // offset 5 below.
    float* const floats[] = {&x, &y, &x2, &y2, &lineLength};
    bool* const flags[] = {&isOccluded, &isSelected, &isVisible, &showAuxPoint};
    if (column >= 0 && column < 5) {
        quinceListFloatValue(value, *floats[column], ok);
        return true;
    }
    if (column >= 5 && column < 9) {
        *flags[column - 5] = value.toBool();
        ok = true;
        return true;
    }
    return false;
}

// --- the id index

namespace {

// Compares ids only, so a search entry such as {id, 0} finds its id whatever row is stored with
// it.
bool quinceEntryIdLess(const QuinceIdIndex::Entry& a, const QuinceIdIndex::Entry& b)
{
    return a.first < b.first;
}

} // namespace

std::optional<std::size_t> QuinceIdIndex::rowOf(std::size_t id) const
{
    // lower_bound gives the first entry whose id is not less than the wanted one, so the id itself
    // must still be compared: looking for 4 in 2, 5, 9 stops at 5.
    const auto found = std::lower_bound(entries_.begin(), entries_.end(), Entry{id, 0}, quinceEntryIdLess);
    if (found == entries_.end() || found->first != id)
        return std::nullopt;
    return found->second;
}

// The stable sort keeps equal ids in row order, and unique keeps the first of each run. Rows with
// ids 4, 2, 4 give (4,0), (2,1), (4,2), sorted to (2,1), (4,0), (4,2), and end as (2,1), (4,0).
void QuinceIdIndex::rebuild(std::vector<Entry> entries)
{
    // Rows mostly come in id order: then there is nothing to sort.
    if (!std::is_sorted(entries.begin(), entries.end(), quinceEntryIdLess))
        std::stable_sort(entries.begin(), entries.end(), quinceEntryIdLess);
    const auto sameId = [](const Entry& a, const Entry& b) { return a.first == b.first; };
    entries.erase(std::unique(entries.begin(), entries.end(), sameId), entries.end());
    entries_ = std::move(entries);
}

bool QuinceIdIndex::add(std::vector<Entry> entries)
{
    if (!std::is_sorted(entries.begin(), entries.end(), quinceEntryIdLess))
        std::sort(entries.begin(), entries.end(), quinceEntryIdLess);
    // Ids beyond every present one (a refresh appends rows in id order)
    // need no search of the index.
    const bool after = entries_.empty() || entries.empty() || entries.front().first > entries_.back().first;
    // All new ids are checked before entries_ is touched, so a refusal leaves the index as it was.
    // Sorting has put duplicates within the batch next to each other.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if ((i > 0 && entries[i].first == entries[i - 1].first) || (!after && contains(entries[i].first)))
            return false;
    }
    // Kept as an offset, since the insertion may reallocate and invalidate iterators. Adding 7 and
    // 3 to 2, 5, 9 gives 2, 5, 9, 3, 7, and merging the two sorted parts at offset 3 restores the
    // order.
    const auto middle = static_cast<std::ptrdiff_t>(entries_.size());
    entries_.insert(entries_.end(), entries.begin(), entries.end());
    if (!after)
        std::inplace_merge(entries_.begin(), entries_.begin() + middle, entries_.end(), quinceEntryIdLess);
    return true;
}

// Removes the id only and leaves the row numbers of other entries alone. This suits a row that
// changes its id; when rows themselves go, the later ones move up and the index must be rebuilt.
// An unknown id is ignored.
void QuinceIdIndex::erase(std::size_t id)
{
    const auto found = std::lower_bound(entries_.begin(), entries_.end(), Entry{id, 0}, quinceEntryIdLess);
    if (found != entries_.end() && found->first == id)
        entries_.erase(found);
}

// --- the shared table

template <typename Record>
int QuinceRecordTableModel<Record>::rowCount(const QModelIndex&) const
{
    return static_cast<int>(rows_.size());
}

template <typename Record>
int QuinceRecordTableModel<Record>::columnCount(const QModelIndex&) const
{
    return Record::kColumns;
}

template <typename Record>
QVariant QuinceRecordTableModel<Record>::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    int column = -1;
    // Widgets ask with a column and a standard role, QML delegates with a named role. Role 259 is
    // column 2 (259 - 257) whatever column the index has.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        column = index.column();
    else if (role >= kFirstRole)
        column = role - kFirstRole;
    else
        return {};
    const Record& record = rows_[static_cast<std::size_t>(index.row())];
    if (column == Record::kIdColumn)
        return quinceListIdValue(record.id);
    return record.field(column);
}

template <typename Record>
bool QuinceRecordTableModel<Record>::storeId(std::size_t row, const QVariant& value, bool& ok)
{
    // Widened with its sign, as a QML number arrives as an int.
    const auto id = static_cast<std::size_t>(static_cast<std::int64_t>(value.toInt(&ok)));
    Record& record = rows_[row];
    // Must come before the search below, which would find this very row as the holder and refuse
    // the unchanged id.
    if (id == record.id)
        return true;
    if (const auto holder = idToRow_.rowOf(id)) {
        qWarning().noquote() << QStringLiteral("Key-frame list: id %1 is already in use by row %2; row %3 keeps id %4.")
                                    .arg(id)
                                    .arg(*holder)
                                    .arg(row)
                                    .arg(record.id);
        return false;
    }
    // The old id is read from the record, so the index entry has to go before record.id is
    // overwritten. The add cannot be refused, as the search above found the new id free.
    idToRow_.erase(record.id);
    idToRow_.add({{id, row}});
    record.id = id;
    return true;
}

template <typename Record>
bool QuinceRecordTableModel<Record>::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return false;
    const auto row = static_cast<std::size_t>(index.row());
    bool ok = false;
    if (index.column() == Record::kIdColumn) {
        if (!storeId(row, value, ok))
            return false;
    } else if (!rows_[row].storeField(index.column(), value, ok)) {
        return false;
    }
    // Reached also when a float did not convert, because the field has then become 0 and views
    // must show it. The empty role list tells views that any role may have changed, so the named
    // roles are refreshed too.
    emit dataChanged(index, index, {});
    return ok;
}

template <typename Record>
QVariant QuinceRecordTableModel<Record>::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= Record::kColumns)
        return {};
    return QString::fromLatin1(Record::kRoleNames[static_cast<std::size_t>(section)]);
}

template <typename Record>
Qt::ItemFlags QuinceRecordTableModel<Record>::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsEnabled;
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

template <typename Record>
bool QuinceRecordTableModel<Record>::removeRows(int row, int count, const QModelIndex& parent)
{
    if (count <= 0 || row < 0 || row + count > rowCount())
        return false;
    // Qt takes the last row inclusively: row 2 with count 3 announces rows 2 to 4. The rows may
    // change only between the begin and end calls, and the index is rebuilt before the end call so
    // that listeners of the removal already find the right rows by id.
    beginRemoveRows(parent, row, row + count - 1);
    rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
    rebuildIdIndex();
    endRemoveRows();
    return true;
}

template <typename Record>
QHash<int, QByteArray> QuinceRecordTableModel<Record>::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int column = 0; column < Record::kColumns; ++column)
        names.insert(kFirstRole + column, QByteArray(Record::kRoleNames[static_cast<std::size_t>(column)]));
    return names;
}

template <typename Record>
std::optional<std::size_t> QuinceRecordTableModel<Record>::rowOfId(std::size_t id) const
{
    return idToRow_.rowOf(id);
}

// Both ends are inclusive and must be existing rows. Callers check for an empty table first, as
// rows_.size() - 1 would wrap around.
template <typename Record>
void QuinceRecordTableModel<Record>::announceRows(std::size_t first, std::size_t last)
{
    emit dataChanged(index(static_cast<int>(first), 0), index(static_cast<int>(last), Record::kColumns - 1), {});
}

template <typename Record>
void QuinceRecordTableModel<Record>::appendRecords(const std::vector<Record>& records)
{
    if (records.empty())
        return;
    const std::size_t n = rows_.size();
    std::vector<QuinceIdIndex::Entry> added;
    added.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        added.emplace_back(records[i].id, n + i);
    // The index decides first, so a refused batch has not touched the rows. With 5 rows present, 3
    // records are entered as rows 5, 6 and 7, the same range announced below.
    if (!idToRow_.add(std::move(added)))
        GS_RAISE_INTERNAL_ERROR_DETAIL("Key-frame list: the id is already present", 631,
                                       std::to_string(records.front().id));
    beginInsertRows(QModelIndex(), static_cast<int>(n), static_cast<int>(n + records.size() - 1));
    rows_.insert(rows_.end(), records.begin(), records.end());
    endInsertRows();
    announceRows(n, rows_.size() - 1);
}

template <typename Record>
void QuinceRecordTableModel<Record>::addRecord(const Record& record)
{
    appendRecords({record});
}

template <typename Record>
void QuinceRecordTableModel<Record>::setRecord(std::size_t index, const Record& record)
{
    if (index >= rows_.size())
        GS_RAISE_INTERNAL_ERROR_DETAIL("Key-frame list: no such row", 632, std::to_string(index));
    const std::size_t previousId = rows_[index].id;
    if (record.id != previousId) {
        // Another id re-keys the index as setData does; one that another row
        // holds would leave two rows under one id.
        if (idToRow_.contains(record.id))
            GS_RAISE_INTERNAL_ERROR_DETAIL("Key-frame list: the id is already present", 633,
                                           std::to_string(record.id));
        idToRow_.erase(previousId);
        idToRow_.add({{record.id, index}});
    }
    // The row keeps its place, so with an unchanged id the index needs no update.
    rows_[index] = record;
    announceRows(index, index);
}

template <typename Record>
void QuinceRecordTableModel<Record>::putRecord(const Record& record)
{
    if (const auto row = rowOfId(record.id))
        setRecord(*row, record);
    else
        addRecord(record);
}

template <typename Record>
void QuinceRecordTableModel<Record>::clearRecords()
{
    if (!rows_.empty())
        removeRows(0, rowCount());
}

template <typename Record>
void QuinceRecordTableModel<Record>::invalidateAll()
{
    if (!rows_.empty())
        announceRows(0, rows_.size() - 1);
}

// Both bounds belong to the range. Ids 3, 7, 4, 9 with the range 4 to 7 leave 3 and 9: views hear
// that rows 2 and 3 go, then that rows 0 and 1 changed.
template <typename Record>
void QuinceRecordTableModel<Record>::removeIdRange(std::size_t first, std::size_t last)
{
    std::vector<Record> kept;
    kept.reserve(rows_.size());
    for (const Record& record : rows_) {
        if (record.id < first || record.id > last)
            kept.push_back(record);
    }
    // Without this return the removal would be announced with a first row behind its last one.
    if (kept.size() == rows_.size())
        return;
    // Announced as the last rows going, wherever the dropped rows stood;
    // the change of every kept row below makes views read them all again.
    beginRemoveRows(QModelIndex(), static_cast<int>(kept.size()), rowCount() - 1);
    rows_ = std::move(kept);
    rebuildIdIndex();
    endRemoveRows();
    if (!rows_.empty())
        announceRows(0, rows_.size() - 1);
}

// Each row is looked up once by its old id, so a table that swaps ids works: {0, 2, 1} turns ids
// 1, 2, 5 into 2, 1, 5, with 5 beyond the table and kept, and rows 0 to 1 are announced.
template <typename Record>
void QuinceRecordTableModel<Record>::renumberIds(const std::vector<std::size_t>& table)
{
    std::optional<std::size_t> lowest;
    std::size_t highest = 0;
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        Record& record = rows_[row];
        if (record.id >= table.size() || table[record.id] == record.id)
            continue;
        record.id = table[record.id];
        if (!lowest)
            lowest = row;
        highest = row;
    }
    // Rebuilt once after the loop, since updating entry by entry would meet ids still held by rows
    // not yet renumbered. It precedes the announcement so that listeners can look up the new ids.
    rebuildIdIndex();
    if (lowest)
        announceRows(*lowest, highest);
}

template <typename Record>
void QuinceRecordTableModel<Record>::rebuildIdIndex()
{
    std::vector<QuinceIdIndex::Entry> entries;
    entries.reserve(rows_.size());
    for (std::size_t row = 0; row < rows_.size(); ++row)
        entries.emplace_back(rows_[row].id, row);
    idToRow_.rebuild(std::move(entries));
}

// The template's members are defined in this source file, so other files can link only to the
// instantiations made here. A further record type needs its own line.
template class QuinceRecordTableModel<QuincePoint>;
template class QuinceRecordTableModel<QuinceLine>;

QuincePointsModel::QuincePointsModel(QObject* parent) : QuinceRecordTableModel<QuincePoint>(parent) {}

QuinceLinesModel::QuinceLinesModel(QObject* parent) : QuinceRecordTableModel<QuinceLine>(parent) {}
