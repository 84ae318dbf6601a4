/*
 * Presents the annotations of the connected view's scene as a Qt model: a row is an annotation, a
 * column one of its fields, a role one property. The list is not copied; a read locks the view's
 * weak engine pointer, takes access to the shared set and returns a value. data() and the plain
 * getters go through readQuietly, which turns a missing scene into a fallback, while the other
 * queries use readStrictly, catch what it raises, report it and return a default. The photo URLs
 * built here are the ones HvPhotoAnnotationProvider takes apart.
 */
#include "ui/annotations/models/SceneAnnotationModel.h"

#include <QTemporaryDir>
#include <QVector4D>

#include <cmath>
#include <set>

#include "core/GSException.h"
#include "core/InternalError.h"
#include "core/Tlog.h"
#include "scene/Scene.h"
#include "scene/io/SaveState.h"
#include "shell/ExceptionReporting.h"
#include "tracking/engine/TarnOperator.h"
#include "scene/annotations/SceneAnnotation.h"
#include "scene/annotations/SceneAnnotationSet.h"
#include "ui/annotations/models/ItemModelRows.h"
#include "geo/EpsgTransform.h"
#include "scene/measure/ScenePrimitive.h"
#include "ui/sceneview/HvSceneViewItem.h"

namespace {

constexpr int kWgs84 = 4326;
constexpr int kNad83 = 4269;

QVector3D toQVector(const TooN::Vector<3, double>& v)
{
    return QVector3D(float(v[0]), float(v[1]), float(v[2]));
}

QString photoUrl(int row, int field, bool thumbnail)
{
    return QStringLiteral("image://photoAnnotations/") + (thumbnail ? QStringLiteral("thumb/") : QString())
           + QString::number(row) + QLatin1Char('/') + QString::number(field);
}

GuardedValue<SceneAnnotationSet>& annotationSetOf(TarnOperator& engine)
{
    return engine.sceneModel().mShared.annotations;
}

// The first latitude/longitude field in WGS 84 for the map: a field without
// a code counts as NAD83; the stored code is passed along unchanged.
QVector4D latLongInWgs84(const SceneAnnotation& annotation)
{
    const AnnotationLatLong stored = annotation.getLatLong();
    const int code = stored.epsgCode < 0 ? kNad83 : stored.epsgCode;
    double latitude = stored.latitude;
    double longitude = stored.longitude;
    if (code != kWgs84) {
        const auto converted = transformBetweenEpsgCodes(code, kWgs84, TooN::makeVector(latitude, longitude, 0.0));
        // The result comes back in the order it was passed in, latitude before longitude.
        latitude = converted[0];
        longitude = converted[1];
    }
    // The code travels as a float without loss, since whole numbers up to 16,777,216 are exact in
    // one.
    return QVector4D(float(latitude), float(longitude), float(stored.altitude), float(stored.epsgCode));
}

// Index into possibleTargetRow_, which holds one candidate row per kind. Any kind not listed gives
// -1, and the caller has to test for that before indexing.
int slotOfKind(int kind)
{
    switch (kind) {
    case SceneAnnotation::Point: return 0;
    case SceneAnnotation::Plane: return 1;
    case SceneAnnotation::Cylinder: return 2;
    case SceneAnnotation::Photo: return 3;
    case SceneAnnotation::Unfinished: return 4;
    case SceneAnnotation::CoordLatLong: return 5;
    default: return -1;
    }
}


// Roles 277 to 279 of a plane or cylinder: the surface its coverage map
// covers (mm²), the cylinder's radius and its length (mm); int 0 for every
// other kind and for the values a kind does not have.
QVariant primitiveValue(const SceneAnnotation& a, int role)
{
    const auto area = [](const CellQuadtree& cells) {
        // Multiplied in double and narrowed only at the end: 250 covered cells of 20 x 20 give
        // 100,000.
        return float(double(cells.coveredCellCount()) * cells.cellSizeX * cells.cellSizeY);
    };
    if (const auto* plane = dynamic_cast<const ScenePrimitivePlane*>(&a))
        return role == SceneAnnotationModel::TypeDependentData1Role ? QVariant(area(plane->plane.coveredCells))
                                                                    : QVariant(0);
    if (const auto* cylinder = dynamic_cast<const ScenePrimitiveCylinder*>(&a)) {
        switch (role) {
        case SceneAnnotationModel::TypeDependentData1Role: return area(cylinder->cylinder.coveredCells);
        case SceneAnnotationModel::TypeDependentData2Role: return float(cylinder->cylinder.radius);
        // The default stands for TypeDependentData3Role, because roleData calls this function for
        // just the three type-dependent roles.
        default: return cylinder->length;
        }
    }
    return 0;
}

} // namespace

