/*
 * Stores GNSS fixes as fixed-width little-endian records and converts their times and angles.
 * GnssData::read and GnssData::write walk the same field sequence, so a change to one needs the
 * same change in the other. Angles pass through split and join, which keep the sign in the
 * hemisphere letter alone. Times become nanoseconds through toEpochNanoseconds, whose empty result
 * for undated or implausible values decides which CPU time getFixCpuTimestamp returns.
 */
#include "geo/GnssData.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <istream>
#include <ostream>
#include <string>

#include "core/NumberText.h"

namespace {

// Little-endian field I/O whatever the host's order, so stored fixes read
// back the same everywhere.
template <typename T>
void writeLittleEndian(std::ostream& out, T value)
{
    std::uint64_t bits = 0;
    // Copies the bit pattern: a cast would convert a double's value and lose its fraction.
    std::memcpy(&bits, &value, sizeof(T));
    char bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    out.write(bytes, sizeof(T));
}

// Leaves the field as it was when the stream holds too few bytes.
template <typename T>
void readLittleEndian(std::istream& in, T& value)
{
    // Unsigned, because a signed byte such as 0x80 would be sign-extended and set all the higher
    // bits when widened.
    unsigned char bytes[sizeof(T)];
    in.read(reinterpret_cast<char*>(bytes), sizeof(T));
    // After a short read the stream has failed, so the following reads get no bytes and their
    // fields stay untouched as well.
    if (in.gcount() != static_cast<std::streamsize>(sizeof(T)))
        return;
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bits |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    std::memcpy(&value, &bits, sizeof(T));
}

// Receivers send text: a garbled angle must not make the integer parts undefined.
std::int32_t wholePart(double value)
{
    // The range is tested before the cast, since casting an unrepresentable double is undefined.
    // Not-a-number fails the comparison and gives 0 too.
    const double whole = std::fabs(std::trunc(value));
    return whole < 2147483648.0 ? static_cast<std::int32_t>(whole) : 0;
}

// Example for latitude -33.8569: degrees 33, the remaining 0.8569 * 60 = 51.414 gives minutes 51,
// then 0.414 * 60 gives 24.84 seconds, and the letter is 'S'. Zero gets the positive letter.
DegMinSec split(double angle, char negative, char positive)
{
    DegMinSec result;
    const double magnitude = std::fabs(angle);
    result.degrees = wholePart(angle);
    const double minutes = (magnitude - result.degrees) * 60.0;
    result.minutes = wholePart(minutes);
    result.seconds = std::fabs((minutes - result.minutes) * 60.0);
    result.hemisphere = angle < 0 ? negative : positive;
    return result;
}

// Undoes split: 24.84 / 60 + 51 = 51.414, then / 60 + 33 = 33.8569, negated for the given letter.
// Any other letter, including an unset one, leaves the value positive.
double join(const DegMinSec& angle, char negative)
{
    const double value = (angle.seconds / 60.0 + angle.minutes) / 60.0 + angle.degrees;
    return angle.hemisphere == negative ? -value : value;
}

} // namespace

void GnssDateTime::read(std::istream& in)
{
    for (std::int32_t* field : {&year, &month, &day, &hour, &minute, &second, &millisecond})
        readLittleEndian(in, *field);
    // Checked as a whole: one bad field resets all seven, so no half-valid date survives.
    if (!isPlausible())
        *this = GnssDateTime();
}

bool GnssDateTime::isPlausible() const
{
    // Second 60 is allowed for leap seconds.
    const bool timeInRange = hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 60 &&
                             millisecond >= 0 && millisecond <= 999;
    // The day is held against 31 whatever the month; mktime later rolls a 30 February over into
    // March.
    const bool dateInRange = year >= 1 && year <= 9999 && month >= 0 && month <= 12 && day >= 1 && day <= 31;
    return timeInRange && (dateInRange || !hasDate());
}

void GnssDateTime::write(std::ostream& out) const
{
    for (std::int32_t field : {year, month, day, hour, minute, second, millisecond})
        writeLittleEndian(out, field);
}

