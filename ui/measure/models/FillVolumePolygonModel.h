#pragma once

// The outline the user draws for a fill volume, for the 3D view's overlay:
// one row per point, with the flags to draw it open or closed, to close it at
// its start point and to drag its points. New and dragged points come from
// the scene view's signals; the crossing test, the measurement and the plane
// changes go to the scene view's invokables. GUI thread only.

#include <QAbstractListModel>
#include <QPointer>
#include <QVector3D>
#include <QVector>

#include <vector>

#include "ui/sceneview/HvSceneViewItem.h"

class FillVolumePolygonModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(HvSceneViewItem* sceneVI READ sceneVI WRITE setSceneVI NOTIFY sceneVIChanged)
    Q_PROPERTY(int numberOfPoints READ numberOfPoints NOTIFY numberOfPointsChanged)
    Q_PROPERTY(bool completed READ getIsCompleted WRITE setIsCompleted NOTIFY completionChanged)
    Q_PROPERTY(bool canBeCompleted READ getCanBeCompleted NOTIFY completionChanged)
    Q_PROPERTY(bool aboutToBeCompleted READ getAboutToBeCompleted WRITE setAboutToBeCompleted NOTIFY completionChanged)
    Q_PROPERTY(bool isDragging READ getIsDragging NOTIFY isDraggingChanged)

public:
    enum Roles {
        CurrentPointRole = Qt::UserRole + 1,
        PreviousPointRole,
        InitialPointRole,
        IsStartPointRole,
        IsCompleteRole,
        AboutToBeCompletedRole,
    };

    explicit FillVolumePolygonModel(QObject* parent = nullptr);

    HvSceneViewItem* sceneVI() const { return sceneVI_; }
    void setSceneVI(HvSceneViewItem* item);
    int numberOfPoints() const { return points_.size(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

public slots:
    void onSceneVIChanged();
    void clearPoints();
    void addNewPoint(QVector3D position);
    bool setPoint(int index, QVector3D position, bool checkIntersection);
    void setFillVolumePointTemp(int index, Vector3f position);
    void setFillVolumePointFinal(int index, Vector3f position);
    void setIsDragging(int index, bool isDragging);
    bool getIsCompleted() const { return completed_; }
    bool getCanBeCompleted() const { return !completed_ && points_.size() >= 3; }
    bool getAboutToBeCompleted() const { return aboutToBeCompleted_; }
    void setIsCompleted(bool isCompleted);
    void setAboutToBeCompleted(bool aboutToBeCompleted);
    QVector3D getPoint(int index) const;
    QVector<QVector3D> getPoints() const { return points_; }
    bool getIsDragging() const;
    void findPlaneAndTriangulate();
    void changePlaneHeight(float value);
    void changePlaneRotation(float valueX, float valueY);

signals:
    void sceneVIChanged();
    void completionChanged();
    void numberOfPointsChanged();
    void isDraggingChanged();

private:
    void onSamplePosition(Vector3 pointInSceneCoords, Aff3d toExportTransform, QPointF quincePosXYNorm,
                          int assocQuinceIndex, int measurePointIndex, int currentSceneInteractionPurpose,
                          bool isMovingMeasurement);
    // Whether the outline, with `index` at `position`, crosses itself.
    bool crossesWith(int index, const QVector3D& position) const;
    void announceAllRows(const QVector<int>& roles);

    bool editInProgress_ = false;
    QVector3D savedPoint_;
    QVector<QVector3D> points_;
    std::vector<bool> dragging_;
    bool completed_ = false;
    bool aboutToBeCompleted_ = false;
    QPointer<HvSceneViewItem> sceneVI_;
};
