#pragma once

#include <functional>

class ThreadPool;

namespace rgbdAlign::detail {

// Runs band(k) for k = 0 ... count - 1: the first count - 1 on workers of the
// pool (barrier group 0), the last on the calling thread, and returns once all
// have finished. The calling thread must own the pool. A failure of any band
// is rethrown after every band has finished.
void runBands(ThreadPool& pool, int count, const std::function<void(int)>& band);

} // namespace rgbdAlign::detail
