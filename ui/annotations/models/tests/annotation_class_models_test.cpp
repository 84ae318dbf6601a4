/*
 * Checks the editing of annotation classes on two models: the list of built-in classes and user
 * copies with its JSON file, and the fields of the class selected in it. The file tests work in a
 * temporary folder and compare raw bytes, since a refused or failed save must leave the file
 * exactly as it was. The fixture joins both models, so its tests can follow an edit from the field
 * editor through saving or discarding. Where a QAbstractItemModelTester is attached, a wrong row
 * signal aborts the run.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QFile>

#include <fstream>
#include <iterator>

#include "testsupport/FileSizeLimit.h"
#include "testsupport/TempDir.h"
#include "scene/annotations/SceneAnnotation.h"
#include "ui/annotations/models/AnnotationClassFieldsModel.h"
#include "ui/annotations/models/AnnotationClassListModel.h"

namespace {

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing file reads as an empty text, so the comparison fails rather than the helper.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const std::string& path, const std::string& text)
{
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next line reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

QString q(const std::string& path)
{
    return QString::fromStdString(path);
}

TEST(AnnotationClassListModel, BuiltInsThenCopiesInsertedAfterTheirSource)
{
    AnnotationClassListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.classNameList(), (QStringList{"Point", "Plane", "Cylinder", "Photo"}));
    EXPECT_TRUE(model.userDefinedNameList().isEmpty());
    EXPECT_EQ(model.unfinishedClassEnableList(), (QVariantList{true, false, false, true}));
    EXPECT_EQ(model.getType(2), AnnotationType::Cylinder);
    EXPECT_EQ(model.getType(4), AnnotationType::None);
    EXPECT_EQ(model.indexOfBuiltInClass(AnnotationType::Photo), 3);
    EXPECT_EQ(model.indexOfBuiltInClass(AnnotationType::CoordLatLong), -1);

    model.cloneClass(0);
    // Both copies carry the same name: copying does not make names unique.
    model.cloneClass(0);
    EXPECT_EQ(model.classNameList(), (QStringList{"Point", "Point(Copy)", "Point(Copy)", "Plane", "Cylinder", "Photo"}));
    // User classes are counted from 0, apart from the built-in ones: the second copy stands at row
    // 2, and a third does not exist.
    EXPECT_EQ(model.indexOfUserDefinedClass(1), 2);
    EXPECT_EQ(model.indexOfUserDefinedClass(2), -1);
    EXPECT_EQ(model.get(1).value("isBuiltIn").toBool(), false);
    EXPECT_EQ(model.get(1).value("type").toInt(), int(AnnotationType::Point));
    EXPECT_FALSE(model.get(6).value("name").isValid());
    model.deleteClass(0);  // built-in: stays
    model.setClassName(1, "");
    EXPECT_FALSE(model.checkValidation());
    model.deleteClass(1);
    // 4 built-in classes and 2 copies less 1 deleted make 5, which also shows that deleting row 0
    // removed nothing.
    EXPECT_EQ(model.count(), 5);
}

TEST(AnnotationClassListModel, SavesAndReadsTheClassFile)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("AnnotationClassSettings.json");
    AnnotationClassListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_FALSE(model.loadDataFromFile(q(path)));  // first start: no file yet
    EXPECT_EQ(model.count(), 4);
    ASSERT_TRUE(model.saveDataToFile(q(path)));
    // Built-in classes are not written, so without user classes the file holds null, which loads
    // again as no user classes.
    EXPECT_EQ(fileText(path), "null\n");
    ASSERT_TRUE(model.loadDataFromFile(q(path)));
    EXPECT_EQ(model.count(), 4);

    model.cloneClass(3);
    // The ê takes two bytes in UTF-8, so a name damaged in writing or reading would show.
    model.setClassName(4, QString::fromUtf8("Fen\xc3\xaatre"));
    ASSERT_TRUE(model.saveDataToFile(q(path)));
    AnnotationClassListModel reread;
    ASSERT_TRUE(reread.loadDataFromFile(q(path)));
    EXPECT_EQ(reread.userDefinedNameList(), QStringList{QString::fromUtf8("Fen\xc3\xaatre")});
    EXPECT_EQ(reread.getType(4), AnnotationType::Photo);

}

// A class file that cannot be loaded whole loads nothing: the list stays as
// it was, and a plain save never replaces the file (only one the user
// agreed to replace, which is kept beside).
TEST(AnnotationClassListModel, AFileThatFailsAnywhereLoadsNothingAndIsNotSavedOver)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("classes.json");
    const auto classes = [](int count) {
        std::string text = "[";
        for (int i = 0; i < count; ++i)
            text += std::string(i ? "," : "") + R"({"Name": "C)" + std::to_string(i) + R"(", "Fields": [{"Type": 1, "Name": "C"}]})";
        return text + "]";
    };
    // The limit counts the 4 built-in classes too.
    const int userLimit = AnnotationClassListModel::kClassLimit - 4;
    // Bad content after good content is what tells a whole load from a partial one. With type 9 in
    // the second class the first is still sound, and the cut at 60 keeps the bracket, the 52
    // characters of C0, a comma and the first 6 of C1.
    const struct {
        const char* name;
        std::string text;
        bool loads;
    } cases[] = {
        {"an unknown field type in the first class",
         R"([{"Name": "One", "Fields": [{"Type": 1, "Name": "C"}, {"Type": 9, "Name": "X"}]}])", false},
        {"an unknown field type in the second class",
         R"([{"Name": "One", "Fields": [{"Type": 1, "Name": "C"}]},
             {"Name": "Two", "Fields": [{"Type": 1, "Name": "C"}, {"Type": 9, "Name": "X"}]}])", false},
        {"cut short", classes(3).substr(0, 60), false},
        {"the class limit with the built-in ones", classes(userLimit), true},
        {"one class past the limit", classes(userLimit + 1), false},
        {"two hundred classes", classes(200), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnnotationClassListModel model;
        // A class already in the list shows whether a failed load changed it.
        model.cloneClass(3);
        model.setClassName(4, "Kept");
        writeText(path, c.text);
        // The backup of an earlier case must not pass for the one that this case makes.
        QFile::remove(q(path + ".bak"));
        EXPECT_EQ(model.loadDataFromFile(q(path)), c.loads);
        // At the limit this holds because loading replaces "Kept"; adding to it would give one
        // class too many.
        EXPECT_LE(model.count(), AnnotationClassListModel::kClassLimit);
        EXPECT_EQ(model.isUnreadableClassFile(q(path)), !c.loads);
        if (c.loads)
            continue;
        EXPECT_EQ(model.userDefinedNameList(), QStringList{"Kept"}) << "the list as it was";
        EXPECT_FALSE(model.saveDataToFile(q(path)));
        EXPECT_EQ(fileText(path), c.text) << "not saved over unasked";
        // The second argument stands for the user's consent: the old text is kept in the .bak file
        // and the new file can be read again.
        ASSERT_TRUE(model.saveDataToFile(q(path), true));
        EXPECT_EQ(fileText(path + ".bak"), c.text);
        EXPECT_FALSE(model.isUnreadableClassFile(q(path)));
    }
}

TEST(AnnotationClassListModel, OutsizeFilesAreRefusedUnreadAndTheListKept)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("classes.json");
    // Blanks between brackets are a valid empty array, 2 bytes longer than the constant, so its
    // size is the one reason to refuse it.
    writeText(path, "[" + std::string(kMaxAnnotationClassFileBytes, ' ') + "]");
    AnnotationClassListModel model;
    model.cloneClass(0);
    EXPECT_FALSE(model.loadDataFromFile(q(path)));
    EXPECT_EQ(model.count(), 5) << "a refused file changes nothing";
}

TEST(AnnotationClassListModel, AFailedSaveLeavesTheOldFileAsItWas)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("classes.json");
    AnnotationClassListModel model;
    model.cloneClass(0);
    ASSERT_TRUE(model.saveDataToFile(q(path)));
    const std::string before = fileText(path);
    for (int i = 0; i < 20; ++i)
        model.cloneClass(3);
    {
        // The new text is longer than the disk allows.
        testsupport::FileSizeLimit full(before.size() + 16);
        // There is room for 16 bytes more than the old text, so writing straight into the old file
        // would have overwritten it before failing.
        EXPECT_FALSE(model.saveDataToFile(q(path)));
    }
    EXPECT_EQ(fileText(path), before);
    EXPECT_FALSE(model.saveDataToFile(q(dir.path() + "/no/such/folder/classes.json")));
}

TEST(AnnotationClassListModel, AFileThatIsNoClassFileIsKeptBesideBeforeASave)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("classes.json");
    const std::string handEdited = R"([{"Name": "Mine", "Fields": [{"Type": 1, "Name": "C"},]}])";
    writeText(path, handEdited);
    AnnotationClassListModel model;
    // This model has never loaded the file, so saving must look at what is on disk by itself.
    EXPECT_FALSE(model.saveDataToFile(q(path))) << "not replaced unasked";
    ASSERT_TRUE(model.saveDataToFile(q(path), true));
    EXPECT_EQ(fileText(path + ".bak"), handEdited);
    EXPECT_EQ(fileText(path), "null\n");
    ASSERT_TRUE(model.saveDataToFile(q(path)));  // a readable file needs no keeping
    // A second backup would have replaced the user's text with "null\n".
    EXPECT_EQ(fileText(path + ".bak"), handEdited);
}

class AnnotationClassFieldsModelTest : public ::testing::Test {
protected:
    AnnotationClassFieldsModelTest() { fields.setAnnotationClassListModel(&classes); }

    // The order of the members matters: fields points to classes and is destroyed before it, and
    // tester, declared last, stops watching before fields goes.
    AnnotationClassListModel classes;
    AnnotationClassFieldsModel fields;
    QAbstractItemModelTester tester{&fields, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(AnnotationClassFieldsModelTest, WithoutSelectionNothingShowsOrChanges)
{
    fields.setSelectedClassIndex(-1);
    EXPECT_EQ(fields.count(), 0);
    EXPECT_FALSE(fields.checkValidationOfFields());
    fields.insertField(0);
    EXPECT_EQ(fields.count(), 0);
    SceneAnnotation a(AnnotationPosition(TooN::Zeros));
    fields.applySelectedClass(&a);
    EXPECT_TRUE(a.className.empty());
    EXPECT_EQ(a.getFieldCount(), 0);
    EXPECT_EQ(fields.getTypeName(AnnotationFieldType::Cylinder), "Cylinder");
    EXPECT_TRUE(fields.getTypeName(static_cast<AnnotationFieldType::AnnotationFieldEnum>(9)).isEmpty());
}

TEST_F(AnnotationClassFieldsModelTest, BuiltInPhotoClassIsReadOnly)
{
    fields.setSelectedClassIndex(3);
    EXPECT_EQ(fields.count(), 5);
    EXPECT_TRUE(fields.isBuiltInClass());
    EXPECT_EQ(fields.indexPhotoField(), 1);
    EXPECT_EQ(fields.get(1).value("isMandatoryPhoto").toInt(), 1);
    EXPECT_FALSE(fields.get(2).value("isEditable").toBool());
    fields.insertField(0);
    fields.deleteField(2);
    EXPECT_EQ(fields.count(), 5);
    EXPECT_EQ(fields.getSelectedClassType(), AnnotationType::Photo);
}

TEST_F(AnnotationClassFieldsModelTest, LatLongDefaultKeepsDoublePrecision)
{
    fields.setSelectedClassIndex(0);
    const QVariant latLong = fields.get(3).value("defaultValue");
    ASSERT_EQ(latLong.userType(), QMetaType::QVariantList);
    const QVariantList values = latLong.toList();
    // Stops the test here, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(values.size(), 4);
    EXPECT_EQ(values[3].toDouble(), -1.0);
    EXPECT_EQ(values[0].userType(), QMetaType::Double);
    EXPECT_EQ(fields.get(0).value("defaultValue").toString(), QString());
}

TEST_F(AnnotationClassFieldsModelTest, EditsReachTheClassOnlyWhenSavedAndAppliedClassesAreSnapshots)
{
    classes.cloneClass(1);  // a user copy of "Plane" at row 2
    fields.setSelectedClassIndex(2);
    EXPECT_EQ(fields.get(1).value("fieldEnabledList").toList().value(6).toBool(), true);
    EXPECT_EQ(fields.get(2).value("fieldEnabledList").toList().value(6).toBool(), false);
    EXPECT_TRUE(fields.checkValidationOfFields());
    // The new field goes in after row 0, thus at row 1, and makes 5 fields 6.
    fields.insertField(0);
    ASSERT_EQ(fields.count(), 6);
    EXPECT_FALSE(fields.checkValidationOfFields());  // the new field has no name
    fields.setFieldName(1, "Colour");
    fields.setFieldType(1, AnnotationFieldBase::Number);

    // The engine thread applies what was published, whatever the editor does next.
    const auto snapshot = fields.selectedClassSnapshot();
    // Renamed after the snapshot was taken: the snapshot keeps "Colour", while applySelectedClass
    // takes the editor's current "Later".
    fields.setFieldName(1, "Later");
    ASSERT_EQ(snapshot->fields.size(), 6u);
    EXPECT_EQ(snapshot->fields[1]->name, L"Colour");
    SceneAnnotation a(AnnotationPosition(TooN::Zeros));
    fields.applySelectedClass(&a);
    EXPECT_EQ(a.className, L"Plane(Copy)");
    EXPECT_EQ(a.getFieldName(1), L"Later");  // the latest edit, the plane marker left out
    EXPECT_EQ(a.getFieldType(1), AnnotationFieldBase::Number);

    EXPECT_EQ(classes.getClasses()[2]->fields.size(), 5u) << "not saved yet";
    fields.saveAnnotationClassFields();
    EXPECT_EQ(classes.getClasses()[2]->fields.size(), 6u);
    // Compares pointers, not contents: with shared fields a later edit would reach the saved class
    // at once.
    EXPECT_NE(classes.getClasses()[2]->fields[1], fields.getFields()[1]) << "the class has its own copies";
    fields.setFieldName(1, "");
    // Discarding goes back to the last save, made when the name was "Later", not to the class as
    // it was first selected.
    fields.discardAnnotationClassFields();
    EXPECT_EQ(fields.get(1).value("name").toString(), "Later");
}

} // namespace
