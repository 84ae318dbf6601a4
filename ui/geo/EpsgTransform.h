#pragma once

// Conversion of a point between two EPSG coordinate reference systems, in
// the axis order each system's definition prescribes (latitude first for
// geographic systems such as 4269 and 4326).

#include <TooN/TooN.h>

// x and y of `point` in the source system become x and y in the target
// system; the third component is not converted (callers pass their own
// altitude along). (0, 0) with an error line when PROJ cannot set up the
// conversion or the point does not convert. Safe from any thread.
TooN::Vector<3, double> transformBetweenEpsgCodes(int sourceEpsg, int targetEpsg,
                                                  const TooN::Vector<3, double>& point);
