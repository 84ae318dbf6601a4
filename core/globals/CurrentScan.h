#pragma once

// Process-wide values of the current scan that the scene files read and
// write: the running history text and the serial text of the sensor in use.
// They sit below the scene libraries so that the scan-file code reaches them
// without the application shell.

#include <cstdint>
#include <sstream>
#include <string>

// Serial text of the sensor in use; "0" until a capture pipeline starts.
// Written at capture start, read later by the engine and the scan-file writer;
// the writer reads it only through savedSensorSerialNumber below.
extern std::string currentSensorSerial;

// Running text history of the current scan. Its writers and readers go through
// sceneHistory, which points at sceneHistoryStream from load time on; the
// writers run on the engine side one after the other.
extern std::ostringstream sceneHistoryStream;
extern std::ostringstream* const sceneHistory;

// The serial number a saved frame record carries: the serial text read as a
// 64-bit number, its low 32 bits taken as a signed number and widened, and
// 2976579765 in place of a result of 0 (a sensor without a numeric serial).
std::int64_t savedSensorSerialNumber();
std::int64_t savedSensorSerialNumberOf(const std::string& serialText);
