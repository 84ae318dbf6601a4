#pragma once

// Annotations of a scan as plain records: a marker at a 3D position with a
// 16-byte random identifier, a class name and an ordered list of typed
// fields (the first one the caption). Kinds: the plain point, the photo, the
// latitude/longitude origin, the annotation a photo starts before the user
// has given it a class, and the detected primitives (scene/measure/).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <TooN/TooN.h>
#include <TooN/se3.h>

#include "imaging/Image.h"
#include "scene/annotations/AnnotationFields.h"
// The depth pickers once lived here; their users include this header.
#include "scene/annotations/DepthPicking.h"

using AnnotationPosition = TooN::Vector<3, float>;

// Latitude, longitude and altitude of an annotation's first LatLong field
// and the EPSG code they are given in (-1: none).
struct AnnotationLatLong {
    double latitude = 0.0;
    double longitude = 0.0;
    double altitude = 0.0;
    int epsgCode = -1;
};

using AnnotationIdentifier = std::array<std::uint8_t, 16>;

// The 36-character lower-case text of an identifier (8-4-4-4-12).
std::string uidText(const AnnotationIdentifier& identifier);
// The identifier of such a text (either case); nothing for any other text.
std::optional<AnnotationIdentifier> parseUidText(const std::string& text);

class SceneAnnotation {
public:
    // Stored kind codes. They differ from the QML enumeration: convert only
    // through annotationTypeFromKind / kindFromAnnotationType.
    enum Kind : std::uint8_t {
        None = 0,
        Point = 1,
        Plane = 2,
        Cylinder = 3,
        Line = 4,
        Photo = 5,
        Unfinished = 6,
        CoordLatLong = 7,
    };
    struct BadFieldIndexException {
        int index;
    };

    // Neither visible nor placed: for readers and subclasses that set both.
    SceneAnnotation();
    explicit SceneAnnotation(const AnnotationPosition& position);
    // For readers: `uid` must be the text of an identifier, else
    // std::invalid_argument.
    SceneAnnotation(const std::string& uid, const AnnotationPosition& position);
    SceneAnnotation(const SceneAnnotation&) = default;
    SceneAnnotation& operator=(const SceneAnnotation&) = default;
    virtual ~SceneAnnotation() = default;

    // The stored kind code (Kind); subclasses override it.
    virtual int kind() const { return Point; }
    Kind type() const { return static_cast<Kind>(kind()); }

    const AnnotationIdentifier& identifier() const { return mIdentifier; }
    void setIdentifier(const AnnotationIdentifier& identifier) { mIdentifier = identifier; }
    std::string uid() const { return uidText(mIdentifier); }
    const AnnotationPosition& position() const { return mPosition; }
    void setPosition(const AnnotationPosition& position) { mPosition = position; }

    AnnotationFieldList& fields() { return mFields; }
    const AnnotationFieldList& fields() const { return mFields; }
    int getFieldCount() const { return static_cast<int>(mFields.size()); }
    AnnotationFieldBase* getField(int index) const;  // BadFieldIndexException
    std::wstring getFieldName(int index) const;      // empty when out of range
    AnnotationFieldBase::Type getFieldType(int index) const;  // None when out of range
    boost::any getFieldValue(int index) const;                // BadFieldIndexException
    // BadFieldIndexException; the kind's boost::bad_any_cast passes through.
    void setFieldValue(int index, const boost::any& value);

    // The caption is field 0 when that is a text field; stored files may
    // break the rule, so it is checked, not assumed.
    std::wstring getCaption() const;
    void setCaption(const std::wstring& text);
    AnnotationFieldText* findDetailsField() const;  // first editable text field
    std::wstring getDetails() const;
    void setDetails(const std::wstring& text);
    AnnotationFieldUrl* findUrlField() const;
    std::string getWebLink() const;
    void setWebLink(std::string url);
    AnnotationFieldLatLong* findLatLongField() const;
    AnnotationLatLong getLatLong() const;  // (0, 0, 0, -1) without a LatLong field
    // Null, and nothing changed, without a LatLong field.
    AnnotationFieldLatLong* setLatLong(double latitude, double longitude, double altitude, int epsgCode);
    int findMainPhotoIndex() const;  // first photo field holding image bytes; -1
    bool hasPhotoAt(int index) const;
    // The pending photo of an unfinished annotation, else the first photo
    // field's (filled or not); null when there is none.
    const AnnotationPhotoData* photoData() const;
    AnnotationFieldPhoto* findMandatoryPhotoField() const;
    // Internal error without a mandatory photo field.
    const AnnotationPhotoData& mandatoryPhoto() const;
    AnnotationPhotoData& mandatoryPhoto();

    // Appends deep copies of the class's value fields (not the primitive
    // markers); fields already there stay.
    void setClass(const std::wstring& name, bool isBuiltIn, const AnnotationFieldList& classFields);
    // Replaces the fields by the built-in "Point" class's.
    void applyDefaultClass();

    bool visible = true;
    bool showDetails = false;
    TooN::SE3<double> cameraPose;
    float cameraPoseDistance = 0.0f;
    // Label behind the rendered surface in the current view, and whether
    // that last changed. The render thread writes both under the annotation
    // set's write access.
    bool hidden = false;
    bool changed = false;
    // Measurement targets, bit i for measurement point i: offered as the
    // target of that point, and chosen as its target.
    std::uint8_t measurementTargetOptions = 0;
    std::uint8_t measurementTargetChoices = 0;
    std::vector<char> extraData;  // stored bytes this version does not know
    std::wstring className;
    std::int32_t classIsBuiltIn = 0;
    AnnotationIdentifier quinceUid{};  // key frame it was placed on; zeros: none

private:
    template <typename Field>
    Field* findField(bool (*accepts)(const Field&)) const;

    AnnotationIdentifier mIdentifier{};
    AnnotationPosition mPosition = TooN::Zeros;
    AnnotationFieldList mFields;
};

class SceneAnnotationPhoto : public SceneAnnotation {
public:
    using SceneAnnotation::SceneAnnotation;
    int kind() const override { return Photo; }
};

class SceneAnnotationCoord : public SceneAnnotation {
public:
    using SceneAnnotation::SceneAnnotation;
    int kind() const override { return CoordLatLong; }
};

// An annotation placed with a photo before the user chose its class (the
// engine's photo shot makes it); completing it turns it into `targetKind`.
class SceneAnnotationUnfinished : public SceneAnnotation {
public:
    using SceneAnnotation::SceneAnnotation;
    int kind() const override { return Unfinished; }

    bool initialized = false;  // a class has been applied
    Kind targetKind = Point;
    AnnotationPhotoData photo;
    float centreDepth = 0.0f;  // depth at the photo's centre when placed (mm)
};

// Kind code -> QML AnnotationType value (Point 0, Plane 1, Cylinder 2,
// Photo 3, None 4, Unfinished 5, CoordLatLong 6), and back.
int annotationTypeFromKind(int kind);
int kindFromAnnotationType(int annotationType);

// Names of the kinds by code.
extern const std::array<std::wstring, 8> annotationTypeNames;
