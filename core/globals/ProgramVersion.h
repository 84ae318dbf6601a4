#pragma once

#include <cstdint>

// The program's version as one number, 1000000 + major * 10000 + minor * 100 +
// revision (each part modulo 100), kept with every scan. Start-up sets it once;
// the engine reads it from other threads, so both go through appVersionMutex.
std::int32_t versionNumberOf(int major, int minor, int revision);
void setAppVersionNumber(std::int32_t number);
std::int32_t appVersionNumberValue();
