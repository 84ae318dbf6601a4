/*
 * Qt list models that show QML the open scene's control targets, the distances between them and
 * the results of matching them. Each model waits for the engine, connects its signals through
 * queued connections, and keeps only a weak pointer to the scene. Reads go through readScene,
 * whose second argument is the answer when the scene cannot be read. Targets and distances are
 * read live on each call, so their change handlers just reset the views; the un-surveyed model
 * caches target indices and the match model caches results, and both must change those caches
 * between the begin and end calls of QAbstractItemModel.
 */
#include "ui/targets/ControlTargetModels.h"

#include <QQmlEngine>
#include <QVector2D>

#include <algorithm>
#include <map>

#include "scene/Quince.h"
#include "shell/ExceptionReporting.h"
#include "ui/targets/EngineRequest.h"
#include "ui/targets/SceneRead.h"
#include "ui/targets/TargetsEngineLink.h"

using targets::readScene;

namespace {

// The numbers lie above Qt::UserRole (256), so they do not collide with Qt's own roles. They are
// shared by the models and mean something else in each: kRole4 is a position for targets but a
// length for distances. A model's data() and roleNames() must therefore be changed together.
enum Role { kRole0 = 258, kRole1, kRole2, kRole3, kRole4, kRole5 };

bool rowValid(const QModelIndex& index, int rows)
{
    return index.isValid() && index.row() >= 0 && index.row() < rows;
}

// A copy handed to QML belongs to the JavaScript side, which drops it once
// no binding holds it.
QObject* handedToQml(QObject* object)
{
    // This works only for objects without a QObject parent, since the garbage collector leaves a
    // parented object alone. The data objects in this file are created without one.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::JavaScriptOwnership);
    return object;
}

QString nameOf(const ControlTarget& target)
{
    return QString::fromStdString(target.name);
}

QVector3D positionOf(const ControlTarget& target)
{
    return QVector3D(static_cast<float>(target.position[0]), static_cast<float>(target.position[1]),
                     static_cast<float>(target.position[2]));
}

// Serves both target models, whose first five roles agree. The sixth differs, so the caller works
// it out and passes it as lastRole: whether the target is real, or its index in the scene's list.
// Other roles, such as Qt::DisplayRole, give an empty value.
QVariant targetRole(const ControlTarget& target, int role, QVariant lastRole)
{
    switch (role) {
    case kRole0: return nameOf(target);
    case kRole1: return target.position[0];
    case kRole2: return target.position[1];
    case kRole3: return target.position[2];
    case kRole4: return positionOf(target);
    case kRole5: return lastRole;
    default: return QVariant();
    }
}

// A target is observed when a corner, a tag detected after capture or a tag
// seen while scanning carries its index in some key frame.
std::set<int> observedTargets(const Scene& scene)
{
    // A target seen in several frames or by several kinds of detection counts once. The indices
    // are taken as stored, without a check against the target list, so use the set for lookups and
    // not as a source of valid indices. Each call walks through all key frames.
    std::set<int> observed;
    for (const Quince* q : scene.mQuinces) {
        for (const ChessCorner& corner : q->mChessCorners)
            observed.insert(corner.cornerIndex);
        for (const auto& entry : q->mAprilTags2D)
            observed.insert(entry.second.targetIndex);
        for (const auto& entry : q->mScanningAprilTags)
            observed.insert(entry.second.targetIndex);
    }
    return observed;
}

} // namespace

// --- SceneControlTargetsModelData

SceneControlTargetsModelData::SceneControlTargetsModelData(const ControlTarget& target)
    : name_(nameOf(target)), position_(positionOf(target)), isReal_(target.isReal)
{
}

// --- SceneControlTargetsModel

SceneControlTargetsModel::SceneControlTargetsModel(QObject* parent) : QAbstractListModel(parent)
{
    // Queued connections run the slots later, from the event loop of the model's thread, when the
    // engine may have moved on; the slots therefore read the scene afresh. Queued arguments are
    // copied by Qt, so the types in these signals must be known to its meta-type system.
    TargetsEngineLink::instance().whenEngineAvailable(this, "SceneControlTargetsModel", [this](HvGeneralResources* e) {
        using E = HvGeneralResources;
        connect(e, &E::newSceneLoaded, this, &SceneControlTargetsModel::onNewSceneLoaded, Qt::QueuedConnection);
        connect(e, &E::sceneContentHasChanged, this, &SceneControlTargetsModel::onSceneContentHasChanged,
                Qt::QueuedConnection);
        connect(e, &E::controlTargetsChanged, this, &SceneControlTargetsModel::onControlTargetsChanged,
                Qt::QueuedConnection);
    });
}

