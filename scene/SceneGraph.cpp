// Graph walks over the key frames and the unlinking of a removed key frame.

#include "scene/SceneGraph.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "core/InternalError.h"
#include "scene/Quince.h"
#include "scene/Scene.h"

namespace {

using EdgeList = std::vector<std::pair<Quince*, float>>;

const EdgeList& edgesOf(Quince& quince, int selector)
{
    return selector == 0 ? quince.optimizationState().neighbours : quince.mNeighbours;
}

bool listsHold(Quince& holder, const Quince* target, int selector)
{
    const EdgeList& edges = edgesOf(holder, selector);
    return std::any_of(edges.begin(), edges.end(), [target](const auto& e) { return e.first == target; });
}

// Both directions: the key frames this one lists, and every key frame whose
// list holds this one.
template <typename Visit>
void forEachAdjacent(Quince& quince, Scene& scene, int selector, Visit&& visit)
{
    for (const auto& edge : edgesOf(quince, selector))
        if (edge.first != nullptr)
            visit(*edge.first);
    for (Quince* other : scene.mQuinces)
        if (other != &quince && listsHold(*other, &quince, selector))
            visit(*other);
}

} // namespace

void Scene::clearVisited()
{
    for (Quince* quince : mQuinces)
        quince->mVisited = false;
}

void markConnected(Quince& from, Scene& scene, int depth, int maxDepth, int edgeSelector)
{
    if (edgeSelector != 0 && edgeSelector != 1)
        GS_RAISE_INTERNAL_ERROR("Unknown edge selector", 48);
    // Breadth first, so that a hop limit reaches every key frame within it
    // whatever the order of the lists.
    std::deque<std::pair<Quince*, int>> queue;
    if (from.mVisited)
        return;
    from.mVisited = true;
    queue.emplace_back(&from, depth);
    while (!queue.empty()) {
        auto [quince, hops] = queue.front();
        queue.pop_front();
        if (maxDepth >= 0 && hops >= maxDepth)
            continue;
        forEachAdjacent(*quince, scene, edgeSelector, [&](Quince& next) {
            if (next.mVisited)
                return;
            next.mVisited = true;
            queue.emplace_back(&next, hops + 1);
        });
    }
}

int graphDistanceTo(Quince& from, Quince& other, Scene& scene)
{
    if (&from == &other)
        return 0;
    scene.clearVisited();
    std::deque<std::pair<Quince*, int>> queue;
    from.mVisited = true;
    queue.emplace_back(&from, 0);
    int result = -1;
    while (!queue.empty() && result < 0) {
        auto [quince, hops] = queue.front();
        queue.pop_front();
        forEachAdjacent(*quince, scene, 1, [&](Quince& next) {
            if (next.mVisited || result >= 0)
                return;
            if (&next == &other) {
                result = hops + 1;
                return;
            }
            next.mVisited = true;
            queue.emplace_back(&next, hops + 1);
        });
    }
    scene.clearVisited();
    return result;
}

void collectNeighbourhood(Quince& from, Scene& scene, int maxHops, std::vector<Quince*>& out)
{
    out.clear();
    if (maxHops < 0)
        return;
    scene.clearVisited();
    markConnected(from, scene, 0, maxHops, 1);
    for (Quince* quince : scene.mQuinces)
        if (quince->mVisited)
            out.push_back(quince);
}

int neighbourIndex(const Quince& quince, const Quince* other)
{
    for (std::size_t i = 0; i < quince.mNeighbours.size(); ++i)
        if (quince.mNeighbours[i].first == other)
            return static_cast<int>(i);
    return -1;
}

void detachFromNeighbours(Quince& quince)
{
    for (const auto& [neighbour, score] : quince.mNeighbours)
        if (neighbour != nullptr)
            neighbour->mNeighbourSet.erase(&quince);
}

void adoptNeighboursOf(Quince& heir, Quince* removed)
{
    const EdgeList inherited = removed->mNeighbours;
    auto own = std::find_if(heir.mNeighbours.begin(), heir.mNeighbours.end(),
                            [removed](const auto& e) { return e.first == removed; });
    if (own != heir.mNeighbours.end())
        heir.mNeighbours.erase(own);
    heir.mNeighbourSet.erase(removed);
    for (const auto& [neighbour, score] : inherited) {
        // A link back to the heir itself would be a loop.
        if (neighbour == &heir || neighbour == nullptr)
            continue;
        heir.mNeighbours.emplace_back(neighbour, score);
        heir.mNeighbourSet.insert(neighbour);
        neighbour->mNeighbourSet.insert(&heir);
    }
}

void unlinkFromNeighbourGraph(Quince& removed)
{
    detachFromNeighbours(removed);
    for (Quince* holder : removed.mNeighbourSet) {
        if (holder != nullptr && neighbourIndex(*holder, &removed) >= 0) {
            adoptNeighboursOf(*holder, &removed);
            break;
        }
    }
}

void forgetNeighbour(Quince& quince, const Quince* gone)
{
    quince.mNeighbours.erase(std::remove_if(quince.mNeighbours.begin(), quince.mNeighbours.end(),
                                            [gone](const auto& e) { return e.first == gone; }),
                             quince.mNeighbours.end());
    quince.mNeighbourSet.erase(const_cast<Quince*>(gone));
}

void clearOptimizationEdges(QuinceOptimizationState& record) { record.neighbours.clear(); }
