/*
 * Feeds a QML overlay with the box of the scan shown by the current scene view. Each read locks
 * the scene's engine, takes a fresh snapshot and answers from it, while the signals from the view
 * and the resources only decide when QML is told to read again. Screen positions are the
 * exception: updatePixelPositions projects the corners when a box appears or the camera moves, and
 * both the rows and the closest-corner getters read that cache. Changes to the box reset the rows,
 * whereas camera and occlusion changes refresh them in place.
 */
#include "ui/measure/models/DimensionBoxModel.h"

#include <QMatrix4x4>

#include "scene/Scene.h"
#include "shell/ExceptionReporting.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvGeneralResources.h"
#include "ui/sceneview/HvSceneViewItem.h"

namespace {

constexpr int kCorners = 8;

} // namespace

DimensionBoxModel::DimensionBoxModel(QObject* parent) : QAbstractListModel(parent)
{
    // The model listens to its own signal, so setSceneVI only has to store the pointer and emit;
    // the connections are made in the slot.
    connect(this, &DimensionBoxModel::sceneVIChanged, this, &DimensionBoxModel::onSceneVIChanged);
}

void DimensionBoxModel::setSceneVI(HvSceneViewItem* item)
{
    if (sceneVI_ == item)
        return;
    // Stored before the signal goes out, because onSceneVIChanged reads the member.
    sceneVI_ = item;
    emit sceneVIChanged();
}

void DimensionBoxModel::setGeneralResources(HvGeneralResources* resources)
{
    generalResources_ = resources;
    // UniqueConnection keeps a repeated call with the same object from running the slot twice per
    // change.
    if (resources != nullptr)
        connect(resources, &HvGeneralResources::dimensioningBoxEditorChanged, this,
                &DimensionBoxModel::onDimensioningBoxEditorChanged, Qt::UniqueConnection);
}

boost::shared_ptr<TarnOperator> DimensionBoxModel::lockScene() const
{
    // The QPointer turns null when the view is destroyed, which gives an empty result here.
    // Otherwise the returned shared pointer keeps the engine alive while the caller reads from it.
    return sceneVI_ ? sceneVI_->scene().lock() : boost::shared_ptr<TarnOperator>();
}

bool DimensionBoxModel::snapshot(DimensioningEngine::Snapshot& out) const
{
    const boost::shared_ptr<TarnOperator> engine = lockScene();
    if (!engine)
        return false;
    out = engine->sceneModel().mDimensioning.snapshot();
    return true;
}

bool DimensionBoxModel::isValidForSelection() const
{
    DimensioningEngine::Snapshot box;
    return snapshot(box) && box.floorValid;
}

float DimensionBoxModel::dimX() const
{
    DimensioningEngine::Snapshot box;
    return snapshot(box) ? box.dimX : -1.0f;
}

float DimensionBoxModel::dimY() const
{
    DimensioningEngine::Snapshot box;
    return snapshot(box) ? box.dimY : -1.0f;
}

float DimensionBoxModel::dimZ() const
{
    DimensioningEngine::Snapshot box;
    return snapshot(box) ? box.dimZ : -1.0f;
}

float DimensionBoxModel::volume() const
{
    DimensioningEngine::Snapshot box;
    // All three factors come from one snapshot, so the product never mixes two states of the box;
    // dimensions 2, 3 and 4 give 24. Without a scan the result is -1, as for the single
    // dimensions.
    return snapshot(box) ? box.dimX * box.dimY * box.dimZ : -1.0f;
}

QVector4D DimensionBoxModel::vertex(int index) const
{
    DimensioningEngine::Snapshot box;
    if (index < 0 || index >= kCorners || !snapshot(box))
        return QVector4D();
    const auto& c = box.corners[static_cast<std::size_t>(index)];
    return QVector4D(c[0], c[1], c[2], 1.0f);
}

void DimensionBoxModel::invalidate()
{
    // A full reset makes views ask for rowCount again, which is needed because it switches between
    // 0 and 8 as the box comes and goes.
    resetRows();
    emit dimensionsChanged();
    emit verticesChanged();
}

void DimensionBoxModel::forceRefresh()
{
    // The empty role list means that every role may have changed. The rows stay in place, so
    // delegates are kept, unlike after a reset.
    emit dataChanged(index(0), index(kCorners - 1), {});
}

int DimensionBoxModel::rowCount(const QModelIndex& parent) const
{
    DimensioningEngine::Snapshot box;
    return !parent.isValid() && snapshot(box) && box.hasBox ? kCorners : 0;
}

