#include "app/HostAndScanGlobals.h"

const std::string ipcObjectNamePrefix = "de_hvLLC_IPC_";
