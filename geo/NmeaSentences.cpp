/*
 * Turns a line from a GNSS receiver into a typed sentence object, joins sentences into a GnssData
 * fix and renders them as display text. parseNmeaLine trims the line, cuts it at commas, verifies
 * the checksum and picks a sentence parser by the first piece; "$>JT" replies skip the checksum.
 * Field converters report bad text by throwing boost::bad_lexical_cast, which parseNmeaLine
 * catches, while a direct caller of a sentence parser receives it. A sentence with an unexpected
 * number of pieces comes back with its CPU timestamp set and its other fields at their defaults.
 */
#include "geo/NmeaSentences.h"

#include <algorithm>
#include <atomic>
#include <boost/lexical_cast.hpp>
#include <charconv>
#include <cmath>
#include <locale>
#include <sstream>
#include <string_view>
#include <typeinfo>

#include "core/Tlog.h"

namespace {

// Exact piece counts, with the address as piece 0 and the checksum still attached to the last
// piece. The parsers index up to these counts without further checks, so the numbers and the
// indices must change together.
constexpr std::size_t kGgaPieces = 15;
constexpr std::size_t kZdaPieces = 7;
constexpr std::size_t kGsaPieces = 19;
constexpr std::size_t kGstPieces = 9;

// Throws the type lexical_cast itself throws, so a single catch in parseNmeaLine covers the
// hand-written checks and Boost's own.
[[noreturn]] void throwNotConverting(const std::type_info& target)
{
    throw boost::bad_lexical_cast(typeid(std::string), target);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// -1 marks a character that is no hexadecimal digit; callers test for >= 0 before using the value.
int hexDigitValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// What extracting a hexadecimal int from a stream gives, without building a
// stream per line: leading blanks, a sign and a "0x" are allowed, reading
// stops at the first other character, and text that cannot be read (no
// digit, or beyond the range of int) counts as 0.
std::int32_t readLeadingHex(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && std::string_view(" \t\n\v\f\r").find(text[i]) != std::string_view::npos)
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // The prefix is skipped only when a digit follows it. In "0xG" the leading 0 is therefore read
    // as the number and reading stops at the x.
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        i + 2 < text.size() && hexDigitValue(text[i + 2]) >= 0)
        i += 2;
    std::int64_t value = 0;
    bool anyDigit = false;
    for (; i < text.size() && hexDigitValue(text[i]) >= 0; ++i) {
        value = value * 16 + hexDigitValue(text[i]);
        // Tested after each digit, so the 64-bit value cannot overflow however long the text is.
        // 2147483648 itself must pass here, because with a minus sign it is the smallest int.
        if (value > std::int64_t(2147483648))
            return 0;
        anyDigit = true;
    }
    if (!anyDigit)
        return 0;
    value = negative ? -value : value;
    // "-80000000" gives -2147483648, while "80000000" without the sign is one beyond the largest
    // int and gives 0.
    return value > std::int64_t(2147483647) ? 0 : static_cast<std::int32_t>(value);
}

// Optional sign, then decimal digits only. Checked before Boost converts: its
// integer conversion honours the thousands separator of the global locale, so
// "1.000" would read as 1000 under a German one.
bool isStrictInteger(std::string_view field)
{
    // Reads the first character unchecked: the field must not be empty, which strictInteger
    // ensures.
    std::size_t i = (field[0] == '+' || field[0] == '-') ? 1 : 0;
    // A sign without digits is no number.
    if (i == field.size())
        return false;
    for (; i < field.size(); ++i)
        if (!isDigit(field[i]))
            return false;
    return true;
}

std::int32_t strictInteger(std::string_view field)
{
    // An empty field means the receiver has no value to report, which is not an error.
    if (field.empty())
        return 0;
    if (!isStrictInteger(field))
        throwNotConverting(typeid(std::int32_t));
    // Sign and digits are already established, so what can still fail here is the range:
    // "99999999999" throws.
    return boost::lexical_cast<std::int32_t>(field.data(), field.size());
}

