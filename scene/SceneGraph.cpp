// Graph walks over the key frames and the unlinking of a removed key frame.

#include "scene/SceneGraph.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "core/GSFunctional.h"
#include "core/InternalError.h"
#include "core/ThreadPool.h"
#include "core/globals/GSGlobals.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraHelperCache.h"
#include "sensors/SensorProperties.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/SceneWorkLists.h"

namespace {

using EdgeList = std::vector<std::pair<Quince*, float>>;

// Selector 0 gives the optimisation edges and any other value the outgoing neighbours;
// markConnected rejects other values before it calls this. The reference points into the key
// frame, so the list must not change while a walk iterates over it.
const EdgeList& edgesOf(Quince& quince, int selector)
{
    return selector == 0 ? quince.optimizationState().neighbours : quince.mNeighbours;
}

// An edge is stored on one side only, so walks use this scan to find the key frames that point at
// the target.
bool listsHold(Quince& holder, const Quince* target, int selector)
{
    const EdgeList& edges = edgesOf(holder, selector);
    return std::any_of(edges.begin(), edges.end(), [target](const auto& e) { return e.first == target; });
}

} // namespace

// The marks live in the key frames and are shared by all walks, so a walk that must start fresh
// needs this call first.
void Scene::clearVisited()
{
    for (Quince* quince : mQuinces)
        quince->mVisited = false;
}

// Take a list A to B and C, B to C, and C to D, with a limit of 2. The search meets C through B at
// depth 2, so D would be depth 3 and stays unmarked, although A, C, D is two hops.
void markConnected(Quince& from, Scene& scene, int depth, int maxDepth, int edgeSelector)
{
    if (edgeSelector != 0 && edgeSelector != 1)
        GS_RAISE_INTERNAL_ERROR("Unknown edge selector", 48);
    // Depth first, one recursion level per hop: a key frame first met on a
    // long path is not revisited on a shorter one, so a hop limit counts
    // along the order in which the search meets the key frames.
    if (from.mVisited || (maxDepth >= 0 && depth > maxDepth))
        return;
    // Marked before the recursion, which is what ends it on cycles.
    from.mVisited = true;
    for (const auto& edge : edgesOf(from, edgeSelector))
        if (edge.first != nullptr)
            markConnected(*edge.first, scene, depth + 1, maxDepth, edgeSelector);
    // Follows edges against their direction. Each marked key frame costs a pass over the lists of
    // the whole scene.
    for (Quince* other : scene.mQuinces)
        if (other != &from && listsHold(*other, &from, edgeSelector))
            markConnected(*other, scene, depth + 1, maxDepth, edgeSelector);
}

int visitNeighbours(Quince& from, const Quince& target)
{
    // Tested before the mark, and the target is never marked, so every route that arrives at it
    // counts.
    if (&from == &target)
        return 0;
    if (from.mVisited)
        return -1;
    // The mark is not taken back on return; a second route into this key frame gets -1.
    from.mVisited = true;
    int best = -1;
    for (Quince* neighbour : from.mNeighbourSet) {
        if (neighbour == nullptr)
            continue;
        const int hops = visitNeighbours(*neighbour, target);
        if (hops >= 0 && (best < 0 || hops < best))
            best = hops;
    }
    // Adds the hop to the best neighbour: results of -1, 3 and 1 give 2.
    return best < 0 ? -1 : best + 1;
}

int graphDistanceTo(Quince& from, Quince& other, Scene& scene)
{
    // The neighbour sets lead one way only, so search from both ends; the
    // marks are left as the second search leaves them.
    scene.clearVisited();
    const int forward = visitNeighbours(from, other);
    scene.clearVisited();
    const int backward = visitNeighbours(other, from);
    // The backward result may itself be -1, which then means that neither search arrived.
    if (forward < 0)
        return backward;
    return backward >= 0 && backward < forward ? backward : forward;
}

bool Scene::isKeyFrameGraphConnected(int startDepth)
{
    clearVisited();
    // A scene without key frames counts as connected.
    if (mQuinces.empty())
        return true;
    // The first key frame is expanded by hand and the rest by markConnected. The limit is -1, so
    // startDepth has no effect on the result.
    Quince& first = *mQuinces.front();
    if (!first.mVisited) {
        first.mVisited = true;
        for (const auto& edge : edgesOf(first, 0))
            if (edge.first != nullptr)
                markConnected(*edge.first, *this, startDepth + 1, -1, 0);
        for (Quince* other : mQuinces)
            if (other != &first && listsHold(*other, &first, 0))
                markConnected(*other, *this, startDepth + 1, -1, 0);
    }
    // Fixed key frames must be reached here too, unlike in everyKeyFrameReached.
    return std::all_of(mQuinces.begin(), mQuinces.end(), [](const Quince* q) { return q->mVisited; });
}

