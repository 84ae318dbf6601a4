/*
 * Gives annotations their identity, typed access to their fields and their class. Identifiers are
 * random or parsed from text, and uidText and parseUidText are inverses. The caption is looked for
 * in the first field only; the details, link, coordinates and photo accessors scan the list in
 * order, so field order decides which one is read or written. Where no field fits, most getters
 * return an empty value and the setters do nothing, while getField and mandatoryPhoto raise.
 */
#include "scene/annotations/SceneAnnotation.h"

#include <algorithm>
#include <stdexcept>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>

#include "core/InternalError.h"

namespace {

AnnotationIdentifier newRandomIdentifier()
{
    // A generator per identifier: cheap enough for annotations, and no shared
    // generator state between the threads that create them.
    const boost::uuids::uuid uuid = boost::uuids::random_generator()();
    AnnotationIdentifier identifier{};
    std::copy(uuid.begin(), uuid.end(), identifier.begin());
    return identifier;
}

// Returns -1 for a character that is no hex digit, which parseUidText turns into a refusal.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isDashPosition(std::size_t i)
{
    // Character positions in the text. uidText puts its dashes before bytes 4, 6, 8 and 10, which
    // is the same place: 4 bytes are 8 digits, 6 bytes are 12 digits plus one dash, and so on.
    return i == 8 || i == 13 || i == 18 || i == 23;
}

// Filter for findField when the field's type alone decides.
template <typename Field>
bool anyField(const Field&)
{
    return true;
}

bool editableText(const AnnotationFieldText& field)
{
    return field.isEditable != 0;
}

bool photoWithImage(const AnnotationFieldPhoto& field)
{
    return !field.photo.imageData.empty();
}

bool mandatoryPhotoField(const AnnotationFieldPhoto& field)
{
    return field.isMandatory != 0;
}

} // namespace

// Indexed by Kind code, so the order must follow the enumeration; applyDefaultClass takes its
// class name from here.
const std::array<std::wstring, 8> annotationTypeNames = {L"None",  L"Point",      L"Plane",     L"Cylinder",
                                                           L"Line",  L"Photo",      L"Unfinished", L"CoordLatLong"};

std::string uidText(const AnnotationIdentifier& identifier)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    // 32 digits and 4 dashes.
    text.reserve(36);
    for (std::size_t i = 0; i < identifier.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        // High half first: byte 0xA7 gives "a7".
        text += kDigits[identifier[i] >> 4];
        text += kDigits[identifier[i] & 0xF];
    }
    return text;
}

std::optional<AnnotationIdentifier> parseUidText(const std::string& text)
{
    // With the four dashes checked below, this length leaves exactly 32 digits, so nibble / 2
    // never passes byte 15.
    if (text.size() != 36)
        return std::nullopt;
    AnnotationIdentifier identifier{};
    // Counts digits only; i also counts the dashes.
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isDashPosition(i)) {
            if (text[i] != '-')
                return std::nullopt;
            continue;
        }
        const int value = hexValue(text[i]);
        if (value < 0)
            return std::nullopt;
        // An even nibble fills the high half and an odd one the low half: "a7" gives 160, then 160
        // | 7 = 167. The OR relies on the identifier starting as zeros.
        identifier[nibble / 2] = static_cast<std::uint8_t>(identifier[nibble / 2] | (value << (nibble % 2 ? 0 : 4)));
        ++nibble;
    }
    return identifier;
}

SceneAnnotation::SceneAnnotation() : visible(false), mIdentifier(newRandomIdentifier()) {}

SceneAnnotation::SceneAnnotation(const AnnotationPosition& position) : mIdentifier(newRandomIdentifier()), mPosition(position)
{
}

// Draws no random identifier; a text that does not parse throws, so no annotation with a zero
// identifier comes out of here.
SceneAnnotation::SceneAnnotation(const std::string& uid, const AnnotationPosition& position) : mPosition(position)
{
    const auto identifier = parseUidText(uid);
    if (!identifier)
        throw std::invalid_argument("not an annotation UID: " + uid);
    mIdentifier = *identifier;
}

