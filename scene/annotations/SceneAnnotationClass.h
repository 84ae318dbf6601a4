#pragma once

// Annotation classes: named templates of typed fields. Four built-in
// classes always exist; the user's own classes live in the class file, a
// JSON array of {"Name", "Fields": [{"Type", "Name", "IsMandatory"}]}.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scene/annotations/AnnotationFields.h"

class SceneAnnotationClass {
public:
    virtual ~SceneAnnotationClass() = default;

    // Kind code of the annotations made from the class: the first plane,
    // cylinder or mandatory photo field decides; otherwise a point.
    int annotationType() const;
    bool isValid() const { return !name.empty(); }

    std::wstring name;
    bool isBuiltIn = false;
    // Never changed in place (several classes may share definitions): the
    // field editor replaces the whole list.
    AnnotationFieldList fields;
};

using AnnotationClassList = std::vector<std::shared_ptr<SceneAnnotationClass>>;

// Appends "Point", "Plane", "Cylinder" and "Photo".
void appendBuiltInAnnotationClasses(AnnotationClassList& classes);

// The class file is outside input: a file beyond this is refused unread.
inline constexpr std::size_t kMaxAnnotationClassFileBytes = std::size_t(1) << 20;

// Appends the classes of a class file's text. Each class is appended as soon
// as its name is read, so after a failure `classes` holds everything read
// before it (the failing class with the fields read so far). False with a
// message in `error` for text that is not JSON, nested beyond any class
// file, or not a class list; a field type outside 1 to 8 or a first field
// that is not a text field (the caption) fails the same way.
bool readAnnotationClasses(std::string_view text, AnnotationClassList& classes, std::string& error);
// The user-defined classes as the class file's text (JSON null without any),
// indented by two blanks, non-ASCII as UTF-8, ending in a line end.
std::string writeAnnotationClasses(const AnnotationClassList& classes);

// What an annotation takes from its class, frozen: the name, the built-in
// flag and deep copies of the fields. The class editor publishes a new one
// on every change, so the engine thread can apply the class the user chose
// without reading the editor's state while the user interface changes it.
struct AnnotationClassSnapshot {
    std::wstring name;
    bool isBuiltIn = false;
    AnnotationFieldList fields;

    static std::shared_ptr<const AnnotationClassSnapshot> of(const std::wstring& name, bool isBuiltIn,
                                                              const AnnotationFieldList& fields);
};
