#pragma once

#include <functional>

class ThreadPool;

namespace rgbdAlign::detail {

// Runs band(k) for k = 0 ... count - 1 and returns once all have finished:
// as many tasks as bands, or threadLimit tasks when that is fewer and
// positive, task j running the bands j, j + tasks, ... in turn; the first
// tasks on workers of the pool (barrier group 0), the last on the calling
// thread. The calling thread must own the pool. A failure of any band is
// rethrown after every band has finished.
void runBands(ThreadPool& pool, int count, const std::function<void(int)>& band, int threadLimit = 0);

} // namespace rgbdAlign::detail