// Boost's conversion reads doubles through a stream with the global locale,
// so a decimal comma locale would refuse "545.4", and a stream per field is
// several times the cost of the rest of a sentence. from_chars takes the same
// whole-field notation (decimal, exponent, infinity, not-a-number) in the C
// locale whatever the process sets, and refuses a dangling exponent as Boost
// does; failures raise Boost's error like every other field.
double strictDecimal(std::string_view field)
{
    if (field.empty())
        return 0;
    const char* first = field.data();
    const char* const last = first + field.size();
    // from_chars does not accept a leading plus, so it is removed here. The second sign has to be
    // refused by hand, or "+-5" would pass as -5.
    if (*first == '+') {
        ++first;
        if (first == last || *first == '-' || *first == '+')
            throwNotConverting(typeid(double));
    }
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // Requiring the whole field to be consumed refuses "545.4M"; the error code covers text
    // without a number and values beyond double, such as "1e999".
    if (error != std::errc() || end != last)
        throwNotConverting(typeid(double));
    return value;
}

// Positions feed the trajectory, the map and the anchoring of the scan:
// infinity or not-a-number there is a garbled line, not a place.
double finiteDecimal(std::string_view field)
{
    const double value = strictDecimal(field);
    if (!std::isfinite(value))
        throwNotConverting(typeid(double));
    return value;
}

// The last piece of a sentence carries "*hh".
std::string_view withoutChecksum(std::string_view piece)
{
    // Cuts three characters without looking at them, so it relies on a two-digit checksum:
    // "0000*4F" gives "0000", and "*4F" gives an empty field that converts to 0.
    return piece.size() < 3 ? piece : piece.substr(0, piece.size() - 3);
}

// Degrees and minutes arrive run together. With two degree digits "3351.4140" splits into 33
// degrees and 51.414 minutes, stored as 51 minutes and 0.414 * 60 = 24.84 seconds.
DegMinSec parseAngle(std::string_view field, std::string_view hemisphereField, std::size_t degreeDigits)
{
    DegMinSec angle;
    // With no room for minutes the angle stays unset: hemisphere 0, value 0 and text "0". This
    // also keeps both substr calls within the field.
    if (field.size() <= degreeDigits)
        return angle;
    angle.degrees = strictInteger(field.substr(0, degreeDigits));
    const double minutes = finiteDecimal(field.substr(degreeDigits));
    // Must come before the cast below, which is undefined for a value outside the range of int.
    if (std::fabs(minutes) >= 2147483648.0)
        throwNotConverting(typeid(std::int32_t));
    angle.minutes = static_cast<std::int32_t>(minutes);
    angle.seconds = (minutes - angle.minutes) * 60.0;
    // An empty hemisphere field leaves the letter at 0, and the angle then converts to a positive
    // number.
    if (!hemisphereField.empty())
        angle.hemisphere = hemisphereField[0];
    return angle;
}

void trimTrailingBlanks(std::string& line)
{
    const std::size_t end = line.find_last_not_of(" \n\r\t");
    // A line of nothing but blanks is emptied.
    line.erase(end == std::string::npos ? 0 : end + 1);
}

