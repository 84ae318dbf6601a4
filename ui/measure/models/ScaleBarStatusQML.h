/*
 * Wraps a plain Values record in a QObject so that QML can read it through properties. The caller
 * fills the record and passes it to the constructor, which copies it; there are no setters, so
 * showing a changed bar takes a new object.
 */
#pragma once

// One scale bar's status for the scale-bar dialog: fixed values taken from
// the bar when the object is made, with the temperature-corrected length
// computed on each read (the temperature may change meanwhile).

#include <QObject>
#include <QString>
#include <QVector4D>

#include <cstdint>

class ScaleBarStatusQML : public QObject {
    Q_OBJECT
    Q_PROPERTY(int barIndex READ barIndex CONSTANT)
    Q_PROPERTY(int id1 READ id1 CONSTANT)
    Q_PROPERTY(int id2 READ id2 CONSTANT)
    Q_PROPERTY(int detectionStatus READ detectionStatus CONSTANT)
    Q_PROPERTY(int acceptanceStatus READ acceptanceStatus CONSTANT)
    Q_PROPERTY(float length READ length CONSTANT)
    Q_PROPERTY(double correctedLength READ correctedLength CONSTANT)
    Q_PROPERTY(QVector4D color READ color CONSTANT)
    Q_PROPERTY(QString statusString READ getStatusString CONSTANT)

public:
    // Every field has a default, so an object made without values reads as zeros and a fully
    // transparent black.
    struct Values {
        int barIndex = 0;
        int id1 = 0;
        int id2 = 0;
        int detectionStatus = 0;
        // Holds one of the brunson acceptance constants as an int; getStatusString maps it to
        // text.
        int acceptanceStatus = 0;
        float length = 0.0f;
        QVector4D color{0.0f, 0.0f, 0.0f, 0.0f};
        // Has a C++ getter but no property, so QML does not see it.
        std::int32_t colorExtra = 0;
    };

    explicit ScaleBarStatusQML(QObject* parent = nullptr);
    ScaleBarStatusQML(const Values& values, QObject* parent = nullptr);

    int barIndex() const { return values_.barIndex; }
    int id1() const { return values_.id1; }
    int id2() const { return values_.id2; }
    int detectionStatus() const { return values_.detectionStatus; }
    int acceptanceStatus() const { return values_.acceptanceStatus; }
    float length() const { return values_.length; }
    double correctedLength() const;
    QVector4D color() const { return values_.color; }
    std::int32_t colorExtra() const { return values_.colorExtra; }

    // Callable from QML as a method and also the reader behind the statusString property.
    Q_INVOKABLE QString getStatusString() const;

private:
    Values values_;
};
