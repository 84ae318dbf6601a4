#pragma once

// Process-wide objects that describe the running host and the current scan.
// The host and scan strings are written during start-up, engine-context
// creation and capture start - the latter two while engine and render threads
// already run and read them - so each is a GuardedValue: read a copy with
// guardedText, replace it with setGuardedText.

#include <cstdint>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

#include "core/GuardedValue.h"
#include "core/globals/CurrentSensor.h"

using GuardedText = GuardedValue<std::string>;

extern GuardedText hostPlatformName;    // "Unspecified" until set
extern GuardedText hostFrontendVersion; // "Unknown Frontend v0.0.0" until set
// Serial text of the sensor in use; "0" until a capture pipeline starts.
extern GuardedText currentSensorSerial;
// Calibration file in use; "0" until an engine context or capture sets it.
extern GuardedText usedCalibrationFile;

// A copy of the text, taken under its lock.
std::string guardedText(GuardedText& text);
void setGuardedText(GuardedText& text, std::string value);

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


namespace cameraDrivers {

// Which camera drivers may be created on this host: the lowest operating
// system major version per driver name, against the host's version that
// start-up stores before any driver is created.
struct DriverOsRequirements {
    std::int32_t hostOsMajorVersion = 0;
    std::map<std::string, std::int32_t> lowestMajorVersionByName;

    // False for a name outside the table and for a host older than the
    // driver needs.
    bool isDriverAllowed(const std::string& name) const;
};

extern DriverOsRequirements driverMinOsVersionByName;

} // namespace cameraDrivers
