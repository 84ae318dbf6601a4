/*
 * Reads annotation classes from class-file text, writes them back and supplies the built-in ones.
 * Reading goes from a nesting check on the raw text through the JSON parser to readClasses(),
 * which lists one class at a time and fills it through readField(). The helpers throw
 * ClassFileError on bad content, and readAnnotationClasses() turns that and the JSON library's
 * exceptions into false plus a message. The position of a field matters in reading and building
 * alike: field 0 is the caption.
 */
#include "scene/annotations/SceneAnnotationClass.h"

#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/Tlog.h"
#include "scene/annotations/SceneAnnotation.h"
#include "scene/annotations/WideText.h"

namespace {

using nlohmann::json;

// A class file is three levels deep; anything far deeper is not one, and
// refusing it early keeps hostile nesting away from the parser.
constexpr int kMaxNesting = 32;

struct ClassFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Counts open brackets on the raw bytes, so it needs no valid JSON: 32 levels pass, the 33rd
// refuses the text. Unbalanced or mismatched brackets are left for the parser to report.
bool nestsTooDeeply(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so an escaped quote does not end the string and
            // brackets later in the same string are not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxNesting)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// The elements of a list-like value: an array's elements, an object's member
// values in ascending key order, none for null, else the value itself.
std::vector<const json*> elementsOf(const json& value)
{
    // The pointers lead into `value`, which has to outlive the returned list. A lone class object
    // at the top level is taken as a list of its member values: {"Name": "One"} yields the text
    // "One", which is then refused as not an object.
    std::vector<const json*> elements;
    if (value.is_null())
        return elements;
    if (value.is_array() || value.is_object()) {
        for (const json& element : value)
            elements.push_back(&element);
        return elements;
    }
    elements.push_back(&value);
    return elements;
}

std::wstring nameOf(const json& element, const char* what)
{
    if (!element.is_object())
        throw ClassFileError(std::string(what) + " is not an object");
    const auto name = element.find("Name");
    if (name == element.end() || !name->is_string())
        throw ClassFileError(std::string(what) + " has no text \"Name\"");
    auto wide = annotations::fromUtf8(name->get_ref<const std::string&>());
    if (!wide)
        throw ClassFileError(std::string(what) + " name is not UTF-8");
    return std::move(*wide);
}

// Integers, numbers with a fraction cut toward zero, and booleans as 0 and 1.
int fieldTypeOf(const json& field)
{
    const auto type = field.find("Type");
    if (type == field.end())
        throw ClassFileError("field has no \"Type\"");
    // Held as a double so that the range is checked before narrowing to int: 1e300 fits no int and
    // has to be refused first. 3.7 becomes 3, 8.9 becomes 8 and passes, 0.9 and false become 0 and
    // are refused.
    double code = 0.0;
    if (type->is_boolean())
        code = type->get<bool>() ? 1.0 : 0.0;
    else if (type->is_number_integer())
        code = static_cast<double>(type->get<std::int64_t>());
    else if (type->is_number_float())
        code = std::trunc(type->get<double>());
    else
        throw ClassFileError("field \"Type\" is not a number");
    constexpr auto first = static_cast<double>(AnnotationFieldBase::Text);
    constexpr auto last = static_cast<double>(AnnotationFieldBase::Cylinder);
    if (!(code >= first && code <= last))
        throw ClassFileError("unknown field type " + type->dump());
    return static_cast<int>(code);
}

std::shared_ptr<AnnotationFieldBase> readField(const json& element, bool isFirst)
{
    if (!element.is_object())
        throw ClassFileError("field is not an object");
    const int type = fieldTypeOf(element);
    // The caption is field 0 by position; annotations read it as text.
    if (isFirst && type != AnnotationFieldBase::Text)
        throw ClassFileError("first field is not a text field (type " + std::to_string(type) + ")");
    std::shared_ptr<AnnotationFieldBase> field(createAnnotationField(type));
    field->name = nameOf(element, "field");
    Tlog::verboseLine() << "  Field: " << type << ", name = " << annotations::toUtf8(field->name) << std::endl;
    field->isEditable = isFirst ? 0 : 1;
    if (type == AnnotationFieldBase::Photo) {
        const auto mandatory = element.find("IsMandatory");
        // null counts as absent, so the field keeps the flag it was created with; a number such as
        // 1 is an error, not a yes.
        if (mandatory != element.end() && !mandatory->is_null()) {
            if (!mandatory->is_boolean())
                throw ClassFileError("\"IsMandatory\" is not a boolean");
            field->isMandatory = mandatory->get<bool>() ? 1 : 0;
        }
        Tlog::verboseLine() << "    is mandatory: " << field->isMandatory << std::endl;
    }
    return field;
}

void readClasses(const json& top, AnnotationClassList& classes)
{
    for (const json* element : elementsOf(top)) {
        auto annotationClass = std::make_shared<SceneAnnotationClass>();
        annotationClass->name = nameOf(*element, "class");
        classes.push_back(annotationClass);
        Tlog::verboseLine() << "Class Name: " << annotations::toUtf8(annotationClass->name) << std::endl;
        // nameOf() has already established that the element is an object. A class without
        // "Fields", or with null there, is accepted and keeps an empty list.
        const auto fields = element->find("Fields");
        if (fields == element->end())
            continue;
        // `fields.empty()` is evaluated before the push, so it is true for the first field only.
        // If readField() throws, the earlier fields stay in the class, which is already listed.
        for (const json* field : elementsOf(*fields))
            annotationClass->fields.push_back(readField(*field, annotationClass->fields.empty()));
    }
}

std::shared_ptr<AnnotationFieldBase> namedField(int type, const wchar_t* name, bool mandatory)
{
    std::shared_ptr<AnnotationFieldBase> field(createAnnotationField(type));
    field->name = name;
    field->isMandatory = mandatory ? 1 : 0;
    return field;
}

} // namespace

// An optional photo decides nothing and the search goes on: optional photo, then plane gives
// Plane, while mandatory photo, then plane gives Photo. An empty list gives Point.
int SceneAnnotationClass::annotationType() const
{
    for (const auto& field : fields) {
        switch (field->fieldType()) {
        case AnnotationFieldBase::Plane: return SceneAnnotation::Plane;
        case AnnotationFieldBase::Cylinder: return SceneAnnotation::Cylinder;
        case AnnotationFieldBase::Photo:
            if (field->isMandatory != 0)
                return SceneAnnotation::Photo;
            break;
        default: break;
        }
    }
    return SceneAnnotation::Point;
}

void appendBuiltInAnnotationClasses(AnnotationClassList& classes)
{
    const struct {
        int kind;
        std::shared_ptr<AnnotationFieldBase> extra;
    } builtIns[] = {
        {SceneAnnotation::Point, nullptr},
        {SceneAnnotation::Plane, namedField(AnnotationFieldBase::Plane, L"", false)},
        {SceneAnnotation::Cylinder, namedField(AnnotationFieldBase::Cylinder, L"", false)},
        {SceneAnnotation::Photo, namedField(AnnotationFieldBase::Photo, L"Photo", true)},
    };
    for (const auto& builtIn : builtIns) {
        auto annotationClass = std::make_shared<SceneAnnotationClass>();
        annotationClass->name = annotationTypeNames[std::size_t(builtIn.kind)];
        annotationClass->isBuiltIn = true;
        appendDefaultFields(annotationClass->fields);
        // Goes in behind the caption, which has to stay field 0; the position relies on
        // appendDefaultFields() having added at least one field.
        if (builtIn.extra)
            annotationClass->fields.insert(annotationClass->fields.begin() + 1, builtIn.extra);
        classes.push_back(annotationClass);
    }
}

bool readAnnotationClasses(std::string_view text, AnnotationClassList& classes, std::string& error)
{
    // `classes` is added to, not cleared, and `error` is written only on failure. Exceptions other
    // than the two kinds caught, such as std::bad_alloc, pass through to the caller.
    try {
        if (nestsTooDeeply(text))
            throw ClassFileError("nested more than " + std::to_string(kMaxNesting) + " levels deep");
        const json top = json::parse(text.begin(), text.end());
        readClasses(top, classes);
        return true;
    } catch (const ClassFileError& e) {
        error = e.what();
    } catch (const json::exception& e) {
        error = e.what();
    }
    return false;
}

std::string writeAnnotationClasses(const AnnotationClassList& classes)
{
    json top;  // null without any user-defined class
    for (const auto& annotationClass : classes) {
        if (annotationClass->isBuiltIn)
            continue;
        json entry;
        entry["Name"] = annotations::toUtf8(annotationClass->name);
        for (const auto& field : annotationClass->fields) {
            json stored;
            stored["Type"] = static_cast<int>(field->fieldType());
            stored["Name"] = annotations::toUtf8(field->name);
            if (field->fieldType() == AnnotationFieldBase::Photo)
                stored["IsMandatory"] = field->isMandatory != 0;
            // The key comes into being with the first field, so a class without fields is written
            // with no "Fields" at all. isEditable is not stored because readField() derives it
            // from the position.
            entry["Fields"].push_back(std::move(stored));
        }
        top.push_back(std::move(entry));
    }
    // dump() throws on text that is not UTF-8; toUtf8() prevents that by replacing what cannot be
    // encoded.
    return top.dump(2, ' ', false) + "\n";
}

std::shared_ptr<const AnnotationClassSnapshot> AnnotationClassSnapshot::of(const std::wstring& name, bool isBuiltIn,
                                                                           const AnnotationFieldList& fields)
{
    auto snapshot = std::make_shared<AnnotationClassSnapshot>();
    snapshot->name = name;
    snapshot->isBuiltIn = isBuiltIn;
    // Cloning leaves the snapshot without any field object in common with the source list. Null
    // entries are dropped, which moves later fields forward.
    for (const auto& field : fields)
        if (field)
            snapshot->fields.push_back(cloneAnnotationFieldShared(*field));
    return snapshot;
}
