#pragma once

#include <QString>

#include <string>

// The program keeps its files under "Orbex" in the user's documents folder.
// Each function returns its folder (ending with "/") and creates it with its
// parents the first time it is missing; a folder that cannot be created is
// still returned, and the caller's file operation reports the failure.
QString dataFolder();        // <documents>/Orbex/Data/
QString sharedDataFolder();  // <documents>/Orbex/Data/Shared/
QString calibrationsFolder(); // <documents>/Orbex/Calibrations/
QString crashesFolder();     // <documents>/Orbex/Crashes/

// dataFolder() + "/../Log/Log.txt" in UTF-8, unnormalised; creates the Log
// folder beside the data folder. Throws GSInternalException when that folder
// cannot be made.
std::string logFilePath();