// Printable ASCII only and short: the line came from a device.
std::string loggable(const std::string& line)
{
    constexpr std::size_t kMaxLogged = 96;
    std::string text;
    for (std::size_t i = 0; i < line.size() && i < kMaxLogged; ++i) {
        // Unsigned, so bytes from 0x80 up compare as large values and become '?'.
        const unsigned char c = static_cast<unsigned char>(line[i]);
        text += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    if (line.size() > kMaxLogged)
        text += "...";
    return text;
}

// Expects at least one piece. An address not listed here gives an empty pointer rather than an
// error, so other sentence types are passed over without a log line.
std::shared_ptr<GnssBase> parseChecksummedSentence(const std::vector<std::string>& pieces, Timestamp cpuTimestamp)
{
    const std::string& address = pieces[0];
    if (address == "$GPGGA")
        return parseGpggaSentence(pieces, cpuTimestamp);
    if (address == "$GPZDA")
        return parseGpzdaSentence(pieces, cpuTimestamp);
    if (address == "$GPGSA" || address == "$GNGSA")
        return parseGsaSentence(pieces, cpuTimestamp);
    if (address == "$GPGST")
        return parseGpgstSentence(pieces, cpuTimestamp);
    return {};
}

// The timestamp is set before any field is parsed, so even a sentence with a wrong piece count
// tells when it was read.
template <typename Sentence>
std::shared_ptr<Sentence> makeSentence(Timestamp cpuTimestamp)
{
    auto sentence = std::make_shared<Sentence>();
    sentence->cpuTimestamp = cpuTimestamp;
    return sentence;
}

// The classic locale keeps the decimal point and leaves out thousands separators, whatever locale
// the process has set.
std::ostringstream textStream()
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    return out;
}

// Each class flips its own toggle at every text, so a display of successive
// texts shows that sentences keep arriving. Concurrent texts may show the same
// symbol twice; the atomic only keeps that harmless.
std::string progressLine(std::atomic<bool>& toggle)
{
    const bool set = !toggle.load(std::memory_order_relaxed);
    toggle.store(set, std::memory_order_relaxed);
    return set ? "Progress: -\n" : "Progress: |\n";
}

// Numbers are not padded: 09:05:03 and 50 milliseconds print as 9:5:3.50, so the part after the
// point is a count of milliseconds, not a decimal fraction.
std::ostream& operator<<(std::ostream& out, const GnssDateTime& time)
{
    return out << time.hour << ':' << time.minute << ':' << time.second << '.' << time.millisecond;
}

// The numbers are those parseGsaSentence assigns, 1 for "M" and 2 for "A"; 0, for any other
// letter, gives an empty text.
const char* acquisitionModeText(std::int32_t mode)
{
    switch (mode) {
    case 1: return "Manually forced to 2D or 3D.";
    case 2: return "Automatic swap between 2D and 3D.";
    default: return "";
    }
}

const char* fixTypeText(std::int32_t fixType)
{
    switch (fixType) {
    case 1: return "FIX_NOT_AVAILABLE";
    case 2: return "FIX_2D";
    case 3: return "FIX_3D";
    default: return "";
    }
}

// The number comes straight from the last field of a GSA sentence; one without a name here leaves
// the text after the label empty.
const char* systemIdText(std::int32_t systemId)
{
    switch (systemId) {
    case 1: return "GPS";
    case 2: return "GLONASS";
    case 3: return "GALILEO";
    case 5: return "BEIDOU";
    default: return "";
    }
}

} // namespace

// The line is trimmed in place, so the caller sees the shortened text afterwards. An empty pointer
// means that the line is no sentence, fails its checksum, has an unhandled address or holds a
// field that does not convert.
std::shared_ptr<GnssBase> parseNmeaLine(std::string& line, Timestamp cpuTimestamp)
{
    trimTrailingBlanks(line);
    // Also guarantees that pieces[0] exists below, as splitString gives at least one piece for a
    // text that is not empty.
    if (line.empty() || line[0] != '$')
        return {};
    const std::vector<std::string> pieces = splitString(line, ',');
    // Has to come before the checksum test, which would reject a reply that carries no checksum.
    if (pieces[0] == "$>JT")
        return parseJtReply(pieces, cpuTimestamp);
    if (!verifyNmeaChecksum(line))
        return {};
    try {
        return parseChecksummedSentence(pieces, cpuTimestamp);
    } catch (const boost::bad_lexical_cast&) {
        // One garbled sentence must not cost the lines that follow it.
        Tlog::line() << "GNSS receiver: dropped a sentence with a field that does not convert: " << loggable(line)
                     << std::endl;
        return {};
    }
}