// Returns the first field of type Field that accepts() approves, or null. The cast gives null for
// other field types, so accepts() sees only matching ones. The method is const, yet the field it
// returns can be changed, which the setters rely on.
template <typename Field>
Field* SceneAnnotation::findField(bool (*accepts)(const Field&)) const
{
    for (const auto& field : mFields)
        if (auto* typed = dynamic_cast<Field*>(field.get()); typed != nullptr && accepts(*typed))
            return typed;
    return nullptr;
}

AnnotationFieldBase* SceneAnnotation::getField(int index) const
{
    if (index < 0 || index >= getFieldCount())
        throw BadFieldIndexException{index};
    // The list keeps ownership; the pointer must not outlive the field.
    return mFields[std::size_t(index)].get();
}

std::wstring SceneAnnotation::getFieldName(int index) const
{
    return index < 0 || index >= getFieldCount() ? std::wstring() : mFields[std::size_t(index)]->name;
}

AnnotationFieldBase::Type SceneAnnotation::getFieldType(int index) const
{
    return index < 0 || index >= getFieldCount() ? AnnotationFieldBase::None : mFields[std::size_t(index)]->fieldType();
}

boost::any SceneAnnotation::getFieldValue(int index) const
{
    // Goes through getField, so a bad index throws here, unlike in getFieldName and getFieldType.
    return getField(index)->value();
}

void SceneAnnotation::setFieldValue(int index, const boost::any& value)
{
    getField(index)->setValue(value);
}

std::wstring SceneAnnotation::getCaption() const
{
    // Tests for an empty list before front(), which needs an element.
    const auto* caption = mFields.empty() ? nullptr : dynamic_cast<const AnnotationFieldText*>(mFields.front().get());
    return caption != nullptr ? caption->text : std::wstring();
}

void SceneAnnotation::setCaption(const std::wstring& text)
{
    if (auto* caption = mFields.empty() ? nullptr : dynamic_cast<AnnotationFieldText*>(mFields.front().get()))
        caption->text = text;
}

AnnotationFieldText* SceneAnnotation::findDetailsField() const
{
    // The search starts at field 0, so the caption must not be editable if the details are to be a
    // separate field.
    return findField<AnnotationFieldText>(&editableText);
}

std::wstring SceneAnnotation::getDetails() const
{
    const auto* details = findDetailsField();
    return details != nullptr ? details->text : std::wstring();
}

void SceneAnnotation::setDetails(const std::wstring& text)
{
    if (auto* details = findDetailsField())
        details->text = text;
}

AnnotationFieldUrl* SceneAnnotation::findUrlField() const
{
    return findField<AnnotationFieldUrl>(&anyField<AnnotationFieldUrl>);
}

std::string SceneAnnotation::getWebLink() const
{
    const auto* link = findUrlField();
    return link != nullptr ? link->url : std::string();
}

void SceneAnnotation::setWebLink(std::string url)
{
    if (auto* link = findUrlField())
        link->url = std::move(url);
}

AnnotationFieldLatLong* SceneAnnotation::findLatLongField() const
{
    return findField<AnnotationFieldLatLong>(&anyField<AnnotationFieldLatLong>);
}

AnnotationLatLong SceneAnnotation::getLatLong() const
{
    const auto* field = findLatLongField();
    // The defaults carry EPSG code -1, which tells "no field" from a real position at (0, 0, 0).
    if (field == nullptr)
        return {};
    return {field->latitude, field->longitude, field->altitude, field->epsgCode};
}

AnnotationFieldLatLong* SceneAnnotation::setLatLong(double latitude, double longitude, double altitude, int epsgCode)
{
    auto* field = findLatLongField();
    if (field != nullptr) {
        field->latitude = latitude;
        field->longitude = longitude;
        field->altitude = altitude;
        field->epsgCode = epsgCode;
    }
    // Null tells the caller that there was no field to write to.
    return field;
}