// The SceneState is not used, which lets onSceneContentHasChanged() pass a blank one.
void SceneControlTargetsModel::onNewSceneLoaded(boost::weak_ptr<TarnOperator> scenePtr, SceneState)
{
    // The rows are the scene's: a view must learn of the new scene's rows
    // inside the reset, not before it.
    beginResetModel();
    scene_ = std::move(scenePtr);
    endResetModel();
    emit controlTargetDataChanged();
    emit countChanged();
}

void SceneControlTargetsModel::onSceneContentHasChanged()
{
    // The parameter is taken by value, so this call copies scene_ first and the move inside
    // assigns from that copy, not from scene_ itself.
    onNewSceneLoaded(scene_, SceneState());
}

void SceneControlTargetsModel::onControlTargetsChanged()
{
    // Nothing stands between the two calls because the rows are read live and have already
    // changed. The reset makes the views drop what they hold and ask again.
    beginResetModel();
    endResetModel();
    emit controlTargetDataChanged();
    emit countChanged();
}

// Each call builds new objects holding copies of name, position and the real flag. They do not
// follow later edits; QML has to fetch the list again on controlTargetDataChanged.
QList<QObject*> SceneControlTargetsModel::controlTargetData() const
{
    return readScene(scene_, QList<QObject*>(), [](TarnOperator& op, Scene&) {
        QList<QObject*> data;
        for (const ControlTarget& target : op.controlTargets.targets)
            data.push_back(handedToQml(new SceneControlTargetsModelData(target)));
        return data;
    });
}

QStringList SceneControlTargetsModel::controlTargetNames() const
{
    return readScene(scene_, QStringList(), [](TarnOperator& op, Scene&) {
        QStringList names;
        for (const ControlTarget& target : op.controlTargets.targets)
            names.push_back(nameOf(target));
        return names;
    });
}

int SceneControlTargetsModel::count() const
{
    return readScene(scene_, 0, [](TarnOperator& op, Scene&) { return static_cast<int>(op.controlTargets.targets.size()); });
}

int SceneControlTargetsModel::rowCount(const QModelIndex& parent) const
{
    // A list: rows hang off the root only.
    if (parent.isValid())
        return 0;
    return count();
}

QVariant SceneControlTargetsModel::data(const QModelIndex& index, int role) const
{
    // The row is checked inside the same read that uses it. An index made earlier can point past
    // the end, because the live list may have shrunk before the queued reset arrives.
    return readScene(scene_, QVariant(), [&](TarnOperator& op, Scene&) {
        const std::vector<ControlTarget>& targets = op.controlTargets.targets;
        if (!rowValid(index, static_cast<int>(targets.size())))
            return QVariant();
        const ControlTarget& target = targets[static_cast<std::size_t>(index.row())];
        return targetRole(target, role, target.isReal);
    });
}

QHash<int, QByteArray> SceneControlTargetsModel::roleNames() const
{
    return {{kRole0, "controlTargetName"}, {kRole1, "controlTargetX"},   {kRole2, "controlTargetY"},
            {kRole3, "controlTargetZ"},    {kRole4, "controlTargetPos"}, {kRole5, "controlTargetIsReal"}};
}

// --- SceneUnSurveyedControlTargetsModel

SceneUnSurveyedControlTargetsModel::SceneUnSurveyedControlTargetsModel(QObject* parent) : QAbstractListModel(parent)
{
    TargetsEngineLink::instance().whenEngineAvailable(
        this, "SceneUnSurveyedControlTargetsModel", [this](HvGeneralResources* e) {
            using E = HvGeneralResources;
            using M = SceneUnSurveyedControlTargetsModel;
            connect(e, &E::newSceneLoaded, this, &M::onNewSceneLoaded, Qt::QueuedConnection);
            connect(e, &E::sceneContentHasChanged, this, &M::onSceneContentHasChanged, Qt::QueuedConnection);
            connect(e, &E::controlTargetsChanged, this, &M::onControlTargetsChanged, Qt::QueuedConnection);
        });
}

