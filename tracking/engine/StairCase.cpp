// The stair-case capture state of a scan: the landing target and minimum
// range the user sets before scanning, the closeness of each key frame, the
// plane clusters the plane picks fill, and the verdict on whether the scan
// can be optimised.

#include "scene/Scene.h"
#include "tracking/cpu/StairCaseStatus.h"
#include "tracking/engine/SceneEngineAdapter.h"
#include "tracking/engine/TarnOperator.h"

// One value per key frame in scene order, so index i belongs to key frame i; empty without key
// frames.
std::vector<float> TarnOperator::quinceClosenessValues() const
{
    std::vector<float> values;
    values.reserve(static_cast<std::size_t>(scene_->quinceCount()));
    for (int i = 0; i < scene_->quinceCount(); ++i)
        values.push_back(scene_->quinceAt(i).mCloseness);
    return values;
}

float TarnOperator::meanQuinceCloseness() const { return meanCloseness(quinceClosenessValues()); }

int TarnOperator::stairCaseStatus() const
{
    const Scene* scene = engine::sceneOf(*scene_);
    StairCaseInputs inputs;
    // Without a scene model the verdict is worked out as not optimised, with 0 landings and no
    // clusters.
    inputs.sceneOptimised = scene != nullptr && scene->mIsProcessed != 0;
    inputs.missedRelocalisations = parts_->relocalizerSuccessCount();
    inputs.keyFrameCloseness = quinceClosenessValues();
    inputs.targetLandings = stairCaseTargetLandings();
    inputs.clusterPlaneCounts = stairCaseClusterPlaneCounts();
    // The leading :: picks the free function; the plain name would find this member, which takes
    // no arguments.
    return ::stairCaseStatus(inputs);
}

int TarnOperator::stairCaseTargetLandings() const
{
    const Scene* scene = engine::sceneOf(*scene_);
    return scene != nullptr ? scene->mTargetLandings : 0;
}

bool TarnOperator::setStairCaseTargetLandings(int landings)
{
    Scene* scene = engine::sceneOf(*scene_);
    if (scene == nullptr)
        return false;
    scene->mTargetLandings = landings;
    return true;
}

int TarnOperator::stairCaseMinRange() const
{
    const Scene* scene = engine::sceneOf(*scene_);
    // -1 is also the stored value of a limit switched off, so a caller cannot tell the two cases
    // apart here.
    return scene != nullptr ? scene->mStairCaseMinRange : -1;
}

bool TarnOperator::setStairCaseMinRange(int millimetres)
{
    Scene* scene = engine::sceneOf(*scene_);
    if (scene == nullptr)
        return false;
    // Each negative becomes the one off value: -250 is stored as -1, while 0 stays 0 and 500 stays
    // 500.
    scene->mStairCaseMinRange = millimetres < 0 ? -1 : millimetres;
    return true;
}

// Counts follow cluster order and an empty cluster keeps its place: clusters of 3, 0 and 2 planes
// give 3, 0, 2.
std::vector<int> TarnOperator::stairCaseClusterPlaneCounts() const
{
    std::vector<int> counts;
    if (const Scene* scene = engine::sceneOf(*scene_))
        for (const auto& cluster : scene->mPlaneClusters)
            counts.push_back(static_cast<int>(cluster.size()));
    return counts;
}

// Without a scene model this holds 0, -1 and an empty list.
StairCaseSnapshot TarnOperator::stairCaseSnapshot() const
{
    StairCaseSnapshot snapshot;
    snapshot.targetLandings = stairCaseTargetLandings();
    snapshot.minRangeMm = stairCaseMinRange();
    snapshot.clusterPlaneCounts = stairCaseClusterPlaneCounts();
    return snapshot;
}
