// Edits of existing annotations, the coordinate-origin annotation, File
// fields and their temporary copies, and the sort-filter view over the list.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJSEngine>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QVector4D>

#include <boost/make_shared.hpp>

#include "scene/Scene.h"
#include "testsupport/CommaDecimalLocale.h"
#include "testsupport/GuiApplication.h"
#include "testsupport/TempDir.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "tracking/engine/TarnOperator.h"
#include "scene/annotations/SceneAnnotation.h"
#include "scene/annotations/SceneAnnotationSet.h"
#include "ui/annotations/models/AnnotationClassFieldsModel.h"
#include "ui/annotations/models/AnnotationClassListModel.h"
#include "ui/annotations/models/SceneAnnotationModel.h"
#include "ui/annotations/models/SceneAnnotationModelSortFilter.h"
#include "ui/annotations/models/tests/AnnotationModelTestSupport.h"

namespace {

using annotation_ops_test::CameraSceneView;

// Joins a one-keyframe synthetic scene, a view stub, the two class models and the annotation model
// under test. Each test edits through the model and then checks the engine's annotation list
// through row(), so it sees what was really stored and not what the model reports.
class AnnotationEdits : public ::testing::Test {
protected:
    AnnotationEdits()
    {
        testsupport::SyntheticSceneOptions options;
        options.keyFrames = 1;
        testsupport::buildSyntheticScene(engine_->sceneModel(), options);
        view_.engine = engine_;
        model_.setSceneVI(&view_);
        fields_.setAnnotationClassListModel(&classes_);
        // The provider belongs to the SceneAnnotationModel class, not to one object, and the
        // lambda captures this. It must therefore not outlive the fixture.
        SceneAnnotationModel::setClassFieldsProvider([this] { return &fields_; });
    }
    // Clears the provider while the members still exist, because a destructor body runs before the
    // members are destroyed. Otherwise the static provider would keep a pointer to a dead fixture
    // for the next test.
    ~AnnotationEdits() override { SceneAnnotationModel::setClassFieldsProvider({}); }