// The pointer can be replaced outside any begin and end pair here, because the row count comes
// from indices_ and not from the scene. The rebuild that follows then announces the new rows.
void SceneUnSurveyedControlTargetsModel::onNewSceneLoaded(boost::weak_ptr<TarnOperator> scenePtr, SceneState)
{
    scene_ = std::move(scenePtr);
    onControlTargetsChanged();
}

void SceneUnSurveyedControlTargetsModel::onSceneContentHasChanged()
{
    onNewSceneLoaded(scene_, SceneState());
}

void SceneUnSurveyedControlTargetsModel::onControlTargetsChanged()
{
    // The list is rebuilt by removing all rows and inserting the new ones. Row ranges include both
    // ends, so three rows are 0 to 2; with an empty list the last row would be -1, which is no
    // valid range, hence the guards here and before the insertion.
    if (!indices_.empty()) {
        beginRemoveRows(QModelIndex(), 0, static_cast<int>(indices_.size()) - 1);
        indices_.clear();
        endRemoveRows();
    }
    // The optional keeps two cases apart: no value when the scene could not be read, and an empty
    // vector when it has no un-surveyed targets. With isReal of true, false, false the result is
    // {1, 2}.
    const std::optional<std::vector<std::uint64_t>> unsurveyed =
        readScene(scene_, std::optional<std::vector<std::uint64_t>>(), [](TarnOperator& op, Scene&) {
            std::vector<std::uint64_t> found;
            const std::vector<ControlTarget>& targets = op.controlTargets.targets;
            for (std::size_t i = 0; i < targets.size(); ++i)
                if (!targets[i].isReal)
                    found.push_back(i);
            return std::optional(found);
        });
    if (unsurveyed) {
        if (!unsurveyed->empty()) {
            beginInsertRows(QModelIndex(), 0, static_cast<int>(unsurveyed->size()) - 1);
            indices_ = *unsurveyed;
            endInsertRows();
        }
        emit unSurveyedControlTargetDataChanged();
    }
    emit countChanged();
}

int SceneUnSurveyedControlTargetsModel::count() const
{
    return scene_.expired() ? 0 : static_cast<int>(indices_.size());
}

// Translates a row of this model into an index in the scene's full target list. With indices_ {1,
// 2}, row 0 gives 1, row 1 gives 2, and row 2 gives -1, as does a negative row.
int SceneUnSurveyedControlTargetsModel::getControlTargetIndex(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= indices_.size())
        return -1;
    return static_cast<int>(indices_[static_cast<std::size_t>(index)]);
}

QList<QObject*> SceneUnSurveyedControlTargetsModel::unSurveyedControlTargetData() const
{
    return readScene(scene_, QList<QObject*>(), [&](TarnOperator& op, Scene&) {
        QList<QObject*> data;
        // Targets may have been deleted since indices_ was built, until the queued signal rebuilds
        // it. Indices past the end are skipped, so the result can be shorter than indices_.
        for (std::uint64_t i : indices_)
            if (i < op.controlTargets.targets.size())
                data.push_back(handedToQml(new SceneControlTargetsModelData(op.controlTargets.targets[i])));
        return data;
    });
}

QStringList SceneUnSurveyedControlTargetsModel::unSurveyedControlTargetNames() const
{
    return readScene(scene_, QStringList(), [&](TarnOperator& op, Scene&) {
        QStringList names;
        for (std::uint64_t i : indices_)
            if (i < op.controlTargets.targets.size())
                names.push_back(nameOf(op.controlTargets.targets[i]));
        return names;
    });
}

int SceneUnSurveyedControlTargetsModel::rowCount(const QModelIndex& parent) const
{
    // A list: rows hang off the root only.
    if (parent.isValid())
        return 0;
    // Unlike count(), this does not ask whether the scene still exists: views need the number of
    // rows announced to them, which may change only between begin and end calls.
    return static_cast<int>(indices_.size());
}

