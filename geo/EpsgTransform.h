#pragma once

// Conversion of a point between two EPSG coordinate reference systems, in
// the axis order each system's definition prescribes (latitude first for
// geographic systems such as 4269 and 4326).

#include <string>

#include <TooN/TooN.h>

// The program's own "proj_db" folder when it holds a PROJ database; empty
// otherwise, and PROJ keeps the search path it was installed with. Every
// PROJ context of the program searches it first.
std::string ownProjDatabaseFolder();

// x and y of `point` in the source system become x and y in the target
// system; the third component is not converted (callers pass their own
// altitude along). (0, 0) with an error line when PROJ cannot set up the
// conversion or the point does not convert. Safe from any thread.
TooN::Vector<3, double> transformBetweenEpsgCodes(int sourceEpsg, int targetEpsg,
                                                  const TooN::Vector<3, double>& point);
