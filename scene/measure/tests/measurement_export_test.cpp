// The measurement export files: exact JSON and CSV text, the path rules, the
// safe text of CSV fields, and locale-free numbers.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/Tlog.h"
#include "testsupport/LogReader.h"
#include "testsupport/TempDir.h"
#include "scene/measure/MeasurementExport.h"

namespace measurement_export_test {

using Measurements = std::vector<std::shared_ptr<SceneMeasurementPointToPoint>>;

// Builds a finished two-point record. The default uid is random, so it is overwritten here to let
// whole files be compared with fixed text.
std::shared_ptr<SceneMeasurementPointToPoint> measurement(const std::array<float, 3>& start,
                                                          const std::array<float, 3>& end, const std::string& uid,
                                                          const std::string& caption = "")
{
    auto m = std::make_shared<SceneMeasurementPointToPoint>();
    // The order matters: the first point added becomes the start, the second the end.
    m->addPoint(start);
    m->addPoint(end);
    m->uid = uid;
    m->caption = caption;
    return m;
}

// One metre along x, a comma caption, an unfinished measurement (never
// exported) and one with odd numbers in millimetres.
Measurements someMeasurements()
{
    auto unfinished = std::make_shared<SceneMeasurementPointToPoint>();
    unfinished->addPoint({5, 5, 5});
    // The unfinished record sits at index 1, between the finished ones. A list of the first two
    // must therefore export one record, and the whole list two.
    return {measurement({0, 0, 0}, {1000, 0, 0}, "u-1", "Door, left"), unfinished,
            measurement({0.5f, -2, 0}, {1234.5678f, -2, 0}, "u-2", "=HYPERLINK(\"x\")\r\nnext")};
}

std::string fileText(const std::string& path)
{
    // Binary mode keeps line endings as they are on disk, so a stray carriage return would show up
    // in the comparison. A file that can't be opened reads as empty text, which fails the
    // comparison without throwing.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lengths are stored in millimetres and divided by the scale, so 1000 with scale 1000 becomes 1.0.
// The comma in the caption stays, because the replacements made for CSV fields don't apply to
// JSON. The text ends with a newline after the bracket.
const char kJsonMetres[] = R"([
  {
    "Caption": "Door, left",
    "Distance": 1.0,
    "End": [
      1.0,
      0.0,
      0.0
    ],
    "Start": [
      0.0,
      0.0,
      0.0
    ],
    "Type": "Point-to-Point",
    "UID": "u-1",
    "Unit": "metres"
  }
]
)";

// Numbers carry six significant digits: the distance 1234.5678 - 0.5 = 1234.0678 is written as
// 1234.07. Each coordinate is followed by a space, hence the blank before the comma after a point.
// The comma in "Door, left" becomes a space next to the existing one, which gives two spaces.
const char kCsvMillimetres[] = "Caption, Distance, End, Start, Type, UID, Unit\n"
                               "Door  left, 1000, 1000 0 0 , 0 0 0 , Point-to-Point, u-1, mm\n"
                               "'=HYPERLINK(\"x\")  next, 1234.07, 1234.57 -2 0 , 0.5 -2 0 , Point-to-Point, u-2, mm\n";

// Runs the work with the process in a locale whose decimal separator is a
// comma, and fails (never skips) when that locale cannot be had.
template <typename Work>
void underGermanLocale(Work work)
{
    // Passing a null locale only queries the current one. The name is copied into a string because
    // later calls to setlocale may overwrite the buffer it points to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is not installed";
    char probe[16];
    // Shows that printf-style formatting really writes a comma now. Without this check the
    // exact-text comparisons could pass without testing anything about the locale.
    std::snprintf(probe, sizeof(probe), "%g", 0.5);
    EXPECT_STREQ(probe, "0,5") << "the locale is in force";
    // A failing ASSERT inside the work returns from the lambda only, so the old locale is still
    // restored below.
    work();
    std::setlocale(LC_ALL, previous.c_str());
}


