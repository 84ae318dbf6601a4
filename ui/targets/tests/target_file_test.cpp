// The target file's text: what the import hands the engine, what the export
// writes, and the AprilTag id file.

#include "ui/targets/TargetFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "testsupport/TempDir.h"
#include "tracking/engine/TarnOperator.h"

namespace {

// Runs target text through cleaning, reading from disk, parsing and formatting, and compares the
// results byte by byte or field by field. Import cases feed damaged or oversized input and check
// what is left; export cases format a list built in memory, and one of them parses the output
// again with the engine's own parser. The limits and the character check come from target_file
// itself, so the tests use the same rules as the code.
std::string writeFile(const std::string& path, const std::string& content)
{
    // Binary mode keeps the byte count on disk equal to the string's, which the size limit case
    // depends on. The temporary stream closes at the end of the statement, so the file is complete
    // when the path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

ControlTarget target(const std::string& name, double x, double y, double z, bool isReal = true)
{
    ControlTarget t;
    t.name = name;
    t.position = {x, y, z};
    t.isReal = isReal;
    return t;
}

TEST(TargetFileImport, KeepsUtf8NamesAndDropsLinesTheParserMustNotSee)
{
    // Two of the nine lines survive, the first without its outer spaces and carriage return. The
    // literal is split after \x9c because a hex escape would otherwise take in the digit 1 that
    // follows.
    const std::string text = "  CP1,1000.5,2000.25,15  \r\n"
                             "# a comment\n"
                             "\n"
                             "Punkt_\xc3\x9c" "1,1,2,3\n"
                             "T9\t1\t2\t3\n"                   // tabs are control characters
                             "Bad\xff\xfe,1,2,3\n"             // not UTF-8
                             "Over\xc0\xaf" "long,1,2,3\n"    // an overlong slash
                             "Surrogate\xed\xa0\x80,1,2,3\n"
                             "Cut\xe2\x82";                    // a sequence cut by the end of the file
    EXPECT_EQ(target_file::cleanImportText(text), "CP1,1000.5,2000.25,15\nPunkt_\xc3\x9c" "1,1,2,3\n");
}

TEST(TargetFileImport, RefusesFilesOverOneMebibyteUnreadAndMissingFiles)
{
    testsupport::TempDir dir;
    std::string error;
    const std::string line = "CP1,1,2,3\n";
    std::string atLimit;
    // Each line is 10 bytes, so 104857 of them make 1048570 and the last 6 bytes are filled with
    // '#', which forms a comment line.
    while (atLimit.size() + line.size() <= target_file::kMaxFileBytes)
        atLimit += line;
    atLimit.append(target_file::kMaxFileBytes - atLimit.size(), '#');
    ASSERT_EQ(atLimit.size(), 1048576u);
    ASSERT_TRUE(target_file::readImportText(writeFile(dir.path() + "/limit.txt", atLimit), error).has_value());

    // A single byte over the limit is enough to be refused.
    EXPECT_FALSE(target_file::readImportText(writeFile(dir.path() + "/over.txt", atLimit + "\n"), error));
    EXPECT_NE(error.find("larger than 1048576"), std::string::npos) << error;
    EXPECT_FALSE(target_file::readImportText(dir.path() + "/missing.txt", error));
    EXPECT_FALSE(target_file::readImportText(dir.path(), error)) << "a folder is no target file";
}

// Cut and corrupted files: what reaches the engine is whole lines, each
// valid UTF-8 without control characters.
TEST(TargetFileImport, CutAndCorruptedFilesYieldOnlyWholeValidLines)
{
    const std::string original = "CP1,1000.5,2000.25,15\nunsurveyed_7,0,0,0\nCP_8,1,2,3\ndistance,unsurveyed_7,x_CP1,5\n";

    // The fixed seed repeats the same damage on every run.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        // The cut length runs from 0 to the full size, so both an empty and an uncut text can
        // occur. Up to three bytes are then overwritten; the empty check keeps the modulo from
        // dividing by zero.
        std::string damaged = original.substr(0, random() % (original.size() + 1));
        for (int flips = random() % 4; flips > 0 && !damaged.empty(); --flips)
            damaged[random() % damaged.size()] = static_cast<char>(random() % 256);
        const std::string cleaned = target_file::cleanImportText(damaged);
        // Steps from line feed to line feed. Text after the last one would fail the assertion, and
        // an empty result skips the loop.
        for (std::size_t start = 0; start < cleaned.size();) {
            const std::size_t end = cleaned.find('\n', start);
            ASSERT_NE(end, std::string::npos) << "every line ends with a line feed";
            EXPECT_TRUE(target_file::isCleanUtf8Line(cleaned.substr(start, end - start)));
            start = end + 1;
        }
        std::vector<ControlTarget> parsed;
        std::vector<ControlTargetDistance> distances;
        TarnOperator::parseTargets(cleaned, parsed, distances, nullptr);
        // The export writes names as they are: none may carry a byte the
        // file cannot hold.
        for (const ControlTarget& t : parsed)
            EXPECT_TRUE(target_file::isCleanUtf8Line(t.name)) << t.name;
    }
}

TEST(TargetFileExport, TwelveSignificantDigitsWithAPointAndNamesAsTheyAre)
{
    ControlTargetList list;
    list.targets = {target("A", 1234567.8, 5000000123.0, 15.0), target("7", 1.0, 2.0, 3.0, false),
                    target("Punkt_\xc3\x9c" "1", 0.0, 0.0, -2.5)};
    // The ends are positions in the target list, not names: 1 is the target named "7" and 0 is
    // "A". The length is scaled like the coordinates, 1000 to 1.
    list.distances = {{1, 0, 1000.0f}};
    EXPECT_EQ(target_file::formatTargets(list, 0.001, false),
              "A,1234.5678,5000000.123,0.015\n"
              "unsurveyed_7,0.001,0.002,0.003\n"
              "Punkt_\xc3\x9c" "1,0,0,-0.0025\n"
              "distance,unsurveyed_7,unsurveyed_A,1\n");
    // The last argument swaps the first two coordinates. The first line is exactly 26 characters
    // long, so only that line is compared.
    EXPECT_EQ(target_file::formatTargets(list, 1.0, true).substr(0, 26), "A,5000000123,1234567.8,15\n");
}

// Written and read back with the same scale: the same targets.
TEST(TargetFileExport, ReadsBackAsTheSameTargets)
{
    ControlTargetList list;
    // The names differ from the list positions, so mixing up the two would show in the distance
    // read back.
    list.targets = {target("CP1", 1234567.8, 2000250.0, 15000.0), target("7", 10.0, 20.0, 30.0, false),
                    target("8", 11.0, 21.0, 31.0, false)};
    list.distances = {{1, 2, 1500.5f}};
    std::vector<ControlTarget> parsed;
    std::vector<ControlTargetDistance> distances;
    TarnOperator::parseTargets(target_file::formatTargets(list, 1.0, false), parsed, distances, nullptr);
    ASSERT_EQ(parsed.size(), 3u);
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        EXPECT_EQ(parsed[i].name, list.targets[i].name);
        EXPECT_EQ(parsed[i].isReal, list.targets[i].isReal);
        // Exact comparison works because each coordinate has fewer than twelve significant digits
        // and a scale of 1 leaves it unchanged.
        EXPECT_EQ(parsed[i].position, list.targets[i].position);
    }
    ASSERT_EQ(distances.size(), 1u);
    EXPECT_EQ(distances[0].first, 1);
    EXPECT_EQ(distances[0].second, 2);
    EXPECT_FLOAT_EQ(distances[0].distance, 1500.5f);
}

TEST(AprilTagIdFile, AscendingIdsEachFollowedByTheSeparator)
{
    // The ids are sorted by value, and the separator also follows the last one. With no ids, not
    // even a separator is written.
    EXPECT_EQ(target_file::formatAprilTagIds({3, 12, 7}, ","), "3,7,12,");
    EXPECT_EQ(target_file::formatAprilTagIds({}, ";"), "");
}

} // namespace
