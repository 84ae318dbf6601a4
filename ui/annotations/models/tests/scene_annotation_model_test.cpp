/*
 * Checks a table model that reads its rows from the engine's guarded annotation list, which it
 * reaches through a scene view. Most tests push annotations straight into that list and then ask
 * the model by role, with no signal in between. The view hands out a weak engine pointer, so
 * dropping the owning pointer empties the model. A small fake view serves the fixture tests; the
 * last test repeats the path through the real view item.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QVector4D>

#include <boost/make_shared.hpp>

#include "scene/Scene.h"
#include "testsupport/LogReader.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "tracking/engine/TarnOperator.h"
#include "scene/annotations/SceneAnnotation.h"
#include "scene/annotations/SceneAnnotationSet.h"
#include "ui/annotations/models/SceneAnnotationModel.h"
#include "scene/measure/ScenePrimitive.h"

namespace {

// The scene view as the annotation model sees it, without a window.
class FakeSceneView : public QObject, public AnnotationSceneView {
public:
    // Converts to a weak pointer, so neither the view nor its callers keep the engine alive by
    // holding the result.
    boost::weak_ptr<TarnOperator> annotationEngine() const override { return engine; }
    // The default is the identity, which leaves positions unchanged until a test sets another
    // system.
    TooN::SE3<double> activeCoordinateSystem() const override { return system; }
    bool isConnectingAnnotations() const override { return false; }

    boost::weak_ptr<TarnOperator> engine;
    TooN::SE3<double> system;
};

// The engine is declared first and so outlives the view and the model. Tests may still drop it
// early with engine.reset().
class SceneAnnotationModelTest : public ::testing::Test {
protected:
    SceneAnnotationModelTest()
    {
        testsupport::SyntheticSceneOptions options;
        options.keyFrames = 1;
        testsupport::buildSyntheticScene(engine->sceneModel(), options);
        view.engine = engine;
        model.setSceneVI(&view);
    }

    // Puts a T at (x, 2, 3) with its default fields at the end of the list. The returned pointer
    // shares the row, so a test can go on editing it in place; the model is not told.
    template <typename T = SceneAnnotation>
    std::shared_ptr<T> add(float x)
    {
        auto a = std::make_shared<T>(AnnotationPosition(TooN::makeVector(x, 2.f, 3.f)));
        a->applyDefaultClass();
        GuardedValue<SceneAnnotationSet>::WriteAccess set(engine->sceneModel().mShared.annotations);
        set->annotations.push_back(a);
        return a;
    }

    // Goes through the role's name, as QML does, and not its number. The column selects the field
    // for the roles that describe a single field.
    QVariant at(int row, const char* role, int column = 0) { return model.get(row, column).value(role); }

    boost::shared_ptr<TarnOperator> engine = boost::make_shared<TarnOperator>();
    FakeSceneView view;
    SceneAnnotationModel model;
};

TEST_F(SceneAnnotationModelTest, RolesReadTheEngineListAsItIs)
{
    // Checks the model against Qt's rules for item models and aborts the run on a breach.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // An empty list counts as all visible.
    EXPECT_TRUE(model.getVisibilityOfAll());
    EXPECT_EQ(model.getNumberOfDifferentTypesInUse(), 0);
    std::vector<std::shared_ptr<SceneAnnotation>> rows;
    for (int i = 0; i < 12; ++i)
        rows.push_back(add(float(i)));
    auto photoField = std::make_shared<AnnotationFieldPhoto>();
    const char jpeg[] = {char(0xFF), char(0xD8), char(0xFF), char(0xD9)};
    photoField->photo.setPhoto(jpeg, 4, 8, 8, nullptr, 0, 0, 0, 0, L"a.jpg", "image/jpeg");
    photoField->photo.source = kPhotoSourceExternalCam;
    // Inserted as field 1, which is why the addresses for row 3 end in /3/1: row first, then
    // field.
    rows[3]->fields().insert(rows[3]->fields().begin() + 1, photoField);
    // Rows 0 to 11 are filled, so the door is row 12 and the unfinished annotation row 13.
    auto door = add(100.f);
    door->setCaption(L"Door");
    door->setLatLong(48.5, 11.25, 500.0, 4326);
    door->cameraPose = TooN::SE3<double>(TooN::makeVector(1.0, 2.0, 3.0, 0.0, 0.0, 0.5));
    auto unfinished = add<SceneAnnotationUnfinished>(7.f);
    unfinished->photo.source = kPhotoSourceTabletCam;

    ASSERT_EQ(model.rowCount(), 14);
    EXPECT_EQ(model.columnCount(), 10);
    const QHash<int, QByteArray> names = model.roleNames();
    EXPECT_EQ(names.size(), 32);
    // Custom roles start after Qt::UserRole, which is 256. 257 to 288 makes the 32 names counted
    // above.
    EXPECT_EQ(names.value(257), "uid");
    EXPECT_EQ(names.value(288), "hasLatLongContent");
    // The sort key is the caption followed by the row number, so rows with equal captions still
    // have different keys.
    EXPECT_EQ(at(12, "sortKey").toString(), "Door12");
    EXPECT_EQ(at(12, "uid").toString().size(), 36);
    EXPECT_EQ(at(12, "caption").toString(), "Door");
    EXPECT_EQ(at(12, "className").toString(), "Point");
    EXPECT_EQ(at(12, "fieldCount").toInt(), 4);
    EXPECT_EQ(at(12, "fieldTitle", 3).toString(), "Lat/Long");
    // The point has four fields, 0 to 3. Column 5 lies past them and gives type 0 and an empty
    // title.
    EXPECT_EQ(at(12, "fieldType", 5).toInt(), 0);
    EXPECT_EQ(at(12, "fieldTitle", 5).toString(), "");
    EXPECT_TRUE(at(12, "hasLatLongContent").toBool());
    EXPECT_FALSE(at(0, "hasLatLongContent").toBool());
    EXPECT_EQ(at(12, "globalPosition3D").value<QVector3D>(), QVector3D(100.f, 2.f, 3.f));
    // The role gives the first three numbers of the pose's logarithm. With a rotation present,
    // these differ from the translation of the matrix.
    EXPECT_NEAR(at(12, "cameraPoseTranslation").value<QVector3D>().x(), door->cameraPose.ln()[0], 1e-5);
    EXPECT_NEAR(at(12, "cameraPoseRotationRodriguez").value<QVector3D>().z(), 0.5, 1e-6);
    EXPECT_EQ(at(12, "type").toInt(), int(AnnotationType::Point));
    EXPECT_EQ(at(13, "type").toInt(), int(AnnotationType::Unfinished));
    EXPECT_FALSE(at(13, "isInitialized").toBool());
    EXPECT_TRUE(at(12, "isInitialized").toBool());
    // The photo of an unfinished annotation is addressed with field number 0.
    EXPECT_EQ(at(13, "mainPhotoUrlThumbnail").toString(), "image://photoAnnotations/thumb/13/0");
    EXPECT_EQ(at(13, "photoSourceCamera").toInt(), kPhotoSourceTabletCam);
    // -1 stands for an annotation without a photo, so 0 and up remain free for real sources.
    EXPECT_EQ(at(12, "photoSourceCamera").toInt(), -1);
    EXPECT_EQ(at(12, "mainPhotoUrl").toString(), "");
    EXPECT_EQ(at(12, "modelIndex").toInt(), 12);
    EXPECT_EQ(at(3, "mainPhotoUrlThumbnail").toString(), "image://photoAnnotations/thumb/3/1");
    EXPECT_EQ(at(3, "mainPhotoUrl").toString(), "image://photoAnnotations/3/1");
    EXPECT_EQ(at(3, "fieldValue", 1).toString(), "image://photoAnnotations/thumb/3/1");
    EXPECT_EQ(at(3, "photoSourceCamera").toInt(), kPhotoSourceExternalCam);

    // A latitude/longitude keeps its double precision in the field value.
    const QVariantList latLong = at(12, "fieldValue", 3).toList();
    ASSERT_EQ(latLong.size(), 4);
    EXPECT_EQ(latLong[0].toDouble(), 48.5);
    EXPECT_EQ(latLong[3].toDouble(), 4326.0);
    const QVector4D wgs84 = at(12, "latLong_WGS84").value<QVector4D>();
    EXPECT_EQ(wgs84.x(), 48.5f);
    EXPECT_EQ(wgs84.w(), 4326.f);

    EXPECT_EQ(model.getUnfinishedCount(), 1);
    // Counts kinds, not rows: 13 points and one unfinished annotation give 2.
    EXPECT_EQ(model.getNumberOfDifferentTypesInUse(), 2);
    EXPECT_EQ(model.getFieldType(12, 1), AnnotationFieldType::Url);
    EXPECT_EQ(model.getFieldType(99, 1), AnnotationFieldType::None);
    EXPECT_EQ(model.getFieldTitleList(0), (QStringList{"Caption", "WebLink", "Details", "Lat/Long"}));
    // A row outside the list gives an invalid index and then an invalid value. The next line tests
    // 14, the first row past the end.
    EXPECT_FALSE(model.data(model.index(-1, 0), SceneAnnotationModel::UIDRole).isValid());
    EXPECT_FALSE(model.index(14, 0).isValid());
}

// Roles 277 to 279 read the primitives: the covered surface, a cylinder's
// radius and its length; other kinds give 0.
TEST_F(SceneAnnotationModelTest, PrimitiveRolesGiveCoveredAreaRadiusAndLength)
{
    // A 4 x 4 raster of 5 mm cells with its upper-left 2 x 2 block covered:
    // 4 cells, 100 mm².
    CVD::Image<unsigned char> raster(CVD::ImageRef(4, 4), 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            raster[CVD::ImageRef(x, y)] = 1;
    auto plane = std::make_shared<ScenePrimitivePlane>(0, TooN::makeVector(1.0, 2.0, 3.0));
    plane->plane.coveredCells.buildFromImage(raster, 0.0, 0.0, 5.0, 5.0, false, false);
    auto cylinder = std::make_shared<ScenePrimitiveCylinder>(1, TooN::makeVector(4.0, 5.0, 6.0));
    cylinder->cylinder.coveredCells.buildFromImage(raster, 0.0, 0.0, 5.0, 5.0, false, false);
    cylinder->cylinder.radius = 125.0;
    cylinder->length = 800.0f;
    add(1.0f);  // a plain point in row 0
    // With the plain point in row 0 this is 1, so the plane becomes row 1 and the cylinder row 2.
    const int rows = model.rowCount();
    {
        GuardedValue<SceneAnnotationSet>::WriteAccess set(engine->sceneModel().mShared.annotations);
        set->annotations.push_back(plane);
        set->annotations.push_back(cylinder);
    }
    ASSERT_EQ(model.rowCount(), rows + 2);
    const auto role = [&](int row, int r) { return model.data(model.index(row, 0), r).toDouble(); };
    EXPECT_DOUBLE_EQ(role(rows, SceneAnnotationModel::TypeDependentData1Role), 100.0);
    // A plane has no radius, and the role answers 0 instead of an invalid value.
    EXPECT_DOUBLE_EQ(role(rows, SceneAnnotationModel::TypeDependentData2Role), 0.0);
    EXPECT_DOUBLE_EQ(role(rows + 1, SceneAnnotationModel::TypeDependentData1Role), 100.0);
    EXPECT_DOUBLE_EQ(role(rows + 1, SceneAnnotationModel::TypeDependentData2Role), 125.0);
    EXPECT_DOUBLE_EQ(role(rows + 1, SceneAnnotationModel::TypeDependentData3Role), 800.0);
    EXPECT_EQ(model.data(model.index(0, 0), SceneAnnotationModel::TypeDependentData1Role).toInt(), 0);
}

TEST_F(SceneAnnotationModelTest, NadLatLongIsShownInWgs84AndUserPositionUsesTheViewsSystem)
{
    auto a = add(0.f);
    a->setLatLong(38.9, -77.03, 12.0, -1);  // no code: NAD83
    const QVector4D shown = at(0, "latLong_WGS84").value<QVector4D>();
    // 1e-4 degrees is about 11 m of latitude, enough for the small shift between the two datums
    // and for single-precision rounding.
    EXPECT_NEAR(shown.x(), 38.9, 1e-4);
    EXPECT_NEAR(shown.y(), -77.03, 1e-4);
    EXPECT_EQ(shown.z(), 12.f);
    EXPECT_EQ(shown.w(), -1.f) << "the stored code, not 4326";

    // The view's origin moves by +10 along x, so the point at x = 0 reads -10: the inverse of the
    // system is applied to the global position.
    view.system = TooN::SE3<double>(TooN::SO3<double>(), TooN::makeVector(10.0, 0.0, 0.0));
    EXPECT_EQ(at(0, "userPosition3D").value<QVector3D>(), QVector3D(-10.f, 2.f, 3.f));
}

TEST_F(SceneAnnotationModelTest, EngineGoneMeansNoRowsAndNoLog)
{
    add(0.f);
    ASSERT_EQ(model.rowCount(), 1);
    // Drops the owning pointer. The view's weak pointer then gives nothing, and the model has to
    // answer as if empty.
    engine.reset();
    testsupport::ProcessLogCapture log;
    // The log belongs to the whole process, so only its growth from here on is compared.
    const std::size_t before = log.texts().size();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.data(model.index(0, 0), SceneAnnotationModel::UIDRole).isValid());
    EXPECT_EQ(model.getFieldCount(0), 0);
    EXPECT_EQ(log.texts().size(), before) << "nothing logged";
    // Taking the view away altogether is allowed too and gives no rows.
    model.setSceneVI(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace

#include <QSignalSpy>

#include "testsupport/Display.h"
#include "testsupport/GuiApplication.h"
#include "ui/sceneview/HvSceneViewItem.h"

namespace {

// The same rows through the program's scene view item, without a window.
TEST(SceneAnnotationModelOnSceneView, RowsFollowTheScanTheViewShows)
{
    testsupport::requireDisplay();
    testsupport::guiApplication();
    auto engine = boost::make_shared<TarnOperator>();
    testsupport::SyntheticSceneOptions options;
    options.keyFrames = 1;
    testsupport::buildSyntheticScene(engine->sceneModel(), options);
    {
        auto a = std::make_shared<SceneAnnotation>(AnnotationPosition(TooN::makeVector(5.f, 6.f, 7.f)));
        a->applyDefaultClass();
        a->setCaption(L"Door");
        GuardedValue<SceneAnnotationSet>::WriteAccess set(engine->sceneModel().mShared.annotations);
        set->annotations.push_back(a);
    }
    HvSceneViewItem item;
    SceneAnnotationModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setSceneVI(&item);
    // The item has no engine until onFileLoaded, although the annotation already exists in the
    // scene.
    EXPECT_EQ(model.rowCount(), 0) << "no scan loaded yet";
    item.onFileLoaded(engine, SceneState{});
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.get(0).value("caption").toString(), "Door");
    EXPECT_EQ(model.get(0).value("userPosition3D").value<QVector3D>(), QVector3D(5.f, 6.f, 7.f));
    // Changing the purpose alone marks nothing as a target.
    item.setInteractionPurpose(HvSceneViewItem::ConnectingAnnotations);
    EXPECT_FALSE(model.get(0).value("isPossibleMeasurementTarget").toBool());
    // Neither the view item nor the model keeps the scan alive, so the row disappears with this
    // pointer.
    engine.reset();
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