TEST(MeasurementExport, FilesAreExactWhateverTheLocale)
{
    testsupport::TempDir dir;
    const Measurements all = someMeasurements();
    underGermanLocale([&] {
        const std::string json = dir.file("m.json"), csv = dir.file("m.csv");
        // One finished and one unfinished record go in, and the expected text holds a single
        // object.
        ASSERT_TRUE(measurement_export::exportToFile({all[0], all[1]}, TooN::SE3<double>(), json, 1000, "metres"));
        EXPECT_EQ(fileText(json), kJsonMetres);
        ASSERT_TRUE(measurement_export::exportToFile(all, TooN::SE3<double>(), csv, 1, "mm"));
        EXPECT_EQ(fileText(csv), kCsvMillimetres);
    });
}

TEST(MeasurementExport, MetresInCsvAndNumbersAsPercentG)
{
    // Builds the records without writing a file, so the CSV text is checked apart from the path
    // and file handling.
    const auto records =
        measurement_export::buildRecords({someMeasurements()[0]}, TooN::SE3<double>(), 1000, "metres");
    EXPECT_EQ(measurement_export::csvText(records), "Caption, Distance, End, Start, Type, UID, Unit\n"
                                                    "Door  left, 1, 1 0 0 , 0 0 0 , Point-to-Point, u-1, metres\n");
    // These follow the %g rules with six digits: 100000 still fits without an exponent, 1e20 and
    // 1e-05 don't, trailing zeros are dropped, and negative zero keeps its sign.
    for (const auto& [value, text] : std::vector<std::pair<double, std::string>>{
             {1234.5678, "1234.57"}, {0.5, "0.5"}, {1e-05, "1e-05"}, {-0.0, "-0"}, {1e20, "1e+20"}, {100000, "100000"}})
        EXPECT_EQ(measurement_export::generalNumber(value), text);
}

TEST(MeasurementExport, CsvFieldsCannotSplitLinesOrStartFormulas)
{
    // A comma, a carriage return and a line feed each become one space, so "\r\n" leaves two. A
    // leading =, +, - or @ gets an apostrophe in front, while the = inside "a=b" is left alone.
    // Bytes of UTF-8 letters pass through unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"a, b", "a  b"},       {"one\r\ntwo\nthree", "one  two three"}, {"=1+1", "'=1+1"}, {"+49 30", "'+49 30"},
        {"-5 mm", "'-5 mm"},    {"@SUM(A1)", "'@SUM(A1)"},               {"a=b", "a=b"},    {"", ""},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(measurement_export::csvTextField(in), out) << in;
}

TEST(MeasurementExport, DistanceStaysInAMovedCoordinateSystem)
{
    const Measurements one = {measurement({0, 0, 0}, {1000, 0, 0}, "u")};
    // The active system: turned a quarter about z and moved.
    const TooN::SE3<double> active(TooN::SO3<double>(TooN::makeVector(0.0, 0.0, M_PI / 2)),
                                   TooN::makeVector(100.0, 200.0, 300.0));
    // The same measurement is built in the moved system and in the identity one. A rigid motion
    // keeps lengths, so both distances must be 1000; only the moved one needs a tolerance for
    // rounding.
    const auto moved = measurement_export::buildRecords(one, active, 1, "mm")[0];
    const auto plain = measurement_export::buildRecords(one, TooN::SE3<double>(), 1, "mm")[0];
    EXPECT_NEAR(moved["Distance"].get<double>(), 1000.0, 1e-9);
    EXPECT_EQ(plain["Distance"].get<double>(), 1000.0);
    // R^T (p - t): the origin lands at R^T (-100, -200, -300).
    EXPECT_NEAR(moved["Start"][0].get<double>(), -200.0, 1e-9);
    // The inverse quarter turn maps (x, y) to (y, -x). The start minus the translation is (-100,
    // -200, -300), which becomes (-200, 100, -300).
    EXPECT_NEAR(moved["Start"][1].get<double>(), 100.0, 1e-9);
    EXPECT_NEAR(moved["Start"][2].get<double>(), -300.0, 1e-9);
    // The end minus the translation is (900, -200, -300), so its turned y is -900.
    EXPECT_NEAR(moved["End"][1].get<double>(), 100.0 - 1000.0, 1e-9);
}

