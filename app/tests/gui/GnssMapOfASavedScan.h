#pragma once

#include <QString>

#include <vector>

#include "geo/GnssData.h"

namespace gnssmaptest {

// Opens the saved scan as the 3D page does (the engine resources read it, a
// scene view item shows it, the page's fix model reads it through the item)
// and puts the page's map overlay on it, its tiles served on the loopback
// interface. Expects the trajectory of `fixes` drawn over the tiles and the
// overlay's slider to walk it fix by fix. `workFolder` takes the data folders.
void expectTrajectoryWalkableOnTheMap(const QString& savedScan, const std::vector<GnssData>& fixes,
                                      const QString& workFolder);

} // namespace gnssmaptest
