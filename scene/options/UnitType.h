#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

// A length unit: its names and how many millimetres one unit is. Below the
// scene so that the export options can carry it.
struct UnitType {
    Q_GADGET
    Q_PROPERTY(QString shortName MEMBER shortName)
    Q_PROPERTY(QString longName MEMBER longName)
    Q_PROPERTY(float scale MEMBER scale)
public:
    QString shortName;
    QString longName;
    float scale = 1.0f; // millimetres per unit

    bool operator==(const UnitType&) const = default;
};
Q_DECLARE_METATYPE(UnitType)
