#pragma once

// Work on many key frames side by side: the post-processing steps that treat
// each key frame on its own (its depth refinement in one pass, its colour
// levelling, its re-derived images) run one item per key frame on a few
// threads, with results that do not depend on how many.

#include <cstddef>
#include <functional>

namespace engine {

// The threads for `items` independent items: the cores this process may run
// on, at most 4 and no more than there are items; one where single-threaded
// work is asked for (the run-on-caller switch or the engine's setting).
int keyFrameWorkThreads(std::size_t items);

// Runs work(i, slot) for every i below `count` on `threads` threads, the
// calling thread (slot 0) one of them, handing the items out in order; a
// slot names the thread, for workspaces of its own. Items must be
// independent: each writes only its own key frame and reads nothing another
// item writes. Every thread's scratch allocator is its own (a helper's goes
// when it ends). The calling thread tells `report` how many items have
// finished after each item it ran, and once more when all have; false stops
// handing out items (those running finish) and makes the result false. An
// item's failure stops the rest and is rethrown once every thread stopped.
bool runKeyFrameWork(std::size_t count, int threads, const std::function<void(std::size_t, int)>& work,
                     const std::function<bool(std::size_t)>& report);

} // namespace engine
