#pragma once

// The typed fields an annotation carries (copied from its class), and the
// photo record held by photo fields and by annotations still waiting for a
// class. Values travel as boost::any so that the list model and the class
// editor can treat every kind alike; each kind accepts exactly its own
// value type.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <TooN/TooN.h>

// Cameras a photograph can come from (the list model shows the code).
enum PhotoSourceCamera : int {
    kPhotoSource3dCam = 0,
    kPhotoSourceTabletCam = 1,
    kPhotoSourceExternalCam = 2,
};

// An encoded photograph (the file's bytes) with its thumbnail as raw pixels.
struct AnnotationPhotoData {
    int width = 0;
    int height = 0;
    std::wstring fileName;
    std::string mimeType;
    int thumbWidth = 0;
    int thumbHeight = 0;
    int thumbFormat = 0;  // QImage::Format of the thumbnail pixels
    std::vector<char> imageData;
    int source = kPhotoSource3dCam;
    std::vector<char> thumbData;

    // Byte lists whose length is 0 or negative are left as they were;
    // `source` is never changed here.
    void setPhoto(const char* imageBytes, int imageLength, int imageWidth, int imageHeight, const char* thumbBytes,
                  int thumbLength, int thumbnailWidth, int thumbnailHeight, int thumbnailFormat,
                  const std::wstring& photoFileName, std::string photoMimeType);
    void setThumbnail(const char* thumbBytes, int thumbLength, int thumbnailWidth, int thumbnailHeight,
                      int thumbnailFormat);
    // Empties everything but `source`.
    void clear();
    bool holdsImage() const { return width >= 1 && height >= 1 && !imageData.empty(); }
};

class AnnotationFieldBase {
public:
    enum Type : int { None = 0, Text = 1, Url = 2, Number = 3, Photo = 4, File = 5, LatLong = 6, Plane = 7, Cylinder = 8 };
    // A type code that no field kind has, met while converting outside values.
    struct UnknownFieldTypeException {
        int type;
    };

    AnnotationFieldBase() = default;
    AnnotationFieldBase(const AnnotationFieldBase&) = default;
    AnnotationFieldBase& operator=(const AnnotationFieldBase&) = default;
    virtual ~AnnotationFieldBase() = default;

    virtual Type fieldType() const = 0;
    // The base reports its own type as value, takes no value and holds none.
    virtual boost::any value() const { return fieldType(); }
    virtual void setValue(const boost::any&) {}
    virtual bool hasValue() const { return false; }

    std::wstring name;
    std::int32_t isEditable = 1;   // 0 for the caption: the class editor leaves it alone
    std::int32_t isMandatory = 0;  // only meaningful for photo fields
    std::vector<char> extraData;   // stored bytes this version does not know, written back as read
};

using AnnotationFieldList = std::vector<std::shared_ptr<AnnotationFieldBase>>;

class AnnotationFieldText final : public AnnotationFieldBase {
public:
    Type fieldType() const override { return Text; }
    boost::any value() const override { return text; }
    void setValue(const boost::any& value) override;
    bool hasValue() const override { return !text.empty(); }
    std::wstring text;
};

class AnnotationFieldUrl final : public AnnotationFieldBase {
public:
    Type fieldType() const override { return Url; }
    boost::any value() const override { return url; }
    void setValue(const boost::any& value) override;
    bool hasValue() const override { return !url.empty(); }
    std::string url;
};

class AnnotationFieldNumber final : public AnnotationFieldBase {
public:
    Type fieldType() const override { return Number; }
    boost::any value() const override { return number; }
    void setValue(const boost::any& value) override;
    bool hasValue() const override { return true; }
    double number = 0.0;
};

class AnnotationFieldPhoto final : public AnnotationFieldBase {
public:
    Type fieldType() const override { return Photo; }
    // A one-line description, not the picture.
    boost::any value() const override;
    bool hasValue() const override { return photo.holdsImage(); }
    AnnotationPhotoData photo;
};

class AnnotationFieldFile final : public AnnotationFieldBase {
public:
    Type fieldType() const override { return File; }
    boost::any value() const override { return fileName; }
    bool hasValue() const override { return !fileName.empty() && !content.empty(); }
    void setFile(const char* bytes, int length, const std::wstring& name, std::string mime);
    std::wstring fileName;
    std::string mimeType;
    std::vector<char> content;
};

class AnnotationFieldLatLong final : public AnnotationFieldBase {
public:
    Type fieldType() const override { return LatLong; }
    // (latitude, longitude, altitude, EPSG code)
    boost::any value() const override;
    void setValue(const boost::any& value) override;
    // The code alone is no value; a NaN coordinate is one.
    bool hasValue() const override { return latitude != 0.0 || longitude != 0.0 || altitude != 0.0; }
    double latitude = 0.0;
    double longitude = 0.0;
    double altitude = 0.0;
    int epsgCode = -1;  // -1: none given
};

// Plane and cylinder fields carry no value: they mark a class as one whose
// annotations are detected primitives.
class AnnotationFieldPlane final : public AnnotationFieldBase {
public:
    Type fieldType() const override { return Plane; }
    bool hasValue() const override { return true; }
};

class AnnotationFieldCylinder final : public AnnotationFieldBase {
public:
    Type fieldType() const override { return Cylinder; }
    bool hasValue() const override { return true; }
};

// A field of type 1 to 8 with every member at its start value; null for any
// other code. The caller owns the result.
AnnotationFieldBase* createAnnotationField(int type);
// A member-wise copy of the field; null for a field of an unknown type.
AnnotationFieldBase* cloneAnnotationField(const AnnotationFieldBase& field);
std::shared_ptr<AnnotationFieldBase> cloneAnnotationFieldShared(const AnnotationFieldBase& field);
// What the class editor accepts: primitive markers always, others when named.
bool isFieldDefinitionValid(const AnnotationFieldBase& field);
// Caption (not editable), WebLink, Details and Lat/Long.
void appendDefaultFields(AnnotationFieldList& list);

// Names of the field types by code, and a tenth, empty entry.
extern const std::array<std::wstring, 10> annotationFieldTypeNames;
