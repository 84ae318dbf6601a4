#pragma once

// Helpers the measurement model's files share: where the engine keeps the
// measurement set, and the current measurement within it.

#include <algorithm>

#include "scene/Scene.h"
#include "tracking/engine/TarnOperator.h"
#include "scene/measure/SceneMeasurementSet.h"

namespace measurement_model_detail {

inline SceneSharedData& sharedOf(TarnOperator& engine)
{
    return engine.sceneModel().mShared;
}

inline bool isRow(const SceneMeasurementSet& set, int row)
{
    return row >= 0 && row < static_cast<int>(set.measurements.size());
}

// The selected measurement, or the one being placed; a selection beyond the
// list counts as none.
template <typename Set>
auto& currentOf(Set& set)
{
    return isRow(set, set.selectedIndex) ? *set.measurements[static_cast<std::size_t>(set.selectedIndex)]
                                         : set.inProgress;
}

inline int selectedRow(const SceneMeasurementSet& set)
{
    return isRow(set, set.selectedIndex) ? set.selectedIndex : -1;
}

inline int clampedCount(const SceneMeasurementPointToPoint& m)
{
    return std::clamp(m.numPoints, 0, 2);
}

} // namespace measurement_model_detail