    // Holds read access only for the lookup. The shared pointer keeps the annotation alive after
    // that, but callers then read it without the guard. An r outside the list throws from at().
    std::shared_ptr<SceneAnnotation> row(int r)
    {
        GuardedValue<SceneAnnotationSet>::ReadAccess set(engine_->sceneModel().mShared.annotations);
        return set->annotations.at(std::size_t(r));
    }
    int addPoint(float x) { return model_.addNewAnnotation("", QVector3D(x, 0.f, 0.f), QPointF(), 0, 0, AnnotationType::Point); }
    // A File field appended to the annotation; its index.
    int addFileField(int r)
    {
        // The field goes straight into the engine's list, so the model announces nothing. With n
        // fields before the call, the returned index is n.
        GuardedValue<SceneAnnotationSet>::WriteAccess set(engine_->sceneModel().mShared.annotations);
        auto& fields = set->annotations.at(std::size_t(r))->fields();
        fields.push_back(std::make_shared<AnnotationFieldFile>());
        return static_cast<int>(fields.size()) - 1;
    }
    // The reference outlives the temporary pointer from row() because the engine's list still owns
    // the annotation. A field of another kind throws std::bad_cast, so a wrong index fails the
    // test at once.
    AnnotationFieldFile& fileField(int r, int f) { return dynamic_cast<AnnotationFieldFile&>(*row(r)->fields().at(std::size_t(f))); }
    // Returns the full path. The local QFile closes at the end of the function, which flushes the
    // bytes before the caller reads the file. EXPECT is used because the ASSERT macros need a
    // function returning void.
    QString writeFile(const std::string& name, const QByteArray& bytes)
    {
        QFile file(QString::fromStdString(dir_.file(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // Members are destroyed in reverse order: the model goes before the class models and the view
    // it was given pointers to, and this engine pointer goes last. Keep that order when adding
    // members.
    boost::shared_ptr<TarnOperator> engine_ = boost::make_shared<TarnOperator>();
    CameraSceneView view_;
    AnnotationClassListModel classes_;
    AnnotationClassFieldsModel fields_;
    SceneAnnotationModel model_;
    testsupport::TempDir dir_;
};

// A latitude/longitude from QML comes as four doubles in a list and keeps
// every digit; a QVector4D still works (in single precision); anything else
// is all zeros.
TEST_F(AnnotationEdits, LatLongFieldValuesKeepDoublePrecisionFromAList)
{
    ASSERT_EQ(addPoint(1.f), 0);
    // Index of the Lat/Long field in a new point. The next line stops the test if the default
    // fields ever change their order.
    const int latLong = 3;
    ASSERT_EQ(model_.getFieldType(0, latLong), AnnotationFieldType::LatLong);

    // 47.123456789 has no exact single-precision form, so the exact comparisons below fail if the
    // value passes through a float anywhere on its way.
    model_.setFieldValue(0, latLong, QVariantList{47.123456789, -122.987654321, 12.5, 4326});
    AnnotationLatLong stored = row(0)->getLatLong();
    EXPECT_EQ(stored.latitude, 47.123456789);
    EXPECT_EQ(stored.longitude, -122.987654321);
    EXPECT_EQ(stored.altitude, 12.5);
    EXPECT_EQ(stored.epsgCode, 4326);

    // These numbers are exact in single precision, so EXPECT_EQ still works after the trip through
    // floats.
    model_.setFieldValue(0, latLong, QVariant::fromValue(QVector4D(10.5f, 20.25f, 3.f, 4269.f)));
    stored = row(0)->getLatLong();
    EXPECT_EQ(stored.latitude, 10.5);
    EXPECT_EQ(stored.epsgCode, 4269);

    // Text that is no coordinate overwrites the stored value with zeros; the 10.5 from the step
    // before does not survive.
    model_.setFieldValue(0, latLong, QString("north"));
    stored = row(0)->getLatLong();
    EXPECT_EQ(stored.latitude, 0.0);
    EXPECT_EQ(stored.epsgCode, 0);

    model_.setFieldValue(0, 0, QString("Gate"));
    EXPECT_EQ(row(0)->getCaption(), L"Gate");
    // A number that is no field type throws instead of giving an empty value.
    EXPECT_THROW(SceneAnnotationModel::fieldValueFromVariant(9, QVariant(1)), AnnotationFieldBase::UnknownFieldTypeException);
}

// The origin of a latitude/longitude coordinate system is an annotation of
// its own kind: a user's annotation with the same caption stays as it is.
TEST_F(AnnotationEdits, TheCoordinateOriginIsFoundByItsKindNotItsCaption)
{
    const QString caption = "Coordinates Lat/Long";
    // The user's annotation comes first in the list under the very caption used for the origin, so
    // a search by caption would wrongly pick row 0.
    ASSERT_EQ(addPoint(1.f), 0);
    model_.setAnnotationCaption(0, caption);
    // Created after the user's point was added, so it counts only what the origin calls announce.
    QSignalSpy placed(&model_, &SceneAnnotationModel::newAnnotationPlaced);

    EXPECT_EQ(model_.updateCoordinateOriginAnnotation(caption, QVector3D(5.f, 6.f, 7.f), -1, 47.5, 8.25, 400.0, 4326), 1);
    EXPECT_EQ(placed.size(), 1);
    EXPECT_EQ(row(1)->kind(), SceneAnnotation::CoordLatLong);
    EXPECT_EQ(row(1)->getCaption(), caption.toStdWString());
    EXPECT_EQ(row(1)->getLatLong().latitude, 47.5);
    EXPECT_EQ(row(1)->quinceUid, AnnotationIdentifier{});
    EXPECT_EQ(row(0)->getLatLong().latitude, 0.0) << "the user's annotation is not the origin";

    // The second call moves the origin; a renamed origin is still found.
    model_.setAnnotationCaption(1, "Origin");
    // The same row comes back, the row count stays 2 and newAnnotationPlaced stays at one signal:
    // moving an existing origin is not a placement.
    EXPECT_EQ(model_.updateCoordinateOriginAnnotation(caption, QVector3D(8.f, 9.f, 10.f), 0, 48.0, 9.0, 500.0, 4326), 1);
    EXPECT_EQ(placed.size(), 1);
    EXPECT_EQ(model_.rowCount(), 2);
    EXPECT_EQ(row(1)->position()[0], 8.f);
    EXPECT_EQ(row(1)->getLatLong().latitude, 48.0);

    // Row 1 goes although its caption is now "Origin", and row 0 stays although it has the usual
    // caption. Deletion also goes by kind.
    model_.deleteCoordAnnotation();
    ASSERT_EQ(model_.rowCount(), 1);
    EXPECT_EQ(row(0)->kind(), SceneAnnotation::Point);
    EXPECT_EQ(row(0)->getCaption(), caption.toStdWString());
}

// Follows one File field through a good file, a refused empty one, the temporary copies made for
// opening, and suffixes that must give no copy.
TEST_F(AnnotationEdits, FileFieldsRefuseEmptyFilesAndOpenOnlyPlainDocumentSuffixes)
{
    ASSERT_EQ(addPoint(1.f), 0);
    const int f = addFileField(0);
    model_.setFieldFile(0, f, writeFile("report.pdf", "%PDF-1.4 a report"));
    EXPECT_EQ(fileField(0, f).fileName, L"report.pdf");
    // Despite its name, mimeType holds the file's suffix. openFieldFile builds the name of the
    // copy from it.
    EXPECT_EQ(fileField(0, f).mimeType, "pdf");

    // An empty file would leave the old bytes under its name: refused.
    engine_->setSceneModified(false);
    // The first file already changed the scene. Clearing the modified flag and starting the spy
    // here makes both checks below speak of the refused file alone.
    QSignalSpy changed(&model_, &QAbstractItemModel::dataChanged);
    model_.setFieldFile(0, f, writeFile("empty.txt", QByteArray()));
    EXPECT_EQ(fileField(0, f).fileName, L"report.pdf");
    EXPECT_EQ(fileField(0, f).mimeType, "pdf");
    EXPECT_EQ(std::string(fileField(0, f).content.begin(), fileField(0, f).content.end()), "%PDF-1.4 a report");
    EXPECT_EQ(changed.size(), 0);
    EXPECT_FALSE(engine_->isSceneModified());

    // The copy lives in a private folder of the temporary folder, never in
    // the working folder, until the next copy or its removal.
    const QString first = model_.openFieldFile(0, f);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first.endsWith(".pdf"));
    // The added slash keeps a sibling folder from passing: "/tmpother/a.pdf" starts with "/tmp"
    // but not with "/tmp/".
    EXPECT_TRUE(first.startsWith(QDir::tempPath() + "/"));
    EXPECT_NE(QFileInfo(first).absolutePath(), QDir::currentPath());
    QFile copy(first);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("%PDF-1.4 a report"));
    // Looks at the folder around the copy, not at the copy: neither the group nor others may read
    // it.
    EXPECT_EQ(QFileInfo(QFileInfo(first).absolutePath()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    // The second copy needs a path of its own, since the first path must be gone while the second
    // exists.
    const QString second = model_.openFieldFile(0, f);
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(second));
    model_.deleteTemporaryFieldFile();
    EXPECT_FALSE(QFile::exists(second));

    // A scan file names the suffix: one that climbs folders or makes the
    // desktop run or install something gives no copy.
    for (const char* suffix : {"../x", "desktop", "sh", "exe", "", "abcdefghijk", "pdf/"}) {
        // Writes the suffix directly into the field, past setFieldFile, as a loaded scan could
        // bring it. "pdf/" shows that an allowed beginning is not enough, and "" that a suffix is
        // required.
        fileField(0, f).mimeType = suffix;
        EXPECT_TRUE(model_.openFieldFile(0, f).isEmpty()) << suffix;
    }
    // "PNG" shows that upper case is accepted as well.
    for (const char* suffix : {"pdf", "PNG", "txt", "docx"})
        EXPECT_TRUE(SceneAnnotationModel::isSafeSuffixForOpening(suffix)) << suffix;
    // A Text field, or a field outside the list, has no file to open.
    EXPECT_TRUE(model_.openFieldFile(0, 0).isEmpty());
    EXPECT_TRUE(model_.openFieldFile(0, 99).isEmpty());
}

// The two toggles treat a mixed state differently. With some rows visible, the visibility toggle
// hides all; with some details open, the detail toggle first opens the rest.
TEST_F(AnnotationEdits, TogglesSwitchVisibilityOffAtOnceAndDetailsOnlyWhenAllAreOpen)
{
    for (float x : {1.f, 2.f, 3.f})
        addPoint(x);
    model_.setAllAnnotationsVisibility(false);
    // Leaves one of three rows visible. The next toggle hides that one too, and only the toggle
    // after it, starting from none visible, shows all three.
    model_.setAnnotationVisibility(1, true);
    model_.toggleAllAnnotations();
    EXPECT_FALSE(model_.getVisibilityOfAll());
    EXPECT_FALSE(row(1)->visible);
    model_.toggleAllAnnotations();
    EXPECT_TRUE(model_.getVisibilityOfAll());

    model_.setAnnotationShowDetailState(0, true);
    // Two of three rows are open now, so the first toggle opens row 2 and the second closes all
    // three.
    model_.setAnnotationShowDetailState(1, true);
    model_.toggleAllAnnotationsShowDetailState();
    EXPECT_TRUE(model_.getShowDetailsOfAll());
    model_.toggleAllAnnotationsShowDetailState();
    EXPECT_FALSE(row(0)->showDetails || row(1)->showDetails || row(2)->showDetails);

    // The six numbers are the pose's logarithm, three for translation and then three for rotation.
    // The last one, 0.5 rad about z, is read back below as ln()[5], with a tolerance for the
    // rounding of the conversion.
    view_.pose = TooN::SE3<double>(TooN::makeVector(1.0, 2.0, 3.0, 0.0, 0.0, 0.5));
    view_.scale = 750.0;
    model_.setAnnotationCameraPose(2);
    EXPECT_NEAR(row(2)->cameraPose.ln()[5], 0.5, 1e-9);
    EXPECT_EQ(row(2)->cameraPoseDistance, 750.f);
}

// The source rows are 0 "b", 1 the photo "Wall" and 2 "A", so the order shown differs from the
// order stored.
TEST_F(AnnotationEdits, SortFilterShowsOneTypeSortedByCaption)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString photo = QString::fromStdString(dir_.file("wall.png"));
    ASSERT_TRUE(picture.save(photo));
    addPoint(1.f);
    model_.setAnnotationCaption(0, "b");
    ASSERT_EQ(model_.addNewPhotoAnnotation("Wall", QVector3D(), QPointF(), 0, 3, photo), 1);
    addPoint(2.f);
    model_.setAnnotationCaption(2, "A");

    SceneAnnotationModelSortFilter proxy;
    EXPECT_EQ(proxy.count(), 0);
    EXPECT_EQ(proxy.getFilterType(), AnnotationType::AnnotationTypeCount);
    proxy.setAnnotationModel(&model_);
    EXPECT_EQ(proxy.count(), 0) << "measurement-target choices only, at first";

    QSignalSpy typeChanged(&proxy, &SceneAnnotationModelSortFilter::filterTypeChanged);
    proxy.setTypeFilter(AnnotationType::Point);
    // Setting the same type again must stay silent; the spy counts one signal for the two calls.
    proxy.setTypeFilter(AnnotationType::Point);
    EXPECT_EQ(typeChanged.size(), 1);
    ASSERT_EQ(proxy.count(), 2);
    EXPECT_EQ(proxy.get(0).value("caption").toString(), "A");
    EXPECT_EQ(proxy.get(1).value("caption").toString(), "b");
    // A row past the two shown ones gives an invalid value.
    EXPECT_FALSE(proxy.get(5).value("caption").isValid());

    // None lets all three rows through, sorted "A", "b", "Wall". Rows without a photo give empty
    // strings, and the photo's address names source row 1, not its shown row 2.
    proxy.setTypeFilter(AnnotationType::None);
    EXPECT_EQ(proxy.getPhotoUrlThumbnailList(),
              (QStringList{"", "", "image://photoAnnotations/thumb/1/1"}));

    // A new point shows at its sorted place.
    proxy.setTypeFilter(AnnotationType::Point);
    // The point enters with an empty caption and is renamed afterwards, so the view has to sort
    // again on a change of data. "Ab" ends between "A" and "b".
    addPoint(3.f);
    model_.setAnnotationCaption(3, "Ab");
    ASSERT_EQ(proxy.count(), 3);
    EXPECT_EQ(proxy.get(1).value("caption").toString(), "Ab");

    // Adds a condition and keeps the type filter. No point has a latitude/longitude yet, so
    // nothing is left.
    proxy.setLatLongContentFilter();
    EXPECT_EQ(proxy.getFilterType(), AnnotationType::Point);
    EXPECT_EQ(proxy.count(), 0);
    // Row 0 gets its coordinates while the filter is active and appears without another filter
    // call.
    model_.setFirstLatLong(0, 47.0, 8.0, 4326);
    EXPECT_EQ(proxy.count(), 1);
}

// Photos the scan could not keep, as a user picks them: refused with their
// size or with what is wrong, and what is accepted; nothing is added, the
// annotation before keeps its photo, and a field keeps its own. A photo of
// the largest accepted side is taken.
TEST_F(AnnotationEdits, PhotosTooLargeOrNoPicturesAreRefusedWithTheReasonAndChangeNothing)
{
    // Writes a plain grey JPEG of the given size and returns its path. One byte per pixel keeps
    // the 9000 × 6000 picture at 54 MB in memory, a quarter of a 32-bit format.
    const auto jpeg = [&](const std::string& name, int width, int height) {
        QImage picture(width, height, QImage::Format_Grayscale8);
        picture.fill(100);
        const QString path = QString::fromStdString(dir_.file(name));
        EXPECT_TRUE(picture.save(path, "JPG", 50));
        return path;
    };
    const QString kept = jpeg("kept.jpg", 40, 30);
    ASSERT_EQ(model_.addNewPhotoAnnotation("Kept", QVector3D(), QPointF(), 0, 3, kept), 0);
    const std::size_t keptBytes = row(0)->mandatoryPhoto().imageData.size();
    // Finds the first photo field by its type, so the test does not depend on the field order. The
    // -1 for none stops the test at the assertion below.
    const int photoField = [&] {
        const auto& fields = row(0)->fields();
        for (std::size_t f = 0; f < fields.size(); ++f)
            if (dynamic_cast<AnnotationFieldPhoto*>(fields[f].get()) != nullptr)
                return static_cast<int>(f);
        return -1;
    }();
    ASSERT_GE(photoField, 0);

    struct Case {
        const char* what;
        QString path;
        const char* says;
    };
    const Case refused[] = {
        {"a phone's 54 MP photo", jpeg("phone.jpg", 9000, 6000), "9000 × 6000 pixels"},
        {"one pixel too wide", jpeg("wide.jpg", 8193, 16), "8193 × 16 pixels"},
        {"no picture", writeFile("notes.jpg", "not a picture at all"), "no picture"},
        {"a cut JPEG", writeFile("cut.jpg", [&] {
             // Keeps only the first 200 bytes of the good JPEG.
             QFile whole(kept);
             EXPECT_TRUE(whole.open(QIODevice::ReadOnly));
             return whole.readAll().left(200);
         }()), "damaged"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        // Asks about the file without adding anything. For the first three cases this answer must
        // equal the reason given by the real attempt.
        const QString before = model_.photoFileProblem(c.path);
        EXPECT_EQ(model_.addNewPhotoAnnotation("New", QVector3D(), QPointF(), 0, 3, c.path), -1);
        EXPECT_EQ(model_.numberOfAnnotations(), 1);
        const QString problem = model_.photoProblem();
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.says))) << problem.toStdString();
        // The limit is named in every refusal, even when size is not what is wrong.
        EXPECT_TRUE(problem.contains(QString::fromUtf8("at most 8192 × 8192 pixels"))) << problem.toStdString();
        if (std::string(c.what) != "a cut JPEG")  // its header is sound: only the decoding finds it cut
            EXPECT_EQ(before, problem);
        // The same file offered to an existing field: same reason, and the stored photo keeps its
        // byte count.
        model_.setFieldPhoto(0, photoField, c.path);
        EXPECT_EQ(model_.photoProblem(), problem);
        EXPECT_EQ(row(0)->mandatoryPhoto().imageData.size(), keptBytes);
        EXPECT_EQ(row(0)->getCaption(), std::wstring(L"Kept"));
    }