QVariant SceneUnSurveyedControlTargetsModel::data(const QModelIndex& index, int role) const
{
    if (!rowValid(index, static_cast<int>(indices_.size())))
        return QVariant();
    const std::uint64_t targetIndex = indices_[static_cast<std::size_t>(index.row())];
    return readScene(scene_, QVariant(), [&](TarnOperator& op, Scene&) {
        // The row was valid for the cached list, but the target behind it may be gone by now, so
        // the live list needs its own check.
        if (targetIndex >= op.controlTargets.targets.size())
            return QVariant();
        // The sixth role gives the index in the full list, not the row, so that QML can address
        // the target itself.
        return targetRole(op.controlTargets.targets[targetIndex], role, static_cast<int>(targetIndex));
    });
}

QHash<int, QByteArray> SceneUnSurveyedControlTargetsModel::roleNames() const
{
    return {{kRole0, "unSurveyedControlTargetName"}, {kRole1, "unSurveyedControlTargetX"},
            {kRole2, "unSurveyedControlTargetY"},    {kRole3, "unSurveyedControlTargetZ"},
            {kRole4, "unSurveyedControlTargetPos"},  {kRole5, "unSurveyedControlTargetIndex"}};
}

// --- SceneControlTargetDistancesModel

SceneControlTargetDistancesModel::SceneControlTargetDistancesModel(QObject* parent) : QAbstractListModel(parent)
{
    // Corner and tag signals share one slot, since each of them can change which targets are
    // observed and with that which distances count as associated. The distances themselves stay as
    // they are, so that slot does not reset the rows.
    TargetsEngineLink::instance().whenEngineAvailable(
        this, "SceneControlTargetDistancesModel", [this](HvGeneralResources* e) {
            using E = HvGeneralResources;
            using M = SceneControlTargetDistancesModel;
            const auto queued = Qt::QueuedConnection;
            connect(e, &E::newSceneLoaded, this, &M::onNewSceneLoaded, queued);
            connect(e, &E::sceneContentHasChanged, this, &M::onSceneContentHasChanged, queued);
            connect(e, &E::controlTargetDistancesChanged, this, &M::onControlTargetDistancesChanged, queued);
            connect(e, &E::chessCornerControlTargetAssociationsChanged, this,
                    &M::onChessCornerControlTargetAssociationsChanged, queued);
            connect(e, &E::chessCornerControlTargetAssociationChanged, this,
                    &M::onChessCornerControlTargetAssociationsChanged, queued);
            connect(e, &E::aprilTag2DChanged, this, &M::onChessCornerControlTargetAssociationsChanged, queued);
            connect(e, &E::aprilTags2DForQuinceChanged, this, &M::onChessCornerControlTargetAssociationsChanged, queued);
            connect(e, &E::aprilTags2DForAllQuincesChanged, this, &M::onChessCornerControlTargetAssociationsChanged,
                    queued);
        });
}

void SceneControlTargetDistancesModel::onNewSceneLoaded(boost::weak_ptr<TarnOperator> scenePtr, SceneState)
{
    // Another scene has other rows: views are reset with the pointer.
    beginResetModel();
    scene_ = std::move(scenePtr);
    endResetModel();
    emit countChanged();
    emit controlTargetDistancesChanged();
    emit countChanged();
    emit numAssociatedChanged();
}

void SceneControlTargetDistancesModel::onSceneContentHasChanged()
{
    onNewSceneLoaded(scene_, SceneState());
}

void SceneControlTargetDistancesModel::onControlTargetDistancesChanged()
{
    beginResetModel();
    endResetModel();
    announceChanges();
}

void SceneControlTargetDistancesModel::onChessCornerControlTargetAssociationsChanged()
{
    announceChanges();
}

void SceneControlTargetDistancesModel::announceChanges()
{
    emit controlTargetDistancesChanged();
    emit countChanged();
    emit numAssociatedChanged();
}

// Returns a copy, so the caller can use it after the read has ended. A negative index, one past
// the end and an unreadable scene all give no value, which the three getters below turn into -1.
std::optional<ControlTargetDistance> SceneControlTargetDistancesModel::distanceAt(int index) const
{
    return readScene(scene_, std::optional<ControlTargetDistance>(), [&](TarnOperator& op, Scene&) {
        const std::vector<ControlTargetDistance>& distances = op.controlTargets.distances;
        if (index < 0 || static_cast<std::size_t>(index) >= distances.size())
            return std::optional<ControlTargetDistance>();
        return std::optional(distances[static_cast<std::size_t>(index)]);
    });
}

