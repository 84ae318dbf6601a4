#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geo/GnssData.h"

// Typed NMEA 0183 sentences as a GNSS receiver sends them, one text line
// each, and the receiver's reply to its test command. Lines come from a
// device on a serial port: they are outside input, so a line that does not
// parse is dropped (logged when a field of a checksummed sentence does not
// convert), never thrown out to the caller.

enum GnssSentenceType : std::int32_t {
    GNSS_SENTENCE_NONE = 0,
    GNSS_SENTENCE_GPGGA = 1,
    GNSS_SENTENCE_GPGSA = 2,
    GNSS_SENTENCE_GPZDA = 6,
    GNSS_SENTENCE_GNGSA = 7,
    GNSS_SENTENCE_GPGST = 8,
    GNSS_SENTENCE_JT = 9,
};

// Sentences are always owned through a pointer type that names the concrete
// class (shared pointers made from the concrete type), hence no virtual
// destructor here; the protected one keeps anyone from deleting through a base
// pointer.
class GnssBase {
public:
    std::int32_t type = GNSS_SENTENCE_NONE;
    Timestamp cpuTimestamp = 0;  // when the line was read

    virtual std::string toString() const = 0;

protected:
    GnssBase() = default;
    GnssBase(const GnssBase&) = default;
    GnssBase& operator=(const GnssBase&) = default;
    ~GnssBase() = default;
};

// The receiver's answer to the test command: "$>JT" and its name.
class GnssJT : public GnssBase {
public:
    std::string text;

    GnssJT() { type = GNSS_SENTENCE_JT; }
    std::string toString() const override;
    virtual ~GnssJT() = default;
};

// Position fix.
class GnssGPGGA : public GnssBase {
public:
    GnssDateTime time;  // time of day only
    DegMinSec latitude;
    DegMinSec longitude;
    std::int32_t quality = 0;
    std::int32_t satellites = 0;
    double hdop = 0;
    double altitude = 0;
    std::string altitudeUnit;
    double geoid = 0;
    std::string geoidUnit;
    double ageOfDiff = 0;
    std::string diffStationId;

    GnssGPGGA() { type = GNSS_SENTENCE_GPGGA; }
    std::string toString() const override;
    virtual ~GnssGPGGA() = default;
};

// Date and time.
class GnssGPZDA : public GnssBase {
public:
    GnssDateTime dateTime;
    std::int32_t localZoneHours = 0;
    std::int32_t localZoneMinutes = 0;

    GnssGPZDA() { type = GNSS_SENTENCE_GPZDA; }
    std::string toString() const override;
    virtual ~GnssGPZDA() = default;
};

// Dilution of precision, multi-system form; the satellite numbers are not kept.
class GnssGNGSA : public GnssBase {
public:
    std::int32_t acquisitionMode = 0;  // 0 none, 1 manual, 2 automatic
    std::int32_t fixType = 0;          // as sent: 1 no fix, 2 two-, 3 three-dimensional
    double pdop = 0;
    double hdop = 0;
    double vdop = 0;
    std::int32_t systemId = 0;  // 1 GPS, 2 GLONASS, 3 GALILEO, 5 BEIDOU

    GnssGNGSA() { type = GNSS_SENTENCE_GNGSA; }
    std::string toString() const override;
    virtual ~GnssGNGSA() = default;
};

// Dilution of precision, GPS form.
class GnssGPGSA : public GnssGNGSA {
public:
    GnssGPGSA() { type = GNSS_SENTENCE_GPGSA; }
    virtual ~GnssGPGSA() = default;
};

// Error statistics.
class GnssGPGST : public GnssBase {
public:
    GnssDateTime time;  // time of day only
    double rootMeanSquare = 0;
    double stdMajorError = 0;
    double stdMinorError = 0;
    double eclipseError = 0;  // orientation of the error ellipse, as sent
    double latitudeError = 0;
    double longitudeError = 0;
    double altitudeError = 0;

    GnssGPGST() { type = GNSS_SENTENCE_GPGST; }
    std::string toString() const override;
    virtual ~GnssGPGST() = default;
};

// One line to a sentence; empty when the line is not an accepted sentence
// (no "$", a wrong or missing checksum, another sentence) or one of its fields
// does not convert (that case is logged). The concrete class is told by
// `type`. A known sentence with the wrong number of fields comes back with
// every field at its default. The line is the caller's copy: it is trimmed
// in place. Never throws for any content of the line.
std::shared_ptr<GnssBase> parseNmeaLine(std::string& line, Timestamp cpuTimestamp);

// The pieces as a stream line-reader returns them with the delimiter as
// terminator: "a,,b" gives three pieces, a delimiter at the very end no
// empty last piece.
std::vector<std::string> splitString(const std::string& text, char delimiter);

// The XOR of the characters between "$" and the last "*" against the
// hexadecimal number after it.
bool verifyNmeaChecksum(const std::string& line);

// The conversions below raise boost::bad_lexical_cast for a field that does
// not convert; parseNmeaLine turns that into a dropped line.

// hhmmss.ss; shorter than 7 characters gives all zero. Hundredths only.
GnssDateTime parseNmeaTime(const std::string& field);
// ddmm.mmmm and dddmm.mmmm with the hemisphere letter in its own field.
// A non-finite angle does not convert.
DegMinSec parseNmeaLatitude(const std::string& field, const std::string& hemisphereField);
DegMinSec parseNmeaLongitude(const std::string& field, const std::string& hemisphereField);
// Empty gives 0. Base 16 reads like the checksum (unreadable text is 0);
// any other base is a strict decimal conversion (sign, digits only).
std::int32_t parseIntField(const std::string& field, int base = 10);
// Empty gives 0; otherwise strict decimal or exponent notation, or the
// infinity and not-a-number forms, whatever the process locale.
double parseDecimalField(const std::string& field);

std::shared_ptr<GnssGPGGA> parseGpggaSentence(const std::vector<std::string>& pieces, Timestamp cpuTimestamp);
std::shared_ptr<GnssGPZDA> parseGpzdaSentence(const std::vector<std::string>& pieces, Timestamp cpuTimestamp);
// A GnssGPGSA for "$GPGSA", a GnssGNGSA otherwise.
std::shared_ptr<GnssGNGSA> parseGsaSentence(const std::vector<std::string>& pieces, Timestamp cpuTimestamp);
std::shared_ptr<GnssGPGST> parseGpgstSentence(const std::vector<std::string>& pieces, Timestamp cpuTimestamp);
std::shared_ptr<GnssJT> parseJtReply(const std::vector<std::string>& pieces, Timestamp cpuTimestamp);

// "GPS", "DGPS", "SBAS", "RTK Fix", "RTK Float" for 1 to 5, else "Invalid".
std::string gnssQualityText(std::int32_t code);

// The fix from the latest GGA, dated by the latest ZDA (all zero while no
// ZDA has arrived).
void buildGnssFix(GnssData& fix, const GnssGPGGA& gga, const GnssGPZDA& zda);