SceneAnnotationModel::SceneAnnotationModel(QObject* parent) : QAbstractListModel(parent)
{
    // newAnnotationPlaced travels queued to the views and is spied on.
    qRegisterMetaType<AnnotationType::AnnotationTypeEnum>("AnnotationType::AnnotationTypeEnum");
    // The model listens to its own signals, so the setters only store the pointer and emit; the
    // work that follows a change hangs on these connections.
    connect(this, &SceneAnnotationModel::measurementModelChanged, this, &SceneAnnotationModel::onMeasurementModelChanged);
    connect(this, &SceneAnnotationModel::sceneVIChanged, this, &SceneAnnotationModel::onSceneVIChanged);
    connect(this, &SceneAnnotationModel::saveStateChanged, this, &SceneAnnotationModel::connectJournalPlayback);
}

SceneAnnotationModel::~SceneAnnotationModel() = default;

// Returned weak, so the model does not keep a closed scene alive; callers lock it for the length
// of one read. With no view, or one of neither type, both casts give null and the result is empty.
boost::weak_ptr<TarnOperator> SceneAnnotationModel::viewEngine() const
{
    if (const auto* item = qobject_cast<const HvSceneViewItem*>(sceneVI_.data()))
        return item->scene();
    if (const auto* view = dynamic_cast<const AnnotationSceneView*>(sceneVI_.data()))
        return view->annotationEngine();
    return {};
}

TooN::SE3<double> SceneAnnotationModel::viewCoordinateSystem() const
{
    if (const auto* item = qobject_cast<const HvSceneViewItem*>(sceneVI_.data())) {
        try {
            return item->activeCoordSystemTransform();
        } catch (const std::exception&) {
            return {};  // the scan went meanwhile: the row goes with it
        }
    }
    if (const auto* view = dynamic_cast<const AnnotationSceneView*>(sceneVI_.data()))
        return view->activeCoordinateSystem();
    // A default-constructed SE3 is the identity, so without a view the user position equals the
    // global one.
    return {};
}

bool SceneAnnotationModel::viewIsConnectingAnnotations() const
{
    if (const auto* item = qobject_cast<const HvSceneViewItem*>(sceneVI_.data()))
        return item->isConnectingAnnotations();
    if (const auto* view = dynamic_cast<const AnnotationSceneView*>(sceneVI_.data()))
        return view->isConnectingAnnotations();
    return false;
}

// For reads in which a missing scene is an ordinary state, such as a view asking for rows while
// nothing is loaded. The access ends on return, so the result must be a value and not point into
// the set.
template <typename Result>
Result SceneAnnotationModel::readQuietly(Result fallback,
                                         const std::function<Result(const SceneAnnotationSet&)>& read) const
{
    // Held for the whole access, so the engine cannot go in the middle of it.
    const boost::shared_ptr<TarnOperator> engine = viewEngine().lock();
    if (!engine)
        return fallback;
    try {
        GuardedValue<SceneAnnotationSet>::ReadAccess set(annotationSetOf(*engine));
        return read(*set);
    } catch (const std::exception&) {
        return fallback;  // the list was invalidated: as good as no scene
    }
}

// For queries that treat a missing scene as an error: it raises, and exceptions from the read pass
// through as well, so each caller needs its own catch.
template <typename Result>
Result SceneAnnotationModel::readStrictly(const char* function, bool exclusive,
                                          const std::function<Result(const SceneAnnotationSet&)>& read) const
{
    const boost::shared_ptr<TarnOperator> engine = viewEngine().lock();
    if (!engine)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Annotation model has no scene", 602, function);
    // Both branches hand the callback a const set; the flag decides only whether other users of
    // the list are shut out meanwhile.
    if (exclusive) {
        GuardedValue<SceneAnnotationSet>::WriteAccess set(annotationSetOf(*engine));
        return read(*set);
    }
    GuardedValue<SceneAnnotationSet>::ReadAccess set(annotationSetOf(*engine));
    return read(*set);
}

int SceneAnnotationModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent asks for the children of an annotation; the list is flat, so there are none.
    if (parent.isValid())
        return 0;
    return readQuietly<int>(0, [](const SceneAnnotationSet& set) { return int(set.annotations.size()); });
}

// The same number for every row, whatever fields it has; FieldCountRole tells how many belong to
// the annotation.
int SceneAnnotationModel::columnCount(const QModelIndex&) const
{
    // Fields beyond the class editor's limit cannot be addressed by column.
    return kColumnCount;
}

QVariant SceneAnnotationModel::data(const QModelIndex& index, int role) const
{
    // Rejects roles the model does not define before the engine is locked or the list accessed.
    if (!index.isValid() || role < UIDRole || role >= SceneAnnotationRolesEND)
        return {};
    return readQuietly<QVariant>(QVariant(), [&](const SceneAnnotationSet& set) -> QVariant {
        const int row = index.row();
        // The index may be older than the list, so the row is checked under the same access that
        // reads it.
        if (row < 0 || row >= int(set.annotations.size()) || !set.annotations[std::size_t(row)])
            return {};
        return roleData(*set.annotations[std::size_t(row)], row, index.column(), role);
    });
}

// Runs while data() holds the read access, which keeps the reference valid. The column matters
// only to the field title, type and value roles.
QVariant SceneAnnotationModel::roleData(const SceneAnnotation& a, int row, int column, int role) const
{
    const auto* unfinished = dynamic_cast<const SceneAnnotationUnfinished*>(&a);
    switch (role) {
    case UIDRole: return QString::fromStdString(a.uid());
    case IsVisibleRole: return a.visible;
    case CaptionRole: return QString::fromStdWString(a.getCaption());
    case ClassNameRole: return QString::fromStdWString(a.className);
    // The row number keeps equal captions apart: two called "Pipe" in rows 4 and 7 become "Pipe4"
    // and "Pipe7".
    case SortKeyRole: return QString::fromStdWString(a.getCaption()) + QString::number(row);
    case DetailTextRole: return QString::fromStdWString(a.getDetails());
    case WebLinkRole: return QString::fromStdString(a.getWebLink());
    case FieldCountRole: return a.getFieldCount();
    case FieldTitleRole: return QString::fromStdWString(a.getFieldName(column));
    case FieldTypeRole: return static_cast<int>(a.getFieldType(column));
    case FieldValueRole: return fieldValue(a, row, column);
    case GlobalPosition3DRole: return toQVector(a.position());
    case UserPosition3DRole: return userPosition(a);
    case CameraPoseTranslationRole: {
        // ln() gives six coordinates, translation part first and rotation vector last. Together
        // the two roles give the pose back through SE3::exp; when there is a rotation, the first
        // three differ from get_translation().
        const TooN::Vector<6, double> log = a.cameraPose.ln();
        return toQVector(log.slice<0, 3>());
    }
    case CameraPoseRotationRodriguezRole: {
        const TooN::Vector<6, double> log = a.cameraPose.ln();
        return toQVector(log.slice<3, 3>());
    }
    case CameraPoseDistanceRole: return a.cameraPoseDistance;
    case IsOccludedRole: return a.hidden;
    case TypeRole: return annotationTypeFromKind(a.kind());
    case IsMeasurementTargetOptionRole: return a.measurementTargetOptions != 0;
    case IsMeasurementTargetChoiceRole: return a.measurementTargetChoices != 0;
    case TypeDependentData1Role:
    case TypeDependentData2Role:
    case TypeDependentData3Role: return primitiveValue(a, role);
    case ShowDetailsState: return a.showDetails;
    case MainPhotoUrl:
    case MainPhotoUrlThumbnail: {
        const bool thumbnail = role == MainPhotoUrlThumbnail;
        // An unfinished annotation serves its own photo under any field number, so 0 only fills
        // the place in the URL.
        if (unfinished != nullptr)
            return photoUrl(row, 0, thumbnail);
        const int field = a.findMainPhotoIndex();
        // A negative index means there is no main photo; the role is then an empty string and not
        // a URL that would lead to a placeholder.
        return field < 0 ? QString() : photoUrl(row, field, thumbnail);
    }
    case ModelIndexRole: return row;
    case IsPossibleMeasurementTargetRole: return isPossibleTarget(a, row);
    case LatLongRole: return latLongInWgs84(a);
    // Only unfinished annotations have this state; all others count as initialized.
    case IsInitializedRole: return unfinished == nullptr || unfinished->initialized;
    case PhotoSourceCameraRole: {
        const AnnotationPhotoData* photo = a.photoData();
        // -1 tells QML that there is no photo whose source could be named.
        return photo != nullptr ? photo->source : -1;
    }
    case HasLatLongContentRole: {
        const auto* field = a.findLatLongField();
        return field != nullptr && field->hasValue();
    }
    default: return {};
    }
}

