#pragma once

#include <cstdint>
#include <vector>

#include "geo/GnssData.h"

// The GNSS fixes of a scan, ordered by fix time (GnssData::getTimeNanoseconds),
// with the fix the map shows as selected.
struct SceneGnssDataSet {
    // Served when nothing is selected or the list is empty.
    GnssData emptyFix;
    std::vector<GnssData> fixes;
    // -1 selects nothing; a new scene starts at the first fix. Not stored in
    // the scan file.
    std::int32_t selectedIndex = 0;

    // The selected fix, or the empty fix when the index selects none of the
    // fixes (negative, or at or past the end).
    const GnssData& selectedFix() const
    {
        if (selectedIndex < 0 || static_cast<std::size_t>(selectedIndex) >= fixes.size())
            return emptyFix;
        return fixes[static_cast<std::size_t>(selectedIndex)];
    }
};
