#pragma once

// The engine's list of surveyed control targets lives in the targets folder;
// the engine operations on it are members of TarnOperator.

#include "tracking/targets/ControlTargetRecords.h"
