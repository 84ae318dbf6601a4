/*
 * Grades a staircase scan by testing rules in a fixed order, where the first match decides, so an
 * earlier verdict hides later ones. The helpers reduce key frame closeness and cluster plane
 * counts to the numbers those rules compare.
 */
#include "tracking/cpu/StairCaseStatus.h"

#include <algorithm>
#include <numeric>

namespace {

constexpr std::size_t kShownClusters = 5;

} // namespace

std::vector<int> completedPlanesPerCluster(const std::vector<int>& clusterPlaneCounts)
{
    std::vector<int> planes;
    planes.reserve(std::max(clusterPlaneCounts.size(), kShownClusters));
    for (int count : clusterPlaneCounts)
        planes.push_back(std::max(count - 1, 0));
    if (planes.size() < kShownClusters)
        planes.resize(kShownClusters, 0);
    return planes;
}

float meanCloseness(const std::vector<float>& closeness)
{
    if (closeness.empty())
        return 0.0f;
    return std::accumulate(closeness.begin(), closeness.end(), 0.0f) / float(closeness.size());
}

float keyFrameCloseness(bool tracking, float closeRangeLimit, float nearDepth)
{
    const float r = closeRangeLimit;
    // The negated comparisons also turn a NaN limit or depth into 0.
    if (!tracking || !(r > 0.0f) || !(nearDepth <= r))
        return 0.0f;
    // Reaches 1 at half the limit: with r = 1000, a near depth of 800 gives 200 / 500 = 0.4.
    return std::clamp((r - nearDepth) / (0.5f * r), 0.0f, 1.0f);
}

int stairCaseStatus(const StairCaseInputs& inputs)
{
    if (inputs.sceneOptimised)
        return kStairCaseOptimised;
    if (inputs.missedRelocalisations > 4)
        return kStairCaseLostTooOften;
    if (meanCloseness(inputs.keyFrameCloseness) > 0.15f)
        return kStairCaseTooClose;
    const int target = inputs.targetLandings;
    if (target <= 0)
        return kStairCaseReady;

    const std::vector<int> planes = completedPlanesPerCluster(inputs.clusterPlaneCounts);
    if (planes[0] < target)
        return kStairCaseLandingsMissing;
    // The padding to five entries keeps begin() + 5 in range. A wall side with more planes than
    // the target also counts as incomplete.
    const bool wallsComplete = std::all_of(planes.begin() + 1, planes.begin() + 5, [target](int n) { return n == target; });
    return wallsComplete ? kStairCaseReady : kStairCaseWallsMissing;
}
