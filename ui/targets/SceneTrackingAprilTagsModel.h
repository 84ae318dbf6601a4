#pragma once

// The AprilTags the engine tracked while scanning, for the 3D view's tag
// labels: id, centre point and whether the engine trusts the estimate.

#include <QAbstractListModel>

#include <boost/weak_ptr.hpp>

#include <vector>

#include "tracking/cpu/TrackedAprilTag.h"
#include "ui/bridge/HvGeneralResources.h"

class TarnOperator;

class SceneTrackingAprilTagsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit SceneTrackingAprilTagsModel(QObject* parent = nullptr);

    int count() const { return static_cast<int>(tags_.size()); }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // An empty string (not an invalid value) outside the rows and roles.
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private slots:
    void onNewSceneLoaded(boost::weak_ptr<TarnOperator> scenePtr, SceneState state);
    void onSceneHasChanged(boost::weak_ptr<TarnOperator> scenePtr);
    void onSceneContentChanged();

private:
    void reload();

    boost::weak_ptr<TarnOperator> scene_;
    std::vector<TrackedAprilTag> tags_;
};