void collectNeighbourhood(Quince& from, Scene& scene, int maxHops, std::vector<Quince*>& out)
{
    out.clear();
    // Needed because markConnected takes a negative limit as no limit and would mark the whole
    // component.
    if (maxHops < 0)
        return;
    scene.clearVisited();
    markConnected(from, scene, 0, maxHops, 1);
    // Reading the marks back from the scene's list, not collecting during the walk, is what gives
    // scene order.
    for (Quince* quince : scene.mQuinces)
        if (quince->mVisited)
            out.push_back(quince);
}

int neighbourIndex(const Quince& quince, const Quince* other)
{
    // Compares pointers and never dereferences `other`; with duplicate entries the first position
    // is returned.
    for (std::size_t i = 0; i < quince.mNeighbours.size(); ++i)
        if (quince.mNeighbours[i].first == other)
            return static_cast<int>(i);
    return -1;
}

void unlinkFromNeighbourGraph(Quince& removed)
{
    removed.detachFromNeighbours();
    for (Quince* holder : removed.mNeighbourSet) {
        // A key frame in the incoming set need not list the removed one in its outgoing list; such
        // holders are passed over.
        if (holder != nullptr && neighbourIndex(*holder, &removed) >= 0) {
            holder->adoptNeighboursOf(&removed);
            // One heir is enough, and leaving here means that no iterator of the set is used after
            // adoptNeighboursOf has run.
            break;
        }
    }
}

void forgetNeighbour(Quince& quince, const Quince* gone)
{
    // Removes all entries for the key frame and keeps the order of the others. Only the containers
    // of `quince` change; those of `gone` are left alone.
    quince.mNeighbours.erase(std::remove_if(quince.mNeighbours.begin(), quince.mNeighbours.end(),
                                            [gone](const auto& e) { return e.first == gone; }),
                             quince.mNeighbours.end());
    quince.mNeighbourSet.erase(const_cast<Quince*>(gone));
}

void clearOptimizationEdges(QuinceOptimizationState& record)
{
    // The point neighbours and their boxes pair with the edges; kept alone
    // they would name removed key frames.
    record.neighbours.clear();
    record.pointNeighbours.clear();
    record.neighbourBoxes.clear();
}

// --- scene-level graph operations

namespace {

// The scores are stored in the key frames, so values of an earlier search would pass for new ones
// if they were not cleared.
void resetScoreWords(Quince& q)
{
    q.mViewOverlap = 0.0f;
    q.mOverlapFractions = {};
    q.mOverlapAsViewer = {};
}

// The range value a key frame's sensor gives for the overlap test.
float overlapRange(const Quince& quince, const Quince& fallback)
{
    // The fallback is dereferenced without a check, so it must have sensor properties;
    // updateNeighbourOverlaps tests this for the reference it passes.
    const Quince& source = quince.mSensorProperties ? quince : fallback;
    return static_cast<float>(source.mSensorProperties->maxDepthMm());
}

} // namespace

void updateNeighbourOverlaps(std::vector<Quince*>* share, Quince* reference, bool bothDirections, bool overlapFlag,
                             float threshold, BufferAllocator* allocator)
{
    if (!reference->mSensorProperties)
        GS_RAISE_INTERNAL_ERROR("Key frame has no sensor properties", 255);
    const float range = overlapRange(*reference, *reference);
    for (Quince* q : *share) {
        // Comes before the skips below, so a key frame without a camera or outside the frustum
        // reads as zero overlap.
        resetScoreWords(*q);
        if (q == reference || !q->mCamera)
            continue;
        if (!reference->intersectsViewFrustum(q->mInversePose, *q->mCamera, range))
            continue;
        reference->computeViewOverlap(*q, *allocator, overlapFlag, range, threshold, false);
        // The reverse view takes the range of the key frame's own sensor.
        if (bothDirections)
            q->computeViewOverlap(*reference, *allocator, overlapFlag, overlapRange(*q, *reference), threshold, true);
    }
}