// Empty fields between delimiters are kept, so field positions stay fixed: "a,,b" gives three
// pieces. A delimiter at the very end adds no empty piece, so "a,b," gives two, and an empty text
// gives none.
std::vector<std::string> splitString(const std::string& text, char delimiter)
{
    std::vector<std::string> pieces;
    pieces.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), delimiter)) + 1);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(delimiter, start);
        if (end == std::string::npos) {
            pieces.emplace_back(text, start);
            break;
        }
        pieces.emplace_back(text, start, end - start);
        start = end + 1;
    }
    return pieces;
}

// The checksum is the exclusive or of the characters between the '$' and the last '*'. For
// "$AB*03" it is 0x41 ^ 0x42 = 0x03, which matches. The first character is skipped without a look,
// so the caller must have checked that it is '$'.
bool verifyNmeaChecksum(const std::string& line)
{
    const std::size_t star = line.rfind('*');
    // A star with nothing after it must be refused here, because readLeadingHex would turn the
    // missing digits into 0.
    if (star == std::string::npos || star + 1 == line.size())
        return false;
    unsigned char sum = 0;
    for (std::size_t i = 1; i < star; ++i)
        sum ^= static_cast<unsigned char>(line[i]);
    return readLeadingHex(std::string_view(line).substr(star + 1)) == sum;
}

// "123519.48" gives 12:35:19 and 10 * 48 = 480 milliseconds. Ranges are not checked here: an hour
// of 99 is stored, and GnssDateTime::isPlausible turns it down when the time is converted.
GnssDateTime parseNmeaTime(const std::string& field)
{
    GnssDateTime time;
    // Seven characters are the least for which substr(7, 2) below is valid; a shorter field leaves
    // the time all zero.
    if (field.size() < 7)
        return time;
    const std::string_view text(field);
    time.hour = strictInteger(text.substr(0, 2));
    time.minute = strictInteger(text.substr(2, 2));
    time.second = strictInteger(text.substr(4, 2));
    // Receivers send hundredths at most; further digits are not read.
    time.millisecond = 10 * strictInteger(text.substr(7, 2));
    return time;
}

DegMinSec parseNmeaLatitude(const std::string& field, const std::string& hemisphereField)
{
    return parseAngle(field, hemisphereField, 2);
}

// Longitudes carry three degree digits where latitudes carry two: "00712.5000" is 7 degrees, 12
// minutes and 30 seconds.
DegMinSec parseNmeaLongitude(const std::string& field, const std::string& hemisphereField)
{
    return parseAngle(field, hemisphereField, 3);
}

// Base 16 reads leniently and gives 0 for unreadable text; any other base is treated as decimal
// and throws on it.
std::int32_t parseIntField(const std::string& field, int base)
{
    if (base == 16)
        return readLeadingHex(field);
    return strictInteger(field);
}

// Accepts infinity and not-a-number, unlike the converter used for positions and altitude.
double parseDecimalField(const std::string& field) { return strictDecimal(field); }

std::shared_ptr<GnssGPGGA> parseGpggaSentence(const std::vector<std::string>& pieces, Timestamp cpuTimestamp)
{
    auto gga = makeSentence<GnssGPGGA>(cpuTimestamp);
    if (pieces.size() != kGgaPieces)
        return gga;
    // A field that throws from here on loses the whole object, so callers never receive a
    // half-filled sentence.
    gga->time = parseNmeaTime(pieces[1]);
    gga->latitude = parseNmeaLatitude(pieces[2], pieces[3]);
    gga->longitude = parseNmeaLongitude(pieces[4], pieces[5]);
    gga->quality = strictInteger(pieces[6]);
    gga->satellites = strictInteger(pieces[7]);
    gga->hdop = strictDecimal(pieces[8]);
    // Must be finite because it becomes part of the position; the dilution, geoid and age fields
    // do not have this check.
    gga->altitude = finiteDecimal(pieces[9]);
    gga->altitudeUnit = pieces[10];
    gga->geoid = strictDecimal(pieces[11]);
    gga->geoidUnit = pieces[12];
    gga->ageOfDiff = strictDecimal(pieces[13]);
    gga->diffStationId = std::string(withoutChecksum(pieces[14]));
    return gga;
}

