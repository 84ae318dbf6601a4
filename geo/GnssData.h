#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

// One GNSS position fix and its two small helper records. All three are plain
// values copied field by field.

// Nanoseconds of the monotonic CPU clock (TimeUtil::nowNanoseconds): when a
// line was read from the receiver, not when the fix was taken.
using Timestamp = std::int64_t;

// A calendar date and time; all zero means "not set". A sentence's time
// fills hour to millisecond and leaves the date zero.
struct GnssDateTime {
    std::int32_t year = 0;
    std::int32_t month = 0;  // 1 to 12
    std::int32_t day = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
    std::int32_t millisecond = 0;

    // 28 bytes: the seven fields as signed 32-bit little-endian numbers.
    // Stored fixes are outside input: fields that cannot form a date and
    // time (isPlausible) read as "not set".
    void read(std::istream& in);
    void write(std::ostream& out) const;

    // Every field in its range (month 0 counts as January), or the date all
    // zero with the time in range.
    bool isPlausible() const;
    bool hasDate() const { return year != 0 || month != 0 || day != 0; }

    // The fields taken as local time (they hold UTC, so only differences of
    // two such values are exact), in nanoseconds since 1970. Month 0 counts as
    // January. Nothing for an undated or implausible value, or one beyond
    // the range of 64-bit nanoseconds.
    std::optional<std::int64_t> toEpochNanoseconds() const;
};

// An angle as degrees, minutes, seconds and a hemisphere letter.
struct DegMinSec {
    std::int32_t degrees = 0;
    std::int32_t minutes = 0;
    double seconds = 0;
    char hemisphere = 0;  // 'N', 'S', 'E', 'W', or 0 when unset

    // The sign goes into the letter only: 'S' / 'W' below zero.
    static DegMinSec fromLatitude(double degrees);
    static DegMinSec fromLongitude(double degrees);

    // Negative only for 'S' (latitude) or 'W' (longitude).
    double toLatitude() const;
    double toLongitude() const;

    // UTF-8, for example 33°51'24.840"S; "0" when the hemisphere is unset.
    // The same under every locale.
    std::string toString() const;
};

// "<latitude>, <longitude>, <altitude / unitScale with 3 decimals> <unitName>",
// the angles in degrees, minutes and seconds (DegMinSec): the one-line text
// of a position in the annotation list and in the annotation export.
std::string latLongAltitudeText(double latitude, double longitude, double altitude, double unitScale,
                                const std::string& unitName);

struct GnssData {
    Timestamp cpuTimestamp = 0;  // when the GGA sentence of this fix was read
    GnssDateTime dateTime;       // UTC time of the fix; date from the latest ZDA
    Timestamp zdaCpuTimestamp = 0;
    GnssDateTime zdaDateTime;
    double latitude = 0;   // degrees, north positive
    double longitude = 0;  // degrees, east positive
    std::int32_t noOfSatellites = 0;
    double hdop = 0;
    std::int32_t quality = 0;  // 0 invalid (no fix), 1 GPS, 2 DGPS, 3 SBAS, 4 RTK fixed, 5 RTK float
    double altitude = 0;       // above mean sea level, as the receiver sends it
    double geoidSeparation = 0;
    double ageOfDiff = 0;  // seconds

    GnssData() = default;

    // 128 bytes, little-endian, no gaps. Neither looks at the stream's state:
    // a short stream leaves the remaining fields as they were.
    void read(std::istream& in);
    void write(std::ostream& out) const;

    bool hasFix() const { return quality != 0; }
    // Nothing for a fix without a date: a time of day alone places no photograph.
    std::optional<std::int64_t> getTimeNanoseconds() const { return dateTime.toEpochNanoseconds(); }
    // The ZDA's CPU time moved by the receiver-time distance from that ZDA to
    // the fix; the GGA sentence's own CPU time when either has no time or the
    // distance does not fit.
    Timestamp getFixCpuTimestamp() const;
    double getEllipsoidHeight() const { return altitude + geoidSeparation; }

    std::int32_t getLatitudeDegrees() const { return DegMinSec::fromLatitude(latitude).degrees; }
    std::int32_t getLatitudeMinutes() const { return DegMinSec::fromLatitude(latitude).minutes; }
    double getLatitudeSeconds() const { return DegMinSec::fromLatitude(latitude).seconds; }
    std::int32_t getLongitudeDegrees() const { return DegMinSec::fromLongitude(longitude).degrees; }
    std::int32_t getLongitudeMinutes() const { return DegMinSec::fromLongitude(longitude).minutes; }
    double getLongitudeSeconds() const { return DegMinSec::fromLongitude(longitude).seconds; }
};