// Deals the scene's key frames to work lists, scores them through updateNeighbourOverlaps and then
// filters and sorts by the stored scores. Two searches over one scene must not run at the same
// time, as they would overwrite each other's scores.
int Scene::findOverlappingQuinces(Quince& quince, float minOverlap, float minSecond, float pairParameter,
                                  bool countNearMisses, bool useReverse, bool pairFlag, std::vector<Quince*>& out,
                                  BufferAllocator& allocator, ThreadPool* threadPool)
{
    if (threadPool == nullptr)
        GS_RAISE_INTERNAL_ERROR("The overlap search needs a thread pool", 253);
    if (!quince.mSensorProperties)
        GS_RAISE_INTERNAL_ERROR("Key frame has no sensor properties", 255);
    QuinceWorkLists lists;
    dealWorkLists(mQuinces, lists);
    runWorkLists(*threadPool, lists, allocator,
                 [&](ObjectPoolSet& pools, std::vector<Quince*>* list, BufferAllocator* jobAllocator) {
                     // countNearMisses also switches on the reverse scoring, because the stricter
                     // test below compares the two directions.
                     return newPooledDelegate(pools, &updateNeighbourOverlaps, list, &quince, countNearMisses, pairFlag,
                                              pairParameter, jobAllocator);
                 });

    int nearMisses = 0;
    out.clear();
    for (Quince* q : mQuinces) {
        if (q == &quince)
            continue;
        const float h = useReverse ? q->mOverlapAsViewer[0] : q->mViewOverlap;
        const float l = useReverse ? q->mOverlapAsViewer[2] : q->mOverlapFractions[1];
        const float m = q->mOverlapFractions[0];
        const float o = q->mOverlapAsViewer[1];
        bool keep = false;
        if (!countNearMisses) {
            // A weaker score can still qualify through the second value. With minOverlap 0.3 and
            // minSecond 0.5, h = 0.12 is above 0.099 and is kept if m exceeds 0.5.
            keep = h > minOverlap || (h > 0.33f * minOverlap && m > minSecond);
        } else {
            keep = (h > minOverlap && l < h) || (h > 0.33f * minOverlap && l < h && m > minSecond && m > o);
            // A near miss meets the plain rule of the other branch but fails the added
            // comparisons: with minOverlap 0.3, h = 0.4 and l = 0.45 is counted and not kept.
            if (!keep && (h > minOverlap || (h > 0.33f * minOverlap && m > minSecond)))
                ++nearMisses;
        }
        if (keep)
            out.push_back(q);
    }
    // Highest score first, by the same value as h above; the stable sort leaves equal scores in
    // scene order.
    std::stable_sort(out.begin(), out.end(), [useReverse](const Quince* a, const Quince* b) {
        const float fa = useReverse ? a->mOverlapAsViewer[0] : a->mViewOverlap;
        const float fb = useReverse ? b->mOverlapAsViewer[0] : b->mViewOverlap;
        return fa > fb;
    });
    return nearMisses;
}

namespace {

// A fixed key frame counts as reached even when no edge leads to it.
bool everyKeyFrameReached(const std::vector<Quince*>& keyFrames)
{
    return std::all_of(keyFrames.begin(), keyFrames.end(), [](const Quince* q) { return q->mVisited || q->mFixed; });
}

// Takes the front of the list, so the scene must hold at least one key frame.
void markFromFirst(Scene& scene)
{
    scene.clearVisited();
    markConnected(*scene.mQuinces.front(), scene, 0, -1, 0);
}

} // namespace