std::optional<std::int64_t> GnssDateTime::toEpochNanoseconds() const
{
    if (!hasDate() || !isPlausible())
        return std::nullopt;
    std::tm calendar{};
    // std::tm counts years from 1900 and months from 0, so 2024-03 becomes 124 and 2.
    calendar.tm_year = year - 1900;
    calendar.tm_mon = month > 0 ? month - 1 : 0;
    calendar.tm_mday = day;
    calendar.tm_hour = hour;
    calendar.tm_min = minute;
    calendar.tm_sec = second;
    // Standard time is stated rather than left for mktime to work out from the zone's rules.
    calendar.tm_isdst = 0;
    const std::time_t seconds = std::mktime(&calendar);
    if (seconds == static_cast<std::time_t>(-1))
        return std::nullopt;
    std::int64_t nanoseconds = 0;
    // A plausible year can still overflow: 64-bit nanoseconds end in the year 2262, while
    // isPlausible admits years up to 9999.
    if (__builtin_mul_overflow(static_cast<std::int64_t>(seconds), std::int64_t(1000000000), &nanoseconds) ||
        __builtin_add_overflow(nanoseconds, std::int64_t(millisecond) * 1000000, &nanoseconds))
        return std::nullopt;
    return nanoseconds;
}

DegMinSec DegMinSec::fromLatitude(double degrees) { return split(degrees, 'S', 'N'); }

DegMinSec DegMinSec::fromLongitude(double degrees) { return split(degrees, 'W', 'E'); }

double DegMinSec::toLatitude() const { return join(*this, 'S'); }

double DegMinSec::toLongitude() const { return join(*this, 'W'); }

std::string DegMinSec::toString() const
{
    // Without this an unset angle would end in a NUL character.
    if (hemisphere == 0)
        return "0";
    return std::to_string(degrees) + "\xC2\xB0" + (minutes >= 0 && minutes < 10 ? "0" : "") + std::to_string(minutes) +
           "'" + NumberText::fixed(seconds, 3, 5) + "\"" + hemisphere;
}

// unitScale is the size of one output unit in the altitude's own unit and must not be zero: 10
// with 0.3048 gives 32.808.
std::string latLongAltitudeText(double latitude, double longitude, double altitude, double unitScale,
                                const std::string& unitName)
{
    return DegMinSec::fromLatitude(latitude).toString() + ", " + DegMinSec::fromLongitude(longitude).toString() + ", " +
           NumberText::fixed(altitude / unitScale, 3) + " " + unitName;
}

void GnssData::read(std::istream& in)
{
    readLittleEndian(in, cpuTimestamp);
    dateTime.read(in);
    readLittleEndian(in, zdaCpuTimestamp);
    zdaDateTime.read(in);
    readLittleEndian(in, latitude);
    readLittleEndian(in, longitude);
    readLittleEndian(in, noOfSatellites);
    readLittleEndian(in, hdop);
    readLittleEndian(in, quality);
    readLittleEndian(in, altitude);
    readLittleEndian(in, geoidSeparation);
    readLittleEndian(in, ageOfDiff);
}

void GnssData::write(std::ostream& out) const
{
    writeLittleEndian(out, cpuTimestamp);
    dateTime.write(out);
    writeLittleEndian(out, zdaCpuTimestamp);
    zdaDateTime.write(out);
    writeLittleEndian(out, latitude);
    writeLittleEndian(out, longitude);
    writeLittleEndian(out, noOfSatellites);
    writeLittleEndian(out, hdop);
    writeLittleEndian(out, quality);
    writeLittleEndian(out, altitude);
    writeLittleEndian(out, geoidSeparation);
    writeLittleEndian(out, ageOfDiff);
}

// With a ZDA of 10:00:05.000 and a fix of 10:00:05.200, the result is zdaCpuTimestamp plus
// 200,000,000. The distance is negative for a fix older than the ZDA. Both times go through the
// same local-time conversion, so the zone offset cancels out.
Timestamp GnssData::getFixCpuTimestamp() const
{
    const std::optional<std::int64_t> fixTime = dateTime.toEpochNanoseconds();
    const std::optional<std::int64_t> zdaTime = zdaDateTime.toEpochNanoseconds();
    std::int64_t distance = 0;
    Timestamp moved = 0;
    if (!fixTime || !zdaTime || __builtin_sub_overflow(*fixTime, *zdaTime, &distance) ||
        __builtin_add_overflow(zdaCpuTimestamp, distance, &moved))
        return cpuTimestamp;
    return moved;
}
