/*
 * Feeds tabled, hand-written and random texts to parseTargets and loadTargetText and compares what
 * comes back. The table from textCases goes through expectTextReadAsTabled twice, once in the
 * process's own locale and once under a decimal comma, so a new row is tested both ways. The
 * remaining tests cover what the table has no column for: named distances, log lines, the size
 * limit, scaling and the label. The last one draws its texts from a seeded generator.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/GSException.h"
#include "testsupport/CommaDecimalLocale.h"
#include "testsupport/LogReader.h"
#include "tracking/targets/TargetText.h"

namespace {

using control_targets::parseTargets;

// `name` is the name after a special prefix has been cut off: "DUMMY_3" is expected as "3" with
// isReal false.
struct ExpectedTarget {
    std::string name;
    bool isReal;
    double x, y, z;
};

// `first` and `second` are indices into the row's targets, not names. That is how the row with two
// targets "5" can tell them apart: {1, 2, 100} means the later one.
struct ExpectedDistance {
    int first, second;
    float distance;
};

// `what` only labels a failure. An empty list of targets or distances is itself an expectation:
// the text must yield none.
struct TextCase {
    const char* what;
    std::string text;
    std::vector<ExpectedTarget> targets;
    std::vector<ExpectedDistance> distances;
};

std::vector<TextCase> textCases()
{
    return {
        {"line feeds", "1,1,2,3\n2,4,5,6\n", {{"1", true, 1, 2, 3}, {"2", true, 4, 5, 6}}, {}},
        {"carriage return and line feed", "1,1,2,3\r\n2,4,5,6\r\n", {{"1", true, 1, 2, 3}, {"2", true, 4, 5, 6}}, {}},
        {"carriage returns only", "1,1,2,3\r2,4,5,6\r", {{"1", true, 1, 2, 3}, {"2", true, 4, 5, 6}}, {}},
        {"carriage return as the last character", "1,1,2,3\r", {{"1", true, 1, 2, 3}}, {}},
        {"blanks anywhere", " A 1 , 1 .5 ,\t2, 3 \n", {{"A1", true, 1.5, 2, 3}}, {}},
        {"a hash first is a comment even with four fields", "#8,1,2,3\n9,1,2,3", {{"9", true, 1, 2, 3}}, {}},
        {"a blank before the hash is no comment", " #7,1,2,3\n", {{"#7", true, 1, 2, 3}}, {}},
        {"short lines and other field counts are ignored", "1,2,\n1,2,3\n1,2,3,4,5\nabcd\n", {}, {}},
        {"special prefixes in any case", "DUMMY_3,1,2,3\nunsurveyed_4,0,0,0\nscaletarget_5,1,1,1\n",
         {{"3", false, 1, 2, 3}, {"4", false, 0, 0, 0}, {"5", false, 1, 1, 1}}, {}},
        {"other prefixes keep the whole name", "dummies_3,1,2,3\nP_1,4,5,6\n",
         {{"dummies_3", true, 1, 2, 3}, {"P_1", true, 4, 5, 6}}, {}},
        {"a trailing comma adds no field", "5,1,2,3,\n", {{"5", true, 1, 2, 3}}, {}},
        {"fractions and exponents", "T1,1000.5,-0.25,+2.5e3\nT2,.5,0,0\ndistance,T1,T2,1234.75\n",
         {{"T1", true, 1000.5, -0.25, 2500}, {"T2", true, 0.5, 0, 0}}, {{0, 1, 1234.75f}}},
        {"text after a number is ignored", "537,551,1200abc,7e1x\n", {{"537", true, 551, 1200, 70}}, {}},
        {"two targets of one name: distances bind the later",
         "5,1,1,1\n5,2,2,2\n6,3,3,3\ndistance,5,6,100\n",
         {{"5", true, 1, 1, 1}, {"5", true, 2, 2, 2}, {"6", true, 3, 3, 3}}, {{1, 2, 100.0f}}},
        {"a distance before its targets", "distance,unsurveyed_7,101,1250\nunsurveyed_7,0,0,0\n101,1,0,0\n",
         {{"7", false, 0, 0, 0}, {"101", true, 1, 0, 0}}, {{0, 1, 1250.0f}}},
        {"distance names keep ordinary prefixes", "P_1,0,0,0\n2,1,0,0\ndistance,P_1,2,10\n",
         {{"P_1", true, 0, 0, 0}, {"2", true, 1, 0, 0}}, {{0, 1, 10.0f}}},
        {"a distance naming P_1 does not bind target 1", "1,0,0,0\n2,1,0,0\ndistance,P_1,2,10\n",
         {{"1", true, 0, 0, 0}, {"2", true, 1, 0, 0}}, {}},
        {"an unknown name drops the distance", "1,0,0,0\ndistance,1,9,10\n", {{"1", true, 0, 0, 0}}, {}},
        // Mended: these used to read as 0 and enter the fit at the origin.
        {"a coordinate that is no number", "9,abc,2,3\n10,1,2,3\n", {{"10", true, 1, 2, 3}}, {}},
        {"an empty coordinate", "5,1,,3\n", {}, {}},
        {"not-a-number and infinity", "1,nan,0,0\n2,0,inf,0\n3,0,0,1e999\n", {}, {}},
        {"a distance that is no number", "1,0,0,0\n2,1,0,0\ndistance,1,2,far\n",
         {{"1", true, 0, 0, 0}, {"2", true, 1, 0, 0}}, {}},
    };
}

// A failed ASSERT returns from this function only, so the calling loop still goes on to the next
// row.
void expectTextReadAsTabled(const TextCase& c)
{
    SCOPED_TRACE(c.what);
    // Both lists start with one stale entry. If the parser appended instead of replacing, the
    // "line feeds" row would give 3 targets rather than 2.
    std::vector<ControlTarget> targets{ControlTarget{}};
    std::vector<ControlTargetDistance> distances{ControlTargetDistance{}};
    parseTargets(c.text, targets, distances, nullptr);
    // This must be an ASSERT: the loop below indexes the expected list by the parsed count and
    // would run past its end if the counts differed.
    ASSERT_EQ(targets.size(), c.targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        EXPECT_EQ(targets[i].name, c.targets[i].name);
        EXPECT_EQ(targets[i].isReal, c.targets[i].isReal);
        EXPECT_DOUBLE_EQ(targets[i].position[0], c.targets[i].x);
        EXPECT_DOUBLE_EQ(targets[i].position[1], c.targets[i].y);
        EXPECT_DOUBLE_EQ(targets[i].position[2], c.targets[i].z);
        // These two fields don't come from the text; every parsed target has to start with the
        // same values in them.
        EXPECT_EQ(targets[i].matchedQuince, -1);
        EXPECT_TRUE(targets[i].excludedQuinces.empty());
    }
    ASSERT_EQ(distances.size(), c.distances.size());
    for (std::size_t i = 0; i < distances.size(); ++i) {
        EXPECT_EQ(distances[i].first, c.distances[i].first);
        EXPECT_EQ(distances[i].second, c.distances[i].second);
        EXPECT_FLOAT_EQ(distances[i].distance, c.distances[i].distance);
    }
}

TEST(TargetText, ReadsTheTableOfTexts)
{
    for (const TextCase& c : textCases())
        expectTextReadAsTabled(c);
}

// The files are written with a decimal point wherever they come from: a
// process locale with a decimal comma (as the toolkit sets up from the
// user's settings) must not cut "1000.5" to 1000.
TEST(TargetText, ReadsTheSameUnderADecimalCommaLocale)
{
    testsupport::CommaDecimalLocale german;
    // Without this stop the rows would pass under a decimal point and prove nothing about the
    // comma.
    ASSERT_TRUE(german.active()) << german.problem();
    for (const TextCase& c : textCases())
        expectTextReadAsTabled(c);
}

// The second field of a distance line ends up in firstName and the third in secondName. The list
// of named distances is appended to, unlike the other two: the entry put in beforehand still
// counts, so the new one is at index 1.
TEST(TargetText, NamedDistancesCarryThirdThenSecondName)
{
    std::vector<ControlTarget> targets;
    std::vector<ControlTargetDistance> distances;
    std::vector<NamedControlTargetDistance> named{{1.0f, "kept", "kept"}};
    parseTargets("a,0,0,0\nb,1,0,0\ndistance,a,b,3\n", targets, distances, &named);
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[1].secondName, "b");
    EXPECT_EQ(named[1].firstName, "a");
    EXPECT_FLOAT_EQ(named[1].distance, 3.0f);
}

TEST(TargetText, RejectedLinesAreLogged)
{
    testsupport::ProcessLogCapture log;
    std::vector<ControlTarget> targets;
    std::vector<ControlTargetDistance> distances;
    parseTargets("1,0,0,0\n9,abc,2,3\n2,1,0,0\ndistance,1,2,far\n", targets, distances, nullptr);
    // A log line adds at most one here, so a rejection logged twice would give 3 and fail as
    // surely as a missing one.
    int rejections = 0;
    for (const std::string& line : log.lines())
        if (line.find("line 2 ignored: a coordinate") != std::string::npos ||
            line.find("line 4 ignored: the distance") != std::string::npos)
            ++rejections;
    EXPECT_EQ(rejections, 2);
}

// A text of `size` bytes: one target line, then a comment that fills it up.
std::string textOfSize(std::size_t size)
{
    // The start takes 9 bytes, so `size` must be at least 9, or the unsigned subtraction below
    // wraps round. For 1048576 it appends 1048567 times 'x', all within the comment line.
    std::string text = "1,1,2,3\n#";
    text.append(size - text.size(), 'x');
    return text;
}

// 1048576 bytes (1024 x 1024) are still read; one byte more throws.
TEST(TargetText, OneMebibyteIsTheLimitForBothReaders)
{
    std::vector<ControlTarget> targets;
    std::vector<ControlTargetDistance> distances;
    parseTargets(textOfSize(1048576), targets, distances, nullptr);
    EXPECT_EQ(targets.size(), 1u);

    // Two entries as a marker: they are still there after the throw only if the size is checked
    // before the list is emptied.
    targets.assign(2, ControlTarget{});
    try {
        parseTargets(textOfSize(1048577), targets, distances, nullptr);
        FAIL() << "a text over the limit was read";
    } catch (const GSUserException& e) {
        EXPECT_STREQ(e.what(), "Control Targets File Is Too Large!");
    }
    EXPECT_EQ(targets.size(), 2u);

    // The refused load passes a null label, which would empty "xyz" if it got that far. Target and
    // label both surviving shows that a failed load leaves the list as it was.
    ControlTargetList list;
    control_targets::loadTargetText(list, "7,1,2,3\n", 1.0f, "xyz");
    EXPECT_THROW(control_targets::loadTargetText(list, textOfSize(1048577), 1.0f, nullptr), GSUserException);
    ASSERT_EQ(list.targets.size(), 1u);
    EXPECT_EQ(list.label, "xyz");
}

// The factor applies to coordinates and distances alike: z goes from 3 to 3000 and the distance
// from 1.5 to 1500. A null label clears the old one.
TEST(TargetText, LoadingScalesToMillimetresAndReplacesTheLabel)
{
    ControlTargetList list;
    list.label = "old";
    control_targets::loadTargetText(list, "a,1,2,3\nb,2,2,3\ndistance,a,b,1.5\n", 1000.0f, nullptr);
    ASSERT_EQ(list.targets.size(), 2u);
    EXPECT_DOUBLE_EQ(list.targets[0].position[2], 3000.0);
    ASSERT_EQ(list.distances.size(), 1u);
    EXPECT_FLOAT_EQ(list.distances[0].distance, 1500.0f);
    EXPECT_EQ(list.label, "");
    // This text has no distance line, so the distance of the first load must be gone.
    control_targets::loadTargetText(list, "c,0,0,0\n", 1.0f, "xyz");
    EXPECT_EQ(list.label, "xyz");
    EXPECT_TRUE(list.distances.empty());
}

// Cut and corrupted texts: the reader never crashes, reads only finite
// numbers, and a broken line gives no target while its neighbours still do.
TEST(TargetText, CutAndCorruptedTextsGiveNoTargetFromABrokenLine)
{
    // The fixed seed gives the same texts on each run, so a failure can be repeated. Adding or
    // removing a draw changes all texts after it.
    std::mt19937 random(37);
    // The comma is in here three times to be drawn more often than a digit, which makes lines of
    // four fields likelier.
    const std::string alphabet = "0123456789,,,.-+eE#_ \r\n\tabxDUMMY_";
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 0 to 119, so the empty text can come up too.
        std::string text(random() % 120, ' ');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        std::vector<ControlTarget> targets;
        std::vector<ControlTargetDistance> distances;
        parseTargets(text, targets, distances, nullptr);
        for (const ControlTarget& t : targets)
            for (double v : t.position)
                ASSERT_TRUE(std::isfinite(v)) << text;
        for (const ControlTargetDistance& d : distances) {
            // The cast turns a negative index into a huge number, so one comparison checks both
            // bounds.
            ASSERT_LT(std::size_t(d.first), targets.size());
            ASSERT_LT(std::size_t(d.second), targets.size());
        }
    }

    for (int round = 0; round < 500; ++round) {
        std::string text;
        std::vector<std::string> intact;
        const int lines = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < lines; ++i) {
            const std::string name = "T" + std::to_string(i);
            // An intact line reads like "T0,4321,-12.5,17.25".
            std::vector<std::string> fields{name, std::to_string(random() % 5000), "-12.5",
                                            std::to_string(random() % 900) + ".25"};
            // Four of the five cases break the line. The index 1 + random() % 3 hits a coordinate
            // and never the name, since a changed name would still make a valid target.
            switch (random() % 5) {
            case 0: fields[1 + random() % 3].insert(0, "x"); break;   // a letter before the number
            // Clearing the last field leaves "T0,4321,-12.5,", where the trailing comma adds no
            // field: the line then fails on its field count, not on an empty coordinate.
            case 1: fields[1 + random() % 3].clear(); break;          // the number gone
            case 2: fields.pop_back(); break;                         // cut short
            case 3: fields.push_back("7"); break;                     // one field too many
            default: intact.push_back(name); break;
            }
            for (std::size_t f = 0; f < fields.size(); ++f)
                text += (f ? "," : "") + fields[f];
            // Both line endings can occur within one text.
            text += random() % 2 ? "\r\n" : "\n";
        }
        std::vector<ControlTarget> targets;
        std::vector<ControlTargetDistance> distances;
        parseTargets(text, targets, distances, nullptr);
        std::vector<std::string> names;
        for (const ControlTarget& t : targets)
            names.push_back(t.name);
        // Comparing the whole lists catches a lost line, an extra target and a changed order at
        // once.
        ASSERT_EQ(names, intact) << text;
    }
}

} // namespace
