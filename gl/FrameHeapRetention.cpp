#include "gl/FrameHeapRetention.h"

#include <malloc.h>

#include <mutex>

namespace gl_heap {

bool keepFreedHeapForFrameReuse()
{
    static std::once_flag once;
    static bool taken = false;
    std::call_once(once, [] {
        // The mapping threshold first: setting either limit by hand turns the
        // library's adaptive rule off, and it would otherwise stay at its
        // small start value.
        const bool mmapTaken = mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMmapThresholdBytes)) == 1;
        const bool trimTaken = mallopt(M_TRIM_THRESHOLD, static_cast<int>(kTrimThresholdBytes)) == 1;
        taken = mmapTaken && trimTaken;
    });
    return taken;
}

} // namespace gl_heap
