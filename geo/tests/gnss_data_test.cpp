/*
 * Checks the fix record, its date-time arithmetic and the splitting of angles into degrees,
 * minutes and seconds. The record tests go through the binary stream form: a record is written to
 * a string, read back into a fresh one, and compared by bytes or by field. Derived results, such
 * as the ellipsoid height and the CPU time of the fix, are then asked of the copy that was read.
 * The angle tests need no record, and part of them runs again under a decimal-comma locale.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "testsupport/CommaDecimalLocale.h"
#include "geo/GnssData.h"

namespace {

// Returns the stream form as a string, so that whole records can be compared byte for byte.
std::string streamed(const GnssData& fix)
{
    std::ostringstream out;
    fix.write(out);
    return out.str();
}

} // namespace

TEST(GnssData, DefaultRecordIsAllZeroAndHasNoFix)
{
    const GnssData fix;
    EXPECT_FALSE(fix.hasFix());
    EXPECT_EQ(streamed(fix), std::string(128, '\0'));
}

TEST(GnssData, StreamFormRoundTripsBitForBit)
{
    GnssData fix;
    // Negative and too large for 32 bits, so a narrowed field or a lost sign would change the
    // bytes.
    fix.cpuTimestamp = -123456789012345;
    fix.dateTime = GnssDateTime{2021, 6, 3, 14, 5, 9, 250};
    fix.zdaCpuTimestamp = 42;
    fix.zdaDateTime = GnssDateTime{2021, 6, 3, 14, 5, 7, 0};
    fix.latitude = -33.8569;
    fix.longitude = 151.2153;
    fix.noOfSatellites = 11;
    fix.hdop = 0.9;
    fix.quality = 4;
    fix.altitude = 100.0;
    fix.geoidSeparation = -30.0;
    fix.ageOfDiff = 1.5;
    const std::string bytes = streamed(fix);
    ASSERT_EQ(bytes.size(), 128u);
    // Offsets of the stream form: quality at 100, little-endian.
    EXPECT_EQ(bytes.substr(100, 4), std::string("\x04\x00\x00\x00", 4));
    std::istringstream in(bytes);
    GnssData back;
    back.read(in);
    // Writing the copy out again compares the entire stream form at once, including fields that no
    // other expectation here names.
    EXPECT_EQ(streamed(back), bytes);
    EXPECT_EQ(back.dateTime.millisecond, 250);
    // The separation is added with its sign: 100.0 + (-30.0) = 70.0.
    EXPECT_EQ(back.getEllipsoidHeight(), 70.0);
    // The GGA time is 2.25 s after the ZDA time.
    EXPECT_EQ(back.getFixCpuTimestamp(), 42 + 2250000000LL);

    // A short stream leaves the remaining fields as they were.
    std::istringstream shortStream(bytes.substr(0, 80));
    GnssData partial;
    // The 80 bytes hold the latitude but end before the quality at offset 100. The preset 7
    // differs from both the default 0 and the written 4, so it survives only if the read leaves
    // the field alone.
    partial.quality = 7;
    partial.read(shortStream);
    EXPECT_EQ(partial.latitude, -33.8569);
    EXPECT_EQ(partial.quality, 7);
}

TEST(GnssData, DateTimeConversion)
{
    const GnssDateTime january{2021, 1, 1, 0, 0, 0, 0};
    GnssDateTime monthZero = january;
    monthZero.month = 0;
    // The conversion takes month 0 as January instead of giving no time.
    EXPECT_EQ(monthZero.toEpochNanoseconds(), january.toEpochNanoseconds());
    const GnssDateTime later{2021, 1, 1, 0, 0, 1, 5};
    ASSERT_TRUE(later.toEpochNanoseconds() && january.toEpochNanoseconds());
    EXPECT_EQ(*later.toEpochNanoseconds() - *january.toEpochNanoseconds(), 1005000000LL);
}

// Stored fixes are outside input. A date-time that cannot be one reads as not
// set; one without a date, or beyond 64-bit nanoseconds, has no time; and the
// CPU time of such a fix falls back to when its sentence was read.
TEST(GnssData, UndatedAndCraftedDateTimesHaveNoTime)
{
    const std::int32_t kHuge = 0x7FFFFFFF;
    // The two flags are independent. Year 9999 is a possible date-time and is kept, yet it has no
    // time, because signed 64-bit nanoseconds reach only about 292 years either side of the epoch.
    const struct {
        const char* what;
        GnssDateTime stored;
        bool keptOnRead;
        bool hasTime;
    } cases[] = {
        {"dated", {2021, 6, 3, 14, 5, 9, 250}, true, true},
        {"leap second", {2016, 12, 31, 23, 59, 60, 0}, true, true},
        {"not set", {}, true, false},
        {"time of day only", {0, 0, 0, 14, 5, 9, 250}, true, false},
        {"year beyond 64-bit nanoseconds", {9999, 12, 31, 23, 59, 59, 999}, true, false},
        {"huge year", {kHuge, 1, 1, 0, 0, 0, 0}, false, false},
        {"negative year", {-5, 1, 1, 0, 0, 0, 0}, false, false},
        {"month 13", {2021, 13, 1, 0, 0, 0, 0}, false, false},
        {"day 0 of a dated fix", {2021, 6, 0, 0, 0, 0, 0}, false, false},
        {"huge day", {2021, 6, kHuge, 0, 0, 0, 0}, false, false},
        {"hour 24", {2021, 6, 3, 24, 0, 0, 0}, false, false},
        {"huge millisecond", {2021, 6, 3, 0, 0, 0, kHuge}, false, false},
        {"undated with a huge hour", {0, 0, 0, kHuge, 0, 0, 0}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GnssData fix;
        // 7 differs from the ZDA's 1000, so the fallback cannot be mistaken for a time reckoned
        // from the ZDA.
        fix.cpuTimestamp = 7;
        fix.dateTime = c.stored;
        fix.zdaCpuTimestamp = 1000;
        fix.zdaDateTime = GnssDateTime{2021, 6, 3, 14, 5, 7, 0};
        std::istringstream in(streamed(fix));
        GnssData back;
        back.read(in);
        const GnssDateTime expected = c.keptOnRead ? c.stored : GnssDateTime();
        // One comparison covers the whole struct: a rejected date-time must come back entirely
        // zero, not just with its bad member cleared.
        EXPECT_EQ(std::memcmp(&back.dateTime, &expected, sizeof expected), 0);
        EXPECT_EQ(back.getTimeNanoseconds().has_value(), c.hasTime);
        // The record that never went through a read is asked too, so the conversion has to cope
        // with crafted values by itself.
        EXPECT_EQ(fix.getTimeNanoseconds().has_value(), c.hasTime);
        if (!c.hasTime) {
            EXPECT_EQ(back.getFixCpuTimestamp(), 7);
            EXPECT_EQ(fix.getFixCpuTimestamp(), 7);
        }
    }
}

TEST(DegMinSec, SplitsJoinsAndPrints)
{
    const DegMinSec sydney = DegMinSec::fromLatitude(-33.8569);
    EXPECT_EQ(sydney.degrees, 33);
    EXPECT_EQ(sydney.minutes, 51);
    // 0.8569 * 60 = 51.414 minutes, and 0.414 * 60 = 24.84 seconds.
    EXPECT_NEAR(sydney.seconds, 24.84, 1e-9);
    EXPECT_EQ(sydney.hemisphere, 'S');
    // The literal is split after the UTF-8 degree sign because a hex escape would otherwise
    // swallow the digits that follow it.
    EXPECT_EQ(sydney.toString(), "33\xC2\xB0" "51'24.840\"S");
    EXPECT_NEAR(sydney.toLatitude(), -33.8569, 1e-12);

    const DegMinSec zero = DegMinSec::fromLatitude(0.0);
    EXPECT_EQ(zero.degrees, 0);
    EXPECT_EQ(zero.hemisphere, 'N');
    const DegMinSec west = DegMinSec::fromLongitude(-122.5);
    EXPECT_EQ(west.degrees, 122);
    EXPECT_EQ(west.minutes, 30);
    EXPECT_EQ(west.seconds, 0.0);
    EXPECT_EQ(west.hemisphere, 'W');
    EXPECT_EQ(west.toLongitude(), -122.5);
    EXPECT_GT(west.toLatitude(), 0.0);  // only 'S' negates a latitude

    EXPECT_EQ(DegMinSec().toString(), "0");
    // A garbled angle splits without undefined behaviour.
    EXPECT_EQ(DegMinSec::fromLatitude(1e300).degrees, 0);
}

TEST(DegMinSec, PrintsADecimalPointUnderADecimalCommaLocale)
{
    testsupport::CommaDecimalLocale german;
    ASSERT_TRUE(german.active()) << german.problem();
    EXPECT_EQ(DegMinSec::fromLatitude(-33.8569).toString(), "33\xC2\xB0" "51'24.840\"S");
    // Built from 8 degrees, 2 minutes and 3.5 seconds: minutes are padded to two digits, seconds
    // are not, and three decimals are printed.
    EXPECT_EQ(DegMinSec::fromLongitude(8.0 + 2.0 / 60 + 3.5 / 3600).toString(), "8\xC2\xB0" "02'3.500\"E");
}