// Converts a field by its declared type, and any_cast demands exactly the type that is stored. A
// mismatch throws bad_any_cast, which is not caught here but in readQuietly, so data() then
// returns an invalid QVariant.
QVariant SceneAnnotationModel::fieldValue(const SceneAnnotation& a, int row, int column) const
{
    try {
        switch (a.getFieldType(column)) {
        case AnnotationFieldBase::None: return QString();
        case AnnotationFieldBase::Url: return QString::fromStdString(boost::any_cast<std::string>(a.getFieldValue(column)));
        case AnnotationFieldBase::Number: return boost::any_cast<double>(a.getFieldValue(column));
        // A photo field yields the address of its thumbnail, never pixels; the image itself is
        // fetched later through the provider.
        case AnnotationFieldBase::Photo: return a.hasPhotoAt(column) ? photoUrl(row, column, true) : QString();
        case AnnotationFieldBase::LatLong: {
            // Four doubles: through floats a position would move by a metre.
            const auto v = boost::any_cast<TooN::Vector<4, double>>(a.getFieldValue(column));
            return QVariantList{v[0], v[1], v[2], v[3]};
        }
        case AnnotationFieldBase::Text:
        case AnnotationFieldBase::File: return QString::fromStdWString(boost::any_cast<std::wstring>(a.getFieldValue(column)));
        default: {
            // Plane and cylinder markers carry no text.
            const boost::any value = a.getFieldValue(column);
            // The pointer form of any_cast gives null on another type where the value form would
            // throw, so such markers end as an empty string.
            const auto* text = boost::any_cast<std::wstring>(&value);
            return text != nullptr ? QString::fromStdWString(*text) : QString();
        }
        }
    } catch (const SceneAnnotation::BadFieldIndexException& e) {
        Tlog::line().markError() << "Annotation row " << row << ", bad field index " << e.index << std::endl;
        return QString();
    }
}

QVariant SceneAnnotationModel::userPosition(const SceneAnnotation& a) const
{
    const TooN::SE3<double> system = viewCoordinateSystem();
    const TooN::Vector<3, double> p = a.position();
    // Inverts p = R * u + t, so the translation has to come off before the rotation is undone.
    // With t = (1, 0, 0) and no rotation, the global point (3, 2, 0) becomes (2, 2, 0).
    return toQVector(system.get_rotation().inverse() * (p - system.get_translation()));
}

bool SceneAnnotationModel::isPossibleTarget(const SceneAnnotation& a, int row) const
{
    // While annotations are being connected, several rows can be targets and are looked up in a
    // list; otherwise there is at most one candidate row per kind.
    if (viewIsConnectingAnnotations())
        return std::find(connectTargetRows_.begin(), connectTargetRows_.end(), row) != connectTargetRows_.end();
    const int slot = slotOfKind(a.kind());
    // The slot test must come first, since -1 would index outside the array.
    return slot >= 0 && possibleTargetRow_[std::size_t(slot)] == row;
}