TEST(MeasurementExport, PathEndingChoosesTheFormatOrRefusesWithoutAFile)
{
    testsupport::TempDir dir;
    const Measurements all = someMeasurements();
    // The ending is matched without regard to case and needs no dot: "fooJSON" gives JSON and
    // "M.CSV" gives CSV.
    const std::string noDot = dir.file("fooJSON"), capitals = dir.file("M.CSV");
    EXPECT_TRUE(measurement_export::exportToFile(all, TooN::SE3<double>(), noDot, 1000, "metres"));
    EXPECT_EQ(fileText(noDot).substr(0, 6), "[\n  {\n");
    EXPECT_TRUE(measurement_export::exportToFile(all, TooN::SE3<double>(), capitals, 1, "mm"));
    EXPECT_EQ(fileText(capitals), kCsvMillimetres);

    testsupport::ProcessLogCapture log;
    const std::string text = dir.file("m.txt");
    EXPECT_FALSE(measurement_export::exportToFile(all, TooN::SE3<double>(), text, 1, "mm"));
    EXPECT_FALSE(std::filesystem::exists(text));
    EXPECT_TRUE(log.contains("Can't use path " + text));
    // The scale must be greater than zero. NaN is listed separately because every ordered
    // comparison with it is false, so a test for "zero or less" alone would let it through.
    for (double scale : {0.0, -1.0, std::nan("")}) {
        EXPECT_FALSE(measurement_export::exportToFile(all, TooN::SE3<double>(), dir.file("s.csv"), scale, "mm"));
        EXPECT_FALSE(std::filesystem::exists(dir.file("s.csv")));
    }
}

TEST(MeasurementExport, AFileThatCannotBeWrittenGivesFalseAnErrorAndNoLeftovers)
{
    testsupport::TempDir dir;
    const Measurements all = someMeasurements();
    // A folder stands where the file should go, and a folder that is missing.
    const std::string folder = dir.file("taken.csv");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string missing = dir.file("nowhere/m.json");
    testsupport::ProcessLogCapture log;
    // Both paths have a valid ending, so the refusal comes from creating the file and not from
    // choosing the format.
    for (const std::string& path : {folder, missing}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(measurement_export::exportToFile(all, TooN::SE3<double>(), path, 1, "mm"));
        EXPECT_TRUE(log.contains("Couldn't create file at path " + path));
    }
    // Counts what is left in the temporary folder. The one entry is the folder made above; a
    // leftover temporary file or a newly created "nowhere" would raise the count.
    const std::filesystem::directory_iterator entries(dir.path());
    EXPECT_EQ(std::distance(std::filesystem::begin(entries), std::filesystem::end(entries)), 1)
        << "nothing but the folder is left";
    EXPECT_FALSE(log.contains("Successfully exported"));
}

TEST(MeasurementExport, SuccessIsLoggedOnlyOnceTheFileIsInPlace)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("m.json");
    testsupport::ProcessLogCapture log;
    // The log level is shared by the whole process, so it is saved here and put back straight
    // after the export.
    const std::uint8_t level = Tlog::instance().level();
    Tlog::instance().setLevel(2);
    // The result is kept and checked later, so that no failing check can come between changing the
    // level and restoring it.
    const bool written = measurement_export::exportToFile(someMeasurements(), TooN::SE3<double>(), path, 1, "mm");
    Tlog::instance().setLevel(level);
    EXPECT_TRUE(written);
    EXPECT_TRUE(log.contains("Successfully exported measurements to file: " + path));
    // The uid of the last record is in the file, so the export got past the first one.
    EXPECT_NE(fileText(path).find("\"u-2\""), std::string::npos);
}

} // namespace measurement_export_test
