#include "platform/HeapSettings.h"

#include <malloc.h>

namespace platform {

bool keepLargeBuffersInHeap()
{
    // mallopt switches the C library's own adaptive thresholds off, so the
    // settings hold for the life of the process.
    static const bool applied =
        ::mallopt(M_MMAP_THRESHOLD, kHeapMappingThresholdBytes) == 1 &&
        ::mallopt(M_TRIM_THRESHOLD, kHeapTrimThresholdBytes) == 1 &&
        ::mallopt(M_ARENA_MAX, kHeapArenaLimit) == 1;
    return applied;
}

void returnFreeHeapToSystem()
{
    // malloc_trim walks every arena, not only the calling thread's, and
    // releases whole free pages inside them too, not only the heap's top.
    ::malloc_trim(0);
}

} // namespace platform
