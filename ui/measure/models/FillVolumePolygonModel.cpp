/*
 * Keeps the ordered outline points and turns clicks and drags from the scene view into row
 * changes. A sampled position becomes a new point only if the outline does not cross itself with
 * it. A drag arrives as temporary positions, which are shown untested, followed by a final one,
 * which is tested and undone if it crosses. The crossing test and all plane work are delegated to
 * the scene view; without one, edits are accepted untested and the plane calls do nothing.
 */
#include "ui/measure/models/FillVolumePolygonModel.h"

#include <algorithm>

#include "core/Tlog.h"

namespace {

constexpr int kFillVolumePointPurpose = HvSceneViewItem::FillVolumePoint;

QVector3D toQVector(const Vector3f& p)
{
    return QVector3D(p.x(), p.y(), p.z());
}

} // namespace

FillVolumePolygonModel::FillVolumePolygonModel(QObject* parent) : QAbstractListModel(parent)
{
    connect(this, &FillVolumePolygonModel::sceneVIChanged, this, &FillVolumePolygonModel::onSceneVIChanged);
}

void FillVolumePolygonModel::setSceneVI(HvSceneViewItem* item)
{
    if (sceneVI_ == item)
        return;
    sceneVI_ = item;
    emit sceneVIChanged();
}

void FillVolumePolygonModel::onSceneVIChanged()
{
    if (!sceneVI_)
        return;
    // Queued delivery runs the slots later from the event loop, when the outline may have changed
    // since the signal was sent, so the slots taking an index check its range. The unique flag
    // prevents double delivery if the same view is set again.
    const auto type = static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection);
    connect(sceneVI_, &HvSceneViewItem::haveSamplePosition, this, &FillVolumePolygonModel::onSamplePosition, type);
    connect(sceneVI_, &HvSceneViewItem::setFillVolumePointTemp, this, &FillVolumePolygonModel::setFillVolumePointTemp,
            type);
    connect(sceneVI_, &HvSceneViewItem::setFillVolumePointFinal, this,
            &FillVolumePolygonModel::setFillVolumePointFinal, type);
}

void FillVolumePolygonModel::onSamplePosition(Vector3 pointInSceneCoords, Aff3d, QPointF, int, int,
                                              int currentSceneInteractionPurpose, bool)
{
    // The view reports sampled positions for several purposes through this one signal, so those
    // meant for other tools are ignored.
    if (currentSceneInteractionPurpose == kFillVolumePointPurpose)
        addNewPoint(QVector3D(static_cast<float>(pointInSceneCoords.x()), static_cast<float>(pointInSceneCoords.y()),
                              static_cast<float>(pointInSceneCoords.z())));
}

int FillVolumePolygonModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : points_.size();
}