QHash<int, QByteArray> SceneAnnotationModel::roleNames() const
{
    // These names are what QML delegates bind to and the keys of the maps get() returns, so
    // renaming one breaks its users without a compile error. A role left out here is also absent
    // from those maps.
    return {{UIDRole, "uid"},
            {IsVisibleRole, "isVisible"},
            {CaptionRole, "caption"},
            {ClassNameRole, "className"},
            {SortKeyRole, "sortKey"},
            {DetailTextRole, "detailText"},
            {WebLinkRole, "webLink"},
            {FieldCountRole, "fieldCount"},
            {FieldTitleRole, "fieldTitle"},
            {FieldTypeRole, "fieldType"},
            {FieldValueRole, "fieldValue"},
            {GlobalPosition3DRole, "globalPosition3D"},
            {UserPosition3DRole, "userPosition3D"},
            {CameraPoseTranslationRole, "cameraPoseTranslation"},
            {CameraPoseRotationRodriguezRole, "cameraPoseRotationRodriguez"},
            {CameraPoseDistanceRole, "cameraPoseDistance"},
            {IsOccludedRole, "isOccluded"},
            {TypeRole, "type"},
            {IsMeasurementTargetOptionRole, "isMeasurementTargetOption"},
            {IsMeasurementTargetChoiceRole, "isMeasurementTargetChoice"},
            {TypeDependentData1Role, "typeDependentData1"},
            {TypeDependentData2Role, "typeDependentData2"},
            {TypeDependentData3Role, "typeDependentData3"},
            {ShowDetailsState, "showDetails"},
            {MainPhotoUrl, "mainPhotoUrl"},
            {MainPhotoUrlThumbnail, "mainPhotoUrlThumbnail"},
            {ModelIndexRole, "modelIndex"},
            {IsPossibleMeasurementTargetRole, "isPossibleMeasurementTarget"},
            {LatLongRole, "latLong_WGS84"},
            {IsInitializedRole, "isInitialized"},
            {PhotoSourceCameraRole, "photoSourceCamera"},
            {HasLatLongContentRole, "hasLatLongContent"}};
}

void SceneAnnotationModel::setSceneVI(QObject* sceneVI)
{
    if (sceneVI_ == sceneVI)
        return;
    // A new view can mean another scene and so a different list. The pointer changes between begin
    // and end of the reset, so that attached views drop their old indexes and ask for the row
    // count again.
    beginResetModel();
    sceneVI_ = sceneVI;
    endResetModel();
    emit sceneVIChanged();
}

void SceneAnnotationModel::setMeasurementModel(QObject* model)
{
    // An unchanged pointer returns early, so onMeasurementModelChanged does not run again for the
    // same model.
    if (measurementModel_ == model)
        return;
    measurementModel_ = model;
    emit measurementModelChanged();
}

SaveState* SceneAnnotationModel::saveStateRef() const
{
    return qobject_cast<SaveState*>(saveState_.data());
}

void SceneAnnotationModel::setSaveStateRef(SaveState* saveState)
{
    if (saveState_ == saveState)
        return;
    saveState_ = saveState;
    // Also runs connectJournalPlayback, which the constructor connected to this signal.
    emit saveStateChanged();
}

AnnotationFieldType::AnnotationFieldEnum SceneAnnotationModel::getFieldType(int indexModel, int indexField)
{
    try {
        Tlog::verboseLine() << "Annotation: Get FieldType (" << indexModel << ", " << indexField << ")." << std::endl;
        return readStrictly<AnnotationFieldType::AnnotationFieldEnum>(
            "SceneAnnotationModel::getFieldType", true, [&](const SceneAnnotationSet& set) {
                // A row outside the list is answered with None and not treated as an error; only a
                // missing scene or a throwing read reaches the catch below.
                if (indexModel < 0 || indexModel >= int(set.annotations.size()))
                    return AnnotationFieldType::None;
                // The cast carries the bare number over, so both enums have to keep the same
                // values for the same field types.
                return static_cast<AnnotationFieldType::AnnotationFieldEnum>(
                    set.annotations[std::size_t(indexModel)]->getFieldType(indexField));
            });
    } catch (...) {
        reportSlotException("SceneAnnotationModel::getFieldType");
        return AnnotationFieldType::None;
    }
}