int SceneControlTargetDistancesModel::numAssociated() const
{
    return readScene(scene_, 0, [](TarnOperator& op, Scene& scene) {
        // Built once ahead of the count, because it visits the corners and tags of all key frames.
        // A distance counts only if both ends are observed: with {1, 2, 5} observed, the distances
        // 1-2, 2-3 and 5-1 give 2.
        const std::set<int> observed = observedTargets(scene);
        return static_cast<int>(std::count_if(
            op.controlTargets.distances.begin(), op.controlTargets.distances.end(),
            [&](const ControlTargetDistance& d) { return observed.count(d.first) && observed.count(d.second); }));
    });
}

int SceneControlTargetDistancesModel::count() const
{
    return readScene(scene_, 0, [](TarnOperator& op, Scene&) { return static_cast<int>(op.controlTargets.distances.size()); });
}

// The order of the two targets does not matter: a distance stored as (4, 7) is also found by (7,
// 4). If a pair is stored twice, the first entry wins; -1 means there is none.
int SceneControlTargetDistancesModel::findDistanceIndex(int index1, int index2) const
{
    return readScene(scene_, -1, [&](TarnOperator& op, Scene&) {
        const std::vector<ControlTargetDistance>& distances = op.controlTargets.distances;
        for (std::size_t i = 0; i < distances.size(); ++i) {
            const ControlTargetDistance& d = distances[i];
            if ((d.first == index1 && d.second == index2) || (d.first == index2 && d.second == index1))
                return static_cast<int>(i);
        }
        return -1;
    });
}

float SceneControlTargetDistancesModel::getDistance(int index) const
{
    const std::optional<ControlTargetDistance> d = distanceAt(index);
    return d ? d->distance : -1.0f;
}

int SceneControlTargetDistancesModel::getIndex1(int index) const
{
    const std::optional<ControlTargetDistance> d = distanceAt(index);
    return d ? d->first : -1;
}

int SceneControlTargetDistancesModel::getIndex2(int index) const
{
    const std::optional<ControlTargetDistance> d = distanceAt(index);
    return d ? d->second : -1;
}

int SceneControlTargetDistancesModel::rowCount(const QModelIndex& parent) const
{
    // A list: rows hang off the root only.
    if (parent.isValid())
        return 0;
    return count();
}

QVariant SceneControlTargetDistancesModel::data(const QModelIndex& index, int role) const
{
    return readScene(scene_, QVariant(), [&](TarnOperator& op, Scene& scene) {
        const std::vector<ControlTargetDistance>& distances = op.controlTargets.distances;
        if (!rowValid(index, static_cast<int>(distances.size())))
            return QVariant();
        const ControlTargetDistance& d = distances[static_cast<std::size_t>(index.row())];
        // A distance refers to its targets by index. If an index lies outside the target list the
        // name is empty, while the row keeps its two numbers and its length.
        const auto nameAt = [&](int target) {
            const bool valid = target >= 0 && static_cast<std::size_t>(target) < op.controlTargets.targets.size();
            return valid ? nameOf(op.controlTargets.targets[static_cast<std::size_t>(target)]) : QString();
        };
        switch (role) {
        case kRole0: return QVariant(d.first);
        case kRole1: return QVariant(d.second);
        case kRole2: return QVariant(nameAt(d.first));
        case kRole3: return QVariant(nameAt(d.second));
        case kRole4: return QVariant(d.distance);
        case kRole5: {
            // Collected only when this role is asked for, since it scans all key frames and data()
            // is called separately for each row and role.
            const std::set<int> observed = observedTargets(scene);
            return QVariant(observed.count(d.first) > 0 && observed.count(d.second) > 0);
        }
        default: return QVariant();
        }
    });
}

QHash<int, QByteArray> SceneControlTargetDistancesModel::roleNames() const
{
    return {{kRole0, "controlTargetDistanceID1"},   {kRole1, "controlTargetDistanceID2"},
            {kRole2, "controlTargetDistanceName1"}, {kRole3, "controlTargetDistanceName2"},
            {kRole4, "controlTargetDistanceDist"},  {kRole5, "controlTargetDistanceAssociated"}};
}

// --- ControlTargetMatchResultModel

