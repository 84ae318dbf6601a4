/*
 * Exercises the path from received text to a fix: the splitter cuts the stream into lines, the
 * parser turns a line into a typed sentence or null, and a GGA and a ZDA sentence are joined into
 * one record. Helpers build lines with valid checksums, so that damaged fields get past the
 * checksum and reach the field conversion. Tables pin what is accepted, what reads as zero and
 * what costs a line, and a randomised test looks for exceptions. The remaining tests cover
 * locales, text forms and the splitter's limit on pending text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <locale>
#include <random>
#include <string>
#include <vector>

#include "testsupport/LogReader.h"
#include "geo/NmeaLineSplitter.h"
#include "geo/NmeaSentences.h"

namespace {

// The body is kept apart from its "$" and checksum so that single fields can be replaced and a
// fresh checksum computed.
const std::string kGgaBody = "GPGGA,123519.00,4807.038,N,01131.000,E,4,08,0.9,545.4,M,46.9,M,1.0,0000";
const std::string kGgaLine = "$" + kGgaBody + "*43\r\n";
const std::string kZdaLine = "$GPZDA,123519.00,03,06,2021,00,00*6F";
const std::string kGsaLine = "$GNGSA,A,3,01,02,03,04,05,06,07,08,09,10,11,12,1.5,0.9,1.2,1*3C";
const std::string kGstLine = "$GPGST,123519.00,0.5,1.1,0.8,35.0,0.9,0.8,1.6*67";

// "$", the body and its checksum: junk that passes the checksum test.
std::string checksummed(const std::string& body)
{
    // The checksum is the exclusive-or of the characters between "$" and "*", written as two
    // hexadecimal digits; the third byte of the buffer holds the terminator.
    unsigned char sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", sum);
    return "$" + body + "*" + hex;
}

// Takes the line by value so that the parser gets a string of its own and the shared constants
// stay as they are.
std::shared_ptr<GnssBase> parsed(std::string line, Timestamp timestamp = 0) { return parseNmeaLine(line, timestamp); }

// Turns a refused line into -1, so the tables can list acceptance and type in one column.
std::int32_t typeOf(const std::string& line)
{
    const auto sentence = parsed(line);
    return sentence ? sentence->type : -1;
}

// The type is checked before the cast, because a static cast would not notice another kind of
// sentence. Null therefore means either a refused line or a different type.
std::shared_ptr<GnssGPGGA> parsedGga(const std::string& line)
{
    const auto sentence = parsed(line);
    if (!sentence || sentence->type != GNSS_SENTENCE_GPGGA)
        return nullptr;
    return std::static_pointer_cast<GnssGPGGA>(sentence);
}

// The reference GGA with one field replaced, re-checksummed.
std::string ggaWithField(std::size_t index, const std::string& value)
{
    std::vector<std::string> fields = splitString(kGgaBody, ',');
    // Indexes count from 0 at the sentence name: 1 is the time, 2 the latitude, 6 the quality, 9
    // the altitude. An index past the end throws instead of changing nothing.
    fields.at(index) = value;
    std::string body;
    for (std::size_t i = 0; i < fields.size(); ++i)
        body += (i ? "," : "") + fields[i];
    return checksummed(body);
}

} // namespace

TEST(NmeaSentences, ReferenceGgaLineGivesEveryField)
{
    const auto gga = parsedGga(kGgaLine);
    ASSERT_TRUE(gga);
    EXPECT_EQ(gga->cpuTimestamp, 0);
    EXPECT_EQ(gga->time.hour, 12);
    EXPECT_EQ(gga->time.minute, 35);
    EXPECT_EQ(gga->time.second, 19);
    EXPECT_EQ(gga->time.millisecond, 0);
    EXPECT_EQ(gga->latitude.degrees, 48);
    EXPECT_EQ(gga->latitude.minutes, 7);
    // "4807.038" is 48 degrees and 07.038 minutes; the fraction gives 0.038 * 60 = 2.28 seconds.
    // The longitude "01131.000" has three digits for its degrees.
    EXPECT_NEAR(gga->latitude.seconds, 2.28, 1e-9);
    EXPECT_EQ(gga->latitude.hemisphere, 'N');
    EXPECT_EQ(gga->longitude.degrees, 11);
    EXPECT_EQ(gga->longitude.minutes, 31);
    EXPECT_NEAR(gga->longitude.seconds, 0.0, 1e-9);
    EXPECT_EQ(gga->longitude.hemisphere, 'E');
    EXPECT_EQ(gga->quality, 4);
    EXPECT_EQ(gga->satellites, 8);
    EXPECT_DOUBLE_EQ(gga->hdop, 0.9);
    EXPECT_DOUBLE_EQ(gga->altitude, 545.4);
    EXPECT_EQ(gga->altitudeUnit, "M");
    EXPECT_DOUBLE_EQ(gga->geoid, 46.9);
    EXPECT_EQ(gga->geoidUnit, "M");
    EXPECT_DOUBLE_EQ(gga->ageOfDiff, 1.0);
    EXPECT_EQ(gga->diffStationId, "0000");
}

TEST(NmeaSentences, FixJoinsTheLatestGgaWithTheLatestZda)
{
    std::string ggaLine = kGgaLine;
    std::string zdaLine = kZdaLine;
    // Different read times, 2000 and 1000, show below that the fix keeps the timestamp of each
    // sentence in its own field.
    const auto gga = std::static_pointer_cast<GnssGPGGA>(parseNmeaLine(ggaLine, 2000));
    const auto zda = std::static_pointer_cast<GnssGPZDA>(parseNmeaLine(zdaLine, 1000));
    ASSERT_TRUE(gga && zda);

    GnssData fix;
    buildGnssFix(fix, *gga, *zda);
    EXPECT_EQ(fix.cpuTimestamp, 2000);
    EXPECT_EQ(fix.zdaCpuTimestamp, 1000);
    // The date can only come from the ZDA, since a GGA carries just a time of day.
    EXPECT_EQ(fix.dateTime.year, 2021);
    EXPECT_EQ(fix.dateTime.month, 6);
    EXPECT_EQ(fix.dateTime.day, 3);
    EXPECT_EQ(fix.dateTime.hour, 12);
    EXPECT_NEAR(fix.latitude, 48.0 + 7.038 / 60.0, 1e-12);
    EXPECT_NEAR(fix.longitude, 11.0 + 31.0 / 60.0, 1e-12);
    EXPECT_EQ(fix.quality, 4);
    EXPECT_EQ(fix.noOfSatellites, 8);
    EXPECT_DOUBLE_EQ(fix.getEllipsoidHeight(), 545.4 + 46.9);

    GnssData undated;
    // A default ZDA stands for none received yet: the fix is still built, but without a date and
    // with a ZDA timestamp of 0.
    buildGnssFix(undated, *gga, GnssGPZDA());
    EXPECT_FALSE(undated.dateTime.hasDate());
    EXPECT_EQ(undated.zdaCpuTimestamp, 0);
}

TEST(NmeaSentences, LineAcceptanceTable)
{
    std::string changed = kGgaLine;
    // Index 20 is the 7 of "4807", so the field becomes "4809.038". It is still a well-formed
    // number, and only the checksum can tell that it changed.
    changed[20] = '9';  // inside the latitude, old checksum kept
    std::string lowerCase = kZdaLine;
    lowerCase.back() = 'f';
    const std::string noStar = kGgaLine.substr(0, kGgaLine.find('*'));

    // Refusal and emptiness differ: a bad checksum or an unknown name gives no sentence, while a
    // GGA that is too short still gives one of its type. The test reply is accepted without a
    // checksum.
    const struct {
        const char* what;
        std::string line;
        std::int32_t type;  // -1: no sentence
    } cases[] = {
        {"reference GGA", kGgaLine, GNSS_SENTENCE_GPGGA},
        {"one character changed", changed, -1},
        {"lower-case checksum", lowerCase, GNSS_SENTENCE_GPZDA},
        {"nothing after the star", noStar + "*", -1},
        {"no star", noStar, -1},
        {"blank before the dollar", " " + kZdaLine, -1},
        {"empty after trimming", " \r\n\t", -1},
        {"another sentence", checksummed("GPRMC,123519.00,A"), -1},
        {"multi-system GSA", kGsaLine, GNSS_SENTENCE_GNGSA},
        {"GPS GSA", checksummed("GPGSA,M,2,,,,,,,,,,,,,1.5,0.9,1.2,1"), GNSS_SENTENCE_GPGSA},
        {"GST", kGstLine, GNSS_SENTENCE_GPGST},
        {"test reply without checksum", "$>JT,Receiver 2\r\n", GNSS_SENTENCE_JT},
        {"short GGA keeps its type", checksummed("GPGGA,123519.00"), GNSS_SENTENCE_GPGGA},
    };
    for (const auto& c : cases)
        EXPECT_EQ(typeOf(c.line), c.type) << c.what;
}

TEST(NmeaSentences, TestReplyCarriesTheNameOnlyWithTwoFields)
{
    const struct {
        const char* line;
        // The text is filled only when the reply splits into exactly two pieces; with one or three
        // it stays empty, but the sentence is still returned.
        const char* text;
    } cases[] = {{"$>JT,name", "name"}, {"$>JT", ""}, {"$>JT,name,extra", ""}};
    for (const auto& c : cases) {
        const auto reply = parsed(c.line);
        ASSERT_TRUE(reply) << c.line;
        ASSERT_EQ(reply->type, GNSS_SENTENCE_JT) << c.line;
        EXPECT_EQ(static_cast<const GnssJT&>(*reply).text, c.text) << c.line;
    }
}

TEST(NmeaSentences, SentencesOfTheWrongLengthKeepOnlyTheirTypeAndTime)
{
    // A GSA without its system identifier: 18 pieces where 19 belong.
    const auto sentence = parsed(checksummed("GNGSA,A,3,01,02,03,04,05,06,07,08,09,10,11,12,1.5,0.9,1.2"), 77);
    ASSERT_TRUE(sentence);
    // The type must hold before the static casts in this test, which would otherwise read a
    // different object.
    ASSERT_EQ(sentence->type, GNSS_SENTENCE_GNGSA);
    const auto& gsa = static_cast<const GnssGNGSA&>(*sentence);
    // The time given to the parser, 77, is set even though none of the fields were read.
    EXPECT_EQ(gsa.cpuTimestamp, 77);
    EXPECT_EQ(gsa.acquisitionMode, 0);
    EXPECT_EQ(gsa.fixType, 0);
    EXPECT_EQ(gsa.pdop, 0);
    EXPECT_EQ(gsa.hdop, 0);
    EXPECT_EQ(gsa.vdop, 0);
    EXPECT_EQ(gsa.systemId, 0);

    // The complete line is the counterpart: the same members take values once all 19 pieces are
    // there, with the mode letter "A" stored as 2.
    const auto full = parsed(kGsaLine);
    ASSERT_TRUE(full);
    const auto& complete = static_cast<const GnssGNGSA&>(*full);
    EXPECT_EQ(complete.acquisitionMode, 2);
    EXPECT_EQ(complete.fixType, 3);
    EXPECT_DOUBLE_EQ(complete.vdop, 1.2);
    EXPECT_EQ(complete.systemId, 1);
}

TEST(NmeaSentences, EmptyFieldsAreZero)
{
    // An empty quality is 0, which is the code for no fix, and does not drop the line as a letter
    // would.
    const auto gga = parsedGga(ggaWithField(6, ""));
    ASSERT_TRUE(gga);
    EXPECT_EQ(gga->quality, 0);

    const auto blank = parsedGga(checksummed("GPGGA,,,,,,,,,,,,,,"));
    ASSERT_TRUE(blank);
    // This is the character with value 0, not the digit '0': no hemisphere was given.
    EXPECT_EQ(blank->latitude.hemisphere, 0);
    EXPECT_EQ(blank->altitude, 0);
}

TEST(NmeaSentences, TimeFieldTable)
{
    const struct {
        const char* field;
        int hour, minute, second, millisecond;
    } cases[] = {
        {"123519", 0, 0, 0, 0},   // no fraction: not a time
        {"123519.5", 12, 35, 19, 50},
        {"123519.567", 12, 35, 19, 560},  // hundredths only
        {"235959.99", 23, 59, 59, 990},
    };
    for (const auto& c : cases) {
        const GnssDateTime time = parseNmeaTime(c.field);
        EXPECT_EQ(time.hour, c.hour) << c.field;
        EXPECT_EQ(time.minute, c.minute) << c.field;
        EXPECT_EQ(time.second, c.second) << c.field;
        EXPECT_EQ(time.millisecond, c.millisecond) << c.field;
        // A time field has no date, so these members must stay 0 for the later join with a ZDA. A
        // field without a fraction leaves the time of day at zero as well.
        EXPECT_EQ(time.year + time.month + time.day, 0) << c.field;
    }
}

TEST(NmeaSentences, ShortAngleFieldIsUnset)
{
    // Two digits leave no room for minutes, so the whole angle is unset and even the given "N" is
    // not taken over.
    const DegMinSec angle = parseNmeaLatitude("48", "N");
    EXPECT_EQ(angle.degrees, 0);
    EXPECT_EQ(angle.hemisphere, 0);
    EXPECT_EQ(angle.toString(), "0");
}

TEST(NmeaSentences, QualityTexts)
{
    // Codes on either side of the known range, 6 and -1, fall back to the text for 0.
    const std::pair<int, const char*> cases[] = {{0, "Invalid"}, {1, "GPS"},     {2, "DGPS"},      {3, "SBAS"},
                                                 {4, "RTK Fix"}, {5, "RTK Float"}, {6, "Invalid"}, {-1, "Invalid"}};
    for (const auto& [code, text] : cases)
        EXPECT_EQ(gnssQualityText(code), text) << code;
}

TEST(NmeaSentences, HexadecimalFieldsReadLikeAStream)
{
    EXPECT_EQ(parseIntField("4a", 16), 0x4A);
    // Base 16 reads the leading digits and ignores the rest, and gives 0 if there are none.
    // Decimal sentence fields are stricter: "8.5" as a satellite count costs the whole line in the
    // table below.
    EXPECT_EQ(parseIntField("4Ax", 16), 0x4A);
    EXPECT_EQ(parseIntField("xyz", 16), 0);
    EXPECT_EQ(parseIntField("", 16), 0);
    EXPECT_EQ(parseIntField("-12", 10), -12);
}

// Receivers are outside input: a field that does not convert, or a position
// that is not a finite number, costs exactly its own line.
TEST(NmeaSentences, FieldThatDoesNotConvertDropsOnlyItsLine)
{
    // Each line carries a correct checksum, so it is the field that gets it dropped. Infinity, NaN
    // and 1e300 can be read as numbers, so refusing them in a position takes a check on the value
    // as well as on the conversion.
    const struct {
        const char* what;
        std::string line;
    } cases[] = {
        {"letter quality", ggaWithField(6, "x")},
        {"decimal satellites", ggaWithField(7, "8.5")},
        {"dangling exponent", ggaWithField(8, "1e")},
        {"infinite latitude", ggaWithField(2, "48inf")},
        {"not-a-number longitude", ggaWithField(4, "011nan")},
        {"infinite altitude", ggaWithField(9, "-infinity")},
        {"not-a-number altitude", ggaWithField(9, "nan")},
        {"huge minutes", ggaWithField(2, "481e300")},
        {"colon in the time", ggaWithField(1, "12:519.00")},
        {"grouped integer", ggaWithField(7, "1.000")},
        {"blank in a number", ggaWithField(8, " 0.9")},
        {"letter day", checksummed("GPZDA,123519.00,O3,06,2021,00,00")},
        {"letter PDOP", checksummed("GNGSA,A,3,,,,,,,,,,,,,x,0.9,1.2,1")},
        {"letter GST error", checksummed("GPGST,123519.00,0.5,1.1,0.8,35.0,0.9,0.8,y")},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so a message logged for an earlier line cannot satisfy the
        // check at the end of the round.
        testsupport::ProcessLogCapture log;
        NmeaLineSplitter splitter;
        // The bad line sits between two good ones, so the expected types also show that the lines
        // around it are still parsed.
        const auto lines = splitter.append(kZdaLine + "\r\n" + c.line + "\r\n" + kGgaLine);
        ASSERT_EQ(lines.size(), 3u);
        std::vector<std::int32_t> types;
        for (const std::string& line : lines) {
            // The parser works on a copy, so the received lines stay unchanged.
            std::string copy = line;
            std::shared_ptr<GnssBase> sentence;
            ASSERT_NO_THROW(sentence = parseNmeaLine(copy, 0)) << c.what;
            types.push_back(sentence ? sentence->type : -1);
        }
        EXPECT_THAT(types, testing::ElementsAre(GNSS_SENTENCE_GPZDA, -1, GNSS_SENTENCE_GPGGA)) << c.what;
        EXPECT_TRUE(log.contains("dropped a sentence with a field that does not convert")) << c.what;
    }
    // Infinity stays a number where it is not a position.
    const auto gga = parsedGga(ggaWithField(13, "inf"));
    // An infinite age of the correction does not affect where the fix lies, so the sentence is
    // kept, unlike the infinite altitude above.
    ASSERT_TRUE(gga);
    EXPECT_TRUE(std::isinf(gga->ageOfDiff));
}

// Cut, flipped and re-checksummed variants of every sentence, each between
// two good lines: nothing throws, and both neighbours always parse.
TEST(NmeaSentences, MutatedLinesNeverThrowAndCostOnlyThemselves)
{
    // Each seed is a bare body without "$", "*" and checksum: from index 1, the star's position
    // minus one characters are taken.
    const std::string seeds[] = {kGgaLine.substr(1, kGgaLine.find('*') - 1), kZdaLine.substr(1, kZdaLine.find('*') - 1),
                                 kGsaLine.substr(1, kGsaLine.find('*') - 1), kGstLine.substr(1, kGstLine.find('*') - 1)};
    // A constant seed makes the generator produce the same numbers in each run, so a failing line
    // can be reproduced.
    std::mt19937 random(20211);
    for (int round = 0; round < 4000; ++round) {
        std::string body = seeds[round % 4];
        // The new length lies between 0 and the old one, so empty and uncut bodies both occur. The
        // loop below must therefore check for an empty body before it picks a position.
        body.resize(std::uniform_int_distribution<std::size_t>(0, body.size())(random));
        const int flips = std::uniform_int_distribution<int>(0, 3)(random);
        for (int f = 0; f < flips && !body.empty(); ++f) {
            char replacement = static_cast<char>(std::uniform_int_distribution<int>(1, 255)(random));
            // A line feed would split the junk in two, and the splitter would return more than the
            // three lines asserted below.
            if (replacement == '\n')
                replacement = ',';
            body[std::uniform_int_distribution<std::size_t>(0, body.size() - 1)(random)] = replacement;
        }
        // A third of the lines go without a checksum, the rest with a correct one so that they
        // reach the field parsers. As 3 and 4 share no factor, each seed meets both forms within
        // 12 rounds.
        const std::string junk = round % 3 == 0 ? "$" + body : checksummed(body);

        NmeaLineSplitter splitter;
        const auto lines = splitter.append(kZdaLine + "\n" + junk + "\n" + kGgaLine);
        ASSERT_EQ(lines.size(), 3u) << testing::PrintToString(junk);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string copy = lines[i];
            std::shared_ptr<GnssBase> sentence;
            ASSERT_NO_THROW(sentence = parseNmeaLine(copy, 0)) << junk;
            if (sentence) {
                // Mutated lines may still parse, and whatever values they carry must also be
                // printable.
                ASSERT_NO_THROW(sentence->toString()) << junk;
            }
            // Index 1 is the junk, which may parse or not; the lines before and after it have to
            // parse.
            if (i != 1) {
                EXPECT_TRUE(sentence) << "neighbour of " << junk;
            }
        }
    }
}

namespace {

// Sets the C and the C++ global locale for one test and puts both back.
class GlobalLocale {
public:
    // The C locale's name is copied into a string because a later setlocale call may overwrite the
    // returned text. The C++ locale is saved by default-constructing previousCxx_, which happens
    // before the body changes anything. If either step fails, active_ stays false.
    explicit GlobalLocale(const char* name)
        : previousC_(std::setlocale(LC_ALL, nullptr))
    {
        if (!std::setlocale(LC_ALL, name))
            return;
        try {
            std::locale::global(std::locale(name));
            active_ = true;
        } catch (const std::runtime_error&) {
            // The C locale was already switched when the C++ one turned out to be missing, so it
            // is put back at once.
            std::setlocale(LC_ALL, previousC_.c_str());
        }
    }
    ~GlobalLocale()
    {
        // Setting a named C++ global locale also sets the C locale, so the C locale is restored
        // last to have the final word.
        std::locale::global(previousCxx_);
        std::setlocale(LC_ALL, previousC_.c_str());
    }
    bool active() const { return active_; }

private:
    std::string previousC_;
    std::locale previousCxx_;
    bool active_ = false;
};

} // namespace

// The program runs under the user's locale; receiver text is C-locale text
// whatever that is. A German locale reads "545.4" as no number and "1.000"
// as a thousand when asked through the global locale.
TEST(NmeaSentences, ParsingAndTextIgnoreTheProcessLocale)
{
    const GlobalLocale german("de_DE.UTF-8");
    // A missing locale fails the test; passing under the default locale would prove nothing.
    ASSERT_TRUE(german.active()) << "the de_DE.UTF-8 locale is missing: enable it in /etc/locale.gen and run "
                                    "locale-gen (scripts/install-deps.sh does so)";
    const auto gga = parsedGga(kGgaLine);
    ASSERT_TRUE(gga);
    EXPECT_DOUBLE_EQ(gga->altitude, 545.4);
    EXPECT_DOUBLE_EQ(gga->hdop, 0.9);
    EXPECT_NEAR(gga->latitude.seconds, 2.28, 1e-9);
    EXPECT_THAT(gga->toString(), testing::HasSubstr("Altitude: 545.4 M\n"));
    // Read with German grouping, "1.000" would be 1000 satellites. As C-locale text it is no
    // integer, so the line is dropped.
    EXPECT_FALSE(parsedGga(ggaWithField(7, "1.000"))) << "thousands grouping must not apply";
    const auto zda = parsed(kZdaLine);
    ASSERT_TRUE(zda);
    EXPECT_EQ(static_cast<const GnssGPZDA&>(*zda).dateTime.year, 2021);
}

TEST(NmeaSentences, TextFormsAndTheirProgressToggle)
{
    const auto gga = parsedGga(kGgaLine);
    ASSERT_TRUE(gga);
    const std::string first = gga->toString();
    const std::string second = gga->toString();
    EXPECT_NE(first.find("Progress: "), std::string::npos);
    // The progress mark is character 16 of the text (6 for "GPGGA" and its line feed, 10 for
    // "Progress: "), so the first 20 characters contain it.
    EXPECT_NE(first.substr(0, 20), second.substr(0, 20)) << "successive texts alternate";
    // The test does not rely on which mark comes first; it takes whichever of the two texts shows
    // "-" so that the full comparison has one expected form.
    const std::string settled = first.find("Progress: -") != std::string::npos ? first : second;
    EXPECT_EQ(settled, "GPGGA\nProgress: -\nTime: 12:35:19.0\nLatitude: 48\xC2\xB0" "07'2.280\"N\n"
                       "Longitude: 11\xC2\xB0" "31'0.000\"E\nQuality: RTK Fix\nSatellites: 8\nHDOP: 0.9\n"
                       "Altitude: 545.4 M\nGeoid: 46.9 M\nAge of Diff: 1 sec.\nDiff Station Id: 0000\n");

    const auto gsa = parsed(kGsaLine);
    ASSERT_TRUE(gsa);
    EXPECT_THAT(gsa->toString(), testing::AllOf(testing::StartsWith("GNGSA\n"),
                                                testing::HasSubstr("Automatic swap between 2D and 3D.\nFIX_3D\n"),
                                                testing::EndsWith("GnssSystemID: GPS\n")));
    EXPECT_EQ(parsed("$>JT,name")->toString(), "JT: name");
}

TEST(NmeaLineSplitter, LinesCompleteAtTheirLineFeedOnly)
{
    // One splitter is used throughout, since the point is what it carries from one read to the
    // next.
    NmeaLineSplitter splitter;
    // The carriage return stays on the line; the splitter removes only the line feed.
    EXPECT_THAT(splitter.append("$A\r\n$B\n$C"), testing::ElementsAre("$A\r", "$B"));
    EXPECT_EQ(splitter.pending(), "$C");
    EXPECT_THAT(splitter.append("D"), testing::IsEmpty());
    // The first line feed completes the pending "$C" and "D" as "$CD"; the second, directly after
    // it, yields an empty line and is not skipped.
    EXPECT_THAT(splitter.append("\n\n$E\n"), testing::ElementsAre("$CD", "", "$E"));
    EXPECT_EQ(splitter.pending(), "");
}

// A device that never sends a line feed must not grow the pending text
// without bound; the overlong line goes whole and the next one is kept.
TEST(NmeaLineSplitter, PendingTextIsCappedAndTheOverlongLineDropped)
{
    testsupport::ProcessLogCapture log;
    NmeaLineSplitter splitter;
    const std::string chunk(1000, 'x');
    // 20 reads of 1000 bytes pass the limit of 4096 in the fifth one. The pending text has to stay
    // within it after each read, not just at the end.
    for (int i = 0; i < 20; ++i) {
        EXPECT_THAT(splitter.append(chunk), testing::IsEmpty());
        EXPECT_LE(splitter.pending().size(), NmeaLineSplitter::kMaxLineBytes);
    }
    // "tail" still belongs to the overlong line and goes with it; collecting starts again only
    // after its line feed.
    EXPECT_THAT(splitter.append("tail\n" + kZdaLine + "\n"), testing::ElementsAre(kZdaLine));
    EXPECT_TRUE(log.contains("dropped a line of more than 4096 bytes"));

    // The longest line that fits still arrives, over several reads.
    const std::string longest(NmeaLineSplitter::kMaxLineBytes, 'y');
    EXPECT_THAT(splitter.append(longest.substr(0, 100)), testing::IsEmpty());
    // Exactly kMaxLineBytes characters are allowed, and the line feed does not count. The splitter
    // that dropped a line before is reused, so this also shows that it recovered fully.
    EXPECT_THAT(splitter.append(longest.substr(100) + "\n"), testing::ElementsAre(longest));
    // One read holding an overlong line whole drops it as well.
    EXPECT_THAT(splitter.append(std::string(5000, 'z') + "\n$F\n"), testing::ElementsAre("$F"));
}
