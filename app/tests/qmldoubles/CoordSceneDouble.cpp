/*
 * Binds a real coordinate-system editor item to an empty scene and drives it from QML without a 3D
 * view. The item receives only a weak pointer to the scene, so a keeper object among its children
 * holds the owning pointer. Picks go through the item's own slot, while constraints are written
 * straight into the scene, which is found again through that keeper; an editor made elsewhere has
 * none and is refused.
 */
#include "app/tests/qmldoubles/CoordSceneDouble.h"

#include <QQmlEngine>
#include <boost/make_shared.hpp>

#include "scene/Scene.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvGeneralResources.h"
#include "ui/geo/editor/HvFeatureCollectionItem.h"

namespace qmltest {

namespace {

// Keeps the scene alive beside the item that only holds a weak pointer to it.
class SceneKeeper : public QObject {
public:
    SceneKeeper(boost::shared_ptr<TarnOperator> op, QObject* parent) : QObject(parent), op_(std::move(op)) {}
    TarnOperator& scene() const { return *op_; }
private:
    boost::shared_ptr<TarnOperator> op_;
};

} // namespace

QObject* CoordScenes::editorWithScene(QObject* parent)
{
    auto op = boost::make_shared<TarnOperator>();
    auto* editor = new HvFeatureCollectionItem(nullptr, parent != nullptr ? parent : this);
    // Explicit C++ ownership keeps the QML engine from collecting the returned item; its parent
    // deletes it.
    QQmlEngine::setObjectOwnership(editor, QQmlEngine::CppOwnership);
    // This must come before op leaves scope, or the scene would die on return. As a child of the
    // editor, the keeper is deleted in the QObject destructor, after the item's own destructor has
    // run.
    new SceneKeeper(op, editor);
    editor->onFileLoaded(boost::weak_ptr<TarnOperator>(op), SceneState{});
    return editor;
}

bool CoordScenes::pick(QObject* editor, double x, double y, double z, int keyFrameIndex)
{
    const PatchPoint point = TooN::makeVector(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    // The slot is found by name and by the argument types as spelled here, so both must match its
    // declaration. The direct connection runs it before pick returns; false means a null editor or
    // no matching slot.
    return editor != nullptr && QMetaObject::invokeMethod(editor, "onHaveSamplePoint", Qt::DirectConnection,
                                                          Q_ARG(PatchPoint, point), Q_ARG(int, keyFrameIndex));
}

bool CoordScenes::constrain(QObject* editor, double nx, double ny, double nz, int axis, bool primary)
{
    auto* item = qobject_cast<HvFeatureCollectionItem*>(editor);
    SceneKeeper* keeper = nullptr;
    // The first keeper among the children wins. SceneKeeper has no Q_OBJECT macro, so qobject_cast
    // cannot find it and dynamic_cast is used. A null or foreign editor gives an empty list and
    // ends in false.
    for (QObject* child : item != nullptr ? item->children() : QObjectList())
        keeper = keeper != nullptr ? keeper : dynamic_cast<SceneKeeper*>(child);
    if (keeper == nullptr)
        return false;
    PlaneConstraint plane;
    plane.normal = TooN::makeVector(static_cast<float>(nx), static_cast<float>(ny), static_cast<float>(nz));
    plane.axis = axis;
    if (!keeper->scene().sceneModel().mUserCoordinateSystem.setPlaneConstraint(plane, primary))
        return false;
    // The constraint went past the item into the scene model, so its listeners hear of it only
    // through this signal, and only when the constraint was accepted.
    emit item->userCoordEditorStateChanged();
    return true;
}

} // namespace qmltest
