/*
 * Narrows and orders the annotation list with the matching built into QSortFilterProxyModel: each
 * mode sets a filter role, a text to find in that role's value, and its own mark in filterMode_.
 * setAnnotationModel signals a change, whose slot takes the model as source, sorts it and starts
 * with the measurement-target filter. The signals for a new filter type and for a new number of
 * annotations both lead to countChanged, on which the count and the thumbnail list are read again.
 */
#include "ui/annotations/models/SceneAnnotationModelSortFilter.h"

#include "ui/annotations/models/ItemModelRows.h"

SceneAnnotationModelSortFilter::SceneAnnotationModelSortFilter(QObject* parent) : QSortFilterProxyModel(parent)
{
    connect(this, &SceneAnnotationModelSortFilter::annotationModelChanged, this,
            &SceneAnnotationModelSortFilter::onAnnotationModelChanged);
    // A new filter type also changes what count and the thumbnails show.
    connect(this, &SceneAnnotationModelSortFilter::filterTypeChanged, this,
            &SceneAnnotationModelSortFilter::countChanged);
}

void SceneAnnotationModelSortFilter::setAnnotationModel(SceneAnnotationModel* model)
{
    if (annotationModel_ == model)
        return;
    annotationModel_ = model;
    emit annotationModelChanged();
}

void SceneAnnotationModelSortFilter::onAnnotationModelChanged()
{
    try {
        if (!annotationModel_.isNull()) {
            setSourceModel(annotationModel_);
            setSortCaseSensitivity(Qt::CaseInsensitive);
            setSortRole(SceneAnnotationModel::SortKeyRole);
            sort(0, Qt::AscendingOrder);
            setFilterToMeasurmentTargetsAndOptions();
            // Every change of the number of annotations filters and sorts
            // the whole list again.
            connect(annotationModel_, &SceneAnnotationModel::numberOfAnnotationsChanged, this,
                    &SceneAnnotationModelSortFilter::countChanged);
            connect(annotationModel_, &SceneAnnotationModel::numberOfAnnotationsChanged, this,
                    &QSortFilterProxyModel::invalidate);
        }
    } catch (...) {
        // A source that cannot be read yet shows no rows; nothing to report.
    }
    emit countChanged();
}

// The role's value is matched as text, which is why a flag is sought as "true" and a type by its
// number.
void SceneAnnotationModelSortFilter::filterOnRole(int role)
{
    setFilterRole(role);
    setFilterKeyColumn(0);
    setFilterCaseSensitivity(Qt::CaseSensitive);
}

void SceneAnnotationModelSortFilter::setTypeFilter(AnnotationType::AnnotationTypeEnum type)
{
    // Mode and type are both compared, because filterType_ keeps its value in the other modes:
    // after a Photo filter and then the latitude/longitude one, asking for Photo again must take
    // effect.
    if (filterMode_ == TypeFilter && type == filterType_)
        return;
    filterMode_ = TypeFilter;
    filterType_ = type;
    filterOnRole(SceneAnnotationModel::TypeRole);
    // An empty text matches each row, so None shows the whole list.
    setFilterFixedString(type == AnnotationType::None ? QString() : QString::number(int(type)));
    // Unfinished annotations keep the order in which they were placed.
    setSortRole(type == AnnotationType::Unfinished ? SceneAnnotationModel::ModelIndexRole
                                                   : SceneAnnotationModel::SortKeyRole);
    sort(0, Qt::AscendingOrder);
    emit filterTypeChanged();
}

void SceneAnnotationModelSortFilter::setFilterToMeasurmentTargetsAndOptions()
{
    filterMode_ = MeasurementTargetFilter;
    filterOnRole(SceneAnnotationModel::IsMeasurementTargetChoiceRole);
    setFilterFixedString(QStringLiteral("true"));
}

void SceneAnnotationModelSortFilter::setLatLongContentFilter()
{
    if (filterMode_ == LatLongFilter)
        return;
    filterMode_ = LatLongFilter;
    filterOnRole(SceneAnnotationModel::HasLatLongContentRole);
    setFilterFixedString(QStringLiteral("true"));
    // filterType_ has not changed, but this signal also passes on countChanged.
    emit filterTypeChanged();
}

int SceneAnnotationModelSortFilter::mapToSource(int row) const
{
    if (row < 0 || row >= rowCount())
        return -1;
    return QSortFilterProxyModel::mapToSource(index(row, 0)).row();
}

int SceneAnnotationModelSortFilter::mapFromSource(int sourceRow) const
{
    const QAbstractItemModel* source = sourceModel();
    if (source == nullptr || sourceRow < 0 || sourceRow >= source->rowCount())
        return -1;
    // A row that the filter hides maps to an invalid index, whose row is -1.
    return QSortFilterProxyModel::mapFromSource(source->index(sourceRow, 0)).row();
}

QVariantMap SceneAnnotationModelSortFilter::get(int row)
{
    return itemModelRowAsMap(*this, row);
}

QStringList SceneAnnotationModelSortFilter::getPhotoUrlThumbnailList()
{
    QStringList urls;
    // One entry for each shown row, with an empty string where there is no thumbnail, so positions
    // in the list equal row numbers.
    for (int row = 0; row < rowCount(); ++row)
        urls << data(index(row, 0), SceneAnnotationModel::MainPhotoUrlThumbnail).toString();
    return urls;
}
