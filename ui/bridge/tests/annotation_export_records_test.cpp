// The annotation export slot over a scan's annotations: one record per
// annotation with its fields, photos as files beside the export, and CSV
// cells that no spreadsheet runs as formulas, under any locale.

#include "ui/bridge/HvGeneralResources.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "scene/Scene.h"
#include "testsupport/CommaDecimalLocale.h"
#include "testsupport/TempDir.h"
#include "scene/annotations/SceneAnnotation.h"
#include "scene/annotations/SceneAnnotationSet.h"
#include "scene/measure/ScenePrimitive.h"

namespace {

// Binary mode keeps the line ends as they were written. A file that cannot be opened gives an
// empty string, so a missing export shows up as a failed text comparison or a JSON parse error.
std::string exportedText(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Encodes a 4 by 3 picture in memory. The JSON test finds this size again in the record's width
// and in the decoded photo file.
QByteArray pngBytes()
{
    QImage image(4, 3, QImage::Format_RGB888);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A point whose caption looks like a formula with a position in the southern
// hemisphere, a photo annotation and a detected plane.
class AnnotationExportRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        qRegisterMetaType<BusyProgressReason>("BusyProgressReason");
        op_ = new TarnOperator();
        resources_.setOperator(op_);
        // Scene positions are in millimetres. With the 1000 per unit that exportTo passes, this
        // one is expected as 1, 2, 3 in metres.
        point_ = std::make_shared<SceneAnnotation>(AnnotationPosition(TooN::makeVector(1000.f, 2000.f, 3000.f)));
        point_->applyDefaultClass();
        point_->setCaption(L"=SUM(A1)");
        // The height is in millimetres as well: 12345 comes out as 12.345 m behind the two angles.
        point_->setLatLong(-33.5, 151.25, 12345.0, 4326);
        auto level = std::make_shared<AnnotationFieldNumber>();
        level->name = L"Level";
        // A genuine negative number next to a caption that starts with an equals sign lets the CSV
        // test show that the apostrophe guards texts and leaves numbers alone.
        level->number = -33.5;
        point_->fields().push_back(level);
        photo_ = std::make_shared<SceneAnnotationPhoto>(AnnotationPosition(TooN::Zeros));
        photo_->applyDefaultClass();
        photo_->setCaption(L"Door");
        auto field = std::make_shared<AnnotationFieldPhoto>();
        field->name = L"Photo";
        const QByteArray png = pngBytes();
        // The width and height given here must agree with the encoded picture, because one test
        // compares the record with 4 and the decoded file with 4 by 3.
        field->photo.setPhoto(png.constData(), png.size(), 4, 3, nullptr, 0, 0, 0, 0, L"", "png");
        photo_->fields().push_back(field);
        DetectedPlane detected;
        detected.point = TooN::makeVector(0.0, 0.0, 500.0);
        detected.normal = TooN::makeVector(0.0, 0.0, 1.0);
        auto plane = std::make_shared<ScenePrimitivePlane>(1, detected, TooN::makeVector(0.0, 0.0, 500.0));
        // The write access ends with SetUp, so it is no longer held when a test starts an export.
        GuardedValue<SceneAnnotationSet>::WriteAccess set(op_->sceneModel().mShared.annotations);
        // The JSON test reads the records by position, so this order fixes point as 0, photo as 1
        // and plane as 2.
        set->annotations = {point_, photo_, plane};
    }

    // Keeps the full path in path_ even when the export is refused, so a test can read the file
    // straight after the call. The scale and the unit belong together: 1000 mm make one "m".
    bool exportTo(const QString& name, int filter)
    {
        path_ = QString::fromStdString(dir_.path()) + "/" + name;
        return resources_.exportAnnotations(path_, OutputTransformGlobal, filter, 1000.0, "m");
    }

    // Declared first and therefore destroyed last: the folder outlives the resources that write
    // into it.
    testsupport::TempDir dir_;
    HvGeneralResources resources_;
    TarnOperator* op_ = nullptr;
    std::shared_ptr<SceneAnnotation> point_;
    std::shared_ptr<SceneAnnotationPhoto> photo_;
    QString path_;
};

TEST_F(AnnotationExportRecords, JsonHoldsOneRecordPerAnnotationWithPhotoFiles)
{
    // Filter 4 lets the three kinds through together, which JSON can hold because each record
    // carries its own keys.
    ASSERT_TRUE(exportTo("site.json", 4));
    const nlohmann::json records = nlohmann::json::parse(exportedText(path_));
    ASSERT_EQ(records.size(), 3u);
    const nlohmann::json& point = records[0];
    EXPECT_EQ(point["Type"], "Point");
    EXPECT_EQ(point["UID"], point_->uid());
    EXPECT_EQ(point["Unit"], "m");
    EXPECT_EQ(point["Caption"], "=SUM(A1)") << "JSON keeps texts as they are";
    // The literals are split after the degree sign because a hex escape would otherwise swallow
    // the digits that follow. The sign of -33.5 turns into the letter S, and the half degree into
    // 30 minutes.
    EXPECT_EQ(point["Lat/Long"], "33\xC2\xB0" "30'0.000\"S, 151\xC2\xB0" "15'0.000\"E, 12.345 m; EPSG: 4326");
    EXPECT_EQ(point["ScenePos"], nlohmann::json::array({1.0, 2.0, 3.0}));
    EXPECT_FALSE(point.contains("FileName"));

    const nlohmann::json& photo = records[1];
    EXPECT_EQ(photo["Type"], "Photo");
    EXPECT_EQ(photo["width"], 4);
    EXPECT_EQ(photo["Extension"], "png");
    // The file name is built from the annotation's uid, its caption and the photo's extension.
    const std::string fileName = photo_->uid() + "_Door.png";
    EXPECT_EQ(photo["FileName"], fileName);
    const QString folder = QString::fromStdString(dir_.path()) + "/site";
    EXPECT_EQ(QImage(folder + "/" + QString::fromStdString(fileName)).size(), QSize(4, 3));

    const nlohmann::json& plane = records[2];
    EXPECT_EQ(plane["Type"], "Plane");
    // The plane point's z of 500 mm divided by 1000 gives 0.5.
    EXPECT_NEAR(plane["PlaneScenePos"][2].get<double>(), 0.5, 1e-12);
    EXPECT_FALSE(plane.contains("ScenePos"));

    // The folder "site" exists from the first export, so the same path now leads to "site_1".
    ASSERT_TRUE(exportTo("site.json", 3));
    EXPECT_TRUE(QFileInfo(folder + "_1").isDir()) << "a second export gets a folder of its own";
    // Filter 6 matches none of the three annotations. That still counts as a successful export,
    // and the file holds a JSON null.
    ASSERT_TRUE(exportTo("none.json", 6));
    EXPECT_EQ(exportedText(path_), "null\n");
}

TEST_F(AnnotationExportRecords, CsvCellsAreSafeAndLocaleFree)
{
    for (bool german : {false, true}) {
        // The pointer stays empty in the first pass and holds the comma locale in the second, so
        // the same expectations run under both.
        std::unique_ptr<testsupport::CommaDecimalLocale> locale;
        if (german) {
            locale = std::make_unique<testsupport::CommaDecimalLocale>();
            ASSERT_TRUE(locale->active()) << locale->problem();
        }
        // Filter 0 leaves the point alone, which gives the CSV a single set of columns.
        ASSERT_TRUE(exportTo("points.csv", 0));
        const std::string text = exportedText(path_);
        // The line break before and the comma behind pin this as the first cell of the data row,
        // since Caption sorts before the other keys.
        EXPECT_NE(text.find("\n'=SUM(A1),"), std::string::npos) << text;
        EXPECT_NE(text.find(",-33.5,"), std::string::npos) << "a negative number stays a number: " << text;
        // The cell contains commas and is therefore quoted, which doubles the seconds mark inside
        // it.
        EXPECT_NE(text.find("33\xC2\xB0" "30'0.000\"\"S"), std::string::npos) << text;
        EXPECT_NE(text.find("12.345 m"), std::string::npos) << text;
        EXPECT_NE(text.find(",1 2 3 ,"), std::string::npos) << "positions with a decimal point: " << text;
    }
}

TEST_F(AnnotationExportRecords, RefusedRequestsCreateNothing)
{
    EXPECT_FALSE(exportTo("mixed.csv", 4)) << "several kinds without a filter have no common columns";
    EXPECT_FALSE(exportTo("notes.txt", 4));
    // AllEntries lists folders too, so a photo folder left behind by the refused mixed export
    // would also fail here.
    EXPECT_TRUE(QDir(QString::fromStdString(dir_.path())).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

} // namespace
