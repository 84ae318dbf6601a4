#pragma once

// The kinds of annotations and of their fields as QML sees them. The
// annotation kinds differ from the stored kind codes; convert only through
// annotationTypeFromKind / kindFromAnnotationType (ui/annotations/).

#include <QObject>

class AnnotationType {
    Q_GADGET
public:
    enum AnnotationTypeEnum {
        Point = 0,
        Plane = 1,
        Cylinder = 2,
        Photo = 3,
        None = 4,
        Unfinished = 5,
        CoordLatLong = 6,
        AnnotationTypeCount = 7,
    };
    Q_ENUM(AnnotationTypeEnum)
};

class AnnotationFieldType {
    Q_GADGET
public:
    // The values of AnnotationFieldBase::Type.
    enum AnnotationFieldEnum {
        None = 0,
        Text = 1,
        Url = 2,
        Number = 3,
        Photo = 4,
        File = 5,
        LatLong = 6,
        Plane = 7,
        Cylinder = 8,
    };
    Q_ENUM(AnnotationFieldEnum)
};

Q_DECLARE_METATYPE(AnnotationType::AnnotationTypeEnum)
Q_DECLARE_METATYPE(AnnotationFieldType::AnnotationFieldEnum)
