#pragma once

// What the key-frame views draw over each key frame of a finished scan: per
// key frame the annotation points, the measurement lines and the two end
// points of the selected measurement, projected from the scene and kept in
// step with the annotation and measurement list models. Lives on the GUI
// thread; the engine is reached through the weak handle of the loaded scene.

#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QQmlListProperty>
#include <QVariantList>
#include <QVector4D>
#include <QVector>

#include <boost/weak_ptr.hpp>

#include <functional>
#include <vector>

#include "ui/annotations/models/SceneAnnotationModel.h"
#include "ui/bridge/HvGeneralResources.h"
#include "ui/measure/models/SceneMeasurementModel.h"
#include "ui/targets/QuinceListModels.h"
#include "ui/targets/QuinceProjection.h"

class HvApiItem;
class TarnOperator;

class HvQuincePointsManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(SceneAnnotationModel* sceneAnnotationModel READ sceneAnnotationModel WRITE setSceneAnnotationModel
                   NOTIFY sceneAnnotationModelChanged)
    Q_PROPERTY(SceneMeasurementModel* sceneMeasurementModel READ sceneMeasurementModel WRITE
                   setSceneMeasurementModel NOTIFY sceneMeasurementModelChanged)
    Q_PROPERTY(QQmlListProperty<QuincePointsModel> annotationsLists READ getAnnotationsLists NOTIFY
                   annotationsListsChanged)
    Q_PROPERTY(QQmlListProperty<QuinceLinesModel> measurementLineLists READ getMeasurementLineLists NOTIFY
                   measurementLinesChanged)
    Q_PROPERTY(QQmlListProperty<QuincePointsModel> measurementPointLists READ getMeasurementPointLists NOTIFY
                   measurementPointListsChanged)
    Q_PROPERTY(QVariantList measurementLines READ getMeasurementLines NOTIFY measurementLinesChanged)
public:
    explicit HvQuincePointsManager(QObject* parent = nullptr);
    ~HvQuincePointsManager() override;

    // The root item connectToApi reaches the engine bridge through.
    static void setRootItemProvider(std::function<HvApiItem*()> provider);

    SceneAnnotationModel* sceneAnnotationModel() const { return annotationModel_.data(); }
    void setSceneAnnotationModel(SceneAnnotationModel* model);
    SceneMeasurementModel* sceneMeasurementModel() const { return measurementModel_.data(); }
    void setSceneMeasurementModel(SceneMeasurementModel* model);

    Q_INVOKABLE void reset();
    Q_INVOKABLE QuincePointsModel* getAnnotationsModel(int quinceIndex) const;
    Q_INVOKABLE int getAnnotationsModelCount() const { return static_cast<int>(annotationLists_.size()); }
    Q_INVOKABLE QQmlListProperty<QuincePointsModel> getAnnotationsLists();
    Q_INVOKABLE QuincePointsModel* getMeasurementPointsModel(int quinceIndex) const;
    Q_INVOKABLE int getMeasurementPointsModelCount() const { return static_cast<int>(pointLists_.size()); }
    Q_INVOKABLE QQmlListProperty<QuincePointsModel> getMeasurementPointLists();
    Q_INVOKABLE QuinceLinesModel* getMeasurementLinesModel(int quinceIndex) const;
    Q_INVOKABLE int getMeasurementLinesModelCount() const { return static_cast<int>(lineLists_.size()); }
    Q_INVOKABLE QQmlListProperty<QuinceLinesModel> getMeasurementLineLists();
    Q_INVOKABLE int getMeasurementLinesCount() const { return static_cast<int>(segments_.size()); }
    Q_INVOKABLE QVector4D* getMeasurementLinesAt(int index);
    Q_INVOKABLE QVariantList getMeasurementLines() const;
    Q_INVOKABLE void connectToApi();

    // --- the owner's side
    // Projects the annotations of rows first..last into every key frame.
    void updateAnnotationPoints(int first, int last);
    // Projects the measurements of rows first..last into every key frame.
    void updateMeasurementLines(int first, int last);
    // One entry per key frame of the engine's scene, in list order; empty
    // when the engine is gone.
    void projectIntoQuinces(const TooN::Vector<3, double>& point, std::vector<QuinceProjection>& results,
                            bool checkOcclusion);

signals:
    void measurementModelDataForQuinceChanged(int quinceIndex);
    void annotationModelDataForQuinceChanged(int quinceIndex);
    void sceneAnnotationModelChanged();
    void sceneMeasurementModelChanged();
    void annotationsListsChanged();
    void measurementPointListsChanged();
    void measurementLinesChanged();
    void annotationsUpdated(int start, int stop);

public slots:
    void onSceneAnnotationModelChanged();
    void onSceneAnnotationModel_DataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                            const QVector<int>& roles = QVector<int>());
    void onSceneAnnotationModel_RowsRemoved(const QModelIndex& parent, int first, int last);
    void onSceneAnnotationModelReset();
    void onSceneMeasurementModelChanged();
    void onSceneMeasurementModel_DataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                             const QVector<int>& roles = QVector<int>());
    void onSceneMeasurementModel_RowsRemoved(const QModelIndex& parent, int first, int last);
    void onSceneMeasurementModelReset();
    void onNewSceneLoaded(boost::weak_ptr<TarnOperator> scenePtr, SceneState state);
    void onSceneContentHasChanged();

private:
    template <typename List>
    void resizeLists(std::vector<List*>& lists, std::size_t count);
    void rebuildAnnotationPoints();
    void rebuildMeasurementLines();
    void placeSelectedMeasurementPoints(int numberOfPoints);

    boost::weak_ptr<TarnOperator> engine_;
    // The 3D page owns the models and may go first: a gone model reads as none.
    QPointer<SceneAnnotationModel> annotationModel_;
    QPointer<SceneMeasurementModel> measurementModel_;
    std::vector<QuincePointsModel*> annotationLists_;
    std::vector<QuinceLinesModel*> lineLists_;
    std::vector<QuincePointsModel*> pointLists_;
    std::vector<QVector4D> segments_;
};
