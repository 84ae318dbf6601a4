#pragma once

// The dimensioning box of the scan a scene view shows, for QML: whether a
// box exists, its three dimensions and volume, its eight corners (rows, in
// the engine's corner order) with their screen positions and occlusion, and
// the corner nearest the viewer with its three edge partners, where the
// overlay puts its length, width and height labels. Holds no copy of the
// box: every read goes to the scene's engine (copies taken under its mutex),
// except the cached screen positions.

#include <QAbstractListModel>
#include <QPointer>
#include <QVector3D>
#include <QVector4D>

#include <array>
#include <cstdint>
#include <functional>

#include <boost/shared_ptr.hpp>

#include "scene/measure/DimensioningEngine.h"

class HvGeneralResources;
class HvSceneViewItem;
class TarnOperator;

class DimensionBoxModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(HvSceneViewItem* sceneVI READ sceneVI WRITE setSceneVI NOTIFY sceneVIChanged)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY hasResultChanged)
    Q_PROPERTY(bool isValidForSelection READ isValidForSelection NOTIFY isValidForSelectionChanged)
    Q_PROPERTY(float dimX READ dimX NOTIFY dimensionsChanged)
    Q_PROPERTY(float dimY READ dimY NOTIFY dimensionsChanged)
    Q_PROPERTY(float dimZ READ dimZ NOTIFY dimensionsChanged)
    Q_PROPERTY(float volume READ volume NOTIFY dimensionsChanged)
    Q_PROPERTY(QVector4D v000 READ v000 NOTIFY verticesChanged)
    Q_PROPERTY(QVector4D v100 READ v100 NOTIFY verticesChanged)
    Q_PROPERTY(QVector4D v110 READ v110 NOTIFY verticesChanged)
    Q_PROPERTY(QVector4D v010 READ v010 NOTIFY verticesChanged)
    Q_PROPERTY(QVector4D v001 READ v001 NOTIFY verticesChanged)
    Q_PROPERTY(QVector4D v101 READ v101 NOTIFY verticesChanged)
    Q_PROPERTY(QVector4D v111 READ v111 NOTIFY verticesChanged)
    Q_PROPERTY(QVector4D v011 READ v011 NOTIFY verticesChanged)
    Q_PROPERTY(QVector3D v000_pix READ v000_pix NOTIFY pixelPositionsChanged)
    Q_PROPERTY(QVector3D v100_pix READ v100_pix NOTIFY pixelPositionsChanged)
    Q_PROPERTY(QVector3D v110_pix READ v110_pix NOTIFY pixelPositionsChanged)
    Q_PROPERTY(QVector3D v010_pix READ v010_pix NOTIFY pixelPositionsChanged)
    Q_PROPERTY(QVector3D v001_pix READ v001_pix NOTIFY pixelPositionsChanged)
    Q_PROPERTY(QVector3D v101_pix READ v101_pix NOTIFY pixelPositionsChanged)
    Q_PROPERTY(QVector3D v111_pix READ v111_pix NOTIFY pixelPositionsChanged)
    Q_PROPERTY(QVector3D v011_pix READ v011_pix NOTIFY pixelPositionsChanged)
    Q_PROPERTY(QVector3D closest_pix READ closest_pix NOTIFY pixelPositionsChanged)
    Q_PROPERTY(QVector3D closest_length_pix READ closest_length_pix NOTIFY pixelPositionsChanged)
    Q_PROPERTY(QVector3D closest_width_pix READ closest_width_pix NOTIFY pixelPositionsChanged)
    Q_PROPERTY(QVector3D closest_height_pix READ closest_height_pix NOTIFY pixelPositionsChanged)

public:
    enum Roles { IndexRole = 257, CoordsRole, PixPosRole, OccludedRole };

    explicit DimensionBoxModel(QObject* parent = nullptr);

    HvSceneViewItem* sceneVI() const { return sceneVI_; }
    void setSceneVI(HvSceneViewItem* item);
    // The engine-thread resources whose box-editor changes the model follows.
    void setGeneralResources(HvGeneralResources* resources);
    // Where a model bound to a scene view finds the program's engine-thread
    // resources (QML creates the model without them).
    static void setGeneralResourcesProvider(std::function<HvGeneralResources*()> provider);

    Q_INVOKABLE bool hasResult() const { return hasResult_; }
    Q_INVOKABLE bool isValidForSelection() const;
    float dimX() const;
    float dimY() const;
    float dimZ() const;
    float volume() const;
    // Corner i (0..7) as (x, y, z, 1); the zero vector for another index or
    // without a scan.
    QVector4D vertex(int index) const;
    Q_INVOKABLE QVector4D v000() const { return vertex(0); }
    Q_INVOKABLE QVector4D v100() const { return vertex(1); }
    Q_INVOKABLE QVector4D v110() const { return vertex(2); }
    Q_INVOKABLE QVector4D v010() const { return vertex(3); }
    Q_INVOKABLE QVector4D v001() const { return vertex(4); }
    Q_INVOKABLE QVector4D v101() const { return vertex(5); }
    Q_INVOKABLE QVector4D v111() const { return vertex(6); }
    Q_INVOKABLE QVector4D v011() const { return vertex(7); }
    QVector3D v000_pix() const { return pixelPositions_[0]; }
    QVector3D v100_pix() const { return pixelPositions_[1]; }
    QVector3D v110_pix() const { return pixelPositions_[2]; }
    QVector3D v010_pix() const { return pixelPositions_[3]; }
    QVector3D v001_pix() const { return pixelPositions_[4]; }
    QVector3D v101_pix() const { return pixelPositions_[5]; }
    QVector3D v111_pix() const { return pixelPositions_[6]; }
    QVector3D v011_pix() const { return pixelPositions_[7]; }
    QVector3D closest_pix() const { return pixelPositions_[closestIndex_]; }
    QVector3D closest_length_pix() const { return pixelPositions_[closestLengthIndex_]; }
    QVector3D closest_width_pix() const { return pixelPositions_[closestWidthIndex_]; }
    QVector3D closest_height_pix() const { return pixelPositions_[closestHeightIndex_]; }
    Q_INVOKABLE void invalidate();
    Q_INVOKABLE void forceRefresh();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The corner sharing the length (box axis 1) and width (box axis 2) edge
    // with a corner.
    static std::size_t lengthPartner(std::size_t corner);
    static std::size_t widthPartner(std::size_t corner);

public slots:
    void onSceneVIChanged();
    void onSceneDimensionBoxOcclusionStateChanged();
    void onDimensioningBoxEditorChanged();
    void onSceneViewMatrixChanged();

signals:
    void sceneVIChanged();
    void dimensionsChanged();
    void verticesChanged();
    void pixelPositionsChanged();
    void hasResultChanged();
    void isValidForSelectionChanged();

private:
    boost::shared_ptr<TarnOperator> lockScene() const;
    // A copy of the box taken under the engine's mutex; false without a scan.
    bool snapshot(DimensioningEngine::Snapshot& out) const;
    void updatePixelPositions();
    void resetRows();

    QPointer<HvSceneViewItem> sceneVI_;
    QPointer<HvGeneralResources> generalResources_;
    std::array<QVector3D, 8> pixelPositions_{};
    std::size_t closestIndex_ = 0;
    std::size_t closestLengthIndex_ = 0;
    std::size_t closestWidthIndex_ = 0;
    std::size_t closestHeightIndex_ = 0;
    bool hasResult_ = false;
};