int SceneAnnotation::findMainPhotoIndex() const
{
    // Skips photo fields without image bytes, so the index can differ from the field photoData()
    // uses, which takes the first photo field even when empty.
    for (int i = 0; i < getFieldCount(); ++i)
        if (hasPhotoAt(i))
            return i;
    return -1;
}

bool SceneAnnotation::hasPhotoAt(int index) const
{
    if (index < 0 || index >= getFieldCount())
        return false;
    const auto* photo = dynamic_cast<const AnnotationFieldPhoto*>(mFields[std::size_t(index)].get());
    return photo != nullptr && photoWithImage(*photo);
}

const AnnotationPhotoData* SceneAnnotation::photoData() const
{
    // Tested first: an unfinished annotation answers with its own photo even if its field list
    // holds a photo field.
    if (const auto* unfinished = dynamic_cast<const SceneAnnotationUnfinished*>(this))
        return &unfinished->photo;
    const auto* field = findField<AnnotationFieldPhoto>(&anyField<AnnotationFieldPhoto>);
    return field != nullptr ? &field->photo : nullptr;
}

AnnotationFieldPhoto* SceneAnnotation::findMandatoryPhotoField() const
{
    return findField<AnnotationFieldPhoto>(&mandatoryPhotoField);
}

AnnotationPhotoData& SceneAnnotation::mandatoryPhoto()
{
    auto* field = findMandatoryPhotoField();
    if (field == nullptr)
        GS_RAISE_INTERNAL_ERROR("Annotation has no mandatory photo field", 601);
    return field->photo;
}

const AnnotationPhotoData& SceneAnnotation::mandatoryPhoto() const
{
    // The cast lets both overloads share one check; the other one changes nothing, and the result
    // is const again here.
    return const_cast<SceneAnnotation*>(this)->mandatoryPhoto();
}

// Name and flag are overwritten but fields are appended, so calling this twice with the same class
// doubles its fields.
void SceneAnnotation::setClass(const std::wstring& name, bool isBuiltIn, const AnnotationFieldList& classFields)
{
    className = name;
    classIsBuiltIn = isBuiltIn ? 1 : 0;
    for (const auto& field : classFields) {
        // Null entries are skipped, since the type is read through the pointer next.
        if (!field)
            continue;
        const auto type = field->fieldType();
        // A range test on the enumeration's order: a new value type must lie between Text and
        // LatLong or it is dropped here.
        if (type < AnnotationFieldBase::Text || type > AnnotationFieldBase::LatLong)
            continue;
        // A copy, so that editing this annotation leaves the class's own field as it was.
        mFields.push_back(cloneAnnotationFieldShared(*field));
    }
}

void SceneAnnotation::applyDefaultClass()
{
    // Needed because setClass only appends.
    mFields.clear();
    AnnotationFieldList defaults;
    appendDefaultFields(defaults);
    setClass(annotationTypeNames[Point], true, defaults);
}

int annotationTypeFromKind(int kind)
{
    switch (kind) {
    case SceneAnnotation::Point: return 0;
    case SceneAnnotation::Plane: return 1;
    case SceneAnnotation::Cylinder: return 2;
    case SceneAnnotation::Photo: return 3;
    case SceneAnnotation::Unfinished: return 5;
    case SceneAnnotation::CoordLatLong: return 6;
    // None, Line and unknown codes all become 4, so a Line does not survive the round trip: it
    // comes back as None.
    default: return 4;
    }
}

// The two numberings overlap with different meanings, so a value must not be passed unconverted: 5
// is Unfinished here but Photo as a stored kind.
int kindFromAnnotationType(int annotationType)
{
    switch (annotationType) {
    case 0: return SceneAnnotation::Point;
    case 1: return SceneAnnotation::Plane;
    case 2: return SceneAnnotation::Cylinder;
    case 3: return SceneAnnotation::Photo;
    case 5: return SceneAnnotation::Unfinished;
    case 6: return SceneAnnotation::CoordLatLong;
    default: return SceneAnnotation::None;
    }
}
