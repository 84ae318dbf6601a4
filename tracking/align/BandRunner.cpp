#include "tracking/align/BandRunner.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "core/GSFunctional.h"
#include "core/ThreadPool.h"

namespace rgbdAlign::detail {

namespace {

class BandItem : public GSFunctional {
public:
    BandItem(const std::function<void(int)>* body, int index) : body(body), index(index)
    {
        wantsPool = false;
        wantsAllocator = false;
    }
    void run() override { (*body)(index); }

private:
    const std::function<void(int)>* body;
    int index;
};

} // namespace

void runBands(ThreadPool& pool, int count, const std::function<void(int)>& band, int threadLimit)
{
    pool.checkOwnerThread();
    const int tasks = threadLimit > 0 ? std::min(count, threadLimit) : count;
    // Task j runs the bands j, j + tasks, ... one after the other.
    const std::function<void(int)> task = [&](int j) {
        for (int k = j; k < count; k += tasks)
            band(k);
    };
    std::vector<BandItem> items;
    items.reserve(static_cast<std::size_t>(tasks));
    for (int k = 0; k < tasks; ++k)
        items.emplace_back(&task, k);

    std::exception_ptr failure;
    try {
        for (int k = 0; k + 1 < tasks; ++k)
            if (!pool.run(&items[static_cast<std::size_t>(k)], false, false, false, false, 0))
                items[static_cast<std::size_t>(k)].run();  // no worker to be had: same rows, here
        if (tasks > 0)
            items.back().run();
    } catch (...) {
        failure = std::current_exception();
    }
    // The items live on this stack: wait for all of them whatever happened.
    try {
        pool.waitForGroup(-1, 0);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace rgbdAlign::detail
