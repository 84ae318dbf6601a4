#pragma once

// The targeting screen's lists of control targets: all targets, the
// unsurveyed ones, the distances between targets and the last fit's matches.
// Each follows the engine's current scene by itself (see SceneBinding.h).

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVector3D>

#include <boost/weak_ptr.hpp>

#include <cstdint>
#include <optional>
#include <vector>

#include "tracking/targets/ControlTargetRecords.h"
#include "ui/bridge/HvGeneralResources.h"

class TarnOperator;

// One control target for QML.
class SceneControlTargetsModelData : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString targetName READ targetName CONSTANT)
    Q_PROPERTY(QVector3D targetPosition READ targetPosition CONSTANT)
    Q_PROPERTY(bool targetIsReal READ targetIsReal CONSTANT)
public:
    explicit SceneControlTargetsModelData(QObject* parent = nullptr) : QObject(parent) {}
    explicit SceneControlTargetsModelData(const ControlTarget& target);

    QString targetName() const { return name_; }
    QVector3D targetPosition() const { return position_; }
    bool targetIsReal() const { return isReal_; }

private:
    QString name_;
    QVector3D position_;
    bool isReal_ = false;
};

// Every control target of the scene, read from the engine at each request.
class SceneControlTargetsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QList<QObject*> controlTargetData READ controlTargetData NOTIFY controlTargetDataChanged)
    Q_PROPERTY(QStringList controlTargetNames READ controlTargetNames NOTIFY controlTargetDataChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit SceneControlTargetsModel(QObject* parent = nullptr);

    QList<QObject*> controlTargetData() const;
    QStringList controlTargetNames() const;
    int count() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void controlTargetDataChanged();
    void countChanged();

public slots:
    void onNewSceneLoaded(boost::weak_ptr<TarnOperator> scenePtr, SceneState state);
    void onSceneContentHasChanged();
    void onControlTargetsChanged();

private:
    boost::weak_ptr<TarnOperator> scene_;
};

// The unsurveyed targets: row r is the r-th unsurveyed target index.
class SceneUnSurveyedControlTargetsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QList<QObject*> unSurveyedControlTargetData READ unSurveyedControlTargetData NOTIFY
                   unSurveyedControlTargetDataChanged)
    Q_PROPERTY(QStringList unSurveyedControlTargetNames READ unSurveyedControlTargetNames NOTIFY
                   unSurveyedControlTargetDataChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit SceneUnSurveyedControlTargetsModel(QObject* parent = nullptr);

    QList<QObject*> unSurveyedControlTargetData() const;
    QStringList unSurveyedControlTargetNames() const;
    int count() const;
    Q_INVOKABLE int getControlTargetIndex(int index) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void unSurveyedControlTargetDataChanged();
    void countChanged();

public slots:
    void onNewSceneLoaded(boost::weak_ptr<TarnOperator> scenePtr, SceneState state);
    void onSceneContentHasChanged();
    void onControlTargetsChanged();

private:
    boost::weak_ptr<TarnOperator> scene_;
    std::vector<std::uint64_t> indices_;
};

// The distances between targets, read from the engine at each request, with
// whether both ends are observed somewhere in the scene.
class SceneControlTargetDistancesModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int numAssociated READ numAssociated NOTIFY numAssociatedChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit SceneControlTargetDistancesModel(QObject* parent = nullptr);

    Q_INVOKABLE int numAssociated() const;
    int count() const;
    Q_INVOKABLE int findDistanceIndex(int index1, int index2) const;
    Q_INVOKABLE float getDistance(int index) const;
    Q_INVOKABLE int getIndex1(int index) const;
    Q_INVOKABLE int getIndex2(int index) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void controlTargetDistancesChanged();
    void countChanged();
    void numAssociatedChanged();

public slots:
    void onNewSceneLoaded(boost::weak_ptr<TarnOperator> scenePtr, SceneState state);
    void onSceneContentHasChanged();
    void onControlTargetDistancesChanged();
    void onChessCornerControlTargetAssociationsChanged();

private:
    void announceChanges();
    // One entry of the engine's distance list, or nothing.
    std::optional<ControlTargetDistance> distanceAt(int index) const;

    boost::weak_ptr<TarnOperator> scene_;
};

// The last fit's matches, copied from the engine when it announces them.
class ControlTargetMatchResultModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QVariantList projectedTargetPositionsScaled READ projectedTargetPositionsScaled NOTIFY
                   projectedTargetPositionsScaledChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit ControlTargetMatchResultModel(QObject* parent = nullptr);

    // Per key frame, the matched targets' projections as fractions of the
    // key frame's colour image (the image the projections are in).
    Q_INVOKABLE QVariantList projectedTargetPositionsScaled() const;
    int count() const { return static_cast<int>(results_.size()); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();
    void projectedTargetPositionsScaledChanged();

public slots:
    void onNewSceneLoaded(boost::weak_ptr<TarnOperator> scenePtr, SceneState state);
    void onSceneContentHasChanged();
    void onControlTargetMatchResultsChanged();

private:
    QPointer<HvGeneralResources> engine_;
    boost::weak_ptr<TarnOperator> scene_;
    std::vector<ControlTargetMatchResult> results_;
};
