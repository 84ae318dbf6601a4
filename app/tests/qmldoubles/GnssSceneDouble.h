#pragma once

#include <QObject>
#include <QVariant>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <vector>

class TarnOperator;

namespace qmltest {

// A scene view as the GNSS fix model reads it: the engine object of a scene
// in its property "sceneOperator".
class GnssSceneView : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant sceneOperator READ sceneOperator CONSTANT)
public:
    GnssSceneView(boost::shared_ptr<TarnOperator> op, QObject* parent);
    QVariant sceneOperator() const;
signals:
    void informQtModelThatMeasurementsChanged(bool fullReset);

private:
    boost::shared_ptr<TarnOperator> op_;
};

// "gnssScenes": makes scenes that carry GNSS fixes for the map's tests.
class GnssScenes : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // A scene with count fixes walking north-east from 48.1173 N, 11.5167 E,
    // qualities 4, 5, 1 in turn; the scene view that shows it.
    Q_INVOKABLE QObject* sceneViewWithFixes(int count);
};

} // namespace qmltest
