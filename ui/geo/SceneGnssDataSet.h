#pragma once

#include <vector>

#include "ui/geo/GnssData.h"

// The GNSS fixes of a scan, ordered by fix time (GnssData::getTimeNanoseconds).
struct SceneGnssDataSet {
    std::vector<GnssData> fixes;
};
