.pragma library

// The icon of an annotation type (AnnotationType numbers).
function iconFor(type) {
    switch (type) {
    case 0: return "qrc:/images/location_small.png";
    case 1: return "qrc:/images/plane.png";
    case 2: return "qrc:/images/cylinder.png";
    case 3: return "qrc:/images/photo.png";
    case 5: return "qrc:/images/unfinished.png";
    case 6: return "qrc:/images/latlong.png";
    default: return "qrc:/images/cancel.png";
    }
}

// The icon of an annotation class's kind: only points, planes, cylinders
// and photos have one.
function classIconFor(type) {
    return type >= 0 && type <= 3 ? iconFor(type) : "";
}
