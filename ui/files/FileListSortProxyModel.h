#pragma once

#include <QSortFilterProxyModel>

// Orders the gallery's rows by file name, creation date or modification date
// in either direction. Sort codes: 0/1 name, 2/3 created, 4/5 modified, the
// odd code descending; any other code sorts by name, descending when odd.
// Ties go by file name without regard to case (in the same direction), then
// by source row, always ascending.
class FileListSortProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
    Q_PROPERTY(int sortBy READ getSortBy WRITE setSortBy NOTIFY sortConditionsChanged)
    Q_PROPERTY(bool sortDirection READ sortDirection WRITE setSortDirection NOTIFY sortConditionsChanged)

public:
    explicit FileListSortProxyModel(QObject* parent = nullptr);

    Q_INVOKABLE void setSortBy(int sortby);
    Q_INVOKABLE int getSortBy() const;
    bool sortDirection() const { return sortDirection_; }
    void setSortDirection(bool descending);

signals:
    void sortConditionsChanged();

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    int sortRoleValue_;
    bool sortDirection_ = true;
};
