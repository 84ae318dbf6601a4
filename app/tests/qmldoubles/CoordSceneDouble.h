#pragma once

#include <QObject>

namespace qmltest {

// "coordScenes": the real coordinate-system editor item bound to a fresh,
// empty scene of its own, as a loaded scan binds it in the program. The
// scene lives as long as the item.
class CoordScenes : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The item, owned by parent (the caller's object, so it goes with it).
    Q_INVOKABLE QObject* editorWithScene(QObject* parent);
    // Stores a plane constraint with the unit normal (nx, ny, nz) on axis
    // (0 X, 1 Y, 2 Z) straight into the item's scene, as a long press on a
    // plane would, and tells the item's listeners. False when refused.
    // A scene point clicked in the view, as the view reports it to the item.
    Q_INVOKABLE bool pick(QObject* editor, double x, double y, double z, int keyFrameIndex);
    Q_INVOKABLE bool constrain(QObject* editor, double nx, double ny, double nz, int axis, bool primary);
};

} // namespace qmltest
