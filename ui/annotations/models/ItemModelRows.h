#pragma once

#include <QAbstractItemModel>
#include <QVariantMap>

// One row of an item model as a map from its role names to the values, for
// QML's get(row); an index outside the model gives invalid values.
inline QVariantMap itemModelRowAsMap(const QAbstractItemModel& model, int row, int column = 0)
{
    QVariantMap map;
    const QModelIndex at = model.index(row, column);
    const auto roles = model.roleNames();
    for (auto role = roles.cbegin(); role != roles.cend(); ++role)
        map.insert(QString::fromUtf8(role.value()), at.isValid() ? model.data(at, role.key()) : QVariant());
    return map;
}
