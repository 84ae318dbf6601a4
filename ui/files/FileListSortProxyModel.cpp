/*
 * Turns an integer sort code into a role and a direction and orders the rows of the source model
 * by them. Both setters store their values and then emit sortConditionsChanged, which the
 * constructor ties to invalidate, so one signal informs bindings and makes the proxy sort again.
 * The comparison reads through HvFileListModel's roles, so the source model has to answer those.
 */
#include "ui/files/FileListSortProxyModel.h"

#include <QDateTime>

#include "ui/files/HvFileListModel.h"

namespace {

constexpr int kNameRole = HvFileListModel::FileNameRole;
constexpr int kCreatedRole = HvFileListModel::FileDateCreatedRole;
constexpr int kModifiedRole = HvFileListModel::FileDateModifiedRole;

} // namespace

FileListSortProxyModel::FileListSortProxyModel(QObject* parent)
    : QSortFilterProxyModel(parent), sortRoleValue_(kNameRole)
{
    connect(this, &FileListSortProxyModel::sortConditionsChanged, this, &QSortFilterProxyModel::invalidate);
    setSortBy(0);
}

void FileListSortProxyModel::setSortBy(int sortby)
{
    // The lowest bit alone holds the direction: 5 means modified, descending, and getSortBy gives
    // 1 + 4 = 5 back. An unknown code such as 7 becomes name descending and reads back as 1.
    sortDirection_ = (sortby & 1) != 0;
    switch (sortby) {
    case 2:
    case 3: sortRoleValue_ = kCreatedRole; break;
    case 4:
    case 5: sortRoleValue_ = kModifiedRole; break;
    default: sortRoleValue_ = kNameRole; break;
    }
    emit sortConditionsChanged();
}

int FileListSortProxyModel::getSortBy() const
{
    const int direction = sortDirection_ ? 1 : 0;
    switch (sortRoleValue_) {
    case kNameRole: return direction;
    case kCreatedRole: return direction + 2;
    case kModifiedRole: return direction + 4;
    default: return -1;
    }
}

void FileListSortProxyModel::setSortDirection(bool descending)
{
    if (sortDirection_ == descending)
        return;
    sortDirection_ = descending;
    emit sortConditionsChanged();
}

bool FileListSortProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // Swapping the operands reverses dates and names in one place and keeps the ordering strict;
    // negating the result would make two equal rows each less than the other.
    const QModelIndex& a = sortDirection_ ? right : left;
    const QModelIndex& b = sortDirection_ ? left : right;
    if (sortRoleValue_ == kCreatedRole || sortRoleValue_ == kModifiedRole) {
        const QDateTime dateA = a.data(sortRoleValue_).toDateTime();
        const QDateTime dateB = b.data(sortRoleValue_).toDateTime();
        if (dateA != dateB)
            return dateA < dateB;
    } else if (sortRoleValue_ != kNameRole) {
        return false;
    }
    const int byName = QString::compare(a.data(kNameRole).toString(), b.data(kNameRole).toString(), Qt::CaseInsensitive);
    if (byName != 0)
        return byName < 0;
    // The last tie-break is never reversed.
    return left.row() < right.row();
}
