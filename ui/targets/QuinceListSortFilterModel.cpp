/*
 * Filters and orders a list of key-frame strings by what the scene holds for each key frame. Every
 * property setter ignores an unchanged value and otherwise emits its signal, whose slots rebuild
 * the filtered rows through doSort(). The proxy then asks filterAcceptsRow() and lessThan(), which
 * use the source row as the key-frame number and take detection counts from the current mode's
 * manager, or the score from the scene.
 */
#include "ui/targets/QuinceListSortFilterModel.h"

#include <QStringListModel>

#include "tracking/engine/EngineRecords.h"
#include "ui/targets/SceneRead.h"
#include "ui/targets/TargetsEngineLink.h"

QuinceListSortFilterModel::QuinceListSortFilterModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    using M = QuinceListSortFilterModel;
    // Slots run in the order they were connected, so these four connections have to stay ahead of
    // the countChanged loop.
    connect(this, &M::chessCornerManagerChanged, this, &M::onChessCornerManagerChanged);
    connect(this, &M::aprilTagsManagerChanged, this, &M::onAprilTagsManagerChanged);
    connect(this, &M::modelChanged, this, &M::onModelChanged);
    connect(this, &M::sortModeChanged, this, &M::doSort);
    // Each change is filtered before the count is announced.
    for (auto changed : {&M::chessCornerManagerChanged, &M::aprilTagsManagerChanged, &M::modelChanged,
                         &M::sortModeChanged})
        connect(this, changed, this, &M::countChanged);
}

void QuinceListSortFilterModel::setChessCornerManager(SceneChessCornersManager* manager)
{
    if (chessCornerManager_ == manager)
        return;
    chessCornerManager_ = manager;
    emit chessCornerManagerChanged();
}

void QuinceListSortFilterModel::setAprilTagsManager(SceneAprilTags2DManager* manager)
{
    if (aprilTagsManager_ == manager)
        return;
    aprilTagsManager_ = manager;
    emit aprilTagsManagerChanged();
}

void QuinceListSortFilterModel::setModel(const QStringList& model)
{
    if (model_ == model)
        return;
    model_ = model;
    emit modelChanged();
}

void QuinceListSortFilterModel::setSortMode(int mode)
{
    if (sortMode_ == mode)
        return;
    sortMode_ = mode;
    emit sortModeChanged();
}

void QuinceListSortFilterModel::onChessCornerManagerChanged()
{
    if (!chessCornerManager_)
        return;
    // UniqueConnection keeps a single connection when a manager is set again after another one, so
    // one signal does not sort twice.
    connect(chessCornerManager_, &SceneChessCornersManager::numQuincesWithChessCornersChanged, this,
            &QuinceListSortFilterModel::doSort, Qt::UniqueConnection);
    doSort();
}

void QuinceListSortFilterModel::onAprilTagsManagerChanged()
{
    if (!aprilTagsManager_)
        return;
    connect(aprilTagsManager_, &SceneAprilTags2DManager::quinceAprilTagsModelsListChanged, this,
            &QuinceListSortFilterModel::doSort, Qt::UniqueConnection);
    doSort();
}

void QuinceListSortFilterModel::onModelChanged()
{
    QAbstractItemModel* previous = sourceModel();
    // The proxy is moved to the new source before the old one is released, so it is not left on a
    // deleted model. There is no previous source on the first call.
    setSourceModel(new QStringListModel(model_, this));
    if (previous != nullptr)
        previous->deleteLater();
    doSort();
}

// The counts and scores live outside the source model, where the proxy cannot notice a change, so
// invalidate() forces a new filtering. Until sort() has named a column, the proxy keeps source
// order and lessThan() is not used.
void QuinceListSortFilterModel::doSort()
{
    beginResetModel();
    invalidate();
    sort(0, Qt::AscendingOrder);
    endResetModel();
}

int QuinceListSortFilterModel::detectionsOf(int keyFrame) const
{
    if (sortMode_ == WithChessCorners && chessCornerManager_) {
        const QuinceChessCornersModel* m = chessCornerManager_->getQuinceChessCornersModel(keyFrame);
        return m != nullptr ? m->rowCount() : 0;
    }
    if (sortMode_ == WithAprilTags && aprilTagsManager_) {
        const QuinceAprilTagsModel* m = aprilTagsManager_->getQuinceAprilTagsModel(keyFrame);
        return m != nullptr ? m->rowCount() : 0;
    }
    // Also reached in a counting mode whose manager is unset or destroyed, as QPointer then reads
    // null.
    return -1;
}

// Without an engine or a live scene there is no score to judge by, and every key frame passes.
bool QuinceListSortFilterModel::appendable(int keyFrame) const
{
    HvGeneralResources* engine = TargetsEngineLink::instance().engine();
    if (engine == nullptr)
        return true;
    const boost::weak_ptr<TarnOperator> scene = engine->getOperatorForScene(QString());
    if (scene.expired())
        return true;
    return targets::readScene(scene, true, [&](TarnOperator&, Scene& s) {
        // The number is a row of the string list, whose length is set independently of the scene,
        // so it is checked before it indexes mQuinces.
        return keyFrame >= 0 && static_cast<std::size_t>(keyFrame) < s.mQuinces.size() &&
               isQuinceScoreAppendable(s.mQuinces[static_cast<std::size_t>(keyFrame)]->mScore.score);
    });
}

bool QuinceListSortFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    switch (sortMode_) {
    case AllKeyFrames: return true;
    case WithChessCorners:
    // Being above 0 rejects both a key frame without detections and the -1 of a missing manager.
    case WithAprilTags: return detectionsOf(sourceRow) > 0;
    case Appendable: return appendable(sourceRow);
    default: return false;
    }
}

// Counts 0, 4, 0, 1 for key frames 0 to 3 compare into the order 1, 3, 0, 2. Where counts are -1,
// only the key-frame number decides.
bool QuinceListSortFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const int a = detectionsOf(left.row());
    const int b = detectionsOf(right.row());
    // Key frames with detections first, each group in key-frame order.
    if (a >= 0 && b >= 0 && (a == 0) != (b == 0))
        return b == 0;
    return left.row() < right.row();
}
