/*
 * Copies chess corners and detected tags out of the scene into list models for QML. Engine signals
 * arrive at the managers' slots, which read the scene through readScene, turn pixel positions into
 * fractions and hand the resulting rows to one model per key frame. Entry i of a manager's models_
 * stands for scene.mQuinces[i], so a rebuild keeps both order and length in step. The association
 * counts bypass the models and read the scene again on each call. The scene-wide id list at the
 * end has no per-frame models: it rereads all its ids whenever one of its signals arrives.
 */
#include "ui/targets/KeyFrameTargetModels.h"

#include <QQmlEngine>

#include <optional>
#include <set>
#include <utility>

#include "core/Tlog.h"
#include "ui/targets/SceneRead.h"
#include "ui/targets/TargetsEngineLink.h"

using targets::readScene;

namespace {

// Guards the row lookups in data(): an invalid index, or a row past the end, must give an empty
// QVariant instead of reading outside the vector.
bool rowInList(const QModelIndex& index, std::size_t rows)
{
    return index.isValid() && index.row() >= 0 && static_cast<std::size_t>(index.row()) < rows;
}

// Takes a signed index because QML passes plain ints and -1 stands for no target. With size 3, the
// indexes 0 to 2 pass while -1 and 3 fail.
bool inList(int index, std::size_t size)
{
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

// Copies handed to QML belong to the JavaScript side.
QVariant copyForQml(QObject* object)
{
    // Callers pass a freshly allocated object and must neither keep nor delete the pointer
    // afterwards, since the QML garbage collector may destroy it once no script refers to it.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::JavaScriptOwnership);
    return QVariant::fromValue(object);
}

// Model objects stay the manager's: QML must not delete them.
template <typename Model>
Model* ownedModel()
{
    Model* model = new Model();
    // The model has no parent, and QML would otherwise take ownership of a parentless object
    // returned from an invokable method. The manager's destructor would then delete it a second
    // time.
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    return model;
}

// Models dropped from a list go once the event loop is back: QML may still
// be reading them for the list it is about to replace.
template <typename Model>
void resizeModelList(std::vector<Model*>& models, std::size_t size)
{
    // Shrinking drops models from the back, so the remaining ones keep their index and their
    // address, and QML pointers to them stay valid across a rebuild. Popped models are no longer
    // in the vector, so the manager's destructor doesn't touch them.
    while (models.size() > size) {
        models.back()->deleteLater();
        models.pop_back();
    }
    while (models.size() < size)
        models.push_back(ownedModel<Model>());
}

// The range check comes first, so an index of -1 or one past the end of the target list counts as
// not surveyed and never reaches the element access.
bool targetIsSurveyed(const TarnOperator& op, int targetIndex)
{
    return inList(targetIndex, op.controlTargets.targets.size()) &&
           op.controlTargets.targets[static_cast<std::size_t>(targetIndex)].isReal;
}

// Turns a pixel position into a fraction of the image: (960, 270) in a 1920 by 1080 image becomes
// (0.5, 0.25). Results aren't clamped, so a point outside the image gives a value below 0 or above
// 1. An image without a size gives (0, 0), which avoids dividing by zero.
QVector2D fractionOf(float x, float y, CVD::ImageRef size)
{
    if (size.x <= 0 || size.y <= 0)
        return QVector2D(0.0f, 0.0f);
    return QVector2D(x / static_cast<float>(size.x), y / static_cast<float>(size.y));
}

// Corners are pixels of the key frame's colour image.
std::vector<ChessCornersModelData::Values> cornerRows(const Quince& quince)
{
    // Rows keep the order of mChessCorners and none is skipped, so a row number is also the
    // corner's index in the key frame. getChessCorner takes that same number.
    std::vector<ChessCornersModelData::Values> rows;
    rows.reserve(quince.mChessCorners.size());
    for (const ChessCorner& c : quince.mChessCorners) {
        ChessCornersModelData::Values v;
        v.position = QVector2D(c.x, c.y);
        v.positionScaled = fractionOf(c.x, c.y, quince.mColor.size());
        v.score = c.score;
        v.isBad = c.mark != 0;
        v.isUser = c.manual != 0;
        // cornerIndex is the number numUniqueAssociations looks up in the control target list, and
        // it reaches QML as targetIndex.
        v.targetAssociation = c.cornerIndex;
        rows.push_back(v);
    }
    return rows;
}

// A tag's points are pixels of the image its detector ran on; without a
// stored size, the key frame's colour image.
AprilTag2DDetection scaledTag(const AprilTag2DDetection& tag, const Quince& quince)
{
    // Both dimensions must be positive for the stored size to count; otherwise the colour image's
    // size replaces both, never just one of them.
    const CVD::ImageRef size = tag.imageSize.x > 0 && tag.imageSize.y > 0 ? tag.imageSize : quince.mColor.size();
    // The scene's detection stays in pixels because the scaling works on a copy. The copy keeps
    // its imageSize, so scaling it a second time would divide the points again.
    AprilTag2DDetection scaled = tag;
    const auto scale = [&](TooN::Vector<3, float>& p) {
        const QVector2D f = fractionOf(p[0], p[1], size);
        p[0] = f.x();
        p[1] = f.y();
    };
    scale(scaled.center);
    for (auto& corner : scaled.corners)
        scale(corner);
    return scaled;
}

std::map<int, AprilTag2DDetection> scaledTags(const Quince& quince)
{
    // The map keeps the scene's tag ids as keys, and its ascending order becomes the row order in
    // setAprilTags.
    std::map<int, AprilTag2DDetection> tags;
    for (const auto& entry : quince.mAprilTags2D)
        tags.emplace(entry.first, scaledTag(entry.second, quince));
    return tags;
}

// The list's data pointer is the address of the manager's models_ vector, passed as void*. Model
// must therefore be the exact element type of that vector, or the cast reads it as something else.
// The size is read at call time, so it follows later rebuilds.
template <typename Model>
int modelCount(QQmlListProperty<Model>* list)
{
    return static_cast<int>(static_cast<std::vector<Model*>*>(list->data)->size());
}

// An index outside the vector gives a null pointer, which QML sees as null.
template <typename Model>
Model* modelAt(QQmlListProperty<Model>* list, int index)
{
    const auto& models = *static_cast<std::vector<Model*>*>(list->data);
    return inList(index, models.size()) ? models[static_cast<std::size_t>(index)] : nullptr;
}

} // namespace

// --- QuinceChessCornersModel

void QuinceChessCornersModel::setCorners(std::vector<ChessCornersModelData::Values> rows)
{
    // The reset brackets the swap of the rows, so views discard what they know and read everything
    // again, including a changed row count.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int QuinceChessCornersModel::rowCount(const QModelIndex& parent) const
{
    // A list: rows hang off the root only.
    if (parent.isValid())
        return 0;
    return static_cast<int>(rows_.size());
}

// The role numbers here must match those in roleNames. Unknown roles and rows out of range give an
// empty QVariant.
QVariant QuinceChessCornersModel::data(const QModelIndex& index, int role) const
{
    if (!rowInList(index, rows_.size()))
        return QVariant();
    const ChessCornersModelData::Values& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    // The role called position carries the fraction, not the pixels. The pixel position is
    // reachable through the object of the data role.
    case 258: return row.positionScaled;
    case 259: return row.targetAssociation;
    case 260: return row.isUser;
    case 261: return row.isBad;
    // Each read of this role allocates a new object holding a snapshot of the row, so two reads
    // give two different objects and neither follows later changes.
    case 262: return copyForQml(new ChessCornersModelData(row));
    default: return QVariant();
    }
}

// Custom roles start at Qt::UserRole, which is 256, so 258 is UserRole + 2. Delegates use these
// names, so renaming one breaks the QML that reads it.
QHash<int, QByteArray> QuinceChessCornersModel::roleNames() const
{
    return {{258, "position"}, {259, "targetIndex"}, {260, "isUser"}, {261, "isBad"}, {262, "data"}};
}

// --- SceneChessCornersManager

SceneChessCornersManager::SceneChessCornersManager(QObject* parent) : QObject(parent)
{
    TargetsEngineLink::instance().whenEngineAvailable(this, "SceneChessCornersManager", [this](HvGeneralResources* e) {
        using E = HvGeneralResources;
        using M = SceneChessCornersManager;
        // Queued delivery runs the slots later, from the event loop of the manager's thread,
        // rather than inside the engine's emit. The argument types must be known to Qt's meta-type
        // system for that. The scene may have changed by then, so the slots read it afresh and
        // check the indexes they receive.
        const auto queued = Qt::QueuedConnection;
        connect(e, &E::newSceneLoaded, this, &M::onNewSceneLoaded, queued);
        connect(e, &E::sceneContentHasChanged, this, &M::onSceneContentHasChanged, queued);
        connect(e, &E::chessCornersForQuinceChanged, this, &M::onChessCornersForQuinceChanged, queued);
        connect(e, &E::chessCornersForAllQuincesChanged, this, &M::onAllChessCornersChanged, queued);
        connect(e, &E::chessCornerControlTargetAssociationChanged, this,
                &M::onChessCornerControlTargetAssociationChanged, queued);
        connect(e, &E::chessCornerControlTargetAssociationsChanged, this,
                &M::onChessCornerControlTargetAssociationsChanged, queued);
    });
}

// The models have no QObject parent, so nothing else would delete them.
SceneChessCornersManager::~SceneChessCornersManager()
{
    for (QuinceChessCornersModel* model : models_)
        delete model;
}

void SceneChessCornersManager::rebuildModels()
{
    // The rows are copied out while the scene is readable. Without a scene the fallback is an
    // empty list, which makes the resize below drop all models.
    const std::vector<std::vector<ChessCornersModelData::Values>> all =
        readScene(scene_, std::vector<std::vector<ChessCornersModelData::Values>>(), [](TarnOperator&, Scene& scene) {
            std::vector<std::vector<ChessCornersModelData::Values>> rows;
            for (const Quince* q : scene.mQuinces)
                rows.push_back(cornerRows(*q));
            return rows;
        });
    // The models are filled after the lock is released: their reset signals
    // run QML code, which may read the scene again.
    resizeModelList(models_, all.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        models_[i]->setCorners(all[i]);
}

// Stores a weak pointer, so the manager doesn't keep a closed scene alive. The models are rebuilt
// before the signals go out, so QML handlers that react to them find the new lists.
void SceneChessCornersManager::onNewSceneLoaded(boost::weak_ptr<TarnOperator> scenePtr, SceneState)
{
    scene_ = std::move(scenePtr);
    rebuildModels();
    emit quinceChessCornersModelsListChanged();
    emit associationsChanged();
}

void SceneChessCornersManager::onSceneContentHasChanged()
{
    // scene_ is copied into the by-value parameter before it is moved back, so it survives the
    // round trip. The state argument isn't read, so a default one will do.
    onNewSceneLoaded(scene_, SceneState());
}

void SceneChessCornersManager::onAllChessCornersChanged()
{
    rebuildModels();
    emit quinceChessCornersModelsListChanged();
    emit numQuincesWithChessCornersChanged();
    emit associationsChanged();
}

void SceneChessCornersManager::onChessCornerControlTargetAssociationsChanged()
{
    onAllChessCornersChanged();
}

// Refreshes one key frame without replacing the list of models, which is why the list signal isn't
// emitted here.
void SceneChessCornersManager::onChessCornersForQuinceChanged(size_t quince)
{
    // An empty optional means no scene or no such key frame and leaves the model as it is. An
    // empty vector means a key frame without corners and clears its model.
    const std::optional<std::vector<ChessCornersModelData::Values>> rows = readScene(
        scene_, std::optional<std::vector<ChessCornersModelData::Values>>(), [&](TarnOperator&, Scene& scene) {
            if (quince >= scene.mQuinces.size())
                return std::optional<std::vector<ChessCornersModelData::Values>>();
            return std::optional(cornerRows(*scene.mQuinces[quince]));
        });
    // The scene can be ahead of the models. With four key frames and three models, index 3 passes
    // the check inside the read but fails here, and that frame gets its model at the next rebuild.
    if (rows && quince < models_.size())
        models_[quince]->setCorners(*rows);
    emit associationsChanged();
    emit numQuincesWithChessCornersChanged();
}

// The corner range is ignored: the whole key frame is read again, since setCorners replaces all
// rows at once.
void SceneChessCornersManager::onChessCornerControlTargetAssociationChanged(uint kfIndex, uint, uint)
{
    onChessCornersForQuinceChanged(kfIndex);
}

QuinceChessCornersModel* SceneChessCornersManager::getQuinceChessCornersModel(int quinceIndex) const
{
    return inList(quinceIndex, models_.size()) ? models_[static_cast<std::size_t>(quinceIndex)] : nullptr;
}

// Hands QML a view of models_ itself, not a copy. With just a count and an element function, QML
// can read the list but not append to it or clear it.
QQmlListProperty<QuinceChessCornersModel> SceneChessCornersManager::quinceChessCornersModelLists()
{
    return QQmlListProperty<QuinceChessCornersModel>(this, &models_, &modelCount<QuinceChessCornersModel>,
                                                     &modelAt<QuinceChessCornersModel>);
}

// Reads the model's rows rather than the scene, so the result matches what the views show, even
// when the scene has already moved on.
QVariant SceneChessCornersManager::getChessCorner(int quince, int index) const
{
    if (!inList(quince, models_.size()))
        return QVariant();
    const auto& rows = models_[static_cast<std::size_t>(quince)]->rows();
    if (!inList(index, rows.size()))
        return QVariant();
    return copyForQml(new ChessCornersModelData(rows[static_cast<std::size_t>(index)]));
}

// Counts distinct pairs over the whole scene, so a point seen in several key frames counts once.
// If target 3 is surveyed, the pairs (3, 0), (3, 0) and (3, 1) give 2. Without a scene the result
// is -1, which differs from 0 for a scene without associations.
int SceneChessCornersManager::numUniqueAssociations() const
{
    return readScene(scene_, -1, [](TarnOperator& op, Scene& scene) {
        std::set<std::pair<int, int>> associations;
        for (const Quince* q : scene.mQuinces)
            for (const ChessCorner& c : q->mChessCorners)
                if (c.cornerIndex >= 0 && targetIsSurveyed(op, c.cornerIndex))
                    associations.emplace(c.cornerIndex, c.targetId);
        return static_cast<int>(associations.size());
    });
}

int SceneChessCornersManager::numQuincesWithChessCorners() const
{
    return readScene(scene_, 0, [](TarnOperator&, Scene& scene) {
        int count = 0;
        for (const Quince* q : scene.mQuinces)
            count += q->mChessCorners.empty() ? 0 : 1;
        return count;
    });
}

// --- QuinceAprilTagsModel

void QuinceAprilTagsModel::setAprilTags(const std::map<int, AprilTag2DDetection>& tags)
{
    beginResetModel();
    rows_.clear();
    rowByTag_.clear();
    rows_.reserve(tags.size());
    for (const auto& entry : tags) {
        // The size before the push is the row the tag is about to get. Tags 4 and 9 land in rows 0
        // and 1, so rowByTag_[9] is 1. Both containers must be refilled together, or rowOf would
        // point at the wrong detection.
        rowByTag_[entry.first] = static_cast<int>(rows_.size());
        rows_.push_back(entry.second);
    }
    endResetModel();
}

// Overwrites in place, so the row count and the id lookup stay valid and no reset is needed. Views
// keep their delegates and scroll position.
bool QuinceAprilTagsModel::replaceAprilTag(const AprilTag2DDetection& tag)
{
    const int row = rowOf(tag.tagID);
    if (row < 0)
        return false;
    rows_[static_cast<std::size_t>(row)] = tag;
    const QModelIndex changed = index(row);
    // Without a list of roles, dataChanged tells views that all roles of the row may have changed.
    emit dataChanged(changed, changed);
    return true;
}

int QuinceAprilTagsModel::rowOf(int tagId) const
{
    const auto found = rowByTag_.find(tagId);
    return found == rowByTag_.end() ? -1 : found->second;
}

int QuinceAprilTagsModel::rowCount(const QModelIndex& parent) const
{
    // A list: rows hang off the root only.
    if (parent.isValid())
        return 0;
    return static_cast<int>(rows_.size());
}

QVariant QuinceAprilTagsModel::data(const QModelIndex& index, int role) const
{
    if (!rowInList(index, rows_.size()))
        return QVariant();
    const AprilTag2DDetection& tag = rows_[static_cast<std::size_t>(index.row())];
    // The scaled points have three components; the third is dropped, as QML draws in the image
    // plane.
    const auto point = [](const TooN::Vector<3, float>& p) { return QVariant(QVector2D(p[0], p[1])); };
    switch (role) {
    case 258: return point(tag.center);
    // Corners 0 to 3 map to cornerA to cornerD in the detection's own order, the same mapping as
    // in AprilTag2DModelData. Change both together.
    case 259: return point(tag.corners[0]);
    case 260: return point(tag.corners[1]);
    case 261: return point(tag.corners[2]);
    case 262: return point(tag.corners[3]);
    case 263: return tag.tagID;
    case 264: return tag.targetIndex;
    case 265: return tag.isActive;
    case 266: return copyForQml(new AprilTag2DModelData(tag));
    default: return QVariant();
    }
}

QHash<int, QByteArray> QuinceAprilTagsModel::roleNames() const
{
    return {{258, "position"}, {259, "cornerA"},     {260, "cornerB"},  {261, "cornerC"}, {262, "cornerD"},
            {263, "tagID"},    {264, "targetIndex"}, {265, "isActive"}, {266, "data"}};
}

// --- SceneAprilTags2DManager

SceneAprilTags2DManager::SceneAprilTags2DManager(QObject* parent) : QObject(parent)
{
    TargetsEngineLink::instance().whenEngineAvailable(this, "SceneAprilTags2DManager", [this](HvGeneralResources* e) {
        using E = HvGeneralResources;
        using M = SceneAprilTags2DManager;
        // As with the chess corners, queued slots run after the engine's emit has returned, so
        // they must cope with a tag or key frame that no longer exists.
        const auto queued = Qt::QueuedConnection;
        connect(e, &E::newSceneLoaded, this, &M::onNewSceneLoaded, queued);
        connect(e, &E::sceneContentHasChanged, this, &M::onSceneContentHasChanged, queued);
        connect(e, &E::aprilTag2DChanged, this, &M::onAprilTagChanged, queued);
        connect(e, &E::aprilTags2DForQuinceChanged, this, &M::onAprilTagsForQuinceChanged, queued);
        connect(e, &E::aprilTags2DForAllQuincesChanged, this, &M::onAllAprilTagsChanged, queued);
    });
}

SceneAprilTags2DManager::~SceneAprilTags2DManager()
{
    for (QuinceAprilTagsModel* model : models_)
        delete model;
}

// Works like the chess corner rebuild: copy during the read, then fill the models afterwards,
// because their reset signals can run QML that reads the scene.
void SceneAprilTags2DManager::rebuildModels()
{
    const std::vector<std::map<int, AprilTag2DDetection>> all =
        readScene(scene_, std::vector<std::map<int, AprilTag2DDetection>>(), [](TarnOperator&, Scene& scene) {
            std::vector<std::map<int, AprilTag2DDetection>> tags;
            for (const Quince* q : scene.mQuinces)
                tags.push_back(scaledTags(*q));
            return tags;
        });
    resizeModelList(models_, all.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        models_[i]->setAprilTags(all[i]);
}

void SceneAprilTags2DManager::onNewSceneLoaded(boost::weak_ptr<TarnOperator> scenePtr, SceneState)
{
    scene_ = std::move(scenePtr);
    onAllAprilTagsChanged();
}

void SceneAprilTags2DManager::onSceneContentHasChanged()
{
    onNewSceneLoaded(scene_, SceneState());
}

void SceneAprilTags2DManager::onAllAprilTagsChanged()
{
    rebuildModels();
    emit quinceAprilTagsModelsListChanged();
    emit associationsChanged();
}

// Replaces all tags of one key frame, including added and removed ones, by resetting that frame's
// model alone. The other models stay untouched.
void SceneAprilTags2DManager::onAprilTagsForQuinceChanged(size_t quince)
{
    const std::optional<std::map<int, AprilTag2DDetection>> tags = readScene(
        scene_, std::optional<std::map<int, AprilTag2DDetection>>(), [&](TarnOperator&, Scene& scene) {
            if (quince >= scene.mQuinces.size())
                return std::optional<std::map<int, AprilTag2DDetection>>();
            return std::optional(scaledTags(*scene.mQuinces[quince]));
        });
    if (tags && quince < models_.size())
        models_[quince]->setAprilTags(*tags);
    emit associationsChanged();
}

void SceneAprilTags2DManager::onAprilTagChanged(size_t quince, int tagId)
{
    // The same scaling as a rebuild: a changed tag must not move on screen.
    const std::optional<AprilTag2DDetection> tag =
        readScene(scene_, std::optional<AprilTag2DDetection>(), [&](TarnOperator&, Scene& scene) {
            if (quince >= scene.mQuinces.size())
                return std::optional<AprilTag2DDetection>();
            const Quince& q = *scene.mQuinces[quince];
            const auto found = q.mAprilTags2D.find(tagId);
            if (found == q.mAprilTags2D.end())
                return std::optional<AprilTag2DDetection>();
            return std::optional(scaledTag(found->second, q));
        });
    // The model finds the row by the detection's own tagID, whereas its lookup was filled from the
    // scene map's keys, so this relies on the two being equal.
    if (tag && quince < models_.size())
        models_[quince]->replaceAprilTag(*tag);
    emit associationsChanged();
}

QuinceAprilTagsModel* SceneAprilTags2DManager::getQuinceAprilTagsModel(int quinceIndex) const
{
    return inList(quinceIndex, models_.size()) ? models_[static_cast<std::size_t>(quinceIndex)] : nullptr;
}

QQmlListProperty<QuinceAprilTagsModel> SceneAprilTags2DManager::quinceAprilTagsModelLists()
{
    return QQmlListProperty<QuinceAprilTagsModel>(this, &models_, &modelCount<QuinceAprilTagsModel>,
                                                  &modelAt<QuinceAprilTagsModel>);
}

// The second argument is a tag id, not a row, unlike the index of getChessCorner. An id the key
// frame's model doesn't hold gives an empty QVariant.
QVariant SceneAprilTags2DManager::getAprilTag2D(int quince, int tagID) const
{
    if (!inList(quince, models_.size()))
        return QVariant();
    const QuinceAprilTagsModel& model = *models_[static_cast<std::size_t>(quince)];
    const int row = model.rowOf(tagID);
    if (row < 0)
        return QVariant();
    return copyForQml(new AprilTag2DModelData(model.rows()[static_cast<std::size_t>(row)]));
}

// Counts one per key frame and tag and accepts any target index from 0 up, surveyed or not. Tag 7
// active with target 2 in three key frames adds 3 here, but at most 1 to
// numUniqueActiveAssociations.
int SceneAprilTags2DManager::numActiveAssociations() const
{
    return readScene(scene_, 0, [](TarnOperator&, Scene& scene) {
        int count = 0;
        for (const Quince* q : scene.mQuinces)
            for (const auto& entry : q->mAprilTags2D)
                count += entry.second.isActive && entry.second.targetIndex >= 0 ? 1 : 0;
        return count;
    });
}

// Collects tag ids rather than target indexes, and requires an existing target with isReal set, so
// this number can be lower than the number of distinct tags in use.
int SceneAprilTags2DManager::numUniqueActiveAssociations() const
{
    return readScene(scene_, 0, [](TarnOperator& op, Scene& scene) {
        std::set<int> ids;
        for (const Quince* q : scene.mQuinces)
            for (const auto& entry : q->mAprilTags2D)
                if (entry.second.isActive && targetIsSurveyed(op, entry.second.targetIndex))
                    ids.insert(entry.first);
        return static_cast<int>(ids.size());
    });
}

// --- SceneAprilTags2DModel

SceneAprilTags2DModel::SceneAprilTags2DModel(QObject* parent) : QAbstractListModel(parent)
{
    TargetsEngineLink::instance().whenEngineAvailable(this, "SceneAprilTags2DModel", [this](HvGeneralResources* e) {
        using E = HvGeneralResources;
        using M = SceneAprilTags2DModel;
        // These connections use Qt's default type: the slot runs directly inside the emit when the
        // signal comes from this object's thread, and is queued otherwise.
        connect(e, &E::newSceneLoaded, this, &M::onNewSceneLoaded);
        connect(e, &E::sceneContentHasChanged, this, &M::onSceneContentHasChanged);
        connect(e, &E::aprilTagDetectionFinished, this, &M::onPostCaptureATsDetected);
    });
}

void SceneAprilTags2DModel::onNewSceneLoaded(boost::weak_ptr<TarnOperator> scenePtr, SceneState)
{
    scene_ = std::move(scenePtr);
    onPostCaptureATsDetected();
}

void SceneAprilTags2DModel::onSceneContentHasChanged()
{
    onNewSceneLoaded(scene_, SceneState());
}

// Rebuilds the list from two sources per key frame. With ids 3 and 7 in mAprilTags2D and 7 and 9
// in mScanningAprilTags, the set yields 3, 7, 9: sorted and without duplicates.
void SceneAprilTags2DModel::onPostCaptureATsDetected()
{
    // The optional keeps a missing scene apart from a scene without tags. Both empty the list, but
    // only the missing scene is logged.
    const std::optional<std::set<int>> ids =
        readScene(scene_, std::optional<std::set<int>>(), [](TarnOperator&, Scene& scene) {
            std::set<int> found;
            for (const Quince* q : scene.mQuinces) {
                for (const auto& entry : q->mAprilTags2D)
                    found.insert(entry.first);
                for (const auto& entry : q->mScanningAprilTags)
                    found.insert(entry.first);
            }
            return std::optional(found);
        });
    // The list changes as a whole: a reset keeps views from reading rows
    // that are gone.
    beginResetModel();
    ids_.clear();
    if (ids)
        ids_.assign(ids->begin(), ids->end());
    endResetModel();
    if (!ids)
        Tlog::line() << "SceneAprilTags2DModel::onPostCaptureATsDetected: no scene!" << std::endl;
    // Emitted after the reset has ended, so a handler reading count gets the new value. It is sent
    // even when the number is unchanged.
    emit countChanged();
}

int SceneAprilTags2DModel::rowCount(const QModelIndex& parent) const
{
    // A list: rows hang off the root only.
    if (parent.isValid())
        return 0;
    return count();
}

QVariant SceneAprilTags2DModel::data(const QModelIndex& index, int role) const
{
    // Every role of the list's own gives the id; Qt's other roles (size
    // hints, fonts, ...) none.
    if (role < Qt::UserRole && role != Qt::DisplayRole)
        return QVariant();
    return rowInList(index, ids_.size()) ? QVariant(ids_[static_cast<std::size_t>(index.row())]) : QVariant();
}

QHash<int, QByteArray> SceneAprilTags2DModel::roleNames() const
{
    // data() doesn't tell custom roles apart, so this name is what makes the id reachable from a
    // delegate.
    return {{257, "tagID"}};
}
