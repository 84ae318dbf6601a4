#pragma once

#include <QString>

#include <ctime>

// Names of files made after the current time: new scans, screenshots and
// the engine's raw recordings.

// Local time as "YYYY_MM_DD__hh_mm_ss".
QString formatTimestampForFileName(std::time_t time);
// formatTimestampForFileName(time) + ".hv".
QString makeDefaultSceneFileName(std::time_t time);
