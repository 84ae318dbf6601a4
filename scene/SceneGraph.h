#pragma once

#include <vector>

class Quince;
class Scene;
struct QuinceOptimizationState;

// Walks and edits of the key-frame neighbour graph. Two edge sets exist: the
// outgoing neighbour lists (with the incoming sets) that tracking uses, and
// the optimisation edge lists that the scene optimisation uses.

enum class GraphEdges : int { Optimisation = 0, Neighbours = 1 };

// Hop distance from `from` to `other` over the outgoing neighbour lists, in
// both directions; -1 when unreachable. Visited marks are cleared before and
// after.
int graphDistanceTo(Quince& from, Quince& other, Scene& scene);

// Marks every key frame reachable from `from` within maxDepth hops (-1 =
// unlimited), `depth` being the hops already taken; stops at marked key
// frames. An edge is a list entry in either direction. Selector 0 walks the
// optimisation edge lists, 1 the outgoing neighbour lists.
void markConnected(Quince& from, Scene& scene, int depth, int maxDepth, int edgeSelector);

// The key frames within maxHops hops of `from` (itself included), in scene
// order; empty for a negative count.
void collectNeighbourhood(Quince& from, Scene& scene, int maxHops, std::vector<Quince*>& out);

// Position of `other` in the outgoing neighbour list of `quince`, -1 when absent.
int neighbourIndex(const Quince& quince, const Quince* other);

// Removes `removed` from the incoming sets of the key frames it links to,
// then hands its outgoing links to the first key frame of its incoming set
// that links to it (both ways).
void unlinkFromNeighbourGraph(Quince& removed);
// Drops every link between `quince` and `gone` (a key frame about to be deleted).
void forgetNeighbour(Quince& quince, const Quince* gone);

// Empties the edge lists of an optimisation record.
void clearOptimizationEdges(QuinceOptimizationState& record);
