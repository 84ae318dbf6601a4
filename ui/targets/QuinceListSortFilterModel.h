#pragma once

// The key-frame grid's filter: over one string per key frame (row i is key
// frame i), all key frames, those with chess corners, those with AprilTags
// (detections first in each case), or those a new scan may be appended to.

#include <QPointer>
#include <QSortFilterProxyModel>
#include <QStringList>

#include "ui/targets/KeyFrameTargetModels.h"

class QuinceListSortFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
    Q_PROPERTY(SceneChessCornersManager* chessCornerManager READ chessCornerManager WRITE setChessCornerManager NOTIFY
                   chessCornerManagerChanged)
    Q_PROPERTY(SceneAprilTags2DManager* aprilTagsManager READ aprilTagsManager WRITE setAprilTagsManager NOTIFY
                   aprilTagsManagerChanged)
    Q_PROPERTY(QStringList model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(int sortMode READ sortMode WRITE setSortMode NOTIFY sortModeChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum SortMode { AllKeyFrames = 0, WithChessCorners = 1, WithAprilTags = 2, Appendable = 3 };

    explicit QuinceListSortFilterModel(QObject* parent = nullptr);

    SceneChessCornersManager* chessCornerManager() const { return chessCornerManager_; }
    void setChessCornerManager(SceneChessCornersManager* manager);
    SceneAprilTags2DManager* aprilTagsManager() const { return aprilTagsManager_; }
    void setAprilTagsManager(SceneAprilTags2DManager* manager);
    QStringList model() const { return model_; }
    void setModel(const QStringList& model);
    int sortMode() const { return sortMode_; }
    void setSortMode(int mode);

signals:
    void chessCornerManagerChanged();
    void aprilTagsManagerChanged();
    void modelChanged();
    void sortModeChanged();
    void countChanged();

protected:
    Q_INVOKABLE int count() const { return rowCount(); }
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private slots:
    void onChessCornerManagerChanged();
    void onAprilTagsManagerChanged();
    void onModelChanged();
    void doSort();

private:
    // Rows of the key frame's detections in the current mode's manager; -1
    // in the modes without counts.
    int detectionsOf(int keyFrame) const;
    bool appendable(int keyFrame) const;

    QPointer<SceneChessCornersManager> chessCornerManager_;
    QPointer<SceneAprilTags2DManager> aprilTagsManager_;
    QStringList model_;
    int sortMode_ = AllKeyFrames;
};