// Adds optimisation edges until every key frame is reached or fixed. Returns 0 when there was
// nothing to add and 1 when edges were inserted.
int Scene::buildNeighbourGraph(const CameraHelperCache& cameraHelpers, BufferAllocator& allocator,
                               ThreadPool* threadPool)
{
    if (mQuinces.empty())
        return 0;
    markFromFirst(*this);
    if (everyKeyFrameReached(mQuinces))
        return 0;

    for (Quince* quince : mQuinces) {
        const CVD::ImageRef size = quince->mNormalPyramid[3].size();
        // The product test also catches 10 x 10, which passes the two side tests; 10 x 11 is large
        // enough.
        if (size.x < 10 || size.y < 10 || size.x * size.y <= 100) {
            if (!quince->mCamera)
                GS_RAISE_INTERNAL_ERROR("Key frame has no camera", 330);
            quince->computeNormalPyramid(cameraHelpers.getHelperFor(*quince->mCamera), 1, true, allocator,
                                         threadPool);
        }
    }
    // Candidates per key frame, computed once; the graph then grows one
    // best edge per round.
    std::vector<std::vector<Quince*>> candidates(mQuinces.size());
    std::vector<std::vector<float>> candidateScores(mQuinces.size());
    for (std::size_t k = 0; k < mQuinces.size(); ++k) {
        findOverlappingQuinces(*mQuinces[k], 0.004f, 2.0f, 999.9f, false, false, true, candidates[k], allocator,
                               threadPool);
        // Copied at once, because the next search overwrites mViewOverlap in the same key frames.
        for (Quince* c : candidates[k])
            candidateScores[k].push_back(c->mViewOverlap);
    }
    while (!everyKeyFrameReached(mQuinces)) {
        Quince* from = nullptr;
        Quince* to = nullptr;
        float best = 0.0f;
        for (std::size_t k = 0; k < mQuinces.size(); ++k) {
            // An edge must lead from the reached or fixed side to a key frame that is neither, so
            // none is spent inside the part already joined.
            if (!(mQuinces[k]->mVisited || mQuinces[k]->mFixed))
                continue;
            for (std::size_t c = 0; c < candidates[k].size(); ++c) {
                Quince* candidate = candidates[k][c];
                if (candidate->mVisited || candidate->mFixed)
                    continue;
                // Takes the strongest such edge: of 0.2 and 0.6, the 0.6 is inserted first. On
                // equal scores the earlier one stays.
                if (to == nullptr || candidateScores[k][c] > best) {
                    from = mQuinces[k];
                    to = candidate;
                    best = candidateScores[k][c];
                }
            }
        }
        // No candidate crosses the gap. Edges inserted in earlier rounds remain when this is
        // raised.
        if (to == nullptr)
            GS_RAISE_INTERNAL_ERROR("Key frames cannot be connected", 360);
        // Storing the edge on one side is enough, as markConnected follows entries in both
        // directions.
        from->optimizationState().insertNeighbour(to, best);
        // Marks afresh because the new key frame can bring along others that were already linked
        // to it.
        markFromFirst(*this);
    }
    return 1;
}

bool Scene::collectQuincesBeyondHops(int minHops, Quince& start, std::vector<Quince*>& out)
{
    for (Quince* quince : mQuinces) {
        quince->mVisited = false;
        quince->mHopCount = 0;
    }
    std::vector<std::pair<Quince*, int>> stack;
    stack.reserve(20);
    stack.emplace_back(&start, 0);
    while (!stack.empty()) {
        // A copy, since pop_back destroys the stack entry.
        auto [quince, hops] = stack.back();
        stack.pop_back();
        // A key frame met again on a shorter way is expanded again: first seen at 5 hops and later
        // at 3, it ends with 3. The final counts are therefore the shortest, although the stack
        // works depth first.
        if (quince->mVisited && hops >= quince->mHopCount)
            continue;
        quince->mVisited = true;
        quince->mHopCount = hops;
        for (Quince* incoming : quince->mNeighbourSet)
            if (incoming != nullptr)
                stack.emplace_back(incoming, hops + 1);
    }
    for (Quince* quince : mQuinces) {
        // `out` may already hold entries at this point, so it is of use only when the result is
        // true.
        if (!quince->mVisited)
            return false;
        // Entries are appended without clearing `out`; a minHops of 0 lets the start key frame in
        // as well.
        if (quince->mHopCount >= minHops)
            out.push_back(quince);
    }
    return true;
}

Quince* Scene::findLoopClosureQuince(Quince* start, int minHops, float maxDistance, float* distanceOut)
{
    if (start == nullptr)
        return nullptr;
    std::vector<Quince*> candidates;
    candidates.reserve(10);
    // An unreachable key frame raises an error here, whereas a null result means that no candidate
    // was near enough.
    if (!collectQuincesBeyondHops(minHops, *start, candidates))
        GS_RAISE_INTERNAL_ERROR("Key-frame graph is not connected", 398);
    Quince* best = nullptr;
    float bestDistance = 0.0f;
    for (Quince* candidate : candidates) {
        const TooN::Vector<3, double> t = (candidate->mPose * start->mInversePose).get_translation();
        const TooN::Vector<3, float> tf = TooN::makeVector<float>(t[0], t[1], t[2]);
        const float distance = std::sqrt(tf * tf);
        // The limit itself is allowed. The null test admits the first candidate, since
        // bestDistance starts at 0; equal distances keep the earlier key frame.
        if (distance <= maxDistance && (best == nullptr || distance < bestDistance)) {
            best = candidate;
            bestDistance = distance;
        }
    }
    // Without a match the caller's distance is left as it was.
    if (best != nullptr && distanceOut != nullptr)
        *distanceOut = bestDistance;
    return best;
}
