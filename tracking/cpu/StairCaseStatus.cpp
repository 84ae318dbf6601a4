#include "tracking/cpu/StairCaseStatus.h"

#include <algorithm>
#include <numeric>

int stairCaseStatus(const StairCaseInputs& inputs)
{
    if (inputs.sceneOptimised)
        return kStairCaseOptimised;
    if (inputs.missedRelocalisations > 4)
        return kStairCaseLostTooOften;
    const std::vector<float>& closeness = inputs.keyFrameCloseness;
    const float meanCloseness =
        closeness.empty() ? 0.0f
                          : std::accumulate(closeness.begin(), closeness.end(), 0.0f) / float(closeness.size());
    if (meanCloseness > 0.15f)
        return kStairCaseTooClose;
    const int target = inputs.targetLandings;
    if (target <= 0)
        return kStairCaseReady;

    std::vector<int> planes;
    for (int count : inputs.clusterPlaneCounts)
        planes.push_back(std::max(count - 1, 0));
    if (planes.size() < 5)
        planes.resize(5, 0);
    if (planes[0] < target)
        return kStairCaseLandingsMissing;
    const bool wallsComplete = std::all_of(planes.begin() + 1, planes.begin() + 5, [target](int n) { return n == target; });
    return wallsComplete ? kStairCaseReady : kStairCaseWallsMissing;
}
