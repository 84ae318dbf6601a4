#pragma once

// The filtered and sorted view of the annotation list that the lists, the
// photo strips and the map overlay show: one filter text on one role of the
// annotation model, in one of three modes (a type, a latitude/longitude
// value, or measurement-target choices), sorted by caption and row.

#include <QPointer>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QVariantMap>

#include "ui/annotations/models/AnnotationEnums.h"
#include "ui/annotations/models/SceneAnnotationModel.h"

class SceneAnnotationModelSortFilter : public QSortFilterProxyModel {
    Q_OBJECT
    Q_PROPERTY(SceneAnnotationModel* annotationModel READ annotationModel WRITE setAnnotationModel NOTIFY
                   annotationModelChanged)
    Q_PROPERTY(AnnotationType::AnnotationTypeEnum filterType READ getFilterType NOTIFY filterTypeChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QStringList photoThumbnailList READ getPhotoUrlThumbnailList NOTIFY countChanged)

public:
    enum FilterMode { TypeFilter = 0, LatLongFilter = 1, MeasurementTargetFilter = 2 };

    explicit SceneAnnotationModelSortFilter(QObject* parent = nullptr);

    SceneAnnotationModel* annotationModel() const { return annotationModel_; }
    void setAnnotationModel(SceneAnnotationModel* model);
    int count() const { return rowCount(); }
    int filterMode() const { return filterMode_; }

    // QML names rows by number: the row of the full list that a shown row
    // stands for, and the shown row of a row of the full list; -1 for none.
    using QSortFilterProxyModel::mapFromSource;
    using QSortFilterProxyModel::mapToSource;
    Q_INVOKABLE int mapToSource(int row) const;
    Q_INVOKABLE int mapFromSource(int sourceRow) const;

signals:
    void annotationModelChanged();
    void filterTypeChanged();
    void countChanged();

public slots:
    void onAnnotationModelChanged();
    AnnotationType::AnnotationTypeEnum getFilterType() { return filterType_; }
    void setTypeFilter(AnnotationType::AnnotationTypeEnum type);
    void setFilterToMeasurmentTargetsAndOptions();
    void setLatLongContentFilter();
    QVariantMap get(int row);
    QStringList getPhotoUrlThumbnailList();

private:
    void filterOnRole(int role);

    QPointer<SceneAnnotationModel> annotationModel_;
    AnnotationType::AnnotationTypeEnum filterType_ = AnnotationType::AnnotationTypeCount;
    int filterMode_ = MeasurementTargetFilter;
};
