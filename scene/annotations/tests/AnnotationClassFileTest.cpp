/*
 * Checks the class file's reader and writer together with the built-in classes, using literal JSON
 * and text produced by the writer. The tests go from how fields decide a class's kind through the
 * round trip and the type conversions to deep nesting and damaged text. The table of failures
 * looks at the partly filled list as well as at the result, since callers are promised both.
 */
#include <gtest/gtest.h>

#include <random>

#include "scene/annotations/SceneAnnotation.h"
#include "scene/annotations/SceneAnnotationClass.h"

namespace {

AnnotationClassList builtIns()
{
    AnnotationClassList classes;
    appendBuiltInAnnotationClasses(classes);
    return classes;
}

TEST(AnnotationClasses, BuiltInsAndTheFirstKindDefiningFieldDecideTheKind)
{
    const AnnotationClassList classes = builtIns();
    ASSERT_EQ(classes.size(), 4u);
    const std::vector<std::pair<std::wstring, int>> expected = {{L"Point", SceneAnnotation::Point},
                                                                {L"Plane", SceneAnnotation::Plane},
                                                                {L"Cylinder", SceneAnnotation::Cylinder},
                                                                {L"Photo", SceneAnnotation::Photo}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(classes[i]->name, expected[i].first);
        EXPECT_EQ(classes[i]->annotationType(), expected[i].second);
        EXPECT_TRUE(classes[i]->isBuiltIn);
        // Point has the four default fields only; the other three classes carry one more at index
        // 1, behind the caption.
        EXPECT_EQ(classes[i]->fields.size(), i == 0 ? 4u : 5u);
        EXPECT_EQ(classes[i]->fields[0]->isEditable, 0);
    }
    EXPECT_EQ(classes[3]->fields[1]->name, L"Photo");
    EXPECT_EQ(classes[3]->fields[1]->isMandatory, 1);

    SceneAnnotationClass photoThenPlane;
    photoThenPlane.fields = {classes[3]->fields[1], classes[1]->fields[1]};
    EXPECT_EQ(photoThenPlane.annotationType(), SceneAnnotation::Photo);
    SceneAnnotationClass optionalPhoto;
    // A photo field fresh from createAnnotationField() is not mandatory, so it leaves the kind at
    // Point.
    optionalPhoto.fields = {std::shared_ptr<AnnotationFieldBase>(createAnnotationField(AnnotationFieldBase::Photo))};
    EXPECT_EQ(optionalPhoto.annotationType(), SceneAnnotation::Point);
}

TEST(AnnotationClassFile, WritesUserClassesAndReadsThemBack)
{
    AnnotationClassList classes = builtIns();
    EXPECT_EQ(writeAnnotationClasses(classes), "null\n");
    auto door = std::make_shared<SceneAnnotationClass>();
    door->name = L"T\u00fcr";
    door->fields = classes[3]->fields;  // caption, mandatory photo, link, details, lat/long
    auto empty = std::make_shared<SceneAnnotationClass>();
    empty->name = L"Empty";
    classes.push_back(door);
    classes.push_back(empty);
    const std::string text = writeAnnotationClasses(classes);
    EXPECT_NE(text.find("\"Name\": \"T\xc3\xbcr\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"IsMandatory\": true"), std::string::npos);
    EXPECT_EQ(text.find("IsMandatory\": false"), std::string::npos) << "written for photo fields only";
    EXPECT_EQ(text.back(), '\n');

    AnnotationClassList read;
    std::string error;
    ASSERT_TRUE(readAnnotationClasses(text, read, error)) << error;
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]->name, L"T\u00fcr");
    EXPECT_FALSE(read[0]->isBuiltIn);
    EXPECT_EQ(read[0]->annotationType(), SceneAnnotation::Photo);
    ASSERT_EQ(read[0]->fields.size(), 5u);
    EXPECT_EQ(read[0]->fields[0]->isEditable, 0);
    // isEditable is not in the file: the reader sets 0 for the first field and 1 for the rest.
    EXPECT_EQ(read[0]->fields[4]->isEditable, 1);
    EXPECT_TRUE(read[1]->fields.empty());
    // Writing again has to give the same bytes, fieldless class included, so nothing the writer
    // stores is lost in reading.
    EXPECT_EQ(writeAnnotationClasses(read), text);

    AnnotationClassList none;
    // What the writer emits without user classes is a valid file, not an error.
    EXPECT_TRUE(readAnnotationClasses("null", none, error));
    EXPECT_TRUE(none.empty());
}