    // 8192 is the last accepted side, next to the refused 8193.
    const QString largest = jpeg("largest.jpg", 8192, 16);
    EXPECT_EQ(model_.photoFileProblem(largest), QString());
    EXPECT_EQ(model_.addNewPhotoAnnotation("Largest", QVector3D(), QPointF(), 0, 3, largest), 1);
    // The reason left by the last refused file is gone after a success.
    EXPECT_EQ(model_.photoProblem(), QString());
}

// The overlays name rows by number from QML: shown rows map to rows of the
// full list and back, and rows outside either list map to none.
TEST_F(AnnotationEdits, SortFilterMapsRowsByNumberForQml)
{
    addPoint(1.f);
    model_.setAnnotationCaption(0, "b");
    addPoint(2.f);
    model_.setAnnotationCaption(1, "A");
    SceneAnnotationModelSortFilter proxy;
    proxy.setAnnotationModel(&model_);
    proxy.setTypeFilter(AnnotationType::Point);
    // A QJSEngine needs an application object to exist before it is constructed.
    testsupport::guiApplication();
    // newQObject would otherwise let the script engine own this parentless object, and its garbage
    // collector could delete a proxy that lives on the stack.
    QQmlEngine::setObjectOwnership(&proxy, QQmlEngine::CppOwnership);
    QJSEngine js;
    js.globalObject().setProperty("filter", js.newQObject(&proxy));
    // Turns the result into text. A failing call gives "error: ..." and so shows its cause in the
    // failed comparison.
    const auto number = [&js](const char* call) {
        const QJSValue value = js.evaluate(call);
        return value.isError() ? QStringLiteral("error: ") + value.toString() : value.toString();
    };
    EXPECT_EQ(number("filter.mapToSource(0)"), "1") << "\"A\" sorts first";
    EXPECT_EQ(number("filter.mapToSource(1)"), "0");
    EXPECT_EQ(number("filter.mapFromSource(0)"), "1");
    EXPECT_EQ(number("filter.mapFromSource(1)"), "0");
    // Two rows are shown, so 2 is the first number past the end.
    EXPECT_EQ(number("filter.mapToSource(2)"), "-1");
    EXPECT_EQ(number("filter.mapToSource(-1)"), "-1");
    EXPECT_EQ(number("filter.mapFromSource(7)"), "-1");
}

// The points lie at x = 0 and x = 1000. A hit at 990 is 10 away from row 1 and 990 from row 0, so
// only row 1 is marked, with one dataChanged.
TEST_F(AnnotationEdits, HitTestsMarkTheNearestAnnotationAndLatLongTextsReadAsDegrees)
{
    addPoint(0.f);
    addPoint(1000.f);
    QSignalSpy changed(&model_, &QAbstractItemModel::dataChanged);
    model_.hitTest(QVector3D(990.f, 0.f, 0.f), 1);
    EXPECT_TRUE(model_.get(1).value("isPossibleMeasurementTarget").toBool());
    EXPECT_FALSE(model_.get(0).value("isPossibleMeasurementTarget").toBool());
    EXPECT_EQ(changed.size(), 1);
    // Far from everything: the mark goes and its row is announced.
    model_.hitTest(QVector3D(5000.f, 0.f, 0.f), 1);
    EXPECT_FALSE(model_.get(1).value("isPossibleMeasurementTarget").toBool());
    EXPECT_EQ(changed.size(), 2);

    // 0.5° is 30 minutes and 0.25° is 15; the minus sign becomes W. The literals are split after
    // \xB0 because a hex escape would also take the digits that follow it.
    EXPECT_EQ(model_.getLatLongText(47.5, -122.25, 100.0, 1.0, "m"),
              QString::fromUtf8("47\xC2\xB0" "30'0.000\"N, 122\xC2\xB0" "15'0.000\"W, 100.000 m"));
    // The text is the same under a locale with a decimal comma.
    testsupport::CommaDecimalLocale german;
    ASSERT_TRUE(german.active()) << german.problem();
    // The whole degrees of -0.5 are 0 and carry no sign, so S has to come from the value itself.
    // The altitude is divided by the unit: 2500 / 1000 = 2.500.
    EXPECT_EQ(model_.getLatLongText(-0.5, 10.0, 2500.0, 1000.0, "m"),
              QString::fromUtf8("0\xC2\xB0" "30'0.000\"S, 10\xC2\xB0" "00'0.000\"E, 2.500 m"));
}

} // namespace
