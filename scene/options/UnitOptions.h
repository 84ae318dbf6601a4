#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include "scene/options/UnitType.h"


// The units in which lengths (held in millimetres) are shown, typed and
// exported: millimetres, centimetres, metres, inches, feet and US survey
// feet, in that order. The names are translated when the table is built.
class UnitOptions : public QObject {
    Q_OBJECT
public:
    explicit UnitOptions(QObject* parent = nullptr);

    // For an index outside the table: a unit without names and with scale 1,
    // so that a length divided by it stays a length in millimetres.
    Q_INVOKABLE UnitType getUnit(int index) const;
    // The first unit whose scale is within 0.0001 of `scale`; feet come before
    // US survey feet. The nameless unit with scale 1 when none is.
    Q_INVOKABLE UnitType getUnitFromScale(float scale) const;
    Q_INVOKABLE float getUnitScale(int index) const;
    Q_INVOKABLE QString getUnitShortName(int index) const;
    Q_INVOKABLE QString getUnitLongName(int index) const;
    // The long names in table order.
    Q_INVOKABLE QStringList getStringList();

private:
    QVector<UnitType> units_;
};
