#pragma once

#include <vector>

class BufferAllocator;
class Quince;
class Scene;
struct QuinceOptimizationState;

// Walks and edits of the key-frame neighbour graph. Two edge sets exist: the
// outgoing neighbour lists (with the incoming sets) that tracking uses, and
// the optimisation edge lists that the scene optimisation uses.

enum class GraphEdges : int { Optimisation = 0, Neighbours = 1 };

// Hop count of a depth-first search from `from` to `target` over the
// neighbour sets (one way), sharing the visited marks: the best path within
// the search tree, not necessarily the shortest path. 0 for the target
// itself, -1 when unreachable.
int visitNeighbours(Quince& from, const Quince& target);

// The better of the depth-first hop counts from `from` to `other` and back
// (the neighbour sets lead one way only); -1 when neither search reaches.
// Marks are cleared before each search and left as the second one leaves them.
int graphDistanceTo(Quince& from, Quince& other, Scene& scene);

// Marks, depth first, every key frame reachable from `from` (depth = hops
// already taken; maxDepth -1 = no limit); stops at marked key frames. An edge
// is a list entry in either direction. Selector 0 walks the optimisation
// edge lists, 1 the outgoing neighbour lists.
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

// The body of the overlap search's work items: clears the overlap values of
// every key frame of the share, then scores the reference key frame's view
// overlap with each one whose frustum it meets (and, with bothDirections,
// the reverse overlap with the key frame's own sensor range).
void updateNeighbourOverlaps(std::vector<Quince*>* share, Quince* reference, bool bothDirections, bool overlapFlag,
                             float threshold, BufferAllocator* allocator);

// Empties the edge lists of an optimisation record, with its point
// neighbours and their boxes.
void clearOptimizationEdges(QuinceOptimizationState& record);
