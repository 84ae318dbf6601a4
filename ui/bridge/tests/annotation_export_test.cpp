/*
 * Checks how annotation records are built, turned into text and written to disk. Key-adding
 * functions fill a JSON record, which is then dumped as JSON or flattened by csvText, and
 * writeExportFile chooses the format from the path's extension. Lengths go in as millimetres and
 * are divided by the size of the output unit, 1000 for metres. Photos take a separate path through
 * PhotoFolder, which picks the folder and the file names. The file tests work in temporary folders
 * and look at what is on disk after refusals as well as after successes.
 */
#include "ui/bridge/AnnotationExport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "core/GSException.h"
#include "testsupport/CommaDecimalLocale.h"
#include "testsupport/LyingJpeg.h"
#include "testsupport/TempDir.h"

namespace {

using namespace annotation_export;

// A file that cannot be opened reads as empty text, so a match with a non-empty text also proves
// that the file exists.
std::string fileText(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the next call looks at it.
void writeText(const QString& path, const std::string& text)
{
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

// A point annotation with a text and a number field, in metres, exported with
// a 10 mm shift along x.
Record pointRecord()
{
    Record record = startRecord("m", "uid-1", "Point");
    record["Note"] = "a, b";
    record["Depth"] = 2.5;
    TooN::SE3<double> shift;
    shift.get_translation() = TooN::makeVector(10.0, 0.0, 0.0);
    // The shift reaches the export position alone: x is 1000 / 1000 = 1.0 in the scene and (1000 +
    // 10) / 1000 = 1.01 in the export.
    addPositionKeys(record, TooN::makeVector(1000.0, 2000.0, 3000.0), shift, 1000.0);
    return record;
}

TEST(AnnotationExportFormat, JsonAndCsvGoldens)
{
    const Record records = Record::array({pointRecord()});
    // The keys appear sorted, not in the order in which pointRecord sets them, so a new key moves
    // into its alphabetical place in this text.
    EXPECT_EQ(records.dump(2, ' ', false),
              "[\n"
              "  {\n"
              "    \"Depth\": 2.5,\n"
              "    \"ExportPos\": [\n      1.01,\n      2.0,\n      3.0\n    ],\n"
              "    \"Note\": \"a, b\",\n"
              "    \"ScenePos\": [\n      1.0,\n      2.0,\n      3.0\n    ],\n"
              "    \"Type\": \"Point\",\n"
              "    \"UID\": \"uid-1\",\n"
              "    \"Unit\": \"m\"\n"
              "  }\n"
              "]");
    // Columns in the keys' byte order, "," between cells, a text with a comma
    // in quotes, each array element followed by a blank.
    EXPECT_EQ(csvText(records),
              "Depth,ExportPos,Note,ScenePos,Type,UID,Unit\n"
              "2.5,1.01 2 3 ,\"a, b\",1 2 3 ,Point,uid-1,m\n");
    EXPECT_EQ(csvText(Record()), "\n") << "no record: one empty line";

    // Numbers in cells carry six significant digits: 0.1234567 is rounded to 0.123457, and ten
    // million switches to exponent form. Booleans become 1 and 0, and a null value gets a text of
    // its own.
    const std::pair<Record, std::string> values[] = {
        {Record(7), "7"},       {Record(true), "1"},  {Record(false), "0"},
        {Record(1.0e7), "1e+07"}, {Record(0.1234567), "0.123457"}, {Record(), "Unknown Element"},
    };
    for (const auto& [value, text] : values)
        EXPECT_EQ(csvValue(value), text) << value.dump();
}

// Texts typed by users end up in cells: quoted where they would break the
// columns or lines, and never read by a spreadsheet as a formula.
TEST(AnnotationExportFormat, CsvCellsAreQuotedAndFormulaSafe)
{
    // The first character decides about the apostrophe, so "a=b" stays as it is. It is judged
    // before line breaks are replaced: "\r=1" gets its apostrophe for the carriage return, which
    // then becomes a blank. Each break character gives one blank, so "\r\n" gives two. Quoting
    // comes last and encloses the apostrophe. An array is guarded as one joined text.
    const std::pair<Record, std::string> cells[] = {
        {Record("plain text"), "plain text"},
        {Record(""), ""},
        {Record("a=b"), "a=b"},
        {Record("a, b"), "\"a, b\""},
        {Record("say \"hi\""), "\"say \"\"hi\"\"\""},
        {Record("two\nlines"), "two lines"},
        {Record("a\r\nb, c"), "\"a  b, c\""},
        {Record("=HYPERLINK(\"http://x\")"), "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {Record("+1"), "'+1"},
        {Record("-2+3+cmd|' /C calc'!A0"), "'-2+3+cmd|' /C calc'!A0"},
        {Record("@SUM(A1)"), "'@SUM(A1)"},
        {Record("\t=1"), "'\t=1"},
        {Record("\r=1"), "' =1"},
        {Record("=SUM(A1)"), "'=SUM(A1)"},
        {Record::array({"=1", 2.0}), "'=1 2 "},
        // Numbers stay numbers, negative ones included.
        {Record(-2.5), "-2.5"},
        {Record(-7), "-7"},
    };
    for (const auto& [value, cell] : cells)
        EXPECT_EQ(csvValue(value), cell) << value.dump();

    Record record = Record::object();
    // Keys pass through the same rules as values: this one needs both the apostrophe and the
    // quotes, its value just the apostrophe.
    record["=key, with comma"] = "-x";
    EXPECT_EQ(csvText(Record::array({record})), "\"'=key, with comma\"\n'-x\n") << "header cells too";
}

TEST(AnnotationExportFormat, AnglesPositionsAndGeometry)
{
    EXPECT_EQ(formatLatitude(-33.5), "33\xC2\xB0" "30'0.000\"S");
    EXPECT_EQ(formatLatitude(47.25), "47\xC2\xB0" "15'0.000\"N");
    EXPECT_EQ(formatLongitude(-0.5), "0\xC2\xB0" "30'0.000\"W");
    // 0.541 degrees are 32.46 minutes, and the remaining 0.46 minutes are 27.6 seconds.
    EXPECT_EQ(formatLongitude(8.541), "8\xC2\xB0" "32'27.600\"E");
    // The height 12345.678 mm is rounded to 12.346 m, and the EPSG code, passed as a
    // floating-point number, is printed without its fraction.
    EXPECT_EQ(latLongFieldText(-33.5, 151.25, 12345.678, 4326.4, 1000.0, "m"),
              "33\xC2\xB0" "30'0.000\"S, 151\xC2\xB0" "15'0.000\"E, 12.346 m; EPSG: 4326");
    EXPECT_EQ(statePlaneCoordText(1000.0, 2000.0, 3000.0, 1000.0, "m"), "[1.000000, 2.000000, 3.000000] m");

    // Cylinder and plane keys in the export's unit; the radius too.
    TooN::SE3<double> turn = TooN::SE3<double>::exp(TooN::makeVector(0.0, 0.0, 100.0, 0.0, 0.0, M_PI / 2));
    Record record;
    // The transform is a quarter turn about z with a 100 mm shift along z. The point (1000, 0, 0)
    // moves to (0, 1000, 100), which is (0, 1, 0.1) in metres.
    addCylinderKeys(record, TooN::makeVector(1000.0, 0.0, 0.0), TooN::makeVector(1000.0, 0.0, 0.0), 500.0, turn,
                    1000.0);
    EXPECT_DOUBLE_EQ(record["CylinderRadius"].get<double>(), 0.5);
    EXPECT_NEAR(record["CylinderExportPos"][1].get<double>(), 1.0, 1e-12);
    EXPECT_NEAR(record["CylinderExportPos"][2].get<double>(), 0.1, 1e-12);
    EXPECT_NEAR(record["CylinderExportDirection"][2].get<double>(), 0.0, 1e-12) << "directions are only rotated";
    // The origin moves by the 100 mm shift to 0.1 m, while the normal of length 1000 comes out as
    // 1. With the shift applied it would be 1.1.
    addPlaneKeys(record, TooN::makeVector(0.0, 0.0, 0.0), TooN::makeVector(0.0, 0.0, 1000.0), turn, 1000.0);
    EXPECT_NEAR(record["PlaneExportPos"][2].get<double>(), 0.1, 1e-12);
    EXPECT_NEAR(record["PlaneExportNormal"][2].get<double>(), 1.0, 1e-12);
    addPhotoKeys(record, 640, 480, "jpg");
    // The picture size has to stay a JSON integer, not a floating-point number as the lengths are.
    EXPECT_TRUE(record["width"].is_number_integer());

    // The kind is not simply the filter plus one: 3 gives 5, 4 stands for all kinds, and 5 gives
    // 6. Values on either side of 0 to 6 give 0.
    const std::pair<int, int> filters[] = {{0, 1}, {1, 2}, {2, 3}, {3, 5}, {4, kAllKinds}, {5, 6}, {6, 7}, {7, 0}, {-1, 0}};
    for (const auto& [filter, kind] : filters)
        EXPECT_EQ(kindForFilter(filter), kind) << filter;
}

TEST(AnnotationExportFormat, TextsAreTheSameUnderADecimalCommaLocale)
{
    testsupport::CommaDecimalLocale german;
    // Without this check, a machine that lacks the locale would pass the test without having tried
    // a decimal comma.
    ASSERT_TRUE(german.active()) << german.problem();
    EXPECT_EQ(formatLongitude(8.541), "8\xC2\xB0" "32'27.600\"E");
    EXPECT_EQ(latLongFieldText(-33.5, 151.25, 12345.678, 4326.4, 1000.0, "m"),
              "33\xC2\xB0" "30'0.000\"S, 151\xC2\xB0" "15'0.000\"E, 12.346 m; EPSG: 4326");
    EXPECT_EQ(statePlaneCoordText(1000.0, 2000.5, 3000.0, 1000.0, "m"), "[1.000000, 2.000500, 3.000000] m");
    EXPECT_EQ(csvValue(Record(0.5)), "0.5");
    // A value above one thousand would also reveal a grouping sign from the locale, not just a
    // comma in place of the point.
    EXPECT_EQ(csvValue(Record::array({1234.5, 2.0})), "1234.5 2 ");
}

TEST(AnnotationExportFiles, ExtensionAndCsvRefusalAreDecidedBeforeAnyFileIsTouched)
{
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    // The second record has neither the fields nor the positions of the first, so one header line
    // cannot serve both.
    Record mixed = Record::array({pointRecord(), startRecord("m", "uid-2", "Plane")});

    // An existing file under an unusable name keeps its bytes.
    const QString notes = folder + "/notes.txt";
    writeText(notes, "keep me");
    // The flag that refuses mixed CSV is off here, so the extension alone leads to this outcome.
    EXPECT_EQ(writeExportFile(notes, mixed, false), WriteOutcome::UnsupportedPath);
    EXPECT_EQ(fileText(notes), "keep me");

    // CSV over several kinds without a filter: refused, nothing written.
    const QString csv = folder + "/mixed.CSV";
    // The extension is in capitals on purpose: it has to be recognised as CSV regardless of case.
    writeText(csv, "previous export");
    // The third argument says that no filter was applied. Together with records of several types,
    // it makes the call give up before the old content is lost.
    EXPECT_EQ(writeExportFile(csv, mixed, true), WriteOutcome::CsvRefused);
    EXPECT_EQ(fileText(csv), "previous export");
    // With a filter the same records are written, each with its own columns.
    EXPECT_EQ(writeExportFile(csv, mixed, false), WriteOutcome::Written);
    // Depth is the first column of the point record, and finding it at the start shows that the
    // previous content was replaced.
    EXPECT_EQ(fileText(csv).substr(0, 6), "Depth,");

    // Nothing exported: JSON "null", CSV one empty line.
    EXPECT_EQ(writeExportFile(folder + "/none.json", Record(), true), WriteOutcome::Written);
    EXPECT_EQ(fileText(folder + "/none.json"), "null\n");
    EXPECT_EQ(writeExportFile(folder + "/none.csv", Record(), true), WriteOutcome::Written);
    EXPECT_EQ(fileText(folder + "/none.csv"), "\n");

    int error = 0;
    // Missing parent folders are not created. The optional last argument receives the system's
    // error number.
    EXPECT_EQ(writeExportFile(folder + "/no/such/folder/a.json", mixed, false, &error), WriteOutcome::CannotCreate);
    EXPECT_EQ(error, ENOENT) << "the reason the file could not be made";
    // The four are notes.txt, mixed.CSV, none.json and none.csv, so neither a refusal nor the
    // failed call left an additional file.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4);
}

TEST(AnnotationExportFiles, PhotosGoToAUniqueFolderUnderSafeNames)
{
    testsupport::TempDir dir;
    const QString exportPath = QString::fromStdString(dir.path()) + "/site.json";
    QImage picture(4, 3, QImage::Format_RGB888);
    picture.fill(Qt::red);
    QByteArray encoded;
    QBuffer buffer(&encoded);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    const std::vector<std::uint8_t> bytes(encoded.begin(), encoded.end());

    PhotoFolder first(exportPath);
    // With no stored name, the file is named after the uid and the caption, followed by the
    // extension.
    EXPECT_EQ(first.writePhoto("u1", "", "Door", "Photo", "png", bytes), "u1_Door.png");
    EXPECT_EQ(first.folder(), QString::fromStdString(dir.path()) + "/site");
    // A stored name from scan data cannot leave the folder.
    const std::string hostile = first.writePhoto("u2", "../../outside.png", "", "Photo", "png", bytes);
    EXPECT_EQ(hostile.find('/'), std::string::npos);
    EXPECT_EQ(hostile.find(".."), std::string::npos);
    // The returned name is the one used on disk, which a record needs in order to refer to the
    // photo.
    EXPECT_TRUE(QFileInfo::exists(first.folder() + "/" + QString::fromStdString(hostile)));
    EXPECT_EQ(QImage(first.folder() + "/u1_Door.png").size(), QSize(4, 3));

    // A second export to the same path gets its own folder.
    PhotoFolder second(exportPath);
    second.writePhoto("u3", "", "", "Photo", "png", bytes);
    // "site" is already on disk with the photos of the first export, so the next free name has the
    // suffix 1.
    EXPECT_EQ(second.folder(), first.folder() + "_1");

    // Slash, backslash and colon each become one underscore, while blanks stay. Names that amount
    // to nothing, empty or a single dot, fall back to "photo", and two dots become an underscore.
    const std::pair<std::string, std::string> names[] = {
        {"IMG 1.jpg", "IMG 1.jpg"}, {"a/b\\c:d.jpg", "a_b_c_d.jpg"}, {"", "photo"}, {"..", "_"}, {".", "photo"}};
    for (const auto& [name, safe] : names)
        EXPECT_EQ(safeBaseName(name), safe) << name;

    // The bytes have to decode as a picture; the extension passed along does not vouch for them.
    EXPECT_THROW(first.writePhoto("u4", "", "x", "Photo", "png", {1, 2, 3}), GSUserException) << "not a picture";
    // A stored photo whose header announces more pixels than its few hundred
    // bytes can carry is refused before it is decoded.
    EXPECT_THROW(first.writePhoto("u5", "", "x", "Photo", "jpg", testsupport::jpegClaiming(2000, 2000, 631)),
                 GSUserException);
    // The header claimed 2000 by 2000 pixels in 631 bytes. The refusal must leave no file under
    // the name that the uid and caption would have given.
    EXPECT_FALSE(QFileInfo::exists(first.folder() + "/u5_x.jpg"));
}

} // namespace

// This test stands outside the unnamed namespace, yet still finds the export functions, because
// the using directive in there also reaches the enclosing scope.
TEST(AnnotationExportFormat, StatePlaneKeysOnlyForPointsInAZone)
{
    Record hawaii = Record::object();
    ASSERT_TRUE(addStatePlaneKeys(hawaii, "Position", 19.5, -155.5, 2000.0, -1.0, 1000.0, "m"));
    const std::string coordinates = hawaii["Position_StatePlaneCoord"].get<std::string>();
    // Searching backwards from position 0 makes this a test for the beginning of the text. The
    // longitude -155.5 is the zone's central meridian, so the easting equals the false easting of
    // 500000 m.
    EXPECT_EQ(coordinates.rfind("[500000.000000, ", 0), 0u) << coordinates;
    EXPECT_NE(coordinates.find(", 2.000000] m"), std::string::npos) << coordinates;
    EXPECT_NE(hawaii["Position_StatePlaneArea"].get<std::string>().find("Hawaii"), std::string::npos);

    Record paris = Record::object();
    // Paris lies in no state plane zone: the call reports false and must not leave a half-filled
    // record behind.
    EXPECT_FALSE(addStatePlaneKeys(paris, "Position", 48.85, 2.35, 0.0, 4326.0, 1000.0, "m"));
    EXPECT_TRUE(paris.empty());
}
