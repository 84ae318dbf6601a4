/*
 * Checks the binary stream form of GnssData with the values derived from it, and the splitting and
 * printing of angles by DegMinSec. Everything works on plain values, without a port or an event
 * loop. Comparing streamed() bytes covers all written fields at once, so a round trip needs few
 * checks on single fields.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "testsupport/CommaDecimalLocale.h"
#include "ui/geo/GnssData.h"

namespace {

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
    // The fields get mostly different values, some of them negative, so that swapped fields or a
    // lost sign show up in the bytes.
    GnssData fix;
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
    EXPECT_EQ(streamed(back), bytes);
    EXPECT_EQ(back.dateTime.millisecond, 250);
    // Altitude plus geoid separation: 100.0 + (-30.0) = 70.0.
    EXPECT_EQ(back.getEllipsoidHeight(), 70.0);
    // The GGA time is 2.25 s after the ZDA time.
    EXPECT_EQ(back.getFixCpuTimestamp(), 42 + 2250000000LL);

    // A short stream leaves the remaining fields as they were.
    std::istringstream shortStream(bytes.substr(0, 80));
    // The 80 bytes reach past the latitude but end before the quality at offset 100, so the 7 set
    // here must survive.
    GnssData partial;
    partial.quality = 7;
    partial.read(shortStream);
    EXPECT_EQ(partial.latitude, -33.8569);
    EXPECT_EQ(partial.quality, 7);
}

TEST(GnssData, DateTimeConversion)
{
    const GnssDateTime january{2021, 1, 1, 0, 0, 0, 0};
    // Month 0 counts as January instead of shifting the date into the year before.
    GnssDateTime monthZero = january;
    monthZero.month = 0;
    EXPECT_EQ(monthZero.toEpochNanoseconds(), january.toEpochNanoseconds());
    // One second and 5 ms later, hence 1000000000 + 5000000 ns.
    const GnssDateTime later{2021, 1, 1, 0, 0, 1, 5};
    EXPECT_EQ(later.toEpochNanoseconds() - january.toEpochNanoseconds(), 1005000000LL);
}

TEST(DegMinSec, SplitsJoinsAndPrints)
{
    // 0.8569 * 60 = 51.414 gives 51 minutes, and 0.414 * 60 gives 24.84 seconds. The sign moves
    // into the hemisphere, so the degrees stay positive.
    const DegMinSec sydney = DegMinSec::fromLatitude(-33.8569);
    EXPECT_EQ(sydney.degrees, 33);
    EXPECT_EQ(sydney.minutes, 51);
    EXPECT_NEAR(sydney.seconds, 24.84, 1e-9);
    EXPECT_EQ(sydney.hemisphere, 'S');
    // The literal is split after the degree sign's UTF-8 bytes because a hex escape would
    // otherwise swallow the digits of "51".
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
    // Minutes are padded to two digits, seconds are not.
    EXPECT_EQ(DegMinSec::fromLongitude(8.0 + 2.0 / 60 + 3.5 / 3600).toString(), "8\xC2\xB0" "02'3.500\"E");
}
