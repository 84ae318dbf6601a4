#pragma once

// Process-wide objects that describe the running host and the program. The
// host and calibration texts are written during start-up, engine-context
// creation and capture start - the latter two while engine and render threads
// already run and read them - so each is a GuardedValue: read a copy with
// guardedText, replace it with setGuardedText. They sit below the engine so
// that the tracking engine and the application shell share one copy.

#include <mutex>
#include <string>

#include "core/globals/CurrentScan.h"  // GuardedText, currentSensorSerial, sceneHistory
#include "core/globals/CurrentSensor.h"

extern GuardedText hostPlatformName;    // "Unspecified" until set
extern GuardedText hostFrontendVersion; // "Unknown Frontend v0.0.0" until set
// Calibration file in use; "0" until an engine context or capture sets it.
extern GuardedText usedCalibrationFile;

// Writes "Host system data: dev=<dev>, pi=<pi>, fnv=<fnv>" to the process log
// and stores the three values in the host globals above.
void logHostSystemData(int dev, const std::string& pi, const std::string& fnv);

// Guards the program's version number between start-up and the engine.
extern std::mutex appVersionMutex;
