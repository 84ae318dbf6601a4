/*
 * Serves the list rows by reading the engine's shot list anew on each request, so the model's only
 * state of its own is the view pointer. A request goes from the view item to its weakly held
 * engine, locks that, then takes read access to the shared shots; a missing view or engine gives
 * an empty list. Signals from the view and the engine resources end in a full reset or a
 * dataChanged over the present rows, which makes QML ask again.
 */
#include "ui/sceneview/SceneFrustaModel.h"

#include <QVector4D>

#include "core/Tlog.h"
#include "render/ViewFrustum.h"
#include "scene/Scene.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvApiItem.h"
#include "ui/sceneview/HvSceneViewItem.h"

namespace {

QVector4D frustaWorldPoint(const TooN::Vector<3>& point)
{
    return QVector4D(float(point[0]), float(point[1]), float(point[2]), 1.0f);
}

// A camera point p of the shot in scan coordinates: C + R^T p / s, with the
// camera centre C = -R^T t / s (the pose maps scan points to camera points
// as s R x + t).
TooN::Vector<3> frustaCameraToWorld(const TooN::SIM3<double>& pose, const TooN::Vector<3>& cameraPoint)
{
    const TooN::Matrix<3> rt = pose.get_rotation().get_matrix().T();
    // The scale divides, so it must not be zero. With no rotation, s = 2 and t = (0, 0, 100), the
    // camera point (0, 0, 200) gives (200 - 100) / 2 = 50 along z, and 2 * 50 + 100 leads back to
    // 200.
    const double s = pose.get_scale();
    return rt * (cameraPoint - pose.get_translation()) / s;
}

QVariantList frustaCorners(const HiResShot& shot)
{
    const ViewFrustum::CornerPoints camera =
        frustumCornerPoints(shot.fx, shot.fy, float(shot.image.width()), float(shot.image.height()));
    QVariantList corners;
    // The points lie flat as x, y, z triples, so the length has to be a multiple of three; 15
    // floats give 5 points.
    for (std::size_t i = 0; i < camera.size(); i += 3) {
        const TooN::Vector<3> p = TooN::makeVector(double(camera[i]), double(camera[i + 1]), double(camera[i + 2]));
        corners.append(frustaWorldPoint(frustaCameraToWorld(shot.pose, p)));
    }
    return corners;
}

} // namespace

SceneFrustaModel::SceneFrustaModel(QObject* parent) : QAbstractListModel(parent)
{
    // Connected before the early return below, so a model made without a root item still reacts
    // once a view is set.
    connect(this, &SceneFrustaModel::sceneVIChanged, this, &SceneFrustaModel::onSceneVIChanged);
    HvApiItem* root = HvSceneViewItem::rootApiItem();
    if (root == nullptr || root->generalResources() == nullptr) {
        // Made by QML before the root item exists (a page preview, a test):
        // an empty model, not a failed creation.
        Tlog::line().markError() << "SceneFrustaModel::SceneFrustaModel (SceneFrustaModel.cpp): no root item; the "
                                    "list stays empty until a view is set."
                                 << std::endl;
        return;
    }
    // An emission from another thread is queued to the model's own thread, where the reset has to
    // run.
    connect(root->generalResources(), &HvGeneralResources::sceneContentHasChanged, this,
            &SceneFrustaModel::invalidate, static_cast<Qt::ConnectionType>(Qt::AutoConnection | Qt::UniqueConnection));
}

void SceneFrustaModel::setSceneVI(HvSceneViewItem* item)
{
    // Setting the same view again causes no reset and no signal.
    if (sceneVI_ == item)
        return;
    sceneVI_ = item;
    emit sceneVIChanged();
}

void SceneFrustaModel::onSceneVIChanged()
{
    if (sceneVI_ != nullptr) {
        const auto unique = static_cast<Qt::ConnectionType>(Qt::AutoConnection | Qt::UniqueConnection);
        connect(sceneVI_, &HvSceneViewItem::informQtModelThatHiResImageFrustaChanged, this,
                &SceneFrustaModel::onHiResImageFrustaChanged, unique);
        connect(sceneVI_, &HvSceneViewItem::sceneLoadingDone, this, &SceneFrustaModel::invalidate, unique);
    }
    // Runs for a null view too, so the rows of the former view vanish.
    invalidate();
}

void SceneFrustaModel::onHiResImageFrustaChanged()
{
    // With no rows, index(rows - 1) would be an invalid index. The empty role list in the signal
    // stands for all roles.
    const int rows = rowCount();
    if (rows > 0)
        emit dataChanged(index(0), index(rows - 1), {});
}

void SceneFrustaModel::invalidate()
{
    // Nothing happens between the two calls because no rows are stored here; the reset alone makes
    // views read the count and data again.
    beginResetModel();
    endResetModel();
}

int SceneFrustaModel::numberOfFrusta() const
{
    if (sceneVI_ == nullptr)
        return 0;
    // Declared before the read access, so the engine outlives it: locals are destroyed in reverse
    // order.
    const boost::shared_ptr<TarnOperator> engine = sceneVI_->scene().lock();
    if (!engine)
        return 0;
    GuardedValue<SceneHiResShotSet>::ReadAccess shots(engine->sceneModel().mShared.hiResShots);
    return int(shots->shots.size());
}

int SceneFrustaModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : numberOfFrusta();
}

QVariant SceneFrustaModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || sceneVI_ == nullptr)
        return QVariant();
    const boost::shared_ptr<TarnOperator> engine = sceneVI_->scene().lock();
    if (!engine)
        return QVariant();
    GuardedValue<SceneHiResShotSet>::ReadAccess shots(engine->sceneModel().mShared.hiResShots);
    // Checked under the read access, since the list may have become shorter after the view asked
    // for the row count.
    if (index.row() >= int(shots->shots.size()))
        return QVariant();
    const HiResShot& shot = shots->shots[std::size_t(index.row())];
    switch (role) {
    case IndexRole:
        return index.row();
    case TranslationRole:
        // The camera's own origin, p = 0, maps to the camera centre -R^T t / s.
        return frustaWorldPoint(frustaCameraToWorld(shot.pose, TooN::Zeros));
    case CornersRole:
        return frustaCorners(shot);
    case OcclusionRole:
        return bool(shot.isOccluded);
    case VisibilityRole:
        return bool(shot.isVisible);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> SceneFrustaModel::roleNames() const
{
    return {{IndexRole, "Index"},
            {TranslationRole, "Translation"},
            {CornersRole, "Corners"},
            {OcclusionRole, "Occlusion"},
            {VisibilityRole, "Visibility"}};
}