QVariant FillVolumePolygonModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    if (row < 0 || row >= points_.size())
        return QVariant();
    switch (role) {
    case CurrentPointRole:
    case InitialPointRole:
        return points_[row];
    case PreviousPointRole:
        // Each row draws the edge from its previous point. For points A, B, C, row 0 gets C once
        // the outline is completed, which closes it; while it is open, row 0 gets A itself, an
        // edge of no length.
        return row > 0 ? points_[row - 1] : (completed_ ? points_.back() : points_[0]);
    case IsStartPointRole:
        return row == 0;
    case IsCompleteRole:
        return completed_;
    case AboutToBeCompletedRole:
        return aboutToBeCompleted_;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> FillVolumePolygonModel::roleNames() const
{
    return {{CurrentPointRole, "currentPoint"},   {PreviousPointRole, "previousPoint"},
            {InitialPointRole, "initialPoint"},   {IsStartPointRole, "isStartPoint"},
            {IsCompleteRole, "isComplete"},       {AboutToBeCompletedRole, "aboutToBeCompleted"}};
}

bool FillVolumePolygonModel::crossesWith(int index, const QVector3D& position) const
{
    if (!sceneVI_)
        return false;
    // The position is tried in a copy, so points_ stays unchanged whatever the answer. The index
    // must already be in range; setPoint checks it first.
    QVector<QVector3D> outline = points_;
    outline[index] = position;
    return sceneVI_->fillVolumeCheckSelfIntersection(outline, index);
}

void FillVolumePolygonModel::announceAllRows(const QVector<int>& roles)
{
    // With no points the last row would be -1, which gives no valid index to announce.
    if (!points_.isEmpty())
        emit dataChanged(index(0), index(points_.size() - 1), roles);
}

void FillVolumePolygonModel::clearPoints()
{
    beginResetModel();
    points_.clear();
    dragging_.clear();
    completed_ = false;
    endResetModel();
    emit numberOfPointsChanged();
    // canBeCompleted depends on the number of points as well as on the completed flag, so its
    // signal is needed here too.
    emit completionChanged();
}

void FillVolumePolygonModel::addNewPoint(QVector3D position)
{
    const int row = points_.size();
    // The point is appended only for the test and taken off again before beginInsertRows, since
    // views must still see the old row count when an insertion is announced. A crossing point is
    // dropped without any signal.
    points_.append(position);
    const bool crosses = sceneVI_ && sceneVI_->fillVolumeCheckSelfIntersection(points_, row);
    points_.removeLast();
    if (crosses)
        return;
    beginInsertRows(QModelIndex(), row, row);
    points_.append(position);
    // dragging_ has one entry per point, and setIsDragging checks its index against this list.
    dragging_.push_back(false);
    endInsertRows();
    emit numberOfPointsChanged();
    // The third point makes canBeCompleted true.
    emit completionChanged();
}

bool FillVolumePolygonModel::setPoint(int index, QVector3D position, bool checkIntersection)
{
    Tlog::verboseLine() << "FillVolumePolygonModel set Point: " << position.x() << ", " << position.y() << ", "
                        << position.z() << std::endl;
    if (index < 0 || index >= points_.size())
        return false;
    // The outline is tested with the new position in place: testing the list
    // as it stands would pass a final position that was never tested.
    if (checkIntersection && crossesWith(index, position))
        return false;
    points_[index] = position;
    // Moving one point also changes the previous point of the following row, or of row 0 when the
    // last point of a completed outline moves, so all rows are announced.
    announceAllRows({CurrentPointRole, PreviousPointRole, IsCompleteRole});
    return true;
}

void FillVolumePolygonModel::setFillVolumePointTemp(int index, Vector3f position)
{
    if (index < 0 || index >= points_.size())
        return;
    // Only the first temporary position of a drag saves the point. Dragging from 0 through 1 and 2
    // keeps 0 as the value to return to.
    if (!editInProgress_) {
        savedPoint_ = points_[index];
        editInProgress_ = true;
    }
    // The crossing test is left out so that the point can follow the cursor through crossing
    // positions; the final position decides.
    setPoint(index, toQVector(position), false);
}

void FillVolumePolygonModel::setFillVolumePointFinal(int index, Vector3f position)
{
    editInProgress_ = false;
    // A refused final position puts back the point saved at the start of the drag, untested
    // because it was already part of the outline. An index out of range is refused by both calls.
    if (!setPoint(index, toQVector(position), true))
        setPoint(index, savedPoint_, false);
}

void FillVolumePolygonModel::setIsDragging(int index, bool isDragging)
{
    if (index < 0 || index >= static_cast<int>(dragging_.size()))
        return;
    dragging_[static_cast<std::size_t>(index)] = isDragging;
    emit isDraggingChanged();
}

void FillVolumePolygonModel::setIsCompleted(bool isCompleted)
{
    completed_ = isCompleted;
    // Completing ends the hint that the outline is about to close.
    if (isCompleted)
        aboutToBeCompleted_ = false;
    // PreviousPointRole is included because row 0 switches between its own point and the last one
    // with this flag.
    announceAllRows({PreviousPointRole, IsCompleteRole, AboutToBeCompletedRole});
    emit completionChanged();
}

void FillVolumePolygonModel::setAboutToBeCompleted(bool aboutToBeCompleted)
{
    aboutToBeCompleted_ = aboutToBeCompleted;
    announceAllRows({AboutToBeCompletedRole});
    emit completionChanged();
}

QVector3D FillVolumePolygonModel::getPoint(int index) const
{
    return index >= 0 && index < points_.size() ? points_[index] : QVector3D();
}

bool FillVolumePolygonModel::getIsDragging() const
{
    // True while at least one point is dragged; an empty outline gives false.
    return std::any_of(dragging_.begin(), dragging_.end(), [](bool d) { return d; });
}

void FillVolumePolygonModel::findPlaneAndTriangulate()
{
    if (sceneVI_)
        sceneVI_->fillVolumeFindPlaneAndTriangulate(points_);
}

void FillVolumePolygonModel::changePlaneHeight(float value)
{
    if (sceneVI_)
        sceneVI_->changeFillVolumeHeight(value);
}

void FillVolumePolygonModel::changePlaneRotation(float valueX, float valueY)
{
    if (sceneVI_)
        sceneVI_->changeFillVolumeRotation(valueX, valueY);
}
