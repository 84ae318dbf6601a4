#pragma once

#include <QObject>
#include <QStringList>
#include <QVector>

// A field separator of text exports with its display name.
struct SeparatorType {
    QString name;
    char separator = ',';
};

// The fixed list of field separators the export options offer: commas,
// spaces, tabs, semicolons, colons (indices 0 to 4). An index outside the
// list gives the first entry, the comma.
class SeparatorOptions : public QObject {
    Q_OBJECT
public:
    SeparatorOptions();

    Q_INVOKABLE SeparatorType getSeparator(int index) const;
    Q_INVOKABLE QString getSeparatorAsString(int index) const;
    Q_INVOKABLE QStringList getNameList() const;

private:
    QVector<SeparatorType> separators_;
};

Q_DECLARE_METATYPE(SeparatorType)