std::shared_ptr<GnssGPZDA> parseGpzdaSentence(const std::vector<std::string>& pieces, Timestamp cpuTimestamp)
{
    auto zda = makeSentence<GnssGPZDA>(cpuTimestamp);
    if (pieces.size() != kZdaPieces)
        return zda;
    // Assigns the whole structure and so resets the date; day, month and year must be filled in
    // after it.
    zda->dateTime = parseNmeaTime(pieces[1]);
    zda->dateTime.day = strictInteger(pieces[2]);
    zda->dateTime.month = strictInteger(pieces[3]);
    zda->dateTime.year = strictInteger(pieces[4]);
    zda->localZoneHours = strictInteger(pieces[5]);
    zda->localZoneMinutes = strictInteger(withoutChecksum(pieces[6]));
    return zda;
}

std::shared_ptr<GnssGNGSA> parseGsaSentence(const std::vector<std::string>& pieces, Timestamp cpuTimestamp)
{
    std::shared_ptr<GnssGNGSA> gsa;
    // The two addresses share a layout and differ in the class created, which toString later tells
    // apart by its type. An empty piece list counts as GNGSA.
    if (!pieces.empty() && pieces[0] == "$GPGSA")
        gsa = makeSentence<GnssGPGSA>(cpuTimestamp);
    else
        gsa = makeSentence<GnssGNGSA>(cpuTimestamp);
    if (pieces.size() != kGsaPieces)
        return gsa;
    gsa->acquisitionMode = pieces[1] == "M" ? 1 : pieces[1] == "A" ? 2 : 0;
    gsa->fixType = strictInteger(pieces[2]);
    // Pieces 3 to 14, the satellites used in the solution, are not read.
    gsa->pdop = strictDecimal(pieces[15]);
    gsa->hdop = strictDecimal(pieces[16]);
    gsa->vdop = strictDecimal(pieces[17]);
    gsa->systemId = strictInteger(withoutChecksum(pieces[18]));
    return gsa;
}

std::shared_ptr<GnssGPGST> parseGpgstSentence(const std::vector<std::string>& pieces, Timestamp cpuTimestamp)
{
    auto gst = makeSentence<GnssGPGST>(cpuTimestamp);
    if (pieces.size() != kGstPieces)
        return gst;
    gst->time = parseNmeaTime(pieces[1]);
    gst->rootMeanSquare = strictDecimal(pieces[2]);
    gst->stdMajorError = strictDecimal(pieces[3]);
    gst->stdMinorError = strictDecimal(pieces[4]);
    gst->eclipseError = strictDecimal(pieces[5]);
    gst->latitudeError = strictDecimal(pieces[6]);
    gst->longitudeError = strictDecimal(pieces[7]);
    // The last error value shares its piece with the checksum, which strictDecimal would refuse as
    // trailing text.
    gst->altitudeError = strictDecimal(withoutChecksum(pieces[8]));
    return gst;
}

std::shared_ptr<GnssJT> parseJtReply(const std::vector<std::string>& pieces, Timestamp cpuTimestamp)
{
    auto reply = makeSentence<GnssJT>(cpuTimestamp);
    // The text is taken only when exactly one piece follows the address. A reply with a further
    // comma in it has more pieces and leaves the text at its default.
    if (pieces.size() == 2)
        reply->text = pieces[1];
    return reply;
}

std::string gnssQualityText(std::int32_t code)
{
    switch (code) {
    case 1: return "GPS";
    case 2: return "DGPS";
    case 3: return "SBAS";
    case 4: return "RTK Fix";
    case 5: return "RTK Float";
    default: return "Invalid";
    }
}

