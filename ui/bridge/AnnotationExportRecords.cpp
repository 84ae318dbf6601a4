// The export record of one annotation, from its fields and its kind's
// geometry; the keys' forms are those of AnnotationExport.cpp.

#include "ui/bridge/AnnotationExport.h"

#include <set>

#include "scene/annotations/SceneAnnotation.h"
#include "scene/annotations/WideText.h"
#include "scene/measure/ScenePrimitive.h"

namespace annotation_export {

namespace {

// annotationRecord starts a record with the unit name, the uid and the type name, then has
// addFieldKeys write the keys of each field and addKindKeys those that depend on the kind. All of
// these steps write into the same Record, so a later step can replace what an earlier one stored
// under the same key. Geometry is handed to the key helpers as stored, together with toExport and
// unitScale. Image bytes go out through the PhotoFolder, and the record keeps what writePhoto
// returns. hasSeveralKinds stands apart and compares only the kinds in a list.
TooN::Vector<3, double> asDouble(const AnnotationPosition& position)
{
    return TooN::makeVector(double(position[0]), double(position[1]), double(position[2]));
}

bool hasPositionKeys(int kind)
{
    return kind == SceneAnnotation::Point || kind == SceneAnnotation::Photo || kind == SceneAnnotation::Unfinished ||
           kind == SceneAnnotation::CoordLatLong;
}

// The kind is used as an index into annotationTypeNames, so the table's order must follow the kind
// values. A kind of -1, or one equal to the table's size, gives "None" instead of reading outside
// it.
std::string typeNameOf(int kind)
{
    const bool known = kind >= 0 && kind < static_cast<int>(annotationTypeNames.size());
    return known ? annotations::toUtf8(annotationTypeNames[static_cast<std::size_t>(kind)]) : std::string("None");
}

// The photo file of a filled photo field; an empty one has nothing to write.
void addPhotoFile(Record& record, const SceneAnnotation& annotation, const AnnotationFieldPhoto& field,
                  PhotoFolder& photos)
{
    const AnnotationPhotoData& photo = field.photo;
    if (!photo.holdsImage())
        return;
    const std::vector<std::uint8_t> bytes(photo.imageData.begin(), photo.imageData.end());
    // The key is fixed; the field's own name already holds the text that addFieldKeys took from
    // value().
    record["FileName"] =
        photos.writePhoto(annotation.uid(), annotations::toUtf8(photo.fileName), annotations::toUtf8(annotation.getCaption()),
                          annotations::toUtf8(field.name), photo.mimeType, bytes);
}

// The static_casts rely on fieldType() matching the object's real class, as nothing checks it
// here. A new field type that carries a value needs its own case, or it ends in the default and is
// left out silently.
void addFieldKeys(Record& record, const SceneAnnotation& annotation, const AnnotationFieldBase& field,
                  double unitScale, const std::string& unitName, PhotoFolder& photos)
{
    const std::string key = annotations::toUtf8(field.name);
    switch (field.fieldType()) {
    case AnnotationFieldBase::Text:
        record[key] = annotations::toUtf8(static_cast<const AnnotationFieldText&>(field).text);
        break;
    case AnnotationFieldBase::File:
        record[key] = annotations::toUtf8(static_cast<const AnnotationFieldFile&>(field).fileName);
        break;
    case AnnotationFieldBase::Url:
        record[key] = static_cast<const AnnotationFieldUrl&>(field).url;
        break;
    case AnnotationFieldBase::Number:
        record[key] = static_cast<const AnnotationFieldNumber&>(field).number;
        break;
    case AnnotationFieldBase::Photo: {
        const auto& photoField = static_cast<const AnnotationFieldPhoto&>(field);
        // value() must hold exactly a std::string here; with another type inside, the cast throws
        // boost::bad_any_cast and no record is returned.
        record[key] = boost::any_cast<std::string>(photoField.value());
        addPhotoFile(record, annotation, photoField, photos);
        break;
    }
    case AnnotationFieldBase::LatLong: {
        const auto& latLong = static_cast<const AnnotationFieldLatLong&>(field);
        record[key] = latLongFieldText(latLong.latitude, latLong.longitude, latLong.altitude, latLong.epsgCode,
                                       unitScale, unitName);
        addStatePlaneKeys(record, key, latLong.latitude, latLong.longitude, latLong.altitude, latLong.epsgCode,
                          unitScale, unitName);
        break;
    }
    default:
        // Plane and cylinder fields only mark the class; they carry no value.
        break;
    }
}

void addKindKeys(Record& record, const SceneAnnotation& annotation, const TooN::SE3<double>& toExport,
                 double unitScale)
{
    const int kind = annotation.kind();
    // Separate from the chain below, because a photo gets both position keys and photo keys.
    if (hasPositionKeys(kind))
        addPositionKeys(record, asDouble(annotation.position()), toExport, unitScale);
    if (kind == SceneAnnotation::Photo) {
        const AnnotationPhotoData* photo = annotation.photoData();
        // Without photo data the keys are still requested, with size 0 by 0 and an empty MIME
        // type.
        addPhotoKeys(record, photo != nullptr ? photo->width : 0, photo != nullptr ? photo->height : 0,
                     photo != nullptr ? photo->mimeType : std::string());
    } else if (const auto* cylinder = dynamic_cast<const ScenePrimitiveCylinder*>(&annotation)) {
        // Cylinders and planes are recognised by their class, not by their kind number.
        addCylinderKeys(record, cylinder->cylinder.axisPoint, cylinder->cylinder.axisDirection,
                        cylinder->cylinder.radius, toExport, unitScale);
    } else if (const auto* plane = dynamic_cast<const ScenePrimitivePlane*>(&annotation)) {
        addPlaneKeys(record, plane->plane.point, plane->plane.normal, toExport, unitScale);
    }
}

} // namespace

Record annotationRecord(const SceneAnnotation& annotation, const TooN::SE3<double>& toExport, double unitScale,
                        const std::string& unitName, PhotoFolder& photos)
{
    Record record = startRecord(unitName, annotation.uid(), typeNameOf(annotation.kind()));
    for (const auto& field : annotation.fields())
        if (field != nullptr)
            addFieldKeys(record, annotation, *field, unitScale, unitName, photos);
    addKindKeys(record, annotation, toExport, unitScale);
    return record;
}

bool hasSeveralKinds(const std::vector<std::shared_ptr<SceneAnnotation>>& annotations)
{
    // The set drops repeats: two points and a null entry leave one kind and give false, a point
    // and a photo give true. An empty list gives false.
    std::set<int> kinds;
    for (const auto& annotation : annotations)
        if (annotation != nullptr)
            kinds.insert(annotation->kind());
    return kinds.size() > 1;
}

} // namespace annotation_export
