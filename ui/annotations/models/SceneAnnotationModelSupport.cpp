// What the annotation model's slots share: the hooks to objects QML hands
// over later, the engine access that fails loudly, and the notifications that
// follow a change.

#include "ui/annotations/models/SceneAnnotationModel.h"

#include <QMetaObject>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "ui/annotations/models/AnnotationClassFieldsModel.h"
#include "ui/annotations/models/SceneAnnotationModelDetail.h"
#include "ui/bridge/HvGeneralResources.h"
#include "ui/sceneview/HvSceneViewItem.h"

using namespace annotation_model_detail;

namespace {

SceneAnnotationModel::ClassFieldsProvider& classFieldsProvider()
{
    // Made on the first call, so a hook can be set even during the static initialisation of other
    // code. One instance serves all models and stays empty until it is set.
    static SceneAnnotationModel::ClassFieldsProvider provider;
    return provider;
}

SceneAnnotationModel::ResourcesProvider& resourcesProvider()
{
    static SceneAnnotationModel::ResourcesProvider provider;
    return provider;
}

SceneAnnotationModel::UsageRecorder& usageRecorder()
{
    static SceneAnnotationModel::UsageRecorder recorder;
    return recorder;
}

} // namespace

void SceneAnnotationModel::setClassFieldsProvider(ClassFieldsProvider provider)
{
    classFieldsProvider() = std::move(provider);
}

void SceneAnnotationModel::setResourcesProvider(ResourcesProvider provider)
{
    resourcesProvider() = std::move(provider);
}

void SceneAnnotationModel::setUsageRecorder(UsageRecorder recorder)
{
    usageRecorder() = std::move(recorder);
}

AnnotationClassFieldsModel* SceneAnnotationModel::classFields()
{
    // The first pair of brackets fetches the hook, the second runs it. It runs on each call, so
    // the object may appear later; callers must expect null.
    return classFieldsProvider() ? classFieldsProvider()() : nullptr;
}

HvGeneralResources* SceneAnnotationModel::resources()
{
    return resourcesProvider() ? resourcesProvider()() : nullptr;
}

void SceneAnnotationModel::recordUsage(const QString& event, const QString& value) const
{
    if (usageRecorder())
        usageRecorder()(event, value);
}

TooN::SE3<double> SceneAnnotationModel::viewCameraPose() const
{
    // The live camera, the one the user sees the scan through.
    if (const auto* item = qobject_cast<const HvSceneViewItem*>(sceneVI_.data()))
        return item->viewCameraPose();
    // AnnotationSceneView is a plain C++ interface beside QObject, so dynamic_cast has to cross
    // from the view's QObject base to its other one.
    if (const auto* view = dynamic_cast<const AnnotationSceneView*>(sceneVI_.data()))
        return view->viewCameraPose();
    // The identity pose, for a view that is gone or is of neither kind.
    return {};
}

float SceneAnnotationModel::viewCameraScale() const
{
    if (const auto* item = qobject_cast<const HvSceneViewItem*>(sceneVI_.data()))
        return static_cast<float>(item->viewCameraScale());
    if (const auto* view = dynamic_cast<const AnnotationSceneView*>(sceneVI_.data()))
        return static_cast<float>(view->viewCameraScale());
    // Zero stands for no camera, so callers must not divide by it unchecked.
    return 0.0f;
}

// Turns the view's weak engine pointer into a shared one, which keeps the engine alive while the
// caller works. Number 603 means that the view is gone, 602 that it has no engine.
boost::shared_ptr<TarnOperator> SceneAnnotationModel::lockEngineOrThrow(const char* function) const
{
    if (sceneVI_.isNull())
        GS_RAISE_INTERNAL_ERROR_DETAIL("Annotation model has no scene view", 603, function);
    boost::shared_ptr<TarnOperator> engine = viewEngine().lock();
    if (!engine)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Annotation model has no scene", 602, function);
    return engine;
}

void SceneAnnotationModel::markUnsaved(TarnOperator& engine) const
{
    engine.setSceneModified(true);
}

// The connection type decides whether the redraw runs within this call or is queued for the view's
// thread.
void SceneAnnotationModel::redrawView(Qt::ConnectionType type)
{
    // A stand-in view without the slot has nothing to redraw.
    if (sceneVI_ != nullptr && sceneVI_->metaObject()->indexOfSlot("makeDirtyUsePrerender()") >= 0)
        QMetaObject::invokeMethod(sceneVI_, "makeDirtyUsePrerender", type);
}

void SceneAnnotationModel::announceInsertedRow(int row)
{
    // The engine's list holds the row already when the views are told.
    beginInsertRows(QModelIndex(), row, row);
    endInsertRows();
}

void SceneAnnotationModel::emitRowChanged(int firstRow, int lastRow, const QVector<int>& roles)
{
    // An empty list gives the range 0 to -1, for which there is nothing to announce.
    if (firstRow < 0 || lastRow < firstRow)
        return;
    emit dataChanged(index(firstRow, 0), index(lastRow, 0), roles);
}

void SceneAnnotationModel::fullRefresh()
{
    // Details are closed before the reset so that views read the closed state back. The number is
    // announced after it, when SceneAnnotationModelSortFilter filters the new rows again.
    setAllAnnotationsShowDetailState(false);
    beginResetModel();
    endResetModel();
    emit numberOfAnnotationsChanged();
}
