#include "tracking/align/BandRunner.h"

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

void runBands(ThreadPool& pool, int count, const std::function<void(int)>& band)
{
    pool.checkOwnerThread();
    std::vector<BandItem> items;
    items.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
        items.emplace_back(&band, k);

    std::exception_ptr failure;
    try {
        for (int k = 0; k + 1 < count; ++k)
            if (!pool.run(&items[static_cast<std::size_t>(k)], false, false, false, false, 0))
                items[static_cast<std::size_t>(k)].run();  // no worker to be had: same rows, here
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