bool SceneAnnotationModel::getVisibilityOfAll()
{
    try {
        Tlog::verboseLine() << "Annotation: Get visibility of all." << std::endl;
        return readStrictly<bool>("SceneAnnotationModel::getVisibilityOfAll", false, [](const SceneAnnotationSet& set) {
            // all_of is true for an empty list, which agrees with the value returned after an
            // error; a single hidden annotation makes it false.
            return std::all_of(set.annotations.begin(), set.annotations.end(), [](const auto& a) { return a->visible; });
        });
    } catch (...) {
        reportSlotException("SceneAnnotationModel::getVisibilityOfAll");
        return true;
    }
}

bool SceneAnnotationModel::getShowDetailsOfAll()
{
    try {
        Tlog::verboseLine() << "Annotation: Get show details of all." << std::endl;
        return readStrictly<bool>("SceneAnnotationModel::getShowDetailsOfAll", false,
                                  [](const SceneAnnotationSet& set) {
                                      // As with visibility, an empty list counts as true and one
                                      // annotation with its details closed gives false.
                                      return std::all_of(set.annotations.begin(), set.annotations.end(),
                                                         [](const auto& a) { return a->showDetails; });
                                  });
    } catch (...) {
        reportSlotException("SceneAnnotationModel::getShowDetailsOfAll");
        return true;
    }
}

int SceneAnnotationModel::getUnfinishedCount()
{
    try {
        Tlog::verboseLine() << "Annotation: Get unfinished count." << std::endl;
        return readStrictly<int>("SceneAnnotationModel::getUnfinishedCount", false, [](const SceneAnnotationSet& set) {
            return int(std::count_if(set.annotations.begin(), set.annotations.end(),
                                     [](const auto& a) { return a->kind() == SceneAnnotation::Unfinished; }));
        });
    } catch (...) {
        reportSlotException("SceneAnnotationModel::getUnfinishedCount");
        // After an error the count is 0, the same as for a scene with nothing unfinished.
        return 0;
    }
}

int SceneAnnotationModel::getNumberOfDifferentTypesInUse()
{
    try {
        Tlog::verboseLine() << "Annotation: Get number of kinds in use." << std::endl;
        return readStrictly<int>("SceneAnnotationModel::getNumberOfDifferentTypesInUse", false,
                                 [](const SceneAnnotationSet& set) {
                                     // The set drops repeated kinds: three points and one plane
                                     // give 2.
                                     std::set<int> kinds;
                                     for (const auto& a : set.annotations)
                                         kinds.insert(a->kind());
                                     return int(kinds.size());
                                 });
    } catch (...) {
        reportSlotException("SceneAnnotationModel::getNumberOfDifferentTypesInUse");
        return 0;
    }
}

QVariantMap SceneAnnotationModel::get(int row) const
{
    // Uses column 0, so the field roles in the map describe the first field. Each role is read
    // through data() and takes its own access to the list.
    return itemModelRowAsMap(*this, row);
}

QVariantMap SceneAnnotationModel::get(int row, int col) const
{
    // Here the field roles follow the given column; one at or beyond kColumnCount makes an invalid
    // index, and all values in the map are then invalid.
    return itemModelRowAsMap(*this, row, col);
}

int SceneAnnotationModel::getFieldCount(int indexModel) const
{
    return readQuietly<int>(0, [&](const SceneAnnotationSet& set) {
        // No scene, a negative row and a row past the end all give 0, so QML can loop over the
        // count without asking first.
        return indexModel >= 0 && indexModel < int(set.annotations.size())
                   ? set.annotations[std::size_t(indexModel)]->getFieldCount()
                   : 0;
    });
}

QStringList SceneAnnotationModel::getFieldTitleList(int indexModel) const
{
    return readQuietly<QStringList>(QStringList(), [&](const SceneAnnotationSet& set) {
        QStringList titles;
        if (indexModel >= 0 && indexModel < int(set.annotations.size()))
            for (const auto& field : set.annotations[std::size_t(indexModel)]->fields())
                titles << QString::fromStdWString(field->name);
        return titles;
    });
}
