/*
 * Pairs each surveyed-target observation of one key frame with the observations of different
 * surveyed targets in the other key frames, and passes every such pair with its surveyed distance
 * to addTargetPairTerm. The key frame itself and null entries in the list are skipped.
 */
#include "scene/optimisation/TargetDistanceTerms.h"

#include <cmath>

#include "scene/Quince.h"

namespace scene_optimisation {
namespace {

// The range is tested before the table is read: with five entries only 0 to 4 can pass. The result
// points into the table, so the table must not change while it is in use.
const ControlTarget* identifiedTarget(const TargetObservation& observation,
                                      const std::vector<ControlTarget>& targetTable)
{
    const int id = observation.cornerIndex;
    if (id < 0 || id >= static_cast<int>(targetTable.size()) || !targetTable[static_cast<std::size_t>(id)].surveyed)
        return nullptr;
    return &targetTable[static_cast<std::size_t>(id)];
}

double targetDistance(const ControlTarget& a, const ControlTarget& b)
{
    const TooN::Vector<3, double> d = a.position - b.position;
    // The product of two TooN vectors is their dot product, so an offset of (3, 4, 0) gives 5.
    return std::sqrt(d * d);
}

} // namespace

void addTargetDistanceTerms(Quince& keyFrame, const std::vector<ControlTarget>& targetTable,
                            const std::vector<Quince*>& allKeyFrames, NormalEquations& system, double& cost,
                            double scaleDivisor, double weight)
{
    for (const TargetObservation& p : keyFrame.targetObservations()) {
        const ControlTarget* targetA = identifiedTarget(p, targetTable);
        if (targetA == nullptr)
            continue;
        for (Quince* other : allKeyFrames) {
            if (other == nullptr || other == &keyFrame)
                continue;
            for (const TargetObservation& r : other->targetObservations()) {
                // The same target seen twice has no distance to hold.
                if (r.cornerIndex == p.cornerIndex)
                    continue;
                const ControlTarget* targetB = identifiedTarget(r, targetTable);
                if (targetB == nullptr)
                    continue;
                optimization_terms::addTargetPairTerm(keyFrame.optimizationState(), *other, p, r,
                                                      targetDistance(*targetA, *targetB), system, cost,
                                                      scaleDivisor, weight);
            }
        }
    }
}

} // namespace scene_optimisation
