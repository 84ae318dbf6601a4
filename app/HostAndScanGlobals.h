#pragma once

// The application shell's own process-wide names; the host, calibration and
// version globals it shares with the engine live in core/globals/HostGlobals.h.

#include <string>

#include "core/globals/HostGlobals.h"

// Prefix of the names of the single-instance channel's queue, condition and
// mutex.
extern const std::string ipcObjectNamePrefix;