// Overwrites every field of the fix, so a reused object keeps nothing from an earlier one. A ZDA
// that is still at its defaults leaves the date zero, and the fix then counts as undated in
// getTimeNanoseconds.
void buildGnssFix(GnssData& fix, const GnssGPGGA& gga, const GnssGPZDA& zda)
{
    fix.cpuTimestamp = gga.cpuTimestamp;
    // Brings the time of day with a zero date, so the ZDA's date has to be copied in afterwards.
    fix.dateTime = gga.time;
    fix.dateTime.year = zda.dateTime.year;
    fix.dateTime.month = zda.dateTime.month;
    fix.dateTime.day = zda.dateTime.day;
    fix.zdaCpuTimestamp = zda.cpuTimestamp;
    // Kept whole beside the fix's own time, because getFixCpuTimestamp needs the distance between
    // the two.
    fix.zdaDateTime = zda.dateTime;
    fix.latitude = gga.latitude.toLatitude();
    fix.longitude = gga.longitude.toLongitude();
    fix.noOfSatellites = gga.satellites;
    fix.hdop = gga.hdop;
    fix.quality = gga.quality;
    fix.altitude = gga.altitude;
    fix.geoidSeparation = gga.geoid;
    fix.ageOfDiff = gga.ageOfDiff;
}

std::string GnssJT::toString() const { return "JT: " + text; }

std::string GnssGPGGA::toString() const
{
    // Static, so all objects of the class share it and consecutive sentences alternate the symbol
    // even though each is a new object.
    static std::atomic<bool> toggle{false};
    std::ostringstream out = textStream();
    out << "GPGGA\n" << progressLine(toggle) << "Time: " << time << '\n'
        << "Latitude: " << latitude.toString() << '\n'
        << "Longitude: " << longitude.toString() << '\n'
        << "Quality: " << gnssQualityText(quality) << '\n'
        << "Satellites: " << satellites << '\n'
        << "HDOP: " << hdop << '\n'
        << "Altitude: " << altitude << ' ' << altitudeUnit << '\n'
        << "Geoid: " << geoid << ' ' << geoidUnit << '\n'
        << "Age of Diff: " << ageOfDiff << " sec.\n"
        << "Diff Station Id: " << diffStationId << '\n';
    return out.str();
}

std::string GnssGPZDA::toString() const
{
    static std::atomic<bool> toggle{false};
    std::ostringstream out = textStream();
    out << "GPZDA\n" << progressLine(toggle) << "Time: " << dateTime << '\n'
        << "Date: " << dateTime.day << '/' << dateTime.month << '/' << dateTime.year << '\n'
        << "localZoneHours: " << localZoneHours << '\n'
        << "localZoneMinutes: " << localZoneMinutes << '\n';
    return out.str();
}

std::string GnssGNGSA::toString() const
{
    static std::atomic<bool> toggle{false};
    // Serves both GSA types, which therefore share one toggle; the heading is the only part of the
    // text that depends on the type.
    const char* heading = type == GNSS_SENTENCE_GNGSA ? "GNGSA" : type == GNSS_SENTENCE_GPGSA ? "GPGSA" : "";
    std::ostringstream out = textStream();
    out << heading << '\n' << progressLine(toggle)
        << "SatelliteAcquisitionMode: " << acquisitionModeText(acquisitionMode) << '\n'
        << fixTypeText(fixType) << '\n'
        << "PDOP: " << pdop << '\n'
        << "HDOP: " << hdop << '\n'
        << "VDOP: " << vdop << '\n'
        << "GnssSystemID: " << systemIdText(systemId) << '\n';
    return out.str();
}

std::string GnssGPGST::toString() const
{
    static std::atomic<bool> toggle{false};
    std::ostringstream out = textStream();
    out << "GPGST\n" << progressLine(toggle) << "Time: " << time << '\n'
        << "rootMeanSquare: " << rootMeanSquare << '\n'
        << "stdMajorError: " << stdMajorError << '\n'
        << "stdMinorError: " << stdMinorError << '\n'
        << "eclipseError: " << eclipseError << '\n'
        << "latitudeError: " << latitudeError << '\n'
        << "longitudeError: " << longitudeError << '\n'
        << "altitudeError: " << altitudeError << '\n';
    return out.str();
}
