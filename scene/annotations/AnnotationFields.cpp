/*
 * Implements the value access, creation and copying of annotation fields, plus the filling and
 * clearing of photo records. Setters that take a boost::any check its exact type first, so a wrong
 * type throws boost::bad_any_cast and leaves the field unchanged. Creation and cloning each switch
 * over the type code, so a new kind needs a case in both.
 */
#include "scene/annotations/AnnotationFields.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <typeinfo>

#include "scene/annotations/WideText.h"

namespace {

// Each kind takes exactly its own value type: an int offered to a number
// field is a caller's mistake, not a number.
template <typename T>
const T& exactly(const boost::any& value)
{
    if (value.empty() || value.type() != typeid(T))
        throw boost::bad_any_cast();
    // The pointer form of any_cast gives the address inside the any, so nothing is copied here and
    // the reference lasts only as long as the caller's value.
    return *boost::any_cast<T>(&value);
}

void copyBytes(std::vector<char>& into, const char* bytes, int length)
{
    // Returning before assign is what keeps the old bytes when there is nothing to copy.
    if (length <= 0)
        return;
    into.assign(bytes, bytes + length);
}

// The static_cast is unchecked: Field must be the class that belongs to the field's type code. The
// copy constructor also takes along the base members, such as the name, the flags and the extra
// data.
template <typename Field>
AnnotationFieldBase* copyOf(const AnnotationFieldBase& field)
{
    return new Field(static_cast<const Field&>(field));
}

} // namespace

// Indexed by type code, so the order must follow the Type enum: Number is 3 and its name is the
// fourth entry.
const std::array<std::wstring, 10> annotationFieldTypeNames = {
    L"None", L"Text", L"Url", L"Number", L"Photo", L"File", L"LatLong", L"Plane", L"Cylinder", L""};

void AnnotationPhotoData::setPhoto(const char* imageBytes, int imageLength, int imageWidth, int imageHeight,
                                   const char* thumbBytes, int thumbLength, int thumbnailWidth, int thumbnailHeight,
                                   int thumbnailFormat, const std::wstring& photoFileName, std::string photoMimeType)
{
    copyBytes(imageData, imageBytes, imageLength);
    copyBytes(thumbData, thumbBytes, thumbLength);
    width = imageWidth;
    height = imageHeight;
    thumbWidth = thumbnailWidth;
    thumbHeight = thumbnailHeight;
    thumbFormat = thumbnailFormat;
    fileName = photoFileName;
    mimeType = std::move(photoMimeType);
}

void AnnotationPhotoData::setThumbnail(const char* thumbBytes, int thumbLength, int thumbnailWidth,
                                       int thumbnailHeight, int thumbnailFormat)
{
    // Unlike setPhoto, an empty thumbnail replaces the old one: a length of -1 becomes 0, the
    // range is empty and thumbData ends up empty.
    thumbData.assign(thumbBytes, thumbBytes + std::max(thumbLength, 0));
    thumbWidth = thumbnailWidth;
    thumbHeight = thumbnailHeight;
    thumbFormat = thumbnailFormat;
}

void AnnotationPhotoData::clear()
{
    // The assignment below resets every member to its initialiser, so the source has to be saved
    // first and put back afterwards.
    const int keptSource = source;
    *this = AnnotationPhotoData{};
    source = keptSource;
}

void AnnotationFieldText::setValue(const boost::any& value)
{
    text = exactly<std::wstring>(value);
}

void AnnotationFieldUrl::setValue(const boost::any& value)
{
    url = exactly<std::string>(value);
}

void AnnotationFieldNumber::setValue(const boost::any& value)
{
    number = exactly<double>(value);
}

// Builds narrow text, hence the UTF-8 conversion of the wide file name. A 640 x 480 image/jpeg
// named a.jpg from source 0 gives "Photo image/jpeg, file: a.jpg, size: 640 x 480, source: 0".
boost::any AnnotationFieldPhoto::value() const
{
    std::ostringstream description;
    description << "Photo " << photo.mimeType << ", file: " << annotations::toUtf8(photo.fileName) << ", size: " << photo.width
                << " x " << photo.height << ", source: " << photo.source;
    return description.str();
}