TEST(AnnotationClassFile, TypesConvertLikeTheJsonLibraryAndBadOnesFailPartway)
{
    AnnotationClassList read;
    std::string error;
    // The outer object stands in for an array: its values are read as classes, "a" before "b"
    // although the text has "b" first. 3.7 is cut to 3, true counts as 1, and a null IsMandatory
    // is treated as absent.
    ASSERT_TRUE(readAnnotationClasses(R"({"b": {"Name": "B"}, "a": {"Name": "A", "Fields": [
        {"Type": 1, "Name": "Caption"}, {"Type": 3.7, "Name": "N"}, {"Type": true, "Name": "T"},
        {"Type": 4, "Name": "P", "IsMandatory": null}]}})",
                                      read, error))
        << error;
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]->name, L"A");  // object members in ascending key order
    EXPECT_EQ(read[0]->fields[1]->fieldType(), AnnotationFieldBase::Number);
    EXPECT_EQ(read[0]->fields[2]->fieldType(), AnnotationFieldBase::Text);
    EXPECT_EQ(read[0]->fields[3]->isMandatory, 0);
    EXPECT_EQ(read[0]->annotationType(), SceneAnnotation::Point);

    // `classes` and `fieldsOfLast` describe the list after the failure. In the first row "Two" is
    // listed before its fields are read, two of them succeed and type 9 throws, giving 2 and 2.
    // Errors found by the parser, as in "cut short", leave 0 classes because none is built until
    // the whole text has parsed.
    const struct {
        const char* name;
        const char* text;
        std::size_t classes;
        std::size_t fieldsOfLast;
    } failures[] = {
        {"type 9 in class 2",
         R"([{"Name": "One", "Fields": [{"Type": 1, "Name": "Caption"}]},
             {"Name": "Two", "Fields": [{"Type": 1, "Name": "Caption"}, {"Type": 2, "Name": "L"},
                                        {"Type": 9, "Name": "X"}, {"Type": 1, "Name": "Never"}]}])",
         2, 2},
        // Annotations read field 0 as their caption: it must be text.
        {"first field a link", R"([{"Name": "One", "Fields": [{"Type": 2, "Name": "Caption"}]}])", 1, 0},
        {"huge fractional type", R"([{"Name": "One", "Fields": [{"Type": 1e300, "Name": "C"}]}])", 1, 0},
        {"type as text", R"([{"Name": "One", "Fields": [{"Type": "1", "Name": "C"}]}])", 1, 0},
        {"mandatory as number",
         R"([{"Name": "One", "Fields": [{"Type": 1, "Name": "C"}, {"Type": 4, "Name": "P", "IsMandatory": 1}]}])", 1,
         1},
        {"class without name", R"([{"Fields": []}])", 0, 0},
        {"a bare number", "42", 0, 0},
        {"empty file", "", 0, 0},
        {"text after the value", "null x", 0, 0},
        {"cut short", R"([{"Name": "One", "Fields": [{"Type": 1, "Na)", 0, 0},
        {"bytes that are not UTF-8", "[{\"Name\": \"\xff\"}]", 0, 0},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        AnnotationClassList partial;
        error.clear();
        EXPECT_FALSE(readAnnotationClasses(f.text, partial, error));
        EXPECT_FALSE(error.empty());
        ASSERT_EQ(partial.size(), f.classes);
        if (!partial.empty()) {
            EXPECT_EQ(partial.back()->fields.size(), f.fieldsOfLast);
        }
    }
}

TEST(AnnotationClassFile, HostileTextFailsWithoutCrashing)
{
    AnnotationClassList read;
    std::string error;
    // Both texts are refused at the 33rd opening bracket, before the parser sees them.
    EXPECT_FALSE(readAnnotationClasses(std::string(200000, '[') + std::string(200000, ']'), read, error));
    EXPECT_FALSE(readAnnotationClasses(std::string(100000, '{'), read, error));

    // Cut and corrupted copies of a real file either read or fail cleanly.
    AnnotationClassList classes = builtIns();
    auto copy = std::make_shared<SceneAnnotationClass>(*classes[3]);
    // The writer leaves out built-in classes, so without this the text would be just null.
    copy->isBuiltIn = false;
    classes.push_back(copy);
    const std::string good = writeAnnotationClasses(classes);
    // The result is not checked because not every prefix fails: the longest one lacks only the
    // final line end and is still complete JSON.
    for (std::size_t length = 0; length < good.size(); ++length) {
        AnnotationClassList partial;
        readAnnotationClasses(good.substr(0, length), partial, error);
    }
    // The fixed seed damages the same bytes in every run. A new byte may land inside a name or
    // equal the old one, so success is allowed; a class that has fields must then still start with
    // a text field.
    std::mt19937 random(130);
    for (int round = 0; round < 2000; ++round) {
        std::string text = good;
        text[random() % text.size()] = static_cast<char>(random() % 256);
        AnnotationClassList partial;
        if (readAnnotationClasses(text, partial, error))
            for (const auto& c : partial)
                if (!c->fields.empty()) {
                    ASSERT_EQ(c->fields[0]->fieldType(), AnnotationFieldBase::Text);
                }
    }
}

} // namespace
