#pragma once

#include <algorithm>
#include <array>
#include <vector>

#include "core/GSFunctional.h"
#include "core/ThreadPool.h"
#include "core/globals/GSGlobals.h"

class BufferAllocator;
class Quince;

// Key-frame work dealt over at most four lists: one job per non-empty list on
// the pool's barrier group 1, the last on the calling thread with the
// caller's allocator, the others with the calling thread's allocator of
// slot list + 1, so that no job shares an allocator.
using QuinceWorkLists = std::array<std::vector<Quince*>, 4>;

inline void dealWorkLists(const std::vector<Quince*>& keyFrames, QuinceWorkLists& lists)
{
    for (auto& list : lists)
        list.clear();
    const int workers = std::clamp(GSGlobals::instance().workerThreadCount(), 1, 4);
    for (std::size_t j = 0; j < keyFrames.size(); ++j)
        lists[j % workers].push_back(keyFrames[j]);
}

// makeJob(pools, list, allocator) returns a pooled work item for one list.
template <typename MakeJob>
void runWorkLists(ThreadPool& pool, QuinceWorkLists& lists, BufferAllocator& callerAllocator, MakeJob&& makeJob)
{
    pool.checkOwnerThread();
    int lastList = -1;
    for (int j = 0; j < 4; ++j)
        if (!lists[j].empty())
            lastList = j;
    for (int j = 0; j <= lastList; ++j) {
        if (lists[j].empty())
            continue;
        const bool here = j == lastList;
        BufferAllocator* allocator = here ? &callerAllocator : GSGlobals::instance().threadBufferAllocator(j + 1);
        pool.run(makeJob(pool.objectPoolSet(), &lists[j], allocator), true, here, false, false, 1);
    }
    pool.waitForGroup(-1, 1);
}
