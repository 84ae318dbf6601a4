#pragma once

// What the key-frame views draw over the image of one key frame: points
// (annotation markers, the ends of the selected measurement) and line
// segments (measurements). Every row carries the id of the scene object it
// stands for, and an id index lets the owner find, replace, remove and
// renumber rows by id as the scene's lists change.

#include <QAbstractTableModel>
#include <QHash>
#include <QVariant>

#include <array>
#include <cstddef>
#include <utility>
#include <optional>
#include <vector>

// Positions are fractions of the key frame's image (0 to 1 across its
// width and down its height).
struct QuincePoint {
    Q_GADGET
    Q_PROPERTY(float x MEMBER x)
    Q_PROPERTY(float y MEMBER y)
    Q_PROPERTY(bool isOccluded MEMBER isOccluded)
public:
    float x = 0.0f;
    float y = 0.0f;
    std::size_t id = 0;
    bool isOccluded = false;

    static constexpr int kColumns = 4;
    static constexpr int kIdColumn = 3;
    static const std::array<const char*, kColumns> kRoleNames;
    // Column values other than the id; invalid for a column outside the table.
    QVariant field(int column) const;
    // Stores a column other than the id; ok tells whether the value converted.
    bool storeField(int column, const QVariant& value, bool& ok);
};

struct QuinceLine {
    Q_GADGET
    Q_PROPERTY(float x MEMBER x)
    Q_PROPERTY(float y MEMBER y)
    Q_PROPERTY(float x2 MEMBER x2)
    Q_PROPERTY(float y2 MEMBER y2)
    Q_PROPERTY(float lineLength MEMBER lineLength)
    Q_PROPERTY(bool isOccluded MEMBER isOccluded)
    Q_PROPERTY(bool isSelected MEMBER isSelected)
    Q_PROPERTY(bool isVisible MEMBER isVisible)
    Q_PROPERTY(bool showAuxPoint MEMBER showAuxPoint)
public:
    float x = 0.0f;
    float y = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
    float lineLength = 0.0f;  // millimetres, of the 3D segment
    std::size_t id = 0;
    bool isOccluded = false;
    bool isSelected = false;
    bool isVisible = true;
    bool showAuxPoint = false;

    static constexpr int kColumns = 10;
    static constexpr int kIdColumn = 9;
    static const std::array<const char*, kColumns> kRoleNames;
    QVariant field(int column) const;
    bool storeField(int column, const QVariant& value, bool& ok);
};

Q_DECLARE_METATYPE(QuincePoint)
Q_DECLARE_METATYPE(QuinceLine)

// The id index of a table: (id, row) pairs sorted by id, the first row of an
// id only. Rebuilt whole after removals and appended to in batches, which
// keeps a refresh of thousands of rows in hundreds of key frames cheap.
class QuinceIdIndex {
public:
    using Entry = std::pair<std::size_t, std::size_t>;

    std::optional<std::size_t> rowOf(std::size_t id) const;
    bool contains(std::size_t id) const { return rowOf(id).has_value(); }
    // Entries of rows in order; the first row of an id wins.
    void rebuild(std::vector<Entry> entries);
    // Adds entries of new ids; false (nothing added) when an id is present
    // or comes twice.
    bool add(std::vector<Entry> entries);
    void erase(std::size_t id);

private:
    std::vector<Entry> entries_;
};

// The table both models share: rows in order and the id index. Roles are
// 257 + column; role 0 and 2 pick the value by the index's column.
template <typename Record>
class QuinceRecordTableModel : public QAbstractTableModel {
public:
    static constexpr int kFirstRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    QHash<int, QByteArray> roleNames() const override;

    // --- the owner's side
    const std::vector<Record>& records() const { return rows_; }
    std::optional<std::size_t> rowOfId(std::size_t id) const;
    // Appends rows in one insertion; an id already present (or twice in the
    // batch) is an internal error and nothing is added.
    void appendRecords(const std::vector<Record>& records);
    // Replaces the row holding the record's id, else appends the record.
    void putRecord(const Record& record);
    // Drops the rows whose id lies in [first, last]; announced as the
    // removal of the last rows followed by a change of every kept row.
    void removeIdRange(std::size_t first, std::size_t last);
    // table[oldId] is the new id; ids beyond the table stay.
    void renumberIds(const std::vector<std::size_t>& table);
    void rebuildIdIndex();

protected:
    void addRecord(const Record& record);
    void setRecord(std::size_t index, const Record& record);
    void clearRecords();
    void invalidateAll();

private:
    bool storeId(std::size_t row, const QVariant& value, bool& ok);
    void announceRows(std::size_t first, std::size_t last);

    std::vector<Record> rows_;
    QuinceIdIndex idToRow_;
};

class QuincePointsModel : public QuinceRecordTableModel<QuincePoint> {
    Q_OBJECT
public:
    enum RoleEnums {
        Coordinate_X_Role = Qt::UserRole + 1,
        Coordinate_Y_Role,
        IsOccluded_Role,
        PointID_Role,
    };
    Q_ENUM(RoleEnums)

    explicit QuincePointsModel(QObject* parent = nullptr);

    Q_INVOKABLE void addQuincePoint(QuincePoint rPoint) { addRecord(rPoint); }
    Q_INVOKABLE void setQuincePoint(size_t index, QuincePoint rPoint) { setRecord(index, rPoint); }
    Q_INVOKABLE void removeQuincePoint(int index) { removeRow(index); }
    Q_INVOKABLE void clear() { clearRecords(); }
    Q_INVOKABLE void invalidateModelData() { invalidateAll(); }
};

class QuinceLinesModel : public QuinceRecordTableModel<QuinceLine> {
    Q_OBJECT
public:
    enum RoleEnums {
        Coordinate_X_Role = Qt::UserRole + 1,
        Coordinate_Y_Role,
        Coordinate_X2_Role,
        Coordinate_Y2_Role,
        LineLength_Role,
        IsOccluded_Role,
        IsSelected_Role,
        IsVisible_Role,
        ShowAuxPoint_Role,
        LineID_Role,
    };
    Q_ENUM(RoleEnums)

    explicit QuinceLinesModel(QObject* parent = nullptr);

    Q_INVOKABLE void addQuinceLine(QuinceLine rPoint) { addRecord(rPoint); }
    Q_INVOKABLE void setQuinceLine(size_t index, QuinceLine rPoint) { setRecord(index, rPoint); }
    Q_INVOKABLE void removeQuinceLine(int index) { removeRow(index); }
    Q_INVOKABLE void clear() { clearRecords(); }
    Q_INVOKABLE void invalidateModelData() { invalidateAll(); }
};
