/*
 * Keeps its own copy of the engine's tracked tags and serves it to views as list rows. The
 * engine's signals all end in reload(), which computes the tags under the scene read lock and
 * replaces the copy inside a model reset. rowCount() and data() read just that copy, so painting a
 * view takes no engine lock.
 */
#include "ui/targets/SceneTrackingAprilTagsModel.h"

#include <QVector3D>

#include <optional>

#include "core/Tlog.h"
#include "ui/targets/SceneRead.h"
#include "ui/targets/TargetsEngineLink.h"

namespace {

// Tags observed closer than this (millimetres) are one tag.
constexpr float kMergeDistance = 50.0f;
constexpr int kCentrePoint = 4;

} // namespace

SceneTrackingAprilTagsModel::SceneTrackingAprilTagsModel(QObject* parent) : QAbstractListModel(parent)
{
    // The callback may run now or long after construction; passing the model as receiver keeps it
    // from running once the model is gone.
    TargetsEngineLink::instance().whenEngineAvailable(
        this, "SceneTrackingAprilTagsModel", [this](HvGeneralResources* e) {
            using E = HvGeneralResources;
            using M = SceneTrackingAprilTagsModel;
            connect(e, &E::newSceneLoaded, this, &M::onNewSceneLoaded);
            connect(e, &E::sceneHasChanged, this, &M::onSceneHasChanged);
            connect(e, &E::sceneContentHasChanged, this, &M::onSceneContentChanged);
            connect(e, &E::postProcFinished, this, [this](bool, bool) { reload(); });
            // Made while a scan is open, the model shows its tags at once.
            if (e->hasScene())
                onSceneHasChanged(e->getOperatorForScene(QString()));
        });
}

void SceneTrackingAprilTagsModel::onNewSceneLoaded(boost::weak_ptr<TarnOperator> scenePtr, SceneState)
{
    onSceneHasChanged(std::move(scenePtr));
}

void SceneTrackingAprilTagsModel::onSceneHasChanged(boost::weak_ptr<TarnOperator> scenePtr)
{
    // Held weakly, so the model does not keep a closed scene alive; each reload locks the pointer
    // again and copes with its having expired.
    scene_ = std::move(scenePtr);
    reload();
}

void SceneTrackingAprilTagsModel::onSceneContentChanged()
{
    reload();
}

void SceneTrackingAprilTagsModel::reload()
{
    beginResetModel();
    // The optional tells a missing scene from a scene without tags. Both leave the list empty, but
    // the first is logged.
    const std::optional<std::vector<TrackedAprilTag>> tags =
        targets::readScene(scene_, std::optional<std::vector<TrackedAprilTag>>(), [](TarnOperator& op, Scene&) {
            // The list is returned by value, so nothing refers to engine data after the lock is
            // released.
            std::vector<TrackedAprilTag> found;
            op.computeTrackedAprilTags(found, kMergeDistance);
            return std::optional(found);
        });
    tags_ = tags ? *tags : std::vector<TrackedAprilTag>();
    if (!tags)
        Tlog::line() << "SceneTrackingAprilTagsModel::reload: no scene!" << std::endl;
    endResetModel();
    emit countChanged();
}

int SceneTrackingAprilTagsModel::rowCount(const QModelIndex& parent) const
{
    // A list: rows hang off the root only.
    if (parent.isValid())
        return 0;
    return count();
}

QVariant SceneTrackingAprilTagsModel::data(const QModelIndex& index, int role) const
{
    // Qt's own roles (size hints, fonts, ...) get no value: views take an
    // empty string for a size or a font.
    if (role < Qt::UserRole && role != Qt::DisplayRole)
        return QVariant();
    const QVariant none = QString();
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return none;
    const TrackedAprilTag& tag = tags_[static_cast<std::size_t>(index.row())];
    switch (role) {
    // Role numbers start at Qt::UserRole + 1 = 257 and must match roleNames(), through which QML
    // finds them.
    case 257: return tag.id;
    case 258: {
        const TooN::Vector<3, double> p = tag.getPoint(kCentrePoint);
        return QVector3D(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
    }
    case 259: return tag.valid;
    default: return none;
    }
}

QHash<int, QByteArray> SceneTrackingAprilTagsModel::roleNames() const
{
    return {{257, "tagID"}, {258, "position"}, {259, "estimateGood"}};
}