ControlTargetMatchResultModel::ControlTargetMatchResultModel(QObject* parent) : QAbstractListModel(parent)
{
    TargetsEngineLink::instance().whenEngineAvailable(
        this, "ControlTargetMatchResultModel", [this](HvGeneralResources* e) {
            using E = HvGeneralResources;
            using M = ControlTargetMatchResultModel;
            // Kept because the match results are fetched by a call to the engine, while the other
            // models need only the scene.
            engine_ = e;
            connect(e, &E::newSceneLoaded, this, &M::onNewSceneLoaded, Qt::QueuedConnection);
            connect(e, &E::sceneContentHasChanged, this, &M::onSceneContentHasChanged, Qt::QueuedConnection);
            connect(e, &E::controlTargetMatchResultChanged, this, &M::onControlTargetMatchResultsChanged,
                    Qt::QueuedConnection);
        });
}

void ControlTargetMatchResultModel::onNewSceneLoaded(boost::weak_ptr<TarnOperator> scenePtr, SceneState)
{
    scene_ = std::move(scenePtr);
    beginResetModel();
    // Results name their key frame by position in the old scene's list, so they would point at the
    // wrong images in a new one. A content change ends up here too and empties the rows until the
    // engine reports new results.
    results_.clear();
    endResetModel();
    emit countChanged();
    emit projectedTargetPositionsScaledChanged();
}

void ControlTargetMatchResultModel::onSceneContentHasChanged()
{
    onNewSceneLoaded(scene_, SceneState());
}

void ControlTargetMatchResultModel::onControlTargetMatchResultsChanged()
{
    // The blocking call is finished before the reset begins, so views are not left in the middle
    // of a reset while the engine answers. If it yields the empty default, the old results are
    // replaced by none.
    std::vector<ControlTargetMatchResult> fetched =
        targets::callBlocking<std::vector<ControlTargetMatchResult>>(
            engine_.data(), "ControlTargetMatchResultModel::onControlTargetMatchResultsChanged", {},
            [](HvGeneralResources& e) {
                std::vector<ControlTargetMatchResult> copy;
                e.getControlTargetMatchResults(copy);
                return copy;
            });
    beginResetModel();
    results_ = std::move(fetched);
    endResetModel();
    emit countChanged();
    emit projectedTargetPositionsScaledChanged();
}

QVariantList ControlTargetMatchResultModel::projectedTargetPositionsScaled() const
{
    return readScene(scene_, QVariantList(), [&](TarnOperator&, Scene& scene) {
        // One list for each key frame, in scene order, even where nothing was projected, so that
        // QML can use the key frame index on the outer list. With three key frames and results for
        // 0 and 2, the middle list is empty.
        std::vector<QVariantList> perKeyFrame(scene.mQuinces.size());
        for (const ControlTargetMatchResult& r : results_) {
            // The cached results may be older than the scene's present list of key frames.
            if (r.kfIndex < 0 || static_cast<std::size_t>(r.kfIndex) >= perKeyFrame.size())
                continue;
            const CVD::ImageRef size = scene.mQuinces[static_cast<std::size_t>(r.kfIndex)]->mColor.size();
            // A key frame without a colour image has no size to divide by, so its results are left
            // out.
            if (size.x <= 0 || size.y <= 0)
                continue;
            // Pixels become fractions of the image, which fit any display size: U 320 in a width
            // of 640 gives 0.5, V 120 in a height of 480 gives 0.25. Nothing is clamped, so a
            // projection outside the image lies outside 0 to 1.
            perKeyFrame[static_cast<std::size_t>(r.kfIndex)].push_back(
                QVector2D(r.projectedU / static_cast<float>(size.x), r.projectedV / static_cast<float>(size.y)));
        }
        QVariantList all;
        // Wrapping each list in a QVariant keeps it as one nested element of the outer list.
        for (QVariantList& list : perKeyFrame)
            all.push_back(QVariant(list));
        return all;
    });
}

int ControlTargetMatchResultModel::rowCount(const QModelIndex& parent) const
{
    // A list: rows hang off the root only.
    if (parent.isValid())
        return 0;
    return count();
}

QVariant ControlTargetMatchResultModel::data(const QModelIndex&, int) const
{
    return QVariant();
}

QHash<int, QByteArray> ControlTargetMatchResultModel::roleNames() const
{
    return {{kRole0, "CTM_ctIndex"}, {kRole1, "CTM_kfIndex"}, {kRole2, "CTM_ccIndex"}, {kRole3, "CTM_score"},
            {kRole4, "CTM_position"}};
}
