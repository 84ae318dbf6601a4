// libFuzzer target: NMEA lines come from a device on a serial port, so every
// byte sequence must either parse or be dropped, without an exception leaving
// the parser and without touching memory it does not own. Each input is taken
// as one line, and also cut into lines at its line feeds as the receiver does,
// and every sentence that parses is printed and, for a position fix, turned
// into a fix.

#include <cstddef>
#include <cstdint>
#include <string>

#include "geo/NmeaLineSplitter.h"
#include "geo/NmeaSentences.h"

namespace {

// The date sentence of an input serves the position fixes after it, as in the
// receiver; nothing carries over from one input to the next.
void parseAndUse(std::string line, GnssGPZDA& latestZda)
{
    const auto sentence = parseNmeaLine(line, 1);
    if (!sentence)
        return;
    sentence->toString();
    if (sentence->type == GNSS_SENTENCE_GPZDA)
        latestZda = static_cast<const GnssGPZDA&>(*sentence);
    if (sentence->type == GNSS_SENTENCE_GPGGA) {
        GnssData fix;
        buildGnssFix(fix, static_cast<const GnssGPGGA&>(*sentence), latestZda);
        fix.getFixCpuTimestamp();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    GnssGPZDA latestZda;
    parseAndUse(bytes, latestZda);
    NmeaLineSplitter splitter;
    for (const std::string& line : splitter.append(bytes))
        parseAndUse(line, latestZda);
    return 0;
}