void AnnotationFieldFile::setFile(const char* bytes, int length, const std::wstring& name, std::string mime)
{
    copyBytes(content, bytes, length);
    fileName = name;
    mimeType = std::move(mime);
}

boost::any AnnotationFieldLatLong::value() const
{
    // The code travels as the fourth double, which holds any 32-bit int exactly.
    return TooN::Vector<4, double>(TooN::makeVector(latitude, longitude, altitude, double(epsgCode)));
}

void AnnotationFieldLatLong::setValue(const boost::any& value)
{
    const auto& v = exactly<TooN::Vector<4, double>>(value);
    latitude = v[0];
    longitude = v[1];
    altitude = v[2];
    // Rounds instead of truncating: 4325.9999 becomes 4326, where a plain cast would give 4325.
    epsgCode = static_cast<int>(std::lround(v[3]));
}

AnnotationFieldBase* createAnnotationField(int type)
{
    switch (type) {
    case AnnotationFieldBase::Text: return new AnnotationFieldText;
    case AnnotationFieldBase::Url: return new AnnotationFieldUrl;
    case AnnotationFieldBase::Number: return new AnnotationFieldNumber;
    case AnnotationFieldBase::Photo: return new AnnotationFieldPhoto;
    case AnnotationFieldBase::File: return new AnnotationFieldFile;
    case AnnotationFieldBase::LatLong: return new AnnotationFieldLatLong;
    case AnnotationFieldBase::Plane: return new AnnotationFieldPlane;
    case AnnotationFieldBase::Cylinder: return new AnnotationFieldCylinder;
    default: return nullptr;
    }
}

AnnotationFieldBase* cloneAnnotationField(const AnnotationFieldBase& field)
{
    // The type code selects the concrete class to copy, as the base class has no virtual clone.
    switch (field.fieldType()) {
    case AnnotationFieldBase::Text: return copyOf<AnnotationFieldText>(field);
    case AnnotationFieldBase::Url: return copyOf<AnnotationFieldUrl>(field);
    case AnnotationFieldBase::Number: return copyOf<AnnotationFieldNumber>(field);
    case AnnotationFieldBase::Photo: return copyOf<AnnotationFieldPhoto>(field);
    case AnnotationFieldBase::File: return copyOf<AnnotationFieldFile>(field);
    case AnnotationFieldBase::LatLong: return copyOf<AnnotationFieldLatLong>(field);
    case AnnotationFieldBase::Plane: return copyOf<AnnotationFieldPlane>(field);
    case AnnotationFieldBase::Cylinder: return copyOf<AnnotationFieldCylinder>(field);
    default: return nullptr;
    }
}

std::shared_ptr<AnnotationFieldBase> cloneAnnotationFieldShared(const AnnotationFieldBase& field)
{
    // An unknown type gives a null raw pointer and so a shared pointer that compares equal to
    // null.
    return std::shared_ptr<AnnotationFieldBase>(cloneAnnotationField(field));
}

bool isFieldDefinitionValid(const AnnotationFieldBase& field)
{
    const auto type = field.fieldType();
    return type == AnnotationFieldBase::Plane || type == AnnotationFieldBase::Cylinder || !field.name.empty();
}

// Appends without looking at what the list already holds, so a second call adds the same four
// fields again.
void appendDefaultFields(AnnotationFieldList& list)
{
    auto caption = std::make_shared<AnnotationFieldText>();
    caption->name = L"Caption";
    caption->isEditable = 0;
    auto webLink = std::make_shared<AnnotationFieldUrl>();
    webLink->name = L"WebLink";
    auto details = std::make_shared<AnnotationFieldText>();
    details->name = L"Details";
    auto latLong = std::make_shared<AnnotationFieldLatLong>();
    latLong->name = L"Lat/Long";
    list.insert(list.end(), {caption, webLink, details, latLong});
}