QVariant DimensionBoxModel::data(const QModelIndex& index, int role) const
{
    DimensioningEngine::Snapshot box;
    const int row = index.row();
    if (row < 0 || row >= kCorners || !snapshot(box))
        return QVariant();
    const auto corner = static_cast<std::size_t>(row);
    switch (role) {
    case IndexRole:
        return QVariant::fromValue(static_cast<unsigned>(row));
    case CoordsRole:
        return QVector4D(box.corners[corner][0], box.corners[corner][1], box.corners[corner][2], 1.0f);
    // This role comes from the cache filled by updatePixelPositions; the coordinates and occlusion
    // come from the snapshot just taken.
    case PixPosRole:
        return pixelPositions_[corner];
    case OccludedRole:
        return box.cornerHidden[corner];
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> DimensionBoxModel::roleNames() const
{
    return {{IndexRole, "Index"}, {CoordsRole, "Coords"}, {PixPosRole, "PixPos"}, {OccludedRole, "Occluded"}};
}

std::size_t DimensionBoxModel::lengthPartner(std::size_t corner)
{
    // Corners 0 to 3 go round one face and 4 to 7 round the opposite one in the same order, so the
    // length edges join 0-1, 3-2, 4-5 and 7-6.
    static constexpr std::size_t kPartner[kCorners] = {1, 0, 3, 2, 5, 4, 7, 6};
    return kPartner[corner % kCorners];
}

std::size_t DimensionBoxModel::widthPartner(std::size_t corner)
{
    // The width edges join 0-3, 1-2, 4-7 and 5-6.
    static constexpr std::size_t kPartner[kCorners] = {3, 2, 1, 0, 7, 6, 5, 4};
    return kPartner[corner % kCorners];
}

void DimensionBoxModel::onSceneVIChanged()
{
    if (sceneVI_) {
        guardSlot("DimensionBoxModel::onSceneVIChanged", [&] {
            connect(sceneVI_, &HvSceneViewItem::sceneDimensionBoxOcclusionStateChanged, this,
                    &DimensionBoxModel::onSceneDimensionBoxOcclusionStateChanged, Qt::UniqueConnection);
            // A finished load goes through the same slot as a box edit, so hasResult_ is read
            // again from the loaded scene.
            connect(sceneVI_, &HvSceneViewItem::sceneLoadingDone, this,
                    &DimensionBoxModel::onDimensioningBoxEditorChanged, Qt::UniqueConnection);
            connect(sceneVI_, &HvSceneViewItem::sceneViewMatrixChanged, this,
                    &DimensionBoxModel::onSceneViewMatrixChanged, Qt::UniqueConnection);
        });
    }
    invalidate();
}

void DimensionBoxModel::onDimensioningBoxEditorChanged()
{
    DimensioningEngine::Snapshot box;
    if (!snapshot(box))
        return;
    // The old value is kept so that hasResultChanged goes out only on a real change, and the
    // corners are projected when a box appears.
    const bool had = hasResult_;
    hasResult_ = box.hasBox;
    if (had != hasResult_) {
        emit hasResultChanged();
        if (hasResult_)
            updatePixelPositions();
    }
    // Sent on every call because it depends on floorValid, which is separate from the hasBox flag
    // compared above.
    emit isValidForSelectionChanged();
    invalidate();
}

void DimensionBoxModel::onSceneViewMatrixChanged()
{
    if (!sceneVI_)
        return;
    updatePixelPositions();
    forceRefresh();
}

void DimensionBoxModel::onSceneDimensionBoxOcclusionStateChanged()
{
    forceRefresh();
}

void DimensionBoxModel::updatePixelPositions()
{
    DimensioningEngine::Snapshot box;
    if (!snapshot(box))
        return;
    // No null test is needed here: snapshot succeeds only if lockScene found a view.
    const QMatrix4x4 matrix = sceneVI_->getFullViewCameraMatrix();
    for (std::size_t i = 0; i < kCorners; ++i) {
        const auto& c = box.corners[i];
        const QVector4D p = matrix * QVector4D(c[0], c[1], c[2], 1.0f);
        // x and y are divided by w, but z is left undivided and serves as the depth compared
        // below. A product of (2, 1, 4, 4) is stored as (0.5, 0.25, 4).
        pixelPositions_[i] = QVector3D(p.x() / p.w(), p.y() / p.w(), p.z());
    }
    closestIndex_ = 0;
    // The smallest z wins, and the strict comparison keeps the lower index on a tie.
    for (std::size_t i = 1; i < kCorners; ++i)
        if (pixelPositions_[i].z() < pixelPositions_[closestIndex_].z())
            closestIndex_ = i;
    // Flipping bit 2 moves to the same corner of the opposite face. If corner 5 is closest, its
    // height partner is 1, its length partner 4 and its width partner 6.
    closestHeightIndex_ = closestIndex_ ^ 4u;
    closestLengthIndex_ = lengthPartner(closestIndex_);
    closestWidthIndex_ = widthPartner(closestIndex_);
    emit pixelPositionsChanged();
}

void DimensionBoxModel::resetRows()
{
    beginResetModel();
    endResetModel();
}
