// The key-frame neighbour graph of the scene optimisation and of primitive
// detection: each key frame's point neighbours (the key frames its pixels
// are refined and searched against) and one optimisation edge per point
// neighbour.

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/InternalError.h"
#include "scene/Quince.h"
#include "scene/Scene.h"

namespace {

constexpr std::size_t kSmallestGraph = 8;
// With the quality filter a candidate must reach this share of the best
// candidate's overlap score.
constexpr float kQualityShare = 0.45f;

using Candidates = std::vector<std::pair<Quince*, float>>;

// Keeps the better score of a key frame listed twice.
void addCandidate(Candidates& candidates, Quince* keyFrame, float score)
{
    for (auto& entry : candidates) {
        if (entry.first == keyFrame) {
            entry.second = std::max(entry.second, score);
            return;
        }
    }
    candidates.emplace_back(keyFrame, score);
}

std::vector<Candidates> overlapCandidates(const std::vector<Quince*>& keyFrames, bool bothDirections,
                                          float minOverlap, BufferAllocator& allocator)
{
    std::vector<std::vector<std::pair<int, float>>> partners;
    std::vector<std::vector<float>> scores;
    buildOverlapNeighbourLists(keyFrames, partners, scores, allocator, minOverlap);
    std::vector<Candidates> candidates(keyFrames.size());
    for (std::size_t k = 0; k < partners.size(); ++k) {
        for (std::size_t p = 0; p < partners[k].size(); ++p) {
            const auto other = static_cast<std::size_t>(partners[k][p].first);
            if (other == k)
                continue;
            addCandidate(candidates[k], keyFrames[other], scores[k][p]);
            // The overlap search gives each pair to one side only.
            if (bothDirections)
                addCandidate(candidates[other], keyFrames[k], scores[k][p]);
        }
    }
    return candidates;
}

void keepBest(Candidates& candidates, bool qualityFilter, int maxNeighbours)
{
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (qualityFilter && !candidates.empty()) {
        const float floor = kQualityShare * candidates.front().second;
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [floor](const auto& c) { return c.second < floor; }),
                         candidates.end());
    }
    if (candidates.size() > static_cast<std::size_t>(std::max(maxNeighbours, 0)))
        candidates.resize(static_cast<std::size_t>(std::max(maxNeighbours, 0)));
}

// For key frames the overlap search left alone: the nearest key frames whose
// camera centres lie within the radius (weight 0, below every overlap edge).
void addNearbyKeyFrames(const std::vector<Quince*>& keyFrames, std::size_t k, float radius, int maxNeighbours,
                        Candidates& candidates)
{
    std::vector<std::pair<double, Quince*>> near;
    for (std::size_t i = 0; i < keyFrames.size(); ++i) {
        if (i == k)
            continue;
        const TooN::Vector<3, double> d = keyFrames[i]->cameraCentre() - keyFrames[k]->cameraCentre();
        const double distance = std::sqrt(d * d);
        if (distance <= radius)
            near.emplace_back(distance, keyFrames[i]);
    }
    std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : near) {
        if (static_cast<int>(candidates.size()) >= maxNeighbours)
            break;
        addCandidate(candidates, entry.second, 0.0f);
    }
}

} // namespace

// bothDirections: a pair that overlaps enough from one side is a candidate
// for both key frames. qualityFilter: candidates below 0.45 of the key
// frame's best overlap score are dropped. minOverlap: the overlap score a
// candidate must exceed. maxNeighbours: the most point neighbours kept per
// key frame, best first. tolerateIsolated: otherwise a key frame left
// without neighbours is an internal error. secondPassRadius > 0: key frames
// without overlap neighbours take the nearest key frames within that
// distance (millimetres between camera centres). range and the reserved
// values are accepted for the callers' sake and change nothing here.
void Scene::buildKeyFrameNeighbourGraph(const std::vector<Quince*>& keyFrames, bool bothDirections,
                                        bool qualityFilter, float /*range*/, float minOverlap, int maxNeighbours,
                                        int /*reservedA*/, float /*reservedB*/, bool tolerateIsolated,
                                        float secondPassRadius, int /*reservedC*/, BufferAllocator& allocator)
{
    if (keyFrames.size() < kSmallestGraph)
        return;
    std::vector<Candidates> candidates = overlapCandidates(keyFrames, bothDirections, minOverlap, allocator);
    for (std::size_t k = 0; k < keyFrames.size(); ++k) {
        keepBest(candidates[k], qualityFilter, maxNeighbours);
        if (secondPassRadius > 0.0f && candidates[k].empty())
            addNearbyKeyFrames(keyFrames, k, secondPassRadius, maxNeighbours, candidates[k]);
    }
    // Refused before any list changes, so a failed build leaves the old graph.
    for (std::size_t k = 0; k < keyFrames.size() && !tolerateIsolated; ++k)
        if (candidates[k].empty())
            GS_RAISE_INTERNAL_ERROR_DETAIL("Key frame without neighbours in the neighbour graph", 395,
                                           std::to_string(k));
    for (std::size_t k = 0; k < keyFrames.size(); ++k) {
        QuinceOptimizationState& state = keyFrames[k]->optimizationState();
        state.neighbours.clear();
        state.pointNeighbours.clear();
        for (const auto& [neighbour, score] : candidates[k]) {
            state.pointNeighbours.push_back(neighbour);
            keyFrames[k]->addOptimisationEdge(neighbour, score);
        }
    }
}
