#pragma once

// Process-wide values of the current scan that the scene files read and
// write: the running history text and the serial text of the sensor in use.
// They sit below the scene libraries so that the scan-file code reaches them
// without the application shell.

#include <cstdint>
#include <sstream>
#include <string>

#include "core/GuardedValue.h"

// A text that several threads read while one writes it: read a copy with
// guardedText, replace it with setGuardedText.
using GuardedText = GuardedValue<std::string>;

std::string guardedText(GuardedText& text);
void setGuardedText(GuardedText& text, std::string value);

// Serial text of the sensor in use; "0" until a capture pipeline starts.
// Written at capture start while the engine and render threads run, read by
// them and by the scan-file writer (through savedSensorSerialNumber below).
extern GuardedText currentSensorSerial;

// Running text history of the current scan. Its writers and readers go through
// sceneHistory, which points at sceneHistoryStream from load time on; the
// writers run on the engine side one after the other.
extern std::ostringstream sceneHistoryStream;
extern std::ostringstream* const sceneHistory;

// The serial number a saved frame record carries: the serial text read as a
// 64-bit number (saturating past its range), its low 32 bits taken as a signed number and widened, and
// 2976579765 in place of a result of 0 (a sensor without a numeric serial).
std::int64_t savedSensorSerialNumber();
std::int64_t savedSensorSerialNumberOf(const std::string& serialText);
