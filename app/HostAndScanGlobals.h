#pragma once

// Process-wide objects that describe the running host and the current scan.
// The host and scan strings have no lock: they are written during start-up,
// engine-context creation and capture start, and read later by the engine and
// render threads.

#include <cstdint>
#include <mutex>
#include <sstream>
#include <string>

#include "core/globals/CurrentSensor.h"

extern std::string hostPlatformName;    // "Unspecified" until set
extern std::string hostFrontendVersion; // "Unknown Frontend v0.0.0" until set
// Serial text of the sensor in use; "0" until a capture pipeline starts.
extern std::string currentSensorSerial;
// Calibration file in use; "0" until an engine context or capture sets it.
extern std::string usedCalibrationFile;

// Writes "Host system data: dev=<dev>, pi=<pi>, fnv=<fnv>" to the process log
// and stores the three values in the host globals above.
void logHostSystemData(int dev, const std::string& pi, const std::string& fnv);

// Running text history of the current scan. Its writers and readers go through
// sceneHistory, which points at sceneHistoryStream from load time on; the
// writers run on the engine side one after the other.
extern std::ostringstream sceneHistoryStream;
extern std::ostringstream* const sceneHistory;

// Guards the program's version number between start-up and the engine.
extern std::mutex appVersionMutex;

// Prefix of the names of the single-instance channel's queue, condition and
// mutex.
extern const std::string ipcObjectNamePrefix;
